// Weak references (kind 6, class "WeakRef"): objects that point at a target without keeping it
// alive. The target lists them in its weak-reference array and nulls their target when it is
// freed; a weak reference freed first takes itself out of its target's array. Scripts read the
// target through the "Property" object in "ref".
#pragma once

#include "core/object_base.h"

class CWeakRef : public HbObjectBase {
public:
    // Entered in the GC slot table, then Init.
    CWeakRef();

    // A plain object of class "WeakRef" whose "ref" is a "Property" object with the getter GetRef.
    void Init();
    // Leaves the old target's array (when the target changes) and points at the new one; the
    // caller adds it to the new target's array (HbObjectBase::AddWeakRef).
    void SetTarget(HbObjectBase* target);
    // The getter of "ref": the target as a struct value (flags 0), undefined once it is gone; an
    // indexed read raises "trying to index a property which is not an array".
    static RValue& GetRef(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);

    void Release(bool clear_map) override;
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;
    // Detaches from the target first, then clears the weak references to this one.
    void ClearWeakRefs() override;

    HbObjectBase* m_target = nullptr;

private:
    void Detach();
};
