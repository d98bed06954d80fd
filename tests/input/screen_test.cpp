// The windowed screen on Wine's OpenGL: zero-size and sized surfaces, subclassing of the parent,
// stretching, the child's painting, the hooks and the release of texture objects.
#include "runtime/input/screen.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/input/test_window.h"

namespace {

// Fixture for every screen test: SetUp requires ScreenInit to succeed, and TearDown closes the
// screen, clears the hooks, destroys every window made through window() and then pumps messages.
// Because windows are recorded as they are made, they are destroyed even when an assertion ends a
// test early.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(ScreenInit(), 0); }
    void TearDown() override {
        ScreenClose();
        // The hooks are cleared only after ScreenClose, so that a test's hooks do not carry over
        // into the next test.
        ScreenSetInputHooks(nullptr, nullptr);
        for (HWND window : windows_) {
            ::DestroyWindow(window);
        }
        // Pumping after DestroyWindow lets the messages that destruction posts be handled before
        // the next test makes its windows.
        PumpMessages();
    }
    // The answer is what the window returns for kAskMessage; the window is recorded for TearDown.
    HWND window(const wchar_t* title, LONG_PTR answer) {
        HWND made = makeTestWindow(title, answer);
        windows_.push_back(made);
        return made;
    }

private:
    std::vector<HWND> windows_;
};

// Finds the next child of class "Static" after the one given; passing the first child found as
// after checks that it is the only one.
HWND staticChild(HWND parent, HWND after = nullptr) { return ::FindWindowExW(parent, after, L"Static", nullptr); }

// The client rectangle always starts at (0, 0), so its right and bottom are the width and height.
SIZE clientSize(HWND window) {
    RECT client = {};
    ::GetClientRect(window, &client);
    return {client.right, client.bottom};
}

struct Viewport {
    GLint x, y, width, height;
};

// GL_VIEWPORT writes four integers starting at &viewport.x, so this relies on x, y, width and
// height being laid out one after another in that order.
Viewport currentViewport() {
    Viewport viewport = {};
    glGetIntegerv(GL_VIEWPORT, &viewport.x);
    return viewport;
}

// Element 0 of the column-major projection matrix is the x scale: an orthographic projection 64
// units wide gives 2 / 64 = 0.03125, and the identity gives 1.
double projectionScaleX() {
    GLdouble matrix[16] = {};
    glGetDoublev(GL_PROJECTION_MATRIX, matrix);
    return matrix[0];
}

// These are globals because the hooks are lambdas without captures.
int closeHookCalls = 0;
HWND rawInputWindow = nullptr;

}  // namespace

// A zero-size open still makes a real child and a current GL context, sets the property to 1 and
// replaces both procedures. Opening again destroys the old child, leaves exactly one new child,
// and does not subclass the parent a second time.
TEST_F(ScreenTest, ZeroSizeSurfaceIsRealAndReopeningSubclassesOnce) {
    HWND parent = window(L"h6 screen zero", 77);
    ASSERT_EQ(ScreenOpenInWindow(parent, 0, 0, 0, 0), 1);

    HWND first = staticChild(parent);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(clientSize(first).cx, 0);
    EXPECT_EQ(clientSize(first).cy, 0);
    EXPECT_NE(::wglGetCurrentContext(), nullptr);
    EXPECT_EQ(::GetPropW(parent, L"tw_openglsize"), reinterpret_cast<HANDLE>(1));
    EXPECT_EQ(::GetWindowLongPtrW(parent, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ScreenParentProc));
    EXPECT_EQ(::GetWindowLongPtrW(first, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ScreenChildProc));
    EXPECT_EQ(ScreenParentWindow(), parent);
    EXPECT_EQ(ScreenLogicalWidth(), 0);
    // Equal ortho bounds are rejected, so the projection stays the identity.
    EXPECT_EQ(projectionScaleX(), 1.0);
    // An answer of 77 shows that ScreenParentProc passes messages it does not handle on to
    // testWindowProc.
    EXPECT_EQ(::SendMessageW(parent, kAskMessage, 0, 0), 77);

    ASSERT_EQ(ScreenOpenInWindow(parent, 0, 0, 0, 0), 1);
    EXPECT_FALSE(::IsWindow(first));
    HWND second = staticChild(parent);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(staticChild(parent, second), nullptr);
    // Subclassed twice, the parent procedure would call itself for every message it passes on.
    EXPECT_EQ(::SendMessageW(parent, kAskMessage, 0, 0), 77);

    // Closing removes the child and the context but leaves the property, the parent's procedure
    // and ScreenParentWindow in place.
    ScreenClose();
    EXPECT_FALSE(::IsWindow(second));
    EXPECT_EQ(::wglGetCurrentContext(), nullptr);
    EXPECT_EQ(::GetPropW(parent, L"tw_openglsize"), reinterpret_cast<HANDLE>(1));
    EXPECT_EQ(::GetWindowLongPtrW(parent, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ScreenParentProc));
    EXPECT_EQ(ScreenParentWindow(), parent);
}

// Two closes and a flip with nothing open leave no context and a logical size of 0 by 0, and the
// close hook is counted twice.
TEST_F(ScreenTest, CloseWithNothingOpenIsHarmless) {
    closeHookCalls = 0;
    ScreenSetInputHooks([] { ++closeHookCalls; }, nullptr);
    ScreenClose();
    ScreenClose();
    ScreenFlip();
    EXPECT_EQ(closeHookCalls, 2);
    EXPECT_EQ(ScreenLogicalWidth(), 0);
    EXPECT_EQ(ScreenLogicalHeight(), 0);
    EXPECT_EQ(::wglGetCurrentContext(), nullptr);
}

// A 64 by 32 surface at (10, 20) gives a logical size of 64 by 32 and an x scale of 2 / 64.
TEST_F(ScreenTest, SizedSurfaceSetsUpPixelProjectionAndKeepsItsSize) {
    HWND parent = window(L"h6 screen sized", 5);
    ASSERT_EQ(ScreenOpenInWindow(parent, 10, 20, 64, 32), 1);
    HWND child = staticChild(parent);
    EXPECT_EQ(ScreenLogicalWidth(), 64);
    EXPECT_EQ(ScreenLogicalHeight(), 32);
    EXPECT_NEAR(projectionScaleX(), 2.0 / 64, 1e-6);
    EXPECT_TRUE(::glIsEnabled(0x84F5));
    EXPECT_TRUE(::glIsEnabled(GL_DEPTH_TEST));

    // Without stretching, a resized parent leaves the child and the viewport alone.
    ::SetWindowPos(parent, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(clientSize(child).cx, 64);
    EXPECT_EQ(clientSize(child).cy, 32);
    Viewport viewport = currentViewport();
    EXPECT_EQ(viewport.width, 64);
    EXPECT_EQ(viewport.height, 32);

    HDC dc = ::GetDC(child);
    // The child answers 1 to WM_ERASEBKGND, and after an invalidate and UpdateWindow no update
    // region is left, so the child's painting validates what it was asked to paint.
    EXPECT_EQ(::SendMessageW(child, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ::ReleaseDC(child, dc);
    ::InvalidateRect(child, nullptr, FALSE);
    ::UpdateWindow(child);
    RECT update = {};
    EXPECT_FALSE(::GetUpdateRect(child, &update, FALSE));
}

// With stretching on, the child fills the parent minus the margins given: 512 - 10 - 5 = 497 wide
// and 512 - 20 - 7 = 485 high. It then follows the parent to 585 by 533, while the projection
// keeps the logical width of 100, so the scale is 2 / 100.
TEST_F(ScreenTest, StretchedSurfaceFollowsTheParentWithTheLogicalProjection) {
    HWND parent = window(L"h6 screen stretched", 6);
    ASSERT_EQ(ScreenOpenInWindow(parent, 5, 7, 100, 50, 1, 10, 20), 1);
    HWND child = staticChild(parent);
    EXPECT_EQ(clientSize(child).cx, 512 - 10 - 5);
    EXPECT_EQ(clientSize(child).cy, 512 - 20 - 7);
    EXPECT_EQ(currentViewport().width, 497);
    EXPECT_EQ(currentViewport().height, 485);

    ::SetWindowPos(parent, nullptr, 0, 0, 600, 560, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(clientSize(child).cx, 600 - 10 - 5);
    EXPECT_EQ(clientSize(child).cy, 560 - 20 - 7);
    EXPECT_EQ(currentViewport().width, 585);
    EXPECT_EQ(currentViewport().height, 533);
    EXPECT_NEAR(projectionScaleX(), 2.0 / 100, 1e-6);
    EXPECT_EQ(ScreenLogicalWidth(), 100);
}

// Each parent keeps its own procedure (answering 11 and 22), and resizing the first parent leaves
// the current parent's 512-wide child and viewport alone.
TEST_F(ScreenTest, EachParentKeepsItsOwnProcedureAndOnlyTheCurrentOneResizes) {
    HWND first = window(L"h6 screen first", 11);
    HWND second = window(L"h6 screen second", 22);
    ASSERT_EQ(ScreenOpenInWindow(first, 0, 0, 0, 0), 1);
    ASSERT_EQ(ScreenOpenInWindow(second, 0, 0, 40, 30, 1, 0, 0), 1);
    EXPECT_EQ(ScreenParentWindow(), second);
    EXPECT_EQ(::SendMessageW(first, kAskMessage, 0, 0), 11);
    EXPECT_EQ(::SendMessageW(second, kAskMessage, 0, 0), 22);

    HWND child = staticChild(second);
    ::SetWindowPos(first, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(clientSize(child).cx, 512);
    EXPECT_EQ(currentViewport().width, 512);
}

// WM_INPUT is answered 0 with or without a hook, and the hook receives the parent's handle.
TEST_F(ScreenTest, RawInputGoesToTheHookAndNoFurther) {
    HWND parent = window(L"h6 screen raw", 9);
    ASSERT_EQ(ScreenOpenInWindow(parent, 0, 0, 0, 0), 1);
    EXPECT_EQ(::SendMessageW(parent, WM_INPUT, 0, 0), 0);
    rawInputWindow = nullptr;
    ScreenSetInputHooks(nullptr, [](HWND window, WPARAM, LPARAM) { rawInputWindow = window; });
    EXPECT_EQ(::SendMessageW(parent, WM_INPUT, 0, 0), 0);
    EXPECT_EQ(rawInputWindow, parent);
}

// ScreenTexturesEnd deletes the GL names of both the numbered entry and the automatic one and
// removes both from the registry; whatever is claimed afterwards is released by ScreenClose.
TEST_F(ScreenTest, TextureObjectsAreDeletedAndReleased) {
    HWND parent = window(L"h6 screen textures", 3);
    ASSERT_EQ(ScreenOpenInWindow(parent, 0, 0, 16, 16), 1);
    ObjectRegistry* registry = TextureRegistry();
    ASSERT_NE(registry, nullptr);

    GLuint names[2] = {};
    glGenTextures(2, names);
    glBindTexture(GL_TEXTURE_2D, names[0]);
    glBindTexture(GL_TEXTURE_2D, names[1]);
    glBindTexture(GL_TEXTURE_2D, 0);
    auto* numbered = static_cast<TextureObject*>(RegistryClaim(registry, 3));
    ASSERT_NE(numbered, nullptr);
    numbered->name = names[0];
    numbered->flags = kTextureOwnsPixels;
    numbered->pixels = RuntimeAlloc(64);
    auto* automatic = static_cast<TextureObject*>(RegistryClaim(registry, kAutoNumber));
    ASSERT_NE(automatic, nullptr);
    automatic->name = names[1];
    ObjectNumber automaticNumber = RegistryAutomaticNumber(automatic);
    ASSERT_TRUE(::glIsTexture(names[0]));

    ScreenTexturesEnd();
    EXPECT_EQ(RegistryFind(registry, 3), nullptr);
    EXPECT_EQ(RegistryFind(registry, automaticNumber), nullptr);
    EXPECT_FALSE(::glIsTexture(names[0]));
    EXPECT_FALSE(::glIsTexture(names[1]));

    // Closing releases whatever is left, while the context is still there to delete it.
    auto* again = static_cast<TextureObject*>(RegistryClaim(registry, 0));
    ASSERT_NE(again, nullptr);
    again->name = 12345;
    ScreenClose();
    EXPECT_EQ(RegistryFind(registry, 0), nullptr);
}

// A sync mode of 1 gives a swap interval of 1, 0 gives 0, and 2 also gives 1.
TEST_F(ScreenTest, SwapIntervalFollowsTheSyncMode) {
    HWND parent = window(L"h6 screen sync", 4);
    ASSERT_EQ(ScreenOpen(parent, 0, 0, 8, 8, 0, 0, 0, 1), 1);
    using GetIntervalProc = int(WINAPI*)();
    // wglGetProcAddress needs a current context, which the ScreenOpen above left current.
    auto getInterval =
        reinterpret_cast<GetIntervalProc>(reinterpret_cast<void*>(::wglGetProcAddress("wglGetSwapIntervalEXT")));
    // WINE: Wine 8 and 10 offer WGL_EXT_swap_control with Mesa under Xvfb, as desktop drivers do.
    ASSERT_NE(getInterval, nullptr) << "the driver has no swap-interval extension";
    EXPECT_EQ(getInterval(), 1);
    ASSERT_EQ(ScreenOpen(parent, 0, 0, 8, 8, 0, 0, 0, 0), 1);
    EXPECT_EQ(getInterval(), 0);
    ASSERT_EQ(ScreenOpen(parent, 0, 0, 8, 8, 0, 0, 0, 2), 1);
    EXPECT_EQ(getInterval(), 1);
}
