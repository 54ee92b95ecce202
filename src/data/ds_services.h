// The C-level services through which event builders, compiled game code and native extensions
// create and fill maps and lists by id. The direct map adders hold "DsMutex" for the whole call,
// add the entry only when the key is absent and return whether they added it.
//
// A script error can only unwind on the main thread (Thread_IsMainThread). Off it, a service that
// would report one writes "<service>: <message>" on the debug console instead and gives its
// failure result (nothing changed, 0 or null).
#pragma once

#include <cstdint>

#include "core/rvalue.h"

// For compiled game code: a dead id reports "Data structure with index %d, does not exist".
bool DsMap_AddValue(int map_id, const RValue* key, const RValue* value);

// These run on any thread (event builders, extensions), so a dead id gives false without a
// message: a script error could not unwind there. Key and value texts are copied.
bool DsMap_AddReal(int map_id, const char* key, double value);
bool DsMap_AddInt64(int map_id, const char* key, int64_t value);
bool DsMap_AddRValue(int map_id, const char* key, const RValue* value);
bool DsMap_AddString(int map_id, const char* key, const char* value);
bool DsMap_AddRealKeyReal(int map_id, double key, double value);
// The value text comes before the numeric key.
bool DsMap_AddRealKeyString(int map_id, const char* value, double key);

// Services that run the handler of a built-in, so they check and report as it does. A returned
// id is -1 when none could be had. The map services, DsList_Create and DsList_Clear hold
// "DsMutex" and may be called from any thread.
int DsMap_Create();
void DsMap_Clear(int map_id);
void DsMap_PutInt(int map_id, const char* key, int value);
void DsMap_PutReal(int map_id, const char* key, double value);
void DsMap_PutInt64(int map_id, const char* key, int64_t value);
void DsMap_PutString(int map_id, const char* key, const char* value);
void DsMap_PutPtr(int map_id, const char* key, void* value);
void DsMap_PutValue(int map_id, const char* key, const RValue* value);
// ds_map_add_list: a dead list reports "Invalid list index for value" and adds nothing.
void DsMap_AddList(int map_id, const char* key, int list_id);
int DsList_Create();
void DsList_Clear(int list_id);
// The entry's own text when it is a string, else null; valid only until that entry changes.
const char* DsList_GetString(int list_id, int position);
// The entry's number; 0 when there is no entry or it holds no number.
double DsList_GetReal(int list_id, int position);

// Main thread only, without the lock: a dead id reports "Data structure with index does not
// exist." and changes nothing.
void DsList_AddInt(int list_id, int value);
void DsList_AddReal(int list_id, double value);
void DsList_AddString(int list_id, const char* value);
int DsList_Size(int list_id);
// Handed to extensions, so under "DsMutex" and callable from any thread.
void DsList_AddInt64(int list_id, int64_t value);
// Under one hold of "DsMutex": appends the map id and marks the new last entry as a nested map.
void DsList_AddMap(int list_id, int map_id);
// values[0] is the stack id; values[1 .. count-1] are pushed in order.
void DsStack_PushArgs(int count, const RValue* const* values);
// The top value, left in place; for an empty stack one shared undefined value; null for a dead id.
RValue* DsStack_Top(int stack_id);

// Pixels of 4 bytes, width x rows of them contiguous; nothing for a width or row count below 1.
void Pixels_SetOpaque(uint8_t* pixels, int width, int rows);
void Pixels_SwapRedBlue(uint8_t* pixels, int width, int rows);
