/*
 * Stores native functions in one array that grows as they are registered and turns names into
 * callable ids and back. Registration appends at the end, and a name is found by scanning from the
 * front, so position serves as both id and precedence. Scripts and extension functions are not
 * stored here; they are asked for through their own lookups and shifted into their id ranges. A
 * pointer to an entry is good only until the next registration that grows the table or until the
 * table is cleared, so keep ids instead.
 */
#include "core/builtin_table.h"

#include <cstring>

#include "core/console.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/script.h"

BuiltinTable g_BuiltinTable = {nullptr, 0, 0};

namespace {

constexpr int32_t kGrowth = 500;

// The first entry of that name, in registration order.
BuiltinFunction* FindEntry(const char* name) {
    for (int32_t i = 0; i < g_BuiltinTable.count; ++i) {
        BuiltinFunction& entry = g_BuiltinTable.entries[i];
        if (std::strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

}  // namespace

bool Builtin_Register(const char* name, BuiltinHandler handler, int32_t argument_count) {
    if (!name) {
        DebugConsole().Output("Builtin_Register: a function without a name is not registered\n");
        return false;
    }
    const size_t length = std::strlen(name);
    // The terminator needs a byte too, so 63 characters is the longest name that fits.
    if (length >= kBuiltinNameSize) {
        // Cutting the name would bind a different one.
        DebugConsole().Output("Builtin_Register: \"%s\" is longer than %d characters and is not registered\n",
                              name, kBuiltinNameSize - 1);
        return false;
    }
    BuiltinTable& table = g_BuiltinTable;
    if (table.count >= table.capacity) {
        const int32_t capacity = table.capacity + kGrowth;
        auto* entries = static_cast<BuiltinFunction*>(
            MemoryManager::ReAlloc(table.entries, sizeof(BuiltinFunction) * capacity, __FILE__, __LINE__));
        // The result is held apart from table.entries until it is known to be good, so a failed
        // growth leaves the existing entries usable.
        if (!entries) {
            DebugConsole().Output("Builtin_Register: no memory for \"%s\", not registered\n", name);
            return false;
        }
        table.entries = entries;
        table.capacity = capacity;
    }
    BuiltinFunction& entry = table.entries[table.count];
    // Zeroing the whole field supplies the terminator that the copy below leaves out.
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, name, length);
    entry.handler = handler;
    entry.argumentCount = argument_count;
    entry.reserved = -1;
    ++table.count;
    return true;
}

void Builtin_ReplaceHandler(const char* name, BuiltinHandler handler) {
    if (!name) return;
    // The entry keeps its place, so ids already handed out reach the new handler on their next
    // call.
    if (BuiltinFunction* entry = FindEntry(name)) entry->handler = handler;
}

bool Builtin_FindId(const char* name, int32_t* id) {
    *id = -1;
    if (!name || !*name) return false;
    // A script shadows an extension function of the same name, and both shadow a built-in.
    if (const int script = Script_Find(name); script >= 0) {
        *id = kFirstScriptId + script;
        return true;
    }
    // Extension function 7 is returned as 500007.
    if (const int function = Extension_FindFunctionId(name); function >= 0) {
        *id = kFirstExtensionFunctionId + function;
        return true;
    }
    if (const BuiltinFunction* entry = FindEntry(name)) {
        *id = static_cast<int32_t>(entry - g_BuiltinTable.entries);
        return true;
    }
    return false;
}

bool Builtin_GetById(int32_t id, BuiltinFunction** entry, BuiltinHandler* handler, int32_t* argument_count) {
    if (id < 0 || id >= g_BuiltinTable.count) return false;
    BuiltinFunction& found = g_BuiltinTable.entries[id];
    if (entry) *entry = &found;
    if (handler) *handler = found.handler;
    if (argument_count) *argument_count = found.argumentCount;
    return true;
}

int32_t Builtin_GetArgCount(int32_t id) {
    // The highest range is tested first, because an id from 500000 up would also pass the script
    // test below.
    if (id >= kFirstExtensionFunctionId) return Extension_GetArgumentCount(id - kFirstExtensionFunctionId);
    if (id >= kFirstScriptId) return -1;
    if (id < 0 || id >= g_BuiltinTable.count) return -100;
    return g_BuiltinTable.entries[id].argumentCount;
}

void Builtin_ClearTable() {
    MemoryManager::Free(g_BuiltinTable.entries);
    g_BuiltinTable = {nullptr, 0, 0};
}
