// The image gadget on real STATIC controls: its size, its replacement under the same number, the
// pixels it shows, and the events its mouse handling posts.
#include "tests/image/image_fixture.h"

#include <vector>

#include "runtime/image/image_gadget.h"
#include "runtime/window/window.h"

namespace {

class ImageGadgetTest : public ImageFacilityTest {
protected:
    void SetUp() override {
        ImageFacilityTest::SetUp();
        window_ = OpenWindow();
        GadgetParentSet(window_);
    }

    // Returns the outer size from GetWindowRect, borders included. A sunken edge therefore shows
    // as 516 for a 512-pixel image: two pixels on each side.
    static SIZE WindowSize(HWND window) {
        RECT area = {};
        ::GetWindowRect(window, &area);
        return {area.right - area.left, area.bottom - area.top};
    }

    // A picture with no two neighbouring pixels alike, drawn through a pass.
    static HANDLE PatternImage(ObjectNumber number, int32_t side) {
        // Gives nullptr when the image or the drawing pass cannot be made, so callers only need to
        // check the handle.
        if (!ImageCreate(number, side, side) || !DrawingBegin(ImageDrawTarget(number))) {
            return nullptr;
        }
        for (int32_t x = 0; x < side; ++x) {
            for (int32_t y = 0; y < side; ++y) {
                // Each channel is masked to a byte, so sides above 256 wrap instead of
                // overflowing. For example, x = 1, y = 2 plots red 1, green 2, blue 33.
                DrawingPlot(x, y, static_cast<uint32_t>(ColourRgb(x & 0xFF, y & 0xFF, (x * 7 + y * 13) & 0xFF)));
            }
        }
        // The pass is ended before the handle is handed out, because a section still held by an
        // open pass stays selected in the drawing context.
        DrawingEnd();
        return ImageHandle(number);
    }

    // Counts the pixels of a side-by-side area that differ between two 24-bit bottom-up sections.
    static int CountDifferences(const uint8_t* expected, const uint8_t* actual, int32_t side) {
        int differences = 0;
        // Both sections share one side and depth, so they share this padded row length. Only the
        // first side * 3 bytes of each row are compared, which skips the padding.
        int32_t pitch = RowPitch(side, 24);
        for (int32_t row = 0; row < side; ++row) {
            for (int32_t x = 0; x < side * 3; ++x) {
                differences += expected[row * pitch + x] != actual[row * pitch + x];
            }
        }
        return differences;
    }

    // Parent of every gadget made in a test; SetUp sets it after the base fixture is ready.
    HWND window_ = nullptr;
};

// Non-null only while the hook below is installed, so hook calls outside that window record
// nothing.
std::vector<std::pair<char, HWND>>* gOrder = nullptr;

// For both CBT codes, wParam is the window being created or destroyed. CallNextHookEx lets the
// operation go on as usual.
LRESULT CALLBACK recordOrder(int code, WPARAM wParam, LPARAM lParam) {
    if (gOrder != nullptr && code == HCBT_CREATEWND) {
        gOrder->emplace_back('c', reinterpret_cast<HWND>(wParam));
    } else if (gOrder != nullptr && code == HCBT_DESTROYWND) {
        gOrder->emplace_back('d', reinterpret_cast<HWND>(wParam));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ImageGadgetTest, ControlTakesTheImageSize) {
    ASSERT_NE(ImageCreate(0, 512, 512), 0);
    // Asks for 100 by 100, but the control takes the image's 512 by 512.
    auto plain = reinterpret_cast<HWND>(ImageGadgetCreate(0, 0, 0, 100, 100, ImageHandle(0)));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(WindowSize(plain).cx, 512);
    EXPECT_EQ(WindowSize(plain).cy, 512);

    // The last argument turns on WS_EX_CLIENTEDGE, as the check below shows, and the edge adds two
    // pixels per side.
    auto sunken = reinterpret_cast<HWND>(ImageGadgetCreate(1, 0, 0, 100, 100, ImageHandle(0), 0x200));
    ASSERT_NE(sunken, nullptr);
    EXPECT_EQ(WindowSize(sunken).cx, 516);
    EXPECT_EQ(WindowSize(sunken).cy, 516);
    EXPECT_TRUE(::GetWindowLongPtrW(sunken, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

    // The other style also adds a two-pixel frame per side, and its position does not change the
    // outer size.
    auto raised = reinterpret_cast<HWND>(ImageGadgetCreate(2, 10, 20, 100, 100, ImageHandle(0), 1));
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(WindowSize(raised).cx, 516);
    EXPECT_EQ((::GetWindowLongPtrW(raised, GWL_STYLE) & WS_DLGFRAME), WS_DLGFRAME);

    // No image: the given size stays, and the control is where it was asked to be.
    auto empty = reinterpret_cast<HWND>(ImageGadgetCreate(3, 30, 40, 100, 60, nullptr));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(WindowSize(empty).cx, 100);
    EXPECT_EQ(WindowSize(empty).cy, 60);
    // The control's screen corner is turned back into the parent's client coordinates to compare
    // with the requested 30, 40.
    RECT area = {};
    ::GetWindowRect(empty, &area);
    POINT corner = {area.left, area.top};
    ::ScreenToClient(window_, &corner);
    EXPECT_EQ(corner.x, 30);
    EXPECT_EQ(corner.y, 40);
    // STM_GETIMAGE returns zero, so no bitmap was given to the STATIC control.
    EXPECT_EQ(::SendMessageW(empty, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);

    // The kind table answers for the gadget.
    GadgetObject* gadget = GadgetFromHandle(plain);
    ASSERT_NE(gadget, nullptr);
    EXPECT_EQ(gadget->kind->kind, 9);
    // The state a gadget reports is the bitmap handle it displays, as an LRESULT.
    EXPECT_EQ(gadget->kind->getState(gadget), reinterpret_cast<LRESULT>(ImageHandle(0)));
    int32_t width = 0;
    int32_t height = 0;
    // The required size is the image's size, not the 100 by 100 the control was asked for.
    gadget->kind->requiredSize(gadget, &width, &height);
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 512);
}

TEST_F(ImageGadgetTest, RecreatingGadgetZeroReplacesItAfterTheNewControlExists) {
    ASSERT_NE(ImageCreate(0, 64, 64), 0);
    auto first = reinterpret_cast<HWND>(ImageGadgetCreate(0, 0, 0, 64, 64, ImageHandle(0)));
    ASSERT_NE(first, nullptr);

    std::vector<std::pair<char, HWND>> order;
    gOrder = &order;
    // Hooked on this thread only, and only around the recreation, so the record holds just the
    // windows that call creates and destroys.
    HHOOK hook = ::SetWindowsHookExW(WH_CBT, recordOrder, nullptr, ::GetCurrentThreadId());
    auto second = reinterpret_cast<HWND>(ImageGadgetCreate(0, 0, 0, 64, 64, ImageHandle(0)));
    ::UnhookWindowsHookEx(hook);
    gOrder = nullptr;

    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(::IsWindow(first));
    // Registry slot 0 now leads to the new control's gadget.
    EXPECT_EQ(GadgetFromHandle(second), RegistryFind(GadgetRegistry(), 0));
    int withIdZero = 0;
    // Walks every child of the parent. Exactly one with ID 0 means the old control is gone and no
    // duplicate remains.
    for (HWND child = ::GetWindow(window_, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        withIdZero += ::GetWindowLongPtrW(child, GWLP_ID) == 0;
    }
    EXPECT_EQ(withIdZero, 1);

    // Checked before indexing. The new window's creation must come first and the old one's
    // destruction second, so the number is never without a control.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], std::make_pair('c', second));
    EXPECT_EQ(order[1], std::make_pair('d', first));
}

TEST_F(ImageGadgetTest, ShowsTheSectionPixelsExactly) {
    constexpr int32_t kSide = 256;
    HANDLE image = PatternImage(0, kSide);
    ASSERT_NE(image, nullptr);
    auto control = reinterpret_cast<HWND>(ImageGadgetCreate(0, 0, 0, kSide, kSide, image));
    ASSERT_NE(control, nullptr);
    // Pending messages are handled before reading, so the control has finished its first paint.
    PumpMessages();

    // The copy the control paints on request.
    ASSERT_NE(ImageCreate(1, kSide, kSide), 0);
    // WM_PRINTCLIENT has the control paint its client area into this memory DC, which holds image
    // 1. GdiFlush makes GDI finish any batched drawing before the section's memory is read
    // directly.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ previous = ::SelectObject(dc, ImageHandle(1));
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::GdiFlush();
    EXPECT_EQ(CountDifferences(PixelsOf(image), PixelsOf(ImageHandle(1)), kSide), 0);

    // What is on the screen.
    ASSERT_NE(ImageCreate(2, kSide, kSide, 24, 0xFFFFFF), 0);
    ::SelectObject(dc, ImageHandle(2));
    ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Image 2 starts white, so a missing paint would show as differences. RedrawWindow with
    // RDW_UPDATENOW paints at once, and BitBlt then copies what the window DC shows.
    HDC screen = ::GetDC(control);
    ::BitBlt(dc, 0, 0, kSide, kSide, screen, 0, 0, SRCCOPY);
    ::ReleaseDC(control, screen);
    ::GdiFlush();
    EXPECT_EQ(CountDifferences(PixelsOf(image), PixelsOf(ImageHandle(2)), kSide), 0);
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
}

TEST_F(ImageGadgetTest, AlphaImagesGetAPremultipliedCopy) {
    // The image is 32-bit, so it carries alpha and needs the blended path.
    ASSERT_NE(ImageCreate(0, 8, 8, 32, 0x0000FF), 0);  // opaque red
    auto control = reinterpret_cast<HWND>(ImageGadgetCreate(0, 0, 0, 8, 8, ImageHandle(0)));
    ASSERT_NE(control, nullptr);
    GadgetObject* gadget = GadgetFromHandle(control);
    ASSERT_NE(gadget, nullptr);
    ASSERT_TRUE(AlphaImageCheck(ImageHandle(0)));
    // The gadget keeps its own copy for painting, distinct from the numbered image.
    HBITMAP copy = gadget->alphaCopy;
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(static_cast<HANDLE>(copy), ImageHandle(0));

    // Painted through the blend, opaque red stays red.
    ASSERT_NE(ImageCreate(1, 8, 8, 24, 0xFFFFFF), 0);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ previous = ::SelectObject(dc, ImageHandle(1));
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::GdiFlush();
    // Section bytes run blue, green, red, so 0, 0, 0xFF is pure red on the white target.
    const uint8_t* shown = PixelsOf(ImageHandle(1));
    EXPECT_EQ(shown[0], 0x00);
    EXPECT_EQ(shown[1], 0x00);
    EXPECT_EQ(shown[2], 0xFF);
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);

    // A 24-bit image needs no copy; the old copy is deleted, and so is a copy at destruction.
    ASSERT_NE(ImageCreate(2, 8, 8), 0);
    ::SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(ImageHandle(2)));
    // GetObjectType returning zero means the old copy's handle no longer names a GDI object.
    EXPECT_EQ(gadget->alphaCopy, nullptr);
    EXPECT_EQ(::GetObjectType(copy), 0u);
    ::SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(ImageHandle(0)));
    copy = gadget->alphaCopy;
    ASSERT_NE(copy, nullptr);
    // Freeing the gadget deletes its copy, but the numbered image it showed stays alive.
    GadgetFree(0);
    EXPECT_EQ(::GetObjectType(copy), 0u);
    EXPECT_NE(::GetObjectType(ImageHandle(0)), 0u);
}

TEST_F(ImageGadgetTest, PremultipliedCopyScalesByAlpha) {
    // With this background every byte starts at zero, and both pixels are then written by hand.
    ASSERT_NE(ImageCreate(0, 2, 1, 32, static_cast<uint32_t>(-1)), 0);
    auto* pixels = reinterpret_cast<uint32_t*>(PixelsOf(ImageHandle(0)));
    pixels[0] = 0x80FF4020;  // alpha 0x80, red 0xFF, green 0x40, blue 0x20
    pixels[1] = 0xFF102030;  // opaque: left as it is
    HBITMAP copy = AlphaImageCopy(ImageHandle(0), nullptr, false);
    ASSERT_NE(copy, nullptr);
    const auto* copied = reinterpret_cast<const uint32_t*>(PixelsOf(copy));
    // Alpha stays 0x80, and each colour is scaled down by about half: 0xFF to 0x7F, 0x40 to 0x20,
    // 0x20 to 0x10. The opaque pixel is unchanged.
    EXPECT_EQ(copied[0], 0x807F2010u);
    EXPECT_EQ(copied[1], 0xFF102030u);
    ::DeleteObject(copy);

    // Grey: lum = (3 * 0xFF + 6 * 0x40 + 0x20) / 10 = 118, in the middle band, then 118 * 128 / 255.
    copy = AlphaImageCopy(ImageHandle(0), nullptr, true);
    ASSERT_NE(copy, nullptr);
    copied = reinterpret_cast<const uint32_t*>(PixelsOf(copy));
    // 118 * 128 / 255 is about 59.2, which gives 0x3B in every channel, with the alpha 0x80 kept.
    EXPECT_EQ(copied[0], 0x803B3B3Bu);
    ::DeleteObject(copy);
}

TEST_F(ImageGadgetTest, AlphaCheckOfDeviceBitmapsAndWithoutAlphaBlend) {
    // The top byte is alpha: 0xFF in every pixel of the first bitmap and 0 in the second.
    // CreateBitmap makes device bitmaps, not DIB sections.
    uint32_t opaque[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    uint32_t bare[4] = {0x000000FF, 0x000000FF, 0x000000FF, 0x000000FF};
    HBITMAP withAlpha = ::CreateBitmap(2, 2, 1, 32, opaque);
    HBITMAP withoutAlpha = ::CreateBitmap(2, 2, 1, 32, bare);
    EXPECT_TRUE(AlphaImageCheck(withAlpha));
    EXPECT_FALSE(AlphaImageCheck(withoutAlpha));
    ASSERT_NE(ImageCreate(0, 8, 8), 0);
    EXPECT_FALSE(AlphaImageCheck(ImageHandle(0)));  // 24-bit section
    // A null handle is answered false rather than treated as an image.
    EXPECT_FALSE(AlphaImageCheck(nullptr));

    // Without AlphaBlend a 32-bit image is painted as it is, with no copy.
    AlphaSupportEnd();
    // This image and the gadget below are made while alpha support is off. Support is turned back
    // on before the next assertion, so a failed check cannot leave it off for later tests.
    ASSERT_NE(ImageCreate(1, 8, 8, 32, 0x00FF00), 0);
    EXPECT_FALSE(AlphaImageCheck(ImageHandle(1)));
    EXPECT_EQ(AlphaImageCopy(ImageHandle(1), nullptr, false), nullptr);
    auto control = reinterpret_cast<HWND>(ImageGadgetCreate(0, 0, 0, 8, 8, ImageHandle(1)));
    AlphaSupportInit();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GadgetFromHandle(control)->alphaCopy, nullptr);
    ASSERT_NE(ImageCreate(2, 8, 8), 0);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ previous = ::SelectObject(dc, ImageHandle(2));
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::GdiFlush();
    // Byte 1 of the first pixel is green, so the 32-bit image was painted as it is.
    EXPECT_EQ(PixelsOf(ImageHandle(2))[1], 0xFF);  // green
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
    ::DeleteObject(withAlpha);
    ::DeleteObject(withoutAlpha);
}

// The program's import of CreateDIBSection, swapped to fail as a system out of memory would.
extern "C" void* __imp_CreateDIBSection;
// Has the same signature as CreateDIBSection but always fails, so any copy built through the
// import gets no section.
HBITMAP WINAPI refuseSection(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD) { return nullptr; }

// The import slot is made writable only for the write, its protection is restored, and the old
// pointer is returned so the caller can put it back.
void* swapImport(void** slot, void* with) {
    DWORD protection = 0;
    ::VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection);
    void* previous = *slot;
    *slot = with;
    ::VirtualProtect(slot, sizeof(void*), protection, &protection);
    return previous;
}

TEST_F(ImageGadgetTest, AlphaImageWithoutItsCopyIsPaintedAsItIs) {
    ASSERT_NE(ImageCreate(0, 8, 8, 24, 0x0000FF), 0);  // red
    ASSERT_NE(ImageCreate(1, 8, 8, 32, 0x00FF00), 0);  // opaque green
    auto control = reinterpret_cast<HWND>(ImageGadgetCreate(0, 0, 0, 8, 8, ImageHandle(0)));
    ASSERT_NE(control, nullptr);
    PumpMessages();
    // Reads the centre pixel of the 8 by 8 control from its window DC, as a COLORREF in red,
    // green, blue order.
    auto shownColour = [control] {
        HDC screen = ::GetDC(control);
        const COLORREF colour = ::GetPixel(screen, 4, 4);
        ::ReleaseDC(control, screen);
        return colour;
    };
    EXPECT_EQ(shownColour(), RGB(255, 0, 0));

    // The failing function stands in only for the STM_SETIMAGE call, then is put back at once.
    void* createSection = swapImport(&__imp_CreateDIBSection, reinterpret_cast<void*>(refuseSection));
    ::SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(ImageHandle(1)));
    swapImport(&__imp_CreateDIBSection, createSection);
    // The copy failed, so the gadget holds no copy and paints the 32-bit green image itself.
    EXPECT_EQ(GadgetFromHandle(control)->alphaCopy, nullptr);
    PumpMessages();
    EXPECT_EQ(shownColour(), RGB(0, 255, 0)) << "the previous picture is still shown";
}

TEST_F(ImageGadgetTest, RightDoubleClickAndDragEvents) {
    auto control = reinterpret_cast<HWND>(ImageGadgetCreate(0, 0, 0, 200, 200, nullptr));
    ASSERT_NE(control, nullptr);
    // Drops any events from creation, so only the messages below are counted.
    TakeEvents();

    ::SendMessageW(control, WM_RBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    ::SendMessageW(control, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    ::SendMessageW(control, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));  // a plain right click
    ::SendMessageW(control, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    using Events = std::vector<std::pair<int32_t, int64_t>>;
    EXPECT_EQ(TakeEvents(), (Events{{kEventGadgetAction, 3}, {kEventGadgetAction, 1}, {kEventGadgetAction, 2}}));

    // The system's drag thresholds; movement beyond them counts as a drag.
    int dragX = ::GetSystemMetrics(SM_CXDRAG);
    int dragY = ::GetSystemMetrics(SM_CYDRAG);
    ::SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    // The press captures the mouse, so moves and the release reach the control even outside it.
    EXPECT_EQ(::GetCapture(), control);
    ::SendMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50 + dragX, 50 - dragY));
    // A move of exactly the threshold in each direction does not start a drag.
    EXPECT_TRUE(TakeEvents().empty());
    ::SendMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50 - dragX - 1, 50));
    ::SendMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50 - dragX - 5, 50));
    ::SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(50 - dragX - 5, 50));
    // Moving past the threshold and releasing posts one action event and gives the capture back.
    EXPECT_EQ(TakeEvents(), (Events{{kEventGadgetAction, 14002}}));
    EXPECT_EQ(::GetCapture(), nullptr);

    // Press and release without moving: no drag, capture given back.
    ::SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ::SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(ImageGadgetTest, AutomaticNumberAndFailedCreation) {
    int64_t automatic = ImageGadgetCreate(kAutoNumber, 0, 0, 20, 20, nullptr);
    ASSERT_NE(automatic, 0);
    auto* gadget = static_cast<GadgetObject*>(RegistryFind(GadgetRegistry(), automatic));
    ASSERT_NE(gadget, nullptr);
    // The control's ID is the number that was assigned automatically.
    EXPECT_EQ(::GetWindowLongPtrW(gadget->window, GWLP_ID), static_cast<LONG_PTR>(automatic));
    EXPECT_EQ(GadgetFromHandle(gadget->window), gadget);

    // A failed control leaves an existing gadget under the number alone.
    auto kept = reinterpret_cast<HWND>(ImageGadgetCreate(4, 0, 0, 20, 20, nullptr));
    ASSERT_NE(kept, nullptr);
    HWND saved = GadgetStateGet()->parent;
    // The parent is swapped for a handle that names no window, so creating the control fails. The
    // real parent is restored right after.
    GadgetStateGet()->parent = reinterpret_cast<HWND>(static_cast<intptr_t>(0x7FFF0001));  // no such window
    EXPECT_EQ(ImageGadgetCreate(4, 0, 0, 20, 20, nullptr), 0);
    GadgetStateGet()->parent = saved;
    EXPECT_TRUE(::IsWindow(kept));
    EXPECT_EQ(GadgetFromHandle(kept), RegistryFind(GadgetRegistry(), 4));
}

}  // namespace
