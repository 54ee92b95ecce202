/*
 * Enters each sequence object in the collector's slot table and keeps its two stamps, which let
 * IsChangedSince run UpdateCache at most once per serial value.
 */
#include "seq/sequence_object.h"

#include "core/gc_roots.h"

int32_t g_SequenceChangeSerial = 1;

CSequenceBaseClass::CSequenceBaseClass() : HbObjectBase(0, kValueUnset) {
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
    // With the serial at 5, both stamps become 5 and the serial 6, so the first IsChangedSince
    // finds 5 < 6 and runs UpdateCache.
    m_changeStamp = m_cacheStamp = SequenceChangeSerial_Next();
}

CSequenceBaseClass::~CSequenceBaseClass() {
    GCSlotTable_Release(this);
}

bool CSequenceBaseClass::IsChangedSince(int32_t stamp) {
    if (m_cacheStamp < SequenceChangeSerial_Get()) {
        UpdateCache();
        m_cacheStamp = SequenceChangeSerial_Get();
    }
    return m_changeStamp > stamp;
}

void CSequenceBaseClass::MarkChanged() {
    m_changeStamp = SequenceChangeSerial_Next();
}

void CSequenceBaseClass::Release(bool clear_map) {
    ClearWeakRefs();
    FreeContents(clear_map, nullptr);
    delete this;
}

void CSequenceBaseClass::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
    delete this;
}
