// The string map against a model of its rules: chains in bucket order with the newest entry
// first, lookups of text or integer keys, replacement, deleting the current entry while iterating
// (the next step continues after it), clearing, copying, and making the map anew.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/containers.h"
#include "runtime/core/runtime_heap.h"
#include "runtime/window/string_map.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

struct Entry {
    std::u16string text;
    // Holds both key forms so one generated key can drive either kind of map; only the form chosen
    // by integerKeys is hashed and compared.
    int64_t integer;
    uint64_t value;  // the element's first 8 bytes
};

// The current entry is buckets[bucket][index]; without an index the next step starts at the head
// of the bucket after this one.
struct Model {
    int32_t bucketCount;
    bool caseInsensitive;
    bool integerKeys;
    std::vector<std::vector<Entry>> buckets;  // each chain from its head
    // Both at -1 means rewound, so next() scans from bucket 0.
    int32_t bucket = -1;
    int64_t index = -1;

    // Both parts must be set: after deleting a chain's head, index is -1 while bucket may still be
    // 0 or more.
    bool hasCurrent() const { return bucket >= 0 && index >= 0; }
    Entry& current() { return buckets[static_cast<size_t>(bucket)][static_cast<size_t>(index)]; }

    // Only ASCII A to Z are folded, by adding 32; for example 'B' (66) becomes 'b' (98), and every
    // other unit is left as it is.
    static char16_t folded(char16_t unit) {
        return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
    }
    std::u16string keyOf(std::u16string text) const {
        if (caseInsensitive) {
            for (char16_t& unit : text) {
                unit = folded(unit);
            }
        }
        return text;
    }
    // Integer keys use a double modulo so negatives still land in range: -7 with 6 buckets gives
    // -7 % 6 = -1, then (-1 + 6) % 6 = 5. Text keys are hashed over their folded units, wrapping
    // at 32 bits, so keys that differ only in ASCII case share a bucket.
    int32_t bucketOf(const Entry& key) const {
        if (integerKeys) {
            return static_cast<int32_t>(((key.integer % bucketCount) + bucketCount) % bucketCount);
        }
        uint32_t hash = 0;
        for (char16_t unit : keyOf(key.text)) {
            hash = hash * 65599u + unit;
        }
        return static_cast<int32_t>(hash % static_cast<uint32_t>(bucketCount));
    }
    bool same(const Entry& a, const Entry& b) const {
        return integerKeys ? a.integer == b.integer : keyOf(a.text) == keyOf(b.text);
    }

    // A hit makes the entry current, and checkCurrent then holds the map to the same; a miss
    // leaves the current entry as it was.
    Entry* find(const Entry& key) {
        const int32_t at = bucketOf(key);
        std::vector<Entry>& chain = buckets[static_cast<size_t>(at)];
        for (size_t i = 0; i < chain.size(); ++i) {
            if (same(chain[i], key)) {
                bucket = at;
                index = static_cast<int64_t>(i);
                return &chain[i];
            }
        }
        return nullptr;
    }
    // There is no duplicate check, so with kMapAddNew an equal key is added again ahead of the
    // older one, and find reaches the newer one first.
    Entry& add(const Entry& key) {
        bucket = bucketOf(key);
        index = 0;
        std::vector<Entry>& chain = buckets[static_cast<size_t>(bucket)];
        chain.insert(chain.begin(), key);
        return chain.front();
    }
    // Moves along the chain, or else to index 0 of the next non-empty bucket. At the end it parks
    // on the last bucket with no index, so every later call keeps returning null.
    Entry* next() {
        if (hasCurrent() && index + 1 < static_cast<int64_t>(buckets[static_cast<size_t>(bucket)].size())) {
            ++index;
            return &current();
        }
        for (int32_t at = bucket + 1; at < bucketCount; ++at) {
            if (!buckets[static_cast<size_t>(at)].empty()) {
                bucket = at;
                index = 0;
                return &current();
            }
        }
        bucket = bucketCount - 1;
        index = -1;
        return nullptr;
    }
    // The entry before the deleted one becomes current; at a chain's head, none does.
    Entry* deleteCurrent() {
        if (!hasCurrent()) {
            return nullptr;
        }
        std::vector<Entry>& chain = buckets[static_cast<size_t>(bucket)];
        // Lowering bucket at a chain's head makes next() scan again from this same bucket, whose
        // new head is the entry that followed the deleted one.
        chain.erase(chain.begin() + index);
        --index;
        if (index < 0) {
            --bucket;
            return nullptr;
        }
        return &current();
    }
    size_t size() const {
        size_t count = 0;
        for (const auto& chain : buckets) {
            count += chain.size();
        }
        return count;
    }
};

// The small alphabet and lengths of 0 to 3 make equal and case-only-different keys common; the
// integers include both extremes and negatives to exercise the modulo in bucketOf.
Entry makeKey(FuzzedDataProvider& input) {
    static constexpr char16_t kUnits[] = u"abAB0";
    static constexpr int64_t kIntegers[] = {INT64_MIN, -7, -1, 0, 1, 5, 8, INT64_MAX};
    Entry key{u"", input.PickValueInArray(kIntegers), 0};
    for (auto length = input.ConsumeIntegralInRange(0, 3); length > 0; --length) {
        key.text.push_back(kUnits[input.ConsumeIntegralInRange(0, 4)]);
    }
    return key;
}

// Reads the first 8 bytes with memcpy, with no alignment assumed; every element size used is at
// least 8.
uint64_t valueOf(const void* element) {
    uint64_t value = 0;
    std::memcpy(&value, element, sizeof(value));
    return value;
}

void checkElement(const void* element, const Entry* expected) {
    require((element == nullptr) == (expected == nullptr), "element found");
    require(element == nullptr || valueOf(element) == expected->value, "element value");
}

// The text key is compared as stored in the model, in the case it was first added with, because a
// replacement keeps the older entry's text.
void checkCurrent(const StringMap* map, Model& model) {
    require(map->entryCount == static_cast<int32_t>(model.size()), "entry count");
    if (!model.hasCurrent()) {
        require(MapCurrentKey(map) == nullptr && MapCurrentIntegerKey(map) == 0, "no current entry");
    } else if (model.integerKeys) {
        require(MapCurrentIntegerKey(map) == model.current().integer, "current integer key");
    } else {
        require(MapCurrentKey(map) != nullptr && MapCurrentKey(map) == model.current().text, "current key");
    }
}

// Rewinds both sides, then steps until the first null, checking each element's value and the
// current key on the way, and checks the state at the end as well.
void checkAll(StringMap* map, Model& model) {
    MapRewind(map);
    model.bucket = -1;
    model.index = -1;
    for (;;) {
        const void* element = MapNext(map);
        const Entry* expected = model.next();
        checkElement(element, expected);
        checkCurrent(map, model);
        if (element == nullptr) {
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    RuntimeHeapCreate();
    MapInit();
    // Few buckets make chains of several entries likely.
    const auto bucketCount = input.ConsumeIntegralInRange<int32_t>(1, 6);
    // Integer keys and case folding are never chosen together.
    const uint32_t flags = input.ConsumeBool() ? kMapIntegerKeys : (input.ConsumeBool() ? kMapCaseInsensitive : 0u);
    // Sizes of 8, 16 or 24 bytes always leave room for the 8-byte value.
    const auto elementSize = static_cast<int64_t>(8 * input.ConsumeIntegralInRange(1, 3));
    Model model{bucketCount, (flags & kMapCaseInsensitive) != 0, (flags & kMapIntegerKeys) != 0,
                std::vector<std::vector<Entry>>(static_cast<size_t>(bucketCount))};
    StringMap* map = nullptr;
    const StringMap* made = MapCreate(elementSize, 0, nullptr, &map, bucketCount, flags);
    require(made != nullptr && made == map, "map made");
    // Values start at 1, so an element the map hands back must read as 0 (as both new and reused
    // entries are expected to) to be told apart from one still holding an older value.
    uint64_t nextValue = 1;
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 7)) {
            case 0:
            case 1: {
                const Entry key = makeKey(input);
                const int32_t mode = input.ConsumeBool() ? kMapAddReplace : kMapAddNew;
                // A null text pointer is tried only for an empty key, so the model can treat it as
                // that empty key.
                const bool nullKey = !model.integerKeys && key.text.empty() && input.ConsumeBool();  // as ""
                void* element = model.integerKeys ? MapAddInteger(map, key.integer, mode)
                                                  : MapAdd(map, nullKey ? nullptr : key.text.c_str(), mode);
                // Only a replacement that finds an existing key reuses its entry; a miss, or
                // kMapAddNew, adds a new entry at the head of its chain.
                Entry* expected = mode == kMapAddReplace ? model.find(key) : nullptr;
                if (expected != nullptr) {
                    expected->value = 0;  // reused, starting empty
                } else {
                    expected = &model.add(key);
                }
                checkElement(element, expected);
                expected->value = nextValue++;
                // Writes a distinct value into the element so that later lookups and iteration can
                // tell entries apart.
                std::memcpy(element, &expected->value, sizeof(expected->value));
                break;
            }
            case 2: {
                const Entry key = makeKey(input);
                const bool nullKey = !model.integerKeys && key.text.empty() && input.ConsumeBool();
                const void* element = model.integerKeys ? MapFindInteger(map, key.integer)
                                                        : MapFind(map, nullKey ? nullptr : key.text.c_str());
                checkElement(element, model.find(key));
                break;
            }
            case 3:
                checkElement(MapNext(map), model.next());
                break;
            case 4:
                checkElement(MapDeleteCurrent(map), model.deleteCurrent());
                break;
            case 5:
                MapRewind(map);
                model.bucket = -1;
                model.index = -1;
                break;
            case 6:  // emptied, or made anew in its variable, which frees the old map first
                if (input.ConsumeBool()) {
                    MapClear(map);
                } else {
                    made = MapCreate(elementSize, 0, nullptr, &map, bucketCount, flags);
                    require(made != nullptr && made == map, "map made anew");
                }
                for (auto& chain : model.buckets) {
                    chain.clear();
                }
                model.bucket = -1;
                model.index = -1;
                break;
            default: {  // copied through the container table: same chains, iteration rewound
                auto* copy = static_cast<StringMap*>(ContainerTableGet(kContainerMap)->copy(map));
                require(copy != nullptr, "copy made");
                // The model's chains are kept as they are; only its position is rewound to match
                // the copy.
                MapFree(map);
                map = copy;
                model.bucket = -1;
                model.index = -1;
                break;
            }
        }
        // Compares the entry count and the current key after every operation.
        checkCurrent(map, model);
    }
    checkAll(map, model);
    // Frees the map through the container table's free, as the copy was made through its copy.
    ContainerTableGet(kContainerMap)->free(map);
    RuntimeHeapDestroy();
    return 0;
}
