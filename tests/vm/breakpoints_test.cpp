// The breakpoint table, the breakpoint hit and the step rule, on assembled programs run by the real
// interpreter with a recorder in the debugger's wait.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "vm/breakpoints.h"
#include "vm/interpreter_support.h"
#include "vm/source_lines.h"
#include "vm/vm_write_buffer.h"
#include "vm/watch_block.h"

namespace {

// The breakpoint table is keyed by byte address, while the tests think in word indexes. The
// addition happens on the uint32_t pointer, so At(code_, 3) lies 12 bytes into the array.
uint8_t* At(uint32_t* words, int i) {
    return reinterpret_cast<uint8_t*>(words + i);
}

// Scans the whole table, including the last slot that adds never fill, and counts the slots whose
// address is not the free marker. The table is global, so a count of 0 also shows that nothing was
// left over.
int UsedEntries() {
    int used = 0;
    for (int i = 0; i < kBreakpointTableSize; ++i) used += Breakpoints_Table()[i].address != kBreakpointFree;
    return used;
}

class BreakpointTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each word carries its own index, for example code_[3] is 0x84000003, so a word saved or
        // written back for the wrong address shows up in the comparison.
        for (uint32_t i = 0; i < kWords; ++i) code_[i] = 0x84000000u + i;
    }
    void TearDown() override {
        // The entries hold addresses inside code_, which dies with the fixture, so none may stay
        // in the global table for the next test.
        Breakpoints_Forget();
        g_BreakpointsSuspended = false;
    }
    // Must exceed the 260 distinct addresses that the capacity test adds.
    static constexpr uint32_t kWords = 300;
    uint32_t code_[kWords];
};

TEST_F(BreakpointTableTest, EditsNeverTouchTheCodeAndKeepTheFirstSavedWord) {
    Breakpoint_Add(At(code_, 3), 0, nullptr);
    code_[3] = 0x12345678u;  // a second add sees another word: the first one stays saved
    Breakpoint_Add(At(code_, 3), 0, nullptr);
    EXPECT_EQ(UsedEntries(), 1);
    ASSERT_NE(Breakpoint_Find(At(code_, 3)), nullptr);
    EXPECT_EQ(Breakpoint_Find(At(code_, 3))->savedWord, 0x84000003u);
    // Adding records the address and its word without patching. The code changes when
    // Breakpoints_Apply runs, so the second word is still in place here.
    EXPECT_EQ(code_[3], 0x12345678u);

    Breakpoint_Remove(At(code_, 4));  // absent
    EXPECT_EQ(UsedEntries(), 1);
    Breakpoint_Remove(At(code_, 3));
    EXPECT_EQ(Breakpoint_Find(At(code_, 3)), nullptr);
    EXPECT_EQ(code_[3], 0x12345678u);
    EXPECT_EQ(UsedEntries(), 0);
}

TEST_F(BreakpointTableTest, OnlyTheFirst255EntriesTakeBreakpoints) {
    // All 260 addresses differ, so each add asks for a slot of its own: indexes 0 to 254 fill the
    // 255 usable ones, and 255 to 259 find no room.
    for (int i = 0; i < 260; ++i) Breakpoint_Add(At(code_, i), 0, nullptr);
    EXPECT_EQ(UsedEntries(), kBreakpointUsable);
    EXPECT_NE(Breakpoint_Find(At(code_, 254)), nullptr);
    EXPECT_EQ(Breakpoint_Find(At(code_, 255)), nullptr) << "the 256th distinct add is ignored";
    EXPECT_EQ(Breakpoints_Table()[kBreakpointTableSize - 1].address, kBreakpointFree);
}

TEST_F(BreakpointTableTest, ApplyPatchesEveryUsedAddressAndRestoreWritesTheOriginalsBack) {
    const std::vector<int> marked = {0, 7, 8, 120};
    for (int i : marked) Breakpoint_Add(At(code_, i), 0, nullptr);
    Breakpoints_Apply();
    // The second call meets words that are already patched. If it saved what it finds, the entries
    // would hold the break word and the originals would be lost; the savedWord check below guards
    // that.
    Breakpoints_Apply();
    for (uint32_t i = 0; i < kWords; ++i) {
        const bool is_marked = std::find(marked.begin(), marked.end(), static_cast<int>(i)) != marked.end();
        EXPECT_EQ(code_[i], is_marked ? kVMBreakWord : 0x84000000u + i) << i;
    }
    for (int i : marked) EXPECT_EQ(Breakpoint_Find(At(code_, i))->savedWord, 0x84000000u + i) << i;
    Breakpoints_Restore();
    for (uint32_t i = 0; i < kWords; ++i) EXPECT_EQ(code_[i], 0x84000000u + i) << i;

    // Restoring leaves the entries in the table, so the flag alone keeps this Apply from patching
    // the four addresses again.
    g_BreakpointsSuspended = true;
    Breakpoints_Apply();
    for (int i : marked) EXPECT_EQ(code_[i], 0x84000000u + i) << "nothing patched while suspended";
}

TEST_F(BreakpointTableTest, ClearRestoresBeforeFreeingAndInitForgetsWithoutWriting) {
    Breakpoint_Add(At(code_, 5), 0, nullptr);
    Breakpoint_Add(At(code_, 6), 0, nullptr);
    Breakpoints_Apply();
    // The saved words must be written back before the slots are freed, because afterwards nothing
    // knows the originals any more.
    Breakpoints_Clear();
    EXPECT_EQ(code_[5], 0x84000005u) << "no stale break word is left behind";
    EXPECT_EQ(code_[6], 0x84000006u);
    for (int i = 0; i < kBreakpointTableSize; ++i) {
        EXPECT_EQ(Breakpoints_Table()[i].address, kBreakpointFree) << i;
        EXPECT_EQ(Breakpoints_Table()[i].savedWord, 0u) << i;
    }

    Breakpoint_Add(At(code_, 9), 0, nullptr);
    Breakpoints_Apply();
    VM_Init();  // the code may be gone: nothing is written
    // The break word still standing here is the proof that VM_Init wrote nothing, although the
    // entry it dropped held the original.
    EXPECT_EQ(code_[9], kVMBreakWord);
    EXPECT_EQ(UsedEntries(), 0);
    EXPECT_EQ(Breakpoints_Table()[0].savedWord, 0u);
}

TEST_F(BreakpointTableTest, RefusedAdds) {
    struct Case {
        const char* what;
        uint32_t word;
        uint32_t conditionLength;
    };
    // Saving a break word as an original would make a later restore put the break back instead of
    // an instruction, so both kinds are refused. The length limit is tested one byte over here and
    // exactly at the limit after the loop.
    const Case cases[] = {
        {"a break word is never saved", kVMBreakWord, 0},
        {"the step break word neither", kVMStepBreakWord, 0},
        {"a condition over 64 KiB", 0x84000001u, kBreakpointMaxCondition + 1},
    };
    std::vector<uint8_t> condition(kBreakpointMaxCondition + 1, 0x11);
    for (const Case& c : cases) {
        code_[1] = c.word;
        Breakpoint_Add(At(code_, 1), c.conditionLength, c.conditionLength ? condition.data() : nullptr);
        EXPECT_EQ(Breakpoint_Find(At(code_, 1)), nullptr) << c.what;
    }
    code_[1] = 0x84000001u;
    Breakpoint_Add(At(code_, 1), kBreakpointMaxCondition, condition.data());
    ASSERT_NE(Breakpoint_Find(At(code_, 1)), nullptr) << "64 KiB exactly is taken";
    const BreakpointEntry* e = Breakpoint_Find(At(code_, 1));
    // Changes the caller's bytes after the add. An entry that merely kept the pointer would now
    // show 0x22.
    condition[0] = 0x22;
    EXPECT_EQ(e->conditionLength, kBreakpointMaxCondition);
    EXPECT_EQ(e->condition[0], 0x11) << "the entry holds its own copy";
}

// main: line 1 calls scr_callee, line 2 adds 1, line 3 returns; the callee returns 10 from its
// line 1 and has its return on line 2.
constexpr const char* kProgram =
    ".code main\n call.i scr_callee 0\n push.i.e 1\n conv.i.v\n add.v.v\n ret.v\n"
    ".code callee\n push.i.e 10\n conv.i.v\n ret.v\n";
// RecordStop tells the two codes apart by comparing the activation's source with these constants,
// so the fixture has to hand out these very pointers. The line tables in SetUp hold positions
// counted in these texts and must follow any edit.
constexpr const char* kMainSource = "a = scr_callee();\nb = a + 1;\nreturn b;\n";
constexpr const char* kCalleeSource = "x = 10;\nreturn x;\n";

// One recorded stop: which code, the source line found for it and the byte offset of the
// instruction. The defaulted comparison lets a test check a whole run with a single vector
// comparison.
struct Stop {
    std::string code;
    int32_t line;
    uint32_t pc;
    bool operator==(const Stop&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Stop& s) {
    return out << s.code << ":" << s.line << "@" << s.pc;
}

// Global because Debug_WaitWhilePaused is a plain function pointer and cannot carry the fixture
// along. SetUp empties both vectors, since they outlive a test.
std::vector<Stop> g_stops;
std::vector<int32_t> g_stepModes;  // set at successive stops, as the debugger's step commands do

// Stands in for the debugger's wait. It notes where the run stopped and, if the test listed a mode
// for this stop, arms the next step from here, so one run can go through a whole series of step
// commands.
bool RecordStop() {
    VMActivation* a = g_VMCurrentActivation;
    const int32_t line = SourceLine_GetNumber(LineTable_Find(a->lineTable, a->pc), a->source, nullptr);
    const std::string name = a->source == kMainSource ? "main" : a->source == kCalleeSource ? "callee" : "?";
    g_stops.push_back({name, line, a->pc});
    EXPECT_TRUE(g_Profiler.suspended) << "a stop suspends the profiler";
    const size_t n = g_stops.size() - 1;
    // Stop number n takes mode number n. A mode of -1, or a list that is already used up, leaves
    // the step state alone and the run goes on without a new command.
    if (n < g_stepModes.size() && g_stepModes[n] != -1) {
        g_VMStep.mode = g_stepModes[n];
        // Code, line and call depth together say where the step begins, so the stop rule can
        // compare later instructions with this place.
        g_VMStep.code = a->source;
        g_VMStep.line = line;
        g_VMStep.depth = VM_StepDepth();
    }
    return false;
}

// A program's main code run under the debug loop, with its result and its words at hand.
class DebuggedRunTest : public vm_test::InterpreterTest {
protected:
    // Runs main once from its start and hands back the number it returned. An exception fails the
    // test through its message, with the empty string meaning that none was thrown. The number is
    // read before the result is freed.
    double RunMain() {
        RValue result = RValue_Undefined();
        const std::string error = ExceptionOf([&] { Code_Execute(nullptr, nullptr, main_, &result, 0); });
        EXPECT_EQ(error, "");
        const double value = result.real;
        RValue_Free(&result);
        return value;
    }
    // Offsets count bytes from the start of the code, unlike the word indexes that At takes. The
    // pointer goes into the live buffer, so it serves both as a breakpoint address and for looking
    // at the patched word.
    uint8_t* MainWord(uint32_t offset) { return main_->m_buffer->m_pBuffer + offset; }
    uint32_t MainWordValue(uint32_t offset) { return LE_ReadU32(MainWord(offset)); }

    CCode* main_ = nullptr;
    bool (*saved_wait_)() = nullptr;
};

class BreakpointRunTest : public DebuggedRunTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        Load(kProgram, {"callee"});
        g_stops.clear();
        g_stepModes.clear();
        g_VMStep = VMStepState{};
        saved_wait_ = Debug_WaitWhilePaused;
        Debug_WaitWhilePaused = RecordStop;
        g_VMDebugServer = true;
        main_ = Code(0);
        main_->m_source = kMainSource;
        main_lines_ = Lines({{0, 0}, {8, 18}, {20, 30}});
        main_->m_debugInfo = main_lines_.get();
        // This is the script's own code object, the one that main's call runs, so the source and
        // line table set here are what RecordStop sees inside the callee.
        callee_ = Script_Data(Script_FindIndex("scr_callee"))->GetCode();
        callee_->m_source = kCalleeSource;
        callee_lines_ = Lines({{0, 0}, {8, 8}});
        callee_->m_debugInfo = callee_lines_.get();
        // Loaded code is verified once, before any breakpoint can be set in it.
        ASSERT_TRUE(main_->m_buffer->PreDecode("main"));
        ASSERT_TRUE(callee_->m_buffer->PreDecode("callee"));
        saved_v2_ = GameDataV2;
        // RecordStop expects the stop to suspend the profiler, which proves something only if the
        // run starts with it unsuspended.
        CProfiler::SetSuspended(&g_Profiler, false);
    }
    void TearDown() override {
        // Writes the original words back, so it must run while the code buffers still exist,
        // before the base teardown.
        Breakpoints_Clear();
        g_BreakpointsSuspended = false;
        g_VMStep = VMStepState{};
        Debug_WaitWhilePaused = saved_wait_;
        callee_->m_source = "";
        // The code objects outlive the tables, so their pointers are cleared before the tables are
        // freed.
        callee_->m_debugInfo = nullptr;
        main_->m_debugInfo = nullptr;
        main_lines_.reset();  // before the loader's teardown takes the memory manager down
        callee_lines_.reset();
        GameDataV2 = saved_v2_;
        CProfiler::SetSuspended(&g_Profiler, false);
        InterpreterTest::TearDown();
    }
    // Builds the flat table of 32-bit words that the line lookup reads: each pair becomes its
    // offset followed by its position, so {8, 18} adds the words 8 and 18. Pairs are listed by
    // rising offset.
    static std::unique_ptr<VMWriteBuffer> Lines(const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
        auto table = std::make_unique<VMWriteBuffer>(64);
        for (auto [offset, position] : pairs) {
            table->Write(offset);
            table->Write(position);
        }
        return table;
    }
    CCode* callee_ = nullptr;
    std::unique_ptr<VMWriteBuffer> main_lines_, callee_lines_;
    bool saved_v2_ = false;
};

TEST_F(BreakpointRunTest, ABreakpointOnACallStopsOnceRunsTheCallAndIsPatchedAgain) {
    const uint32_t original = MainWordValue(0);
    Breakpoint_Add(MainWord(0), 0, nullptr);
    Breakpoints_Apply();
    // The call word itself is overwritten by the break word, so 10 + 1 comes out only if the hit
    // runs the saved instruction with its operand.
    EXPECT_EQ(RunMain(), 11);
    EXPECT_EQ(g_stops, (std::vector<Stop>{{"main", 1, 0}}));
    EXPECT_EQ(MainWordValue(0), kVMBreakWord);
    EXPECT_EQ(Breakpoint_Find(MainWord(0))->savedWord, original);

    EXPECT_EQ(RunMain(), 11) << "the patched word stops again on the next run";
    EXPECT_EQ(g_stops.size(), 2u);
}

TEST_F(BreakpointRunTest, BreakpointsOnEveryInstructionLeaveTheResultAlone) {
    const double plain = RunMain();
    // These are the starts of main's five instructions. Offset 4 is missing because it holds the
    // operand of the 8-byte call, and a break word there would damage the call's target.
    for (uint32_t offset : {0u, 8u, 12u, 16u, 20u}) Breakpoint_Add(MainWord(offset), 0, nullptr);
    Breakpoint_Add(callee_->m_buffer->m_pBuffer + 4, 0, nullptr);
    Breakpoints_Apply();
    EXPECT_EQ(RunMain(), plain);
    EXPECT_EQ(g_stops, (std::vector<Stop>{{"main", 1, 0},
                                          {"callee", 1, 4},
                                          {"main", 2, 8},
                                          {"main", 2, 12},
                                          {"main", 2, 16},
                                          {"main", 3, 20}}));
}

TEST_F(BreakpointRunTest, WhileSuspendedAHitRestoresRunsTheInstructionAndLeavesTheCodeUnpatched) {
    const uint32_t original = MainWordValue(8);
    Breakpoint_Add(MainWord(8), 0, nullptr);
    Breakpoints_Apply();
    // Set after Apply, so the break word is already in the code and is still hit once. Putting the
    // word back afterwards is what suspension prevents, hence the original at the end.
    g_BreakpointsSuspended = true;
    EXPECT_EQ(RunMain(), 11);
    EXPECT_EQ(g_stops.size(), 1u);
    EXPECT_EQ(MainWordValue(8), original);
}

TEST_F(BreakpointRunTest, AConditionThatFailsToEvaluateStopsAndLeavesNoErrorBehind) {
    // Four bytes that do not make up a usable condition. A condition that cannot be evaluated
    // counts as a reason to stop, so the user sees the breakpoint rather than silently losing it.
    const uint8_t condition[] = {1, 2, 3, 4};
    for (bool v2 : {false, true}) {
        g_stops.clear();
        GameDataV2 = v2;
        Breakpoint_Add(MainWord(8), sizeof condition, condition);
        Breakpoints_Apply();
        EXPECT_EQ(RunMain(), 11);
        EXPECT_EQ(g_stops.size(), 1u) << v2;
        EXPECT_FALSE(g_RuntimeErrorFlag) << v2;
        Breakpoints_Clear();
    }
}

TEST_F(BreakpointRunTest, AWatchConditionStopsWhenItHoldsOrFails) {
    using vm_test::WatchBlock;
    using vm_test::Words;
    struct Case {
        const char* what;
        std::string code;
        bool stops;
    };
    // A condition holds when its value is above 0.5, so 0.5 itself does not stop. The division
    // fails while it is evaluated, and a failure stops just like a condition that holds.
    const Case cases[] = {
        {"0.6", " push.d 0.6\n ret.d\n", true},
        {"0.4", " push.d 0.4\n ret.d\n", false},
        {"0.5", " push.d 0.5\n ret.d\n", false},
        {"divide by zero", " push.i 1\n push.i 0\n div.i.i\n ret.i\n", true},
    };
    for (const Case& c : cases) {
        g_stops.clear();
        WatchBlock block;
        block.code = Words(c.code);
        std::vector<uint8_t> bytes;
        block.AppendTo(&bytes);
        Breakpoint_Add(MainWord(8), static_cast<uint32_t>(bytes.size()), bytes.data());
        Breakpoints_Apply();
        EXPECT_EQ(RunMain(), 11) << c.what;
        EXPECT_EQ(g_stops.size(), c.stops ? 1u : 0u) << c.what;
        EXPECT_FALSE(g_RuntimeErrorFlag) << c.what;
        // Evaluating a condition must leave error suppression off again, or later errors of the
        // game itself would go unreported.
        EXPECT_FALSE(g_RuntimeErrorsSuppressed) << c.what;
        Breakpoints_Clear();
    }
}

TEST_F(BreakpointRunTest, AConditionRunsWithTheBreakWordsLifted) {
    using vm_test::WatchBlock;
    WatchBlock calls;  // calls the script that holds a breakpoint, then does not hold
    calls.code = vm_test::Words(" call.i scr_callee 0\n popz.v\n push.d 0\n ret.d\n");
    calls.functions = {{"scr_callee", {{0, 0}}}};
    std::vector<uint8_t> bytes;
    calls.AppendTo(&bytes);
    // The callee's conv.i.v. The callee is thus reached twice in a run: by main's call at offset
    // 0, and by the condition when main gets to offset 8.
    uint8_t* const callee_word = callee_->m_buffer->m_pBuffer + 4;
    Breakpoint_Add(callee_word, 0, nullptr);
    Breakpoint_Add(MainWord(8), static_cast<uint32_t>(bytes.size()), bytes.data());
    Breakpoints_Apply();
    EXPECT_EQ(RunMain(), 11);
    EXPECT_EQ(g_stops, (std::vector<Stop>{{"callee", 1, 4}}))
        << "the callee stops for main's own call alone, and the condition ran without an error";
    EXPECT_EQ(LE_ReadU32(callee_word), kVMBreakWord) << "patched again after the condition";
}

TEST_F(BreakpointRunTest, ABreakWordThatNoEntryHoldsEndsTheRun) {
    const uint32_t original = MainWordValue(8);
    // Written straight into the code, past the table, so the interpreter finds no saved
    // instruction to run in its place.
    std::memcpy(MainWord(8), &kVMBreakWord, 4);
    RValue result = RValue_Undefined();
    // Calls Code_Execute itself because RunMain treats an exception as a failure, and here the
    // exception is the expected result.
    const std::string message = ExceptionOf([&] { Code_Execute(nullptr, nullptr, main_, &result, 0); });
    RValue_Free(&result);
    std::memcpy(MainWord(8), &original, 4);
    EXPECT_NE(message.find("Unhandled break instruction ffff0000"), std::string::npos) << message;
    EXPECT_TRUE(g_stops.empty());
}

// count = 0; while (count < 3) count += 1; return count. The loop's test is a fused run from 16
// to 32 and its step another from 36 to 60, whose pop.v.v at 52 lies inside it (a word the fused
// step does not read, so that taking the run over a breakpoint shows as a missed stop).
constexpr const char* kCountingProgram =
    ".code main locals=1\n push.i.e 0\n conv.i.v\n pop.v.v local.count\n"
    "loop:\n push.v local.count\n push.i.e 3\n set.i.v 1\n bf done\n"
    " push.v local.count\n push.i.e 1\n add.i.v\n pop.v.v local.count\n b loop\n"
    "done:\n push.v local.count\n ret.v\n";
// The step starts at 36 with an 8-byte push.v, followed by two 4-byte instructions: 36 + 8 + 4 + 4
// = 52. A change to the program above moves this offset.
constexpr uint32_t kInsideTheStep = 52;

uint8_t* g_breakAtFirstStop = nullptr;
int g_runStops = 0;

// At the first stop a debugger sets a breakpoint, if the test gives one.
bool CountStopAndBreakAtTheFirst() {
    // The old count is compared, so the breakpoint is set at stop number 0 alone, while the
    // counter goes up at each stop. Apply has to follow, as the add by itself leaves the code
    // unpatched.
    if (g_runStops++ == 0 && g_breakAtFirstStop) {
        Breakpoint_Add(g_breakAtFirstStop, 0, nullptr);
        Breakpoints_Apply();
    }
    return false;
}

// The debug loop takes the fused runs while nothing can stop, and one instruction at a time as soon
// as a breakpoint exists, also one set at a stop in the middle of the run.
class FusedRunStopTest : public DebuggedRunTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        Load(kCountingProgram);
        main_ = Code(0);
        // Done before a break word can be in the code, so decoding sees the real instructions.
        ASSERT_TRUE(main_->m_buffer->PreDecode("main"));
        g_VMStep = VMStepState{};
        g_runStops = 0;
        g_breakAtFirstStop = nullptr;
        saved_wait_ = Debug_WaitWhilePaused;
        Debug_WaitWhilePaused = CountStopAndBreakAtTheFirst;
        g_VMDebugServer = true;
    }
    void TearDown() override {
        Breakpoints_Clear();
        g_VMStep = VMStepState{};
        Debug_WaitWhilePaused = saved_wait_;
        InterpreterTest::TearDown();
    }
};

TEST_F(FusedRunStopTest, NothingSetRunsToTheEnd) {
    EXPECT_EQ(RunMain(), 3);
    EXPECT_EQ(g_runStops, 0);
}

TEST_F(FusedRunStopTest, ABreakpointInsideARunStopsAtEveryPass) {
    Breakpoint_Add(MainWord(kInsideTheStep), 0, nullptr);
    Breakpoints_Apply();
    EXPECT_EQ(RunMain(), 3);
    // The body runs with count at 0, 1 and 2, passing offset 52 once each time.
    EXPECT_EQ(g_runStops, 3);
}

TEST_F(FusedRunStopTest, ABreakpointSetAtAStopIsHitInsideARun) {
    g_VMStep.stopRequested = true;  // the pause before the first instruction
    g_breakAtFirstStop = MainWord(kInsideTheStep);
    EXPECT_EQ(RunMain(), 3);
    // One pause before the first instruction plus the three passes of the loop. The breakpoint is
    // set when the run is already under way, so a decision made once at its start would miss the
    // three.
    EXPECT_EQ(g_runStops, 4);
}

// The modes go to RecordStop by stop number, and the stops are the full list expected, in order,
// so a stop too many fails as well as a missing one.
struct StepCase {
    const char* name;
    std::vector<int32_t> modes;
    std::vector<Stop> stops;
};

// Lets gtest show the case by its name instead of dumping the struct.
void PrintTo(const StepCase& c, std::ostream* out) {
    *out << c.name;
}

class StepTest : public BreakpointRunTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, StopsWhereTheStepRuleSays) {
    g_stepModes = GetParam().modes;
    g_VMStep.stopRequested = true;  // the pause before the first instruction
    EXPECT_EQ(RunMain(), 11);
    EXPECT_EQ(g_stops, GetParam().stops);
    // Stepping must work without the breakpoint table, so no entry may be left behind by it.
    EXPECT_EQ(UsedEntries(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StepTest,
    ::testing::Values(
        StepCase{"OverACallStopsAtTheNextLineOfTheCaller", {1, -1}, {{"main", 1, 0}, {"main", 2, 8}}},
        StepCase{"IntoACallStopsAtTheCalleesFirstLine", {0, -1}, {{"main", 1, 0}, {"callee", 1, 0}}},
        StepCase{"OutOfTheCalleeStopsBackInTheCaller",
                 {0, 2, -1},
                 {{"main", 1, 0}, {"callee", 1, 0}, {"main", 2, 8}}},
        StepCase{"OverEveryLineWalksTheCaller", {1, 1, 1}, {{"main", 1, 0}, {"main", 2, 8}, {"main", 3, 20}}},
        StepCase{"IntoEveryLineWalksBoth",
                 {0, 0, 0, 0, 0},
                 {{"main", 1, 0}, {"callee", 1, 0}, {"callee", 2, 8}, {"main", 2, 8}, {"main", 3, 20}}},
        StepCase{"AnUnknownModeActsAsOver", {7, -1}, {{"main", 1, 0}, {"main", 2, 8}}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

}  // namespace
