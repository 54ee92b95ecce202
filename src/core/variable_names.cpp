#include "core/variable_names.h"

#include "core/hash_map.h"
#include "core/rvalue.h"

namespace {

constexpr int32_t kFirstUserId = 100000;

// Never destroyed: its names stay reachable until the process ends.
StringMap& NameMap() {
    static StringMap* map = new StringMap(128);
    return *map;
}

}  // namespace

int32_t Variable_FindSlot(const char* name) {
    if (!name) return -1;
    const StringMap::Slot* slot = NameMap().Find(name);
    return slot ? slot->value : -1;
}

int32_t Variable_FindOrAddSlot(const char* name) {
    if (!name) return -1;
    StringMap& map = NameMap();
    if (const StringMap::Slot* slot = map.Find(name)) return slot->value;
    const int32_t id = kFirstUserId + static_cast<int32_t>(map.Count());
    // The map keeps the copy for the life of the process.
    char* copy = String_Duplicate(name);
    if (!copy || !map.Insert(copy, id)) {
        MemoryManager::Free(copy);
        return -1;
    }
    return id;
}

int32_t Variable_InstanceNameCount() {
    return 0;
}

const char* Variable_GetName(int32_t id) {
    if (id < kFirstUserId) return "<unknown built-in variable>";
    const StringMap& map = NameMap();
    for (uint32_t i = 0; i < map.Capacity(); ++i) {
        const StringMap::Slot& slot = map.SlotAt(i);
        if (slot.hash != 0 && slot.value == id) return slot.key;
    }
    return "<unknown variable>";
}
