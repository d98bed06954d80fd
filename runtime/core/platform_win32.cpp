// The platform seam on Windows: private heaps, critical sections, one-time initialisation,
// threads and semaphores, thread id, tick count, and the C runtime's wide formatting and pow.
#include "runtime/core/platform.h"
#include "runtime/core/system_library.h"

#include <windows.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cwchar>

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(PlatformLock::storage), "lock storage too small");
static_assert(sizeof(INIT_ONCE) == sizeof(RunOnceFlag), "a run-once flag is an INIT_ONCE");
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");
static_assert(sizeof(HANDLE) <= sizeof(PlatformSemaphore::storage), "semaphore storage too small");

PlatformHeap PlatformHeapCreate() { return ::HeapCreate(0, 4096, 0); }

using RtlCreateHeapProc = PVOID(NTAPI*)(ULONG flags, PVOID base, SIZE_T reserve, SIZE_T commit, PVOID lock,
                                        PVOID parameters);

// NOTE: the system heap manager builds a heap in memory the caller gives it (RtlCreateHeap with a
// base), the one way to have HeapAlloc's blocks at a chosen address. Growable, it takes large
// blocks from elsewhere.
// WINE: HeapDestroy gives such a range back as well (Wine 8 and 10); on Windows it may stay
// reserved until the process ends, which only tests, making one such heap, can bear.
PlatformHeap PlatformHeapCreateAt(uintptr_t address, size_t size) {
    if (address == 0 || address % 65536 != 0 || size == 0) {
        return nullptr;
    }
    RtlCreateHeapProc createHeap = nullptr;
    if (!SystemLibraryEntry(::GetModuleHandleW(L"ntdll.dll"), "RtlCreateHeap", createHeap)) {
        return nullptr;
    }
    void* range = ::VirtualAlloc(reinterpret_cast<void*>(address), size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (range == nullptr) {
        return nullptr;
    }
    PlatformHeap heap = nullptr;
    if (range == reinterpret_cast<void*>(address)) {
        heap = createHeap(HEAP_GROWABLE, range, size, size, nullptr, nullptr);
    }
    if (heap == nullptr) {
        ::VirtualFree(range, 0, MEM_RELEASE);
    }
    return heap;
}

void PlatformHeapDestroy(PlatformHeap heap) {
    if (heap != nullptr) {
        ::HeapDestroy(heap);
    }
}

void* PlatformHeapAlloc(PlatformHeap heap, size_t size, bool zeroed) {
    return ::HeapAlloc(heap, zeroed ? HEAP_ZERO_MEMORY : 0, size);
}

void* PlatformHeapRealloc(PlatformHeap heap, void* block, size_t size) { return ::HeapReAlloc(heap, 0, block, size); }

void PlatformHeapFree(PlatformHeap heap, void* block) {
    if (block != nullptr) {
        ::HeapFree(heap, 0, block);
    }
}

namespace {

CRITICAL_SECTION* criticalSection(PlatformLock* lock) { return reinterpret_cast<CRITICAL_SECTION*>(lock->storage); }

}  // namespace

void PlatformLockInit(PlatformLock* lock) { ::InitializeCriticalSection(criticalSection(lock)); }
void PlatformLockDelete(PlatformLock* lock) { ::DeleteCriticalSection(criticalSection(lock)); }
void PlatformLockEnter(PlatformLock* lock) { ::EnterCriticalSection(criticalSection(lock)); }
void PlatformLockLeave(PlatformLock* lock) { ::LeaveCriticalSection(criticalSection(lock)); }

namespace {

using InitOnceExecuteOnceProc = BOOL(WINAPI*)(PINIT_ONCE, PINIT_ONCE_FN, PVOID, LPVOID*);

BOOL CALLBACK runOnceCallback(PINIT_ONCE, PVOID parameter, PVOID*) {
    reinterpret_cast<RunOnceRoutine>(parameter)();
    return TRUE;
}

}  // namespace

// The system service is looked up on every call so that systems without it fall back to the
// flag's own three states: 0 not run, 1 running, 2 done.
void RunOnce(RunOnceFlag* flag, RunOnceRoutine routine) {
    HMODULE kernel = SystemLibraryLoad(L"Kernel32.dll");
    InitOnceExecuteOnceProc executeOnce = nullptr;
    if (SystemLibraryEntry(kernel, "InitOnceExecuteOnce", executeOnce)) {
        executeOnce(reinterpret_cast<PINIT_ONCE>(flag), runOnceCallback, reinterpret_cast<PVOID>(routine), nullptr);
        ::FreeLibrary(kernel);
        return;
    }
    if (kernel != nullptr) {
        ::FreeLibrary(kernel);
    }
    auto* state = reinterpret_cast<volatile LONG*>(flag);
    LONG seen = ::InterlockedCompareExchange(state, 1, 0);
    if (seen == 0) {
        routine();
        ::InterlockedExchange(state, 2);
        return;
    }
    while (::InterlockedCompareExchange(state, 2, 2) != 2) {
        ::Sleep(0);
    }
}

namespace {

struct ThreadStart {
    PlatformThreadRoutine routine;
    void* argument;
};

DWORD WINAPI threadEntry(LPVOID parameter) {
    // NOTE: a new thread starts with the system's floating-point state, but the program's first
    // thread runs with the C runtime's (its x87 unit at full precision), which x87 code such as
    // the statically linked pow depends on: every thread must compute alike.
    _fpreset();
    const ThreadStart start = *static_cast<ThreadStart*>(parameter);
    ::HeapFree(::GetProcessHeap(), 0, parameter);
    start.routine(start.argument);
    return 0;
}

}  // namespace

bool PlatformThreadStart(PlatformThreadRoutine routine, void* argument) {
    auto* start = static_cast<ThreadStart*>(::HeapAlloc(::GetProcessHeap(), 0, sizeof(ThreadStart)));
    if (start == nullptr) {
        return false;
    }
    *start = {routine, argument};
    HANDLE thread = ::CreateThread(nullptr, 0, threadEntry, start, 0, nullptr);
    if (thread == nullptr) {
        ::HeapFree(::GetProcessHeap(), 0, start);
        return false;
    }
    ::CloseHandle(thread);  // never joined: the process ends it
    return true;
}

int32_t PlatformCoreCount() {
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    return system.dwNumberOfProcessors < 1 ? 1 : static_cast<int32_t>(system.dwNumberOfProcessors);
}

namespace {

HANDLE* semaphoreHandle(PlatformSemaphore* semaphore) { return reinterpret_cast<HANDLE*>(semaphore->storage); }

}  // namespace

bool PlatformSemaphoreInit(PlatformSemaphore* semaphore) {
    *semaphoreHandle(semaphore) = ::CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr);
    return *semaphoreHandle(semaphore) != nullptr;
}

void PlatformSemaphoreDelete(PlatformSemaphore* semaphore) {
    ::CloseHandle(*semaphoreHandle(semaphore));
    *semaphoreHandle(semaphore) = nullptr;
}

void PlatformSemaphorePost(PlatformSemaphore* semaphore, int32_t count) {
    if (count > 0) {
        ::ReleaseSemaphore(*semaphoreHandle(semaphore), count, nullptr);
    }
}

void PlatformSemaphoreWait(PlatformSemaphore* semaphore) {
    ::WaitForSingleObject(*semaphoreHandle(semaphore), INFINITE);
}

uint32_t PlatformThreadId() { return ::GetCurrentThreadId(); }
uint32_t PlatformTickCount() { return ::GetTickCount(); }

int PlatformFormatText(char16_t* destination, size_t count, const char16_t* format, va_list arguments) {
    return ::_vsnwprintf(reinterpret_cast<wchar_t*>(destination), count, reinterpret_cast<const wchar_t*>(format),
                         arguments);
}

namespace {

double standardPow(double base, double exponent) { return std::pow(base, exponent); }

}  // namespace

// NOTE: msvcrt.dll is on every Windows system and is already loaded into a program built against
// it, so the handle is kept for the life of the process rather than freed.
PlatformPow PlatformPowFunction() {
    HMODULE runtime = SystemLibraryLoad(L"msvcrt.dll");
    if (runtime == nullptr) {
        return standardPow;
    }
    PlatformPow pow = nullptr;
    if (!SystemLibraryEntry(runtime, "pow", pow)) {
        ::FreeLibrary(runtime);
        return standardPow;
    }
    return pow;
}
