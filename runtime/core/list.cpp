// Linked lists. Elements live behind two links in items of a shared block pool, so lists with
// the same element size share their blocks.
#include "runtime/core/list.h"

#include <cstring>

#include "runtime/core/block_pool.h"
#include "runtime/core/containers.h"
#include "runtime/core/runtime_heap.h"

namespace {

// An element's bytes sit directly after its link, so the element is at link + 1 and linkOf steps
// back by one link; both hold only for pointers that ListAddElement, ListFirst or ListNextOf
// handed out.
void* elementOf(ListLink* link) { return link + 1; }
const ListLink* linkOf(const void* element) { return static_cast<const ListLink*>(element) - 1; }

void* createForTable(int64_t elementSize) { return ListCreate(elementSize); }
void* copyForTable(const void* list) { return ListCopy(static_cast<const LinkedList*>(list)); }
void freeForTable(void* list) { ListFree(static_cast<LinkedList*>(list)); }

}  // namespace

// Until this runs, ContainerTableGet returns null for lists.
void ListInit() { ContainerTableInstall(kContainerList, ContainerOps{createForTable, copyForTable, freeForTable}); }

LinkedList* ListCreate(int64_t elementSize) {
    if (elementSize < 0) {
        return nullptr;
    }
    auto* list = static_cast<LinkedList*>(RuntimeAlloc(sizeof(LinkedList)));
    if (list == nullptr) {
        return nullptr;
    }
    list->elementSize = elementSize;
    // Each pool item is a link followed by the element; for an 8-byte element with 8-byte pointers
    // that is 16 + 8 = 24 bytes.
    list->pool = PoolCreate(elementSize + static_cast<int64_t>(sizeof(ListLink)), 16, 65536, kPoolShared);
    if (list->pool == nullptr) {
        RuntimeFree(list);
        return nullptr;
    }
    return list;
}

void* ListAddElement(LinkedList* list) {
    // The item comes back zero-filled, so its next link is already null and only previous needs
    // setting before it becomes the new tail.
    auto* link = static_cast<ListLink*>(PoolTakeZeroed(list->pool));
    if (link == nullptr) {
        return nullptr;
    }
    link->previous = list->last;
    if (list->last != nullptr) {
        list->last->next = link;
    } else {
        list->first = link;
    }
    list->last = link;
    ++list->count;
    return elementOf(link);
}

void* ListFirst(const LinkedList* list) { return list->first != nullptr ? elementOf(list->first) : nullptr; }

void* ListNextOf(const void* element) {
    ListLink* next = linkOf(element)->next;
    return next != nullptr ? elementOf(next) : nullptr;
}

LinkedList* ListCopy(const LinkedList* list) {
    LinkedList* copy = ListCreate(list->elementSize);
    if (copy == nullptr) {
        return nullptr;
    }
    // Appending in walk order keeps the copy's order; the elements' bytes are copied as they are.
    for (ListLink* link = list->first; link != nullptr; link = link->next) {
        void* element = ListAddElement(copy);
        if (element == nullptr) {
            // A failure part way through frees the partial copy, so the caller gets either a whole
            // list or null.
            ListFree(copy);
            return nullptr;
        }
        std::memcpy(element, elementOf(link), static_cast<size_t>(list->elementSize));
    }
    return copy;
}

void ListFree(LinkedList* list) {
    if (list == nullptr) {
        return;
    }
    for (ListLink* link = list->first; link != nullptr;) {
        // The next link is read before PoolGive hands the item back to the pool.
        ListLink* next = link->next;
        PoolGive(list->pool, link);
        link = next;
    }
    PoolDestroy(list->pool);
    RuntimeFree(list);
}
