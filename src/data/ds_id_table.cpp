#include "data/ds_id_table.h"

#include "data/ds_list.h"

DsIdTable<CDS_List>& DsListTable() {
    static DsIdTable<CDS_List> table;
    return table;
}

int32_t DsList_ReserveSlot() {
    return DsListTable().Reserve();
}
