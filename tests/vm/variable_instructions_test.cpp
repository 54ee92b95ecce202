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

constexpr int32_t kNoIndex = static_cast<int32_t>(kArrayNoIndex);
constexpr int32_t kSelfId = 100001;   // oA
constexpr int32_t kOtherId = 100002;  // oB
constexpr int32_t kThirdId = 100003;  // oA

struct Outcome {
    uint32_t kind = kValueUnset;
    double number = 0;
    std::string error;
};

class VariableInstructionTest : public vm_test::InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        Object_RegisterChunkReader();
        Run_InstallHooks();
        Builtins_InstallHooks();
        BuiltinVar_Init();
        Run_Room = &room_;
        Debug_EventSwitches().vmBadRefsIgnore = false;
    }
    void TearDown() override {
        room_.m_active = {};
        room_.m_deactivated = {};
        InstanceIdMap_DeleteAll();
        Run_Room = nullptr;
        Run_FreeQueues();
        Debug_EventSwitches().vmBadRefsIgnore = false;
        BuiltinVar_Clear();
        InterpreterTest::TearDown();
    }

    // The program with objects oA, oB and oC (no instances of oC) and the instances 100001 (oA,
    // hp = 1), 100002 (oB, hp = 2) and 100003 (oA, hp = 3); the global g = 7.
    void LoadGame(const std::string& program, std::vector<std::string> scripts = {}) {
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
                 ScriptCode(),
             std::move(scripts), objects);
        self_ = Make(0, kSelfId);
        other_ = Make(1, kOtherId);
        third_ = Make(0, kThirdId);
        Set(self_, "hp", 1);
        Set(other_, "hp", 2);
        Set(third_, "hp", 3);
        RValue g = RValue_Real(7);
        Variable_WriteGlobal(Id("g"), kNoIndex, &g);
    }
    virtual std::string ScriptCode() { return ""; }

    CInstance* Make(int32_t object, int32_t id) {
        auto* instance = new CInstance(0, 0, id, object, true);
        instance->SetId(id, true);
        room_.InsertActiveByDepth(instance);
        return instance;
    }
    static int32_t Id(const char* name) { return Variable_FindSlot(name); }
    static void Set(HbObjectBase* object, const char* name, double v) {
        RValue value = RValue_Real(v);
        ASSERT_TRUE(Variable_WriteToObject(object, Id(name), kNoIndex, &value));
    }
    static Outcome Read(HbObjectBase* object, const char* name) {
        Outcome o;
        RValue out = RValue_Unset();
        Variable_ReadFromObject(object, Id(name), kNoIndex, &out, false, false);
        o.kind = out.Kind();
        if (o.kind == kValueNumber || o.kind == kValueBool) o.number = out.real;
        RValue_Free(&out);
        return o;
    }

    Outcome Execute() {
        Outcome o;
        RValue result = RValue_Undefined();
        try {
            Code_Execute(AsCInstance(self_), AsCInstance(other_), Code(0), &result, 0);
            o.kind = result.Kind();
            if (o.kind == kValueNumber || o.kind == kValueBool) o.number = result.real;
            if (o.kind == kValueInt64) o.number = static_cast<double>(result.v64);
        } catch (const HbTSKException& e) {
            o.error = e.Message();
        }
        RValue_Free(&result);
        return o;
    }
    static CInstance* AsCInstance(CInstance* i) { return i; }

    CRoom room_;
    CInstance* self_ = nullptr;
    CInstance* other_ = nullptr;
    CInstance* third_ = nullptr;
};

struct ReadRow {
    const char* name;
    const char* program;  // leaves the value read on top
    double number;
    const char* error;  // "" when the read succeeds
};

TEST_F(VariableInstructionTest, ReadsReachTheVariableEachInstanceFormNames) {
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
    };
    vm_test::EnsureBuiltin("vm_undefined", vm_test::Nothing, 0);
    for (const ReadRow& row : rows) {
        SCOPED_TRACE(row.name);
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
        EXPECT_EQ(o.kind, kValueNumber);
        EXPECT_EQ(o.number, row.number);
    }
}

}  // namespace
