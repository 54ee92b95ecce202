// Weak references: objects that point at a target without keeping it alive; the target lists them
// and nulls their target when it is freed.
// Interim, until weak references land: the target field, construction and release.
#pragma once

#include "core/object_base.h"

class CWeakRef : public HbObjectBase {
public:
    CWeakRef();

    // Clears the references to this one, frees the contents and deletes the object.
    void Release(bool clear_map) override;

    HbObjectBase* m_target = nullptr;
};
