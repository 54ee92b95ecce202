// Binding the declared functions at start-up, the per-id tables, calls by id and the init and
// final functions, with the probe library loaded through the real loader.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/call_dispatch.h"
#include "core/code_object.h"
#include "core/game_state.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "ext/ext_install.h"
#include "ext/extension_calls.h"
#include "ext/runner_interface.h"
#include "ext_test_support.h"
#include "pack/extension_chunk_writer.h"
#include "run/room_flow.h"
#include "support/script_error_catch.h"

namespace ext_test {
namespace {

using pack::ExtensionFileRecord;
using pack::ExtensionFunctionRecord;
using pack::ExtensionPackageRecord;

// Describes one declared function. Two texts matter: `name` is what the game calls it, `external`
// is the symbol looked up in the library, so a test can declare a good name with a symbol that
// does not exist. Without `kinds` the record's list stays empty whatever `arg_count` says.
ExtensionFunctionRecord Function(const char* name, const char* external, int32_t id, int32_t arg_count,
                                 std::vector<int32_t> kinds = {}) {
    ExtensionFunctionRecord f;
    f.name = name;
    f.external_name = external;
    f.id = id;
    f.arg_count = arg_count;
    f.arg_kinds = std::move(kinds);
    return f;
}

// Every file made here names the same library, so the process holds one copy of it and its call
// and initialisation counters are shared by all the files of a test.
ExtensionFileRecord ProbeFile(std::vector<ExtensionFunctionRecord> functions) {
    ExtensionFileRecord file;
    file.file_name = "libextprobe.so";
    file.functions = std::move(functions);
    return file;
}

// Adds the per-id tables to what the base fixture resets. They are built from the package and
// native tables, so set-up clears them after the base class has emptied those, and tear-down
// clears them first.
class ExtensionCallsTest : public ExtTest {
protected:
    void SetUp() override {
        ExtTest::SetUp();
        Ext_InstallHooks();
        Extension_ResetCalls();
    }
    void TearDown() override {
        Extension_ResetCalls();
        ExtTest::TearDown();
    }

    // Writes a game file in memory, finds its "EXTN" chunk again and reads it into the package
    // table. Nothing is bound yet: that takes Extension_Prepare. The ASSERTs leave only this
    // method, so a test goes on after a failed load.
    void Load(const std::vector<ExtensionPackageRecord>& packages) {
        pack::GameDataWriter writer;
        pack::WriteHeaderChunk(writer, pack::HeaderInfo{});
        pack::WriteExtensionChunk(writer, packages);
        writer.AddStringChunk();
        // The image below gets only a pointer and a size, so the bytes live in the fixture and not
        // in this method.
        file_ = writer.Build();
        GameDataChunk chunk;
        ASSERT_TRUE(tessel_test::FindChunk(file_, "EXTN", &chunk));
        GameDataImage image(file_.data(), file_.size());
        std::string error;
        ASSERT_TRUE(Extension_LoadChunk(image, chunk, &error)) << error;
    }

    // Both counters live in the library and are read through its own handle. Probe answers null
    // when the library or the symbol cannot be found, and the result is called unchecked here.
    int Calls() { return Probe<int (*)()>("Probe_Calls")(); }
    int Initialisations() { return Probe<int (*)()>("Probe_Initialisations")(); }

    std::vector<uint8_t> file_;
};

// Ids 2 and 5 come from the probe package, with 2 declared twice; id 9 belongs to the package that
// binding leaves out. That makes the largest id 5, not 9, and leaves 0, 1, 3 and 4 as gaps.
TEST_F(ExtensionCallsTest, PrepareBindsEveryFunctionAndInitialisesEachFile) {
    ExtensionPackageRecord probe;
    probe.name = "probe";
    probe.files = {ProbeFile({Function("one", "Probe_11", 2, 1), Function("missing", "NoSuchSymbol", 5, 0),
                              Function("again", "Probe_12", 2, 1)}),
                   ProbeFile({})};
    ExtensionPackageRecord hole;
    hole.empty = true;
    ExtensionPackageRecord maker;
    maker.name = "Hobbworks";
    maker.files = {ProbeFile({Function("maker", "Probe_1", 9, 0)})};
    Load({probe, hole, maker});

    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(Extension_GetLargestId(), 5) << "the maker's package is left out";
    const struct {
        int32_t id;
        int32_t kind;
    } kinds[] = {{0, -1}, {1, -1}, {2, 0}, {3, -1}, {5, 0}, {6, -1}, {9, -1}, {-1, -1}};
    // Kind 0 marks a bound id and -1 a gap or an id outside the table on either side. Id 5 has
    // kind 0 although its symbol is missing, so the kind alone does not tell whether there is a
    // native function behind it; the native index does.
    for (const auto& k : kinds) EXPECT_EQ(Extension_GetKind(k.id), k.kind) << k.id;
    EXPECT_EQ(Extension_GetNativeIndex(5), -1) << "a missing symbol";
    const NativeFunction* two = NativeFunction_Get(Extension_GetNativeIndex(2));
    ASSERT_NE(two, nullptr);
    EXPECT_STREQ(two->symbolName, "Probe_12") << "a later function with the same id overwrites";
    EXPECT_EQ(two->returnsString, 0);

    // Initialisation goes by file, not by library or by function: the second file declares no
    // functions and still counts, while the left-out package's file does not.
    EXPECT_EQ(Initialisations(), 2) << "a library named by two files is initialised twice";
    EXPECT_EQ(Probe<unsigned long (*)()>("Probe_TableSize")(), 712u);
    // The search by name reads the package table, which still holds the package that the per-id
    // tables leave out.
    EXPECT_EQ(ExtensionTable_FindFunctionId("maker"), 9) << "found by name all the same";
}

// Three ways in are tried against the same tables: the plain id, the script id, which is the plain
// id plus 500000, and the path of compiled code. The library's counter shows which calls really
// arrived.
TEST_F(ExtensionCallsTest, CallsReachOnlyBoundIdsInsideTheTables) {
    ExtensionPackageRecord probe;
    probe.name = "probe";
    probe.files = {ProbeFile({Function("one", "Probe_11", 2, 1), Function("missing", "NoSuchSymbol", 5, 0)})};
    ExtensionPackageRecord maker;
    maker.name = "Hobbworks";
    maker.files = {ProbeFile({Function("maker", "Probe_1", 4, 0)})};
    Load({probe, maker});
    ASSERT_TRUE(Extension_Prepare());
    // Counting starts here, after binding, so that the numbers below are those of this test's
    // calls alone.
    Probe<void (*)(int)>("Probe_Reset")(0);

    RValue arg = RValue_Real(4);
    RValue result = RValue_Real(-1);
    EXPECT_TRUE(Extension_CallById(nullptr, nullptr, 2, 1, &arg, &result));
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(Probe<double (*)(int)>("Probe_LastReal")(0), 4.0);

    // Set to -1 first, so the 0 found afterwards must have been written by the call.
    result = RValue_Real(-1);
    EXPECT_TRUE(Extension_CallById(nullptr, nullptr, 5, 0, nullptr, &result))
        << "bound, library symbol missing";
    EXPECT_EQ(result.Kind(), kValueNumber);
    EXPECT_EQ(result.real, 0.0);
    // In order: a negative id, the two gaps 0 and 3, the left-out package's 4, the first id past
    // the largest (5), and an extreme one. False means that no function is bound, unlike id 5
    // above, which answers true and gives 0.
    for (int32_t id : {-1, 0, 3, 4, 6, INT_MAX})
        EXPECT_FALSE(Extension_CallById(nullptr, nullptr, id, 0, nullptr, &result)) << id;
    EXPECT_TRUE(Extension_CallByScriptId(nullptr, nullptr, 500002, 1, &arg, &result));
    EXPECT_FALSE(Extension_CallByScriptId(nullptr, nullptr, 2, 1, &arg, &result));
    // The two that arrived are id 2 and script id 500002. Id 5 answered true without reaching the
    // library, so it adds nothing.
    EXPECT_EQ(Calls(), 2);

    // The compiled-code path: ids outside 500000..500000 + largest id call nothing.
    RValue* args[] = {&arg};
    // With a largest id of 5 the upper edge is 500006. 500004 and 500000 lie inside the range but
    // stand for the unbound ids 4 and 0, so the range check alone would not stop them.
    for (int id : {499999, 500000 + Extension_GetLargestId() + 1, INT_MAX, 500004, 500000})
        Extension_CallFunction(nullptr, nullptr, result, 1, id, args);
    EXPECT_EQ(Calls(), 2);
    Extension_CallFunction(nullptr, nullptr, result, 1, 500002, args);
    EXPECT_EQ(Calls(), 3);
}

// No Load here, so the package table is empty. Preparing still succeeds and makes tables of length
// one, which keeps id 0 a valid index that holds nothing.
TEST_F(ExtensionCallsTest, WithoutAChunkBothTablesHoldOneEmptyEntry) {
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(Extension_GetLargestId(), 0);
    EXPECT_EQ(Extension_GetKind(0), -1);
    EXPECT_EQ(Extension_GetNativeIndex(0), -1);
    RValue result = RValue_Real(0);
    EXPECT_FALSE(Extension_CallById(nullptr, nullptr, 0, 0, nullptr, &result));
}

// Init and final name the same function, so each pass adds exactly one to the library's counter.
TEST_F(ExtensionCallsTest, InitAndFinalFunctionsRunPerFileAndAMissingOneIsAnError) {
    ExtensionFileRecord with_init = ProbeFile({Function("probe_start", "Probe_1", 1, 0)});
    with_init.init_function = "probe_start";
    with_init.final_function = "probe_start";
    ExtensionFileRecord empty_name = ProbeFile({});
    empty_name.init_function = "";
    ExtensionPackageRecord probe;
    probe.name = "probe";
    probe.files = {with_init, empty_name};
    Load({probe});
    ASSERT_TRUE(Extension_Prepare());
    Probe<void (*)(int)>("Probe_Reset")(0);
    EXPECT_TRUE(Extension_CallInitFunctions());
    EXPECT_EQ(Calls(), 1) << "an empty init name is skipped";
    EXPECT_TRUE(Extension_CallFinalFunctions());
    EXPECT_EQ(Calls(), 2);

    const struct {
        bool init;
        const char* message;
    } missing[] = {{true, "Could not locate initialization function nowhere"},
                   {false, "Could not locate finalization function nowhere"}};
    for (const auto& m : missing) {
        // The previous packages go first, so that the lost function is the only one to look for.
        // Extension_Prepare is not repeated: the init and final names are looked up when the pass
        // runs.
        Extension_ResetPackages();
        ExtensionFileRecord lost = ProbeFile({});
        (m.init ? lost.init_function : lost.final_function) = "nowhere";
        ExtensionPackageRecord package;
        package.name = "lost";
        package.files = {lost};
        Load({package});
        const std::string error = ScriptErrorOf(
            [&] { EXPECT_FALSE(m.init ? Extension_CallInitFunctions() : Extension_CallFinalFunctions()); });
        EXPECT_NE(error.find(m.message), std::string::npos) << error;
    }
}

// Has the signature of a compiled script, as the script table's entry is called through it. The
// return is reached only when Runtime_Error comes back to its caller.
RValue& FailingInitScript(CInstance*, CInstance*, RValue& result, int, RValue**) {
    Runtime_Error("the init script broke");
    return result;
}

// A failing init script: its own text reaches the player, the call answers false and the game's
// start is abandoned before any room.
TEST_F(ExtensionCallsTest, AFailingInitScriptReportsItsTextAndAbandonsTheStart) {
    static GameCodeScriptEntry entries[] = {
        {"tsk_Script_probe_boot", reinterpret_cast<void*>(FailingInitScript), nullptr}};
    GameCode_SetScriptTable(entries, 1);
    // The script's name carries the prefix "tsk_Script_", while the file below asks for plain
    // "probe_boot". No extension function has that name, so the init pass has to find the script.
    const ScriptRecord records[] = {{"tsk_Script_probe_boot", 0}};
    Script_LoadRecords(records, 1);
    ASSERT_TRUE(Script_Prepare());
    ExtensionFileRecord file = ProbeFile({});
    file.init_function = "probe_boot";
    ExtensionPackageRecord package;
    package.name = "probe";
    package.files = {file};
    Load({package});
    ASSERT_TRUE(Extension_Prepare());
    // The first run captures the text and drops the answer. The second, with errors suppressed,
    // checks the answer and the error flag.
    const std::string error = ScriptErrorOf([] { Extension_CallInitFunctions(); });
    EXPECT_NE(error.find("the init script broke"), std::string::npos) << error;

    g_RuntimeErrorsSuppressed = true;
    g_RuntimeErrorFlag = false;
    EXPECT_FALSE(Extension_CallInitFunctions());
    EXPECT_TRUE(g_RuntimeErrorFlag);

    // With a missing init function the start stops before it picks a room.
    Extension_ResetPackages();
    ExtensionFileRecord lost = ProbeFile({});
    lost.init_function = "nowhere";
    ExtensionPackageRecord lost_package;
    lost_package.name = "lost";
    lost_package.files = {lost};
    Load({lost_package});
    // A start that went on would turn the restart request into the first room (here none, -1).
    RequestedRoom = kRoomRestartGame;
    // Cleared again because the run above set it; otherwise the check after StartGame would pass
    // without a new error.
    g_RuntimeErrorFlag = false;
    StartGame();
    EXPECT_TRUE(g_RuntimeErrorFlag);
    EXPECT_EQ(RequestedRoom, kRoomRestartGame);
    // These globals and the script table are shared by the whole test program, so they are put
    // back for the tests that follow.
    RequestedRoom = kRoomNone;
    g_RuntimeErrorsSuppressed = false;
    g_RuntimeErrorFlag = false;
    Script_Free();
}

}  // namespace
}  // namespace ext_test
