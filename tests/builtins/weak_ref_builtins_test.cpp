/*
 * Calls the weak reference handlers directly and checks the links they leave between a reference
 * and its target. The first tests run without a collection and free their objects by hand, while
 * the later ones use the collector fixture, where an object lives or dies by what holds it when
 * GC_Collect runs. Registration under the script names is checked separately, and the last test
 * follows an array that is held by nothing but a pointer handed out to one of its elements.
 */
#include "builtins/type_builtins.h"

#include <gtest/gtest.h>

#include <string>

#include "../core/gc_test_support.h"
#include "builtins/array_builtins.h"
#include "builtins/math_builtins.h"
#include "core/builtin_table.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "core/weak_ref.h"
#include "support/script_error_catch.h"

namespace {

TEST(WeakRefBuiltinsTest, CreateAndAlive) {
    RValue target;
    target.flags = 0;
    RValue_NewStruct(&target);
    RValue weak = RValue_Undefined();
    F_WeakRefCreate(weak, nullptr, nullptr, 1, &target);
    ASSERT_EQ(weak.Kind(), kValueStruct);
    ASSERT_EQ(weak.obj->m_kind, kObjectWeakRef);
    EXPECT_EQ(static_cast<CWeakRef*>(weak.obj)->m_target, target.obj);
    // The link is kept at both ends. The target lists its references, which is how ClearWeakRefs
    // can reach them without a search.
    ASSERT_EQ(target.obj->m_weakRefCount, 1);
    EXPECT_EQ(target.obj->m_weakRefs[0], weak.obj);

    RValue alive = RValue_Undefined();
    F_WeakRefAlive(alive, nullptr, nullptr, 1, &weak);
    EXPECT_EQ(alive.Kind(), kValueBool);
    EXPECT_EQ(alive.real, 1.0);
    // The target object still exists after this call; cutting the link is enough for the reference
    // to report 0.
    target.obj->ClearWeakRefs();
    F_WeakRefAlive(alive, nullptr, nullptr, 1, &weak);
    EXPECT_EQ(alive.real, 0.0);
    F_WeakRefAlive(alive, nullptr, nullptr, 1, &target);  // not a weak reference
    EXPECT_EQ(alive.Kind(), kValueUndefined);

    // The reference keeps a second object in its ref member. It must be fetched before the
    // reference is freed, since the member cannot be read afterwards.
    HbObjectBase* property = weak.obj->GetVarByName("ref")->obj;
    HbObjectBase::FreeObject(weak.obj, true);
    HbObjectBase::FreeObject(property, true);
    HbObjectBase::FreeObject(target.obj, true);
    // The pools go last, after the three objects have been freed.
    HbObjectBase_FreePools();
}

// The first row has the right count but passes a number where an object is needed. Two entries in
// args cover the rows with argc 2.
TEST(WeakRefBuiltinsTest, ArgumentErrors) {
    RValue result = RValue_Undefined();
    RValue args[2] = {RValue_Real(1), RValue_Real(2)};
    const struct {
        void (*handler)(RValue&, CInstance*, CInstance*, int, RValue*);
        int argc;
        const char* message;
    } cases[] = {
        {F_WeakRefCreate, 1, "invalid argument passed to weak_ref_create"},
        {F_WeakRefCreate, 0, "incorrect number of arguments to weak_ref_create"},
        {F_WeakRefCreate, 2, "incorrect number of arguments to weak_ref_create"},
        {F_WeakRefAlive, 0, "incorrect number of arguments to weak_ref_alive"},
        {F_WeakRefAlive, 2, "incorrect number of arguments to weak_ref_alive"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptErrorOf([&] { c.handler(result, nullptr, nullptr, c.argc, args); }), c.message);
}

TEST(WeakRefBuiltinsTest, RegisteredByTheMathsFamily) {
    InitMathFunctions();
    const struct {
        const char* name;
        BuiltinHandler handler;
    } cases[] = {{"weak_ref_create", F_WeakRefCreate}, {"weak_ref_alive", F_WeakRefAlive}};
    for (const auto& c : cases) {
        int32_t id = -1;
        ASSERT_TRUE(Builtin_FindId(c.name, &id)) << c.name;
        BuiltinHandler handler = nullptr;
        int32_t count = 0;
        // Looks the entry up again by id, so name, handler and the declared argument count of 1
        // are shown to belong together.
        ASSERT_TRUE(Builtin_GetById(id, nullptr, &handler, &count));
        EXPECT_EQ(handler, c.handler) << c.name;
        EXPECT_EQ(count, 1) << c.name;
    }
    // The table is global, so what this test registered is taken out again.
    Builtin_ClearTable();
}

}  // namespace

namespace {

using WeakRefCollectionTest = gc_test::CollectorTest;

// Wraps a bare object in a struct value for the handler. The kind is checked because undefined,
// the answer for something that is no weak reference, must not pass for false.
bool AliveThroughBuiltin(HbObjectBase* weak) {
    RValue w;
    w.obj = weak;
    w.flags = 0;
    w.kind = kValueStruct;
    RValue alive = RValue_Undefined();
    F_WeakRefAlive(alive, nullptr, nullptr, 1, &w);
    EXPECT_EQ(alive.Kind(), kValueBool);
    return alive.real != 0.0;
}

TEST_F(WeakRefCollectionTest, AliveUntilTheTargetIsCollected) {
    HbObjectBase* kept = gc_test::NewStruct();
    // Gives this struct a holder that the collector knows. The other target gets none, and that is
    // the one difference between the two.
    gc_test::Keep("kept", kept);
    RValue target;
    target.obj = gc_test::NewStruct();
    target.flags = 0;
    target.kind = kValueStruct;
    RValue weak = RValue_Undefined();
    F_WeakRefCreate(weak, nullptr, nullptr, 1, &target);
    // The reference itself must survive the collection, or the checks afterwards would read a
    // freed object. Rooting it does not keep its target alive.
    GC_AddGlobalObject(weak.obj);
    RValue kept_weak = RValue_Undefined();
    // Copies flags and kind from target and then swaps in the other object.
    RValue kept_value = target;
    kept_value.obj = kept;
    F_WeakRefCreate(kept_weak, nullptr, nullptr, 1, &kept_value);
    GC_AddGlobalObject(kept_weak.obj);
    EXPECT_TRUE(AliveThroughBuiltin(weak.obj));
    GC_Collect(4);
    EXPECT_FALSE(AliveThroughBuiltin(weak.obj));
    EXPECT_TRUE(AliveThroughBuiltin(kept_weak.obj));
    GC_RemoveGlobalObject(weak.obj);
    GC_RemoveGlobalObject(kept_weak.obj);
}

// The array behind an issued by-reference result stays alive while nothing else holds it.
TEST_F(WeakRefCollectionTest, AnIssuedElementReferenceKeepsItsArrayAlive) {
    RValue array = RValue_Undefined();
    array.arr = RefDynamicArrayOfRValue::New();
    array.kind = kValueArray;
    array.arr->m_owner = 1;
    array.arr->Resize(1);
    // Observes the array without holding it, so the watch does not affect the outcome.
    CWeakRef* watched = gc_test::Watch(array.arr);
    // Index 0 with a third argument of 1 asks for the element itself, which comes back as a
    // pointer and not as a copy of the value.
    RValue args[3] = {array, RValue_Real(0), RValue_Real(1)};
    RValue ref = RValue_Undefined();
    F_ArrayGet(ref, nullptr, nullptr, 3, args);
    ASSERT_EQ(ref.Kind(), kValuePtr);
    GC_Collect(4);
    EXPECT_TRUE(gc_test::Alive(watched));
    RValue length = RValue_Undefined();
    // Uses the pointer after the collection, so it must still lead to a live element.
    F_ArrayLength(length, nullptr, nullptr, 1, &ref);
    EXPECT_EQ(length.real, 0);  // the element became an empty array
}

}  // namespace
