// The message requester under Wine, closed by real keys: its owner, its result, and the thread's
// other windows made inert while it is shown and given back afterwards.
#include "runtime/requester/message_requester.h"

#include "tests/requester/requester_fixture.h"

namespace {

using MessageRequesterTest = RequesterTest;

// The box is shown on the test thread by MessageBoxShow, which blocks until the box closes, so the
// session's lambda must observe it meanwhile; everything it sees is copied into locals and checked
// only after the box is gone.
TEST_F(MessageRequesterTest, ReturnClosesTheBoxOwnedByTheForegroundWindowWithOthersInert) {
    HWND front = OpenWindow(L"front", 20);
    HWND other = OpenWindow(L"other", 240);
    HWND alreadyDisabled = OpenWindow(L"already disabled", 460);
    // A topmost window lets the test see the topmost bit dropped while the box is shown and given
    // back afterwards.
    HWND topmost = OpenWindow(L"topmost", 680, WS_EX_TOPMOST);
    // Hidden right after creation, so it stands for a window that is not visible when the box
    // opens.
    HWND hidden = OpenWindow(L"hidden", 900);
    ::ShowWindow(hidden, SW_HIDE);
    ::EnableWindow(alreadyDisabled, FALSE);
    BringToFront(front);
    // Precondition for the check that the box lowers it: a window that was never topmost would
    // prove nothing.
    ASSERT_TRUE(IsTopmost(topmost));

    HWND box = nullptr;
    HWND owner = nullptr;
    // Each flag starts at the opposite of its expected value, so a session that returns early
    // leaves them failing: frontEnabled starts true but must be false, hiddenEnabled starts false
    // but must be true.
    bool frontEnabled = true, otherEnabled = true, alreadyDisabledEnabled = true, topmostEnabled = true;
    bool topmostWhileShown = true, hiddenEnabled = false, pressed = false;
    int result = -1;
    {
        // Scoping the session to this block destroys it before any result below is read.
        person::Session session([&] {
            box = person::WaitForFrontWindow(L"#32770", L"HELP box");
            // If the box never appears, the test thread's requesters are closed so MessageBoxShow
            // returns and the assertion below reports it instead of the test hanging.
            if (box == nullptr) {
                person::CloseRequesters(thread_);
                return;
            }
            owner = ::GetWindow(box, GW_OWNER);
            // These states are read while the box is still open; after it closes they are restored
            // and no longer tell anything.
            frontEnabled = ::IsWindowEnabled(front);
            otherEnabled = ::IsWindowEnabled(other);
            alreadyDisabledEnabled = ::IsWindowEnabled(alreadyDisabled);
            topmostEnabled = ::IsWindowEnabled(topmost);
            topmostWhileShown = IsTopmost(topmost);
            hiddenEnabled = ::IsWindowEnabled(hidden);
            // True only if the Return key was delivered and the box then disappeared from the test
            // thread.
            pressed = person::Keys(box, L"Return") && person::WaitUntilGone(box, thread_);
        });
        result = MessageBoxShow(L"HELP box", L"Arrows steer, Return shows this again.", MB_ICONINFORMATION);
    }

    ASSERT_NE(box, nullptr) << "the message box never came to the front";
    EXPECT_TRUE(pressed);
    EXPECT_EQ(result, IDOK);
    // The owner must be the window that was in front when the box opened.
    EXPECT_EQ(owner, front);
    EXPECT_FALSE(frontEnabled);
    EXPECT_FALSE(otherEnabled);
    EXPECT_FALSE(alreadyDisabledEnabled);
    EXPECT_FALSE(topmostEnabled);
    // While shown, the topmost window is lowered so it cannot cover the box.
    EXPECT_FALSE(topmostWhileShown);
    EXPECT_TRUE(hiddenEnabled) << "hidden windows are not touched";

    // Once the box is gone, every window enabled before is enabled again and the topmost one is
    // topmost again.
    EXPECT_TRUE(::IsWindowEnabled(front));
    EXPECT_TRUE(::IsWindowEnabled(other));
    EXPECT_FALSE(::IsWindowEnabled(alreadyDisabled)) << "a window disabled before stays disabled";
    EXPECT_TRUE(::IsWindowEnabled(topmost));
    EXPECT_TRUE(IsTopmost(topmost));
    // The restore gives the topmost bit back only to the window that had it.
    EXPECT_FALSE(IsTopmost(other));
    // Restoring frees the records of the disabled windows.
    EXPECT_EQ(RequesterWindowRecords(), nullptr);
}

TEST_F(MessageRequesterTest, WithAnotherProgramInFrontTheBoxHasNoOwner) {
    HWND front = OpenWindow(L"front", 20);
    HWND other = OpenWindow(L"other", 240);
    BringToFront(front);
    // Baseline: while our window is in front it is the owner a requester would get.
    EXPECT_EQ(RequesterOwner(), front);

    // A writable array, since CreateProcessW may write into its command-line buffer.
    wchar_t commandLine[] = L"notepad.exe";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION notepad = {};
    ASSERT_TRUE(
        ::CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &notepad));
    HWND stranger = nullptr;
    // Polls until Notepad's window exists, is visible, has been given the X focus, and Wine also
    // reports it as the foreground window.
    const bool inFront = person::WaitFor([&] {
        stranger = ::FindWindowW(L"Notepad", nullptr);
        return stranger != nullptr && ::IsWindowVisible(stranger) &&
               person::Xdotool(L"search --name Notepad windowfocus --sync") && ::GetForegroundWindow() == stranger;
    });

    HWND box = nullptr;
    // Starts at front, the opposite of the expected null owner.
    HWND owner = front;
    bool frontEnabled = true, otherEnabled = true;
    int result = -1;
    // Notepad is ended below whether or not this ran, before any ASSERT can return early and leave
    // it running.
    if (inFront) {
        EXPECT_EQ(RequesterOwner(), nullptr);
        person::Session session([&] {
            // WINE: a box without an owner stays behind the other program, and neither a click nor
            // the X focus brings it in front; the person presses its OK button by message instead.
            box = person::WaitForWindow(L"#32770", L"unowned box");
            if (box == nullptr) {
                person::CloseRequesters(thread_);
                return;
            }
            owner = ::GetWindow(box, GW_OWNER);
            frontEnabled = ::IsWindowEnabled(front);
            otherEnabled = ::IsWindowEnabled(other);
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        // IDOK comes from the WM_COMMAND the session posts to the box.
        result = MessageBoxShow(L"unowned box", L"text", MB_OK);
    }
    ::TerminateProcess(notepad.hProcess, 0);
    ::WaitForSingleObject(notepad.hProcess, INFINITE);
    ::CloseHandle(notepad.hThread);
    ::CloseHandle(notepad.hProcess);

    // Checked only after Notepad has been ended and its handles closed.
    ASSERT_TRUE(inFront) << "the other program never came to the front";
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(owner, nullptr);
    EXPECT_FALSE(frontEnabled) << "with no foreground window of ours, every visible window is disabled";
    EXPECT_FALSE(otherEnabled);
    EXPECT_TRUE(::IsWindowEnabled(front));
    EXPECT_TRUE(::IsWindowEnabled(other));
}

// This thread disables its windows, then a second thread disables and restores with no windows of
// its own; only this thread's restore may give back this thread's windows.
TEST_F(MessageRequesterTest, RecordsOfOtherThreadsSurviveARestore) {
    HWND front = OpenWindow(L"front", 20);
    HWND other = OpenWindow(L"other", 240);
    BringToFront(front);

    // Another thread brackets its own (windowless) requester meanwhile: it must not give back ours.
    RequesterWindowsDisable();
    // Joined at once, so both of its calls finish before the checks below.
    std::thread([] {
        RequesterWindowsDisable();
        RequesterWindowsRestore();
    }).join();
    // Still disabled: the other thread's restore left this thread's record alone.
    EXPECT_FALSE(::IsWindowEnabled(other));
    EXPECT_TRUE(::IsWindowEnabled(front)) << "the foreground window is left to the requester itself";
    EXPECT_NE(RequesterWindowRecords(), nullptr);

    // This thread's own restore re-enables the window and leaves no records.
    RequesterWindowsRestore();
    EXPECT_TRUE(::IsWindowEnabled(other));
    EXPECT_EQ(RequesterWindowRecords(), nullptr);
}

}  // namespace
