// The built-in function table: every native script function, registered by name at start-up by
// its family and called by id afterwards. Callable ids share one space: 0 .. 99999 index this
// table, 100000 + k names compiled script k, 500000 + k native extension function k.
#pragma once

#include <cstdint>

#include "core/object_base.h"

constexpr int32_t kFirstScriptId = 100000;
constexpr int32_t kFirstExtensionFunctionId = 500000;
// Names are stored in a field of this size, terminator included.
constexpr int kBuiltinNameSize = 64;

struct BuiltinFunction {
    char name[kBuiltinNameSize];
    BuiltinHandler handler;
    int32_t argumentCount;  // -1: any number
    int32_t reserved;       // always -1
};

// Entries are only appended; an entry's index is its id. Entry addresses change when the table
// grows, ids never do.
struct BuiltinTable {
    BuiltinFunction* entries;
    int32_t count;
    int32_t capacity;
};
extern BuiltinTable g_BuiltinTable;

// Appends {name, handler, argument count}, growing the table by 500 entries when it is full. A
// name registered twice gets a second entry that no lookup reaches. A name of 64 characters or
// more does not fit and is refused with a line on the debug console, as is one the table cannot
// grow for. True when the entry was added.
bool Builtin_Register(const char* name, BuiltinHandler handler, int32_t argument_count);
// Puts `handler` behind the first entry of that name; nothing when there is none.
void Builtin_ReplaceHandler(const char* name, BuiltinHandler handler);
// The callable id of a name: a compiled script of exactly that name, else a native extension
// function, else the first table entry. False with id -1 when none (or for a null or empty name).
bool Builtin_FindId(const char* name, int32_t* id);
// The entry, handler and argument count of table id `id` (any output may be null). For an id
// outside the table the outputs are left as they were and the answer is false.
bool Builtin_GetById(int32_t id, BuiltinFunction** entry, BuiltinHandler* handler, int32_t* argument_count);
// The argument count of any callable id: the extension function's for ids from 500000 (-100 when
// there is none), -1 for scripts, -100 for ids outside the table.
int32_t Builtin_GetArgCount(int32_t id);
// Frees the table; count and capacity become 0.
void Builtin_ClearTable();
