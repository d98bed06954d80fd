// The one seam between the portable core and the operating system.
// The core (registry, pools, strings, numbers, events, pattern) reaches the platform only
// through these calls, so it builds and is tested natively as well as on Windows.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Private heaps. A heap handle is opaque; 0 means "no heap".
using PlatformHeap = void*;
PlatformHeap PlatformHeapCreate();            // growable heap, initial size 4096
void PlatformHeapDestroy(PlatformHeap heap);  // frees everything allocated from it
void* PlatformHeapAlloc(PlatformHeap heap, size_t size, bool zeroed);
void* PlatformHeapRealloc(PlatformHeap heap, void* block, size_t size);  // contents kept
void PlatformHeapFree(PlatformHeap heap, void* block);
// A heap whose blocks lie in the size bytes from address (a multiple of 64 KiB) while they fit
// there, for tests that need records at addresses they choose; larger blocks, and those made once
// the range is used up, come from elsewhere, as a growable heap's do. 0 when any of that range is
// taken. PlatformHeapDestroy ends it like any other.
PlatformHeap PlatformHeapCreateAt(uintptr_t address, size_t size);

// A recursive lock (a critical section on Windows). Storage is large enough for either platform.
struct PlatformLock {
    alignas(8) unsigned char storage[64];
};
void PlatformLockInit(PlatformLock* lock);
void PlatformLockDelete(PlatformLock* lock);
void PlatformLockEnter(PlatformLock* lock);
void PlatformLockLeave(PlatformLock* lock);

// One-time initialisation: routine(argument) runs exactly once per flag, however many threads
// call; callers that arrive while it runs wait until it has finished. The flag starts zero.
using RunOnceFlag = void*;
using RunOnceRoutine = void (*)();
void RunOnce(RunOnceFlag* flag, RunOnceRoutine routine);

// Threads that are never joined: routine(argument) runs on a new thread for the life of the
// process. False when the system cannot start one; nothing has started then.
using PlatformThreadRoutine = void (*)(void* argument);
bool PlatformThreadStart(PlatformThreadRoutine routine, void* argument);
int32_t PlatformCoreCount();  // processors the system offers, at least 1

// A counting semaphore, for threads that wait until another lets them go.
struct PlatformSemaphore {
    alignas(8) unsigned char storage[32];
};
bool PlatformSemaphoreInit(PlatformSemaphore* semaphore);  // count 0; false when none can be made
void PlatformSemaphoreDelete(PlatformSemaphore* semaphore);
void PlatformSemaphorePost(PlatformSemaphore* semaphore, int32_t count);  // lets count waits through
void PlatformSemaphoreWait(PlatformSemaphore* semaphore);

uint32_t PlatformThreadId();
uint32_t PlatformTickCount();

// Formatted printing of UTF-16 text into a buffer of at most count characters; returns the
// number of characters written. Numeric conversions, including the "%I64d" size prefix, behave
// alike on every platform; string arguments are only supported on Windows.
int PlatformFormatText(char16_t* destination, size_t count, const char16_t* format, va_list arguments);

// The C runtime's pow on doubles that the pattern uses for every pixel. On Windows it is the
// system C runtime's own (msvcrt.dll), several times faster under Wine than the statically linked
// one; where that is missing, and on other hosts, it is the standard library's.
using PlatformPow = double (*)(double base, double exponent);
PlatformPow PlatformPowFunction();
