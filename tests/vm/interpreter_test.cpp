// Running bytecode: value-stack segments and pools, the arguments and result of a run, script calls
// and their returns at every result width, deep recursion across stack growths, bodies deeper than a
// segment, try handlers in the same and in an outer run, uncaught exceptions, VM_Error while
// suppressed, damaged frames, the error header, "-trace" and the debug loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/arg_access.h"
#include "core/game_state.h"
#include "core/gc_collector.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "vm/breakpoints.h"
#include "vm/interpreter_support.h"

namespace {

using vm_test::BuiltinId;
using vm_test::EnsureBuiltin;

// The code that vm_run and vm_nest execute. A test sets it with Code(1) after Load, because Load
// deletes the code objects of the program before it; the pointer is stale after the next Load or
// TearDown.
CCode* g_inner = nullptr;
int g_nestLimit = 0;
// Counts the calls of vm_nest since SetUp put it back to 0. The limit is not reset there, so a
// test that nests sets its own.
int g_nestDepth = 0;
VMStackPoolStats g_seenStats{};
std::vector<std::string> g_printed;
// The ids vm_choose answers with. They depend on the order of the script list given to Load.
int32_t g_recId = 0, g_leafId = 0;

// Built-ins answer through this: what the result slot held is released before it is overwritten,
// so a string or object there is not leaked.
void SetNumber(RValue& result, double v) {
    RValue_Free(&result);
    result = RValue_Real(v);
}

void InUse(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, VM_StackPoolStats().segmentsInUse);
}
// The inner run writes straight into the built-in's own result, so what the inner code returns is
// what the outer code gets from vm_run.
void RunInner(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    Code_Execute(self, other, g_inner, &result, 0);
}
// Each call below the limit starts one more run of g_inner, whose code calls vm_nest again. With a
// limit of 32, main's run and 31 inner ones are open when the counter reaches 32 and the recursion
// stops.
void Nest(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    if (++g_nestDepth < g_nestLimit) {
        Code_Execute(self, other, g_inner, &result, 0);
    } else {
        // Taken at the deepest point, while the runs around it still hold their segments; once Run
        // has returned the count would be 0 again.
        g_seenStats = VM_StackPoolStats();
    }
}
void ArgCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_CurrentArgumentCount);
}
// The running script's argument 0 as a number, -1 when it is not one (undefined).
void Arg0(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Reads the slot without looking at the count, so the running code must declare at least one
    // argument; a missing one is then present as undefined.
    const RValue& v = g_CurrentArguments[0];
    SetNumber(result, v.Kind() == kValueNumber ? v.real : -1);
}
// Records the kinds the running code sees in its arguments, one number and a blank for each. Two
// numbers and a missing third give "0 0 5 ", which also shows the count.
void ArgKinds(RValue& result, CInstance*, CInstance*, int, RValue*) {
    std::string kinds;
    for (int i = 0; i < g_CurrentArgumentCount; ++i)
        kinds += std::to_string(g_CurrentArguments[i].Kind()) + " ";
    g_printed.push_back(kinds);
    RValue_Free(&result);
}
// Writes into the running code's argument slot, not into an argument of this built-in, and leaves
// its own result as it was passed.
void SetArg0(RValue&, CInstance*, CInstance*, int, RValue*) {
    g_CurrentArguments[0] = RValue_Real(7);
}
void MinusOne(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_CurrentArguments[0].real - 1);
}
// Picks the callee for an argument of n - 1: rec while n is 2 or more, leaf when n is 1. This ends
// the recursion without a branch in the bytecode.
void Choose(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_CurrentArguments[0].real - 1 > 0 ? g_recId : g_leafId);
}
// Adds two different kinds of argument: args[0] is what the bytecode passed to this built-in,
// g_CurrentArguments[0] is the n of the script that called it. The sum is right only if the
// script's own arguments are back after the deeper call returned.
void AddArg0(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, args[0].real + g_CurrentArguments[0].real);
}
void Raise(RValue&, CInstance*, CInstance*, int, RValue*) {
    Runtime_Error("raised %d", 3);
}
// Throws its argument as it is, so a catch gets a plain number and not an error object; without an
// argument it throws undefined.
void Throw(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const RValue v = argc > 0 ? args[0] : RValue_Undefined();
    JS_ThrowValue(&v);
}
// A trace of execution: tests place it after a failing instruction and expect g_printed to stay
// empty.
void Print(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    g_printed.push_back(args[0].Kind() == kValueNumber ? std::to_string(static_cast<int>(args[0].real))
                                                       : "?");
    RValue_Free(&result);
}
// Hands back the unset value, which popz.v refuses with an error; this raises an exception from an
// instruction and not from within a built-in.
void Unset(RValue& result, CInstance*, CInstance*, int, RValue*) {
    RValue_Free(&result);
    result = RValue_Unset();
}
// Overwrites the first four bytes of the frame of the code that called it. Nothing goes wrong at
// once: the damage is found later, when that code goes on or returns.
void Damage(RValue&, CInstance*, CInstance*, int, RValue*) {
    const uint32_t wrong = 0x12345678;
    std::memcpy(g_VMCurrentActivation->frame, &wrong, 4);
}

class InterpreterRunTest : public vm_test::InterpreterTest {
protected:
    void SetUp() override {
        // Has to come first: the base SetUp empties the built-in table, so handlers registered
        // before it would be gone.
        InterpreterTest::SetUp();
        EnsureBuiltin("vm_in_use", InUse, 0);
        EnsureBuiltin("vm_run", RunInner, 0);
        EnsureBuiltin("vm_nest", Nest, 0);
        EnsureBuiltin("vm_argc", ArgCount, 0);
        EnsureBuiltin("vm_arg0", Arg0, 0);
        EnsureBuiltin("vm_arg_kinds", ArgKinds, 0);
        EnsureBuiltin("vm_set_arg0", SetArg0, 0);
        EnsureBuiltin("vm_minus_one", MinusOne, 0);
        EnsureBuiltin("vm_choose", Choose, 0);
        EnsureBuiltin("vm_add_arg0", AddArg0, 1);
        EnsureBuiltin("vm_raise", Raise, 0);
        EnsureBuiltin("vm_throw", Throw, 1);
        EnsureBuiltin("vm_print", Print, 1);
        EnsureBuiltin("vm_damage", Damage, 0);
        EnsureBuiltin("vm_unset", Unset, 0);
        // These are globals of the file and would carry over from one test to the next in the same
        // process.
        g_printed.clear();
        g_nestDepth = 0;
    }
};

// Counts segments from inside the innermost run and again after all runs have ended, when each
// pool must have its full number of free segments.
TEST_F(InterpreterRunTest, NestedRunsTakeASegmentEachAndGiveItBack) {
    Load(".code main\n call.i vm_run 0\n ret.v\n.code inner\n call.i vm_in_use 0\n ret.v\n");
    g_inner = Code(1);
    const RValue result = Run();
    EXPECT_EQ(result.real, 2) << "the outer run and the inner one";
    const VMStackPoolStats after = VM_StackPoolStats();
    EXPECT_GE(after.pools, 1);
    EXPECT_EQ(after.freeSegments, after.pools * kVMSegmentsPerPool);

    // 32 nested runs need more than one pool's 31 segments.
    Load(".code main\n call.i vm_nest 0\n ret.v\n.code inner\n call.i vm_nest 0\n ret.v\n");
    // The second Load deleted the code object g_inner pointed to, so it is taken again from the
    // new program.
    g_inner = Code(1);
    g_nestLimit = 32;
    Run();
    EXPECT_EQ(g_seenStats.segmentsInUse, 32);
    EXPECT_GE(g_seenStats.pools, 2);
    EXPECT_EQ(VM_StackPoolStats().freeSegments, VM_StackPoolStats().pools * kVMSegmentsPerPool);
}

TEST_F(InterpreterRunTest, SegmentsAreCarvedFromAlignedPoolsFilledWithTheMarkByte) {
    Load(".code main\n exit.i\n");
    Run();
    // A fresh segment: its first word links the free list, the rest is still the pool's fill.
    RValue unused = RValue_Undefined();
    // A local struct, because a function cannot be defined inside another one but a static member
    // function can serve as the handler.
    struct Probe {
        static void Look(RValue& result, CInstance*, CInstance*, int, RValue*) {
            const VMActivation* a = g_VMCurrentActivation;
            const uintptr_t at = reinterpret_cast<uintptr_t>(a->stack);
            // Three checks packed into one number, a digit for each: 1 for the alignment, 10 for
            // the size, 100 for the fill byte. 111 means all three hold; 101, for example, would
            // mean that only the size is wrong.
            SetNumber(result, (at % kVMSegmentBytes == 0 ? 1 : 0) + (a->stackSize == kVMStackStep ? 10 : 0) +
                                  (a->stack[100] == 0x78 ? 100 : 0));
        }
    };
    EnsureBuiltin("vm_probe", Probe::Look, 0);
    Load(".code main\n call.i vm_probe 0\n ret.v\n");
    unused = Run();
    EXPECT_EQ(unused.real, 111);
}

// The code declares three arguments and gets two, then none. It first reports the kinds it sees
// and then writes 7 into argument 0, so one run shows both the padding and the copying back.
TEST_F(InterpreterRunTest, ArgumentsArePaddedCopiedBackAndTheCallersRestored) {
    Load(".code main args=3\n call.i vm_arg_kinds 0\n popz.v\n call.i vm_set_arg0 0\n popz.v\n exit.i\n");
    RValue args[2] = {RValue_Real(10), RValue_Real(20)};
    RValue outer_args[1] = {RValue_Real(1)};
    // Stands for the arguments of a script that is already running, so that the test can tell
    // whether VM_Execute puts back exactly this pointer and count.
    g_CurrentArguments = outer_args;
    g_CurrentArgumentCount = 1;
    // A marker value: the code leaves by exit.i, so 99 must survive the run.
    RValue result = RValue_Real(99);
    // Called directly because Run always passes a count of 0 arguments.
    VM_Execute(Code(0), nullptr, nullptr, &result, nullptr, 2, args, 0, nullptr);
    ASSERT_EQ(g_printed.size(), 1u);
    EXPECT_EQ(g_printed[0], "0 0 5 ") << "the code's count, the missing one undefined";
    EXPECT_EQ(args[0].real, 7) << "argument slots come back as the code left them";
    EXPECT_EQ(result.real, 99) << "nothing left on the stack: the result is untouched";
    EXPECT_EQ(g_CurrentArguments, outer_args);
    EXPECT_EQ(g_CurrentArgumentCount, 1);

    // A negative count or no array means no arguments.
    g_printed.clear();
    VM_Execute(Code(0), nullptr, nullptr, &result, nullptr, -4, args, 0, nullptr);
    VM_Execute(Code(0), nullptr, nullptr, &result, nullptr, 2, nullptr, 0, nullptr);
    EXPECT_EQ(g_printed, (std::vector<std::string>{"5 5 5 ", "5 5 5 "}));
    // outer_args is a local array, so the global must not keep pointing to it after the test.
    g_CurrentArguments = nullptr;
    g_CurrentArgumentCount = 0;
}

// One row for both tables below: the body is the called script in the first and the whole main
// program in the second.
struct ReturnCase {
    const char* name;
    const char* callee;
    uint32_t kind;
    double number;  // for number-like kinds
};

TEST_F(InterpreterRunTest, ReturnsHandTheCallerAWholeValueOfEveryWidth) {
    // A called script that runs off its end gives the number 0, while ret.e and exit.i give
    // undefined. Floats and doubles both arrive as kValueNumber; int, long and bool keep kinds of
    // their own.
    const ReturnCase cases[] = {
        {"double", "push.d 2.5\n ret.d", kValueNumber, 2.5},
        {"float", "push.f 0.5\n ret.f", kValueNumber, 0.5},
        {"int", "push.i 7\n ret.i", kValueInt32, 7},
        {"long", "push.l 5\n ret.l", kValueInt64, 5},
        {"bool", "push.b true\n ret.b", kValueBool, 1},
        {"variable", "push.i.e 9\n conv.i.v\n ret.v", kValueNumber, 9},
        {"undefined by ret.e", "ret.e", kValueUndefined, 0},
        {"undefined by exit", "exit.i", kValueUndefined, 0},
        {"falling off the end", "push.i.e 1\n popz.i", kValueNumber, 0},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(std::string(".code main\n call.i scr_callee 0\n ret.v\n.code callee\n ") + c.callee + "\n",
             {"callee"});
        RValue result = Run();
        EXPECT_EQ(result.Kind(), c.kind);
        // The field to read depends on the kind: v32 for an int, v64 for a long, real for the
        // others, the bool included.
        double got = result.real;
        if (c.kind == kValueInt32) got = result.v32;
        if (c.kind == kValueInt64) got = static_cast<double>(result.v64);
        if (c.kind != kValueUndefined) {
            EXPECT_EQ(got, c.number);
        }
        RValue_Free(&result);
    }
    // At the outermost level the typed result is the run's result too.
    Load(".code main\n push.d 1.25\n ret.d\n");
    RValue top = Run();
    EXPECT_EQ(top.Kind(), kValueNumber);
    EXPECT_EQ(top.real, 1.25);
    // Only ret gives the outermost level a result: what exit or the end of the code leaves on
    // the stack is no value, and it is let go.
    const ReturnCase outermost[] = {
        {"ret over a double", "push.d 1.25\n ret.d", kValueNumber, 1.25},
        {"exit over a double", "push.d 1.25\n exit.i", kValueUndefined, 0},
        {"exit over a variable", "push.i.e 9\n conv.i.v\n exit.i", kValueUndefined, 0},
        {"falling off the end over an int", "push.i 7", kValueUndefined, 0},
        {"falling off the end over a joined string", "push.s \"h\"\n push.s \"i\"\n add.s.s", kValueUndefined,
         0},
    };
    for (const ReturnCase& c : outermost) {
        SCOPED_TRACE(c.name);
        Load(std::string(".code main\n ") + c.callee + "\n");
        RValue result = Run();
        EXPECT_EQ(result.Kind(), c.kind);
        if (c.kind == kValueNumber) {
            EXPECT_EQ(result.real, c.number);
        }
        RValue_Free(&result);
        CCode* code = Code(0);  // one code object: Run makes one a run
        auto run = [code] {
            RValue r = RValue_Undefined();
            Code_Execute(nullptr, nullptr, code, &r, 0);
            RValue_Free(&r);
        };
        // One run before the baseline, so that what is set up once for this code object is not
        // counted as left behind.
        run();
        const int64_t blocks = MemoryManager_GetStats().heapBlocks;
        for (int i = 0; i < 3; ++i) run();
        // Must be exactly equal: a single value left unreleased by exit or by the end of the code
        // would add to the count in each of the three runs.
        EXPECT_EQ(MemoryManager_GetStats().heapBlocks, blocks) << "nothing left behind";
    }
    // A string result keeps its one reference (a joined text: constants are shared).
    Load(
        ".code main\n call.i scr_callee 0\n ret.v\n.code callee\n push.s \"h\"\n push.s \"i\"\n add.s.s\n"
        " ret.s\n",
        {"callee"});
    RValue text = Run();
    ASSERT_EQ(text.Kind(), kValueString);
    EXPECT_STREQ(text.str->m_text, "hi");
    EXPECT_EQ(text.str->m_refCount, 1);
    RValue_Free(&text);
}

// Follows the reference count of one shared text: 3 with two results and the table, 2 after one
// result is freed, 1 after VM_Shutdown.
TEST_F(InterpreterRunTest, StringConstantsAreOneRecordForEveryPushWhileTheTableHoldsTheirText) {
    Load(".code main\n push.s \"hi\"\n ret.s\n");
    RValue first = Run();
    RValue second = Run();
    ASSERT_EQ(first.Kind(), kValueString);
    ASSERT_EQ(second.Kind(), kValueString);
    EXPECT_EQ(second.str, first.str);
    EXPECT_EQ(first.str->m_refCount, 3) << "each result's and the constant table's";
    RValue_Free(&second);
    EXPECT_EQ(first.str->m_refCount, 2);
    // Comes while first is still held, to show that a result outlives the table: its own reference
    // keeps the text until the last RValue_Free.
    VM_Shutdown();
    EXPECT_EQ(first.str->m_refCount, 1) << "the game's end lets go of the table's";
    RValue_Free(&first);
    // Pushes and drops of a constant allocate nothing once it is shared: 20 of them a run, where
    // copies would take 400 blocks in 10 runs.
    std::string pushes = ".code main\n";
    for (int i = 0; i < 20; ++i) pushes += " push.s \"constant\"\n popz.s\n";
    Load(pushes + " exit.i\n");
    Run();
    // Counts allocations made, not blocks alive: a copy that is allocated and freed again would
    // not show in heapBlocks. The run before it has already made the constant shared.
    const int64_t allocations = MemoryManager_GetAllocationCount();
    for (int i = 0; i < 10; ++i) Run();
    EXPECT_LT(MemoryManager_GetAllocationCount() - allocations, 100) << "the runs' own only";
    // Another game file with another text at the same index (most likely at the same address):
    // the new text.
    Load(".code main\n push.s \"ho\"\n ret.s\n");
    RValue other = Run();
    ASSERT_EQ(other.Kind(), kValueString);
    EXPECT_STREQ(other.str->m_text, "ho");
    RValue_Free(&other);
}

// The argument pushed last is argument 0. With one argument given, scr_two sees "0 5 ", padded to
// its declared two; with three given it sees "0 0 0 ", because extra ones are not cut off.
TEST_F(InterpreterRunTest, ScriptCallsPadMissingArgumentsAndKeepExtraOnesVisible) {
    Load(
        ".code main\n"
        " push.i.e 2\n conv.i.v\n call.i scr_two 1\n popz.v\n"
        " push.i.e 3\n conv.i.v\n push.i.e 2\n conv.i.v\n push.i.e 1\n conv.i.v\n call.i scr_two 3\n popz.v\n"
        " call.i vm_argc 0\n ret.v\n"
        ".code two args=2\n call.i vm_arg_kinds 0\n popz.v\n exit.i\n",
        {"two"});
    RValue result = Run();
    EXPECT_EQ(g_printed, (std::vector<std::string>{"0 5 ", "0 0 0 "}));
    EXPECT_EQ(result.real, 0) << "the caller's count is back after the calls";
}

// In "call.i 499999 2" the script id lies on top of the stack and is included in the count, so one
// real argument is passed. For rec(3) the sum is 3 + (2 + (1 + 0)) = 6; for 10000 it is 10000 *
// 10001 / 2 = 50005000.
TEST_F(InterpreterRunTest, RecursionTenThousandDeepKeepsEveryFrameAcrossGrowths) {
    // main(n) = rec(n); rec(n) = n + (n - 1 > 0 ? rec : leaf)(n - 1); leaf returns 0.
    Load(
        ".code main args=1\n"
        " call.i vm_arg0 0\n call.i vm_choose 0\n call.i 499999 2\n ret.v\n"
        ".code rec args=1\n"
        " call.i vm_minus_one 0\n call.i vm_choose 0\n call.i 499999 2\n call.i vm_add_arg0 1\n ret.v\n"
        ".code leaf args=1\n push.i.e 0\n conv.i.v\n ret.v\n",
        {"rec", "leaf"});
    // Script ids follow the list given to Load: rec is entry 0 and leaf entry 1.
    g_recId = kFirstScriptId + 0;
    g_leafId = kFirstScriptId + 1;
    RValue n = RValue_Real(10000);
    RValue result = RValue_Undefined();
    VM_Execute(Code(0), nullptr, nullptr, &result, nullptr, 1, &n, 0, nullptr);
    EXPECT_EQ(result.real, 50005000);
}

TEST_F(InterpreterRunTest, BodiesDeeperThanASegmentGetALargerBlock) {
    std::string body;
    // Holds 2000 values on the stack at once, then drops 1999, so the one returned is the first
    // value pushed, from the bottom of the large block.
    for (int i = 0; i < 2000; ++i) body += " push.i.e 1\n conv.i.v\n";
    for (int i = 0; i < 1999; ++i) body += " popz.v\n";
    // The deep code is both code 0 and the script scr_main, so it can be run directly and through
    // a call. The two ways are tested apart, as a call starts from the stack of a caller that
    // needs little room itself.
    Load(".code main\n" + body + " ret.v\n.code caller\n call.i scr_main 0\n ret.v\n", {"main"});
    RValue direct = Run();
    EXPECT_EQ(direct.real, 1);
    RValue result = RValue_Undefined();
    Code_Execute(nullptr, nullptr, Code(1), &result, 0);
    EXPECT_EQ(result.real, 1) << "and so do calls of them";
}

struct RaiseCase {
    const char* name;
    const char* raise;  // leaves the exception with the value
    // Kept as text because it is pasted into the program.
    const char* catchOffset;
    const char* message;  // an error's "message"; null for a thrown number
    double number;
};

TEST_F(InterpreterRunTest, ExceptionsResumeAtTheCatchWithTheValueOnTop) {
    // 0 push -1 (finally), 8 push the catch offset, 16 the hook, 24 popz, 28 the raise, then a ret.v
    // that is never reached and the catch's ret.v.
    const RaiseCase cases[] = {
        {"runtime error", " call.i vm_raise 0\n", "40", "raised 3", 0},
        {"thrown value", " push.i.e 5\n conv.i.v\n call.i vm_throw 1\n", "48", nullptr, 5},
        {"thrown inside a call", " call.i scr_thrower 0\n", "40", nullptr, 6},
        {"unset variable dropped", " call.i vm_unset 0\n popz.v\n push.i.e 0\n conv.i.v\n", "52",
         "DoPopNull : Could not find variable", 0},
    };
    for (const RaiseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(std::string(".code main\n push.i.e -1\n conv.i.v\n push.i.e ") + c.catchOffset +
                 "\n conv.i.v\n call.i @@try_hook@@ 2\n popz.v\n" + c.raise + " ret.v\n ret.v\n" +
                 ".code thrower\n push.i.e 6\n conv.i.v\n call.i vm_throw 1\n ret.v\n",
             {"thrower"});
        RValue result = Run();
        // A runtime error reaches the catch as a struct with a "message"; a thrown number reaches
        // it as that number.
        if (c.message) {
            ASSERT_EQ(result.Kind(), kValueStruct);
            RValue message = RValue_Unset();
            JS_Get(result.obj, &message, "message");
            ASSERT_EQ(message.Kind(), kValueString);
            EXPECT_STREQ(message.str->m_text, c.message);
            RValue_Free(&message);
        } else {
            EXPECT_EQ(result.Kind(), kValueNumber);
            EXPECT_EQ(result.real, c.number);
        }
        RValue_Free(&result);
        EXPECT_FALSE(g_PendingException.unwinding);
    }
}

// The numbers tell the paths apart: inner would return 8 if it went on after the throw, so a
// result of 4 can come only through main's catch at offset 40.
TEST_F(InterpreterRunTest, AHandlerInAnOuterRunEndsTheInnerOne) {
    Load(
        ".code main\n push.i.e -1\n conv.i.v\n push.i.e 40\n conv.i.v\n call.i @@try_hook@@ 2\n popz.v\n"
        " call.i vm_run 0\n ret.v\n ret.v\n"
        ".code inner\n push.i.e 4\n conv.i.v\n call.i vm_throw 1\n push.i.e 8\n conv.i.v\n ret.v\n");
    g_inner = Code(1);
    RValue result = Run();
    EXPECT_EQ(result.Kind(), kValueNumber);
    EXPECT_EQ(result.real, 4) << "the outer catch got the inner throw";
}

TEST_F(InterpreterRunTest, UncaughtExceptionsLeaveTheRunAndNothingBehind) {
    Load(".code main\n call.i scr_deep 0\n ret.v\n.code deep\n call.i vm_raise 0\n ret.v\n", {"deep"});
    // One code object for all the runs; Run would make a new one each time, and those would be
    // counted as blocks left behind.
    CCode* main = Code(0);
    const auto run = [&] {
        RValue result = RValue_Undefined();
        Code_Execute(nullptr, nullptr, main, &result, 0);
    };
    EXPECT_EQ(ExceptionOf(run), "raised 3");
    // The pending exception is dropped before the collection, so that an error it may still refer
    // to can be collected as well.
    const auto settle = [] {
        JS_ResetPendingException();
        GC_CollectAll();
    };
    // What the same raise keeps outside the interpreter (the runtime's error records) is the
    // baseline: the runs must add nothing to it.
    settle();
    int64_t blocks = MemoryManager_GetStats().heapBlocks;
    // The same raise without any interpreted code, as often as the runs below, so that the two
    // growths can be compared.
    for (int i = 0; i < 100; ++i) {
        RValue unused = RValue_Undefined();
        const GameCodeFrameScope record("vm_raise", -1);  // the call record the interpreter links
        EXPECT_EQ(ExceptionOf([&] { Raise(unused, nullptr, nullptr, 0, nullptr); }), "raised 3");
    }
    settle();
    const int64_t kept_by_raises = MemoryManager_GetStats().heapBlocks - blocks;
    const VMStackPoolStats stats = VM_StackPoolStats();
    blocks = MemoryManager_GetStats().heapBlocks;
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ExceptionOf(run), "raised 3");
    settle();
    // The exception passes through the run and the script call inside it, and the segment must
    // still go back to its pool.
    EXPECT_EQ(VM_StackPoolStats().freeSegments, stats.freeSegments);
    EXPECT_EQ(VM_StackPoolStats().pools, stats.pools);
    // Bucket and table growth may add a few blocks; a leak would add at least one per run.
    EXPECT_LT(MemoryManager_GetStats().heapBlocks - blocks, kept_by_raises + 50);

    // A thrown plain value with no handler: the runtime's report of it.
    Load(".code main\n push.i.e 5\n conv.i.v\n call.i vm_throw 1\n ret.v\n");
    EXPECT_EQ(ExceptionOf([&] { Run(); }), "Unable to find a handler for exception 5\n");
}

TEST_F(InterpreterRunTest, ACallOfANonExistentScriptIsAnError) {
    struct Id {
        static void Missing(RValue& result, CInstance*, CInstance*, int, RValue*) {
            SetNumber(result, kFirstScriptId + 50);
        }
    };
    EnsureBuiltin("vm_missing", Id::Missing, 0);
    Load(
        ".code main\n call.i vm_missing 0\n call.i 499999 1\n popz.v\n"
        " push.i.e 1\n conv.i.v\n call.i vm_print 1\n ret.v\n");
    // The same program is run in two modes: here the error is thrown as an exception, below it is
    // only flagged and the run has to end by itself. In both, the vm_print that follows must not
    // be reached.
    EXPECT_EQ(ExceptionOf([&] { Run(); }), "call to non-existent script\n");
    EXPECT_TRUE(g_printed.empty());

    g_RuntimeErrorsSuppressed = true;
    // Cleared first, so that finding it set proves that this run raised the error.
    g_RuntimeErrorFlag = false;
    RValue result = Run();
    EXPECT_TRUE(g_RuntimeErrorFlag);
    EXPECT_TRUE(g_printed.empty()) << "the run ended after the failing call";
    EXPECT_EQ(g_VMErrorPosition, 8u) << "the call's offset";
    RValue_Free(&result);
}

TEST_F(InterpreterRunTest, ADamagedFrameEndsTheRunWithAFatalErrorNamingTheCode) {
    Load(
        ".code main\n call.i scr_broken 0\n popz.v\n push.i.e 1\n conv.i.v\n call.i vm_print 1\n ret.v\n"
        ".code broken\n call.i vm_damage 0\n ret.v\n",
        {"broken"});
    // Saved before the run, since the fatal error changes this global and later tests would
    // otherwise find the request to end.
    const int32_t requested = RequestedRoom;
    RValue result = Run();
    RequestedRoom = requested;  // the fatal error asked the game to end
    ASSERT_NE(Error_LastText(), nullptr);
    EXPECT_NE(std::string(Error_LastText()->m_text).find("the call frame of broken is damaged"),
              std::string::npos)
        << Error_LastText()->m_text;
    EXPECT_TRUE(g_printed.empty()) << "nothing ran after it";
    RValue_Free(&result);
}

// The header must be built from the name of the running code. The 3 in "raised 3" is the number
// vm_raise puts into its message, not the one in the name.
TEST_F(InterpreterRunTest, ErrorHeadersNameTheInterpretedEvent) {
    Load(".code tsk_Object_oThing_Step_3\n call.i vm_raise 0\n ret.v\n");
    try {
        Run();
        // Reached only if Run returns normally; without it a missing exception would let the test
        // pass unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const HbTSKException& e) {
        const std::string text = e.LongMessage();
        EXPECT_NE(text.find("action number 3\n"), std::string::npos) << text;
        EXPECT_NE(text.find("raised 3\nat tsk_Object_oThing_Step_3\n"), std::string::npos) << text;
    }
}

TEST_F(InterpreterRunTest, TraceLinesNameEveryRunAndCall) {
    Load(".code main\n call.i scr_callee 0\n ret.v\n.code callee\n exit.i\n", {"callee"});
    g_VMTrace = true;
    // Drops what the load has logged, so that the positions found below belong to this run.
    loader_test::Captured().clear();
    RValue result = Run();
    const std::string& log = loader_test::Captured();
    const size_t run = log.find("script = main\n");
    const size_t call = log.find("script call = scr_callee\n");
    ASSERT_NE(run, std::string::npos) << log;
    ASSERT_NE(call, std::string::npos) << log;
    EXPECT_LT(run, call);

    g_VMTrace = false;
    // Turned on with the trace off, so the "call.i" found below comes from the disassembly and not
    // from a trace line.
    g_VMDisassemble = true;
    loader_test::Captured().clear();
    Run();
    EXPECT_NE(loader_test::Captured().find("call.i"), std::string::npos) << loader_test::Captured();
    RValue_Free(&result);
}

TEST_F(InterpreterRunTest, TheDebugLoopRunsTheStepBreakInPlaceOfTheNextInstruction) {
    // Static because the handler below is a lambda without captures and can reach no ordinary
    // locals. Their values last beyond the test, hence the reset of the count.
    static int breaks;
    static uint32_t break_word, break_pc;
    breaks = 0;
    // Replaces the handler the debug loop calls for a stop. TearDown puts the real handlers back
    // with VM_ResetHandlers.
    g_VMHandlers[31] = [](uint32_t word, uint8_t* sp, uint8_t*, VMActivation* a) {
        ++breaks;
        break_word = word;
        break_pc = a->pc;
        // Both positions have to move together: pc goes back to the instruction the stop
        // displaced, and nextIndex is looked up for it in the jump table, which has one entry for
        // every 4 bytes of code. Otherwise the push of 4 would be skipped and the result would not
        // be 4.
        a->pc = a->current;  // the instruction itself runs next
        a->nextIndex = a->jumps[a->pc / 4];
        return sp;
    };
    Load(".code main\n push.i.e 4\n conv.i.v\n ret.v\n");
    g_VMDebugServer = true;
    // Set before the run starts, so the stop is due at the very first instruction, at offset 0.
    g_VMStep.stopRequested = true;
    RValue result = Run();
    EXPECT_EQ(result.real, 4);
    EXPECT_EQ(breaks, 1) << "the request is cleared by the stop";
    EXPECT_FALSE(g_VMStep.stopRequested);
    EXPECT_EQ(g_VMStep.mode, -1);
    EXPECT_EQ(break_word, 0xFF0F0000u);
    EXPECT_EQ(break_pc, 4u) << "the stop came before the first instruction, its pc advanced by 4";
}

}  // namespace
