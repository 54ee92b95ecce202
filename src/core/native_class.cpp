#include "core/native_class.h"

#include <vector>

#include "core/gc_roots.h"
#include "core/script_objects.h"
#include "core/struct_text.h"

namespace {

std::vector<HbObjectBase**>& Holders() {
    static std::vector<HbObjectBase**> holders;
    return holders;
}

// A class's shared prototype. Collected once nothing pins it (the container of a pass goes at its
// end), it forgets itself in its holder first, so the next object of the class makes a new one.
class NativePrototype : public HbObjectBase {
public:
    explicit NativePrototype(HbObjectBase** holder) : HbObjectBase(0, kValueUnset), m_holder(holder) {
        m_kind = kObjectContainer;
        m_gcSlot = GCSlotTable_Add(this);
        m_generation = GC_CurrentGeneration();
        if (m_gcSlot >= 0) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
    }
    ~NativePrototype() override {
        Forget();
        GCSlotTable_Release(this);
    }
    // The collector's step before freeing, on the main thread.
    void ClearWeakRefs() override {
        Forget();
        HbObjectBase::ClearWeakRefs();
    }
    void Release(bool clear_map) override {
        ClearWeakRefs();
        FreeContents(clear_map, nullptr);
        delete this;
    }
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override {
        FreeContents(clear_map, lists);
        m_holder = nullptr;  // forgotten on the main thread before
        delete this;
    }

private:
    void Forget() {
        if (!m_holder) return;
        if (*m_holder == this) *m_holder = nullptr;
        auto& holders = Holders();
        std::erase(holders, m_holder);
        m_holder = nullptr;
    }
    HbObjectBase** m_holder;
};

}  // namespace

void HbObjectBase::SetupNativeClass(HbObjectBase* obj, HbObjectBase** holder, const char* class_name,
                                    const char* prototype_name, const NativeProperty* properties, int count) {
    obj->m_className = class_name;
    obj->m_flags |= kObjectExtensible | kObjectClassNameSet;
    if (!holder) return;
    if (!*holder) {
        // A prototype of its own kind: no prototype above it, its own text method.
        auto* prototype = new NativePrototype(holder);
        prototype->m_className = prototype_name;
        prototype->m_flags |= kObjectExtensible | kObjectClassNameSet;
        RValue to_string;
        RValue_NewMethod(&to_string, Struct_ToText, nullptr);
        prototype->DefineObject("toString", to_string.obj, 6);
        for (int i = 0; i < count; ++i)
            prototype->DefineAccessor(properties[i].name, properties[i].getter, properties[i].setter, true);
        GC_AddGlobalObject(prototype);
        *holder = prototype;
        Holders().push_back(holder);
    }
    obj->m_prototype = *holder;
    GC_WriteBarrier(obj, *holder);
}

void NativeClass_FreeAll() {
    // Unpinned; each forgets its holder when it is collected.
    for (HbObjectBase** holder : Holders()) GC_RemoveGlobalObject(*holder);
}
