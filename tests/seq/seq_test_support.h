// The sequence suites' fixture: a collector with its global container, the `method` built-in, and
// the sequence tables emptied before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "builtins/method_builtins.h"
#include "core/builtin_table.h"
#include "core/gc_test_support.h"
#include "core/property_object.h"
#include "core/variable_names.h"
#include "seq/anim_curve.h"
#include "seq/sequence_manager.h"

namespace seq_test {

class SeqTest : public gc_test::CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        Sequence_FreeAll();
        CSequenceManager::ResetForTest();
        Builtin_ClearTable();
        Builtin_Register("method", F_Method, 2);
    }
    void TearDown() override {
        Sequence_FreeAll();
        CSequenceManager::ResetForTest();
        Builtin_ClearTable();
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

}  // namespace seq_test
