// Variable names and their ids. Once the game data and the compiled code are linked, variables
// and struct members are addressed by id: below 100000 a built-in variable, from 100000 a user
// variable (its index in the user-name list, or in the old layout's list, + 100000). Holds the
// global-name list, the user-name list, the old layout's list, one name -> id map, the
// global-variable flags and the local-variable names of each code entry. Lookups compare the
// names' texts, never only their hashes, so a user name is never taken for a built-in of equal hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RValue;

constexpr int32_t kFirstUserVariableId = 100000;

// The new game-data layout (bytecode version above 14), set by the header reader; it decides
// which list names user-variable ids.
extern bool NewChunkLayout;

// A growable list of owned names; entry index = slot, a null entry is free.
struct VariableNameList {
    int32_t capacity;
    int32_t count;
    int32_t growthStep;
    char** entries;
};
const VariableNameList& Variable_GlobalNames();
const VariableNameList& Variable_UserNames();

// Frees the global-name and user-name lists with their names, allocates them with the given
// capacities and replaces the name map (freeing the old one and its names) by an empty one of 128
// buckets. The maximum local count is kept for Variable_MaxLocals.
void Variable_InitTables(int32_t global_count, int32_t user_count, int32_t max_locals = 0);
// A copy of the name into the first free entry of the global-name list, else appended; its index.
int32_t Variable_AddGlobalName(const char* name);
// How the compiled code's user names go in: a copy of the name at index id - 100000 of both the
// global-name and the user-name list (their counts become at least that index + 1; entries
// skipped stay free), mapped to the id. False for an id below 100000 or without memory.
bool Variable_SetUserName(int32_t id, const char* name);

// New layout: the first equal global name's index, else the name map's id, else the built-in
// variable's index, else the name is appended to the user-name list and mapped to 100000 + k.
// The instance kind and the flag after it are not used.
int32_t Variable_FindOrAddInstance(const char* name, int32_t kind = 0, int32_t unused = 0);
// Old layout: the built-in variable's index, else 100000 + the index of the equal entry of the
// old-layout list, appending the name when there is none. The name map is not touched.
int32_t Variable_FindOrAdd(const char* name);
// Variable_FindOrAdd without the built-in step.
int32_t Variable_FindOrAddName(const char* name);
// The old-layout id of the name, -1 when none; never adds.
int32_t Variable_FindName(const char* name);
// The index of the equal global name, -1 when none.
int32_t Variable_FindGlobal(const char* name);
// Maps a copy of the name to the id, replacing the id of an existing entry of that name.
void Variable_SetSlot(const char* name, int32_t id);
// The id the name map holds for the name, -1 when none (never a built-in variable's index).
int32_t Variable_FindSlot(const char* name);
// The slot id of a property name: the name map's id, else the built-in variable's index, else a
// copy goes into the first free user-name entry below the count (or is appended) and is mapped to
// 100000 + k.
int32_t Variable_FindOrAddSlot(const char* name);
// Changes whenever the name map may give a name another id than before (a name mapped, the
// tables set up again), so that a cache of name -> id can tell a stale entry.
uint32_t Variable_NameMapVersion();
// The built-in variable's index; else, for the instance kinds 0, 1, 2 and 4, the name map's id;
// else -1.
int32_t Variable_FindId(const char* name, int32_t kind);
// The name of an id: a built-in variable's below 100000 ("<unknown built-in variable>" out of
// range), then the user-name list (new layout) or the old-layout list, then the name-map entry
// holding the id; "<unknown variable>" for an id nobody has.
const char* Variable_GetName(int32_t id);
// The number of instance-variable names (the user-name list's count): the slot count new structs
// are made with.
int32_t Variable_InstanceNameCount();
// User ids lie below 100000 + this: the larger of the user-name list's and the old layout's counts.
int32_t Variable_UserIdCount();
// The variable chunk's largest locals count (the slots of a "Locals" struct); 0 without one.
int32_t Variable_MaxLocals();
void Variable_SetMaxLocals(int32_t count);
// value := the real -1, then the index of the asset of that name as a real when there is one.
bool Variable_GetAssetIndex(const char* name, RValue* value);

// Global-variable flags: byte k is 1 when user variable 100000 + k was declared global.
// 10000 zero bytes, replacing any earlier flags.
void Variable_InitGlobalFlags();
// Marks id as global (ids below 100000 are ignored), growing the flags in steps of 1000 bytes.
void Variable_SetGlobalFlag(int32_t id);
bool Variable_IsGlobalVar(int32_t id);
// The flags' length in bytes (0 when there are none).
int32_t Variable_GlobalFlagsLength();
void Variable_FreeGlobalFlags();
// Replaces the flags with a copy of `length` bytes (a loaded game's); 0 leaves none.
void Variable_ReplaceGlobalFlags(const uint8_t* flags, int32_t length);

// The local-variable names of the code entries, from the function chunk.
struct CodeLocals {
    char* codeName;  // null when the entry has none
    int32_t count;
    char** localNames;  // count entries, null for a local without a name
};
struct CodeLocalsTable {
    int32_t count;
    CodeLocals* entries;
};
const CodeLocalsTable& Variable_CodeLocals();
// Reads the code-locals part of a "FUNC" payload: the `length` bytes at file offset `offset` of
// the game-data image. A u32 entry count; per entry a u32 local count n and a u32 code-name
// offset, then n pairs {u32 not used, u32 name offset}; name offsets are file offsets of
// zero-terminated texts, 0 meaning none. On success the table is replaced by copies. A count that
// runs past the part or a name outside the image stops the load: false, `error` (when given) set to
// "FUNC: <what> at offset 0x…", and the table is left as it was.
bool Variable_LoadCodeLocals(const uint8_t* image, size_t image_size, size_t offset, size_t length,
                             std::string* error);
// Frees the code-locals table.
void Variable_FreeCodeLocals();
