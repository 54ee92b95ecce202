// The script layer that every ds_* built-in shares: creation into the id tables, the id check,
// the table accessors through which other subsystems reach the containers, the two common
// built-ins and the end of every container at shutdown.
#pragma once

#include <cstdint>

#include "core/object_base.h"

class CDS_List;
class CDS_Stack;
class CDS_Queue;
class CDS_Grid;
class CDS_Priority;

// A new empty stack in a new stack id (main thread, no lock). Grids are made by the core's
// DsGrid_Create (core/hooks.h), which this module serves.
int DsStack_Create();

// True when `id` is live in the table of DsKind `kind`; false for any kind outside 1 to 6. The
// caller holds "DsMutex" for maps and lists.
bool DsId_IsLive(int32_t kind, int64_t id);

// Under "DsMutex": the list of a live id; otherwise "Data structure with index does not exist."
// and null.
CDS_List* DsList_Get(int id);
// Destroys the list of a live id (with its nested containers) and frees the id; a freed or
// unknown id is silently ignored.
void DsList_Destroy(int id);

// The number of live ids of a kind; `count` receives the table's count (ids handed out so far).
int DsStack_CountLive(int* count);
int DsQueue_CountLive(int* count);
int DsList_CountLive(int* count);
int DsMap_CountLive(int* count);
int DsPriority_CountLive(int* count);
int DsGrid_CountLive(int* count);

// The slots of a kind (null entries are freed ids); `count` receives the table's count.
CDS_Stack** DsStack_GetTable(int* count);
CDS_Queue** DsQueue_GetTable(int* count);
CDS_Priority** DsPriority_GetTable(int* count);
CDS_Grid** DsGrid_GetTable(int* count);

// At shutdown, under "DsMutex": destroys every map (with the containers it nests), then every
// list, then deletes every stack, queue, grid and priority queue and nulls its slot. The counts
// stay. The map id async_load names is forgotten (Net_ForgetAsyncLoadMap, data/hooks.h).
void DS_DestroyAll();

// ds_set_precision(x): DsPrecision := |x|.
void F_DsSetPrecision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// ds_exists(id, kind): under "DsMutex", 1 for a live id of the kind, else 0, silently.
void F_DsExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the 136 ds_* built-ins (ds_builtins.cpp): ds_set_precision and ds_exists, then the
// stack, queue, list, map, priority and grid families.
void InitDSFunctions();
