/*
 * Reserves list and map ids, taking the lock itself only for maps.
 */
#include "data/ds_id_table.h"

#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"

int32_t DsList_ReserveSlot() {
    return DsListTable().Reserve();
}

int32_t DsMap_ReserveSlot() {
    DsLockScope lock;
    return DsMapIdTable().Reserve();
}
