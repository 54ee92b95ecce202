// The built-ins that act on the run: their registration, events, debug output, the collector's
// switches, alarms, the game speed and extension options.
#include "builtins/misc_builtins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/game_data_state.h"
#include "core/game_header.h"
#include "core/gc_collector.h"
#include "core/ini_file.h"
#include "core/ref_array.h"
#include "core/runner_options.h"
#include "core/runtime_error.h"
#include "core/timing.h"
#include "gfx/hooks.h"
#include "gfx/overlay_flags.h"
#include "net/async_load.h"
#include "run/run_test_support.h"
#include "run_call_support.h"
#include "vm/vm_install.h"

namespace {

using run_test::Ran;

// Calls the built-ins by name through the global table and reads each effect back from the state
// behind it: console writes, collector state, the frame timer, the running event or the async
// request list. Most fixtures here hold a MiscTableScope for the table, while the registration
// test fills and clears the table itself. The state outlives a test, so the tests and fixtures
// save values, set known ones before a call and put them back or reset them afterwards. Groups
// that need a room, loaded objects or an options file have their own fixtures with a setup and
// teardown order.
struct Registered {
    std::string name;
    int32_t count;
    bool operator==(const Registered&) const = default;
};

// GoogleTest finds this overload through the argument's namespace, so a failed comparison of two
// tables prints names and counts instead of raw bytes.
void PrintTo(const Registered& r, std::ostream* out) {
    *out << r.name << " " << r.count;
}

// Copies the live table in its own order, so one vector comparison checks names, counts and
// positions together. The names become std::string copies and do not depend on the table once it
// is cleared.
std::vector<Registered> TableNow() {
    std::vector<Registered> rows;
    for (int32_t i = 0; i < g_BuiltinTable.count; ++i)
        rows.push_back({g_BuiltinTable.entries[i].name, g_BuiltinTable.entries[i].argumentCount});
    return rows;
}

// The expected rows in registration order; moving a row here is a failure even if its name and
// count are right. The counts are those stored in the table, which can differ from what a caller
// passes: game_get_speed is listed with 2 and called below with 1. The function-local static is
// built once, so the returned reference stays valid.
const std::vector<Registered>& FullTable() {
    static const std::vector<Registered> rows = {
        {"event_inherited", 0},
        {"event_perform", 2},
        {"event_perform_async", 2},
        {"event_user", 1},
        {"event_perform_object", 3},
        {"external_define", -1},
        {"external_call", -1},
        {"external_free", 1},
        {"window_handle", 0},
        {"window_device", 0},
        {"show_debug_message", 1},
        {"show_debug_overlay", 1},
        {"debug_event", 1},
        {"debug_get_callstack", 0},
        {"gif_add_surface", 3},
        {"gif_save", 2},
        {"gif_save_buffer", 1},
        {"gif_open", -1},
        {"alarm_set", 2},
        {"alarm_get", 1},
        {"variable_global_exists", 1},
        {"variable_global_get", 1},
        {"variable_global_set", 2},
        {"variable_instance_exists", 2},
        {"variable_instance_get", 2},
        {"variable_instance_set", 3},
        {"variable_instance_get_names", 1},
        {"variable_instance_names_count", 1},
        {"variable_struct_exists", 2},
        {"variable_struct_get", 2},
        {"variable_struct_set", 3},
        {"variable_struct_set_pre", 3},
        {"variable_struct_set_post", 3},
        {"variable_struct_get_names", 1},
        {"variable_struct_names_count", 1},
        {"variable_struct_remove", 2},
        {"gc_collect", 0},
        {"gc_enable", 1},
        {"gc_is_enabled", 0},
        {"gc_get_stats", 0},
        {"gc_target_frame_time", 1},
        {"gc_get_target_frame_time", 1},
        {"clipboard_has_text", 0},
        {"clipboard_set_text", 1},
        {"clipboard_get_text", 0},
        {"date_current_datetime", 0},
        {"date_create_datetime", 6},
        {"date_valid_datetime", 6},
        {"date_inc_year", 2},
        {"date_inc_month", 2},
        {"date_inc_week", 2},
        {"date_inc_day", 2},
        {"date_inc_hour", 2},
        {"date_inc_minute", 2},
        {"date_inc_second", 2},
        {"date_get_year", 1},
        {"date_get_month", 1},
        {"date_get_week", 1},
        {"date_get_day", 1},
        {"date_get_hour", 1},
        {"date_get_minute", 1},
        {"date_get_second", 1},
        {"date_get_weekday", 1},
        {"date_get_day_of_year", 1},
        {"date_get_hour_of_year", 1},
        {"date_get_minute_of_year", 1},
        {"date_get_second_of_year", 1},
        {"date_year_span", 2},
        {"date_month_span", 2},
        {"date_week_span", 2},
        {"date_day_span", 2},
        {"date_hour_span", 2},
        {"date_minute_span", 2},
        {"date_second_span", 2},
        {"date_compare_datetime", 2},
        {"date_compare_date", 2},
        {"date_compare_time", 2},
        {"date_date_of", 1},
        {"date_time_of", 1},
        {"date_datetime_string", 1},
        {"date_date_string", 1},
        {"date_time_string", 1},
        {"date_days_in_month", 1},
        {"date_days_in_year", 1},
        {"date_leap_year", 1},
        {"date_is_today", 1},
        {"date_set_timezone", 1},
        {"date_get_timezone", 0},
        {"game_set_speed", 2},
        {"game_get_speed", 2},
        {"extension_get_string", 2},
    };
    return rows;
}

// Filters the full list without changing its order, so the result can be compared with a table
// that left those rows out. With exact_names set, "external_call" drops just that name; otherwise
// "gc_" drops each name that starts with it.
std::vector<Registered> Without(const std::vector<std::string>& prefixes, bool exact_names) {
    std::vector<Registered> rows;
    for (const Registered& r : FullTable()) {
        bool drop = false;
        for (const std::string& p : prefixes)
            drop = drop || (exact_names ? r.name == p : r.name.rfind(p, 0) == 0);
        if (!drop) rows.push_back(r);
    }
    return rows;
}

TEST(MiscRegistrationTest, NamesInTheirOrderByDataVersionAndCommandLine) {
    // Pins the size apart from the implementation: a row removed from both this list and the
    // registration would still compare equal below, but not here.
    ASSERT_EQ(FullTable().size(), 91u);
    const struct {
        bool version2, steam;
        std::vector<Registered> expected;
    } cases[] = {
        {true, false, FullTable()},
        {true, true, Without({"external_define", "external_call", "external_free"}, true)},
        {false, false, Without({"gif_", "gc_"}, false)},
    };
    const bool saved_v2 = GameDataV2;
    // Both flags must be set before InitMiscFunctions, because they decide which rows it adds.
    // Version-2 data gives the full list, the steam option takes out the three external_ names,
    // and data that is not version 2 loses the gif_ and gc_ groups.
    for (const auto& c : cases) {
        GameDataV2 = c.version2;
        RunnerOptions.steam = c.steam;
        InitMiscFunctions();
        EXPECT_EQ(TableNow(), c.expected) << "version 2: " << c.version2 << ", steam: " << c.steam;
        // The table is global and has to be empty before the next case registers under other
        // flags. The check above is an EXPECT, so this line also runs after a mismatch.
        Builtin_ClearTable();
    }
    GameDataV2 = saved_v2;
    RunnerOptions.steam = false;
    // 91 rows less four gif_ and six gc_ names leaves 81, which shows that the prefixes used above
    // really removed rows.
    EXPECT_EQ(Without({"gif_", "gc_"}, false).size(), 81u);
}

// The debug console's output, one entry per console write.
class ConsoleCapture {
public:
    // The list is shared by all captures, so text left by an earlier test is dropped before the
    // hook goes in. The lambda captures nothing and therefore reaches the list through the static
    // Writes().
    ConsoleCapture() {
        Writes().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Writes().push_back(text); };
    }
    // Installs Debug_NoConsoleOutput, not the hook that was there before, so two captures must not
    // overlap: the inner one ending would also cut off the outer one.
    ~ConsoleCapture() { g_DebuggerConsoleOutput = Debug_NoConsoleOutput; }
    static std::vector<std::string>& Writes() {
        static std::vector<std::string> writes;
        return writes;
    }
    // Joins the writes for checks that care about the text but not about where a long message was
    // split.
    static std::string All() {
        std::string all;
        for (const std::string& w : Writes()) all += w;
        return all;
    }
};

// Members are built in order and destroyed in reverse. The capture starts after the table scope
// exists, so nothing printed while that scope is set up is recorded, and it ends before the scope
// does.
class MiscBuiltinsTest : public ::testing::Test {
protected:
    MiscTableScope table_;
    ConsoleCapture console_;
};

// Text of up to 1024 bytes goes out in one write; longer text is cut into pieces of 1023 with the
// rest in the last one. So 1024 stays whole, 1025 becomes 1023 and 2, and 2047 becomes 1023, 1023
// and 1. The length 0 still gives one write, holding just the newline.
TEST_F(MiscBuiltinsTest, DebugMessagesGoOutInLinesOfAtMost1024Bytes) {
    const struct {
        size_t length;
        std::vector<size_t> pieces;  // bytes of text per console write
    } cases[] = {{0, {0}}, {1024, {1024}}, {1025, {1023, 2}}, {2046, {1023, 1023}}, {2047, {1023, 1023, 1}}};
    for (const auto& c : cases) {
        ConsoleCapture::Writes().clear();
        CallOn(nullptr, "show_debug_message", {std::string(c.length, 'a')});
        const std::vector<std::string>& writes = ConsoleCapture::Writes();
        // This has to be an ASSERT, since the loop below uses the index of a write to read
        // c.pieces.
        ASSERT_EQ(writes.size(), c.pieces.size()) << c.length;
        for (size_t i = 0; i < writes.size(); ++i) {
            const bool last = i + 1 == writes.size();
            // The newline belongs to the last piece alone, so a console that joins the writes
            // shows one line for one message.
            EXPECT_EQ(writes[i], std::string(c.pieces[i], 'a') + (last ? "\n" : ""))
                << c.length << " piece " << i;
        }
    }
}

// Whole numbers print without decimals and 2.5 prints with two, as "2.50". The joined text is
// compared here, because splitting has its own test.
TEST_F(MiscBuiltinsTest, DebugMessagesOfOtherValuesUseTheirTextForm) {
    const struct {
        V value;
        const char* text;
    } cases[] = {{V(3), "3\n"}, {V(2.5), "2.50\n"}, {V::Undefined(), "undefined\n"}};
    for (const auto& c : cases) {
        ConsoleCapture::Writes().clear();
        CallOn(nullptr, "show_debug_message", {c.value});
        EXPECT_EQ(ConsoleCapture::All(), c.text);
    }
    // Longer than the first 256-byte buffer.
    RValue s = RValue_Undefined();
    // A struct takes the path that has to build its text, and its 600-character member pushes that
    // text past the first buffer. Debug_ShowMessage is called directly with the value.
    RValue_NewStruct(&s);
    s.obj->DefineString("long", std::string(600, 'b').c_str(), 0);
    ConsoleCapture::Writes().clear();
    Debug_ShowMessage(s);
    // Searches for the member's text only, so the punctuation and layout around it are not pinned
    // by this test.
    EXPECT_NE(ConsoleCapture::All().find(std::string(600, 'b')), std::string::npos);
    RValue_Free(&s);
}

// Static storage is needed because LogEvent is installed as a plain function and has no other
// place to leave its results.
std::vector<std::string>& Logged() {
    static std::vector<std::string> logged;
    return logged;
}

// Has the variadic shape of the Debug_LogEvent hook but reads neither the format nor its
// arguments, so the test pins the category and not the wording.
void LogEvent(int category, const char*, ...) {
    Logged().push_back("category " + std::to_string(category));
}

// The event list receives texts only for version-2 data whose header lets the debugger have them.
TEST_F(MiscBuiltinsTest, DebugTextsReachTheDebuggerEventListWhenAllowed) {
    std::vector<std::string>& logged = Logged();
    logged.clear();
    // Both hooks are process-wide and are put back below. The replacement for Debug_EventLogActive
    // answers true throughout, which leaves the header flag as the one condition that changes
    // between the two passes.
    const auto saved_active = Debug_EventLogActive;
    const auto saved_log = Debug_LogEvent;
    Debug_EventLogActive = [] { return true; };
    Debug_LogEvent = LogEvent;
    // The pass with the debugger disabled must add nothing and the other pass must account for
    // both entries. The list is not cleared in between, so an entry let through in the first pass
    // would make the final comparison fail.
    for (bool disabled : {true, false}) {
        g_GameHeader.debuggerDisabled = disabled;
        CallOn(nullptr, "show_debug_message", {"hello"});
        CallOn(nullptr, "debug_event", {"CheckGLError"});
    }
    g_GameHeader.debuggerDisabled = true;
    Debug_EventLogActive = saved_active;
    Debug_LogEvent = saved_log;
    EXPECT_EQ(logged, (std::vector<std::string>{"category 1", "category 1"}));
}

TEST_F(MiscBuiltinsTest, OverlayFlagClearsOnlyTheFrameRateBit) {
    // Starting from 0xFF shows that the other bits survive: switching off gives 0xFD, so the flag
    // is 0x02, and switching on gives 0xFF again. Starting from 0 below shows that switching on
    // sets this bit and no other.
    overlayFlags = 0xFF;
    CallOn(nullptr, "show_debug_overlay", {0});
    EXPECT_EQ(overlayFlags, 0xFDu);
    CallOn(nullptr, "show_debug_overlay", {1});
    EXPECT_EQ(overlayFlags, 0xFFu);
    overlayFlags = 0;
    CallOn(nullptr, "show_debug_overlay", {1});
    EXPECT_EQ(overlayFlags, kDebugOverlayFrameRate);
    overlayFlags = 0;
    VM_InstallHooks();
    // The compiled frames, innermost first, then the number 0.
    const V stack = CallOn(nullptr, "debug_get_callstack");
    ASSERT_EQ(stack.Raw().Kind(), kValueArray);
    // With no compiled frame active the array still has one element, the closing 0, so a script
    // can read element 0 without checking the length.
    ASSERT_EQ(stack.Raw().arr->Length(), 1);
    EXPECT_EQ(stack.Raw().arr->ElementAt(0)->real, 0);
    // The scope keeps a frame active until the end of the test. It is entered with 4 and reported
    // as ":5", so the line in the text is one higher than the number stored in the frame.
    GameCodeFrameScope event("tsk_Object_oPlayer_Step_0", 4);
    const V framed = CallOn(nullptr, "debug_get_callstack");
    ASSERT_EQ(framed.Raw().arr->Length(), 2);
    EXPECT_STREQ(RValue_StringText(framed.Raw().arr->ElementAt(0)), "tsk_Object_oPlayer_Step_0:5");
}

// Commands are compared by their leading characters, so extra text after a known command is
// ignored. The replies checked here are structs, also for commands that have nothing to report.
TEST_F(MiscBuiltinsTest, DebugEventCommandsMatchOnTheirFirstCharacters) {
    const V dumped = CallOn(nullptr, "debug_event", {"DumpMe"});
    ASSERT_EQ(dumped.Raw().Kind(), kValueStruct);
    const V total = Member(dumped, "totalUsed");
    ASSERT_EQ(total.Raw().Kind(), kValueInt64);
    char line[128];
    // The expected line is built from the totalUsed member of the reply, which ties the printed
    // text to the returned value without fixing a memory size. For 3145728 bytes it would read
    // 3145728(0x00300000) bytes 3.00MB.
    std::snprintf(line, sizeof line, "Total memory used = %lld(0x%08llx) bytes %.2fMB\n",
                  static_cast<long long>(total.Raw().v64), static_cast<unsigned long long>(total.Raw().v64),
                  total.Raw().v64 / (1024.0 * 1024.0));
    EXPECT_NE(ConsoleCapture::All().find(line), std::string::npos) << ConsoleCapture::All();

    const bool saved = GC_State().threadRequested;
    // Set to true first so that the Off command has something to change. Its trailing "AndMore" is
    // what proves the prefix match.
    GC_State().threadRequested = true;
    CallOn(nullptr, "debug_event", {"MultithreadGCOffAndMore"});
    EXPECT_FALSE(GC_State().threadRequested);
    CallOn(nullptr, "debug_event", {"MultithreadGCOn"});
    EXPECT_TRUE(GC_State().threadRequested);
    GC_State().threadRequested = saved;

    // Pointers to members let one loop check several fields. The two VMBadRefs commands drive the
    // same field in opposite directions.
    const struct {
        const char* command;
        bool DebugEventSwitches::*field;
        bool value;
    } switches[] = {
        {"VMTraceOn", &DebugEventSwitches::vmTrace, true},
        {"VMTraceOff", &DebugEventSwitches::vmTrace, false},
        {"VMBadRefsIgnore", &DebugEventSwitches::vmBadRefsIgnore, true},
        {"VMBadRefsCrash", &DebugEventSwitches::vmBadRefsIgnore, false},
        {"OutputDebugOn", &DebugEventSwitches::outputDebug, true},
        {"OutputDebugOff", &DebugEventSwitches::outputDebug, false},
        {"BreakOnError", &DebugEventSwitches::breakOnError, true},
    };
    for (const auto& s : switches) {
        // The field starts at the opposite of the expected value; otherwise a command that did
        // nothing could pass.
        Debug_EventSwitches().*s.field = !s.value;
        const V reply = CallOn(nullptr, "debug_event", {s.command});
        EXPECT_EQ(Debug_EventSwitches().*s.field, s.value) << s.command;
        EXPECT_EQ(reply.Raw().Kind(), kValueStruct) << s.command;
    }
    // The switches are global, so they go back to their defaults before the unknown command is
    // tried and before another test runs.
    Debug_EventSwitches() = {};
    const V unknown = CallOn(nullptr, "debug_event", {"Nothing"});
    EXPECT_EQ(unknown.Raw().Kind(), kValueStruct);
    // A struct without members may have no map at all, so a null map and an empty one both count
    // as zero.
    EXPECT_EQ(unknown.Raw().obj->m_map ? unknown.Raw().obj->m_map->Count() : 0u, 0u);
}

// Uses the run fixture because the instance line needs a room and instances. The console text is
// read from run_test::Console() here, not from a ConsoleCapture.
class ResourceCountsTest : public run_test::RunTest {
protected:
    MiscTableScope table_;
};

// The printed lines and the returned members are separate lists. The struct has a count and a
// highest index for eight kinds, which makes sixteen, and it has the same size with or without a
// room.
TEST_F(ResourceCountsTest, LinesInTheirOrderAndTheSixteenMembers) {
    Make(0, 100001);
    Make(0, 100002);
    for (bool with_room : {true, false}) {
        // Without a current room the "Instances" line is left out completely rather than printed
        // as 0. With one it stands between "MP Grids" and "Sprites" and counts the two instances
        // made above.
        Run_Room = with_room ? &room_ : nullptr;
        run_test::Console().clear();
        const V counts = CallOn(nullptr, "debug_event", {"ResourceCounts"});
        std::string expected = "Resource Counts\n";
        for (const char* kind :
             {"DS Lists", "DS Maps", "DS Queues", "DS Grids", "DS Priority", "DS Stacks", "MP Grids"})
            expected += std::string(kind) + ": 0\n";
        if (with_room) expected += "Instances: 2\n";
        for (const char* kind : {"Sprites", "Surfaces", "Paths", "Buffers", "Fonts", "Rooms", "Timelines",
                                 "Audio Emitters", "Particle Systems", "Particle Types", "Particle Emitters"})
            expected += std::string(kind) + ": 0\n";
        EXPECT_EQ(run_test::Console(), expected);
        ASSERT_EQ(counts.Raw().Kind(), kValueStruct);
        EXPECT_EQ(counts.Raw().obj->m_map->Count(), 16u);
        for (const char* member :
             {"listCount", "listMaxIndex", "mapCount", "mapMaxIndex", "queueCount", "queueMaxIndex",
              "gridCount", "gridMaxIndex", "priorityCount", "priorityMaxIndex", "stackCount", "stackMaxIndex",
              "mpGridCount", "mpGridMaxIndex", "bufferCount", "bufferMaxIndex"})
            EXPECT_TRUE(Member(counts, member).IsNumber()) << member;
    }
    // The second pass leaves the pointer null, so it is set back to the fixture's room before the
    // fixture is torn down.
    Run_Room = &room_;
}

TEST_F(MiscBuiltinsTest, CollectorSwitches) {
    // This is a reference to the live state, while saved_state below is a copy; the checks depend
    // on the first and the restore on the second.
    GCState& state = GC_State();
    const GCState saved_state = state;
    const int64_t saved_budget = GC_Tuning().sliceBudget;
    // Known starting values make the effect of gc_collect visible: it raises the request flag and
    // moves nextGeneration from 0 to 3.
    state.requested = false;
    state.nextGeneration = 0;
    CallOn(nullptr, "gc_collect");
    EXPECT_TRUE(state.requested);
    EXPECT_EQ(state.nextGeneration, 3);
    CallOn(nullptr, "gc_enable", {0});
    EXPECT_EQ(CallOn(nullptr, "gc_is_enabled").Real(), 0.0);
    CallOn(nullptr, "gc_enable", {1});
    EXPECT_EQ(CallOn(nullptr, "gc_is_enabled").Real(), 1.0);
    // A negative budget is stored as 0, not refused, as the read below shows.
    CallOn(nullptr, "gc_target_frame_time", {-5});
    // Registered with one argument, called with none: the padding keeps the handler in bounds.
    const V budget = CallOn(nullptr, "gc_get_target_frame_time");
    ASSERT_EQ(budget.Raw().Kind(), kValueInt64);
    EXPECT_EQ(budget.Raw().v64, 0);
    CallOn(nullptr, "gc_target_frame_time", {250});
    EXPECT_EQ(CallOn(nullptr, "gc_get_target_frame_time").Raw().v64, 250);

    const V stats = CallOn(nullptr, "gc_get_stats");
    // Eight members are the generation count, the six numbers in the loop and the array of objects
    // per generation. Checking the total catches an added member that the names alone would miss.
    EXPECT_EQ(stats.Raw().obj->m_map->Count(), 8u);
    EXPECT_TRUE(SameValue(Member(stats, "num_generations"), V(5)));
    for (const char* member : {"objects_touched", "objects_collected", "traversal_time", "collection_time",
                               "gc_frame", "generation_collected"})
        EXPECT_TRUE(Member(stats, member).IsNumber()) << member;
    const V per_generation = Member(stats, "num_objects_in_generation");
    ASSERT_EQ(per_generation.Raw().Kind(), kValueArray);
    // The array needs one element for each generation, so this length has to agree with
    // num_generations above.
    EXPECT_EQ(per_generation.Raw().arr->Length(), 5);
    // Puts back just the three fields this test works on, not the whole struct, so other fields
    // keep the values they have reached by now.
    state.requested = saved_state.requested;
    state.nextGeneration = saved_state.nextGeneration;
    state.enabled = saved_state.enabled;
    GC_Tuning().sliceBudget = saved_budget;
}

TEST_F(MiscBuiltinsTest, GameSpeed) {
    // The timer is global and is copied whole, so one assignment at the end undoes the speed
    // changes below.
    const CFrameTimer saved = GameTimer;
    EXPECT_EQ(ErrorOfCall(nullptr, "game_set_speed", {-1, 0}),
              "game_set_speed() - game time can't run backwards");
    // Kind 0 sets frames per second and kind 1 microseconds per frame; each converts to the other
    // through 1000000. So 30 frames give about 33333.33 microseconds, and 20000 microseconds give
    // 50 frames. A zero of either kind reads back as 0 both ways instead of dividing by zero.
    const struct {
        double value;
        int kind;
        double fps;        // game_get_speed(0) afterwards
        double per_frame;  // game_get_speed(1)
    } cases[] = {
        {0, 0, 0, 0},
        {30, 0, 30, 1000000.0 / 30},
        {20000, 1, 50, 20000},
        {0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        CallOn(nullptr, "game_set_speed", {c.value, c.kind});
        EXPECT_DOUBLE_EQ(CallOn(nullptr, "game_get_speed", {0}).Real(), c.fps) << c.value << "," << c.kind;
        EXPECT_DOUBLE_EQ(CallOn(nullptr, "game_get_speed", {1}).Real(), c.per_frame)
            << c.value << "," << c.kind;
    }
    CallOn(nullptr, "game_set_speed", {40, 0});
    // An unknown kind must leave the timer alone. The value 55 differs from the 40 set just
    // before, so a wrong write would show.
    CallOn(nullptr, "game_set_speed", {55, 7});
    EXPECT_EQ(CallOn(nullptr, "game_get_speed", {0}).Real(), 40) << "another kind does nothing";
    // Registered with two arguments; called with one.
    EXPECT_EQ(CallOn(nullptr, "game_get_speed", {0}).Real(), 40);
    GameTimer = saved;
}

// The options file in the bundle of a working folder of the test's own.
class ExtensionOptionsTest : public tessel_test::SaveAreaTest {
protected:
    // The working folder is remembered before it changes, because TearDown needs it. From here on
    // the relative path "assets" lies inside the test's own temporary folder.
    void SetUp() override {
        SaveAreaTest::SetUp();
        ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
        ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
        ASSERT_EQ(mkdir("assets", 0755), 0);
    }
    // The options are dropped first so that no later test sees them, then the old folder is
    // entered again. That happens before dir_ is destroyed, since GoogleTest destroys the fixture
    // after TearDown.
    void TearDown() override {
        Runner_GameData().options.reset();
        EXPECT_EQ(chdir(old_cwd_), 0);
        SaveAreaTest::TearDown();
    }
    char old_cwd_[4096];
    MiscTableScope table_;
    tessel_test::TempDir dir_;
};

TEST_F(ExtensionOptionsTest, OptionsBySectionAndKey) {
    // The argument count is checked before any lookup: there is no options file yet, but the error
    // is about the parameters.
    EXPECT_EQ(ErrorOfCall(nullptr, "extension_get_string", {"Voxlet"}),
              "extension_get_string() - should be passed two parameters");
    const char* not_found =
        "extension_get_string() - Extension not found, extension name not listed with options";
    EXPECT_EQ(ErrorOfCall(nullptr, "extension_get_string", {"Voxlet", "voice"}), not_found)
        << "no options file";

    // The temporary stream is closed at the end of this statement, so the file is complete when
    // IniFile reads it. The CRLF line ends and the quotes must not show up in the value "en".
    std::ofstream("assets/options.ini") << "[Linux]\r\nSecureMapIndex=\"5\"\r\n[Voxlet]\r\nvoice=\"en\"\r\n";
    Runner_GameData().options.reset(new IniFile("options.ini"));
    // The name is given without a folder, so this confirms that the file was found in the bundle
    // and not in the save area.
    ASSERT_TRUE(Runner_GameData().options->FromBundle());
    EXPECT_EQ(CallOn(nullptr, "extension_get_string", {"Voxlet", "voice"}).Text(), "en");
    EXPECT_EQ(CallOn(nullptr, "extension_get_string", {"Voxlet", "pitch"}).Text(), "<none>");
    EXPECT_EQ(ErrorOfCall(nullptr, "extension_get_string", {"Other", "voice"}), not_found);
}

// oParent (0) handles Step (code 0) and Other 13 (code 1); oChild (1) overrides Step (code 2);
// oAlone (2) has no parent.
class EventBuiltinsTest : public run_test::RunTest {
protected:
    // Handle takes the object record, event type, subtype and code index, and Object's second
    // argument is the parent's index. The four code indexes differ, so an entry in Ran()
    // identifies the handler. The table scope is made last, after the objects have loaded.
    void SetUp() override {
        RunTest::SetUp();
        std::vector<pack::ObjectRecord> o = {run_test::Object("oParent"), run_test::Object("oChild", 0),
                                             run_test::Object("oAlone")};
        run_test::Handle(o[0], kEventStep, 0, 0);
        run_test::Handle(o[0], kEventOther, 13, 1);
        run_test::Handle(o[1], kEventStep, 0, 2);
        run_test::Handle(o[2], kEventStep, 0, 3);
        ASSERT_EQ(run_test::LoadObjects(o), "");
        table_ = std::make_unique<MiscTableScope>();
    }
    // Releases in the reverse order of SetUp. The running event and the async requests are global,
    // and both are emptied so that the next test starts with neither.
    void TearDown() override {
        table_.reset();
        CurrentEvent() = CurrentEventState{};
        Async_ClearRequests();
        RunTest::TearDown();
    }
    // Sets the event state by hand, so event_inherited can be tested without dispatching a real
    // event first.
    static void Running(int32_t object, int32_t type, int32_t subtype) {
        CurrentEvent().objectIndex = object;
        CurrentEvent().type = type;
        CurrentEvent().subtype = subtype;
    }
    std::unique_ptr<MiscTableScope> table_;
};

// An entry reads code, instance, owner of the handler. User event 3 is Other 13, which oChild
// takes from oParent: "1:100001:0". Performing Step runs the child's override, "2:100001:1", while
// naming object 0 bypasses the override and runs "0:100001:0" on the same instance.
TEST_F(EventBuiltinsTest, UserEventsAndPerforms) {
    CInstance* child = Make(1, 100001);
    CallOn(child, "event_user", {3});
    CallOn(child, "event_perform", {kEventStep, 0});
    CallOn(child, "event_perform_object", {0, kEventStep, 0});
    EXPECT_EQ(Ran(), (std::vector<std::string>{"1:100001:0", "2:100001:1", "0:100001:0"}));
}

// The parent is looked up from the object of the running event, not from the instance's own
// object. The instance is an oChild throughout, yet with oAlone as the running object nothing
// runs.
TEST_F(EventBuiltinsTest, InheritedRunsTheParentsHandlerOfTheRunningEvent) {
    CInstance* child = Make(1, 100001);
    const struct {
        int32_t running_object;
        std::vector<std::string> ran;
    } cases[] = {
        {1, {"0:100001:0"}},  // the parent's Step, as the parent's event
        {2, {}},              // no parent
        {-1, {}},             // no running object
        {55, {}},             // an object that does not exist
    };
    for (const auto& c : cases) {
        for (bool direct : {false, true}) {
            Ran().clear();
            Running(c.running_object, kEventStep, 0);
            if (direct)
                Perform_Event_Inherited(child, child);
            else
                CallOn(child, "event_inherited");
            EXPECT_EQ(Ran(), c.ran) << c.running_object << (direct ? " direct" : " built-in");
            // The parent's handler runs with the parent as the current object, so the old index
            // must be back afterwards; otherwise a second event_inherited in the same handler
            // would start one level too high.
            EXPECT_EQ(CurrentEvent().objectIndex, c.running_object) << "restored";
        }
    }
}

TEST_F(EventBuiltinsTest, PerformAsyncPostsTheMapAsItsKind) {
    // One request goes through the built-in and the other straight through Event_PerformAsync, to
    // show that both post the same kind of record.
    CallOn(nullptr, "event_perform_async", {70, 12});
    Event_PerformAsync(nullptr, nullptr, 75, 13);
    std::vector<std::pair<int, int>> posted;
    Async_FindRequest(
        [](HTTP_REQ_CONTEXT* record, void* context) {
            const auto* event = static_cast<const AsyncPostedEvent*>(record->userData);
            static_cast<std::vector<std::pair<int, int>>*>(context)->push_back({event->kind, event->mapId});
            return false;
        },
        &posted);
    // The size is checked first and the pairs are then searched for, so the order in which the
    // requests are listed does not matter.
    EXPECT_EQ(posted.size(), 2u);
    EXPECT_NE(std::find(posted.begin(), posted.end(), std::make_pair(70, 12)), posted.end());
    EXPECT_NE(std::find(posted.begin(), posted.end(), std::make_pair(75, 13)), posted.end());
}

TEST_F(EventBuiltinsTest, Alarms) {
    CInstance* child = Make(1, 100001);
    // Alarm 3 is read back both through the built-in and from the instance, which shows that the
    // value is kept on the instance itself.
    CallOn(child, "alarm_set", {3, 40});
    EXPECT_EQ(CallOn(child, "alarm_get", {3}).Real(), 40);
    EXPECT_EQ(child->GetAlarm(3), 40);
    // Index 12 lies past the last alarm: setting it raises no error and reading it answers -1
    // rather than the 5 just passed.
    CallOn(child, "alarm_set", {12, 5});
    EXPECT_EQ(CallOn(child, "alarm_get", {12}).Real(), -1);
}

}  // namespace
