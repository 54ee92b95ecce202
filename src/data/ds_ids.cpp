/*
 * Looks up, counts and destroys containers through the id tables. Small templates do the shared
 * work, and the public functions pick the table they run on. The list and map calls take the lock,
 * since other threads share those tables; DsId_IsLive leaves that to its caller. Shutdown walks
 * the same tables and relies on ids that are already freed being skipped.
 */
#include "data/ds_ids.h"

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_grid.h"
#include "data/ds_id_table.h"
#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "data/hooks.h"

namespace {

// With five ids handed out and two of them freed, this returns 3 and sets `count` to 5; `count`
// may be null.
template <typename T>
int CountLive(const DsIdTable<T>& table, int* count) {
    int live = 0;
    for (int32_t id = 0; id < table.Count(); ++id) live += table.Slots()[id] != nullptr;
    if (count) *count = table.Count();
    return live;
}

// The array is the table's own, and a Reserve that grows the table may move it, so a caller must
// not keep it across new ids.
template <typename T>
T** GetTable(const DsIdTable<T>& table, int* count) {
    if (count) *count = table.Count();
    return table.Slots();
}

template <typename T>
void DeleteAll(DsIdTable<T>& table) {
    for (int32_t id = 0; id < table.Count(); ++id) {
        T* container = table.Get(id);
        if (!container) continue;
        // Freed before the delete, so the id already reads as dead while the destructor runs.
        table.Release(id);
        delete container;
    }
}

}  // namespace

int DsStack_Create() {
    auto* stack = new CDS_Stack();
    const int32_t id = DsStackTable().Add(stack);
    if (id < 0) delete stack;
    return id;
}

// The id stays 64 bits wide down to the range check, so 4294967296 is refused instead of wrapping
// to id 0.
bool DsId_IsLive(int32_t kind, int64_t id) {
    switch (kind) {
        case kDsKindMap:
            return DsMapIdTable().Get(id) != nullptr;
        case kDsKindList:
            return DsListTable().Get(id) != nullptr;
        case kDsKindStack:
            return DsStackTable().Get(id) != nullptr;
        case kDsKindQueue:
            return DsQueueTable().Get(id) != nullptr;
        case kDsKindGrid:
            return DsGridTable().Get(id) != nullptr;
        case kDsKindPriority:
            return DsPriorityTable().Get(id) != nullptr;
        default:
            return false;
    }
}

CDS_List* DsList_Get(int id) {
    CDS_List* list;
    {
        DsLockScope lock;
        list = DsListTable().Get(id);
    }
    if (!list) Runtime_Error("Data structure with index does not exist.");
    return list;
}

void DsList_Destroy(int id) {
    DsLockScope lock;
    CDS_List* list = DsListTable().Get(id);
    if (!list || list->BeingDestroyed()) return;
    // The id is released last. A cycle of nested lists that leads back here finds the list still
    // in its slot, sees BeingDestroyed and returns, so the list is deleted once.
    delete list;
    DsListTable().Release(id);
}

int DsStack_CountLive(int* count) {
    return CountLive(DsStackTable(), count);
}
int DsQueue_CountLive(int* count) {
    return CountLive(DsQueueTable(), count);
}
int DsList_CountLive(int* count) {
    DsLockScope lock;
    return CountLive(DsListTable(), count);
}
int DsMap_CountLive(int* count) {
    DsLockScope lock;
    return CountLive(DsMapIdTable(), count);
}
int DsPriority_CountLive(int* count) {
    return CountLive(DsPriorityTable(), count);
}
int DsGrid_CountLive(int* count) {
    return CountLive(DsGridTable(), count);
}

CDS_Stack** DsStack_GetTable(int* count) {
    return GetTable(DsStackTable(), count);
}
CDS_Queue** DsQueue_GetTable(int* count) {
    return GetTable(DsQueueTable(), count);
}
CDS_Priority** DsPriority_GetTable(int* count) {
    return GetTable(DsPriorityTable(), count);
}
CDS_Grid** DsGrid_GetTable(int* count) {
    return GetTable(DsGridTable(), count);
}

void DS_DestroyAll() {
    // Held for the whole teardown and taken again inside DsList_Destroy, so the lock must allow
    // re-entry by its own thread.
    DsLockScope lock;
    for (int32_t id = 0; id < DsMapIdTable().Count(); ++id) DsMap_Destroy(id);
    for (int32_t id = 0; id < DsListTable().Count(); ++id) DsList_Destroy(id);
    DeleteAll(DsStackTable());
    DeleteAll(DsQueueTable());
    DeleteAll(DsGridTable());
    DeleteAll(DsPriorityTable());
    Net_ForgetAsyncLoadMap();
}

void F_DsSetPrecision(RValue&, CInstance*, CInstance*, int, RValue* args) {
    DS_SetPrecision(Arg_GetReal(args, 0));
}

void F_DsExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    DsLockScope lock;
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t kind = Arg_GetInt32(args, 1);
    result = RValue_Real(DsId_IsLive(kind, id) ? 1.0 : 0.0);
}
