// The gadget list: which window new gadgets go into, saved per window and cleared when that
// window goes; freeing gadgets by number; the binding of gadget controls to their windows and events.
#include "tests/image/image_fixture.h"

#include <string>

#include "runtime/image/image_gadget.h"
#include "runtime/window/window.h"

namespace {

using GadgetListTest = ImageFacilityTest;

TEST_F(GadgetListTest, DefaultFontIsTheMessageFont) {
    HFONT font = GadgetStateGet()->defaultFont;
    EXPECT_EQ(::GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    EXPECT_NE(font, ::GetStockObject(DEFAULT_GUI_FONT));
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = 500;
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0));
    LOGFONTW described = {};
    ASSERT_TRUE(::GetObjectW(font, sizeof(described), &described));
    EXPECT_STREQ(described.lfFaceName, metrics.lfMessageFont.lfFaceName);
    EXPECT_EQ(described.lfHeight, metrics.lfMessageFont.lfHeight);
}

TEST_F(GadgetListTest, NullQueriesAndSwitchingBetweenWindows) {
    HWND first = OpenWindow();
    HWND second = OpenWindow();
    GadgetParentSet(first);
    EXPECT_EQ(GadgetParentSet(nullptr), first);
    EXPECT_EQ(GadgetParentSet(nullptr), first);
    EXPECT_EQ(GadgetStateGet()->parent, first);
    EXPECT_EQ(::GetWindowLongPtrW(first, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(GadgetStackProc));

    EXPECT_EQ(GadgetParentSet(second), first);
    EXPECT_EQ(GadgetStateGet()->parent, second);
    EXPECT_EQ(GadgetParentSet(first), second);
    EXPECT_EQ(GadgetParentSet(nullptr), first);
    EXPECT_NE(GadgetStateGet()->containerStack, nullptr);
    EXPECT_EQ(GadgetStateGet()->stackCapacity, 10);

    // The subclassed window still reaches its own procedure.
    EXPECT_TRUE(::SetWindowTextW(first, L"renamed"));
    wchar_t title[16] = {};
    ::GetWindowTextW(first, title, 16);
    EXPECT_STREQ(title, L"renamed");
}

TEST_F(GadgetListTest, DestroyingTheGadgetListWindowClearsIt) {
    HWND former = OpenWindow();
    HWND current = OpenWindow();
    GadgetParentSet(former);
    GadgetParentSet(current);

    ::DestroyWindow(former);  // not the gadget list: nothing changes
    EXPECT_EQ(GadgetParentSet(nullptr), current);

    ::DestroyWindow(current);
    EXPECT_EQ(GadgetParentSet(nullptr), nullptr);
    EXPECT_EQ(GadgetStateGet()->parent, nullptr);

    // A new window after that starts a fresh list.
    HWND next = OpenWindow();
    EXPECT_EQ(GadgetParentSet(next), nullptr);
    EXPECT_EQ(GadgetParentSet(nullptr), next);
}

TEST_F(GadgetListTest, FreeingGadgetsByNumber) {
    HWND window = OpenWindow();
    GadgetParentSet(window);
    ASSERT_NE(ImageCreate(0, 32, 32), 0);
    HANDLE image = ImageHandle(0);
    auto zero = reinterpret_cast<HWND>(ImageGadgetCreate(0, 0, 0, 32, 32, image));
    auto three = reinterpret_cast<HWND>(ImageGadgetCreate(3, 40, 0, 32, 32, image));
    int64_t automatic = ImageGadgetCreate(kAutoNumber, 80, 0, 32, 32, image);
    ASSERT_TRUE(::IsWindow(zero));
    ASSERT_TRUE(::IsWindow(three));
    ASSERT_NE(automatic, 0);
    auto* automaticRecord = static_cast<GadgetObject*>(RegistryFind(GadgetRegistry(), automatic));
    ASSERT_NE(automaticRecord, nullptr);
    HWND automaticControl = automaticRecord->window;
    EXPECT_EQ(::GetParent(zero), window);

    GadgetFree(42);  // no gadget: nothing happens
    GadgetFree(3);
    EXPECT_FALSE(::IsWindow(three));
    EXPECT_EQ(RegistryFind(GadgetRegistry(), 3), nullptr);
    EXPECT_TRUE(::IsWindow(zero));

    GadgetFree(kAutoNumber);
    EXPECT_FALSE(::IsWindow(zero));
    EXPECT_FALSE(::IsWindow(automaticControl));
    EXPECT_EQ(RegistryFind(GadgetRegistry(), 0), nullptr);
    EXPECT_EQ(ImageHandle(0), image);  // a gadget does not own its image
}

TEST_F(GadgetListTest, WindowDestructionEndsItsGadgets) {
    HWND window = OpenWindow();
    GadgetParentSet(window);
    auto control = reinterpret_cast<HWND>(ImageGadgetCreate(5, 0, 0, 20, 20, nullptr));
    ASSERT_TRUE(::IsWindow(control));
    ::DestroyWindow(window);
    EXPECT_FALSE(::IsWindow(control));
    EXPECT_EQ(RegistryFind(GadgetRegistry(), 5), nullptr);
    // Without a gadget list there is nowhere to put a gadget.
    EXPECT_EQ(ImageGadgetCreate(5, 0, 0, 20, 20, nullptr), 0);
}

// A gadget kind that records what reaches it.
int gNotifications = 0;
int gReleases = 0;
LRESULT countNotify(GadgetObject*, HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_COMMAND) {
        ++gNotifications;
    }
    return kNotHandled;
}
void countRelease(GadgetObject*) { ++gReleases; }
const GadgetOps kCountingKind{99, countNotify, countRelease, nullptr, nullptr, nullptr};

class GadgetBindingTest : public ImageFacilityTest {
protected:
    void TearDown() override {
        WindowClose(kAutoNumber);
        ImageFacilityTest::TearDown();
    }

    // Dispatches what is queued and keeps the gadget and window events left by it, oldest first.
    static std::vector<CurrentEvent> pump() {
        PumpMessages();
        std::vector<CurrentEvent> events;
        while (const int32_t code = EventTake()) {
            if (code >= kEventGadgetAction && code <= kEventWindowSized) {
                events.push_back(EventStateGet()->current);
            }
        }
        return events;
    }

    static HWND addButton(HWND parent, int id) {
        return ::CreateWindowExW(0, L"BUTTON", L"b", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10 + 30 * id, 80, 24,
                                 parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
};

TEST_F(GadgetBindingTest, GadgetControlsAreBoundToTheirWindow) {
    gNotifications = 0;
    gReleases = 0;
    ASSERT_NE(WindowOpen(0, 0, 0, 300, 300, nullptr, 0x80000001), 0);
    HWND window = WindowHandle(0);
    pump();

    HWND control = addButton(window, 77);
    auto* gadget = static_cast<GadgetObject*>(RegistryClaim(GadgetRegistry(), 0));
    ASSERT_NE(gadget, nullptr);
    EXPECT_EQ(GadgetAttach(0, gadget, control, &kCountingKind), reinterpret_cast<int64_t>(control));
    EXPECT_EQ(gadget->window, control);
    EXPECT_EQ(gadget->kind, &kCountingKind);
    EXPECT_NE(gadget->previousProc, nullptr);
    EXPECT_EQ(::GetWindowLongPtrW(control, GWLP_ID), 0);
    EXPECT_EQ(reinterpret_cast<intptr_t>(::GetPropW(control, L"TW_ID")), 0);
    EXPECT_EQ(::SendMessageW(control, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GadgetStateGet()->defaultFont));
    EXPECT_EQ(GadgetFromHandle(control), gadget);
    EXPECT_EQ(GadgetWindowOf(control), window);

    // The control still behaves as a button through the subclass procedure.
    wchar_t text[8];
    ::GetWindowTextW(control, text, 8);
    EXPECT_EQ(std::wstring(text), L"b");

    GadgetEventPost(control, 7);
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    std::vector<CurrentEvent> events = pump();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, kEventGadgetAction);
    EXPECT_EQ(events[0].object, 0);
    EXPECT_EQ(events[0].window, 0);
    EXPECT_EQ(events[0].type, 7);
    EXPECT_EQ(events[1].code, kEventGadgetAction);
    EXPECT_EQ(events[1].type, BN_CLICKED);
    EXPECT_EQ(gNotifications, 1);

    // A foreign control with identifier 0 has no property either, yet it is not the gadget.
    HWND foreign = addButton(window, 0);
    EXPECT_EQ(GadgetFromHandle(foreign), nullptr);
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(foreign));
    EXPECT_EQ(gNotifications, 1);
    pump();

    // Destroying the control releases the gadget and drops its queued events.
    GadgetEventPost(control, 1);
    ::DestroyWindow(control);
    EXPECT_EQ(gReleases, 1);
    EXPECT_EQ(RegistryFind(GadgetRegistry(), 0), nullptr);
    EXPECT_EQ(EventTake(), 0);
}

}  // namespace
