// The keys that count after a modal dialog over the keyboard's window closes, or after the window
// comes back to the front: a key down at that moment went down elsewhere and does nothing until
// released; a key that goes down afterwards is seen held by the very next sample, whatever
// messages did or did not reach the window in between. The dialog is a real message box, pressed in and closed by a
// second thread; keys go through the system's input queue (SendInput), but for the one held through the dialog's close.
// A background device of the test's own is the witness that DirectInput has seen a key, so the test samples once, after
// that, and never earlier.
#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>

#include <dinput.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "runtime/input/keyboard.h"
#include "runtime/input/screen.h"
#include "tests/input/test_window.h"

namespace {

constexpr int32_t kAnyKey = -1;
constexpr int32_t kKeyQ = 16;
constexpr int32_t kKeyW = 17;
constexpr int kPatienceMs = 10000;

const wchar_t* const kTitle = L"h26 keyboard window";
const wchar_t* const kDialogTitle = L"h26 dialog";
const wchar_t* const kOtherTitle = L"h26 other program";

// Waits without taking a message, so that nothing reaches the window while it waits.
bool waitQuietly(const std::function<bool()>& condition) {
    for (int waited = 0; waited < kPatienceMs; waited += 10) {
        if (condition()) {
            return true;
        }
        ::Sleep(10);
    }
    return condition();
}

// Samples until the keyboard answers held (128) or up (0) for the key: its own device may take a
// key a moment after the witness has it.
bool sampledAs(int32_t key, int32_t held) {
    return waitQuietly([=] { return KeyboardSample() == 1 && KeyHeld(key) == held; });
}

struct KeyName {
    WORD virtualKey;
    WORD scanCode;
};
constexpr KeyName kQ = {'Q', 0x10};
constexpr KeyName kW = {'W', 0x11};

// The key goes down (again, when it is down: a repeat) or up, as a keyboard sends it.
bool sendKey(KeyName key, bool down) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key.virtualKey;
    input.ki.wScan = key.scanCode;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return ::SendInput(1, &input, sizeof(input)) == 1;
}

// A failed check must not leave a key down for the tests after this one.
struct KeysUpAtEnd {
    ~KeysUpAtEnd() {
        runXdotool(L"keyup q");
        sendKey(kQ, false);
        sendKey(kW, false);
    }
};

struct Witness {
    IDirectInputDevice7A* device = nullptr;

    explicit Witness(IDirectInput7A* object) {
        void* created = nullptr;
        if (object == nullptr ||
            FAILED(object->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7A, &created, nullptr))) {
            return;
        }
        device = static_cast<IDirectInputDevice7A*>(created);
        device->SetDataFormat(&c_dfDIKeyboard);
        device->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
        device->Acquire();
    }
    ~Witness() {
        if (device != nullptr) {
            device->Unacquire();
            device->Release();
        }
    }
    bool sees(int32_t key) {
        uint8_t state[256] = {};
        return SUCCEEDED(device->GetDeviceState(sizeof(state), state)) && (state[key] & 0x80) != 0;
    }
};

// Q, a real key held since before the window came back (or the dialog closed), repeats as a held
// key does, and W goes down: W acts and Q does not. Once the keyboard sees W, its device has seen the Q that came
// first. Q is released first, then W: once the keyboard sees W up, its device has seen Q up too.
// Neither release is reported but W's.
void expectOnlyTheLaterKeyActs(Witness& witness, const char* failure) {
    ASSERT_TRUE(sendKey(kQ, true));
    ASSERT_TRUE(sendKey(kW, true));
    ASSERT_TRUE(sampledAs(kKeyW, 128)) << "a key pressed afterwards was ignored";
    EXPECT_EQ(KeyHeld(kKeyQ), 0) << failure;
    EXPECT_EQ(KeyReleased(kAnyKey), 0);
    ASSERT_TRUE(runXdotool(L"keyup q"));
    ASSERT_TRUE(waitUntil([&] { return !witness.sees(kKeyQ); }));
    ASSERT_TRUE(sendKey(kW, false));
    ASSERT_TRUE(sampledAs(kKeyW, 0));
    EXPECT_EQ(KeyHeld(kAnyKey), 0);
    EXPECT_EQ(KeyReleased(kKeyQ), 0) << "the release of the key held before was reported";
    EXPECT_EQ(KeyReleased(kKeyW), 1);
}

// Shows a modal message box over window. Once the box is in front, a second thread runs whileOpen
// (keys pressed in the box) and closes it with its OK command, as a click on OK does; false when
// the box never came to the front or whileOpen failed. Keys that the dialog closes with stay down.
bool runDialog(HWND window, const std::function<bool()>& whileOpen) {
    bool done = false;
    std::thread person([&] {
        HWND box = nullptr;
        const bool inFront = waitQuietly([&] {
            box = ::FindWindowW(L"#32770", kDialogTitle);
            return box != nullptr && ::GetForegroundWindow() == box;
        });
        done = inFront && whileOpen();
        waitQuietly([&] { return (box = ::FindWindowW(L"#32770", kDialogTitle)) != nullptr; });
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    ::MessageBoxW(window, L"A dialog over the keyboard's window", kDialogTitle, MB_OK);
    person.join();
    return done;
}

}  // namespace

TEST(KeyboardDialog, KeysDownAsADialogClosesAreIgnoredAndLaterOnesActAtOnce) {
    KeysUpAtEnd keysUpAtEnd;
    HWND window = makeTestWindow(kTitle, 1);
    ASSERT_EQ(KeyboardInit(), 1);
    ASSERT_NE(ScreenInit(), 0);
    ASSERT_EQ(ScreenOpenInWindow(window, 0, 0, 0, 0), 1);
    {
        Witness witness(DirectInputRef());
        ASSERT_NE(witness.device, nullptr);
        ASSERT_TRUE(focusByTitle(window, kTitle));
        ASSERT_TRUE(waitUntil([] { return KeyboardSample() == 1; }));

        // Closed with no key down (a click on OK); Q goes down before any sample or message, and
        // the first samples once DirectInput has it see it held.
        ASSERT_TRUE(runDialog(window, [] { return true; }));
        // WINE: with every core busy, the window is now and then left out of the front as the box
        // closes; a person would click it back before pressing a key.
        if (::GetForegroundWindow() != window) {
            ASSERT_TRUE(focusByTitle(window, kTitle));
        }
        KeyboardDialogClosed();
        ASSERT_TRUE(sendKey(kQ, true));
        ASSERT_TRUE(waitQuietly([&] { return witness.sees(kKeyQ); }));
        ASSERT_TRUE(sampledAs(kKeyQ, 128)) << "a key pressed after the dialog closed was ignored";
        EXPECT_EQ(KeyReleased(kKeyQ), 0);
        ASSERT_TRUE(sendKey(kQ, false));
        ASSERT_TRUE(sampledAs(kKeyQ, 0));
        EXPECT_EQ(KeyReleased(kKeyQ), 1);

        // Closed with Q down, pressed in the dialog: up until it is released, while W, pressed
        // after the dialog closed, acts; pressed again, Q counts.
        // WINE: a key held through SendInput reads up in the system's key state once the dialog has
        // closed, so Q goes down in the dialog as a real key on the X display.
        ASSERT_TRUE(runDialog(window, [] {
            return runXdotool(L"search --sync --onlyvisible --name \"^" + std::wstring(kDialogTitle) +
                              L"$\" windowfocus --sync keydown q") &&
                   waitQuietly([] { return (::GetAsyncKeyState('Q') & 0x8000) != 0; });
        }));
        KeyboardDialogClosed();
        ASSERT_TRUE(focusByTitle(window, kTitle));
        expectOnlyTheLaterKeyActs(witness, "the key held as the dialog closed acted");
        ASSERT_TRUE(sendKey(kQ, true));
        ASSERT_TRUE(sampledAs(kKeyQ, 128));
        EXPECT_EQ(KeyReleased(kKeyQ), 0);
        ASSERT_TRUE(sendKey(kQ, false));
        ASSERT_TRUE(sampledAs(kKeyQ, 0));
        EXPECT_EQ(KeyReleased(kKeyQ), 1);
    }
    KeyboardEnd();
    DirectInputUnref();
    ScreenClose();
    ::DestroyWindow(window);
}

TEST(KeyboardFront, KeysDownAsTheWindowComesBackAreIgnoredAndLaterOnesActAtOnce) {
    KeysUpAtEnd keysUpAtEnd;
    HWND window = makeTestWindow(kTitle, 1);
    HWND other = makeTestWindow(kOtherTitle, 2);
    ASSERT_EQ(KeyboardInit(), 1);
    ASSERT_NE(ScreenInit(), 0);
    ASSERT_EQ(ScreenOpenInWindow(window, 0, 0, 0, 0), 1);
    {
        Witness witness(DirectInputRef());
        ASSERT_NE(witness.device, nullptr);
        ASSERT_TRUE(focusByTitle(window, kTitle));
        ASSERT_TRUE(waitUntil([] { return KeyboardSample() == 1; }));

        // Q goes down in the other window and is still down as the window comes back, with no
        // sample in between: Q is ignored, while W, pressed afterwards, acts.
        ASSERT_TRUE(focusByTitle(other, kOtherTitle));
        ASSERT_TRUE(runXdotool(L"keydown q"));
        ASSERT_TRUE(waitUntil([] { return (::GetAsyncKeyState('Q') & 0x8000) != 0; }));
        ASSERT_TRUE(focusByTitle(window, kTitle));
        expectOnlyTheLaterKeyActs(witness, "a key pressed in another window acted");
    }
    KeyboardEnd();
    DirectInputUnref();
    ScreenClose();
    ::DestroyWindow(other);
    ::DestroyWindow(window);
}
