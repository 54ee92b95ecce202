// The sequence suites' fixture: a collector with its global container, the `method` built-in, and
// the sequence tables emptied before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/type_builtins.h"
#include "core/builtin_table.h"
#include "core/gc_test_support.h"
#include "core/property_object.h"
#include "core/ref_array.h"
#include "core/script_objects.h"
#include "core/variable_names.h"
#include "seq/anim_curve.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_manager.h"

namespace seq_test {

class SeqTest : public gc_test::CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        Sequence_FreeAll();
        Builtin_ClearTable();
        Builtin_Register("method", F_Method, 2);
    }
    void TearDown() override {
        Sequence_FreeAll();
        Builtin_ClearTable();
        // Pinned by this test's container, which goes now: the next test makes its own.
        Method_ReleaseSharedPrototype();
        CollectorTest::TearDown();
    }
};

// The "Property" object of a class's accessor, in the shared prototype.
inline RValue* Accessor(HbObjectBase* obj, const char* name) {
    return obj->m_prototype->FindSlot(Variable_FindOrAddSlot(name));
}

// Reads and writes a property through its accessor, as scripts do.
inline RValue Get(HbObjectBase* obj, const char* name, int64_t index = kArrayNoIndex) {
    RValue* property = Accessor(obj, name);
    RValue out = RValue_Undefined();
    Property_Get(&out, property, obj, index);
    return out;
}

inline void Set(HbObjectBase* obj, const char* name, const RValue& value, int64_t index = kArrayNoIndex) {
    RValue* property = Accessor(obj, name);
    Property_Set(property, &value, obj, index);
}

// Script values for accessor writes.
inline RValue Text(const char* text) {
    RValue v;
    RValue_InitString(&v, text);
    return v;
}

inline RValue ArrayOf(const std::vector<RValue>& items) {
    RValue v;
    v.arr = RefDynamicArrayOfRValue::New();
    v.flags = 0;
    v.kind = kValueArray;
    v.arr->Resize(static_cast<int64_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) *v.arr->ElementAt(static_cast<int32_t>(i)) = items[i];
    return v;
}

inline RValue StructOf(HbObjectBase* obj) {
    RValue v;
    v.obj = obj;
    v.flags = 0;
    v.kind = kValueStruct;
    return v;
}

// A graphic store with n keyframes at frames 0, 1, … (each with one key on channel 0).
inline CKeyFrameStore<CGraphicTrackKey*>* GraphicStore(int n) {
    auto* store = new CKeyFrameStore<CGraphicTrackKey*>;
    for (int i = 0; i < n; ++i) {
        auto* channels = new Keyframe<CGraphicTrackKey*>::ChannelMap(1);
        channels->Insert(0, new CGraphicTrackKey);
        store->AddKeyframe(false, channels, static_cast<float>(i), 1);
    }
    return store;
}

}  // namespace seq_test
