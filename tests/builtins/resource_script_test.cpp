// Running scripts and built-ins by id: the arguments each one receives, the padding of built-in
// calls, the names, the errors, and the current-argument-count word around the call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_test_values.h"
#include "builtins/resource_functions.h"
#include "core/game_header.h"
#include "core/path_text.h"
#include "core/ref_array.h"
#include "core/script.h"
#include "core/script_ref.h"
#include "core/script_test_support.h"
#include "run/event_stages.h"
#include "seq/timeline.h"
#include "support/script_error_catch.h"

namespace {

// What the last script or probe call received.
struct Seen {
    // -1 means nothing has run yet, which tells a call that never happened from one with zero
    // arguments.
    int argc = -1;
    std::vector<double> values;
    int32_t currentCount = -1;
    std::vector<uint32_t> kinds;  // the probe's three registered positions
};
// The script and probe functions are plain function pointers without access to the fixture, so
// they report through this global. Tests reset it before a call when stale values could satisfy a
// check.
Seen g_seen;

// Returns 100 plus the sum of its arguments, so a call without arguments still gives a
// recognisable 100 and {1, 2} gives 103. Arguments arrive as an array of pointers, unlike Probe,
// which gets the values side by side.
RValue& SumScript(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    g_seen.argc = argc;
    g_seen.values.clear();
    double sum = 100;
    for (int i = 0; i < argc; ++i) {
        g_seen.values.push_back(args[i]->real);
        sum += args[i]->real;
    }
    // Copied while the script is running, since the word is expected to return to its earlier
    // value once the call is over.
    g_seen.currentCount = g_CurrentArgumentCount;
    result = RValue_Real(sum);
    return result;
}

RValue& ThrowingScript(CInstance*, CInstance*, RValue& result, int, RValue**) {
    // Recorded before the error is raised, because nothing after Runtime_Error is expected to run.
    g_seen.currentCount = g_CurrentArgumentCount;
    Runtime_Error("thrown inside");
    return result;
}

// Reads three positions whatever argc says, so it relies on callers padding up to the registered
// count of 3. Returning argc shows that padding leaves the reported count alone: one argument
// gives 1.
void Probe(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_seen.argc = argc;
    g_seen.kinds = {args[0].Kind(), args[1].Kind(), args[2].Kind()};
    result = RValue_Real(argc);
}

// The order matters: the script records in SetUp refer to these entries by index, 0 for the
// summing script and 1 for the throwing one.
GameCodeScriptEntry g_entries[] = {
    {"tsk_Script_sum", reinterpret_cast<void*>(SumScript), nullptr},
    {"tsk_Script_thrower", reinterpret_cast<void*>(ThrowingScript), nullptr},
};

V Array(const std::vector<double>& values) {
    return ValueArray(std::vector<V>(values.begin(), values.end()));
}

// Runs the resource rows against two compiled scripts, reached as ids 100000 and 100001, and one
// extra built-in, reached by its table index. The callbacks write what they received to g_seen,
// and the tests compare that with the arguments given to the row.
class ResourceScriptTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        g_seen = Seen{};
        g_GameHeader.headerFormat = 800;
        InitResourceFunctions();
        // Taken before registering, when the count equals the index the next row will get.
        probe_ = g_BuiltinTable.count;
        Builtin_Register("probe", Probe, 3);
        GameCode_SetScriptTable(g_entries, 2);
        const ScriptRecord records[] = {{"tsk_Script_sum", 0}, {"tsk_Script_thrower", 1}};
        Script_LoadRecords(records, 2);
        Script_Prepare();
        // No test passes seven arguments, so finding 7 after a call shows the word was restored
        // rather than left at the call's own count or zeroed.
        g_CurrentArgumentCount = 7;
    }
    void TearDown() override {
        g_CurrentArgumentCount = 0;
        ScriptTest::TearDown();
    }
    int32_t probe_ = -1;
};

TEST_F(ResourceScriptTest, ScriptExecutePassesTheRemainingArgumentsAndReturnsTheValue) {
    EXPECT_EQ(Call("script_execute", {100000}).Real(), 100);
    EXPECT_EQ(g_seen.argc, 0);
    EXPECT_EQ(g_seen.currentCount, 0);
    EXPECT_EQ(g_CurrentArgumentCount, 7);
    // The script id is consumed by the row and not passed on: the script sees 1 and 2, and 100 + 1
    // + 2 is 103.
    EXPECT_EQ(Call("script_execute", {100000, 1, 2}).Real(), 103);
    EXPECT_EQ(g_seen.values, (std::vector<double>{1, 2}));
    EXPECT_EQ(g_seen.currentCount, 2);
    EXPECT_EQ(g_CurrentArgumentCount, 7);

    // A built-in index calls the built-in, padded to its registered count.
    EXPECT_EQ(Call("script_execute", {probe_, 5}).Real(), 1);
    EXPECT_EQ(g_seen.argc, 1);
    EXPECT_EQ(g_seen.kinds, (std::vector<uint32_t>{kValueNumber, kValueUndefined, kValueUndefined}));
}

TEST_F(ResourceScriptTest, ScriptExecuteExtTakesTheArrayFromItsOffset) {
    struct Case {
        std::vector<V> extra;  // offset and count
        std::vector<double> passed;
    };
    // With {1, 2, 3}, offset 1 passes {2, 3} and offset 1 with count 1 passes {2}. An offset equal
    // to the length is valid and passes nothing, as does a negative count, while a count of 9 is
    // cut to the three elements there are.
    const std::vector<Case> cases = {
        {{}, {1, 2, 3}}, {{1}, {2, 3}}, {{1, 1}, {2}}, {{3}, {}}, {{0, -1}, {}}, {{0, 9}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<V> args = {100000, Array({1, 2, 3})};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // If the script did not run, values would stay empty and match the cases that pass
        // nothing; currentCount would then still be -1 and fail the second check.
        g_seen = Seen{};
        CallArgs("script_execute_ext", args);
        EXPECT_EQ(g_seen.values, c.passed) << "with " << c.extra.size() << " extra arguments";
        EXPECT_EQ(g_seen.currentCount, static_cast<int32_t>(c.passed.size()));
    }
    EXPECT_EQ(CallArgs("script_execute_ext", {probe_, Array({4, 5})}).Real(), 2);
    EXPECT_EQ(g_seen.kinds, (std::vector<uint32_t>{kValueNumber, kValueNumber, kValueUndefined}));
}

TEST_F(ResourceScriptTest, MisusesRaiseTheirMessages) {
    // The first value of each case is the function name and the rest are its arguments. Offset 4
    // is refused for three elements although 3 is accepted, and a missing array gives the same
    // message as a value that is no array.
    const std::vector<std::pair<std::vector<V>, std::string>> cases = {
        {{"script_execute_ext", 100000, Array({1, 2, 3}), 4}, "array base offset 4 is out of range 0..3"},
        {{"script_execute_ext", 100000, Array({1, 2, 3}), -1}, "array base offset -1 is out of range 0..3"},
        {{"script_execute_ext", 100000, 5}, "script_execute_ext : argument 2 is not an array"},
        {{"script_execute_ext", 100000}, "script_execute_ext : argument 2 is not an array"},
        {{"script_execute_ext", 100005, Array({1})}, "Trying to execute non-existing script."},
        {{"script_execute", 100005}, "Trying to execute non-existing script."},
        {{"script_execute", 99999}, "Trying to execute non-existing script."},
        {{"script_execute", -3}, "Trying to execute non-existing script."},
        {{"script_execute", 200000}, "Trying to execute non-existing script."},
    };
    for (const auto& [call, message] : cases) {
        const std::vector<V> args(call.begin() + 1, call.end());
        EXPECT_EQ(ScriptErrorOf([&] { CallArgs(call[0].Text().c_str(), args); }), message);
    }
}

TEST_F(ResourceScriptTest, TheArgumentCountWordComesBackWhenTheScriptThrows) {
    // Searches for the text instead of comparing the whole message, so anything reported around it
    // does not matter.
    EXPECT_EQ(ScriptErrorOf([] {
                  Call("script_execute", {100001, 1, 2, 3});
              }).find("thrown inside") != std::string::npos,
              true);
    EXPECT_EQ(g_seen.currentCount, 3);
    EXPECT_EQ(g_CurrentArgumentCount, 7);
    EXPECT_NE(ScriptErrorOf([] { CallArgs("script_execute_ext", {100001, Array({1, 2})}); }), "");
    EXPECT_EQ(g_CurrentArgumentCount, 7);
}

TEST_F(ResourceScriptTest, NamesOfScriptsAndBuiltins) {
    // A script's name comes back without its tsk_Script_ prefix. Two scripts are loaded, so 100002
    // is the first id past the end.
    const std::vector<CallCase> cases = {
        {"script_get_name", {100000}, "sum"},
        {"script_get_name", {100001}, "thrower"},
        {"script_get_name", {-5}, "<unknown>"},
        {"script_get_name", {probe_}, "probe"},
        {"script_get_name", {99999}, "<unknown>"},
        {"script_exists", {100001}, 1},
        {"script_exists", {100002}, 0},
    };
    for (const CallCase& c : cases) {
        const V got = CallArgs(c.name, c.args);
        EXPECT_TRUE(SameValue(got, c.expected)) << c.name << " gave " << ::testing::PrintToString(got);
    }
}

// A moment whose action a script set runs that script, with no arguments.
TEST_F(ResourceScriptTest, AScriptMomentRunsItsScript) {
    TimeLine_Free();
    const int32_t t = static_cast<int32_t>(Call("timeline_add").Real());
    Call("timeline_moment_add_script", {t, 4, 100000});
    Call("timeline_moment_add_script", {t, 9, probe_});
    g_seen = Seen{};
    // The last argument is the moment's position in the list, not its step: 0 picks the moment at
    // step 4 and 1 the one at step 9.
    TimeLine_PerformMoment(nullptr, nullptr, t, 0);
    EXPECT_EQ(g_seen.argc, 0);
    // Probe never writes this field, so 0 shows that the script itself ran.
    EXPECT_EQ(g_seen.currentCount, 0);
    g_seen = Seen{};
    TimeLine_PerformMoment(nullptr, nullptr, t, 1);
    EXPECT_EQ(g_seen.argc, 0);
    EXPECT_EQ(g_seen.kinds, (std::vector<uint32_t>{kValueUndefined, kValueUndefined, kValueUndefined}));
    TimeLine_Free();
}

TEST_F(ResourceScriptTest, AMethodNamesItsScriptAndStandsForItInAMoment) {
    // A method of the compiled script, as a bound function value holds it, without a cached name.
    auto* function = new CScriptRef(0, kValueUnset);
    function->m_function = reinterpret_cast<CompiledScriptFunction>(SumScript);
    RValue raw = RValue_Undefined();
    raw.obj = function;
    raw.kind = kValueStruct;
    const V method = V::Of(raw);
    EXPECT_EQ(Call("script_get_name", {method}).Text(), "sum");
    // Asked twice so that the answer must also hold once an earlier lookup has been made on the
    // same method.
    EXPECT_EQ(Call("script_get_name", {method}).Text(), "sum");
    TimeLine_Free();
    const int32_t t = static_cast<int32_t>(Call("timeline_add").Real());
    Call("timeline_moment_add_script", {t, 2, method});
    ASSERT_EQ(TimeLine_Get(t)->GetCount(), 1);
    // The stored event equals the one for id 100000, so adding a method and adding its script's id
    // leave the same word in the timeline.
    EXPECT_EQ(TimeLine_Get(t)->GetEvent(0), CTimeLine::ScriptWord(100000));
    TimeLine_Free();
}

}  // namespace
