// Numbered top-level windows: the window registry, one window class per window, Tab accelerators,
// the "TW_WindowID" property, and the hooks the gadget facility installs (the gadget binding itself
// lives in runtime/image/gadget.cpp). Relies on the registry, the display scale and the event queue.
#include "runtime/window/window.h"

#include <ole2.h>

#include <algorithm>

#include "runtime/core/process.h"
#include "runtime/core/runtime_heap.h"
#include "runtime/core/system_library.h"
#include "runtime/core/temp_string.h"
#include "runtime/window/display_scale.h"
#include "runtime/window/window_proc.h"

namespace {

constexpr int32_t kWindowGrowthStep = 16;
constexpr int32_t kAcceleratorCount = 2;

struct WindowFacility {
    ObjectRegistry* registry;                   // windows by number
    HICON icon;                                 // the program's icon resource 1, or null without one
    HCURSOR cursor;                             // the standard arrow
    WindowMessageState* message;                // parameters of the last message taken by the pump
    WindowGadgetListHook gadgetListHook;        // set by the gadget facility, else null
    WindowControlNotifyHook controlNotifyHook;  // set by the gadget facility, else null
};

WindowFacility gWindow;

struct DwmAnswer {
    bool asked;     // the first call has run
    int32_t extra;  // 5 under desktop composition, else 0
};

DwmAnswer gDwm;

HINSTANCE programInstance() { return RuntimeModule(); }

bool registerWindowClass(const wchar_t* name) {
    WNDCLASSW windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = programInstance();
    windowClass.hIcon = gWindow.icon;
    windowClass.hCursor = gWindow.cursor;
    windowClass.hbrBackground = kButtonFaceBrush;
    windowClass.lpszClassName = name;
    return ::RegisterClassW(&windowClass) != 0;
}

// Style and extended style from the caller's flags; the runtime's own bits are left in
// for the caller to act on and masked off before the window sees them.
uint32_t windowStyleFlags(uint32_t flags, DWORD* extendedStyle) {
    if ((flags & ~kWindowPlainFlags) == 0) {
        flags |= kWindowCaption;
    }
    flags &= ~kWindowHidden;
    *extendedStyle = 0;
    if ((flags & kWindowTool) != 0) {
        flags = (flags & ~kWindowToolDrops) | kWindowCaption;
        *extendedStyle = WS_EX_TOOLWINDOW;
    }
    return flags;
}

void centreWindow(HWND window, uint32_t flags, HWND parent) {
    if ((flags & kWindowCentreParent) != 0 && parent == nullptr) {
        return;
    }
    RECT rect;
    ::GetWindowRect(window, &rect);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    int x;
    int y;
    if ((flags & kWindowCentreScreen) != 0) {
        const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
        const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
        width = std::min(width, screenWidth);
        height = std::min(height, screenHeight);
        x = (screenWidth - width) / 2;
        y = (screenHeight - height) / 2;
    } else {
        RECT parentRect;
        ::GetWindowRect(parent, &parentRect);
        x = std::max(0L, parentRect.left + ((parentRect.right - parentRect.left - width) / 2));
        y = std::max(0L, parentRect.top + ((parentRect.bottom - parentRect.top - height) / 2));
    }
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int showCommand(uint32_t flags, bool noActivate) {
    if ((flags & kWindowMaximized) != 0) {
        return noActivate ? SW_SHOWNA : SW_SHOWMAXIMIZED;
    }
    if ((flags & kWindowMinimized) != 0) {
        return noActivate ? SW_SHOWMINNOACTIVE : SW_SHOWMINIMIZED;
    }
    return noActivate ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL;
}

void buildAccelerators(WindowRecord* record) {
    auto* entries = static_cast<ACCEL*>(RuntimeAlloc(kAcceleratorCount * sizeof(ACCEL)));
    if (entries == nullptr) {
        return;
    }
    entries[0] = ACCEL{FVIRTKEY | FNOINVERT, VK_TAB, kCommandNextControl};
    entries[1] = ACCEL{FVIRTKEY | FNOINVERT | FSHIFT, VK_TAB, kCommandPreviousControl};
    record->acceleratorEntries = entries;
    record->acceleratorCount = kAcceleratorCount;
    record->acceleratorTable = ::CreateAcceleratorTableW(entries, kAcceleratorCount);
}

}  // namespace

void WindowInit() {
    gWindow.registry = RegistryCreate(sizeof(WindowRecord), kWindowGrowthStep, WindowClose);
    gWindow.message = static_cast<WindowMessageState*>(StateRecordCreate(sizeof(WindowMessageState), nullptr));
    // Loaded unshared so that WindowEnd may destroy it.
    gWindow.icon =
        static_cast<HICON>(::LoadImageW(programInstance(), MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    gWindow.cursor = ::LoadCursorW(nullptr, IDC_ARROW);
}

void WindowEnd() {
    if (gWindow.registry != nullptr) {
        RegistryReleaseAll(gWindow.registry);
    }
    if (gWindow.icon != nullptr) {
        ::DestroyIcon(gWindow.icon);
    }
    gWindow.icon = nullptr;
}

ObjectRegistry* WindowRegistry() { return gWindow.registry; }

WindowMessageState* WindowMessageStateGet() { return gWindow.message; }

int64_t WindowOpen(ObjectNumber number, int32_t x, int32_t y, int32_t width, int32_t height, const wchar_t* title,
                   uint32_t flags, HWND parent) {
    auto* record = static_cast<WindowRecord*>(RegistryClaim(gWindow.registry, number));
    if (record == nullptr) {
        return 0;
    }
    const bool automatic = number == kAutoNumber;
    if (automatic) {
        number = RegistryAutomaticNumber(record);
    }

    wchar_t className[kWindowClassNameSize];
    WindowClassName(number, className);
    registerWindowClass(className);

    const bool joinGadgetList = (flags & kWindowNoGadgetList) == 0;
    flags &= ~kWindowNoGadgetList;
    const bool hidden = (flags & kWindowHidden) != 0;
    const bool noActivate = (flags & kWindowNoActivate) != 0;
    DWORD extendedStyle;
    flags = windowStyleFlags(flags, &extendedStyle);

    RECT frame{0, 0, static_cast<LONG>(ScaleX(width)), static_cast<LONG>(ScaleY(height))};
    ::AdjustWindowRectEx(&frame, flags & ~kWindowRuntimeBits, FALSE, extendedStyle);

    int left = CW_USEDEFAULT;
    int top = CW_USEDEFAULT;
    const bool centred = (flags & (kWindowCentreScreen | kWindowCentreParent)) != 0;
    if (x != kPositionDefault && (y != kPositionDefault || centred)) {
        if ((flags & (kWindowCaption | kWindowSizingBorder)) == (kWindowCaption | kWindowSizingBorder)) {
            x -= static_cast<int32_t>(UnscaleX(DwmFrameExtra()));
        }
        left = static_cast<int>(ScaleX(x));
        top = static_cast<int>(ScaleY(y));
    }

    HWND window = ::CreateWindowExW(extendedStyle, className, title != nullptr ? title : L"",
                                    flags & ~kWindowNotStyleBits, left, top, frame.right - frame.left,
                                    frame.bottom - frame.top, parent, nullptr, programInstance(), nullptr);
    if (window == nullptr) {
        ::UnregisterClassW(className, programInstance());
        RegistryRelease(gWindow.registry, number);
        return 0;
    }
    record->handle = window;
    record->creationComplete = 0;
    ::SetPropW(window, kWindowIdProperty, reinterpret_cast<HANDLE>(number + 1));

    if (centred) {
        centreWindow(window, flags, parent);
    }
    if (!hidden) {
        ::ShowWindow(window, showCommand(flags, noActivate));
    }

    record->minimizedOrMaximized = (flags & (kWindowMaximized | kWindowMinimized)) != 0 ? 1 : 0;
    buildAccelerators(record);
    record->reservedA = -1;
    record->reservedC = -1;
    record->mdiClient = nullptr;

    if (joinGadgetList && gWindow.gadgetListHook != nullptr) {
        gWindow.gadgetListHook(window);
    }
    record->creationComplete = 1;
    return automatic ? number : reinterpret_cast<int64_t>(window);
}

int64_t WindowOpen(ObjectNumber number, int32_t x, int32_t y, int32_t width, int32_t height, const wchar_t* title) {
    return WindowOpen(number, x, y, width, height, title, kWindowFlagsDefault);
}

HWND WindowHandle(ObjectNumber number) {
    auto* record = static_cast<WindowRecord*>(RegistryFind(gWindow.registry, number));
    return record != nullptr ? record->handle : nullptr;
}

// NOTE: a paint is taken from the queue after every other message, so while one is due the
// thread's next messages may be others; it stays due until it has been handled.
// WINE: a minimised window's controls get no update region at all.
bool WindowPaintDue(ObjectNumber number) {
    HWND window = WindowHandle(number);
    return window != nullptr && !::IsIconic(window) && (HIWORD(::GetQueueStatus(QS_PAINT)) & QS_PAINT) != 0;
}

void WindowParentClipChildren(HWND control) {
    HWND window = control != nullptr ? ::GetParent(control) : nullptr;
    if (window != nullptr) {
        ::SetWindowLongPtrW(window, GWL_STYLE, ::GetWindowLongPtrW(window, GWL_STYLE) | WS_CLIPCHILDREN);
    }
}

void WindowClose(ObjectNumber number) {
    if (number == kAutoNumber) {
        RegistryReleaseAll(gWindow.registry);
        return;
    }
    auto* record = static_cast<WindowRecord*>(RegistryFind(gWindow.registry, number));
    if (record == nullptr) {
        return;
    }
    HWND window = record->handle;
    HWND mdiClient = record->mdiClient;
    BindingRemoveWindow(number);
    HWND owner = ::GetWindow(window, GW_OWNER);
    if (owner != nullptr && mdiClient == nullptr) {
        ::SetActiveWindow(owner);
    }
    if (mdiClient != nullptr) {
        ::SendMessageW(mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
    } else {
        ::DestroyWindow(window);
        // NOTE: a class cannot be unregistered while one of its windows exists, and the window
        // still exists while its WM_NCDESTROY runs; now it is gone, so the class can go too.
        wchar_t className[kWindowClassNameSize];
        WindowClassName(number, className);
        ::UnregisterClassW(className, programInstance());
    }
    // A window that could not be destroyed (another thread's, or one whose procedure was
    // replaced) would stay live for ever and make RegistryReleaseAll spin; forget it here.
    if (RegistryCheck(gWindow.registry, number) == record && record->handle == window) {
        WindowAcceleratorsFree(record);
        RegistryRelease(gWindow.registry, number);
    }
    EventPurgeWindow(number);
}

void WindowClassName(ObjectNumber number, wchar_t (&name)[kWindowClassNameSize]) {
    FormatText(AsText(name), u"WindowClass_%I64d", static_cast<long long>(number));
}

void WindowAcceleratorsFree(WindowRecord* record) {
    if (record->acceleratorEntries == nullptr) {
        return;
    }
    RuntimeFree(record->acceleratorEntries);
    record->acceleratorEntries = nullptr;
    record->acceleratorCount = 0;
    if (record->acceleratorTable != nullptr) {
        ::DestroyAcceleratorTable(record->acceleratorTable);
    }
    record->acceleratorTable = nullptr;
}

ObjectNumber WindowNumberOf(HWND window) {
    return reinterpret_cast<ObjectNumber>(::GetPropW(window, kWindowIdProperty)) - 1;
}

WindowRecord* WindowRecordOf(HWND window) {
    const ObjectNumber number = WindowNumberOf(window);
    if (number == -1) {
        return nullptr;
    }
    return static_cast<WindowRecord*>(RegistryCheck(gWindow.registry, number));
}

int32_t DwmFrameExtra() {
    if (gDwm.asked) {
        return gDwm.extra;
    }
    gDwm.asked = true;
    HMODULE library = SystemLibraryLoad(L"dwmapi.dll");
    if (library == nullptr) {
        return gDwm.extra;
    }
    using CompositionQuery = HRESULT(WINAPI*)(BOOL*);
    CompositionQuery isCompositionEnabled = nullptr;
    BOOL enabled = FALSE;
    if (SystemLibraryEntry(library, "DwmIsCompositionEnabled", isCompositionEnabled) &&
        SUCCEEDED(isCompositionEnabled(&enabled)) && enabled) {
        gDwm.extra = 5;
    }
    ::FreeLibrary(library);
    return gDwm.extra;
}

void WindowSetGadgetHooks(WindowGadgetListHook gadgetListHook, WindowControlNotifyHook controlNotifyHook) {
    gWindow.gadgetListHook = gadgetListHook;
    gWindow.controlNotifyHook = controlNotifyHook;
}

LRESULT WindowControlNotify(HWND control, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (control == nullptr || gWindow.controlNotifyHook == nullptr) {
        return kNotHandled;
    }
    return gWindow.controlNotifyHook(control, window, message, wParam, lParam);
}
