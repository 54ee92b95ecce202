#include "draw/nine_slice.h"

#include "core/gc_roots.h"
#include "core/rvalue.h"

CNineSliceData::CNineSliceData() : HbObjectBase(0, kValueUnset) {
    m_kind = kObjectContainer;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
}

void CNineSliceData::Draw(uint32_t, int32_t frame, CSprite*, bool top_left, float x, float y, float width,
                          float height, float, float) {
    ++m_drawCount;
    m_lastDraw = {frame, top_left, x, y, width, height};
    m_changed = false;
}
