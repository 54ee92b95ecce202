// Script arrays: collected objects holding RValue elements. The reference count only decides
// copy-on-write; the collector decides lifetime. The owner is the scope that may write in place.
// Interim, until arrays land: creation, the count and owner operations value copies use, element
// access without bounds check, and destruction.
#pragma once

#include "core/object_base.h"

class RefDynamicArrayOfRValue : public HbObjectBase {
public:
    RefDynamicArrayOfRValue();
    ~RefDynamicArrayOfRValue() override;

    // A new empty array with one reference and no owner.
    static RefDynamicArrayOfRValue* New();

    void Release(bool clear_map) override;

    void IncRef() { ++m_refCount; }
    void DecRef() { --m_refCount; }
    void SetOwnerIfNone() {
        if (m_owner == 0) m_owner = CurrentArrayOwner;
    }
    int32_t Length() const { return m_length; }
    RValue* ElementAt(int32_t i) { return &m_items[i]; }

    int32_t m_refCount = 0;
    uint32_t m_arrayFlags = 0;
    RValue* m_items = nullptr;
    int64_t m_owner = 0;
    int32_t m_length = 0;
};
