// Start-up and shutdown. Creates the runtime heap first and destroys it last, and runs every
// facility's init and end procedure in fixed orders. The end order is deliberately not the
// reverse of the start order. The application clears its own state before start-up.
#include "runtime/runtime.h"

#include "runtime/core/array.h"
#include "runtime/core/font.h"
#include "runtime/core/image_codec.h"
#include "runtime/core/list.h"
#include "runtime/core/memory_block.h"
#include "runtime/core/process.h"
#include "runtime/core/runtime_heap.h"
#include "runtime/core/temp_string.h"
#include "runtime/core/vector_drawing.h"
#include "runtime/image/alpha_support.h"
#include "runtime/image/drawing.h"
#include "runtime/image/gadget.h"
#include "runtime/image/image.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/mouse.h"
#include "runtime/input/screen.h"
#include "runtime/requester/requester.h"
#include "runtime/window/display_scale.h"
#include "runtime/window/post_event_window.h"
#include "runtime/window/string_map.h"
#include "runtime/window/window.h"

namespace {

void noEnd() {}

}  // namespace

void RuntimeStart() {
    ProcessValuesStart();
    RuntimeHeapCreate();

    TempStringStart();
    FontInit();
    MemoryBlockInit();
    VectorDrawingInit();
    ImageCodecInit();
    BmpDecoderInit();
    AlphaSupportInit();
    ListInit();
    ImageInit();
    DrawingInit();
    DisplayScaleInit();
    MapInit();
    EventQueueInit();
    WindowInit();
    GadgetInit();
    ArrayInit();
    RequesterInit();
}

void RuntimeEnd() {
    RequesterEnd();
    KeyboardEnd();
    MouseEnd();
    ScreenClose();
    ScreenTexturesEnd();
    GadgetEnd();
    WindowEnd();
    EventQueueEnd();
    DisplayScaleEnd();
    ImageEnd();
    AlphaSupportEnd();
    VectorDrawingEnd();
    FontEnd();
    noEnd();
    ScreenLibraryEnd();
    MemoryBlockEnd();

    TempStringEnd();
    RuntimeHeapDestroy();
}
