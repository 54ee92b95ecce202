// Variables by name on structs, instances and the global object, through the registered names.
#include "builtins/variable_builtins.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "core/gc_roots.h"
#include "core/ref_array.h"
#include "run/variable_test_support.h"
#include "run_call_support.h"

namespace {

using variable_test::kEnemy;
using variable_test::kEnemyFast;
using variable_test::kPlayer;

// Puts the table of built-ins on top of the world that the base fixture builds, so that tests can
// call by name against real instances, structs and the global object.
class VariableBuiltinsTest : public variable_test::VariableTest {
protected:
    void SetUp() override {
        VariableTest::SetUp();
        // Held by pointer so that the table is made after the base SetUp. A plain member would be
        // built before it and destroyed after the base TearDown.
        table_ = std::make_unique<MiscTableScope>();
    }
    void TearDown() override {
        // The table goes first, while everything the base set up is still in place.
        table_.reset();
        VariableTest::TearDown();
    }

    // A new struct held by the test (rooted while the test runs).
    V NewStruct() {
        RValue s = RValue_Undefined();
        RValue_NewStruct(&s);
        // Made before the local value is freed, so there is no moment at which nothing holds the
        // struct.
        V held = V::Of(s);
        RValue_Free(&s);
        return held;
    }
    // Counts the struct's own entries, not those of its prototype. A struct without a map counts
    // as 0, so a new one can be asked without a null access.
    static int MemberCount(const V& s) {
        return s.Raw().obj->m_map ? static_cast<int>(s.Raw().obj->m_map->Count()) : 0;
    }

    std::unique_ptr<MiscTableScope> table_;
};

// The member n goes through 4, 5 and 6, and each write is read back, because the return value of
// the post and pre forms alone does not show what was stored.
TEST_F(VariableBuiltinsTest, StructMembersByName) {
    V s = NewStruct();
    CallOn(nullptr, "variable_struct_set", {s, "n", 4});
    EXPECT_TRUE(SameValue(CallOn(nullptr, "variable_struct_get", {s, "n"}), V(4)));
    EXPECT_EQ(CallOn(nullptr, "variable_struct_exists", {s, "n"}).Real(), 1.0);
    // A name that was not used before gives 0 here and undefined from the getter, without an error
    // and without adding a member, as the count of 3 further down confirms.
    EXPECT_EQ(CallOn(nullptr, "variable_struct_exists", {s, "never_named_anywhere"}).Real(), 0.0);
    EXPECT_EQ(CallOn(nullptr, "variable_struct_get", {s, "never_named_anywhere"}).Raw().Kind(),
              kValueUndefined);

    // The post form gives the value before the write, the pre form the new one.
    EXPECT_TRUE(SameValue(CallOn(nullptr, "variable_struct_set_post", {s, "n", 5}), V(4)));
    EXPECT_TRUE(SameValue(CallOn(nullptr, "variable_struct_get", {s, "n"}), V(5)));
    EXPECT_TRUE(SameValue(CallOn(nullptr, "variable_struct_set_pre", {s, "n", 6}), V(6)));
    EXPECT_TRUE(SameValue(CallOn(nullptr, "variable_struct_get", {s, "n"}), V(6)));
    EXPECT_EQ(CallOn(nullptr, "variable_struct_set_post", {s, "fresh", 1}).Raw().Kind(), kValueUnset)
        << "no value before: unset, not undefined";

    CallOn(nullptr, "variable_struct_set", {s, "text", "hello"});
    // The three members are n, fresh and text. The write that returned unset still created fresh.
    EXPECT_EQ(CallOn(nullptr, "variable_struct_names_count", {s}).Real(), 3.0);
    const V names = CallOn(nullptr, "variable_struct_get_names", {s});
    ASSERT_EQ(names.Raw().Kind(), kValueArray);
    // Collected in a set so that the test does not depend on the order in which the names come
    // back.
    std::set<std::string> seen;
    for (int i = 0; i < names.Raw().arr->Length(); ++i)
        seen.insert(RValue_StringText(names.Raw().arr->ElementAt(i)));
    EXPECT_EQ(seen, (std::set<std::string>{"n", "fresh", "text"}));
}

// The name is checked before the target is looked up, so a target that names no instance still
// gives this message and not one about the target.
TEST_F(VariableBuiltinsTest, InternalNamesAreRefusedAndCreateNothing) {
    V s = NewStruct();
    const char* message = "illegal to use internal names (names that start with @@)";
    for (const char* form : {"variable_struct_set", "variable_struct_set_pre", "variable_struct_set_post"}) {
        EXPECT_EQ(ErrorOfCall(nullptr, form, {s, "@@hidden", 1}), message) << form;
        // Also when the target names no instance at all.
        EXPECT_EQ(ErrorOfCall(nullptr, form, {variable_test::kMissingObject, "@@hidden", 1}), message)
            << form;
    }
    // Shows that none of the three forms wrote before raising. It has to come before the write of
    // @ok, which does add a member.
    EXPECT_EQ(MemberCount(s), 0);
    EXPECT_EQ(ErrorOfCall(nullptr, "variable_struct_set", {s, "@ok", 1}), "") << "one @ is an ordinary name";
}

TEST_F(VariableBuiltinsTest, RemoveTakesTheOwnEntryAndLeavesThePrototype) {
    V proto = NewStruct();
    V s = NewStruct();
    // Linked by hand, so proto must stay held for as long as s points at it.
    s.Raw().obj->m_prototype = proto.Raw().obj;
    CallOn(nullptr, "variable_struct_set", {proto, "shared", 1});
    CallOn(nullptr, "variable_struct_set", {s, "shared", 2});
    CallOn(nullptr, "variable_struct_remove", {s, "shared"});
    // The count covers own entries, so 0 shows that the entry left s itself; the read that follows
    // then finds the prototype's 1 where it found 2 before.
    EXPECT_EQ(MemberCount(s), 0);
    EXPECT_TRUE(SameValue(CallOn(nullptr, "variable_struct_get", {s, "shared"}), V(1))) << "read through";
    // Now s has no entry of its own. A remove that walked up the prototype chain would delete the
    // 1 from proto, which the next check rules out.
    CallOn(nullptr, "variable_struct_remove", {s, "shared"});
    EXPECT_TRUE(SameValue(CallOn(nullptr, "variable_struct_get", {proto, "shared"}), V(1)));
    // An unknown name and a missing target are both ignored; these two calls pass by raising
    // nothing.
    CallOn(nullptr, "variable_struct_remove", {s, "never_named_anywhere"});
    CallOn(nullptr, "variable_struct_remove", {variable_test::kMissingObject, "shared"});
    // Takes the link out again before the holders of the two structs let go of them.
    s.Raw().obj->m_prototype = nullptr;
}

TEST_F(VariableBuiltinsTest, MissingTargetsAndEmptyInstances) {
    // Here -1 means that there is no object at all, while an instance without variables gives 0.
    EXPECT_EQ(CallOn(nullptr, "variable_instance_names_count", {variable_test::kMissingObject}).Real(), -1.0);
    const V names = CallOn(nullptr, "variable_instance_get_names", {variable_test::kMissingObject});
    ASSERT_EQ(names.Raw().Kind(), kValueArray) << "a new array even without an object";
    EXPECT_EQ(names.Raw().arr->Length(), 0);
    EXPECT_EQ(CallOn(nullptr, "variable_instance_get", {variable_test::kMissingObject, "x"}).Raw().Kind(),
              kValueUndefined);
    CInstance* player = Make(kPlayer, 100001);
    // Built-ins such as x exist on an instance but are not counted, so a new instance has 0 names.
    EXPECT_EQ(CallOn(nullptr, "variable_instance_names_count", {100001}).Real(), 0.0);
    // The target -1 is resolved through the calling instance, so player has to be passed to CallOn
    // here.
    EXPECT_EQ(CallOn(player, "variable_instance_names_count", {-1}).Real(), 0.0) << "self";
}

TEST_F(VariableBuiltinsTest, InstancesByObjectIndex) {
    CInstance* first = Make(kEnemy, 100001);
    CInstance* second = Make(kEnemyFast, 100002);
    // Just the second instance gets hp. That is what separates the two lookups by object below:
    // exists finds it on the second, while get stops at the first and gives undefined.
    CallOn(nullptr, "variable_instance_set", {100002, "hp", 7});
    // Any active, not deleted instance of the object (descendants too) with the variable.
    EXPECT_EQ(CallOn(nullptr, "variable_instance_exists", {kEnemy, "hp"}).Real(), 1.0);
    // The getter reads the first instance only.
    EXPECT_EQ(CallOn(nullptr, "variable_instance_get", {kEnemy, "hp"}).Raw().Kind(), kValueUndefined);
    EXPECT_TRUE(SameValue(CallOn(nullptr, "variable_instance_get", {100002, "hp"}), V(7)));

    // The two flags are set one at a time, and the first is cleared before the second is set, so
    // that either alone is shown to hide the instance.
    second->m_instanceFlags |= kInstanceFlagDeactivated;
    EXPECT_EQ(CallOn(nullptr, "variable_instance_exists", {kEnemy, "hp"}).Real(), 0.0);
    second->m_instanceFlags &= ~kInstanceFlagDeactivated;
    second->m_instanceFlags |= kInstanceDeleted;
    EXPECT_EQ(CallOn(nullptr, "variable_instance_exists", {kEnemy, "hp"}).Real(), 0.0);
    second->m_instanceFlags &= ~kInstanceDeleted;

    // Instance built-ins go through their getters and setters.
    CallOn(nullptr, "variable_instance_set", {100001, "x", 12});
    // Read from the native float field, which shows that the write went through the setter and not
    // into a map entry named x.
    EXPECT_EQ(first->m_x, 12.0f);
    EXPECT_TRUE(SameValue(CallOn(nullptr, "variable_instance_get", {100001, "x"}), V(12)));
    EXPECT_EQ(CallOn(nullptr, "variable_instance_exists", {100001, "x"}).Real(), 1.0);
}

TEST_F(VariableBuiltinsTest, Globals) {
    // An instance built-in is no global.
    EXPECT_EQ(CallOn(nullptr, "variable_global_get", {"x"}).Raw().Kind(), kValueUndefined);
    // The global object may have no map yet, which counts as 0. The write to x must leave this
    // count alone: it is dropped without an error and creates no global of that name.
    const int before = g_pGlobalObject->m_map ? static_cast<int>(g_pGlobalObject->m_map->Count()) : 0;
    CallOn(nullptr, "variable_global_set", {"x", 1});
    EXPECT_EQ(g_pGlobalObject->m_map ? static_cast<int>(g_pGlobalObject->m_map->Count()) : 0, before);

    // Asking first shows that the name is new, so the 1 after the write comes from that write.
    EXPECT_EQ(CallOn(nullptr, "variable_global_exists", {"score_by_name"}).Real(), 0.0);
    CallOn(nullptr, "variable_global_set", {"score_by_name", 30});
    EXPECT_EQ(CallOn(nullptr, "variable_global_exists", {"score_by_name"}).Real(), 1.0);
    EXPECT_TRUE(SameValue(CallOn(nullptr, "variable_global_get", {"score_by_name"}), V(30)));
    // The global object as a target of the instance forms.
    EXPECT_TRUE(SameValue(CallOn(nullptr, "variable_instance_get", {-5, "score_by_name"}), V(30)));
}

// The first global built-in is global: written into the object's own slot, not through a setter.
TEST_F(VariableBuiltinsTest, TheFirstGlobalBuiltinCountsAsGlobal) {
    // The table lists the instance variables first, so their count is also the index of the first
    // global entry. The ASSERT keeps the index inside the table before the name is read.
    const int32_t first_global = g_BuiltinVariables.instanceVarCount;
    ASSERT_LT(first_global, g_BuiltinVariables.count);
    const char* name = g_BuiltinVariables.entries[first_global].name;
    V s = NewStruct();
    CallOn(nullptr, "variable_struct_set", {s, name, 42});
    // The index in the table serves as the slot number on the object as well, so the value can be
    // found without going through the name.
    const RValue* own = s.Raw().obj->FindSlot(first_global);
    ASSERT_NE(own, nullptr) << name;
    EXPECT_EQ(own->real, 42.0);
    EXPECT_TRUE(SameValue(CallOn(nullptr, "variable_struct_get", {s, name}), V(42)));
}

// Calls the C++ functions directly with raw values instead of going through the table of names. A
// null object is a valid question for Variable_ExistsInObject and gives false.
TEST_F(VariableBuiltinsTest, CompiledCodeForms) {
    V s = NewStruct();
    Variable_SetByName(nullptr, nullptr, s.Raw(), V("k").Raw(), V(3).Raw());
    EXPECT_TRUE(Variable_ExistsInObject(s.Raw().obj, "k"));
    Variable_RemoveByName(nullptr, nullptr, s.Raw(), V("k").Raw());
    EXPECT_FALSE(Variable_ExistsInObject(s.Raw().obj, "k"));
    EXPECT_FALSE(Variable_ExistsInObject(nullptr, "k"));
}

}  // namespace
