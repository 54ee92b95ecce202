// The script built-ins of stacks, queues, lists, maps, priority queues and grids. Each reads its
// arguments, then checks the id ("Data structure with index does not exist."), then calls one
// container operation. InitDSFunctions (ds_ids.h) registers them with the rest of the ds_* family;
// the secure-map built-ins are in ds_secure_map.h.
#pragma once

#include "core/object_base.h"

#define TESSEL_DS_HANDLER(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

TESSEL_DS_HANDLER(F_DsStackCreate);
TESSEL_DS_HANDLER(F_DsStackDestroy);
TESSEL_DS_HANDLER(F_DsStackClear);
TESSEL_DS_HANDLER(F_DsStackCopy);
TESSEL_DS_HANDLER(F_DsStackSize);
TESSEL_DS_HANDLER(F_DsStackEmpty);
TESSEL_DS_HANDLER(F_DsStackPush);
TESSEL_DS_HANDLER(F_DsStackPop);
TESSEL_DS_HANDLER(F_DsStackTop);
TESSEL_DS_HANDLER(F_DsStackWrite);
TESSEL_DS_HANDLER(F_DsStackRead);

TESSEL_DS_HANDLER(F_DsQueueCreate);
TESSEL_DS_HANDLER(F_DsQueueDestroy);
TESSEL_DS_HANDLER(F_DsQueueClear);
TESSEL_DS_HANDLER(F_DsQueueCopy);
TESSEL_DS_HANDLER(F_DsQueueSize);
TESSEL_DS_HANDLER(F_DsQueueEmpty);
TESSEL_DS_HANDLER(F_DsQueueEnqueue);
TESSEL_DS_HANDLER(F_DsQueueDequeue);
TESSEL_DS_HANDLER(F_DsQueueHead);
TESSEL_DS_HANDLER(F_DsQueueTail);
TESSEL_DS_HANDLER(F_DsQueueWrite);
TESSEL_DS_HANDLER(F_DsQueueRead);

// ds_list_create and ds_list_clear hold "DsMutex"; the other list built-ins run on the main
// thread without it.
TESSEL_DS_HANDLER(F_DsListCreate);
TESSEL_DS_HANDLER(F_DsListDestroy);
TESSEL_DS_HANDLER(F_DsListClear);
TESSEL_DS_HANDLER(F_DsListCopy);
TESSEL_DS_HANDLER(F_DsListSize);
TESSEL_DS_HANDLER(F_DsListEmpty);
TESSEL_DS_HANDLER(F_DsListAdd);
TESSEL_DS_HANDLER(F_DsListInsert);
TESSEL_DS_HANDLER(F_DsListReplace);
TESSEL_DS_HANDLER(F_DsListDelete);
TESSEL_DS_HANDLER(F_DsListFindIndex);
TESSEL_DS_HANDLER(F_DsListFindValue);
TESSEL_DS_HANDLER(F_DsListIsMap);
TESSEL_DS_HANDLER(F_DsListIsList);
TESSEL_DS_HANDLER(F_DsListMarkAsList);
TESSEL_DS_HANDLER(F_DsListMarkAsMap);
TESSEL_DS_HANDLER(F_DsListSort);
TESSEL_DS_HANDLER(F_DsListShuffle);
TESSEL_DS_HANDLER(F_DsListWrite);
TESSEL_DS_HANDLER(F_DsListRead);
TESSEL_DS_HANDLER(F_DsListSet);
TESSEL_DS_HANDLER(F_DsListSetPost);
TESSEL_DS_HANDLER(F_DsListSetPre);

// Every map built-in holds "DsMutex" from before it reads its arguments until it returns.
TESSEL_DS_HANDLER(F_DsMapCreate);
TESSEL_DS_HANDLER(F_DsMapDestroy);
TESSEL_DS_HANDLER(F_DsMapClear);
TESSEL_DS_HANDLER(F_DsMapCopy);
TESSEL_DS_HANDLER(F_DsMapSize);
TESSEL_DS_HANDLER(F_DsMapEmpty);
TESSEL_DS_HANDLER(F_DsMapAdd);
TESSEL_DS_HANDLER(F_DsMapSet);
TESSEL_DS_HANDLER(F_DsMapSetPre);
TESSEL_DS_HANDLER(F_DsMapSetPost);
TESSEL_DS_HANDLER(F_DsMapAddList);
TESSEL_DS_HANDLER(F_DsMapAddMap);
TESSEL_DS_HANDLER(F_DsMapReplace);
TESSEL_DS_HANDLER(F_DsMapReplaceList);
TESSEL_DS_HANDLER(F_DsMapReplaceMap);
TESSEL_DS_HANDLER(F_DsMapDelete);
TESSEL_DS_HANDLER(F_DsMapExists);
TESSEL_DS_HANDLER(F_DsMapKeysToArray);
TESSEL_DS_HANDLER(F_DsMapValuesToArray);
TESSEL_DS_HANDLER(F_DsMapFindValue);
TESSEL_DS_HANDLER(F_DsMapIsMap);
TESSEL_DS_HANDLER(F_DsMapIsList);
TESSEL_DS_HANDLER(F_DsMapFindPrevious);
TESSEL_DS_HANDLER(F_DsMapFindNext);
TESSEL_DS_HANDLER(F_DsMapFindFirst);
TESSEL_DS_HANDLER(F_DsMapFindLast);
TESSEL_DS_HANDLER(F_DsMapWrite);
TESSEL_DS_HANDLER(F_DsMapRead);

// Priority queues (ds_priority_builtins.cpp). They run on the main thread without a lock.
TESSEL_DS_HANDLER(F_DsPriorityCreate);
TESSEL_DS_HANDLER(F_DsPriorityDestroy);
TESSEL_DS_HANDLER(F_DsPriorityClear);
TESSEL_DS_HANDLER(F_DsPriorityCopy);
TESSEL_DS_HANDLER(F_DsPrioritySize);
TESSEL_DS_HANDLER(F_DsPriorityEmpty);
TESSEL_DS_HANDLER(F_DsPriorityAdd);
TESSEL_DS_HANDLER(F_DsPriorityChangePriority);
TESSEL_DS_HANDLER(F_DsPriorityFindPriority);
TESSEL_DS_HANDLER(F_DsPriorityDeleteValue);
TESSEL_DS_HANDLER(F_DsPriorityDeleteMin);
TESSEL_DS_HANDLER(F_DsPriorityFindMin);
TESSEL_DS_HANDLER(F_DsPriorityDeleteMax);
TESSEL_DS_HANDLER(F_DsPriorityFindMax);
TESSEL_DS_HANDLER(F_DsPriorityWrite);
// The legacy flag is read as a boolean (a real above 0.5), unlike the other _read built-ins.
TESSEL_DS_HANDLER(F_DsPriorityRead);

// Grids (ds_grid_builtins.cpp), main thread only. ds_grid_set and ds_grid_get have a checking
// form (registered first) and a fast one; DsGrid_SelectAccessors (core/hooks.h) swaps them.
TESSEL_DS_HANDLER(F_DsGridCreate);
TESSEL_DS_HANDLER(F_DsGridDestroy);
TESSEL_DS_HANDLER(F_DsGridCopy);
TESSEL_DS_HANDLER(F_DsGridResize);
TESSEL_DS_HANDLER(F_DsGridWidth);
TESSEL_DS_HANDLER(F_DsGridHeight);
TESSEL_DS_HANDLER(F_DsGridClear);
// Checking: the id message for a dead id; a cell outside the grid writes "Grid %d, index out of
// bounds writing [%d,%d] - size is [%d,%d]\n" on the debug console and changes nothing.
TESSEL_DS_HANDLER(F_DsGridSet);
// Fast: one id lookup and one unsigned bounds compare. A dead id or an outside cell changes
// nothing and writes the console line (a dead id as size [0,0]), so no script can write outside
// the cells.
TESSEL_DS_HANDLER(F_DsGridSetUnchecked);
TESSEL_DS_HANDLER(F_DsGridSetPre);
TESSEL_DS_HANDLER(F_DsGridSetPost);
TESSEL_DS_HANDLER(F_DsGridAdd);
TESSEL_DS_HANDLER(F_DsGridMultiply);
TESSEL_DS_HANDLER(F_DsGridSetRegion);
TESSEL_DS_HANDLER(F_DsGridAddRegion);
TESSEL_DS_HANDLER(F_DsGridMultiplyRegion);
TESSEL_DS_HANDLER(F_DsGridSetDisk);
TESSEL_DS_HANDLER(F_DsGridAddDisk);
TESSEL_DS_HANDLER(F_DsGridMultiplyDisk);
TESSEL_DS_HANDLER(F_DsGridSetGridRegion);
TESSEL_DS_HANDLER(F_DsGridAddGridRegion);
TESSEL_DS_HANDLER(F_DsGridMultiplyGridRegion);
// Checking and fast forms as for ds_grid_set, with the "reading" line; an outside cell or a dead
// id gives undefined.
TESSEL_DS_HANDLER(F_DsGridGet);
TESSEL_DS_HANDLER(F_DsGridGetUnchecked);
TESSEL_DS_HANDLER(F_DsGridGetSum);
TESSEL_DS_HANDLER(F_DsGridGetMax);
TESSEL_DS_HANDLER(F_DsGridGetMin);
TESSEL_DS_HANDLER(F_DsGridGetMean);
TESSEL_DS_HANDLER(F_DsGridGetDiskSum);
TESSEL_DS_HANDLER(F_DsGridGetDiskMax);
TESSEL_DS_HANDLER(F_DsGridGetDiskMin);
TESSEL_DS_HANDLER(F_DsGridGetDiskMean);
TESSEL_DS_HANDLER(F_DsGridValueExists);
TESSEL_DS_HANDLER(F_DsGridValueX);
TESSEL_DS_HANDLER(F_DsGridValueY);
TESSEL_DS_HANDLER(F_DsGridValueDiskExists);
TESSEL_DS_HANDLER(F_DsGridValueDiskX);
TESSEL_DS_HANDLER(F_DsGridValueDiskY);
TESSEL_DS_HANDLER(F_DsGridShuffle);
TESSEL_DS_HANDLER(F_DsGridWrite);
TESSEL_DS_HANDLER(F_DsGridRead);
TESSEL_DS_HANDLER(F_DsGridSort);

#undef TESSEL_DS_HANDLER
