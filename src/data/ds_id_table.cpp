#include "data/ds_id_table.h"

#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"

DsIdTable<CDS_List>& DsListTable() {
    static DsIdTable<CDS_List> table;
    return table;
}

DsIdTable<CDS_Map>& DsMapIdTable() {
    static DsIdTable<CDS_Map> table;
    return table;
}

DsIdTable<CDS_Stack>& DsStackTable() {
    static DsIdTable<CDS_Stack> table;
    return table;
}

DsIdTable<CDS_Queue>& DsQueueTable() {
    static DsIdTable<CDS_Queue> table;
    return table;
}

DsIdTable<CDS_Grid>& DsGridTable() {
    static DsIdTable<CDS_Grid> table;
    return table;
}

DsIdTable<CDS_Priority>& DsPriorityTable() {
    static DsIdTable<CDS_Priority> table;
    return table;
}

int32_t DsList_ReserveSlot() {
    return DsListTable().Reserve();
}

int32_t DsMap_ReserveSlot() {
    DsLockScope lock;
    return DsMapIdTable().Reserve();
}
