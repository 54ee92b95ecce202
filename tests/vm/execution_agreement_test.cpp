// Interpreted code against the compiled path: each row is a small assembled program whose call must
// give what the runtime's own call of the same function with the same arguments gives (result,
// kind, error text), and stack traffic must leave the reference counts the value copy and release
// leave. Later instructions add their rows here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/arg_access.h"
#include "core/call_dispatch.h"
#include "core/function_object.h"
#include "core/memory_manager.h"
#include "core/real_array.h"
#include "core/ref_array.h"
#include "core/script_ref.h"
#include "vm/interpreter_support.h"

namespace {

using vm_test::BuiltinId;
using vm_test::EnsureBuiltin;

// Sees its count and how many of its three registered slots hold undefined.
void Three(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double sum = 0;
    int undefined = 0;
    // Reads three slots whatever argc says, so a caller passing fewer arguments must still supply
    // the registered slots, filled with undefined.
    for (int i = 0; i < 3; ++i) {
        if (args[i].Kind() == kValueUndefined) ++undefined;
        if (args[i].Kind() == kValueNumber) sum += args[i].real;
    }
    for (int i = 3; i < argc; ++i) sum += args[i].real;
    RValue_Free(&result);
    // The digits keep the parts apart: arguments 1 and 2 with one undefined slot give 2000 + 100 +
    // 3 = 2103, while 1, 2, 4 and 8 give 4000 + 0 + 15 = 4015.
    result = RValue_Real(argc * 1000 + undefined * 100 + sum);
}
void Number(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Fetched before the result is touched; for the string row this call raises the argument
    // error, and the lines below never run.
    const double v = Arg_GetReal(args, 0);
    RValue_Free(&result);
    result = RValue_Real(v * 2);
}
void Text(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    RValue_InitString(&result, "abc");
}
// Value that vm_held hands out, set by the last test for each kind it tries. It is only lent: the
// test's own array keeps ownership and does the freeing.
RValue g_held = RValue_Undefined();
void Held(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    RValue_CopyConstruct(&result, &g_held);
}

// An argument of a row: a number, or the string "abc".
struct Arg {
    // When set, number is ignored and the argument is the string "abc".
    bool text;
    double number;
};
constexpr Arg N(double v) {
    return {false, v};
}
constexpr Arg kText{true, 0};

// Pushes the arguments last first, so that argument 0 ends on top.
std::string PushArguments(const std::vector<Arg>& args) {
    // Numbers go through int, so a row must use whole ones: 2.5 would be pushed as 2 here while
    // Compiled passed 2.5, and the two paths would disagree for no fault of the interpreter.
    std::string text;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        text += it->text ? " call.i vm_text 0\n"
                         : " push.i.e " + std::to_string(static_cast<int>(it->number)) + "\n conv.i.v\n";
    return text;
}

// What the two paths are compared by. After an error, kind and number keep these defaults, so two
// failing calls differ only in their message. For a string result only the kind is recorded, not
// its text.
struct Outcome {
    uint32_t kind = kValueUnset;
    double number = 0;
    std::string error;
};

// Runs the call on a result that starts undefined and turns a thrown HbTSKException into the error
// text. The result is released on both ways out, so the call may leave an owned string in it.
template <typename F>
Outcome OutcomeOf(F&& call) {
    Outcome o;
    RValue result = RValue_Undefined();
    try {
        call(result);
        o.kind = result.Kind();
        if (o.kind == kValueNumber) o.number = result.real;
    } catch (const HbTSKException& e) {
        o.error = e.Message();
    }
    RValue_Free(&result);
    return o;
}

// Gives each row its two sides: Compiled calls the built-in directly, Interpreted runs the loaded
// bytecode, and both report through OutcomeOf so that errors and values compare alike.
class ExecutionAgreementTest : public vm_test::InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // The registered count of 3 must match the three slots that Three reads unconditionally.
        EnsureBuiltin("vm_three", Three, 3);
        EnsureBuiltin("vm_number", Number, 1);
        EnsureBuiltin("vm_text", Text, 0);
        EnsureBuiltin("vm_held", Held, 0);
    }

    // The runtime's call of the built-in with the row's arguments.
    Outcome Compiled(const char* builtin, const std::vector<Arg>& args) {
        return OutcomeOf([&](RValue& result) {
            std::vector<RValue> values;
            for (const Arg& a : args) {
                RValue v = RValue_Real(a.number);
                if (a.text) RValue_InitString(&v, "abc");
                // The vector's element now stands for the value; v itself is not released, only
                // the elements are, once, by the guard below.
                values.push_back(v);
            }
            std::vector<RValue*> pointers;
            // Pointers are taken only once values is complete, since a growing vector moves its
            // elements and would leave earlier pointers dangling.
            for (RValue& v : values) pointers.push_back(&v);
            // A destructor does the release because Builtin_Call may throw, as it does in the
            // argument error row, and unwinding passes here before OutcomeOf catches.
            struct Release {
                std::vector<RValue>& values;
                ~Release() {
                    for (RValue& v : values) RValue_Free(&v);
                }
            } release{values};
            Builtin_Call(nullptr, nullptr, result, static_cast<int>(args.size()), BuiltinId(builtin),
                         pointers.data());
        });
    }

    // Runs code entry 0 of the latest Load, so the row's program must be loaded first.
    Outcome Interpreted() {
        CCode* code = Code(0);
        return OutcomeOf([&](RValue& result) { Code_Execute(nullptr, nullptr, code, &result, 0); });
    }
};

struct CallRow {
    const char* name;
    const char* builtin;
    std::vector<Arg> args;
};

TEST_F(ExecutionAgreementTest, BuiltinCallsGiveWhatTheRuntimesCallGives) {
    const CallRow rows[] = {
        {"fewer than registered", "vm_three", {N(1), N(2)}},
        {"as many as registered", "vm_three", {N(1), N(2), N(4)}},
        {"more than registered", "vm_three", {N(1), N(2), N(4), N(8)}},
        {"none", "vm_three", {}},
        {"an argument error", "vm_number", {kText}},
        {"a string result", "vm_text", {}},
    };
    for (const CallRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The first row assembles to: push 2, convert, push 1, convert, call.i vm_three 2, ret.v.
        // The call's count comes from the row, so it agrees with what was pushed.
        Load(".code main\n" + PushArguments(row.args) + " call.i " + row.builtin + " " +
             std::to_string(row.args.size()) + "\n ret.v\n");
        const Outcome compiled = Compiled(row.builtin, row.args);
        const Outcome interpreted = Interpreted();
        EXPECT_EQ(interpreted.kind, compiled.kind);
        EXPECT_EQ(interpreted.number, compiled.number);
        EXPECT_EQ(interpreted.error, compiled.error);
    }
    // The argument error really is one.
    EXPECT_EQ(Compiled("vm_number", {kText}).error,
              "vm_number argument 1 incorrect type (string) expecting a Number (HBWR)");
}

TEST_F(ExecutionAgreementTest, ScriptsGiveTheSameResultByEveryRoute) {
    // sum(a, b) = vm_three(a, b): 2000 + 100 + a + b.
    const char* text =
        ".code sum args=2\n call.i vm_args_to_three 0\n ret.v\n"
        ".code by_id\n push.i.e 20\n conv.i.v\n push.i.e 10\n conv.i.v\n call.i scr_sum 2\n ret.v\n"
        ".code by_argument\n push.i.e 20\n conv.i.v\n push.i.e 10\n conv.i.v\n call.i vm_sum_id 0\n"
        " call.i 499999 3\n ret.v\n";
    // Forwards the running script's two arguments from g_CurrentArguments to vm_three, which lets
    // sum use them without bytecode that reads arguments.
    struct ArgsToThree {
        static void Call(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
            RValue* args[2] = {&g_CurrentArguments[0], &g_CurrentArguments[1]};
            Builtin_Call(self, other, result, 2, BuiltinId("vm_three"), args);
        }
    };
    EnsureBuiltin("vm_args_to_three", ArgsToThree::Call, 0);
    // Leaves the script's id on top of the two numbers, so in by_argument it is argument 0 of the
    // call, and the count is 3: the id, 10 and 20.
    EnsureBuiltin(
        "vm_sum_id",
        [](RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue_Real(kFirstScriptId); },
        0);
    // Naming sum makes code entry 0 the first script; by_id and by_argument are entries 1 and 2,
    // run by index below.
    Load(text, {"sum"});
    // Two arguments, one undefined slot and the sum of 10 and 20: 2130.
    const double expected = 2000 + 100 + 10 + 20;

    RValue values[2] = {RValue_Real(10), RValue_Real(20)};
    ScriptArguments arguments{2, values};
    RValue performed = RValue_Undefined();
    ASSERT_TRUE(Script_Perform(kFirstScriptId, nullptr, nullptr, 2, &performed, &arguments));
    EXPECT_EQ(performed.real, expected);

    for (int32_t index : {1, 2}) {
        RValue result = RValue_Undefined();
        Code_Execute(nullptr, nullptr, Code(index), &result, 0);
        EXPECT_EQ(result.real, expected) << index;
    }

    // Starts as a function object around a built-in, then has that pointer cleared and the script
    // put in its place, so the call must go through the script.
    CScriptRef* function = JS_CreateBuiltinFunction(vm_test::Nothing, 2, false);
    function->m_builtin = nullptr;
    function->m_script = Script_Data(0);
    values[0] = RValue_Real(10);  // the bytecode Script_Perform released them
    values[1] = RValue_Real(20);
    RValue called = RValue_Undefined();
    JS_CallFunctionObject(nullptr, nullptr, &called, function, 2, values);
    EXPECT_EQ(called.real, expected);
}

TEST_F(ExecutionAgreementTest, PushAndPopzLeaveTheCountsOfACopyAndARelease) {
    // A string constant is made and released: no block outlives the run.
    Load(".code main\n push.s \"constant\"\n popz.s\n exit.i\n");
    CCode* code = Code(0);
    RValue result = RValue_Undefined();
    // A first run before the baseline keeps blocks that are set up once from counting as a leak;
    // ten more runs must then leave the count unchanged.
    Code_Execute(nullptr, nullptr, code, &result, 0);
    const int64_t blocks = MemoryManager_GetStats().heapBlocks;
    for (int i = 0; i < 10; ++i) Code_Execute(nullptr, nullptr, code, &result, 0);
    EXPECT_EQ(MemoryManager_GetStats().heapBlocks, blocks);

    // A variable of every counted kind pushed (a copy) and dropped (a release).
    Load(".code main\n call.i vm_held 0\n popz.v\n exit.i\n");
    // Fetched again because the second Load brought in a different program.
    code = Code(0);
    RValue values[3] = {RValue_Undefined(), RValue_Undefined(), RValue_Undefined()};
    RValue_InitString(&values[0], "held");
    RValue_CreateRealArray(&values[1], 2, 1.0, 2.0);
    RValue_NewStruct(&values[2]);
    for (RValue& v : values) {
        SCOPED_TRACE(v.Kind());
        g_held = v;
        // Only strings and arrays have their count read here. The struct gives 0 on both sides, so
        // for it the comparison checks nothing beyond the run completing.
        const int32_t before = v.Kind() == kValueString  ? v.str->m_refCount
                               : v.Kind() == kValueArray ? v.arr->m_refCount
                                                         : 0;
        Code_Execute(nullptr, nullptr, code, &result, 0);
        // The runtime's own copy and release follow the interpreted pair, so the count returns to
        // its starting value only if both pairs balance.
        RValue copy;
        RValue_CopyConstruct(&copy, &v);
        RValue_Free(&copy);
        const int32_t after = v.Kind() == kValueString  ? v.str->m_refCount
                              : v.Kind() == kValueArray ? v.arr->m_refCount
                                                        : 0;
        EXPECT_EQ(after, before);
        // Dropped without RValue_Free, since values still owns it and frees each element once
        // after the loop; g_held must not keep pointing at it.
        g_held = RValue_Undefined();
    }
    for (RValue& v : values) RValue_Free(&v);
}

}  // namespace
