// The gadget facility: the gadget registry, the default gadget font, the current gadget-list window,
// the per-window record that saves it while another window is the gadget list, and the gadget
// binding (GadgetAttach to GadgetSubclassProc, at the end). Relies on the object registry, the
// runtime heap, common controls, and the window layer, whose gadget hooks GadgetInit installs.
#include "runtime/image/gadget.h"

#include <commctrl.h>
#include <ole2.h>

#include <cwchar>

#include "runtime/core/process.h"
#include "runtime/core/runtime_heap.h"

namespace {

constexpr int32_t kGadgetGrowthStep = 50;
constexpr int32_t kContainerStackStart = 10;
// The size of the metrics record before the padded-border field, accepted by every system.
constexpr UINT kNonClientMetricsSize = 500;
constexpr DWORD kCommonControlClasses =
    ICC_TAB_CLASSES | ICC_HOTKEY_CLASS | ICC_DATE_CLASSES | ICC_USEREX_CLASSES | ICC_INTERNET_CLASSES;

// Saved gadget list of a window that has been a gadget parent, reached through its property.
struct GadgetStackRecord {
    HWND window;           // the window this record belongs to
    HWND parent;           // saved `parent`
    HWND* containerStack;  // saved container stack, or null while the state holds it
    int32_t stackDepth;
    int32_t stackCapacity;
    WNDPROC previousProc;  // the window procedure GadgetStackProc replaced
};

ObjectRegistry* gGadgets = nullptr;         // the gadget registry
GadgetState* gState = nullptr;              // the facility's state record
wchar_t gStackProperty[48];                 // "TW_GadgetStack_<module instance>", made on first use
GadgetStackRecord* gRecentStack = nullptr;  // the record stackRecordOf found last; null once freed

const wchar_t* stackPropertyName() {
    if (!gStackProperty[0]) {
        auto instance = reinterpret_cast<intptr_t>(RuntimeModule());
        std::swprintf(gStackProperty, sizeof(gStackProperty) / sizeof(gStackProperty[0]), L"TW_GadgetStack_%lld",
                      static_cast<long long>(instance));
    }
    return gStackProperty;
}

// Asked for every message of a gadget-list window, so the record last found is kept until its
// window goes. WINE: every GetPropW is a round trip to the window server.
GadgetStackRecord* stackRecordOf(HWND window) {
    if (gRecentStack != nullptr && gRecentStack->window == window) {
        return gRecentStack;
    }
    auto* record = static_cast<GadgetStackRecord*>(::GetPropW(window, stackPropertyName()));
    if (record != nullptr) {
        gRecentStack = record;
    }
    return record;
}

HWND currentGadgetList() {
    if (gState->stackDepth != 0 && gState->containerStack != nullptr) {
        return gState->containerStack[0];
    }
    return gState->parent;
}

bool giveStateFreshStack() {
    if (gState->containerStack == nullptr) {
        gState->containerStack = static_cast<HWND*>(RuntimeAlloc(kContainerStackStart * sizeof(HWND)));
        if (gState->containerStack == nullptr) {
            return false;
        }
        gState->stackCapacity = kContainerStackStart;
    }
    gState->stackDepth = 0;
    return true;
}

void constructState(void* record) {
    auto* state = static_cast<GadgetState*>(record);
    state->containerStack = static_cast<HWND*>(RuntimeAlloc(kContainerStackStart * sizeof(HWND)));
    state->stackCapacity = state->containerStack != nullptr ? kContainerStackStart : 0;
}

// The window layer's hook: a control's notification reaching its parent goes to the control's gadget.
LRESULT offerToGadget(HWND control, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    GadgetObject* gadget = GadgetFromHandle(control);
    if (gadget == nullptr || gadget->kind == nullptr || gadget->kind->notify == nullptr) {
        return kNotHandled;
    }
    return gadget->kind->notify(gadget, window, message, wParam, lParam);
}

}  // namespace

void GadgetInit() {
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = kNonClientMetricsSize;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &metrics, 0)) {
        HFONT messageFont = ::CreateFontIndirectW(&metrics.lfMessageFont);
        if (messageFont != nullptr) {
            font = messageFont;
        }
    }
    gGadgets = RegistryCreate(sizeof(GadgetObject), kGadgetGrowthStep, GadgetFree);
    gState = static_cast<GadgetState*>(StateRecordCreate(sizeof(GadgetState), constructState));
    if (gState != nullptr) {
        gState->defaultFont = font;
    }
    INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), kCommonControlClasses};
    ::InitCommonControlsEx(&controls);
    WindowSetGadgetHooks(GadgetParentSet, offerToGadget);
}

// Gadgets end with their parent windows, so the registry is left alone here.
void GadgetEnd() {
    WindowSetGadgetHooks(nullptr, nullptr);
    if (gState != nullptr && gState->auxiliaryWindow != nullptr) {
        ::DestroyWindow(gState->auxiliaryWindow);
        gState->auxiliaryWindow = nullptr;
    }
}

ObjectRegistry* GadgetRegistry() { return gGadgets; }

GadgetState* GadgetStateGet() { return gState; }

void GadgetFree(ObjectNumber number) {
    if (gGadgets == nullptr) {
        return;
    }
    if (number == kAutoNumber) {
        RegistryReleaseAll(gGadgets);
        return;
    }
    auto* gadget = static_cast<GadgetObject*>(RegistryFind(gGadgets, number));
    if (gadget == nullptr) {
        return;
    }
    // The common gadget procedure releases the number when the control goes.
    ::DestroyWindow(gadget->window);
    // A control that was already gone (or refused to go) leaves the record live; release it here,
    // or freeing every gadget would visit the same number for ever.
    if (RegistryFind(gGadgets, number) == gadget) {
        if (gadget->kind != nullptr && gadget->kind->releaseData != nullptr) {
            gadget->kind->releaseData(gadget);
        }
        RegistryRelease(gGadgets, number);
    }
}

bool GadgetStateSet(ObjectNumber number, LPARAM state) {
    auto* gadget = gGadgets != nullptr ? static_cast<GadgetObject*>(RegistryFind(gGadgets, number)) : nullptr;
    if (gadget == nullptr || gadget->kind == nullptr || gadget->kind->setState == nullptr) {
        return false;
    }
    gadget->kind->setState(gadget, state);
    return true;
}

HWND GadgetParentSet(HWND window) {
    if (gState == nullptr) {
        return nullptr;
    }
    HWND previous = currentGadgetList();
    if (window == nullptr) {
        return previous;
    }

    if (previous != nullptr) {
        GadgetStackRecord* saved = stackRecordOf(previous);
        if (saved != nullptr) {
            if (saved->containerStack != nullptr && saved->containerStack != gState->containerStack) {
                RuntimeFree(saved->containerStack);
            }
            saved->parent = gState->parent;
            saved->containerStack = gState->containerStack;
            saved->stackDepth = gState->stackDepth;
            saved->stackCapacity = gState->stackCapacity;
            gState->containerStack = nullptr;
            gState->stackDepth = 0;
            gState->stackCapacity = 0;
        }
    }

    GadgetStackRecord* record = stackRecordOf(window);
    if (record != nullptr) {
        RuntimeFree(gState->containerStack);
        gState->parent = record->parent;
        gState->containerStack = record->containerStack;
        gState->stackDepth = record->stackDepth;
        gState->stackCapacity = record->stackCapacity;
        record->containerStack = nullptr;
        record->stackDepth = 0;
        record->stackCapacity = 0;
        return previous;
    }

    giveStateFreshStack();
    gState->parent = window;
    record = static_cast<GadgetStackRecord*>(RuntimeAlloc(sizeof(GadgetStackRecord)));
    if (record != nullptr) {
        record->window = window;
        ::SetPropW(window, stackPropertyName(), record);
        record->previousProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GadgetStackProc)));
    }
    return previous;
}

LRESULT CALLBACK GadgetStackProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    GadgetStackRecord* record = stackRecordOf(window);
    if (record == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    WNDPROC previousProc = record->previousProc;
    if (message == WM_NCDESTROY) {
        if (gState != nullptr && record->window == currentGadgetList()) {
            gState->parent = nullptr;
            gState->stackDepth = 0;
        }
        if (record == gRecentStack) {
            gRecentStack = nullptr;
        }
        RuntimeFree(record->containerStack);
        RuntimeFree(record);
        ::RemovePropW(window, stackPropertyName());
    }
    if (previousProc != nullptr) {
        return ::CallWindowProcW(previousProc, window, message, wParam, lParam);
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

int64_t GadgetAttach(ObjectNumber number, GadgetObject* record, HWND control, const GadgetOps* ops) {
    record->window = control;
    record->kind = ops;
    record->previousProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GadgetSubclassProc)));
    const bool automatic = number == kAutoNumber;
    if (automatic) {
        number = RegistryAutomaticNumber(record);
    }
    ::SetWindowLongPtrW(control, GWLP_ID, static_cast<LONG_PTR>(number));
    ::SetPropW(control, kGadgetIdProperty, reinterpret_cast<HANDLE>(number));
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(gState->defaultFont), TRUE);
    return automatic ? number : reinterpret_cast<int64_t>(control);
}

// Every message to a gadget asks this twice, so it stays in the process (WINE: every GetPropW is a
// round trip to the window server). The record's own window is the stronger test of the two: a
// foreign control with identifier 0 would otherwise pass for gadget 0, and "TW_ID" equals the
// identifier whenever the record points at the control, as GadgetAttach and WM_NCDESTROY set and
// clear them together.
GadgetObject* GadgetFromHandle(HWND control) {
    const LONG_PTR id = ::GetWindowLongPtrW(control, GWLP_ID);
    auto* gadget = static_cast<GadgetObject*>(RegistryFind(gGadgets, id));
    if (gadget == nullptr || gadget->window != control) {
        return nullptr;
    }
    return gadget;
}

HWND GadgetWindowOf(HWND control) {
    HWND top = control;
    for (HWND window = control; window != nullptr; window = ::GetParent(window)) {
        if (::GetPropW(window, kWindowIdProperty) != nullptr) {
            return window;
        }
        top = window;
    }
    return top;
}

void GadgetEventPost(HWND control, int64_t type) {
    const LONG_PTR id = ::GetWindowLongPtrW(control, GWLP_ID);
    if (id == -1) {
        return;
    }
    EventPost(kEventGadgetAction, id, WindowNumberOf(GadgetWindowOf(control)), type);
}

void GadgetUnbind(ObjectNumber number, BindingCallback callback, int64_t type) {
    auto* gadget = static_cast<GadgetObject*>(RegistryFind(gGadgets, number));
    if (gadget == nullptr) {
        return;
    }
    BindingRemove(kEventGadgetAction, callback, WindowNumberOf(GadgetWindowOf(gadget->window)), number, type);
}

LRESULT CALLBACK GadgetSubclassProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    const LONG_PTR id = ::GetWindowLongPtrW(control, GWLP_ID);
    if (id == -1) {
        return ::DefWindowProcW(control, message, wParam, lParam);
    }
    GadgetObject* gadget = GadgetFromHandle(control);
    if (gadget == nullptr || gadget->previousProc == nullptr) {
        return ::DefWindowProcW(control, message, wParam, lParam);
    }
    const LRESULT result = ::CallWindowProcW(gadget->previousProc, control, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        GadgetUnbind(id, nullptr, -1);
        if (gadget->kind != nullptr && gadget->kind->releaseData != nullptr) {
            gadget->kind->releaseData(gadget);
        }
        ::RemovePropW(control, kGadgetIdProperty);
        if (::RemovePropW(control, kDropAcceptProperty) != nullptr) {
            ::RevokeDragDrop(control);
        }
        ::SetWindowLongPtrW(control, GWLP_ID, -1);
        EventPurge(kEventGadgetAction, id, -1, -1);
        RegistryRelease(gGadgets, id);
    }
    return result;
}
