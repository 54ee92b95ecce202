/*
 * Fills the function-pointer hooks of the core, graphics, skeleton, input and audio code, so that
 * they reach containers and buffers without calling this folder by name. Where the signatures
 * match, a hook points straight at a data function; the others get small lambdas that turn text
 * and numbers into script values and adapt the results. Data_InstallHooks is the one entry point
 * and installs the skeleton hooks as part of its run; a hook must not be called before it has been
 * set here.
 */
#include "data/data_install.h"

#include "audio/hooks.h"
#include "core/hooks.h"
#include "data/buffer_table.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_grid.h"
#include "data/ds_ids.h"
#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/value_compare.h"
#include "gfx/hooks.h"
#include "input/hooks.h"

namespace {

// What skeleton sprites and instances fill: slot lists, bone maps and animation-event maps.
void Data_InstallSkeletonHooks() {
    Skeleton_DsLock = DS_Lock;
    Skeleton_DsUnlock = DS_Unlock;
    Skeleton_CreateMapWithPairs = DsMap_CreateWithPairs;
    // Static, so the lambdas below can use it without a capture; a lambda with a capture would not
    // convert to a plain function pointer.
    static constexpr auto list_add = [](int32_t id, const RValue& value) {
        // Held over both the check and the use, so code taking the same lock cannot destroy the
        // list between them.
        DsLockScope lock;
        if (!DsId_IsLive(kDsKindList, id)) return false;
        DsList_Get(id)->Add(value);
        return true;
    };
    Skeleton_ListAddString = [](int32_t id, const char* text) {
        RValue value = RValue_Undefined();
        RValue_InitString(&value, text ? text : "");
        const bool added = list_add(id, value);
        // Freed whether or not the list was live, so a dead id does not leak the string.
        RValue_Free(&value);
        return added;
    };
    Skeleton_ListAddReal = [](int32_t id, double real) { return list_add(id, RValue_Real(real)); };
    Skeleton_ListExists = [](int32_t id) {
        DsLockScope lock;
        return DsId_IsLive(kDsKindList, id);
    };
    Skeleton_ListClear = [](int32_t id) {
        DsLockScope lock;
        if (DsId_IsLive(kDsKindList, id)) DsList_Get(id)->Clear();
    };
    Skeleton_MapExists = [](int32_t id) { return DsMap_Get(id) != nullptr; };
    Skeleton_MapClear = [](int32_t id) {
        if (CDS_Map* map = DsMap_Get(id)) map->Clear();
    };
    static constexpr auto map_set = [](int32_t id, const char* key, const RValue& value) {
        CDS_Map* map = DsMap_Get(id);
        if (!map) return;
        // The key is made only once the map is found, so the early return has nothing to free.
        RValue k = RValue_Undefined();
        RValue_InitString(&k, key);
        map->Replace(k, value);
        RValue_Free(&k);
    };
    Skeleton_MapSetReal = [](int32_t id, const char* key, double real) {
        map_set(id, key, RValue_Real(real));
    };
    Skeleton_MapSetString = [](int32_t id, const char* key, const char* text) {
        RValue value = RValue_Undefined();
        RValue_InitString(&value, text ? text : "");
        map_set(id, key, value);
        RValue_Free(&value);
    };
    Skeleton_MapFindReal = [](int32_t id, const char* key, double* real) {
        const CDS_Map* map = DsMap_Get(id);
        if (!map) return false;
        RValue k = RValue_Undefined();
        RValue_InitString(&k, key);
        const DsMapEntry* entry = map->Find(k);
        // Freed before the entry is judged, so the returns below need no cleanup of their own.
        RValue_Free(&k);
        if (!entry) return false;
        // Only numbers: a text under a bone key must not raise a script error.
        const uint32_t kind = entry->value.Kind();
        // On a false return *real is untouched, so a default the caller put there survives a
        // missing map, a missing key or a text value.
        if (kind != kValueNumber && kind != kValueInt32 && kind != kValueInt64 && kind != kValueBool)
            return false;
        *real = RValue_NumericPayload(&entry->value);
        return true;
    };
    Skeleton_MapDestroy = DsMap_Destroy;
}

}  // namespace

void Data_InstallHooks() {
    RValue_Compare = Value_CompareSlow;
    DsGrid_Create = DsGridService_Create;
    DsGrid_SetCellText = DsGridService_SetCellText;
    DsGrid_Destroy = DsGridService_Destroy;
    DsGrid_GetSize = DsGridService_GetSize;
    DsGrid_GetCellText = DsGridService_GetCellText;
    DsGrid_SelectAccessors = DsGridService_SelectAccessors;
    Gfx_BufferGet = Buffer_Get;
    Gfx_BufferCreate = Buffer_Create;
    Gfx_BufferFree = Buffer_Free;
    Gfx_DsLock = DS_Lock;
    Gfx_DsUnlock = DS_Unlock;
    // Zero pairs gives an empty map; the cast only fits its id to the hook's return type.
    Gfx_MapCreate = [] { return static_cast<int32_t>(DsMap_CreateWithPairs(0)); };
    Gfx_MapAddReal = [](int32_t id, const char* key, double value) {
        return DsMap_AddRealChecked(id, key, value) != 0;
    };
    // Context is handed back to visit unchanged, which lets a plain function pointer carry the
    // caller's state. False means there is no such map; an empty one gives true without a visit.
    Gfx_MapForEach = [](int32_t id, void (*visit)(void*, const RValue&, const RValue&), void* context) {
        const CDS_Map* map = DsMap_Get(id);
        if (!map) return false;
        map->ForEach([&](const DsMapEntry& entry) { visit(context, entry.key, entry.value); });
        return true;
    };
    Data_InstallSkeletonHooks();
    Input_CreateMapWithPairs = DsMap_CreateWithPairs;
    Audio_CreateMapWithPairs = DsMap_CreateWithPairs;
    Audio_BufferGet = Buffer_Get;
    // While audio holds a buffer, a free only marks it, so the data stays in memory until the
    // matching release.
    Audio_BufferHold = Buffer_Hold;
    Audio_BufferRelease = Buffer_Release;
    Audio_BufferCreate = Buffer_Create;
    Input_MapAddReal = [](int id, const char* key, double real) {
        return DsMap_AddRealChecked(id, key, real) != 0;
    };
    Input_DestroyMap = DsMap_Destroy;
    Input_BufferCreate = Buffer_Create;
    Input_BufferGet = Buffer_Get;
    Input_BufferFree = Buffer_Free;
}
