/*
 * Checks how script variables are read and written through an object, a target number, a value or
 * the global scope, and which error text a failure gives. Tests create instances with Make or
 * structs with gc_test::NewStruct, call the Variable_ functions and then look at the stored
 * values, the result kind or the message returned by ErrorOf. A target number may be an object
 * index, an instance id or a negative special value, and the functions differ in how they treat
 * deactivated, deleted and absent instances. Some checks depend on global state left by earlier
 * calls, such as g_VariableNoInstance and g_ArrayError, so the order of steps within a test
 * matters.
 */
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/array.h"
#include "core/builtin_table.h"
#include "core/gc_roots.h"
#include "core/object_model.h"
#include "core/script_objects.h"
#include "core/script_ref.h"
#include "run/deferred_queues.h"
#include "run/variable_test_support.h"

using variable_test::kEnemy;
using variable_test::kEnemyFast;
using variable_test::kMissingObject;
using variable_test::kPlayer;
using variable_test::Real;
using variable_test::Text;

namespace {

// Stands for "no array index"; in the expected error texts it shows up as -2147483648.
constexpr int32_t kNoIndex = static_cast<int32_t>(kArrayNoIndex);
// The same number is also used as an instance id in several tests, so a 100001 in an error text
// has to be read by its position.
constexpr int32_t kScore = 100001;  // a user variable

class AccessTest : public variable_test::VariableTest {
protected:
    // Goes through the normal write path, so on an instance a built-in id would reach the built-in
    // variable. The assertion fails if the write reports false.
    static void Store(HbObjectBase* object, int32_t id, double value) {
        RValue v = Real(value);
        ASSERT_TRUE(Variable_WriteToObject(object, id, kNoIndex, &v));
    }
    // The return value is dropped: a variable that does not exist shows as kValueUnset, because
    // out starts that way.
    static RValue Read(HbObjectBase* object, int32_t id, int32_t index = kNoIndex) {
        RValue out = RValue_Unset();
        Variable_ReadFromObject(object, id, index, &out, false, false);
        return out;
    }
};

// Collects a console's formatted output.
class StringConsole : public tagIConsole {
public:
    void Output(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        OutputV(format, args);
        va_end(args);
    }
    void OutputV(const char* format, va_list args) override {
        // A single piece of output is cut at 255 characters; longer text has to arrive in several
        // calls, which are joined in text.
        char buffer[256];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        text += buffer;
    }
    std::string text;
};

// Ids are positions in the registration order, so inserting a variable shifts those after it.
// Instance variables take 0 to 88, and "argument_relative" at 89 is the first beyond them.
TEST_F(AccessTest, RegistrationOrderFixesTheIds) {
    EXPECT_EQ(g_BuiltinVariables.instanceVarCount, 89);
    EXPECT_EQ(BuiltinVar_Find("x"), 0);
    EXPECT_EQ(BuiltinVar_Find("id"), 15);
    EXPECT_EQ(BuiltinVar_Find("alarm"), 16);
    EXPECT_EQ(BuiltinVar_Find("phy_rotation"), 55);
    EXPECT_EQ(BuiltinVar_Find("sequence_instance"), 88);
    EXPECT_EQ(BuiltinVar_Find("argument_relative"), 89);
    EXPECT_EQ(BuiltinVar_Find("argument15"), 106);
    // These checks compare neighbours rather than fixed numbers, so they hold when something is
    // added further ahead but fail when something is put between the pair.
    EXPECT_EQ(BuiltinVar_Find("room_width"), BuiltinVar_Find("instance_id") + 1);
    EXPECT_EQ(BuiltinVar_Find("mouse_x"), BuiltinVar_Find("view_camera") + 1);
    EXPECT_EQ(BuiltinVar_Find("os_type"), BuiltinVar_Find("font_texture_page_size") + 1);
    EXPECT_EQ(BuiltinVar_Find("browser_height"), g_BuiltinVariables.count - 1);

    tessel_test::TempDir dir;
    // BuiltinVar_WriteNames writes "vnames.txt" into the current directory, so the test moves into
    // a temporary one and must return before that is removed.
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    BuiltinVar_WriteNames();
    std::ifstream file("vnames.txt");
    std::stringstream lines;
    lines << file.rdbuf();
    std::filesystem::current_path(cwd);
    const std::string names = lines.str();
    // rfind with position 0 matches only at the start of the text, so x and y have to be the first
    // two lines.
    EXPECT_EQ(names.rfind("x\ny\n", 0), 0u);
    // The listing puts a star after "id" and "bbox_right" but none after "room_speed"; "id" is
    // also the variable whose write is refused in the next test.
    EXPECT_NE(names.find("\nid*\n"), std::string::npos);
    EXPECT_NE(names.find("\nroom_speed\n"), std::string::npos);
    EXPECT_NE(names.find("\nbbox_right*\n"), std::string::npos);
}

// The same number means different things by object kind: id 0 reaches m_x on an instance, while on
// a struct it is an ordinary member that does not exist until it is stored.
TEST_F(AccessTest, InstancesDispatchBuiltinsWhileStructsKeepMembers) {
    CInstance* self = Make(kEnemy, 100001, 12, 0);
    RValue out = Read(self, 0);
    EXPECT_EQ(out.real, 12);

    // On a struct the id of x is a plain member.
    HbObjectBase* s = gc_test::NewStruct();
    gc_test::Keep("s", s);
    EXPECT_EQ(Read(s, 0).Kind(), kValueUnset);
    Store(s, 0, 5);
    EXPECT_EQ(Read(s, 0).real, 5);
    // The store of 5 into the struct has not touched the instance, which still has 12.
    EXPECT_EQ(self->m_x, 12);

    // id is read-only on instances, a member on structs.
    RValue seven = Real(7);
    EXPECT_NE(ErrorOf([&] {
                  Variable_WriteToObject(self, BuiltinVar_Find("id"), kNoIndex, &seven);
              }).find("unable to set built in variable id\n"),
              std::string::npos);
    // The refused write raises an error and leaves the field as it was.
    EXPECT_EQ(self->m_id, 100001);
    EXPECT_TRUE(Variable_WriteToObject(s, BuiltinVar_Find("id"), kNoIndex, &seven));
    EXPECT_EQ(Read(s, BuiltinVar_Find("id")).real, 7);
}

TEST_F(AccessTest, ReadsFallBackToThePrototypeAndWritesShadowIt) {
    HbObjectBase* base = gc_test::NewStruct();
    HbObjectBase* s = gc_test::NewStruct();
    gc_test::Keep("base", base);
    gc_test::Keep("s", s);
    s->m_prototype = base;
    Store(base, kScore, 3);
    EXPECT_EQ(Read(s, kScore).real, 3);
    // Creates an own member on s; base keeps 3, so other objects sharing the prototype would not
    // see the 4.
    Store(s, kScore, 4);
    EXPECT_EQ(Read(s, kScore).real, 4);
    EXPECT_EQ(Read(base, kScore).real, 3);

    RValue out = RValue_Unset();
    // Missing from both the object and its prototype: the read returns false, raises no error and
    // leaves out unset.
    EXPECT_FALSE(Variable_ReadFromObject(s, kScore + 1, kNoIndex, &out, false, false));
    EXPECT_EQ(out.Kind(), kValueUnset);
}

TEST_F(AccessTest, NestedWriteCreatesTheArrayFirst) {
    HbObjectBase* s = gc_test::NewStruct();
    gc_test::Keep("s", s);
    // a[2][0] = 9: the read of a[2] with the write flag prepares the inner array.
    RValue element = RValue_Unset();
    // With the flags set, the result is a pointer to the element inside the stored array, not a
    // copy of it. That is why the later Array_SetElement call changes the struct's own data.
    ASSERT_TRUE(Variable_ReadFromObject(s, kScore, 2, &element, true, true));
    ASSERT_EQ(element.Kind(), kValuePtr);
    RValue nine = Real(9);
    Array_SetElement(static_cast<RValue*>(element.ptr), &nine, s, 0);
    RValue a = Read(s, kScore);
    ASSERT_EQ(a.Kind(), kValueArray);
    // Preparing index 2 makes the array 3 long, with elements 0 and 1 as filler.
    EXPECT_EQ(a.arr->m_length, 3);
    ASSERT_EQ(a.arr->m_items[2].Kind(), kValueArray);
    EXPECT_EQ(a.arr->m_items[2].arr->m_items[0].real, 9);
    RValue_Free(&a);
}

// The target -3 visits the instances of every object, -4 gives undefined, a small number is an
// object index and a large one an instance id. The three stored values differ, so the result tells
// which instance answered.
TEST_F(AccessTest, TargetReadsFollowTheirOwnRules) {
    CInstance* a = Make(kEnemy, 100001);
    CInstance* b = Make(kEnemy, 100002);
    CInstance* c = Make(kPlayer, 100003);
    Store(a, kScore, 1);
    Store(b, kScore, 2);
    Store(c, kScore, 3);

    RValue out = RValue_Unset();
    ASSERT_TRUE(Variable_ReadFromTarget(-3, kScore, kNoIndex, &out, false, false));
    EXPECT_EQ(out.real, 3);  // the last one read wins
    // Returns true with an undefined value rather than raising an error, and replaces the 3 left
    // in out.
    ASSERT_TRUE(Variable_ReadFromTarget(-4, kScore, kNoIndex, &out, false, false));
    EXPECT_EQ(out.Kind(), kValueUndefined);
    ASSERT_TRUE(Variable_ReadFromTarget(kPlayer, kScore, kNoIndex, &out, false, false));
    EXPECT_EQ(out.real, 3);
    ASSERT_TRUE(Variable_ReadFromTarget(100002, kScore, kNoIndex, &out, false, false));
    EXPECT_EQ(out.real, 2);
    // Built-ins are not dispatched on this path.
    EXPECT_NE(ErrorOf([&] { Variable_ReadFromTarget(100002, 0, kNoIndex, &out, false, false); }), "");

    // A deactivated instance is not found by its object, but is by its id.
    c->m_instanceFlags |= kInstanceFlagDeactivated;
    ASSERT_TRUE(Variable_ReadFromTarget(100003, kScore, kNoIndex, &out, false, false));
    EXPECT_EQ(out.real, 3);
    g_VariableNoInstance = true;  // left over from an earlier access: no longer chooses the message
    // The only oPlayer instance is deactivated. The text holds the target 2, then the variable id
    // 100001 and the missing index; 100001 is kScore here, not instance a.
    EXPECT_EQ(ErrorOf([&] { Variable_ReadFromTarget(kPlayer, kScore, kNoIndex, &out, false, false); }),
              "Variable Get 2 (100001, -2147483648)");
    // The failed read resets out, which held 3 from the read before.
    EXPECT_EQ(out.Kind(), kValueUnset);

    // Deletion goes further than deactivation: the instance is no longer found by its id either.
    c->m_instanceFlags |= kInstanceDeleted;
    EXPECT_NE(ErrorOf([&] { Variable_ReadFromTarget(100003, kScore, kNoIndex, &out, false, false); }), "");
}

// Contrasts with the target reads above: an absent instance gives false and sets
// g_VariableNoInstance, and the caller decides whether to report it.
TEST_F(AccessTest, FirstInstanceReadsSetTheNoInstanceFlag) {
    CInstance* fast = Make(kEnemyFast, 100001);
    Store(fast, kScore, 8);
    RValue out = RValue_Unset();
    // An object index reaches its descendants' instances.
    ASSERT_TRUE(Variable_ReadFromFirstInstance(kEnemy, kScore, kNoIndex, &out, false, false));
    EXPECT_EQ(out.real, 8);
    EXPECT_FALSE(g_VariableNoInstance);
    EXPECT_FALSE(Variable_ReadFromFirstInstance(kPlayer, kScore, kNoIndex, &out, false, false));
    EXPECT_TRUE(g_VariableNoInstance);
    // Nothing of object 2 exists, so the message names the object and not the variable.
    EXPECT_EQ(ErrorOf([&] { Variable_GetFromTarget(kPlayer, kScore, kNoIndex, &out); }),
              "Unable to find any instance for object index '2' name 'oPlayer'");

    // Built-ins are read on this path, through the getter.
    ASSERT_TRUE(Variable_ReadFromFirstInstance(100001, BuiltinVar_Find("object_index"), kNoIndex, &out, false,
                                               false));
    // The instance reports its own object, even where it could also be reached through the parent.
    EXPECT_EQ(out.real, kEnemyFast);
}

// A failed element read leaves the array error record set; a later failure of another kind on
// every reporting path still gets its own message.
TEST_F(AccessTest, AnEarlierIndexFailureDoesNotChooseALaterMessage) {
    CInstance* a = Make(kEnemy, 100002);
    RValue element = RValue_Unset();
    // Preparing element 2 gives the instance a real array under kScore, so that index 5 later
    // fails for its range and not for a missing variable.
    ASSERT_TRUE(Variable_ReadFromObject(a, kScore, 2, &element, true, true));  // a length-3 array
    HbObjectBase* s = gc_test::NewStruct();
    gc_test::Keep("s", s);
    RValue target;
    target.obj = s;
    target.flags = 0;
    target.kind = kValueStruct;
    // This equals 100002, the same number as the instance id. In "Variable Get 100002 (100002,
    // ...)" the first is the target and the second the variable.
    constexpr int32_t kMissing = kScore + 1;
    RValue out = RValue_Unset();

    // One row per reporting path. The callables hold references to target and out, so they must
    // run while those locals live.
    struct Case {
        const char* path;
        std::function<void()> read_missing;
        std::string message_start;
    };
    const Case cases[] = {
        {"first instance", [&] { Variable_GetFromTarget(100002, kMissing, kNoIndex, &out); },
         "Variable Get 100002 (100002, -2147483648)"},
        {"target", [&] { Variable_ReadFromTarget(100002, kMissing, kNoIndex, &out, false, false); },
         "Variable Get 100002 (100002, -2147483648)"},
        {"value", [&] { Variable_ReadFromValue(&target, kMissing, kNoIndex, &out, false, false); },
         "Unable to get variable "},
    };
    for (const Case& c : cases) {
        // Provokes the index failure afresh in every round. The text gives target 100002, variable
        // 100001 and index 5 against a length of 3.
        EXPECT_EQ(ErrorOf([&] { Variable_GetFromTarget(100002, kScore, 5, &out); }),
                  "Variable Index [5] out of range [3] - 100002.100001(100001,5)")
            << c.path;
        // Without a set error record, the round would not test whether an old failure leaks into
        // the next message.
        ASSERT_TRUE(g_ArrayError.error);
        // The variable itself is missing now, so the text must speak of that and not repeat the
        // index message.
        const std::string message = ErrorOf(c.read_missing);
        EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << c.path << ": " << message;
    }
}

TEST_F(AccessTest, ValueReadsReportObjectFailures) {
    HbObjectBase* s = gc_test::NewStruct();
    gc_test::Keep("s", s);
    RValue target;
    target.obj = s;
    target.flags = 0;
    target.kind = kValueStruct;
    RValue out = RValue_Unset();
    // Nothing is stored yet, so the struct lacks the variable. The same read succeeds after the
    // Store below.
    const std::string message =
        ErrorOf([&] { Variable_ReadFromValue(&target, kScore, kNoIndex, &out, false, false); });
    EXPECT_EQ(message.rfind("Unable to get variable ", 0), 0u) << message;
    Store(s, kScore, 6);
    ASSERT_TRUE(Variable_ReadFromValue(&target, kScore, kNoIndex, &out, false, false));
    EXPECT_EQ(out.real, 6);
    ASSERT_TRUE(Variable_ReadFromValueFirst(&target, kScore, kNoIndex, &out));
    EXPECT_EQ(out.real, 6);

    RValue noone = Real(-4);
    // A number inside a value is treated as a target, so -4 gives undefined just as it does in a
    // direct target read.
    ASSERT_TRUE(Variable_ReadFromValue(&noone, kScore, kNoIndex, &out, false, false));
    EXPECT_EQ(out.Kind(), kValueUndefined);
    RValue text = Text("x");
    // A string is neither an object nor a target. Both calls answer false, and the caller has to
    // check for it.
    EXPECT_FALSE(Variable_ReadFromValueFirst(&text, kScore, kNoIndex, &out));
    EXPECT_FALSE(Variable_WriteToValueChecked(&text, kScore, kNoIndex, &out));
    RValue_Free(&text);
}

// Writing by object index also reaches instances of descendant objects, here kEnemyFast through
// kEnemy, but skips the deactivated one.
TEST_F(AccessTest, TargetWritesReachEveryLiveInstance) {
    CInstance* a = Make(kEnemy, 100001);
    CInstance* fast = Make(kEnemyFast, 100002);
    CInstance* off = Make(kEnemy, 100003);
    off->m_instanceFlags |= kInstanceFlagDeactivated;
    RValue five = Real(5);
    EXPECT_TRUE(Variable_WriteToTarget(kEnemy, kScore, kNoIndex, &five));
    EXPECT_EQ(Read(a, kScore).real, 5);
    EXPECT_EQ(Read(fast, kScore).real, 5);
    EXPECT_EQ(Read(off, kScore).Kind(), kValueUnset);
    // By id a deactivated instance is written.
    RValue six = Real(6);
    EXPECT_TRUE(Variable_WriteToTarget(100003, kScore, kNoIndex, &six));
    EXPECT_EQ(Read(off, kScore).real, 6);
    // No instance has this id, yet the unchecked write returns true. A true result therefore does
    // not prove that something was stored; the checked variant raises an error for such an id.
    EXPECT_TRUE(Variable_WriteToTarget(100099, kScore, kNoIndex, &six));
    // Unlike an unknown id, this special number gives false.
    EXPECT_FALSE(Variable_WriteToTarget(-5, kScore, kNoIndex, &six));
    EXPECT_TRUE(Variable_WriteToTarget(-3, kScore, kNoIndex, &six));
    // The write to -3 replaced the 5 stored through kEnemy.
    EXPECT_EQ(Read(a, kScore).real, 6);

    // Through a value: a number is a target, a struct is written itself.
    RValue target = Real(100002);
    RValue seven = Real(7);
    EXPECT_TRUE(Variable_WriteToValue(&target, kScore, kNoIndex, &seven));
    EXPECT_EQ(Read(fast, kScore).real, 7);
}

// No instance exists at first, so each target form fails. An object index adds a name to the
// message, "(null)" when the object is unknown; -3 and an instance id give the number alone.
TEST_F(AccessTest, CheckedWritesReportTargetsWithoutInstances) {
    RValue one = Real(1);
    EXPECT_EQ(ErrorOf([&] { Variable_WriteToTargetChecked(kPlayer, kScore, kNoIndex, &one); }),
              "Unable to find any instance for object index '2' name 'oPlayer'");
    EXPECT_EQ(ErrorOf([&] { Variable_WriteToTargetChecked(kMissingObject, kScore, kNoIndex, &one); }),
              "Unable to find any instance for object index '77' name '(null)'");
    EXPECT_EQ(ErrorOf([&] { Variable_WriteToTargetChecked(-3, kScore, kNoIndex, &one); }),
              "Unable to find any instance for object index '-3'");
    EXPECT_EQ(ErrorOf([&] { Variable_WriteToTargetChecked(100050, kScore, kNoIndex, &one); }),
              "Unable to find any instance for object index '100050'");

    CInstance* a = Make(kPlayer, 100001);
    RValue x = Real(40);
    // Id 0 is x, and the write lands in m_x instead of creating a member.
    EXPECT_TRUE(Variable_WriteToTargetChecked(kPlayer, 0, kNoIndex, &x));
    EXPECT_EQ(a->m_x, 40);  // built-in setters apply here
    RValue id = Real(3);
    // The read-only rule holds on this path too: writing "id" raises an error.
    EXPECT_NE(ErrorOf([&] { Variable_WriteToTargetChecked(100001, BuiltinVar_Find("id"), kNoIndex, &id); }),
              "");
    a->m_instanceFlags |= kInstanceDeleted;
    // A deleted instance is still known by its id, so the result is false without a message,
    // whereas the unknown id 100050 above raises an error.
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(Variable_WriteToTargetChecked(100001, kScore, kNoIndex, &one)); }),
              "");

    // An instance queued to change into the object counts as found.
    CInstance* queued = Make(kEnemy, 100002);
    // Deactivated, so the ordinary search by object passes over it and only the queue can make
    // kEnemy count as found.
    queued->m_instanceFlags |= kInstanceFlagDeactivated;
    Run_ObjectChangeQueue().AddOnce(queued, 4);
    EXPECT_TRUE(Variable_WriteToTargetChecked(kEnemy, kScore, kNoIndex, &one));
    // Being found through the queue only prevents the error; the value is not written to the
    // queued instance.
    EXPECT_EQ(Read(queued, kScore).Kind(), kValueUnset);
}

// The search by object skips a deleted instance and moves on to b, but the search by id returns
// the deleted one. Callers using an id must check the flags themselves.
TEST_F(AccessTest, FindForObjectOrIdTakesTheIdMapsInstanceAsItIs) {
    CInstance* a = Make(kEnemy, 100001);
    CInstance* b = Make(kEnemy, 100002);
    EXPECT_EQ(Instance_FindForObjectOrId(kEnemy), a);
    a->m_instanceFlags |= kInstanceDeleted;
    EXPECT_EQ(Instance_FindForObjectOrId(kEnemy), b);
    EXPECT_EQ(Instance_FindForObjectOrId(100001), a);
    Run_ActivationQueue().AddOnce(Make(kEnemyFast, 100003), 4);
    // The queued kEnemyFast instance counts for its parent kEnemy and is chosen ahead of b, which
    // was the answer just before.
    EXPECT_EQ(Instance_FindForObjectOrId(kEnemy)->m_id, 100003);
    EXPECT_EQ(ErrorOf([&] { Instance_FindForObjectOrId(kPlayer); }),
              "Unable to find any instance for object index '2' name 'oPlayer'");
    // A negative number is reported with the name "(null)" here, while the checked write leaves
    // the name out for -3.
    EXPECT_EQ(ErrorOf([&] { Instance_FindForObjectOrId(-7); }),
              "Unable to find any instance for object index '-7' name '(null)'");
}

TEST_F(AccessTest, TargetNamesForMessages) {
    Make(kPlayer, 100001);
    RValue target = Real(100001);
    // An instance id is turned into the name of the instance's object.
    EXPECT_STREQ(Variable_GetTargetName(&target, nullptr, nullptr), "oPlayer");
    HbObjectBase* s = gc_test::NewStruct();
    gc_test::Keep("s", s);
    RValue value;
    value.obj = s;
    value.flags = 0;
    value.kind = kValueStruct;
    struct Case {
        const char* className;
        const char* name;
    };
    for (const Case& c :
         {Case{"tsk_Script_Enemy", "Enemy"}, Case{"___struct___42", "struct"}, Case{"Vec", "Vec"}}) {
        s->m_className = c.className;
        EXPECT_STREQ(Variable_GetTargetName(&value, nullptr, nullptr), c.name);
    }
    s->m_className = nullptr;
    // Cleared first, so that the check below proves this call set the flag.
    g_VariableNoInstance = false;
    // A struct without a class name gives a placeholder text instead of a null pointer, which
    // makes the result usable in a message.
    EXPECT_STREQ(Variable_GetTargetName(&value, nullptr, nullptr), "<unknown_object>");
    EXPECT_TRUE(g_VariableNoInstance);

    RValue method = RValue_Unset();
    RValue_NewScriptRef(&method);
    gc_test::Keep("m", method.obj);
    EXPECT_STREQ(Variable_GetTargetName(&method, nullptr, nullptr), "function");
}

TEST_F(AccessTest, GlobalSlotsKeepTheirFlags) {
    const int32_t id = kScore;
    RValue one = Real(1);
    Variable_WriteGlobal(id, kNoIndex, &one);
    EXPECT_EQ(g_pGlobalObject->FindSlot(id)->flags, kPropertyDefault);
    // Changes the flags by hand, so the next write can show that it replaces the value and leaves
    // the slot's flags alone.
    g_pGlobalObject->FindSlot(id)->flags = kPropertyEnumerable;
    RValue two = Real(2);
    Variable_WriteGlobalScope(id, kNoIndex, &two);
    EXPECT_EQ(g_pGlobalObject->FindSlot(id)->flags, kPropertyEnumerable);

    RValue out = RValue_Unset();
    ASSERT_TRUE(Variable_ReadGlobalScope(id, kNoIndex, &out));
    // The new value arrived although the slot has no writable bit: on this path the bit does not
    // block a write, it only decides whether the variable can be unset.
    EXPECT_EQ(out.real, 2);
    EXPECT_FALSE(Variable_ReadGlobalScope(id + 1, kNoIndex, &out));

    // Without the writable bit the variable stays; with it, it goes.
    EXPECT_FALSE(Variable_UnsetGlobal(id, kNoIndex));
    g_pGlobalObject->FindSlot(id)->flags = kPropertyDefault;
    EXPECT_TRUE(Variable_UnsetGlobal(id, kNoIndex));
    EXPECT_FALSE(Variable_ReadGlobalScope(id, kNoIndex, &out));
    // Unsetting a variable that is already gone counts as success.
    EXPECT_TRUE(Variable_UnsetGlobal(id, kNoIndex));
}

TEST_F(AccessTest, DumpShowsEachKind) {
    RValue array = RValue_Unset();
    // The dump shows 30 elements at most; 31 is the smallest length that brings out the " ..."
    // ending.
    for (int i = 0; i < 31; ++i) {
        RValue v = Real(i + 1);
        Array_SetElement(&array, &v, g_pGlobalObject, i);
    }
    StringConsole console;
    RValue_DumpToConsole(&console, &array);
    std::string expected = "{ 1";
    for (int i = 2; i <= 30; ++i) expected += " ," + std::to_string(i);
    // The spacing is part of the expected text: elements are joined by " ,", and two spaces stand
    // before the closing brace.
    expected += " ...  }";
    EXPECT_EQ(console.text, expected);
    RValue_Free(&array);

    struct Case {
        RValue value;
        const char* text;
    };
    RValue big;
    // Too large for 32 bits, so a dump that narrowed the number would fail.
    big.v64 = 1234567890123;
    big.flags = 0;
    big.kind = kValueInt64;
    RValue yes;
    yes.real = 1;
    yes.flags = 0;
    yes.kind = kValueBool;
    // A real with a whole value prints without decimals, other reals with six. A bool keeps its
    // value in the real field, and its kind alone makes it print as "true".
    for (const Case& c :
         {Case{Real(2.5), "2.500000"}, Case{Real(-3), "-3"}, Case{big, "1234567890123"}, Case{yes, "true"},
          Case{RValue_Undefined(), "undefined"}, Case{RValue_Unset(), "unset"}}) {
        // StringConsole appends, so the text of the previous case has to go first.
        console.text.clear();
        RValue_DumpToConsole(&console, &c.value);
        EXPECT_EQ(console.text, c.text);
    }
}

}  // namespace

namespace {

// Does nothing, because the test compares its address and never calls it.
void AbsHandler(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST_F(AccessTest, AnUnsetGlobalNamedLikeABuiltinFunctionReadsAsItsMethod) {
    // Starts from an empty table, so "abs" can only resolve to the handler registered next.
    Builtin_ClearTable();
    ASSERT_TRUE(Builtin_Register("abs", AbsHandler, 1));
    const int32_t id = Variable_FindOrAddSlot("abs");
    RValue out = RValue_Unset();
    // The global has never been written, yet the read succeeds: the slot's name matches a
    // registered function, and the result is a script reference to it.
    ASSERT_TRUE(Variable_ReadGlobalElement(id, kNoIndex, &out, false, false));
    ASSERT_EQ(out.Kind(), kValueStruct);
    EXPECT_EQ(static_cast<CScriptRef*>(out.obj)->m_builtin, &AbsHandler);
    gc_test::Keep("method", out.obj);

    // A set global is read as it is, and a nested write makes it an array first.
    RValue two = Real(2);
    Variable_WriteGlobal(id, kNoIndex, &two);
    // Once written, the variable hides the function of the same name.
    ASSERT_TRUE(Variable_ReadGlobalElement(id, kNoIndex, &out, false, false));
    EXPECT_EQ(out.real, 2);
    RValue element = RValue_Unset();
    // The nested write request replaces the plain 2 with an array, as the slot's kind shows
    // afterwards.
    ASSERT_TRUE(Variable_ReadGlobalElement(id, 1, &element, true, true));
    EXPECT_EQ(g_pGlobalObject->FindSlot(id)->Kind(), kValueArray);
    // Removes the handler again, so it does not stay registered for later tests.
    Builtin_ClearTable();
}

// Differs from a plain inherited value, which a write shadows with an own member: when the
// prototype defines an accessor, the write calls its setter.
TEST_F(AccessTest, WritesGoThroughAPropertyTheDefinitionInherits) {
    HbObjectBase* base = gc_test::NewStruct();
    HbObjectBase* s = gc_test::NewStruct();
    gc_test::Keep("base", base);
    gc_test::Keep("s", s);
    s->m_prototype = base;
    // Static, so that the setter lambda can use it without a capture.
    static double stored = 0;
    // There is no getter, only a setter, which receives the new value as args[0].
    base->DefineAccessor(
        "value", nullptr,
        [](CInstance*, CInstance*, RValue& result, int, RValue** args) -> RValue& {
            stored = args[0]->real;
            return result;
        },
        true);
    // Looked up after the definition, because that is what gives "value" its id; a negative result
    // would mean the name is unknown.
    const int32_t id = Variable_FindSlot("value");
    ASSERT_GE(id, 0);
    RValue nine = Real(9);
    ASSERT_TRUE(Variable_WriteToObject(s, id, kNoIndex, &nine));
    EXPECT_EQ(stored, 9);
    EXPECT_EQ(s->FindSlot(id), nullptr);  // no own member shadows the property
}

}  // namespace
