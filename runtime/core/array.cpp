// Arrays: one heap block of elements, resized as a whole.
#include "runtime/core/array.h"

#include <cstring>

#include "runtime/core/containers.h"
#include "runtime/core/runtime_heap.h"

namespace {

// Keeps each array's elements in a single heap block that is resized as a whole: ArrayResize grows
// or shrinks it and zero-fills new bytes, and ArrayCopy builds on it by creating, resizing, then
// copying the bytes. The three untyped wrappers here let ArrayInit install create, copy and free
// in the container table under kContainerArray.
void* createForTable(int64_t elementSize) { return ArrayCreate(elementSize); }
void* copyForTable(const void* array) { return ArrayCopy(static_cast<const ValueArray*>(array)); }
void freeForTable(void* array) { ArrayFree(static_cast<ValueArray*>(array)); }

}  // namespace

void ArrayInit() { ContainerTableInstall(kContainerArray, ContainerOps{createForTable, copyForTable, freeForTable}); }

ValueArray* ArrayCreate(int64_t elementSize) {
    // A zero or negative element size yields no array, so every array made here has a positive
    // elementSize, which ArrayResize divides by.
    if (elementSize <= 0) {
        return nullptr;
    }
    auto* array = static_cast<ValueArray*>(RuntimeAlloc(sizeof(ValueArray)));
    if (array != nullptr) {
        array->elementSize = elementSize;
    }
    return array;
}

bool ArrayResize(ValueArray* array, int64_t count) {
    // Keeps count × elementSize within int64: with elementSize 16, any count above INT64_MAX / 16
    // is refused before any memory is touched.
    if (count < 0 || count > INT64_MAX / array->elementSize) {
        return false;
    }
    const auto newBytes = static_cast<size_t>(count * array->elementSize);
    const auto oldBytes = static_cast<size_t>(array->count * array->elementSize);
    // Emptying frees the block and leaves elements null rather than keeping a zero-byte block.
    if (count == 0) {
        RuntimeFree(array->elements);
        array->elements = nullptr;
        array->count = 0;
        return true;
    }
    void* grown = array->elements == nullptr ? RuntimeAlloc(newBytes) : RuntimeRealloc(array->elements, newBytes);
    // A failed allocation leaves elements and count as they were.
    if (grown == nullptr) {
        return false;
    }
    array->elements = static_cast<uint8_t*>(grown);
    // Only the grown tail is cleared: elementSize 4 going from 3 to 5 elements gives oldBytes 12
    // and newBytes 20, so bytes 12..19 are zeroed.
    if (newBytes > oldBytes) {
        std::memset(array->elements + oldBytes, 0, newBytes - oldBytes);
    }
    array->count = count;
    return true;
}

void* ArrayElement(const ValueArray* array, int64_t index) {
    if (index < 0 || index >= array->count) {
        return nullptr;
    }
    return array->elements + index * array->elementSize;
}

ValueArray* ArrayCopy(const ValueArray* array) {
    ValueArray* copy = ArrayCreate(array->elementSize);
    if (copy == nullptr) {
        return nullptr;
    }
    // A copy that cannot get room for every element is freed whole, so the caller gets either a
    // full copy or null.
    if (!ArrayResize(copy, array->count)) {
        ArrayFree(copy);
        return nullptr;
    }
    // An empty source has null elements, so the copy is skipped.
    if (array->count > 0) {
        std::memcpy(copy->elements, array->elements, static_cast<size_t>(array->count * array->elementSize));
    }
    return copy;
}

void ArrayFree(ValueArray* array) {
    if (array == nullptr) {
        return;
    }
    RuntimeFree(array->elements);
    RuntimeFree(array);
}
