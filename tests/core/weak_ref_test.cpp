/*
 * Checks that a weak reference stops giving its target once that goes away, that targets keep
 * their lists of weak references right, that a method object marks what it holds, and how structs
 * turn into text. The link has two sides: SetTarget stores the target and leaves the former
 * target's list, then AddWeakRef enters the reference in the new one, so the tests call them in
 * that order. No collection runs here; objects are freed by hand, and the pools after each test.
 */
#include "core/weak_ref.h"

#include <gtest/gtest.h>

#include <string>

#include "core/gc_collector.h"
#include "core/gc_roots.h"
#include "core/property_object.h"
#include "core/script_ref.h"
#include "core/struct_text.h"
#include "core/variable_names.h"
#include "support/script_error_catch.h"

namespace {

class WeakRefTest : public ::testing::Test {
protected:
    void TearDown() override { HbObjectBase_FreePools(); }
    // Reads "ref" through its property object, so the getter runs and a cleared target shows up as
    // undefined.
    static RValue Ref(CWeakRef* weak) {
        RValue* ref = weak->GetVarByName("ref");
        RValue result = RValue_Undefined();
        Property_Get(&result, ref, nullptr, kArrayNoIndex);
        return result;
    }
    // The property object is fetched first, because it is reached through the weak reference. It
    // needs its own call, as freeing the weak reference does not free it.
    static void Free(CWeakRef* weak) {
        HbObjectBase* property = weak->GetVarByName("ref")->obj;
        HbObjectBase::FreeObject(weak, true);
        HbObjectBase::FreeObject(property, true);
    }
};

TEST_F(WeakRefTest, RefReadsTheTargetUntilItIsFreed) {
    HbObjectBase* target = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
    auto* weak = new CWeakRef();
    EXPECT_EQ(weak->m_kind, kObjectWeakRef);
    EXPECT_STREQ(weak->m_className, "WeakRef");
    EXPECT_GE(weak->m_gcSlot, 0);
    const RValue* ref = weak->GetVarByName("ref");
    ASSERT_TRUE(RValue_IsPropertyObject(ref));
    EXPECT_EQ(ref->flags, 0u);
    EXPECT_EQ(ref->obj->m_slots[kPropertySlotSelf].ptr, weak);
    EXPECT_EQ(ref->obj->m_slots[kPropertySlotGetter].ptr, reinterpret_cast<void*>(&CWeakRef::GetRef));
    EXPECT_EQ(ref->obj->m_slots[kPropertySlotSetter].ptr, nullptr);
    EXPECT_EQ(Ref(weak).Kind(), kValueUndefined);

    weak->SetTarget(target);
    target->AddWeakRef(weak);
    RValue read = Ref(weak);
    EXPECT_EQ(read.Kind(), kValueStruct);
    EXPECT_EQ(read.flags, 0u);
    EXPECT_EQ(read.obj, target);
    RValue ignored = RValue_Undefined();
    // The target is alive here; the index alone makes the read fail.
    EXPECT_EQ(ScriptErrorOf([&] { Property_Get(&ignored, ref, nullptr, 0); }),
              "trying to index a property which is not an array");

    // The sweep clears the target's weak references.
    target->ClearWeakRefs();
    // The target object itself still exists at this point, so the undefined result comes from the
    // cleared link and not from its memory being gone.
    EXPECT_EQ(weak->m_target, nullptr);
    EXPECT_EQ(Ref(weak).Kind(), kValueUndefined);
    HbObjectBase::FreeObject(target, true);
    Free(weak);
}

TEST_F(WeakRefTest, SetTargetAndFreeingMoveItBetweenTargetsArrays) {
    HbObjectBase* first = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
    HbObjectBase* second = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
    auto* a = new CWeakRef();
    auto* b = new CWeakRef();
    for (CWeakRef* weak : {a, b}) {
        weak->SetTarget(first);
        first->AddWeakRef(weak);
    }
    ASSERT_EQ(first->m_weakRefCount, 2);

    a->SetTarget(second);
    second->AddWeakRef(a);
    EXPECT_EQ(first->m_weakRefCount, 1);
    // The list closes the gap: a was entry 0, and b moves down from entry 1.
    EXPECT_EQ(first->m_weakRefs[0], b);
    EXPECT_EQ(second->m_weakRefCount, 1);
    // No AddWeakRef follows, so the count of 1 shows that setting the same target does not take
    // the reference off the list.
    a->SetTarget(second);  // the same target: still listed
    EXPECT_EQ(second->m_weakRefCount, 1);

    // Two weak references to one struct: freeing one leaves the other.
    a->SetTarget(first);
    first->AddWeakRef(a);
    EXPECT_EQ(second->m_weakRefCount, 0);
    Free(a);
    ASSERT_EQ(first->m_weakRefCount, 1);
    EXPECT_EQ(first->m_weakRefs[0], b);
    EXPECT_EQ(b->m_target, first);

    // Freeing a target clears the references still listed with it, so b can be freed afterwards
    // without touching first.
    HbObjectBase::FreeObject(first, true);
    EXPECT_EQ(b->m_target, nullptr);
    Free(b);
    HbObjectBase::FreeObject(second, true);
}

TEST_F(WeakRefTest, MethodObjectsStartEmptyAndMarkWhatTheyHold) {
    auto* method = new CScriptRef(4, kValueUnset);
    EXPECT_EQ(method->m_kind, kObjectMethod);
    EXPECT_EQ(GCSlotTable_Get(method->m_gcSlot), method);
    EXPECT_EQ(method->m_generation, GC_CurrentGeneration());
    EXPECT_EQ(method->m_script, nullptr);
    EXPECT_EQ(method->m_builtin, nullptr);
    EXPECT_EQ(method->m_function, nullptr);
    EXPECT_EQ(method->m_static, nullptr);
    EXPECT_EQ(method->m_hasInstance, nullptr);
    EXPECT_EQ(method->m_construct, nullptr);
    EXPECT_EQ(method->m_scope.Kind(), kValueUnset);
    EXPECT_EQ(method->m_boundSelf.Kind(), kValueUnset);

    HbObjectBase* scope = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
    HbObjectBase* self = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
    HbObjectBase* statics = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
    method->m_scope.obj = scope;
    method->m_scope.kind = kValueStruct;
    method->m_boundSelf.obj = self;
    method->m_boundSelf.kind = kValueStruct;
    method->m_static = statics;
    // Marking pushes the scope, the bound self and the statics, which would otherwise look
    // unreachable while the method still uses them.
    EXPECT_TRUE(method->GCMark(nullptr, 0));
    for (HbObjectBase* child : {scope, self, statics}) EXPECT_TRUE(GC_IsPushedForMarking(child));
    // Emptied before the frees below, so that the stack keeps no pointers to freed objects.
    GC_ClearMarkStack();

    HbObjectBase::FreeObject(method, true);  // deleted at once
    // The method only refers to these, so freeing it leaves them to be freed here.
    for (HbObjectBase* child : {scope, self, statics}) HbObjectBase::FreeObject(child, true);
}

TEST_F(WeakRefTest, StructTextListsOwnEntriesThenThePrototypes) {
    HbObjectBase* prototype = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
    HbObjectBase* obj = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
    obj->m_prototype = prototype;
    obj->DefineReal("text_a", 1, 0);
    prototype->DefineString("text_b", "two", 0);
    prototype->GetOrCreateVarByName("text_unset");  // unset: skipped

    RValue result = RValue_Undefined();
    Struct_ToText(reinterpret_cast<CInstance*>(obj), nullptr, result, 0, nullptr);
    // Entries of both objects share one pair of braces, the struct's own first, and strings are
    // quoted.
    EXPECT_STREQ(RValue_StringText(&result), "{ text_a : 1, text_b : \"two\" }");

    // An undefined entry, and a struct that contains itself.
    HbObjectBase* loop = HbObjectBase::Alloc(0, kValueUnset, kObjectStruct, false);
    *loop->GetOrCreateVarByName("text_none") = RValue_Undefined();
    // The struct is met again while its own entries are being written, and a warning takes the
    // place of endless recursion.
    loop->DefineObject("text_self", loop, 0);
    Struct_ToText(reinterpret_cast<CInstance*>(loop), nullptr, result, 0, nullptr);
    const std::string text = RValue_StringText(&result);
    // Checked piece by piece, so the test does not depend on the order of the two entries.
    EXPECT_EQ(text.rfind("{ ", 0), 0u) << text;
    EXPECT_NE(text.find("text_none : undefined"), std::string::npos) << text;
    EXPECT_NE(text.find("text_self : \"Warning: recursive struct found\""), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), " }") << text;
    RValue_Free(&result);
    for (HbObjectBase* o : {obj, prototype, loop}) HbObjectBase::FreeObject(o, true);
}

}  // namespace
