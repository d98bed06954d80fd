// The platform seam on POSIX hosts, for native builds and tests of the portable core: heaps,
// locks, one-time initialisation, threads and semaphores, and the C library's formatting and pow.
// Heap blocks come from malloc one by one, so the sanitizers see every allocation; a heap keeps
// its blocks on a list so that destroying it frees them all, as a private Windows heap does. A
// heap placed at a chosen address takes its blocks from its own range in turn while they fit,
// and reuses none of it until it is destroyed: it serves tests, which make few blocks.
#include "runtime/core/platform.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "runtime/core/containers.h"

static_assert(sizeof(pthread_mutex_t) <= sizeof(PlatformLock::storage), "lock storage too small");
static_assert(sizeof(sem_t) <= sizeof(PlatformSemaphore::storage), "semaphore storage too small");

namespace {

struct BlockHeader {
    BlockHeader* previous;
    BlockHeader* next;
    size_t size;
    size_t padding;  // keeps the caller's block 16-byte aligned
};

struct PosixHeap {
    BlockHeader* blocks;  // every live block of this heap
    pthread_mutex_t mutex;
    unsigned char* range;  // a placed heap's memory; null: blocks come from malloc
    size_t rangeSize;      // its bytes ...
    size_t rangeUsed;      // ... and those handed out
};

BlockHeader* headerOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

void linkBlock(PosixHeap* heap, BlockHeader* header) {
    header->previous = nullptr;
    header->next = heap->blocks;
    if (heap->blocks != nullptr) {
        heap->blocks->previous = header;
    }
    heap->blocks = header;
}

// A block of a placed heap: the next bytes of its range, or null when they run out.
void* takeFromRange(PosixHeap* heap, size_t bytes) {
    if (bytes > heap->rangeSize - heap->rangeUsed) {
        return nullptr;
    }
    void* block = heap->range + heap->rangeUsed;
    heap->rangeUsed = std::min(heap->rangeSize, heap->rangeUsed + ((bytes + 15) & ~size_t{15}));
    return block;
}

bool inRange(const PosixHeap* heap, const void* block) {
    const auto* byte = static_cast<const unsigned char*>(block);
    return heap->range != nullptr && byte >= heap->range && byte < heap->range + heap->rangeSize;
}

// A placed heap's range bytes are never handed out twice, so they are still zero.
void* allocBlock(PosixHeap* heap, size_t bytes, bool zeroed) {
    if (heap->range != nullptr) {
        pthread_mutex_lock(&heap->mutex);
        void* block = takeFromRange(heap, bytes);
        pthread_mutex_unlock(&heap->mutex);
        if (block != nullptr) {
            return block;
        }
    }
    return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
}

void freeBlock(PosixHeap* heap, BlockHeader* header) {
    if (!inRange(heap, header)) {
        std::free(header);
    }
}

}  // namespace

PlatformHeap PlatformHeapCreateAt(uintptr_t address, size_t size) {
    if (address == 0 || address % 65536 != 0 || size == 0 || size > SIZE_MAX - address) {
        return nullptr;
    }
    // MAP_FIXED_NOREPLACE fails on a taken range; kernels that do not know it take the address as
    // a hint, which the comparison below catches.
    void* range = mmap(reinterpret_cast<void*>(address), size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (range == MAP_FAILED) {
        return nullptr;
    }
    auto* heap = static_cast<PosixHeap*>(range == reinterpret_cast<void*>(address) ? PlatformHeapCreate() : nullptr);
    if (heap == nullptr) {
        munmap(range, size);
        return nullptr;
    }
    heap->range = static_cast<unsigned char*>(range);
    heap->rangeSize = size;
    return heap;
}

PlatformHeap PlatformHeapCreate() {
    auto* heap = static_cast<PosixHeap*>(std::calloc(1, sizeof(PosixHeap)));
    if (heap != nullptr) {
        pthread_mutex_init(&heap->mutex, nullptr);
    }
    return heap;
}

void PlatformHeapDestroy(PlatformHeap handle) {
    auto* heap = static_cast<PosixHeap*>(handle);
    if (heap == nullptr) {
        return;
    }
    for (BlockHeader* header = heap->blocks; header != nullptr;) {
        BlockHeader* next = header->next;
        freeBlock(heap, header);
        header = next;
    }
    if (heap->range != nullptr) {
        munmap(heap->range, heap->rangeSize);
    }
    pthread_mutex_destroy(&heap->mutex);
    std::free(heap);
}

void* PlatformHeapAlloc(PlatformHeap handle, size_t size, bool zeroed) {
    auto* heap = static_cast<PosixHeap*>(handle);
    if (heap == nullptr || size > SIZE_MAX - sizeof(BlockHeader)) {
        return nullptr;
    }
    void* memory = allocBlock(heap, sizeof(BlockHeader) + size, zeroed);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(memory);
    header->size = size;
    pthread_mutex_lock(&heap->mutex);
    linkBlock(heap, header);
    pthread_mutex_unlock(&heap->mutex);
    return header + 1;
}

void* PlatformHeapRealloc(PlatformHeap handle, void* block, size_t size) {
    auto* heap = static_cast<PosixHeap*>(handle);
    if (heap == nullptr || size > SIZE_MAX - sizeof(BlockHeader)) {
        return nullptr;
    }
    if (block == nullptr) {
        return PlatformHeapAlloc(handle, size, false);
    }
    if (heap->range != nullptr) {
        void* moved = PlatformHeapAlloc(handle, size, false);
        if (moved != nullptr) {
            std::memcpy(moved, block, std::min(size, headerOf(block)->size));
            PlatformHeapFree(handle, block);
        }
        return moved;
    }
    pthread_mutex_lock(&heap->mutex);
    BlockHeader* header = headerOf(block);
    DoublyLinkedUnlink(&heap->blocks, header);
    auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
    if (moved == nullptr) {
        linkBlock(heap, header);  // the old block stays valid, as HeapReAlloc leaves it
        pthread_mutex_unlock(&heap->mutex);
        return nullptr;
    }
    moved->size = size;
    linkBlock(heap, moved);
    pthread_mutex_unlock(&heap->mutex);
    return moved + 1;
}

void PlatformHeapFree(PlatformHeap handle, void* block) {
    auto* heap = static_cast<PosixHeap*>(handle);
    if (heap == nullptr || block == nullptr) {
        return;
    }
    pthread_mutex_lock(&heap->mutex);
    BlockHeader* header = headerOf(block);
    DoublyLinkedUnlink(&heap->blocks, header);
    pthread_mutex_unlock(&heap->mutex);
    freeBlock(heap, header);
}

namespace {

pthread_mutex_t* mutexOf(PlatformLock* lock) { return reinterpret_cast<pthread_mutex_t*>(lock->storage); }

}  // namespace

void PlatformLockInit(PlatformLock* lock) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);  // like a critical section
    pthread_mutex_init(mutexOf(lock), &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void PlatformLockDelete(PlatformLock* lock) { pthread_mutex_destroy(mutexOf(lock)); }
void PlatformLockEnter(PlatformLock* lock) { pthread_mutex_lock(mutexOf(lock)); }
void PlatformLockLeave(PlatformLock* lock) { pthread_mutex_unlock(mutexOf(lock)); }

// The flag's low 32 bits hold 0 (not run), 1 (running) or 2 (done).
void RunOnce(RunOnceFlag* flag, RunOnceRoutine routine) {
    auto* state = reinterpret_cast<uint32_t*>(flag);
    uint32_t expected = 0;
    if (__atomic_compare_exchange_n(state, &expected, 1u, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        routine();
        __atomic_store_n(state, 2u, __ATOMIC_RELEASE);
        return;
    }
    while (__atomic_load_n(state, __ATOMIC_ACQUIRE) != 2u) {
        sched_yield();
    }
}

namespace {

struct ThreadStart {
    PlatformThreadRoutine routine;
    void* argument;
};

void* threadEntry(void* parameter) {
    const ThreadStart start = *static_cast<ThreadStart*>(parameter);
    std::free(parameter);
    start.routine(start.argument);
    return nullptr;
}

}  // namespace

bool PlatformThreadStart(PlatformThreadRoutine routine, void* argument) {
    auto* start = static_cast<ThreadStart*>(std::malloc(sizeof(ThreadStart)));
    if (start == nullptr) {
        return false;
    }
    *start = {routine, argument};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, threadEntry, start) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        std::free(start);
    }
    return started;
}

int32_t PlatformCoreCount() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores < 1 ? 1 : cores > INT32_MAX ? INT32_MAX : static_cast<int32_t>(cores);
}

namespace {

sem_t* semaphoreOf(PlatformSemaphore* semaphore) { return reinterpret_cast<sem_t*>(semaphore->storage); }

}  // namespace

bool PlatformSemaphoreInit(PlatformSemaphore* semaphore) { return sem_init(semaphoreOf(semaphore), 0, 0) == 0; }
void PlatformSemaphoreDelete(PlatformSemaphore* semaphore) { sem_destroy(semaphoreOf(semaphore)); }

void PlatformSemaphorePost(PlatformSemaphore* semaphore, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        sem_post(semaphoreOf(semaphore));
    }
}

void PlatformSemaphoreWait(PlatformSemaphore* semaphore) {
    while (sem_wait(semaphoreOf(semaphore)) != 0) {
        // interrupted by a signal: wait on
    }
}

uint32_t PlatformThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

uint32_t PlatformTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

namespace {

// The host's wide printf takes 32-bit characters and spells the 64-bit size "ll".
bool isFlagOrWidth(char16_t c) {
    return c < 128 && c != 0 && std::strchr("-+ #0123456789.*", static_cast<char>(c)) != nullptr;
}

std::wstring hostFormat(const char16_t* format) {
    std::wstring result;
    for (const char16_t* c = format; *c != 0; ++c) {
        result.push_back(static_cast<wchar_t>(*c));
        if (*c != u'%') {
            continue;
        }
        if (c[1] == u'%') {  // a literal percent sign
            result.push_back(L'%');
            ++c;
            continue;
        }
        const char16_t* conversion = c + 1;
        while (isFlagOrWidth(*conversion)) {
            result.push_back(static_cast<wchar_t>(*conversion));
            ++conversion;
        }
        if (conversion[0] == u'I' && conversion[1] == u'6' && conversion[2] == u'4') {
            result += L"ll";
            conversion += 3;
        }
        c = conversion - 1;
    }
    return result;
}

}  // namespace

int PlatformFormatText(char16_t* destination, size_t count, const char16_t* format, va_list arguments) {
    if (count == 0) {
        return -1;
    }
    std::wstring hostFormatText = hostFormat(format);
    size_t capacity = 256;
    for (;;) {
        size_t room = capacity < count ? capacity : count;
        std::wstring buffer(room, L'\0');
        va_list copy;
        va_copy(copy, arguments);
        int written = std::vswprintf(buffer.data(), room, hostFormatText.c_str(), copy);
        va_end(copy);
        if (written >= 0) {
            for (int i = 0; i < written; ++i) {
                destination[i] = static_cast<char16_t>(buffer[static_cast<size_t>(i)]);
            }
            destination[written] = 0;
            return written;
        }
        if (room == count || capacity > (1u << 24)) {
            return -1;
        }
        capacity *= 4;
    }
}

namespace {

double standardPow(double base, double exponent) { return std::pow(base, exponent); }

}  // namespace

PlatformPow PlatformPowFunction() { return standardPow; }
