// The message pump and the window procedure of every runtime window: platform messages become
// runtime events, Tab moves the focus between tab-stop controls, and a deactivated window keeps
// the control that had the focus. Relies on the window registry, the event queue, and on the
// gadget facility's hook for the notifications of controls.
#include "runtime/window/window_proc.h"

#include <ole2.h>

#include <cwchar>

#include "runtime/core/process.h"
#include "runtime/core/runtime_heap.h"
#include "runtime/window/window.h"

namespace {

// Posted to a window for its tray icon: onTrayNotify reads the mouse message from lParam and the
// icon's value from wParam.
constexpr UINT kTrayMessage = 12501;
// Offered to the gadget hook with the scroll and control-colour messages, lParam taken as the
// control.
constexpr UINT kGadgetMessage = 13120;
constexpr DWORD kWakeMask = 0x5FF;          // QS_ALLINPUT without raw input
constexpr UINT kEditGetOptions = 0x44E;     // EM_GETOPTIONS
constexpr LRESULT kReadOnlyOption = 0x800;  // ECO_READONLY
constexpr WPARAM kCuesShow = 0x30002;       // UIS_CLEAR of UISF_HIDEFOCUS | UISF_HIDEACCEL
constexpr WPARAM kCuesHide = 0x30001;       // UIS_SET of the same

// The runtime window that owns a message's target window.
struct Owner {
    ObjectNumber number;   // -1 when no window in the parent chain is a runtime window
    WindowRecord* record;  // live record of that number, or null
};

// The runtime window ownerOf last found for itself.
struct RecentOwner {
    // Compared with the message target first; the number is trusted only after the record's handle
    // matches this window again.
    HWND window;
    ObjectNumber number;
};
// Written only by ownerOf, and only for a window that carries the property itself.
RecentOwner gRecentOwner = {nullptr, -1};

// Every message of a runtime window asks this first (WINE: every GetPropW is a round trip to the
// window server). A live record whose handle is the window answers for it: WindowOpen stores the handle
// and sets "TW_WindowID" together, and the record is released when the property goes.
Owner ownerOf(HWND window) {
    // Fast path: the cached number answers only while its live record still holds this very
    // handle, so a released or reused number falls through to the property walk.
    if (window == gRecentOwner.window) {
        auto* record = static_cast<WindowRecord*>(RegistryFind(WindowRegistry(), gRecentOwner.number));
        if (record != nullptr && record->handle == window) {
            return Owner{gRecentOwner.number, record};
        }
    }
    // Climbs from the target through its parents, so a control's message is credited to the
    // runtime window holding it; the first window with the property decides and the walk stops
    // there.
    for (HWND candidate = window; candidate != nullptr; candidate = ::GetParent(candidate)) {
        if (HANDLE id = ::GetPropW(candidate, kWindowIdProperty); id != nullptr) {
            // The property stores the number plus one so that window 0 is stored as a non-null 1;
            // here 1 becomes 0 again.
            const ObjectNumber number = reinterpret_cast<ObjectNumber>(id) - 1;
            auto* record = static_cast<WindowRecord*>(RegistryFind(WindowRegistry(), number));
            // A window that WindowClose could not destroy keeps its property after its number was
            // dropped, and the number may name another window by now.
            if (record == nullptr || record->handle != candidate) {
                return Owner{-1, nullptr};
            }
            // Only the target itself is cached: a child cached with its parent's number would fail
            // the handle check on every later message.
            if (candidate == window) {
                gRecentOwner = {window, number};
            }
            return Owner{number, record};
        }
    }
    return Owner{-1, nullptr};
}

bool keyDown(int key) { return (::GetKeyState(key) & 0x80) != 0; }

// Ctrl, Shift or Alt held; Tab with any of these is never taken as a character in ShortcutTable.
bool modifierDown() { return keyDown(VK_CONTROL) || keyDown(VK_SHIFT) || keyDown(VK_MENU); }

// Navigation counts as enabled only when some entry maps Tab to the next-control command; a null
// array or a count of 0 gives false.
bool navigationEnabled(const WindowRecord* record) {
    for (int32_t i = 0; record->acceleratorEntries != nullptr && i < record->acceleratorCount; ++i) {
        const ACCEL& entry = record->acceleratorEntries[i];
        if (entry.key == VK_TAB && entry.cmd == kCommandNextControl) {
            return true;
        }
    }
    return false;
}

// Editable rich-text and source-editor controls take Tab as a character.
bool wantsTabCharacter(HWND focus) {
    // Room for 16 characters and the terminator; longer class names are cut, which still leaves
    // enough for the prefix tests and "Scintilla".
    wchar_t className[17] = {};
    ::GetClassNameW(focus, className, 17);
    // Two prefixes, mixed-case "RichE" and upper-case "RICH", cover rich-text class names of
    // either spelling.
    if (std::wcsncmp(className, L"RichE", 5) == 0 || std::wcsncmp(className, L"RICH", 4) == 0) {
        // A read-only rich-text control does not take Tab, so Tab still moves the focus out of it.
        if ((::SendMessageW(focus, kEditGetOptions, 0, 0) & kReadOnlyOption) == 0) {
            return true;
        }
    }
    return std::wcscmp(className, L"Scintilla") == 0;
}

void onMove(HWND window, const Owner& owner) {
    // Posts only for the runtime window itself, not for its children, and only once creation is
    // complete, so moves made while the window is built raise no event.
    if (owner.record != nullptr && window == owner.record->handle && owner.record->creationComplete != 0) {
        EventPost(kEventWindowMoved, owner.number, owner.number, 0);
    }
}

LRESULT onSize(HWND window, const Owner& owner, WPARAM sizeType) {
    // A window without the property (a child, or one past WM_NCDESTROY) answers 1 and gets no
    // default processing.
    if (::GetPropW(window, kWindowIdProperty) == nullptr) {
        return 1;
    }
    WindowRecord* record = owner.record;
    // Before creation completes the default processing runs and no event is posted.
    if (record == nullptr || record->creationComplete == 0) {
        return kNotHandled;
    }
    switch (sizeType) {
        // Minimising posts no sized event, only the minimised one.
        case SIZE_MINIMIZED: {
            record->minimizedOrMaximized = 1;
            EventPost(kEventWindowMinimized, 0, owner.number, 0);
            break;
        }
        // Maximising posts both events without purging an earlier sized event.
        case SIZE_MAXIMIZED: {
            record->minimizedOrMaximized = 1;
            EventPost(kEventWindowMaximized, 0, owner.number, 0);
            EventPost(kEventWindowSized, 0, owner.number, 0);
            break;
        }
        case SIZE_RESTORED: {
            // Restored is posted only when leaving the minimised or maximised state, not on every
            // ordinary resize.
            if (record->minimizedOrMaximized == 1) {
                record->minimizedOrMaximized = 0;
                EventPost(kEventWindowRestored, 0, owner.number, 0);
            }
            // Purging first keeps one sized event per window in the queue: a drag that sends many
            // resizes leaves a single pending event.
            EventPurge(kEventWindowSized, 0, owner.number, 0);
            EventPost(kEventWindowSized, 0, owner.number, 0);
            break;
        }
        // Any other size type (such as another window being maximised or restored) is treated as
        // an ordinary resize.
        default: {
            EventPurge(kEventWindowSized, 0, owner.number, 0);
            EventPost(kEventWindowSized, 0, owner.number, 0);
            break;
        }
    }
    return 0;
}

// The focus goes back to the control that had it when the window lost activation. Without one
// (first activation, or that control is gone) the default processing focuses the window itself;
// skipping it would leave the active window without keyboard focus.
// WINE: activation focuses the window even when WM_ACTIVATE skips the default processing.
LRESULT onActivate(HWND window, const Owner& owner, WPARAM wParam) {
    if (LOWORD(wParam) != WA_INACTIVE) {
        auto focus = static_cast<HWND>(::GetPropW(window, kFocusProperty));
        // The saved handle counts only while it still names a live window that is this window or a
        // descendant, so a handle now used by an unrelated window is not focused.
        const bool restorable = focus != nullptr && ::IsWindow(focus) && (focus == window || ::IsChild(window, focus));
        if (restorable) {
            ::SetFocus(focus);
        }
        EventPost(kEventWindowActivated, 0, owner.number, 0);
        return restorable ? 1 : kNotHandled;
    }
    ::SetPropW(window, kFocusProperty, ::GetFocus());
    // Cues are hidden on deactivation; the pump shows them again when an accelerator fires or a
    // modifier is held.
    KeyboardCues(window, false);
    EventPost(kEventWindowDeactivated, 0, owner.number, 0);
    return 1;
}

void onClose(HWND window, const Owner& owner) {
    // Only a request is posted: WindowMessageRoute answers 0, so default processing never destroys
    // the window and it stays open until the runtime closes it.
    if (owner.record != nullptr && window == owner.record->handle) {
        EventPost(kEventWindowCloseRequest, owner.number, owner.number, 0);
    }
}

LRESULT onEraseBackground(HWND window, const Owner& owner, HDC dc) {
    LRESULT result = kNotHandled;
    const WindowRecord* record = owner.record;
    // A background object wins and the answer is 1 whatever eraseProc returns; this branch has no
    // handle check, so a child credited to the window uses it too.
    if (record != nullptr && record->background != nullptr && record->eraseProc != nullptr) {
        record->eraseProc(window, dc, record->background);
        result = 1;
    } else if (record != nullptr && window == record->handle && record->defaultErase != 0 &&
               record->eraseProc != nullptr) {
        result = record->eraseProc(window, dc, kButtonFaceBrush);
    }
    // Posted for every erase, also when nothing was painted, and with number -1 when no runtime
    // window owns the target.
    EventPost(kEventWindowRepaint, 0, owner.number, 0);
    return result;
}

// EnumChildWindows reaches every descendant, not only direct children; TRUE keeps the enumeration
// going.
BOOL CALLBACK sendColourChange(HWND child, LPARAM) {
    ::SendMessageW(child, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

LRESULT onMinMaxInfo(HWND window, const Owner& owner, MINMAXINFO* info) {
    const WindowRecord* record = owner.record;
    if (record == nullptr) {
        return kNotHandled;
    }
    // Adjusting an empty rectangle yields just the frame, so the stored client limits can be
    // turned into window sizes: a minimumWidth of 300 with a 16-unit frame gives a minimum
    // tracking width of 316.
    RECT frame{};
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE));
    const DWORD extendedStyle = static_cast<DWORD>(::GetWindowLongW(window, GWL_EXSTYLE));
    ::AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    const LONG frameWidth = frame.right - frame.left;
    const LONG frameHeight = frame.bottom - frame.top;
    if (record->minimumWidth != 0) {
        info->ptMinTrackSize.x = record->minimumWidth + frameWidth;
    } else if ((extendedStyle & WS_EX_TOOLWINDOW) != 0) {
        info->ptMinTrackSize.x = 1;
    }
    if (record->minimumHeight != 0) {
        info->ptMinTrackSize.y = record->minimumHeight + frameHeight;
    }
    if (record->maximumWidth != 0) {
        info->ptMaxTrackSize.x = record->maximumWidth + frameWidth;
    }
    if (record->maximumHeight != 0) {
        info->ptMaxTrackSize.y = record->maximumHeight + frameHeight;
    }
    // Fields with no limit set keep the values the system filled in.
    return 0;
}

void onNonClientDestroy(HWND window) {
    // The number is read before the property is removed below; -1 means not a runtime window and
    // nothing to clean up.
    const ObjectNumber number = WindowNumberOf(window);
    if (number == -1) {
        return;
    }
    auto* record = static_cast<WindowRecord*>(RegistryFind(WindowRegistry(), number));
    ::RemovePropW(window, kFocusProperty);
    ::RemovePropW(window, kWindowIdProperty);
    // Drag-and-drop is revoked only when the drop property was set.
    if (::RemovePropW(window, kDropAcceptProperty) != nullptr) {
        ::RevokeDragDrop(window);
    }
    // A window that WindowClose could not destroy was forgotten: its number, bindings and events
    // were dropped then, and may belong to another window by now.
    if (record == nullptr || record->handle != window) {
        return;
    }
    // From here on the record is known to belong to this window, so its bindings, accelerators and
    // background go with it.
    BindingRemoveWindow(number);
    const bool mdiChild = record->mdiClient != nullptr;
    WindowAcceleratorsFree(record);
    if (record->background != nullptr) {
        ::DeleteObject(record->background);
        record->background = nullptr;
    }
    // Only a top-level window's per-number class is unregistered; an MDI child's class is left
    // registered.
    if (!mdiChild) {
        wchar_t className[kWindowClassNameSize];
        WindowClassName(number, className);
        ::UnregisterClassW(className, RuntimeModule());
    }
    // Releasing the number is the last use of the record; the number may be reused for a new
    // window after this.
    RegistryRelease(WindowRegistry(), number);
    EventPurgeWindow(number);
}

void onCommand(HWND window, const Owner& owner, WPARAM wParam, LPARAM lParam) {
    auto control = reinterpret_cast<HWND>(lParam);
    // A control passes its handle in lParam; menus and accelerators pass null.
    if (control != nullptr) {
        // The gadget facility gets the first say; any answer other than kNotHandled ends the
        // command here.
        if (WindowControlNotify(control, window, WM_COMMAND, wParam, lParam) != kNotHandled) {
            return;
        }
        const LONG_PTR id = ::GetWindowLongPtrW(control, GWLP_ID);
        // A gadget control posts its identifier with the notification code; a control marked
        // kControlCommandId posts a menu command with the low word as its command.
        if (id != kControlCommandId) {
            EventPost(kEventGadgetAction, id, owner.number, HIWORD(wParam));
        } else {
            EventPost(kEventMenuCommand, LOWORD(wParam), owner.number, 0);
        }
        return;
    }
    // A high word of 0 marks a menu: the whole wParam is posted as the command.
    if (HIWORD(wParam) == 0) {
        EventPost(kEventMenuCommand, static_cast<int64_t>(wParam), owner.number, 0);
        return;
    }
    // Otherwise the command came from an accelerator: the two Tab commands move the focus, any
    // other becomes a menu command.
    switch (LOWORD(wParam)) {
        case kCommandNextControl: {
            TabNavigate(false);
            break;
        }
        case kCommandPreviousControl: {
            TabNavigate(true);
            break;
        }
        default: {
            EventPost(kEventMenuCommand, LOWORD(wParam), owner.number, 0);
            break;
        }
    }
}

void onTrayNotify(HWND window, const Owner& owner, WPARAM wParam, LPARAM lParam) {
    int64_t type;
    // Left down 0, right down 1, left double click 2, right double click 3; any other mouse
    // message (moves, button releases) posts nothing.
    switch (lParam) {
        case WM_LBUTTONDOWN:
            type = 0;
            break;
        case WM_RBUTTONDOWN:
            type = 1;
            break;
        case WM_LBUTTONDBLCLK:
            type = 2;
            break;
        case WM_RBUTTONDBLCLK:
            type = 3;
            break;
        default:
            type = -1;
            break;
    }
    if (type >= 0) {
        EventPost(kEventTrayNotify, static_cast<int64_t>(wParam), owner.number, type);
    }
    // Wakes a WindowNextEvent that waits for a message.
    ::PostMessageW(window, WM_NULL, 0, 0);
}

// Tab navigation walks the active window's descendants in enumeration order.
struct TabWalk {
    HWND current;   // the control Tab moves away from; null = none
    HWND previous;  // last tab stop seen (backward)
    bool passed;    // current has been visited (forward)
    bool done;      // the focus has moved
};

// Hidden or disabled controls are skipped even when they carry WS_TABSTOP.
bool isTabStop(HWND window) {
    return ::IsWindowEnabled(window) && ::IsWindowVisible(window) &&
           (::GetWindowLongW(window, GWL_STYLE) & WS_TABSTOP) != 0;
}

// Focuses the first tab stop enumerated after current, or the first of all when there is no
// current. With A (current), B (not a tab stop), C: A sets passed, B is skipped, C gets the focus.
// FALSE stops the enumeration.
BOOL CALLBACK tabForward(HWND window, LPARAM parameter) {
    auto* walk = reinterpret_cast<TabWalk*>(parameter);
    if (walk->current != nullptr && window == walk->current) {
        walk->passed = true;
        return TRUE;
    }
    if (isTabStop(window) && (walk->current == nullptr || walk->passed)) {
        ::SetFocus(window);
        // Clearing passed tells TabNavigate not to run its wrap-around pass.
        walk->passed = false;
        walk->done = true;
        return FALSE;
    }
    return TRUE;
}

// Remembers the last tab stop before current and focuses it on reaching current. With current A
// first in A, B, C, nothing is focused at A, the walk ends with previous C, and TabNavigate
// focuses C: the focus wraps to the end.
BOOL CALLBACK tabBackward(HWND window, LPARAM parameter) {
    auto* walk = reinterpret_cast<TabWalk*>(parameter);
    if (window == walk->current && walk->previous != nullptr) {
        ::SetFocus(walk->previous);
        walk->done = true;
        return FALSE;
    }
    if (isTabStop(window)) {
        walk->previous = window;
    }
    return TRUE;
}

}  // namespace

// Waits with no timeout until a runtime event or a message arrives.
int64_t WindowNextEvent() { return WindowNextEventTimed(-1); }

int64_t WindowNextEventTimed(int32_t timeoutMs) {
    WindowMessageState* state = WindowMessageStateGet();
    // Queued runtime events come before platform messages and zero the saved message parameters.
    if (const int32_t code = EventTake(); code != 0) {
        *state = WindowMessageState{};
        return code;
    }
    MSG message{};
    // -1 blocks in GetMessageW; 0 only polls; any other value waits up to that many milliseconds
    // for input.
    if (timeoutMs == -1) {
        ::GetMessageW(&message, nullptr, 0, 0);
    } else if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        if (timeoutMs == 0) {
            return 0;
        }
        // A timeout returns 0, as does waking with nothing to remove.
        if (::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(timeoutMs), kWakeMask) == WAIT_TIMEOUT) {
            return 0;
        }
        if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
            return 0;
        }
    }
    HWND active = ::GetActiveWindow();
    HACCEL table = ShortcutTable(active);
    // A message the active window's table turns into a command is consumed there and is not
    // dispatched again.
    if (table != nullptr && ::TranslateAcceleratorW(active, table, &message) != 0) {
        if (active != nullptr) {
            KeyboardCues(active, true);
        }
    } else {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // Both copies are written at once from the message just taken.
    state->lastWParam = message.wParam;
    state->lastLParam = message.lParam;
    state->copyWParam = message.wParam;
    state->copyLParam = message.lParam;
    // The result is the platform message number, cut to 32 bits.
    return static_cast<int32_t>(message.message);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = WindowMessageRoute(window, message, wParam, lParam);
    // WM_SIZE never reaches DefFrameProcW, so the MDI client is not resized to the frame by
    // default processing.
    if (message != WM_SIZE) {
        if (auto mdiClient = static_cast<HWND>(::GetPropW(window, kMdiProperty)); mdiClient != nullptr) {
            // An MDI frame hands unhandled messages, menu characters and focus changes to
            // DefFrameProcW instead of DefWindowProcW.
            if (result == kNotHandled || message == WM_MENUCHAR || message == WM_SETFOCUS) {
                return ::DefFrameProcW(window, mdiClient, message, wParam, lParam);
            }
            // Menu commands (lParam 0) also reach DefFrameProcW even after the route posted them,
            // so it can act on them.
            if (message == WM_COMMAND && lParam == 0) {
                return ::DefFrameProcW(window, mdiClient, WM_COMMAND, wParam, 0);
            }
            return result;
        }
    }
    ::SetLastError(0);
    // kNotHandled means default processing; any other result is returned as it stands.
    return result == kNotHandled ? ::DefWindowProcW(window, message, wParam, lParam) : result;
}

LRESULT WindowMessageRoute(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The owner is resolved once per message and shared by every handler below.
    const Owner owner = ownerOf(window);
    switch (message) {
        case WM_MOVE: {
            onMove(window, owner);
            return 0;
        }
        case WM_SIZE: {
            return onSize(window, owner, wParam);
        }
        case WM_ACTIVATE: {
            return onActivate(window, owner, wParam);
        }
        case WM_CLOSE: {
            onClose(window, owner);
            return 0;
        }
        case WM_ERASEBKGND: {
            return onEraseBackground(window, owner, reinterpret_cast<HDC>(wParam));
        }
        case WM_SYSCOLORCHANGE: {
            // Colour changes are passed to every descendant of a non-MDI runtime window; default
            // processing still runs after.
            if (owner.record != nullptr && owner.record->mdiClient == nullptr) {
                ::EnumChildWindows(window, sendColourChange, 0);
            }
            return kNotHandled;
        }
        case WM_GETMINMAXINFO: {
            return onMinMaxInfo(window, owner, reinterpret_cast<MINMAXINFO*>(lParam));
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // The notifying control comes from the header, not from lParam.
            return header != nullptr ? WindowControlNotify(header->hwndFrom, window, message, wParam, lParam)
                                     : kNotHandled;
        }
        case WM_NCDESTROY: {
            onNonClientDestroy(window);
            // After cleanup the message answers 1 without default processing.
            return 1;
        }
        case WM_COMMAND: {
            onCommand(window, owner, wParam, lParam);
            return 0;
        }
        case WM_TIMER: {
            // Timers of windows without a live record fall to default processing.
            if (owner.record == nullptr) {
                return kNotHandled;
            }
            // The timer identifier is posted as the first value.
            EventPost(kEventTimerTick, static_cast<int64_t>(wParam), owner.number, 0);
            return 0;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
        case kGadgetMessage: {
            // lParam is taken as the control; without one, WindowControlNotify answers kNotHandled
            // and default processing runs.
            return WindowControlNotify(reinterpret_cast<HWND>(lParam), window, message, wParam, lParam);
        }
        case WM_LBUTTONUP: {
            // Mouse events carry only the owner's number, 0 elsewhere.
            EventPost(kEventLeftButtonUp, 0, owner.number, 0);
            return 0;
        }
        case WM_LBUTTONDBLCLK: {
            EventPost(kEventLeftDoubleClick, 0, owner.number, 0);
            return 0;
        }
        case WM_RBUTTONUP: {
            EventPost(kEventRightButtonUp, 0, owner.number, 0);
            return 0;
        }
        case kTrayMessage: {
            onTrayNotify(window, owner, wParam, lParam);
            return 0;
        }
        default: {
            return kNotHandled;
        }
    }
}

HACCEL ShortcutTable(HWND active) {
    HWND focus = ::GetFocus();
    WindowRecord* record = nullptr;
    bool navigation = true;
    // Asked for every message the pump takes, so the property is read once.
    const ObjectNumber number = active != nullptr ? WindowNumberOf(active) : -1;
    if (number != -1) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(active, &process);
        // The record is looked up only when the active window belongs to this process; otherwise
        // navigation stays enabled and no table is returned.
        if (process == ::GetCurrentProcessId()) {
            record = static_cast<WindowRecord*>(RegistryFind(WindowRegistry(), number));
            if (record != nullptr) {
                navigation = navigationEnabled(record);
            }
        }
    }
    // Unmodified Tab into an editable rich-text or Scintilla control gets no table, so Tab reaches
    // the control as a character; with navigation off this check is skipped.
    if (focus != nullptr && keyDown(VK_TAB) && !modifierDown() && navigation && wantsTabCharacter(focus)) {
        return nullptr;
    }
    // Holding a modifier shows the keyboard cues even when no table is returned below.
    if (active != nullptr && modifierDown()) {
        KeyboardCues(active, true);
    }
    // A focused control with the hotkey property gets no accelerators, so its keystrokes reach it
    // untouched.
    if (focus != nullptr && ::GetPropW(focus, kHotkeyProperty) != nullptr) {
        return nullptr;
    }
    return record != nullptr ? record->acceleratorTable : nullptr;
}

void KeyboardCues(HWND window, bool show) {
    const LRESULT state = ::SendMessageW(window, WM_QUERYUISTATE, 0, 0);
    if (show) {
        // The low two bits are the hidden-focus and hidden-accelerator flags: if either is set,
        // both are cleared; nothing is sent when both already show.
        if ((state & 3) != 0) {
            ::SendMessageW(window, WM_CHANGEUISTATE, kCuesShow, 0);
        }
    } else {
        // Both are hidden unless both are hidden already.
        if ((state & 3) != 3) {
            ::SendMessageW(window, WM_CHANGEUISTATE, kCuesHide, 0);
        }
    }
}

void TabNavigate(bool backward) {
    HWND active = ::GetActiveWindow();
    HWND focus = ::GetFocus();
    // With the focus outside the active window there is no current control: forward focuses the
    // first tab stop and backward the last.
    const bool focusInside = focus != nullptr && ::IsChild(active, focus);
    TabWalk walk{focusInside ? focus : nullptr, nullptr, false, false};
    if (focusInside) {
        HWND top = active;
        // Climbs from the focused control up to the active window, adjusting the root and the
        // control moved away from.
        for (HWND window = focus; window != nullptr && window != top; window = ::GetParent(window)) {
            wchar_t className[51] = {};
            ::GetClassNameW(window, className, 51);
            // An MDI child becomes the root of the enumeration; if it holds the focus itself, the
            // walk starts without a current control.
            if (std::wcscmp(className, L"MDI_ChildClass") == 0) {
                // Navigation stays inside the MDI child.
                active = window;
                if (window == focus) {
                    walk.current = nullptr;
                }
            } else if (std::wcscmp(className, L"ComboBoxEx32") == 0 && (::GetWindowLongW(window, GWL_STYLE) & 1) != 0) {
                walk.current = window;
            } else if (std::wcscmp(className, L"SysIPAddress32") == 0) {
                walk.current = window;  // the whole control, not its inner edit fields
            }
        }
    }
    if (backward) {
        ::EnumChildWindows(active, tabBackward, reinterpret_cast<LPARAM>(&walk));
        // No tab stop before current: focus the last tab stop, wrapping around.
        if (!walk.done && walk.previous != nullptr) {
            ::SetFocus(walk.previous);
        }
        return;
    }
    ::EnumChildWindows(active, tabForward, reinterpret_cast<LPARAM>(&walk));
    // Current was found but no tab stop followed it: a second pass without a current control
    // focuses the first tab stop, wrapping around; with no tab stops at all nothing moves.
    if (walk.passed) {
        walk.current = nullptr;
        walk.passed = false;
        ::EnumChildWindows(active, tabForward, reinterpret_cast<LPARAM>(&walk));
    }
}
