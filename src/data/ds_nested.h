// Nested destruction: a list or map entry whose kind word carries kDsMarkMap or kDsMarkList holds
// the id of a nested container, which is destroyed when its holder is cleared. The lookup is by id
// at the time of the clear; a container already being destroyed is skipped, so cycles end. Ids are
// reused lowest first, so a stale mark destroys whatever container holds that id by then: texts and
// JSON trees carry only ids, so this is the rule, not a fault.
#pragma once

#include <cstdint>

#include "core/rvalue.h"
#include "data/ds_gc_proxy.h"

// Sets a flag for the life of a scope and puts the old value back on every way out.
class DsFlagScope {
public:
    DsFlagScope(bool* flag, bool value) : m_flag(flag), m_old(*flag) { *flag = value; }
    ~DsFlagScope() { *m_flag = m_old; }
    DsFlagScope(const DsFlagScope&) = delete;
    DsFlagScope& operator=(const DsFlagScope&) = delete;

private:
    bool* m_flag;
    bool m_old;
};

// True for an entry that names a nested map or list.
inline bool DsNested_IsMarked(const RValue& entry) {
    return (entry.kind & (kDsMarkMap | kDsMarkList)) != 0;
}

// Destroys, deletes and frees the id of the map (bit 31) or list (bit 30 alone) the entry names,
// unless the id is outside its table, freed, or its container is being destroyed already. The
// caller holds "DsMutex". In a destructor a value that does not convert to an id is skipped
// rather than raised, since nothing may be thrown out of a destructor.
void DsNested_Destroy(const RValue& entry, bool in_destructor);
