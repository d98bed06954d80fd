// The render pass: re-creates image 0 (an unchanged shape keeps its section, cleared), fills it
// with the picture through one drawing pass, then has gadget 0 show it. The picture has the
// screen's own pixels: at a display scale above 100% it is larger than the window's logical size,
// which gadget 0 is given, so that it fills the window exactly. Gadget 0 is made by the
// first render and kept: each later render only gives it the new picture, which it paints in
// place when the thread next takes its messages.
#include "app/render.h"

#include "app/parameters.h"
#include "app/picture/picture.h"
#include "runtime/image/drawing.h"
#include "runtime/image/gadget.h"
#include "runtime/image/image.h"
#include "runtime/image/image_gadget.h"
#include "runtime/window/display_scale.h"
#include "runtime/window/window.h"

namespace {

// The pixels go straight into the pass's pixel memory, stored as its plot stores them, since
// the worker threads must not share the drawing pass's state. A new pass covers the whole image.
void drawIntoPass(const Parameters& parameters) {
    DrawingPixels pixels{};
    if (!DrawingPixelsGet(&pixels) || pixels.width < parameters.pictureWidth ||
        pixels.height < parameters.pictureHeight) {
        return;
    }
    PictureDraw(parameters, {pixels.firstRow, pixels.rowStep, pixels.bytesPerPixel});
}

// A control made anew for every picture would leave window 0 to erase the picture's place before
// the new control painted it. The picture covers its part of window 0, so window 0 is also kept
// from painting there at all, as when a window over it goes away.
void showPicture(int32_t size) {
    HANDLE picture = ImageHandle(0);
    if (GadgetStateSet(0, reinterpret_cast<LPARAM>(picture))) {
        return;
    }
    WindowParentClipChildren(reinterpret_cast<HWND>(ImageGadgetCreate(0, 0, 0, size, size, picture)));
}

}  // namespace

void RenderFitToScreen(Parameters& parameters) {
    parameters.pictureWidth = static_cast<int32_t>(ScaleX(parameters.pictureSize));
    parameters.pictureHeight = static_cast<int32_t>(ScaleY(parameters.pictureSize));
}

int32_t RenderPicture() {
    const Parameters& parameters = gParameters;
    if (ImageCreate(0, parameters.pictureWidth, parameters.pictureHeight) == 0) {
        return 0;
    }
    if (DrawingBegin(ImageDrawTarget(0)) == 0) {
        return 0;
    }
    drawIntoPass(parameters);
    DrawingEnd();
    showPicture(parameters.pictureSize);
    return 0;
}

// A minimised window 0 shows no picture, so no paint is waited for then.
bool PicturePaintPending() { return WindowPaintDue(0); }
