/*
 * Destroys the container that a marked entry names by id. DsNested_Destroy converts the value,
 * picks the map or list table from the mark and passes both to DestroyIn. Clearing a nested map
 * calls back here for its values, so recursion follows the nesting depth.
 */
#include "data/ds_nested.h"

#include "core/conversions.h"
#include "core/runtime_error.h"
#include "data/ds_id_table.h"
#include "data/ds_list.h"
#include "data/ds_map.h"

namespace {

bool NestedId(const RValue& entry, bool in_destructor, int32_t* id) {
    if (!in_destructor) {
        *id = RValue_ToInt32(&entry);
        return true;
    }
    // Both globals are restored, so a failed conversion leaves an earlier error state as it was.
    const bool suppressed = g_RuntimeErrorsSuppressed;
    const bool flag = g_RuntimeErrorFlag;
    g_RuntimeErrorsSuppressed = true;
    g_RuntimeErrorFlag = false;
    *id = RValue_ToInt32(&entry);
    const bool failed = g_RuntimeErrorFlag;
    g_RuntimeErrorsSuppressed = suppressed;
    g_RuntimeErrorFlag = flag;
    return !failed;
}

}  // namespace

struct DsNestedAccess {
    // Clears the container while it is marked, so a mark naming it again (a cycle) is skipped,
    // then frees its id and deletes it.
    template <typename T>
    static void DestroyIn(DsIdTable<T>& table, int32_t id, bool in_destructor) {
        T* nested = table.Get(id);
        if (!nested || nested->m_destroying) return;
        {
            DsFlagScope destroying(&nested->m_destroying, true);
            nested->ClearEntries(in_destructor);
        }
        // By now the container is empty, so the clear in a map's destructor finds no entries.
        table.Release(id);
        delete nested;
    }
};

void DsNested_Destroy(const RValue& entry, bool in_destructor) {
    if (!DsNested_IsMarked(entry)) return;
    int32_t id = -1;
    if (!NestedId(entry, in_destructor, &id)) return;
    if (entry.kind & kDsMarkMap)
        DsNestedAccess::DestroyIn(DsMapIdTable(), id, in_destructor);
    else
        DsNestedAccess::DestroyIn(DsListTable(), id, in_destructor);
}
