// The variable instructions on a loaded game with objects and instances: reads and writes through
// every instance form, their failure texts, the delete form, push.l, push.g and the store-to-local
// fast form, dup and the stack move, and agreement with the run loop's entry points that compiled
// code calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "builtins/builtins_install.h"
#include "builtins/misc_builtins.h"
#include "core/array.h"
#include "core/builtin_variables.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/real_array.h"
#include "core/script_objects.h"
#include "core/variable_names.h"
#include "room/room.h"
#include "run/deferred_queues.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/object_chunk.h"
#include "run/run_install.h"
#include "run/variable_access.h"
#include "vm/interpreter_support.h"

namespace {

// Stands in the index argument when a whole variable is read or written; the element helper in the
// array test passes a real index in the same place.
constexpr int32_t kNoIndex = static_cast<int32_t>(kArrayNoIndex);
// Objects 0, 1 and 0 in id order: a write to obj0 has two instances to reach, and self and other
// belong to different objects, so a form that picks the wrong one shows up in the values.
constexpr int32_t kSelfId = 100001;   // oA
constexpr int32_t kOtherId = 100002;  // oB
constexpr int32_t kThirdId = 100003;  // oA

// What one run or one read left behind. The kind stays kValueUnset when the run threw, which tells
// a failed run from one that returned undefined; the number means something only for numeric and
// boolean kinds.
struct Outcome {
    uint32_t kind = kValueUnset;
    double number = 0;
    std::string error;
};

// Owns the room and the pointers to the three instances, while the room pointer, the id map, the
// queues and the bad-reference switch are process-wide. SetUp and TearDown therefore put each of
// these into a known state, and the derived tests load a fresh game for every row.
class VariableInstructionTest : public vm_test::InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        Object_RegisterChunkReader();
        Run_InstallHooks();
        Builtins_InstallHooks();
        BuiltinVar_Init();
        // The global points at a member of the fixture, so TearDown has to clear it before the
        // fixture object goes away, or the pointer would dangle into the next test.
        Run_Room = &room_;
        Debug_EventSwitches().vmBadRefsIgnore = false;
    }
    void TearDown() override {
        // The lists are reset before the id map is emptied, so the room no longer refers to the
        // instances by then.
        room_.m_active = {};
        room_.m_deactivated = {};
        InstanceIdMap_DeleteAll();
        Run_Room = nullptr;
        Run_FreeQueues();
        // One test turns this switch on and does not turn it off itself. Resetting it here covers
        // a test that stops early as well.
        Debug_EventSwitches().vmBadRefsIgnore = false;
        BuiltinVar_Clear();
        InterpreterTest::TearDown();
    }

    // The program with objects oA, oB and oC (no instances of oC) and the instances 100001 (oA,
    // hp = 1), 100002 (oB, hp = 2) and 100003 (oA, hp = 3); the global g = 7.
    void LoadGame(const std::string& program, std::vector<std::string> scripts = {},
                  const std::string& more_code = "") {
        // The position in this vector is the object index the programs use: obj0 is oA, obj1 is oB
        // and obj2 is oC, which gets no instance and so serves the rows about objects without any.
        std::vector<pack::ObjectRecord> objects(3);
        const char* names[] = {"oA", "oB", "oC"};
        for (int i = 0; i < 3; ++i) {
            objects[i].name = names[i];
            objects[i].events.resize(kEventTypeCount);
        }
        // Every name the rows use, so that ids exist whatever the row's program names.
        Load(".code main\n" + program +
                 "\n.code names\npush.v self.hp\npush.v self.mp\npush.v global.g\npush.v "
                 "self.t\npush.v self.k\nexit.i\n" +
                 more_code,
             std::move(scripts), objects);
        // A code pointer kept from an earlier load would point into game data that has since been
        // freed. Null makes Execute look it up in the new game.
        code_ = nullptr;
        // The all.hp row expects 1, the first active instance's value, so self_ is put into the
        // room before the other two.
        self_ = Make(0, kSelfId);
        other_ = Make(1, kOtherId);
        third_ = Make(0, kThirdId);
        // Each instance holds a different hp and the global holds 7, so the number a read returns
        // names the place it came from.
        Set(self_, "hp", 1);
        Set(other_, "hp", 2);
        Set(third_, "hp", 3);
        RValue g = RValue_Real(7);
        Variable_WriteGlobal(Id("g"), kNoIndex, &g);
    }

    // Afterwards the instance can be reached both ways the tests need: through the room's active
    // list, for the object and all forms, and by its id, which is how Hp finds it.
    CInstance* Make(int32_t object, int32_t id) {
        auto* instance = new CInstance(0, 0, id, object, true);
        instance->SetId(id, true);
        room_.InsertActiveByDepth(instance);
        return instance;
    }
    static int32_t Id(const char* name) { return Variable_FindSlot(name); }
    static void Set(HbObjectBase* object, const char* name, double v) {
        RValue value = RValue_Real(v);
        // A failed ASSERT returns from this helper only; the calling test goes on with the
        // variable unset and with the failure recorded.
        ASSERT_TRUE(Variable_WriteToObject(object, Id(name), kNoIndex, &value));
    }
    // The value is released before returning, so a string or array shows only as its kind, with
    // number left at 0. The success result of the read is not passed on; callers judge by the
    // kind.
    static Outcome Read(HbObjectBase* object, const char* name) {
        Outcome o;
        RValue out = RValue_Unset();
        Variable_ReadFromObject(object, Id(name), kNoIndex, &out, false, false);
        o.kind = out.Kind();
        if (o.kind == kValueNumber || o.kind == kValueBool) o.number = out.real;
        RValue_Free(&out);
        return o;
    }

    // Runs code 0 with self_ as self and other_ as other, and turns a thrown script error into
    // text so that a row can compare it. The result value is released on both paths, and repeated
    // calls reuse the code pointer until the next load.
    Outcome Execute() {
        Outcome o;
        RValue result = RValue_Undefined();
        try {
            if (!code_) code_ = Code(0);
            Code_Execute(AsCInstance(self_), AsCInstance(other_), code_, &result, 0);
            o.kind = result.Kind();
            if (o.kind == kValueNumber || o.kind == kValueBool) o.number = result.real;
            // A 64-bit integer sits in v64, not in real, so it needs its own conversion to be
            // compared with a row's number.
            if (o.kind == kValueInt64) o.number = static_cast<double>(result.v64);
        } catch (const HbTSKException& e) {
            o.error = e.Message();
            // A script error object carries its text as "message".
            if (o.error.empty() && e.value.Kind() == kValueStruct && e.value.obj) {
                // The text is copied into the outcome before the message value is released, since
                // m_text belongs to that value.
                RValue message = RValue_Unset();
                JS_Get(e.value.obj, &message, "message");
                if (message.Kind() == kValueString) o.error = message.str->m_text;
                RValue_Free(&message);
            }
        }
        RValue_Free(&result);
        return o;
    }
    static CInstance* AsCInstance(CInstance* i) { return i; }

    CRoom room_;
    CCode* code_ = nullptr;  // the loaded game's code 0
    CInstance* self_ = nullptr;
    CInstance* other_ = nullptr;
    CInstance* third_ = nullptr;
};

// The error is a fragment searched for in the failure text, and when it is not empty the number is
// not looked at. Several fragments stop at an opening bracket, so the numbers that follow it in
// the message are left unchecked.
struct ReadRow {
    const char* name;
    const char* program;  // leaves the value read on top
    double number;
    const char* error;  // "" when the read succeeds
};

TEST_F(VariableInstructionTest, ReadsReachTheVariableEachInstanceFormNames) {
    // In the row with a popped instance and index, 4, -1 and 2 are pushed, and the store takes
    // index 2 and instance -1 (self) from above the value 4; pushing -1 and 2 again reads
    // self.mp[2], which is 4. The row with an index out of range stores element 0 first, so the
    // array has length 1 and the message says [5] out of range [1].
    const ReadRow rows[] = {
        {"instance id", "push.v inst100003.hp", 3, ""},
        {"object index: its first instance", "push.v obj1.hp", 2, ""},
        {"self", "push.v self.hp", 1, ""},
        {"other", "push.v other.hp", 2, ""},
        {"all: the first active instance", "push.v all.hp", 1, ""},
        {"global", "push.v global.g", 7, ""},
        {"built-in form of a variable on self", "push.v builtin.hp", 1, ""},
        {"local", "push.i.e 5\nconv.i.v\npop.v.v local.t\npush.v local.t", 5, ""},
        {"local or self: self without a local", "push.v localself.hp", 1, ""},
        {"local or self: the local when set", "push.i.e 9\nconv.i.v\npop.v.v local.hp\npush.v localself.hp",
         9, ""},
        {"popped instance", "push.i.e 1\npush.v stack.hp", 2, ""},
        {"popped instance and index",
         "push.i.e 4\nconv.i.v\npush.i.e -1\npush.i.e 2\npop.v.v stack.mp[]\npush.i.e -1\npush.i.e 2\npush.v "
         "stack.mp[]",
         4, ""},
        {"stack target number", "push.i.e 1\nconv.i.v\npush.v stacktop.hp", 2, ""},
        {"stack target self", "push.i.e -1\nconv.i.v\npush.v stacktop.hp", 1, ""},
        {"global scopes", "push.v scopes.g", 7, ""},
        {"enclosing locals", "push.i.e 6\nconv.i.v\npop.v.v local.t\npush.v enclosing.t", 6, ""},
        {"static struct", "push.i.e 8\nconv.i.v\npop.v.v static.k\npush.v static.k", 8, ""},
        {"missing instance id", "push.v inst100099.hp", 0, "Variable <unknown_object>.hp"},
        {"object without instances", "push.v obj2.hp", 0, "not set before reading it."},
        {"no instance", "push.v noone.hp", 0, "not set before reading it."},
        {"the empty scope", "push.v none.hp", 0, "not set before reading it."},
        {"unset on self", "push.v self.mp", 0, "Variable oA.mp("},
        {"index out of range",
         "push.i.e 4\nconv.i.v\npush.i.e 0\npop.v.v self.mp[]\npush.i.e 5\npush.v self.mp[]", 0,
         "Push :: Execution Error - Variable Index [5] out of range [1] - -1.mp("},
        {"stack target undefined", "push.v self.hp\npopz.v\ncall.i vm_undefined 0\npush.v stacktop.hp", 0,
         "cannot be resolved."},
        {"stack target number naming nothing", "push.i.e 2\nconv.i.v\npush.v stacktop.hp", 0,
         "Unable to find instance for object index 2"},
        // Only the immediate names the stack forms: a popped -9 or -10 has no items behind it.
        {"popped -9", "push.i.e 1\nconv.i.v\npush.i.e -9\npush.v stack.hp\npopz.v", 0,
         "not set before reading it."},
        {"popped -10", "push.i.e 1\nconv.i.v\npush.i.e -10\npush.v stack.hp\npopz.v", 0,
         "not set before reading it."},
    };
    // Registered ahead of the loop because some of the programs call it by name.
    vm_test::EnsureBuiltin("vm_undefined", vm_test::Nothing, 0);
    for (const ReadRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts from a new game. Without dropping the old instances and the room's list
        // first, the all and object forms could still reach those of the row before.
        Runner_FreeGameData();
        room_.m_active = {};
        InstanceIdMap_DeleteAll();
        LoadGame(std::string(row.program) + "\nret.v");
        const Outcome o = Execute();
        if (*row.error) {
            EXPECT_NE(o.error.find(row.error), std::string::npos) << o.error;
            continue;
        }
        EXPECT_EQ(o.error, "");
        // Checking the kind as well keeps a boolean or a 64-bit integer of the same value from
        // passing.
        EXPECT_EQ(o.kind, kValueNumber);
        EXPECT_EQ(o.number, row.number);
    }
}

}  // namespace

namespace {

// Its arguments as digits, argument 0 first: (1, 2, 3) gives 123.
void Digits(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Argument 0 is the item pushed last, so the digits spell the stack from the top down. For the
    // dup of two variables, 2 then 1 are pushed and copied, and v goes 1, 12, 121, 1212.
    double v = 0;
    for (int i = 0; i < argc; ++i) v = v * 10 + RValue_ToReal(&args[i]);
    // The result may already hold a counted value, so it is released before being overwritten.
    RValue_Free(&result);
    result = RValue_Real(v);
}

// Unset is a different kind from undefined. Used as a stack target it makes a delete or a read
// fail, which is how the try-handler test raises its errors.
void Unset(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result = RValue_Unset();
}

// The expected values are checked for failing rows too, so these rows also show that a refused
// write left self's hp at 1.
struct WriteRow {
    const char* name;
    const char* program;
    std::vector<std::pair<int32_t, double>> expected;  // instance id (0: global) -> hp (g for global)
    const char* error;
};

// Adds the builtins the programs call and a way to start over with another program inside one
// test. The builtins are registered once per test and stay callable across its reloads.
class VariableWriteTest : public VariableInstructionTest {
protected:
    void SetUp() override {
        VariableInstructionTest::SetUp();
        // The count of -1 lets the rows call it with different numbers of arguments; they use one
        // to four.
        vm_test::EnsureBuiltin("vm_digits", Digits, -1);
        vm_test::EnsureBuiltin("vm_unset", Unset, 0);
    }
    // Makes self_, other_ and third_ anew, so a pointer to an instance taken before the call must
    // not be used after it. Changes a test makes to variables or adds as instances have to come
    // after this call as well.
    void Reload(const std::string& program, std::vector<std::string> scripts = {},
                const std::string& more_code = "") {
        Runner_FreeGameData();
        room_.m_active = {};
        InstanceIdMap_DeleteAll();
        LoadGame(program, std::move(scripts), more_code);
    }
    // Id 0 stands for the global g. A value that is not numeric gives -1, which no row expects, so
    // an unset or wrongly typed variable fails the comparison instead of passing as 0.
    double Hp(int32_t id) {
        if (id == 0) {
            RValue out = RValue_Unset();
            Variable_ReadFromObject(g_pGlobalObject, Id("g"), kNoIndex, &out, false, false);
            return out.Kind() == kValueNumber ? out.real : -1;
        }
        const Outcome o = Read(reinterpret_cast<HbObjectBase*>(InstanceIdMap_Find(id)), "hp");
        // Booleans count because of the row that stores 7 with a boolean type: it becomes true and
        // is read back as 1.
        return o.kind == kValueNumber || o.kind == kValueBool ? o.number : -1;
    }
};

TEST_F(VariableWriteTest, WritesReachEveryInstanceTheFormNamesOrReportWhy) {
    // Where the instance lies depends on the type of the value. With pop.v.v it is on top, above
    // the value, as in the popped -9 row. With pop.i.i the value is on top: 1 then 5 are pushed, 5
    // is stored, and 1 names object oB, so 100002 gets 5.
    const WriteRow rows[] = {
        {"self", "push.i.e 5\nconv.i.v\npop.v.v self.hp", {{kSelfId, 5}, {kOtherId, 2}}, ""},
        {"other", "push.i.e 5\nconv.i.v\npop.v.v other.hp", {{kSelfId, 1}, {kOtherId, 5}}, ""},
        {"object index: every instance",
         "push.i.e 5\nconv.i.v\npop.v.v obj0.hp",
         {{kSelfId, 5}, {kThirdId, 5}, {kOtherId, 2}},
         ""},
        {"instance id", "push.i.e 5\nconv.i.v\npop.v.v inst100003.hp", {{kSelfId, 1}, {kThirdId, 5}}, ""},
        {"global", "push.i.e 5\nconv.i.v\npop.v.v global.g", {{0, 5}}, ""},
        {"global scopes", "push.i.e 5\nconv.i.v\npop.v.v scopes.g", {{0, 5}}, ""},
        {"typed value above a popped instance",
         "push.i.e 1\npush.i.e 5\npop.i.i stack.hp",
         {{kOtherId, 5}},
         ""},
        {"boolean value", "push.i.e 7\npop.v.b self.hp", {{kSelfId, 1}}, ""},
        {"stack target number",
         "push.i.e 5\nconv.i.v\npush.i.e 1\nconv.i.v\npop.v.v stacktop.hp",
         {{kOtherId, 5}},
         ""},
        // All writes every active instance, as compiled code's write does; as an operand and as
        // the number of a stack target.
        {"all", "push.i.e 5\nconv.i.v\npop.v.v all.hp", {{kSelfId, 5}, {kOtherId, 5}, {kThirdId, 5}}, ""},
        {"stack target all",
         "push.i.e 5\nconv.i.v\npush.i.e -3\nconv.i.v\npop.v.v stacktop.hp",
         {{kSelfId, 5}, {kOtherId, 5}, {kThirdId, 5}},
         ""},
        {"no instance",
         "push.i.e 5\nconv.i.v\npop.v.v noone.hp",
         {{kSelfId, 1}},
         "Pop :: Execution Error - Variable references invalid object (-4).hp"},
        {"popped -9",
         "push.i.e 1\nconv.i.v\npush.i.e 5\nconv.i.v\npush.i.e -9\npop.v.v stack.hp\npopz.v",
         {{kSelfId, 1}},
         "Pop :: Execution Error - Variable references invalid object (-9).hp"},
        {"missing instance id",
         "push.i.e 5\nconv.i.v\npop.v.v inst100099.hp",
         {{kSelfId, 1}},
         "Unable to find any instance for object index '100099'"},
        {"object without instances",
         "push.i.e 5\nconv.i.v\npop.v.v obj2.hp",
         {{kSelfId, 1}},
         "Unable to find any instance for object index '2' name 'oC'"},
        {"read-only built-in",
         "push.i.e 5\nconv.i.v\npop.v.v self.id",
         {{kSelfId, 1}},
         "unable to set built in variable id\n"},
        {"stack target undefined",
         "push.i.e 5\nconv.i.v\ncall.i vm_undefined 0\npop.v.v stacktop.hp",
         {{kSelfId, 1}},
         ".hp(100001, -2147483648) cannot be resolved."},
    };
    vm_test::EnsureBuiltin("vm_undefined", vm_test::Nothing, 0);
    for (const WriteRow& row : rows) {
        SCOPED_TRACE(row.name);
        Reload(std::string(row.program) + "\nexit.i");
        const Outcome o = Execute();
        if (*row.error)
            EXPECT_NE(o.error.find(row.error), std::string::npos) << o.error;
        else
            EXPECT_EQ(o.error, "");
        // Reached by failing rows as well, since nothing skips to the next row after the error
        // check.
        for (const auto& [id, hp] : row.expected) EXPECT_EQ(Hp(id), hp) << id;
    }
}

// With the switch off these two accesses are the failing undefined-target rows of the read and
// write tables. With it on, the store drops its 5 and the read leaves undefined for ret.v to
// return.
TEST_F(VariableWriteTest, TheBadReferenceSwitchTurnsUnresolvedStackTargetsIntoUndefinedAndNoStore) {
    vm_test::EnsureBuiltin("vm_undefined", vm_test::Nothing, 0);
    Reload(
        "push.i.e 5\nconv.i.v\ncall.i vm_undefined 0\npop.v.v stacktop.hp\ncall.i vm_undefined 0\npush.v "
        "stacktop.hp\nret.v");
    Debug_EventSwitches().vmBadRefsIgnore = true;
    const Outcome o = Execute();
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.kind, kValueUndefined);
    // Shows that the store had no effect at all, rather than falling back to self.
    EXPECT_EQ(Hp(kSelfId), 1);
}

// The script is called with two arguments, so indexes 0 and 1 are valid. Reading index 5 or -1 and
// writing index 3 must raise an error instead of touching the stack beyond them.
TEST_F(VariableWriteTest, ArgumentsAreReadAndWrittenOnlyInsideTheCurrentArguments) {
    const struct {
        const char* name;
        const char* script;
        double number;
        const char* error;
    } rows[] = {
        {"argument0", "push.v arg.argument0\nret.v", 4, ""},
        {"argument by index", "push.i.e 1\npush.v arg.argument[]\nret.v", 5, ""},
        {"written then read", "push.i.e 9\nconv.i.v\npop.v.v arg.argument1\npush.v arg.argument1\nret.v", 9,
         ""},
        {"past the count", "push.v arg.argument5\nret.v", 0,
         "Push :: Execution Error - Variable Get -15.argument5"},
        {"negative index", "push.i.e -1\npush.v arg.argument[]\nret.v", 0, "Variable Get -15.argument"},
        {"written past the count", "push.i.e 9\nconv.i.v\npop.v.v arg.argument3\nexit.i", 0,
         "Unable to find any instance for argument scope '3 / 2'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The item pushed last becomes argument 0, so the script sees 4 as argument0 and 5 as
        // argument1. Its return value is handed on by the caller's ret.v. In the message '3 / 2'
        // the first number is the index and the second the count.
        Reload("push.i.e 5\nconv.i.v\npush.i.e 4\nconv.i.v\ncall.i scr_s 2\nret.v", {"s"},
               std::string(".code s args=2\n") + row.script + "\n");
        const Outcome o = Execute();
        if (*row.error) {
            EXPECT_NE(o.error.find(row.error), std::string::npos) << o.error;
            continue;
        }
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(o.number, row.number);
    }
}

// As in the read rows, a non-empty error is a fragment to find and the number is then ignored.
struct StackRow {
    const char* name;
    const char* program;  // ends with the value to return on top
    double number;
    const char* error;
};

TEST_F(VariableWriteTest, LocalsGlobalsDeletesDupAndTheStackMove) {
    // A delete leaves 1 when it removed something and 0 when it did not, and the row that deletes
    // twice drops the first answer with popz.v. In the swap row 3, 2, 1 are pushed; the top item 1
    // goes beneath the other two, so the digits read 231 instead of 123. The stack move turns 12
    // into 21 in the same way.
    const StackRow rows[] = {
        {"push.l after the store-to-local form", "push.i.e 5\nconv.i.v\npop.v.v local.t\npush.l.v local.t", 5,
         ""},
        {"push.l of an unset local", "push.l.v local.t", 0, "local variable t("},
        {"push.g", "push.g.v global.g", 7, ""},
        {"built-in form: a global built-in through its setter",
         "push.i.e 3\nconv.i.v\npop.v.v builtin.lives\npush.v builtin.lives", 3, ""},
        {"built-in form: an instance built-in of self",
         "push.i.e 7\nconv.i.v\npop.v.v builtin.x\npush.v self.x", 7, ""},
        {"push.g of an unset global", "push.g.v global.k", 0, "global variable name 'k' index ("},
        {"indexed store to a local",
         "push.i.e 5\nconv.i.v\npush.i.e 2\npop.v.v local.t[]\npush.i.e 2\npush.v local.t[]", 5, ""},
        {"delete a local that is set", "push.i.e 5\nconv.i.v\npop.v.v local.t\npop.v.~ local.t", 1, ""},
        {"delete a local twice",
         "push.i.e 5\nconv.i.v\npop.v.v local.t\npop.v.~ local.t\npopz.v\npop.v.~ local.t", 0, ""},
        {"delete by level", "pop.v.~ level.t", 0, ""},
        {"delete in a scope that deletes nothing", "pop.v.~ self.hp", 0, ""},
        {"store unset: the local reads as not set",
         "push.i.e 5\nconv.i.v\npop.v.v local.t\npop.v.u local.t\npush.v local.t", 0,
         "not set before reading it."},
        {"dup of one variable", "push.i.e 3\nconv.i.v\ndup.v 0\ncall.i vm_digits 2", 33, ""},
        {"dup of two variables keeps their order",
         "push.i.e 2\nconv.i.v\npush.i.e 1\nconv.i.v\ndup.v 1\ncall.i vm_digits 4", 1212, ""},
        // Each copy holds its own reference: four releases of two strings' counts.
        {"dup of two strings",
         "push.s \"a\"\nconv.s.v\npush.s \"b\"\nconv.s.v\ndup.v 1\npopz.v\npopz.v\npopz.v\npopz.v\npush.s "
         "\"a\"\nconv.s.v\npush.s \"b\"\nconv.s.v\ndup.v 1\npopz.v\npopz.v\npopz.v\npopz.v\npush.i.e "
         "6\nconv.i.v",
         6, ""},
        {"dup of one integer", "push.i.e 4\ndup.i 0\nconv.i.v\ncall.i vm_digits 1\npopz.v\nconv.i.v", 4, ""},
        {"swap: the item beneath comes up",
         "push.i.e 3\nconv.i.v\npush.i.e 2\nconv.i.v\npush.i.e 1\nconv.i.v\n.word 0x86059001\ncall.i "
         "vm_digits 3",
         231, ""},
        {"swap of doubles is refused", "push.d 1.5\n.word 0x86009001\npopz.d\npush.i.e 0\nconv.i.v", 0,
         "Argument type 0 currently unhandled by DoDup swap mode"},
        {"stack move swaps the top two variables",
         "push.i.e 2\nconv.i.v\npush.i.e 1\nconv.i.v\n.word 0x455F0004\ncall.i vm_digits 2", 21, ""},
    };
    for (const StackRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The added ret.v returns whatever lies on top, so a row that leaves extra items beneath
        // its value is still valid.
        Reload(std::string(row.program) + "\nret.v");
        const Outcome o = Execute();
        if (*row.error) {
            EXPECT_NE(o.error.find(row.error), std::string::npos) << o.error;
            continue;
        }
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(o.number, row.number);
    }
}

// Copies made by dup and the pushes of variables leave the counts a copy and a release leave.
TEST_F(VariableWriteTest, DupAndVariablePushesLeaveTheCountsOfACopyAndARelease) {
    // Of the two copies of self.mp, one is popped and the other is stored in other.mp, so a run
    // adds one lasting reference to the array. Both copies of the string are popped and must leave
    // nothing behind.
    Reload(
        "push.v self.mp\ndup.v 0\npopz.v\npop.v.v other.mp\npush.s \"ab\"\ndup.s 0\npopz.s\npopz.s\nexit.i");
    RValue array = RValue_Undefined();
    RValue_CreateRealArray(&array, 2, 1.0, 2.0);
    ASSERT_TRUE(Variable_WriteToObject(reinterpret_cast<HbObjectBase*>(self_), Id("mp"), kNoIndex, &array));
    // Taken while the local value and self.mp both hold the array. The local one keeps array.arr
    // valid to the end, so the count can still be read after other.mp has let go.
    const int32_t before = array.arr->m_refCount;
    EXPECT_EQ(Execute().error, "");
    // other.mp now shares the array: one reference more, as a copy into it would hold.
    EXPECT_EQ(array.arr->m_refCount, before + 1);
    RValue cleared = RValue_Real(0);
    ASSERT_TRUE(
        Variable_WriteToObject(reinterpret_cast<HbObjectBase*>(other_), Id("mp"), kNoIndex, &cleared));
    EXPECT_EQ(array.arr->m_refCount, before);
    // Measured after one complete run and one clearing, so memory that is allocated only the first
    // time is already included and does not look like a leak.
    const int64_t blocks = MemoryManager_GetStats().heapBlocks;
    // From the second pass on, the store replaces the array with itself and must release one
    // reference for each it adds. A missing release would leave the count higher after the loop,
    // since the clearing below gives back only one.
    for (int i = 0; i < 5; ++i) Execute();
    RValue_Free(&cleared);
    ASSERT_TRUE(
        Variable_WriteToObject(reinterpret_cast<HbObjectBase*>(other_), Id("mp"), kNoIndex, &cleared));
    EXPECT_EQ(array.arr->m_refCount, before);
    EXPECT_EQ(MemoryManager_GetStats().heapBlocks, blocks);
    RValue_Free(&array);
}

// The same variable through bytecode and through the entry points compiled code calls.
TEST_F(VariableWriteTest, ReadsAndWritesAgreeWithTheRunLoopsEntryPoints) {
    // Each row runs through separate loads: a write by bytecode, the same write by a direct call,
    // and then a read done both ways. The last row reaches all instances through a number on the
    // stack, which has to behave as the all operand does.
    const struct {
        const char* instance;
        int32_t target;         // -1 self, -2 other, -5 global, else an object index or instance id
        const char* push = "";  // what a stack-target row pushes before the value's target
    } rows[] = {
        {"self", -1},
        {"other", -2},
        {"obj0", 0},  // two instances
        {"obj1", 1},  // three
        {"obj2", 2},  // none
        {"inst100003", kThirdId},
        {"inst100099", 100099},
        {"global", -5},
        {"all", -3},
        {"stacktop", -3, "push.i.e -3\nconv.i.v\n"},  // all as the number of a stack target
    };
    // oB gets two more instances, so that one object has three.
    constexpr int32_t kFourthId = 100004, kFifthId = 100005;
    // The extra instances are added after the load because loading empties the id map. Every
    // program thus starts with hp 1, 2, 3, 4, 5 and the global at 7.
    const auto reload = [&](const std::string& program) {
        Reload(program);
        Set(Make(1, kFourthId), "hp", 4);
        Set(Make(1, kFifthId), "hp", 5);
    };
    // A snapshot of everything a write could touch, so a store that reaches too many instances
    // shows as clearly as one that misses some. Writing 5 to obj0 gives 5, 2, 5, 4, 5, 7.
    const auto values = [&] {
        return std::vector<double>{Hp(kSelfId),   Hp(kOtherId), Hp(kThirdId),
                                   Hp(kFourthId), Hp(kFifthId), Hp(0)};
    };
    // Success gives an empty text, so one comparison covers both whether the two sides fail and
    // what they say.
    const auto error_of = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const HbTSKException& e) {
            return std::string(e.Message());
        }
        return std::string();
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.instance);
        const std::string name = row.target == -5 ? "g" : "hp";
        // Writes: the value every instance and the global hold afterwards, and the failure text.
        reload(std::string("push.i.e 5\nconv.i.v\n") + row.push + "pop.v.v " + row.instance + "." + name +
               "\nexit.i");
        const std::string interpreted_error = Execute().error;
        // Copied out now, because the next reload deletes the instances these values come from.
        const std::vector<double> interpreted = values();
        // Only the fresh instances are wanted here; the loaded program is not run, and the write
        // is made directly from the test.
        reload("exit.i");
        const std::string compiled_error = error_of([&] {
            RValue v = RValue_Real(5);
            const int32_t id = Id(name.c_str());
            // Self, other and the global are passed as objects already known, while the remaining
            // targets are numbers that the checked write has to resolve itself: an object index,
            // an instance id or -3 for all.
            if (row.target == -1)
                Variable_WriteToObject(reinterpret_cast<HbObjectBase*>(self_), id, kNoIndex, &v);
            else if (row.target == -2)
                Variable_WriteToObject(reinterpret_cast<HbObjectBase*>(other_), id, kNoIndex, &v);
            else if (row.target == -5)
                Variable_WriteGlobal(id, kNoIndex, &v);
            else
                Variable_WriteToTargetChecked(row.target, id, kNoIndex, &v);
        });
        EXPECT_EQ(interpreted_error, compiled_error);
        EXPECT_EQ(interpreted, values());

        // Reads: the value and kind, or a failure on both sides.
        reload(std::string(row.push) + "push.v " + row.instance + "." + name + "\nret.v");
        const Outcome read = Execute();
        // No reload is needed between the two reads, since the program run just before only reads.
        RValue out = RValue_Unset();
        const int32_t id = Id(name.c_str());
        bool ok;
        if (row.target == -1)
            ok = Variable_ReadFromObject(reinterpret_cast<HbObjectBase*>(self_), id, kNoIndex, &out, false,
                                         false);
        else if (row.target == -2)
            ok = Variable_ReadFromObject(reinterpret_cast<HbObjectBase*>(other_), id, kNoIndex, &out, false,
                                         false);
        else if (row.target == -5)
            ok = Variable_ReadFromObject(g_pGlobalObject, id, kNoIndex, &out, false, false);
        else
            ok = Variable_ReadFromFirstInstance(row.target, id, kNoIndex, &out, false, false);
        // Bytecode reports a failed read by throwing and the entry point by returning false, so
        // the two are compared as success or failure and not by text.
        EXPECT_EQ(read.error.empty(), ok) << read.error;
        if (ok) {
            EXPECT_EQ(read.kind, out.Kind());
            EXPECT_EQ(read.number, out.real);
        }
        RValue_Free(&out);
    }
}

// Indexed stores and reads through bytecode against the array entry points compiled code calls,
// with the interpreter's array owner (self): an array made in another scope and shared with a
// global is copied before the write; one made in self's scope is written in place.
TEST_F(VariableWriteTest, IndexedStoresAndReadsAgreeWithTheArrayEntryPoints) {
    struct State {
        double mine, shared;  // self.mp[1] and global g[1] afterwards
        bool same_array;      // whether the two still hold one array
        double read;          // self.mp[1] read back, or -1 when the read failed
        bool out_of_range_failed;
    };
    // self.mp = [1, 2, 3], made in `owner`'s scope and also held by the global g.
    const auto share = [&](bool own) {
        // The owner in force while the elements are set decides whether a later write by self
        // copies the array. It is put back to 0 so that it does not carry over into the run that
        // follows.
        CurrentArrayOwner = own ? reinterpret_cast<int64_t>(self_) : reinterpret_cast<int64_t>(other_);
        RValue array = RValue_Unset();
        for (int i = 0; i < 3; ++i) {
            RValue v = RValue_Real(i + 1);
            Array_SetElement(&array, &v, reinterpret_cast<HbObjectBase*>(self_), i);
        }
        Variable_WriteToObject(reinterpret_cast<HbObjectBase*>(self_), Id("mp"), kNoIndex, &array);
        Variable_WriteGlobal(Id("g"), kNoIndex, &array);
        // Leaves self.mp and the global as the two holders, so the sharing the test measures is
        // between these alone.
        RValue_Free(&array);
        CurrentArrayOwner = 0;
    };
    const auto element = [&](HbObjectBase* object, const char* name, int32_t index) {
        RValue out = RValue_Unset();
        const bool ok = Variable_ReadFromObject(object, Id(name), index, &out, false, false);
        const double v = ok && out.Kind() == kValueNumber ? out.real : -1;
        RValue_Free(&out);
        return v;
    };
    // Compares the array pointers and not the elements, since a copy with equal contents would
    // otherwise look shared. The answer is taken before both references are released.
    const auto same = [&] {
        RValue a = RValue_Unset(), b = RValue_Unset();
        Variable_ReadFromObject(reinterpret_cast<HbObjectBase*>(self_), Id("mp"), kNoIndex, &a, false, false);
        Variable_ReadFromObject(g_pGlobalObject, Id("g"), kNoIndex, &b, false, false);
        const bool one = a.Kind() == kValueArray && b.Kind() == kValueArray && a.arr == b.arr;
        RValue_Free(&a);
        RValue_Free(&b);
        return one;
    };
    const auto self = [&] { return reinterpret_cast<HbObjectBase*>(self_); };  // each load makes it anew
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "made in self's scope" : "made in another scope");
        // Through bytecode.
        Reload("push.i.e 9\nconv.i.v\npush.i.e 1\npop.v.v self.mp[]\npush.i.e 1\npush.v self.mp[]\nret.v");
        // Has to follow the reload, which replaces the instance that holds self.mp, and come
        // before the run that writes to it.
        share(own);
        const Outcome written = Execute();
        ASSERT_EQ(written.error, "");
        const State interpreted{element(self(), "mp", 1), element(g_pGlobalObject, "g", 1), same(),
                                written.number, false};
        // The failing read gets its own load because its error ends the program, and the first
        // program still has to return the element it read back.
        Reload("push.i.e 7\npush.v self.mp[]\nret.v");
        share(own);
        const bool interpreted_failed = !Execute().error.empty();

        // Through the entry points, with the owner the interpreter runs under.
        Reload("exit.i");
        share(own);
        // No interpreter is running here to set the owner, so the test sets it by hand. It is
        // cleared again before the values are compared.
        CurrentArrayOwner = reinterpret_cast<int64_t>(self_);
        // The write is given the variable's own slot, not a copy of its value, so that when the
        // array is copied first, self.mp ends up holding the new one.
        RValue* slot = self()->FindOrCreateProperty(Id("mp"));
        RValue nine = RValue_Real(9);
        Array_SetElement(slot, &nine, self(), 1);
        RValue read = RValue_Unset();
        const bool read_ok = Array_GetElementRef(&read, slot, self(), 1, false, false);
        RValue past = RValue_Unset();
        const bool past_ok = Array_GetElementRef(&past, slot, self(), 7, false, false);
        CurrentArrayOwner = 0;
        const State compiled{element(self(), "mp", 1), element(g_pGlobalObject, "g", 1), same(),
                             read_ok && read.Kind() == kValueNumber ? read.real : -1, false};
        RValue_Free(&read);
        RValue_Free(&past);

        EXPECT_EQ(interpreted.mine, 9);
        EXPECT_EQ(interpreted.mine, compiled.mine);
        // Made under another owner, the array is copied before the write: self.mp becomes 1, 9, 3
        // and the global keeps 1, 2, 3. Made under self, the one array is changed in place and
        // both show 9.
        EXPECT_EQ(interpreted.shared, own ? 9 : 2);
        EXPECT_EQ(interpreted.shared, compiled.shared);
        EXPECT_EQ(interpreted.same_array, own);
        EXPECT_EQ(interpreted.same_array, compiled.same_array);
        EXPECT_EQ(interpreted.read, compiled.read);
        EXPECT_TRUE(interpreted_failed) << "index 7 of three elements";
        EXPECT_FALSE(past_ok);
    }
}

// The stack-target forms raise catchable script errors: a handler gets the error object.
TEST_F(VariableWriteTest, StackTargetErrorsAreCaughtByATryHandler) {
    // Each raise must keep its length of four words: it starts at 28 and ends at 44, which puts
    // the catch's ret.v at 48, the offset the program pushes as a plain number. A longer or
    // shorter raise would need that number changed too.
    const struct {
        const char* name;
        const char* raise;  // 4 words from offset 28
        const char* message;
    } rows[] = {
        {"delete of an unset target", "call.i vm_unset 0\npop.v.~ stacktop.hp",
         "Cannot find variable to delete"},
        {"read through an unset target", "call.i vm_unset 0\npush.v stacktop.hp",
         "Variable <unknown_object>.hp(100001, -2147483648) cannot be resolved."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // 0 push -1 (finally), 8 the catch offset, 16 the hook, 24 popz, 28 the raise, 44 an unreached
        // ret.v, 48 the catch's ret.v with the error on top.
        Reload(std::string("push.i.e -1\nconv.i.v\npush.i.e 48\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n") +
               row.raise + "\nret.v\nret.v");
        // Calls the code directly instead of through Execute, because the caught error comes back
        // as an ordinary struct result and Execute would keep only its kind. An error the handler
        // did not catch would leave the test as an exception and fail it.
        RValue result = RValue_Undefined();
        if (!code_) code_ = Code(0);
        Code_Execute(self_, other_, code_, &result, 0);
        // Stops the test on a wrong kind, because obj may be followed only when the result is a
        // struct; the string check below guards m_text in the same way.
        ASSERT_EQ(result.Kind(), kValueStruct);
        RValue message = RValue_Unset();
        JS_Get(result.obj, &message, "message");
        ASSERT_EQ(message.Kind(), kValueString);
        EXPECT_STREQ(message.str->m_text, row.message);
        RValue_Free(&message);
        RValue_Free(&result);
    }
}

}  // namespace
