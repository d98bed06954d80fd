// Drawing passes and the plain pixel: DrawingState creation, the drawing mode that picks the pixel
// routines, the image target and the begin/end frame around a pass. Relies on the image registry
// (the DIB section's pixel memory is written directly), the runtime heap and GDI.
#include "runtime/image/drawing.h"

#include "runtime/core/runtime_heap.h"
#include "runtime/image/image.h"

DrawingState* gDrawingCurrent = nullptr;

namespace {

constexpr uint32_t kModeAlphaBits = 0x30;       // modes that blend by alpha
constexpr uint32_t kModeNoPremultiply = 0x1C2;  // modes that never premultiply
constexpr uint32_t kModeCustom = 0x100;
constexpr uint32_t kModeCustomClears = 0x38;

// The address of pixel (x, y) of the output area, or null outside it. One unsigned compare per
// side keeps a stray coordinate from writing past the pixel memory.
inline uint8_t* pixelAt(DrawingState* state, int32_t x, int32_t y) {
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(state->width) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(state->height)) {
        return nullptr;
    }
    int32_t row = state->bottomUp ? state->height - 1 - y : y;
    // Widened before multiplying: a 32767-row, 32-bit image overflows a 32-bit product.
    return state->pixels + static_cast<intptr_t>(state->pitch) * row + static_cast<intptr_t>(state->bytesPerPixel) * x;
}

// Stores red, green and blue in memory order; a fourth (alpha) byte is left as it is.
void plotDefault(DrawingState* state, int32_t x, int32_t y, uint32_t colour) {
    uint8_t* pixel = pixelAt(state, x, y);
    if (pixel == nullptr) {
        return;
    }
    pixel[2] = static_cast<uint8_t>(colour);
    pixel[1] = static_cast<uint8_t>(colour >> 8);
    pixel[0] = static_cast<uint8_t>(colour >> 16);
}

void fillPixelDefault(DrawingState* state, int32_t x, int32_t y) {
    uint8_t* pixel = pixelAt(state, x, y);
    if (pixel == nullptr) {
        return;
    }
    pixel[2] = static_cast<uint8_t>(state->front.red);
    pixel[1] = static_cast<uint8_t>(state->front.green);
    pixel[0] = static_cast<uint8_t>(state->front.blue);
}

uint32_t pointReadDefault(DrawingState* state, int32_t x, int32_t y) {
    uint8_t* pixel = pixelAt(state, x, y);
    if (pixel == nullptr) {
        return 0;
    }
    return static_cast<uint32_t>(pixel[2]) | (static_cast<uint32_t>(pixel[1]) << 8) |
           (static_cast<uint32_t>(pixel[0]) << 16);
}

void splitColour(uint32_t colour, int32_t premultiply, ColourParts* parts) {
    parts->alpha = static_cast<int32_t>(colour >> 24);
    parts->inverseAlpha = 255 - parts->alpha;
    parts->red = static_cast<int32_t>(colour & 0xFF);
    parts->green = static_cast<int32_t>((colour >> 8) & 0xFF);
    parts->blue = static_cast<int32_t>((colour >> 16) & 0xFF);
    if (premultiply) {
        parts->red *= parts->alpha;
        parts->green *= parts->alpha;
        parts->blue *= parts->alpha;
    }
}

void setFrontColour(DrawingState* state, uint32_t colour) {
    state->frontColour = colour;
    splitColour(colour, state->premultiply, &state->front);
}

void setBackColour(DrawingState* state, uint32_t colour) {
    state->backColour = colour;
    splitColour(colour, state->premultiply, &state->back);
}

uint8_t* pixelAddress(DrawingState* state) { return state->pixelBase; }

int32_t pixelPitch(DrawingState* state) { return state->pitch; }

uint32_t pixelFormat(DrawingState* state) { return state->formatFlags; }

// Opens the pass: the text DC with the default text font, ready for the text routines.
int64_t startPass(DrawingState* state) {
    if (state->pixels == nullptr) {
        return 0;
    }
    state->pixelBase = state->pixels;
    state->textDc = ::CreateCompatibleDC(nullptr);
    if (state->textDc != nullptr) {
        state->textFont = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
        state->textPreviousFont = ::SelectObject(state->textDc, state->textFont);
    }
    return reinterpret_cast<int64_t>(state->outputDc);
}

void stopPass(DrawingState* state) {
    if (state->textDc != nullptr) {
        if (state->textPreviousFont != nullptr) {
            ::SelectObject(state->textDc, state->textPreviousFont);
        }
        ::DeleteDC(state->textDc);
        state->textDc = nullptr;
    }
    // The stock font is not ours to delete; only a font the text routines made would be.
    if (state->textFont != nullptr && state->textFont != ::GetStockObject(SYSTEM_FONT)) {
        ::DeleteObject(state->textFont);
    }
    state->textFont = nullptr;
    state->textPreviousFont = nullptr;
    if (state->textBitmap != nullptr) {
        ::DeleteObject(state->textBitmap);
        state->textBitmap = nullptr;
        state->textPixels = nullptr;
    }
}

// The operations every state starts with; the drawing mode adds the pixel routines and an
// image target its finish.
const DrawingOps kStateOps = {
    .setBackColour = setBackColour,
    .rectangle = nullptr,
    .roundedRectangle = nullptr,
    .selectFont = nullptr,
    .pixelAddress = pixelAddress,
    .pixelPitch = pixelPitch,
    .pixelFormat = pixelFormat,
    .setMode = DrawingMode,
    .drawImage = nullptr,
    .drawImageSized = nullptr,
    .drawImageAlpha = nullptr,
    .drawText = nullptr,
    .drawTextOpaque = nullptr,
    .ellipse = nullptr,
    .floodFill = nullptr,
    .setFrontColour = setFrontColour,
    .grab = nullptr,
    .line = nullptr,
    .fillPixel = nullptr,
    .plot = nullptr,
    .pointRead = nullptr,
    .start = startPass,
    .stop = stopPass,
    .textWidth = nullptr,
    .textHeight = nullptr,
    .clip = nullptr,
    .unclip = nullptr,
    .finish = nullptr,
};

void discardState(DrawingState* state) {
    if (gDrawingCurrent == state) {
        gDrawingCurrent = nullptr;
    }
    RuntimeFree(state);
}

}  // namespace

void DrawingInit() { gDrawingCurrent = nullptr; }

DrawingState* DrawingStateCreate(uint32_t formatFlags) {
    auto* state = static_cast<DrawingState*>(RuntimeAlloc(sizeof(DrawingState)));
    if (state == nullptr) {
        return nullptr;
    }
    gDrawingCurrent = state;
    state->formatFlags = formatFlags;
    state->bottomUp = formatFlags & kPixelFormatBottomUp;
    state->bytesPerPixel = (formatFlags & (kPixelFormat32 | kPixelFormat32Alpha)) ? 4 : 3;

    state->ops = kStateOps;
    DrawingMode(state, 0);
    return state;
}

void DrawingMode(DrawingState* state, uint32_t mode) {
    if (mode & kModeCustom) {
        mode &= ~kModeCustomClears;
        if (state->bytesPerPixel == 3) {
            mode &= ~kModeCustom;
        }
    }
    state->mode = mode;
    state->premultiply = (mode & kModeAlphaBits) != 0 && (mode & kModeNoPremultiply) == 0;

    // The blending modes have no routines of their own here; every mode stores plain pixels.
    state->ops.plot = plotDefault;
    state->ops.fillPixel = fillPixelDefault;
    state->ops.pointRead = pointReadDefault;

    splitColour(state->frontColour, state->premultiply, &state->front);
    splitColour(state->backColour, state->premultiply, &state->back);
}

DrawingState* ImageDrawTarget(ObjectNumber number) {
    ObjectRegistry* images = ImageRegistry();
    auto* image = images != nullptr ? static_cast<ImageObject*>(RegistryFind(images, number)) : nullptr;
    if (image == nullptr || ::GetObjectType(image->bitmap) != OBJ_BITMAP) {
        return nullptr;
    }
    uint32_t flags = kPixelFormatBottomUp | (image->depth == 32 ? kPixelFormat32Alpha : kPixelFormat24);
    DIBSECTION section = {};
    if (::GetObjectW(image->bitmap, sizeof(section), &section) != sizeof(section) || section.dsBm.bmBits == nullptr) {
        return nullptr;
    }
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        return nullptr;
    }
    DrawingState* state = DrawingStateCreate(flags);
    if (state == nullptr) {
        ::DeleteDC(dc);
        return nullptr;
    }
    state->targetBitmap = static_cast<HBITMAP>(image->bitmap);
    // NOTE: batching is off for the pass so GDI work on the DC is done before pixels are touched.
    state->savedBatchLimit = static_cast<int32_t>(::GdiGetBatchLimit());
    ::GdiSetBatchLimit(1);
    state->outputDc = dc;
    state->outputPreviousBitmap = ::SelectObject(dc, state->targetBitmap);
    state->pixels = static_cast<uint8_t*>(section.dsBm.bmBits);
    state->pitch = RowPitch(section.dsBm.bmWidth, section.dsBm.bmBitsPixel);
    state->width = image->width;
    state->height = image->height;
    state->ops.finish = ImageFinish;
    state->depth = (flags & kPixelFormat32Alpha) ? 32 : 24;
    return state;
}

void ImageFinish(DrawingState* state, int32_t) {
    // The plots wrote the bitmap's memory directly: nothing to copy, only the DC to give back.
    if (state->outputDc != nullptr) {
        if (state->outputPreviousBitmap != nullptr) {
            ::SelectObject(state->outputDc, state->outputPreviousBitmap);
        }
        ::DeleteDC(state->outputDc);
        state->outputDc = nullptr;
        state->outputPreviousBitmap = nullptr;
    }
    ::GdiSetBatchLimit(static_cast<DWORD>(state->savedBatchLimit));
}

int64_t DrawingBegin(DrawingState* target) {
    if (target == nullptr) {
        return 0;
    }
    int64_t result = target->ops.start != nullptr ? target->ops.start(target) : 0;
    target->fullWidth = target->width;
    target->fullHeight = target->height;
    if (result != 0) {
        return result;
    }
    if (target->ops.finish != nullptr) {
        target->ops.finish(target, 0);
    }
    discardState(target);
    return 0;
}

void DrawingEnd() {
    DrawingState* state = gDrawingCurrent;
    if (state == nullptr) {
        return;
    }
    if (state->ops.stop != nullptr) {
        state->ops.stop(state);
    }
    if (state->ops.finish != nullptr) {
        state->ops.finish(state, 1);
    }
    discardState(state);
}

bool DrawingPixelsGet(DrawingPixels* pixels) {
    DrawingState* pass = gDrawingCurrent;
    if (pass == nullptr || pass->ops.pixelAddress == nullptr || pass->ops.pixelPitch == nullptr ||
        pass->ops.pixelFormat == nullptr || pass->originX != 0 || pass->originY != 0) {
        return false;
    }
    uint8_t* memory = pass->ops.pixelAddress(pass);
    const ptrdiff_t pitch = pass->ops.pixelPitch(pass);
    const bool bottomUp = (pass->ops.pixelFormat(pass) & kPixelFormatBottomUp) != 0;
    *pixels = {bottomUp ? memory + pitch * (pass->height - 1) : memory, bottomUp ? -pitch : pitch, pass->bytesPerPixel,
               pass->width, pass->height};
    return true;
}
