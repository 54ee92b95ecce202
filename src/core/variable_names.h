// Variable names and their ids: struct members and instance variables are addressed by id.
// Interim, until the variable-name tables land: one plain name -> id map, ids counting from 100000,
// no built-in variables and no game-data layouts; names of ids are found by a walk of the map.
#pragma once

#include <cstdint>

// The id of a name, -1 when it has none.
int32_t Variable_FindSlot(const char* name);
// The id of a name, giving it the next free id when it has none.
int32_t Variable_FindOrAddSlot(const char* name);
// The name of an id: "<unknown built-in variable>" below 100000, "<unknown variable>" for an id
// nobody has.
const char* Variable_GetName(int32_t id);
// The number of instance-variable names: the slot count new structs are made with.
int32_t Variable_InstanceNameCount();
