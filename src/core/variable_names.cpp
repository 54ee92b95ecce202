/*
 * Translates variable names to integer ids and back, with separate stores for the two game-data
 * layouts. A name added to the user-name list is held twice, at entry id - 100000 and as a key of
 * the name map, each its own copy so that either store can be freed alone; the old layout has just
 * a list searched from the front. Variable_InitTables empties the global and user lists and the
 * map, so it must run before they are filled. Functions that add names allocate first and store
 * last. The code-locals loader likewise builds a whole table before swapping it in.
 */
#include "core/variable_names.h"

#include <cstdio>
#include <cstring>

#include "core/builtin_variables.h"
#include "core/conversions.h"
#include "core/hash_map.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"

// Within this code only Variable_GetName reads the flag. The functions that add names do not check
// it, so the caller must pick the ones that fit the layout.
bool NewChunkLayout = true;

namespace {

constexpr int32_t kInitialFlags = 10000;
constexpr int32_t kFlagGrowth = 1000;

// The 8 is the growth step, which List_Init leaves as it is. With no entries yet, the first
// List_ReserveAt does the allocating.
VariableNameList g_globalNames = {0, 0, 8, nullptr};
VariableNameList g_userNames = {0, 0, 8, nullptr};

// The old layout's names: entry k names id 100000 + k.
char** g_oldNames = nullptr;
// The old list has no spare capacity: this is both the number of names and the length of the
// array.
int32_t g_oldNameCount = 0;

uint8_t* g_globalFlags = nullptr;
int32_t g_globalFlagsLength = 0;

CodeLocalsTable g_codeLocals = {0, nullptr};

int32_t g_maxLocals = 0;

// The map owns its keys: each is a copy made when the entry went in.
void FreeKey(const char** key, StringMap::Slot*) {
    MemoryManager::Free(const_cast<char*>(*key));
}

// Replaced by Variable_InitTables; never destroyed, so its names stay reachable to the end.
StringMap*& NameMapSlot() {
    // Handed out as a reference to the pointer so that Variable_InitTables can put a new map in
    // its place.
    static StringMap* map = new StringMap(128, FreeKey);
    return map;
}

StringMap& NameMap() {
    return *NameMapSlot();
}

int32_t MappedId(const char* name) {
    const StringMap::Slot* slot = NameMap().Find(name);
    return slot ? slot->value : -1;
}

uint32_t g_nameMapVersion = 0;

// Maps a copy of the name; false when no memory is left for it.
bool MapCopy(const char* name, int32_t id) {
    // Raised before anything can fail, so a failed attempt also changes the version. That costs a
    // cache a needless refresh but never leaves it trusting a stale id.
    ++g_nameMapVersion;
    char* copy = String_Duplicate(name);
    if (!copy) return false;
    if (!NameMap().Insert(copy, id)) {
        MemoryManager::Free(copy);
        return false;
    }
    return true;
}

// Each list owns its names, so a name never outlives its list unreachable.
void List_Init(VariableNameList& list, int32_t capacity) {
    // Running to count is enough, because entries are filled below it or raise it. Name pointers
    // handed out earlier from this list are dead afterwards.
    for (int32_t i = 0; i < list.count; ++i) MemoryManager::Free(list.entries[i]);
    MemoryManager::Free(list.entries);
    list.entries = nullptr;
    list.count = 0;
    list.capacity = 0;
    if (capacity <= 0) return;
    list.entries =
        static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * capacity, __FILE__, __LINE__, true));
    // The capacity is set only once the block exists; after a failed allocation the list is simply
    // empty and List_ReserveAt tries again.
    if (list.entries) list.capacity = capacity;
}

// Room for index k.
bool List_ReserveAt(VariableNameList& list, int32_t k) {
    if (list.entries && k < list.capacity) return true;
    const int32_t step = list.growthStep > 0 ? list.growthStep : 8;
    // Grows by one step, or straight to k + 1 when that is further. With capacity 8 and step 8, k
    // = 8 gives 16, while k = 20 gives 21.
    const int32_t capacity = k + 1 > list.capacity + step ? k + 1 : list.capacity + step;
    auto* entries = static_cast<char**>(
        MemoryManager::ReAlloc(list.entries, sizeof(char*) * capacity, __FILE__, __LINE__));
    if (!entries) return false;
    list.entries = entries;
    list.capacity = capacity;
    return true;
}

// Skips free entries and returns the lowest matching index, so of two equal names the earlier one
// wins.
int32_t List_Find(const VariableNameList& list, const char* name) {
    for (int32_t i = 0; i < list.count; ++i)
        if (list.entries[i] && std::strcmp(list.entries[i], name) == 0) return i;
    return -1;
}

// Stores a copy of the name at index k (k <= count) of the user-name list and maps it to
// 100000 + k; -1 when no memory is left.
int32_t AddUserName(const char* name, int32_t k) {
    // Index k must be the count or a free entry, since a name already there would be overwritten
    // without being freed. The entry is filled only after the map has taken the name, so a failure
    // leaves the list's names unchanged. With k = 3 the id is 100003.
    VariableNameList& list = g_userNames;
    if (k == list.count && !List_ReserveAt(list, list.count)) return -1;
    char* copy = String_Duplicate(name);
    if (!copy) return -1;
    const int32_t id = kFirstUserVariableId + k;
    if (!MapCopy(name, id)) {
        MemoryManager::Free(copy);
        return -1;
    }
    list.entries[k] = copy;
    if (k == list.count) ++list.count;
    return id;
}

int32_t FindOld(const char* name) {
    for (int32_t i = 0; i < g_oldNameCount; ++i)
        if (std::strcmp(g_oldNames[i], name) == 0) return kFirstUserVariableId + i;
    return -1;
}

}  // namespace

const VariableNameList& Variable_GlobalNames() {
    return g_globalNames;
}

const VariableNameList& Variable_UserNames() {
    return g_userNames;
}

// Old-layout names, global flags and code locals are not touched. Names obtained earlier from the
// two lists or the map must not be used after this call.
void Variable_InitTables(int32_t global_count, int32_t user_count, int32_t max_locals) {
    Variable_SetMaxLocals(max_locals);
    List_Init(g_globalNames, global_count);
    List_Init(g_userNames, user_count);
    StringMap*& map = NameMapSlot();
    ++g_nameMapVersion;
    delete map;
    map = new StringMap(128, FreeKey);
}

int32_t Variable_AddGlobalName(const char* name) {
    if (!name) return -1;
    // Equal names are not looked for: adding the same text twice takes two entries, and
    // Variable_FindGlobal then finds the first. The name map is not involved either.
    VariableNameList& list = g_globalNames;
    int32_t k = 0;
    while (k < list.count && list.entries[k]) ++k;
    if (k == list.count && !List_ReserveAt(list, list.count)) return -1;
    char* copy = String_Duplicate(name);
    if (!copy) return -1;
    list.entries[k] = copy;
    if (k == list.count) ++list.count;
    return k;
}

bool Variable_SetUserName(int32_t id, const char* name) {
    if (!name || id < kFirstUserVariableId) return false;
    const int32_t k = id - kFirstUserVariableId;
    // Both lists get room before any name is replaced, so the same index is valid in each. Id
    // 100005 needs entry 5 and brings a smaller count up to 6.
    if (!List_ReserveAt(g_globalNames, k) || !List_ReserveAt(g_userNames, k)) return false;
    char* global = String_Duplicate(name);
    char* user = String_Duplicate(name);
    if (!global || !user || !MapCopy(name, id)) {
        MemoryManager::Free(global);
        MemoryManager::Free(user);
        return false;
    }
    // Nothing can fail from here on, so the earlier names can go. A pointer that Variable_GetName
    // returned for this id may be one of them.
    MemoryManager::Free(g_globalNames.entries[k]);
    MemoryManager::Free(g_userNames.entries[k]);
    g_globalNames.entries[k] = global;
    g_userNames.entries[k] = user;
    if (g_globalNames.count <= k) g_globalNames.count = k + 1;
    if (g_userNames.count <= k) g_userNames.count = k + 1;
    return true;
}

int32_t Variable_FindOrAddInstance(const char* name, int32_t, int32_t) {
    if (!name) return -1;
    // The order decides which id a shared name gets: global list, then map, then built-ins. A hit
    // here returns the bare list index, without 100000 added.
    if (const int32_t global = List_Find(g_globalNames, name); global >= 0) return global;
    if (const int32_t mapped = MappedId(name); mapped >= 0) return mapped;
    if (const int32_t builtin = BuiltinVar_Find(name); builtin >= 0) return builtin;
    // Always appends, even when there are free entries below the count; Variable_FindOrAddSlot is
    // the one that fills those.
    return AddUserName(name, g_userNames.count);
}

int32_t Variable_FindOrAdd(const char* name) {
    if (!name) return -1;
    if (const int32_t builtin = BuiltinVar_Find(name); builtin >= 0) return builtin;
    return Variable_FindOrAddName(name);
}

int32_t Variable_FindOrAddName(const char* name) {
    if (!name) return -1;
    if (const int32_t id = FindOld(name); id >= 0) return id;
    char* copy = String_Duplicate(name);
    if (!copy) return -1;
    // Grows by exactly one entry. The list pointer and count change only after both allocations
    // have succeeded, so FindOld never meets an entry without a name.
    auto* names = static_cast<char**>(
        MemoryManager::ReAlloc(g_oldNames, sizeof(char*) * (g_oldNameCount + 1), __FILE__, __LINE__));
    if (!names) {
        MemoryManager::Free(copy);
        return -1;
    }
    g_oldNames = names;
    g_oldNames[g_oldNameCount] = copy;
    return kFirstUserVariableId + g_oldNameCount++;
}

int32_t Variable_FindName(const char* name) {
    return name ? FindOld(name) : -1;
}

int32_t Variable_FindGlobal(const char* name) {
    return name ? List_Find(g_globalNames, name) : -1;
}

void Variable_SetSlot(const char* name, int32_t id) {
    // Touches the map alone. When the user-name list has no name for the id, Variable_GetName
    // still finds this one by scanning the map.
    if (name) MapCopy(name, id);
}

int32_t Variable_FindSlot(const char* name) {
    return name ? MappedId(name) : -1;
}

uint32_t Variable_NameMapVersion() {
    return g_nameMapVersion;
}

int32_t Variable_FindOrAddSlot(const char* name) {
    if (!name) return -1;
    // The map is asked before the built-ins, so a name mapped through Variable_SetSlot hides a
    // built-in variable of the same name.
    if (const int32_t mapped = MappedId(name); mapped >= 0) return mapped;
    if (const int32_t builtin = BuiltinVar_Find(name); builtin >= 0) return builtin;
    const VariableNameList& list = g_userNames;
    int32_t k = 0;
    while (k < list.count && list.entries[k]) ++k;
    // Here k is the first free entry or the count. With entries 0 and 1 filled and entry 2 null,
    // the name gets id 100002.
    return AddUserName(name, k);
}

int32_t Variable_FindId(const char* name, int32_t kind) {
    if (!name) return -1;
    if (const int32_t builtin = BuiltinVar_Find(name); builtin >= 0) return builtin;
    // Built-ins are found for any kind, but a user name under another kind gives -1 even when the
    // map holds it.
    if (kind == 0 || kind == 1 || kind == 2 || kind == 4) return MappedId(name);
    return -1;
}

const char* Variable_GetName(int32_t id) {
    if (id < kFirstUserVariableId) return BuiltinVar_GetName(id);
    const int32_t k = id - kFirstUserVariableId;
    if (NewChunkLayout) {
        if (k < g_userNames.count && g_userNames.entries[k]) return g_userNames.entries[k];
    } else if (k < g_oldNameCount) {
        return g_oldNames[k];
    }
    // Reached when the list for the current layout has no name at k. The map is keyed by name, so
    // finding an id means walking the slots, passing over those with hash 0; if several names
    // share the id, the first slot met wins.
    const StringMap& map = NameMap();
    for (uint32_t i = 0; i < map.Capacity(); ++i) {
        const StringMap::Slot& slot = map.SlotAt(i);
        if (slot.hash != 0 && slot.value == id) return slot.key;
    }
    return "<unknown variable>";
}

int32_t Variable_InstanceNameCount() {
    return g_userNames.count;
}

int32_t Variable_UserIdCount() {
    // Both lists number their ids from 100000, so the longer one sets the limit.
    return g_userNames.count > g_oldNameCount ? g_userNames.count : g_oldNameCount;
}

int32_t Variable_MaxLocals() {
    return g_maxLocals;
}

void Variable_SetMaxLocals(int32_t count) {
    g_maxLocals = count > 0 ? count : 0;
}

bool Variable_GetAssetIndex(const char* name, RValue* value) {
    // The old content is released before being overwritten, so the value must already be a valid
    // RValue. The -1 is set before any check and therefore stands whenever the answer is false.
    RValue_Free(value);
    value->real = -1.0;
    value->flags = 0;
    value->kind = kValueNumber;
    if (!name) return false;
    int kind = 0;
    const int index = Asset_GetIndexByName(name, &kind);
    if (index < 0) return false;
    value->real = index;
    return true;
}

void Variable_InitGlobalFlags() {
    Variable_FreeGlobalFlags();
    g_globalFlags = static_cast<uint8_t*>(MemoryManager::Alloc(kInitialFlags, __FILE__, __LINE__, true));
    if (g_globalFlags) g_globalFlagsLength = kInitialFlags;
}

void Variable_SetGlobalFlag(int32_t id) {
    if (id < kFirstUserVariableId) return;
    const int32_t k = id - kFirstUserVariableId;
    if (k >= g_globalFlagsLength) {
        // One step to the multiple of the growth step that holds the byte, not one per step.
        const int64_t steps = (static_cast<int64_t>(k) - g_globalFlagsLength) / kFlagGrowth + 1;
        // With 10000 bytes, k = 10000 gives one step and 11000 bytes, and k = 12500 gives three
        // steps and 13000. The sum is done in 64 bits so that it cannot overflow before the cast.
        const int64_t length = g_globalFlagsLength + steps * kFlagGrowth;
        auto* flags = static_cast<uint8_t*>(
            MemoryManager::ReAlloc(g_globalFlags, static_cast<size_t>(length), __FILE__, __LINE__));
        if (!flags) return;
        g_globalFlags = flags;
        g_globalFlagsLength = static_cast<int32_t>(length);
    }
    g_globalFlags[k] = 1;
}

bool Variable_IsGlobalVar(int32_t id) {
    if (id < kFirstUserVariableId) return false;
    const int32_t k = id - kFirstUserVariableId;
    // Compares with exactly 1, so any other byte in flags taken over by
    // Variable_ReplaceGlobalFlags counts as not global. Ids past the end are not global.
    return k < g_globalFlagsLength && g_globalFlags[k] == 1;
}

int32_t Variable_GlobalFlagsLength() {
    return g_globalFlagsLength;
}

void Variable_FreeGlobalFlags() {
    MemoryManager::Free(g_globalFlags);
    g_globalFlags = nullptr;
    g_globalFlagsLength = 0;
}

void Variable_ReplaceGlobalFlags(const uint8_t* flags, int32_t length) {
    // The old flags are freed before the copy is made, so the source must not be the current flags
    // array.
    Variable_FreeGlobalFlags();
    if (length <= 0) return;
    g_globalFlags =
        static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(length), __FILE__, __LINE__, false));
    if (!g_globalFlags) return;
    std::memcpy(g_globalFlags, flags, static_cast<size_t>(length));
    g_globalFlagsLength = length;
}

const CodeLocalsTable& Variable_CodeLocals() {
    return g_codeLocals;
}

namespace {

// Also cleans up a half-built table, which works because the loader zeroes each array and raises
// each count before filling the entry.
void FreeCodeLocals(CodeLocalsTable& table) {
    for (int32_t i = 0; i < table.count; ++i) {
        CodeLocals& entry = table.entries[i];
        Runtime_Free(entry.codeName);
        for (int32_t j = 0; j < entry.count; ++j) Runtime_Free(entry.localNames[j]);
        Runtime_Free(entry.localNames);
    }
    Runtime_Free(table.entries);
    table = {0, nullptr};
}

// Reads the code-locals part with every count and name offset checked against what holds it.
class CodeLocalsReader {
public:
    // Does no checking of its own: the caller must have made sure that offset + length lies inside
    // the image. The part's end limits the words read, while names may lie anywhere in the image.
    CodeLocalsReader(const uint8_t* image, size_t image_size, size_t offset, size_t length)
        : image_(image), image_size_(image_size), position_(offset), end_(offset + length) {}

    size_t Position() const { return position_; }
    size_t Left() const { return end_ - position_; }

    uint32_t U32() {
        // Reads without a bounds check, so callers must first see from Left() that 4 bytes remain.
        const uint32_t v = LE_ReadU32(image_ + position_);
        position_ += 4;
        return v;
    }

    // A copy of the text at a file offset; 0 gives null. False for an offset outside the image or
    // a text that does not end inside it.
    bool Name(uint32_t offset, char** out) {
        *out = nullptr;
        if (offset == 0) return true;
        if (offset >= image_size_) return false;
        // The search stops at the image's end, so a text without a terminator is rejected instead
        // of being read past it.
        const void* end = std::memchr(image_ + offset, 0, image_size_ - offset);
        if (!end) return false;
        const size_t length = static_cast<const uint8_t*>(end) - (image_ + offset);
        *out = static_cast<char*>(Runtime_Alloc(length + 1));
        if (!*out) return false;
        std::memcpy(*out, image_ + offset, length + 1);
        return true;
    }

private:
    const uint8_t* image_;
    size_t image_size_;
    size_t position_;
    size_t end_;
};

void SetError(std::string* error, const char* what, size_t offset) {
    if (!error) return;
    char text[160];
    std::snprintf(text, sizeof text, "FUNC: %s at offset 0x%zx", what, offset);
    *error = text;
}

}  // namespace

bool Variable_LoadCodeLocals(const uint8_t* image, size_t image_size, size_t offset, size_t length,
                             std::string* error) {
    // Subtracting, once the offset is known to be within the image, avoids the wrap-around that
    // offset + length could have.
    if (!image || offset > image_size || length > image_size - offset) {
        SetError(error, "code-locals part outside the game data", offset);
        return false;
    }
    CodeLocalsReader reader(image, image_size, offset, length);
    if (reader.Left() < 4) {
        SetError(error, "code-locals count past the end of the chunk", reader.Position());
        return false;
    }
    // Checked before allocating, so a damaged count cannot ask for a huge block: with 100 bytes
    // left, at most 12 entries are accepted.
    const uint32_t count = reader.U32();
    // Each entry takes at least its two words.
    if (count > reader.Left() / 8) {
        SetError(error, "code-locals count runs past the end of the chunk", reader.Position() - 4);
        return false;
    }
    CodeLocalsTable table = {0, nullptr};
    if (count > 0) {
        table.entries = static_cast<CodeLocals*>(Runtime_Alloc(sizeof(CodeLocals) * count));
        if (!table.entries) {
            SetError(error, "no memory for the code locals", reader.Position());
            return false;
        }
        std::memset(table.entries, 0, sizeof(CodeLocals) * count);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = reader.Position();
        // The check on the count does not cover this, because the local pairs of earlier entries
        // have used up part of the bytes.
        if (reader.Left() < 8) {
            SetError(error, "code-locals entry past the end of the chunk", at);
            FreeCodeLocals(table);
            return false;
        }
        const uint32_t locals = reader.U32();
        const uint32_t name = reader.U32();
        CodeLocals& entry = table.entries[i];
        // Counted before its name is read, so that FreeCodeLocals includes this entry if the read
        // fails.
        ++table.count;
        if (!reader.Name(name, &entry.codeName)) {
            SetError(error, "code name outside the game data", at + 4);
            FreeCodeLocals(table);
            return false;
        }
        // Each local takes 8 bytes, so passing this check also covers every U32 call in the loop
        // below.
        if (locals > reader.Left() / 8) {
            SetError(error, "local count runs past the end of the chunk", at);
            FreeCodeLocals(table);
            return false;
        }
        if (locals > 0) {
            entry.localNames = static_cast<char**>(Runtime_Alloc(sizeof(char*) * locals));
            if (!entry.localNames) {
                SetError(error, "no memory for the code locals", at);
                FreeCodeLocals(table);
                return false;
            }
            std::memset(entry.localNames, 0, sizeof(char*) * locals);
        }
        for (uint32_t j = 0; j < locals; ++j) {
            reader.U32();  // not used
            const size_t name_at = reader.Position();
            ++entry.count;
            if (!reader.Name(reader.U32(), &entry.localNames[j])) {
                SetError(error, "local name outside the game data", name_at);
                FreeCodeLocals(table);
                return false;
            }
        }
    }
    // The old table goes only now that the new one is complete, which is why every failure above
    // leaves it in place. Entry and name pointers taken from it end here.
    FreeCodeLocals(g_codeLocals);
    g_codeLocals = table;
    return true;
}

void Variable_FreeCodeLocals() {
    FreeCodeLocals(g_codeLocals);
}
