// The runs the pre-decoder fuses give what their instructions give one by one: the same results,
// the same errors at the same instruction, also where a run's quick case does not hold or a jump
// lands inside one. The debug loop runs and counts every instruction of a run on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/builtins_install.h"
#include "core/builtin_variables.h"
#include "core/runtime_error.h"
#include "run/run_install.h"
#include "vm/breakpoints.h"
#include "vm/interpreter_support.h"

namespace {

// t = [2, 3, 4] (or the strings "a", "b", "c"), s = the start, i = 0, n = 3, then
// for (; i < n; i++) s = s + t[i]; return s.
std::string SumProgram(const std::string& start, bool strings,
                       const std::string& n = "push.i.e 3\n conv.i.v") {
    std::string text = ".code main locals=4\n";
    for (int k = 0; k < 3; ++k) {
        text += strings ? std::string(" push.s \"") + static_cast<char>('a' + k) + "\"\n conv.s.v\n"
                        : " push.i.e " + std::to_string(2 + k) + "\n conv.i.v\n";
        text += " push.i.e " + std::to_string(k) + "\n pop.v.v local.t[]\n";
    }
    text += " " + start + "\n pop.v.v local.s\n push.i.e 0\n conv.i.v\n pop.v.v local.i\n " + n +
            "\n pop.v.v local.n\n"
            "loop:\n push.v local.i\n push.v local.n\n set.v.v 1\n bf done\n"
            " push.v local.s\n push.v local.i\n conv.v.i\n push.v local.t[]\n add.v.v\n pop.v.v local.s\n"
            " push.v local.i\n push.i.e 1\n add.i.v\n pop.v.v local.i\n b loop\n"
            "done:\n push.v local.s\n ret.v\n";
    return text;
}

struct FusedCase {
    const char* name;
    std::string program;
    std::string result;  // the result's text, or the error's message
    int errorAt;         // offset of the failing instruction; -1 when the run succeeds
    // The codes after main, called as scr_<name>.
    std::vector<std::string> scripts = {};
};

// Scripts returning an argument, a local of their own, and the sum and difference of their two
// arguments.
constexpr const char* kReturningScripts =
    ".code id args=1 flags=4\n push.v arg.argument0\n ret.v\n"
    ".code own args=1 locals=1\n push.v arg.argument0\n pop.v.v local.v\n push.v local.v\n ret.v\n"
    ".code add args=2 flags=4\n push.v arg.argument0\n push.v arg.argument1\n add.v.v\n ret.v\n"
    ".code sub args=2 flags=4\n push.v arg.argument0\n push.v arg.argument1\n sub.v.v\n ret.v\n";

std::string Calling(const std::string& main, const char* scripts = kReturningScripts) {
    return ".code main\n" + main + scripts;
}
const std::vector<std::string> kReturning = {"id", "own", "add", "sub"};

// down(n) = 2n, by down(n - 1) + 2 down to down(0) = 0.
constexpr const char* kDown =
    ".code down args=1 flags=4\n push.v arg.argument0\n push.i.e 1\n set.i.v 1\n bf more\n push.i.e 0\n"
    " conv.i.v\n ret.v\nmore:\n push.v arg.argument0\n push.i.e 1\n sub.i.v\n call.i scr_down 1\n"
    " push.i.e 2\n add.i.v\n ret.v\n";
const std::vector<std::string> kReturningAndDown = {"id", "own", "add", "sub", "down"};

// Early returns after a test: low(n) is n below 2, else 9; pick(a, b, x) is x when a < b, else 0.
constexpr const char* kGuards =
    ".code low args=1 flags=4\n push.v arg.argument0\n push.i.e 2\n set.i.v 1\n bf high\n"
    " push.v arg.argument0\n ret.v\nhigh:\n push.i.e 9\n conv.i.v\n ret.v\n"
    ".code pick args=3 flags=4\n push.v arg.argument0\n push.v arg.argument1\n set.v.v 1\n bf other\n"
    " push.v arg.argument2\n ret.v\nother:\n push.i.e 0\n conv.i.v\n ret.v\n";
const std::vector<std::string> kGuardScripts = {"low", "pick"};

class FusedRunTest : public vm_test::InterpreterTest, public ::testing::WithParamInterface<FusedCase> {
protected:
    struct Outcome {
        std::string text;
        uint32_t errorAt = 0;
    };

    // The result's text or the error's message, and where the error stopped the run when errors
    // are suppressed. The debug loop is held to one instruction at a time by a budget too large to
    // run out.
    Outcome RunWith(bool debug_loop, bool fails) {
        g_VMDebugServer = debug_loop;
        if (debug_loop) g_VMStep.budget = int64_t{1} << 40;
        Outcome out;
        if (fails) {
            out.text = ExceptionOf([&] {
                RValue r = Run();
                RValue_Free(&r);
            });
            g_RuntimeErrorsSuppressed = true;
            g_RuntimeErrorFlag = false;
            RValue r = Run();
            RValue_Free(&r);
            EXPECT_TRUE(g_RuntimeErrorFlag);
            g_RuntimeErrorsSuppressed = false;
            out.errorAt = g_VMErrorPosition;
        } else {
            RValue r = Run();
            out.text = r.Kind() == kValueString && r.str && r.str->m_text ? r.str->m_text
                       : r.Kind() == kValueNumber                         ? std::to_string(r.real)
                                                  : "kind " + std::to_string(r.Kind());
            RValue_Free(&r);
        }
        g_VMStep.budget = -1;
        g_VMDebugServer = false;
        return out;
    }

    // The loaded program run by the debug loop: its result, and the instructions it stepped through.
    int64_t StepsInTheDebugLoop(double* result) {
        constexpr int64_t kBudget = int64_t{1} << 40;
        g_VMDebugServer = true;
        g_VMStep.budget = kBudget;
        RValue r = Run();
        const int64_t steps = kBudget - g_VMStep.budget;
        g_VMStep.budget = -1;
        g_VMDebugServer = false;
        *result = r.real;
        RValue_Free(&r);
        return steps;
    }

    void Check(const FusedCase& c) {
        Load(c.program, c.scripts);
        const bool fails = c.errorAt >= 0;
        const Outcome plain = RunWith(false, fails);
        const Outcome debug = RunWith(true, fails);
        EXPECT_EQ(plain.text, debug.text);
        if (fails) {
            EXPECT_NE(plain.text.find(c.result), std::string::npos) << plain.text;
            EXPECT_EQ(plain.errorAt, static_cast<uint32_t>(c.errorAt));
            EXPECT_EQ(debug.errorAt, static_cast<uint32_t>(c.errorAt));
        } else {
            EXPECT_EQ(plain.text, c.result);
        }
    }
};

TEST_P(FusedRunTest, GivesWhatItsInstructionsGiveOneByOne) {
    Check(GetParam());
}

// Scripts with arguments: the built-in variables name them.
class FusedReturnTest : public FusedRunTest {
protected:
    void SetUp() override {
        FusedRunTest::SetUp();
        Run_InstallHooks();
        Builtins_InstallHooks();
        BuiltinVar_Init();
    }
    void TearDown() override {
        BuiltinVar_Clear();
        FusedRunTest::TearDown();
    }
};

TEST_P(FusedReturnTest, GivesWhatItsInstructionsGiveOneByOne) {
    Check(GetParam());
}

// Offsets: each t element store takes 20 bytes, s's 16 (20 when it starts as a string), i's and
// n's 16 each, so the loop starts at 108 (112): push i, push n, set, bf at 124 (128), push s,
// push i, conv, push t[] at 152 (156), add.v.v at 160 (164).
INSTANTIATE_TEST_SUITE_P(
    Runs, FusedRunTest,
    ::testing::Values(
        FusedCase{"NumbersTakeTheQuickCases", SumProgram("push.i.e 0\n conv.i.v", false), "9.000000", -1},
        FusedCase{"StringsTakeTheInstructionsOneByOne", SumProgram("push.s \"\"\n conv.s.v", true), "abc",
                  -1},
        FusedCase{"AStringPlusANumberFailsAtTheAdd", SumProgram("push.s \"\"\n conv.s.v", false),
                  "DoAdd :: Execution Error", 164},
        FusedCase{"AnIndexPastTheEndFailsAtTheElementPush",
                  SumProgram("push.i.e 0\n conv.i.v", false, "push.i.e 4\n conv.i.v"), "out of range", 152},
        FusedCase{"AnUnsetLocalFailsAtItsPush",
                  ".code main locals=2\n push.i.e 1\n conv.i.v\n pop.v.v local.n\n"
                  " push.v local.u\n push.v local.n\n set.v.v 1\n bf out\nout:\n push.v local.n\n ret.v\n",
                  "not set before reading it", 16},
        FusedCase{"AStepOfAStringFailsAtTheAdd",
                  ".code main locals=1\n push.s \"x\"\n conv.s.v\n pop.v.v local.x\n"
                  " push.v local.x\n push.i.e 1\n add.i.v\n pop.v.v local.x\n push.v local.x\n ret.v\n",
                  "DoAdd :: Execution Error", 32},
        // i counts down by sub, c up by 2, the loop leaves by bt.
        FusedCase{"SubtractionAndBranchOnTrue",
                  ".code main locals=3\n push.i.e 3\n conv.i.v\n pop.v.v local.i\n push.i.e 0\n conv.i.v\n"
                  " pop.v.v local.z\n push.i.e 0\n conv.i.v\n pop.v.v local.c\n"
                  "loop:\n push.v local.i\n push.v local.z\n set.v.v 2\n bt done\n"
                  " push.v local.i\n push.i.e 1\n sub.i.v\n pop.v.v local.i\n"
                  " push.v local.c\n push.i.e 2\n add.i.v\n pop.v.v local.c\n b loop\n"
                  "done:\n push.v local.c\n ret.v\n",
                  "6.000000", -1},
        // while (x >= 2) { y = x - 1; x = y; c += 3; }
        FusedCase{
            "AConstantBoundAndAnOffset",
            ".code main locals=3\n push.i.e 5\n conv.i.v\n pop.v.v local.x\n push.i.e 0\n conv.i.v\n"
            " pop.v.v local.c\n"
            "loop:\n push.v local.x\n push.i.e 2\n set.i.v 1\n bt done\n"
            " push.v local.x\n push.i.e 1\n sub.i.v\n pop.v.v local.y\n push.v local.y\n pop.v.v local.x\n"
            " push.v local.c\n push.i.e 3\n add.i.v\n pop.v.v local.c\n b loop\n"
            "done:\n push.v local.c\n ret.v\n",
            "12.000000", -1},
        FusedCase{"AnOffsetOfAStringFailsAtTheSub",
                  ".code main locals=2\n push.s \"x\"\n conv.s.v\n pop.v.v local.x\n"
                  " push.v local.x\n push.i.e 1\n sub.i.v\n pop.v.v local.y\n push.v local.y\n ret.v\n",
                  "unable to convert string \"x\" to float", 32},
        // The jump lands on the run's second instruction with 7 on the stack: x becomes 8, not 6.
        FusedCase{"AJumpIntoARunsMiddleRunsFromThere",
                  ".code main locals=1\n push.i.e 5\n conv.i.v\n pop.v.v local.x\n push.i.e 7\n conv.i.v\n"
                  " b mid\n push.v local.x\nmid:\n push.i.e 1\n add.i.v\n pop.v.v local.x\n"
                  " push.v local.x\n ret.v\n",
                  "8.000000", -1}),
    [](const ::testing::TestParamInfo<FusedCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Returns, FusedReturnTest,
    ::testing::Values(
        // (7 - 2) + 3, through id.
        FusedCase{"ScriptsReturnAnArgumentASumAndADifference",
                  Calling(" push.d 3\n conv.d.v\n push.d 2\n conv.d.v\n push.d 7\n conv.d.v\n"
                          " call.i scr_sub 2\n call.i scr_add 2\n call.i scr_id 1\n ret.v\n"),
                  "8.000000", -1, kReturning},
        FusedCase{"AStringArgumentIsReturnedOneByOne",
                  Calling(" push.s \"x\"\n conv.s.v\n call.i scr_id 1\n ret.v\n"), "x", -1, kReturning},
        FusedCase{"ALocalOfTheCallsOwnIsReturnedOneByOne",
                  Calling(" push.i.e 4\n conv.i.v\n call.i scr_own 1\n ret.v\n"), "4.000000", -1, kReturning},
        // Call statements: the results are dropped, the string's with its release.
        FusedCase{"CallStatementsDropTheirResults",
                  Calling(" push.d 5\n conv.d.v\n call.i scr_id 1\n popz.v\n push.s \"x\"\n conv.s.v\n"
                          " call.i scr_id 1\n popz.v\n push.d 1\n conv.d.v\n push.d 2\n conv.d.v\n"
                          " call.i scr_add 2\n popz.v\n push.d 9\n conv.d.v\n ret.v\n"),
                  "9.000000", -1, kReturning},
        // f(base - 2) + f(base + 3) of a local, then down(4), which calls itself with its argument less 1.
        FusedCase{
            "CallsOfAnOffsetPassTheNumber",
            std::string(".code main locals=1\n push.d 7\n conv.d.v\n pop.v.v local.base\n push.v local.base\n"
                        " push.i.e 2\n sub.i.v\n call.i scr_id 1\n push.v local.base\n push.i.e 3\n add.i.v\n"
                        " call.i scr_id 1\n add.v.v\n push.d 4\n conv.d.v\n call.i scr_down 1\n add.v.v\n"
                        " ret.v\n") +
                kReturningScripts + kDown,
            "23.000000", -1, kReturningAndDown},
        FusedCase{
            "ACallOfAStringsOffsetFailsAtTheSub",
            std::string(
                ".code main locals=1\n push.s \"x\"\n conv.s.v\n pop.v.v local.base\n push.v local.base\n"
                " push.i.e 1\n sub.i.v\n call.i scr_id 1\n ret.v\n") +
                kReturningScripts + kDown,
            "unable to convert string \"x\" to float", 32, kReturningAndDown},
        // low(1) + low(5) + pick(1, 2, 5) + pick(3, 2, 5).
        FusedCase{"EarlyReturnsAfterATest",
                  Calling(" push.d 1\n conv.d.v\n call.i scr_low 1\n push.d 5\n conv.d.v\n call.i scr_low 1\n"
                          " add.v.v\n push.d 5\n conv.d.v\n push.d 2\n conv.d.v\n push.d 1\n conv.d.v\n"
                          " call.i scr_pick 3\n add.v.v\n push.d 5\n conv.d.v\n push.d 2\n conv.d.v\n"
                          " push.d 3\n conv.d.v\n call.i scr_pick 3\n add.v.v\n ret.v\n",
                          kGuards),
                  "15.000000", -1, kGuardScripts},
        FusedCase{"AnEarlyReturnOfAStringIsReturnedOneByOne",
                  Calling(" push.s \"s\"\n conv.s.v\n push.d 2\n conv.d.v\n push.d 1\n conv.d.v\n"
                          " call.i scr_pick 3\n ret.v\n",
                          kGuards),
                  "s", -1, kGuardScripts},
        FusedCase{"AStringInASumFailsAtTheAdd",
                  Calling(" push.i.e 1\n conv.i.v\n push.s \"x\"\n conv.s.v\n call.i scr_add 2\n ret.v\n"),
                  "DoAdd :: Execution Error", 16, kReturning}),
    [](const ::testing::TestParamInfo<FusedCase>& info) { return std::string(info.param.name); });

// The debug loop steps onto the popz of a call statement as onto any instruction.
TEST_F(FusedReturnTest, TheDebugLoopCountsThePopOfACallStatement) {
    Load(Calling(" push.d 5\n conv.d.v\n call.i scr_id 1\n popz.v\n push.d 9\n conv.d.v\n ret.v\n"),
         kReturning);
    double result = 0;
    // Two in the callee, seven in main.
    EXPECT_EQ(StepsInTheDebugLoop(&result), 9);
    EXPECT_EQ(result, 9);
}

TEST_F(FusedRunTest, TheDebugLoopCountsEveryInstructionOfARun) {
    Load(SumProgram("push.i.e 0\n conv.i.v", false));
    double result = 0;
    // 21 to set up, 15 in each of 3 rounds, 4 for the last test and 2 to return.
    EXPECT_EQ(StepsInTheDebugLoop(&result), 72);
    EXPECT_EQ(result, 9);
}

}  // namespace
