// The script built-ins of stacks, queues, lists and maps. Each reads its arguments, then checks
// the id ("Data structure with index does not exist."), then calls one container operation.
// InitDSFunctions (ds_ids.h) registers them with the rest of the ds_* family.
#pragma once

#include "core/object_base.h"

// The handler behind the ds_* names whose family has not landed yet: reports the running
// built-in's name as not yet available.
void F_DsNotYetAvailable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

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

#undef TESSEL_DS_HANDLER
