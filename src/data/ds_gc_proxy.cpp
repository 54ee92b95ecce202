/*
 * Lets the collector reach the values inside a container through an object that it marks in the
 * container's place. A store or a text load creates the proxy, GCMark passes each new mark on
 * according to the container kind, and detaching cuts the link to the container, after which the
 * proxy waits to be released.
 */
#include "data/ds_gc_proxy.h"

#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"

DS_GCProxy::DS_GCProxy(int32_t ds_kind, void* container)
    : HbObjectBase(0, kValueUnset), m_dsKind(ds_kind), m_container(container) {
    m_kind = kObjectContainer;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    // A negative slot is kept out of the generation's list; the proxy still becomes a global
    // object below.
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
    GC_AddGlobalObject(this);
}

bool DS_GCProxy::GCMark(uint32_t* mark_bits, int32_t bit_count) {
    // An already marked proxy stops here, so its container is not walked a second time.
    if (!HbObjectBase::GCMark(mark_bits, bit_count)) return false;
    switch (m_dsKind) {
        case kDsKindMap:
            static_cast<const CDS_Map*>(m_container)->MarkHeld();
            break;
        case kDsKindList:
            static_cast<const CDS_List*>(m_container)->MarkHeld();
            break;
        case kDsKindStack:
            static_cast<const CDS_Stack*>(m_container)->MarkHeld();
            break;
        case kDsKindQueue:
            static_cast<const CDS_Queue*>(m_container)->MarkHeld();
            break;
        case kDsKindGrid:
            static_cast<const CDS_Grid*>(m_container)->MarkHeld();
            break;
        case kDsKindPriority:
            static_cast<const CDS_Priority*>(m_container)->MarkHeld();
            break;
        default:  // detached
            break;
    }
    return true;
}

void DS_GCProxy::Release(bool clear_map) {
    FreeContents(clear_map, nullptr);
    delete this;
}

void DS_GCProxy::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
    delete this;
}

void DS_GCProxy::Detach() {
    // With the kind changed, a mark that still arrives takes the default branch and leaves the
    // container alone.
    m_dsKind = kDsKindDetached;
    m_container = nullptr;
    GC_RemoveGlobalObject(this);
}

void DsValues_MarkObjects(const RValue* values, int32_t count, uint32_t* mark_bits, int32_t bit_count) {
    for (int32_t i = 0; i < count; ++i)
        if (DsValue_HoldsObject(values[i]) && values[i].obj) values[i].obj->GCMark(mark_bits, bit_count);
}

void DsProxy_Detach(DS_GCProxy** proxy) {
    if (!*proxy) return;
    (*proxy)->Detach();
    *proxy = nullptr;
}

// An earlier proxy must be detached first, because the pointer is overwritten without a look.
void DsProxy_AttachForValues(DS_GCProxy** proxy, int32_t ds_kind, void* container, const RValue* values,
                             int32_t count) {
    *proxy = new DS_GCProxy(ds_kind, container);
    for (int32_t i = 0; i < count; ++i)
        if (DsValue_HoldsObject(values[i])) GC_WriteBarrier(*proxy, values[i].obj);
}
