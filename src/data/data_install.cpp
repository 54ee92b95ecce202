#include "data/data_install.h"

#include "audio/hooks.h"
#include "core/hooks.h"
#include "data/buffer_table.h"
#include "data/ds_grid.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/value_compare.h"
#include "gfx/hooks.h"
#include "input/hooks.h"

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
    Gfx_MapCreate = [] { return static_cast<int32_t>(DsMap_CreateWithPairs(0)); };
    Gfx_MapAddReal = [](int32_t id, const char* key, double value) {
        return DsMap_AddRealChecked(id, key, value) != 0;
    };
    Gfx_MapForEach = [](int32_t id, void (*visit)(void*, const RValue&, const RValue&), void* context) {
        const CDS_Map* map = DsMap_Get(id);
        if (!map) return false;
        map->ForEach([&](const DsMapEntry& entry) { visit(context, entry.key, entry.value); });
        return true;
    };
    Input_CreateMapWithPairs = DsMap_CreateWithPairs;
    Audio_CreateMapWithPairs = DsMap_CreateWithPairs;
    Input_MapAddReal = [](int id, const char* key, double real) {
        return DsMap_AddRealChecked(id, key, real) != 0;
    };
    Input_DestroyMap = DsMap_Destroy;
    Input_BufferCreate = Buffer_Create;
    Input_BufferGet = Buffer_Get;
    Input_BufferFree = Buffer_Free;
}
