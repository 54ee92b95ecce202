// The object container: the one object (held by the global object under "ObjectContainer") whose
// set pins every object the engine keeps outside script values; marking it marks them all.
#pragma once

#include "core/gc_roots.h"
#include "core/object_base.h"

class GCObjectContainer : public HbObjectBase {
public:
    GCObjectContainer();
    ~GCObjectContainer() override;

    bool GCMark(uint32_t* mark_bits, int32_t bit_count) override;
    void Release(bool clear_map) override;
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;

    RememberedSet* m_objects;
};
