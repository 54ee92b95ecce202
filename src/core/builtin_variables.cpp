/*
 * Holds the engine variables in a fixed array and finds them by name through a map. The map's keys
 * are the name strings owned by the array entries, so the two are torn down together, map first.
 * BuiltinVar_Init empties both and then registers the instance family before the global one, since
 * the boundary between them is a single count.
 */
#include "core/builtin_variables.h"
#include "core/hooks.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/hash_map.h"
#include "core/memory_manager.h"
#include "core/variable_names.h"

BuiltinVariableRegistry g_BuiltinVariables = {};

namespace {

// Name -> id over the entries' own names (not owned by the map). Names are compared, not only
// hashed, so a user name whose hash equals a built-in's stays a user name.
StringMap* g_names = nullptr;

void FreeEntries() {
    // Goes over the whole array rather than the first count entries, so each slot ends up cleared.
    for (BuiltinVariable& entry : g_BuiltinVariables.entries) {
        MemoryManager::Free(entry.name);
        entry = BuiltinVariable{};
    }
    g_BuiltinVariables.count = 0;
    g_BuiltinVariables.instanceVarCount = 0;
}

}  // namespace

void BuiltinVar_Register(const char* name, BuiltinVarGetter getter, BuiltinVarSetter setter) {
    BuiltinVariableRegistry& registry = g_BuiltinVariables;
    if (registry.count >= kBuiltinVariableMax) {
        ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    if (!name) return;
    char* copy = String_Duplicate(name);
    if (!copy) return;
    if (!g_names) g_names = new StringMap(128);
    const int32_t id = registry.count;
    // A repeated name skips the insert and still takes a new entry, which can then be reached only
    // by id. If the insert fails, the copy is freed and the count stays, so the id is used by the
    // next registration.
    if (!g_names->Find(copy) && !g_names->Insert(copy, id)) {
        MemoryManager::Free(copy);
        return;
    }
    registry.entries[id] = BuiltinVariable{copy, getter, setter, setter != nullptr};
    ++registry.count;
}

int32_t BuiltinVar_Find(const char* name) {
    if (!name || !g_names) return -1;
    const StringMap::Slot* slot = g_names->Find(name);
    return slot ? slot->value : -1;
}

const char* BuiltinVar_GetName(int32_t id) {
    if (id < 0 || id >= g_BuiltinVariables.count) return "<unknown built-in variable>";
    return g_BuiltinVariables.entries[id].name;
}

bool BuiltinVar_Set(CInstance* self, int32_t id, int32_t index, RValue* value) {
    if (id < 0 || id >= g_BuiltinVariables.count) return false;
    const BuiltinVariable& entry = g_BuiltinVariables.entries[id];
    if (!entry.setter) return false;
    return entry.setter(self, index, value);
}

void BuiltinVar_Init() {
    // The map goes before FreeEntries, as its keys point at the names freed there.
    delete g_names;
    g_names = new StringMap(128);
    FreeEntries();
    BuiltinVar_RegisterInstanceVars();
    // Taken between the two families: with 40 instance variables, ids 0 to 39 are instance ones
    // and 40 is the first global.
    g_BuiltinVariables.instanceVarCount = g_BuiltinVariables.count;
    BuiltinVar_RegisterGlobals();
}

void BuiltinVar_Clear() {
    delete g_names;
    g_names = nullptr;
    FreeEntries();
    Variable_FreeGlobalFlags();
}

void BuiltinVar_WriteNames() {
    FILE* file = std::fopen("vnames.txt", "w");
    if (!file) return;
    for (int32_t i = 0; i < g_BuiltinVariables.count; ++i) {
        const BuiltinVariable& entry = g_BuiltinVariables.entries[i];
        std::fprintf(file, "%s%s\n", entry.name, entry.settable ? "" : "*");
    }
    std::fclose(file);
}
