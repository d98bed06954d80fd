// Block pools: fixed-size items carved from blocks of the runtime heap, blocks growing with the
// pool and freed as soon as every item carved from them is back. Shared pools are reference-counted
// entries of one process-wide list under a lock initialised through RunOnce.
#include "runtime/core/block_pool.h"

#include <cstring>

#include "runtime/core/containers.h"
#include "runtime/core/runtime_heap.h"

// Hands out fixed-size items from blocks of the runtime heap, each slot prefixed by an 8-byte
// header that holds the owning block while the item is out and the free-list link while it is
// back. PoolTake reuses a freed slot, then an uncarved one, then makes a new block. PoolGive puts
// the slot back and frees the block once all its carved items have returned. Blocks sit on an
// available or a full list, and each call takes the pool's own lock only when it was made locked.
// Shared pools are found by slot size and flags in a reference-counted global list.
struct PoolBlock {
    PoolBlock* next;
    PoolBlock* previous;
    unsigned char* freeSlots;  // first slot of the block's free list
    int32_t capacity;          // slots in the block
    int32_t freshIndex;        // slots ever carved from the block
    int32_t freeCount;         // slots on the free list
    // capacity slots follow
};

// One per distinct slot size and flag set; references counts the PoolCreate calls that returned
// its pool.
struct SharedPoolEntry {
    SharedPoolEntry* next;
    SharedPoolEntry* previous;
    BlockPool* pool;
    int64_t slotSize;
    uint32_t flags;
    int32_t references;
};

namespace {

constexpr size_t kSlotHeader = 8;  // block pointer while handed out, free link while free
// The header is rounded up to 16 bytes so that slot 0 starts 16 bytes into the block.
constexpr size_t kBlockHeader = (sizeof(PoolBlock) + 15) & ~size_t{15};

RunOnceFlag gSharedOnce = nullptr;        // guards the initialisation of gSharedLock
PlatformLock gSharedLock;                 // guards gSharedPools
SharedPoolEntry* gSharedPools = nullptr;  // every shared pool, newest first

void initSharedLock() { PlatformLockInit(&gSharedLock); }

unsigned char* slotAt(PoolBlock* block, int64_t slotSize, int32_t index) {
    return reinterpret_cast<unsigned char*>(block) + kBlockHeader + static_cast<size_t>(index) * slotSize;
}

// Doubly linked lists of blocks, and of shared pools, with the head in *list.
template <typename Node>
void pushNode(Node** list, Node* node) {
    node->previous = nullptr;
    node->next = *list;
    if (*list != nullptr) {
        (*list)->previous = node;
    }
    *list = node;
}

// A block is full only when nothing is on its free list and every slot has been carved.
bool isFull(const PoolBlock* block) { return block->freeCount == 0 && block->freshIndex >= block->capacity; }

void freeBlocks(PoolBlock* block) {
    while (block != nullptr) {
        PoolBlock* next = block->next;
        RuntimeFree(block);
        block = next;
    }
}

// Blocks hold one sixteenth of the items already in the pool, in multiples of 16, within bounds.
int32_t nextBlockCapacity(const BlockPool* pool) {
    // A pool already holding 1000 items gives 62, rounded down to 48, then clamped to
    // minimumItems..maximumItems; never below 1.
    int64_t capacity = (pool->totalItems / 16) & ~int64_t{15};
    if (capacity < pool->minimumItems) {
        capacity = pool->minimumItems;
    }
    if (capacity > pool->maximumItems) {
        capacity = pool->maximumItems;
    }
    return capacity < 1 ? 1 : static_cast<int32_t>(capacity);
}

PoolBlock* allocateBlock(const BlockPool* pool, int32_t capacity) {
    // Refuses a capacity whose byte size would overflow, so the caller can retry with one slot.
    if (static_cast<uint64_t>(pool->slotSize) > (PTRDIFF_MAX - kBlockHeader) / static_cast<uint64_t>(capacity)) {
        return nullptr;
    }
    return static_cast<PoolBlock*>(RuntimeAllocRaw(kBlockHeader + static_cast<size_t>(capacity) * pool->slotSize));
}

BlockPool* createPrivatePool(int64_t slotSize, int32_t minimumItems, int32_t maximumItems, uint32_t flags) {
    auto* pool = static_cast<BlockPool*>(RuntimeAlloc(sizeof(BlockPool)));
    if (pool == nullptr) {
        return nullptr;
    }
    pool->slotSize = slotSize;
    pool->minimumItems = minimumItems;
    pool->maximumItems = maximumItems;
    // Only when the low two flag bits equal kPoolLocked does the pool get a lock.
    pool->locked = (flags & 3u) == kPoolLocked ? 1 : 0;
    if (pool->locked != 0) {
        PlatformLockInit(&pool->lock);
    }
    return pool;
}

void destroyPrivatePool(BlockPool* pool) {
    PoolClear(pool);
    if (pool->locked != 0) {
        PlatformLockDelete(&pool->lock);
    }
    RuntimeFree(pool);
}

BlockPool* createSharedPool(int64_t slotSize, int32_t minimumItems, int32_t maximumItems, uint32_t flags) {
    RunOnce(&gSharedOnce, initSharedLock);
    PlatformLockEnter(&gSharedLock);
    BlockPool* pool = nullptr;
    // A later request with the same slot size and flags shares the first pool, whatever minimum
    // and maximum it asks for.
    for (SharedPoolEntry* entry = gSharedPools; entry != nullptr; entry = entry->next) {
        if (entry->slotSize == slotSize && entry->flags == flags) {
            ++entry->references;
            pool = entry->pool;
            break;
        }
    }
    if (pool == nullptr) {
        auto* entry = static_cast<SharedPoolEntry*>(RuntimeAlloc(sizeof(SharedPoolEntry)));
        // The inner pool is made without kPoolShared; sharedEntry is what marks it as shared for
        // PoolDestroy.
        pool =
            entry != nullptr ? createPrivatePool(slotSize, minimumItems, maximumItems, flags & ~kPoolShared) : nullptr;
        if (pool == nullptr) {
            RuntimeFree(entry);
        } else {
            entry->pool = pool;
            entry->slotSize = slotSize;
            entry->flags = flags;
            entry->references = 1;
            pushNode(&gSharedPools, entry);
            pool->sharedEntry = entry;
        }
    }
    PlatformLockLeave(&gSharedLock);
    return pool;
}

}  // namespace

BlockPool* PoolCreate(int64_t itemSize, int32_t minimumItems, int32_t maximumItems, uint32_t flags) {
    if (itemSize < 0 || itemSize > PTRDIFF_MAX / 2) {
        return nullptr;
    }
    // Adds the header and rounds to 8 bytes: an itemSize of 20 gives 20 + 8 + 7 = 35, rounded down
    // to 32.
    int64_t slotSize = (itemSize + static_cast<int64_t>(kSlotHeader) + 7) & ~int64_t{7};
    if ((flags & kPoolShared) != 0) {
        return createSharedPool(slotSize, minimumItems, maximumItems, flags);
    }
    return createPrivatePool(slotSize, minimumItems, maximumItems, flags);
}

void* PoolTake(BlockPool* pool) {
    if (pool->locked != 0) {
        PlatformLockEnter(&pool->lock);
    }
    unsigned char* slot = nullptr;
    PoolBlock* block = pool->availableBlocks;
    if (block != nullptr) {
        if (block->freeCount > 0) {
            slot = block->freeSlots;
            // The first 8 bytes of a free slot hold the next free slot, so popping one reads that
            // link into the head.
            std::memcpy(&block->freeSlots, slot, sizeof(block->freeSlots));
            --block->freeCount;
        } else {
            slot = slotAt(block, pool->slotSize, block->freshIndex);
            ++block->freshIndex;
        }
        if (isFull(block)) {
            DoublyLinkedUnlink(&pool->availableBlocks, block);
            pushNode(&pool->fullBlocks, block);
        }
    } else {
        int32_t capacity = nextBlockCapacity(pool);
        block = allocateBlock(pool, capacity);
        // When a full-sized block cannot be allocated, one slot is tried before giving up.
        if (block == nullptr && capacity > 1) {
            capacity = 1;
            block = allocateBlock(pool, capacity);
        }
        if (block != nullptr) {
            pool->totalItems += capacity;
            block->freeSlots = nullptr;
            block->capacity = capacity;
            // Slot 0 is handed out at once, so carving starts at 1.
            block->freshIndex = 1;
            block->freeCount = 0;
            // A one-slot block is full as soon as it is made.
            pushNode(capacity > 1 ? &pool->availableBlocks : &pool->fullBlocks, block);
            slot = slotAt(block, pool->slotSize, 0);
        }
    }
    if (slot != nullptr) {
        // Writes the owning block into the header so that PoolGive can find it from the item
        // alone.
        std::memcpy(slot, &block, sizeof(block));
    }
    if (pool->locked != 0) {
        PlatformLockLeave(&pool->lock);
    }
    return slot != nullptr ? slot + kSlotHeader : nullptr;
}

void* PoolTakeZeroed(BlockPool* pool) {
    void* item = PoolTake(pool);
    if (item != nullptr) {
        // Only the item's bytes are zeroed, not the header just written.
        std::memset(item, 0, static_cast<size_t>(pool->slotSize) - kSlotHeader);
    }
    return item;
}

void PoolGive(BlockPool* pool, void* item) {
    if (item == nullptr) {
        return;
    }
    if (pool->locked != 0) {
        PlatformLockEnter(&pool->lock);
    }
    unsigned char* slot = static_cast<unsigned char*>(item) - kSlotHeader;
    PoolBlock* block = nullptr;
    std::memcpy(&block, slot, sizeof(block));
    // Fullness is taken before the slot is returned, so it still tells which list the block is on.
    bool wasFull = isFull(block);
    std::memcpy(slot, &block->freeSlots, sizeof(block->freeSlots));
    block->freeSlots = slot;
    ++block->freeCount;
    // With as many free slots as carved ones, no item from this block is out.
    if (block->freeCount == block->freshIndex) {
        // Every item carved from the block is back: return it to the heap at once.
        DoublyLinkedUnlink(wasFull ? &pool->fullBlocks : &pool->availableBlocks, block);
        pool->totalItems -= block->capacity;
        RuntimeFree(block);
    } else if (wasFull) {
        DoublyLinkedUnlink(&pool->fullBlocks, block);
        pushNode(&pool->availableBlocks, block);
    }
    if (pool->locked != 0) {
        PlatformLockLeave(&pool->lock);
    }
}

// Frees every block whether or not its items are still out.
void PoolClear(BlockPool* pool) {
    if (pool->locked != 0) {
        PlatformLockEnter(&pool->lock);
    }
    freeBlocks(pool->fullBlocks);
    freeBlocks(pool->availableBlocks);
    pool->fullBlocks = nullptr;
    pool->availableBlocks = nullptr;
    pool->totalItems = 0;
    if (pool->locked != 0) {
        PlatformLockLeave(&pool->lock);
    }
}

void PoolDestroy(BlockPool* pool) {
    if (pool == nullptr) {
        return;
    }
    SharedPoolEntry* entry = pool->sharedEntry;
    if (entry == nullptr) {
        destroyPrivatePool(pool);
        return;
    }
    PlatformLockEnter(&gSharedLock);
    // A shared pool is destroyed only when its last reference goes, under the shared-list lock.
    if (--entry->references == 0) {
        DoublyLinkedUnlink(&gSharedPools, entry);
        destroyPrivatePool(pool);
        RuntimeFree(entry);
    }
    PlatformLockLeave(&gSharedLock);
}

void PoolSharedListForget() {
    RunOnce(&gSharedOnce, initSharedLock);
    PlatformLockEnter(&gSharedLock);
    // Drops the list head only; the entries and their pools are left as they are.
    gSharedPools = nullptr;
    PlatformLockLeave(&gSharedLock);
}
