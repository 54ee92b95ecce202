// DS_GCProxy: how the collector sees the arrays and structs held in a container. A container gets
// one the first time it stores an array, struct or accessor; the proxy sits in the global object
// container, so it is always marked, and marking it marks everything the container holds. A
// clear or the container's destruction detaches it and the collector frees it later.
#pragma once

#include <cstdint>

#include "core/gc_roots.h"
#include "core/object_base.h"

// The container kinds, as scripts pass them to ds_exists.
enum DsKind : int32_t {
    kDsKindDetached = -1,
    kDsKindMap = 1,
    kDsKindList = 2,
    kDsKindStack = 3,
    kDsKindQueue = 4,
    kDsKindGrid = 5,
    kDsKindPriority = 6,
};

// Marks in the kind word of a list or map entry: the entry holds the id of a nested map or list,
// which is destroyed with its holder.
constexpr uint32_t kDsMarkMap = 1u << 31;
constexpr uint32_t kDsMarkList = 1u << 30;

class DS_GCProxy : public HbObjectBase {
public:
    // Entered in the collector's slot table and in the global object container.
    DS_GCProxy(int32_t ds_kind, void* container);

    // The base mark; when it newly marked the proxy, every value the container holds.
    bool GCMark(uint32_t* mark_bits, int32_t bit_count) override;
    void Release(bool clear_map) override;
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;

    // Kind -1, out of the global object container: from now on the collector may free it.
    void Detach();

    int32_t m_dsKind;
    void* m_container;
};

// Values whose object only a proxy or a root pass keeps alive.
inline bool DsValue_HoldsObject(const RValue& value) {
    const uint32_t kind = value.Kind();
    return kind == kValueArray || kind == kValueStruct || kind == kValueAccessor;
}

// Marks the object a held value refers to for the running collection.
inline void DsValue_Mark(const RValue& value) {
    if (DsValue_HoldsObject(value) && value.obj) GC_MarkObject(value.obj, false);
}

// The root pass of a container: marks the objects of `count` values through their own mark.
void DsValues_MarkObjects(const RValue* values, int32_t count, uint32_t* mark_bits, int32_t bit_count);

// Detaches the proxy (if any) and forgets it.
void DsProxy_Detach(DS_GCProxy** proxy);

// After a container took values read from a text: creates its proxy and names every object among
// the values to the write barrier.
void DsProxy_AttachForValues(DS_GCProxy** proxy, int32_t ds_kind, void* container, const RValue* values,
                             int32_t count);

// Around one store of a value into a container: creates the container's proxy when the value is
// an array, struct or accessor and there is none, and keeps the proxy on the collector's root
// stack while the value is copied in, so the copy's write barrier names it.
class DsStoreScope {
public:
    DsStoreScope(DS_GCProxy** proxy, int32_t ds_kind, void* container, const RValue& incoming) {
        if (!DsValue_HoldsObject(incoming)) return;
        if (!*proxy) *proxy = new DS_GCProxy(ds_kind, container);
        GCRoot_Push(*proxy);
        m_pushed = true;
    }
    ~DsStoreScope() {
        if (m_pushed) GCRoot_Pop(1);
    }
    DsStoreScope(const DsStoreScope&) = delete;
    DsStoreScope& operator=(const DsStoreScope&) = delete;

private:
    bool m_pushed = false;
};
