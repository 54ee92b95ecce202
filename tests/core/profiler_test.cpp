// The frame profiler on a clock the tests step: marker keys and names, the call tree, times net of
// the profiler's own cost, frames and steps, the per-frame history, the debugger's block read back
// from a real buffer, and the text report.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "core/builtin_table.h"
#include "core/code_object.h"
#include "core/conversions.h"
#include "core/game_data_state.h"
#include "core/hooks.h"
#include "core/path_text.h"
#include "core/timing.h"
#include "data/buffer_table.h"
#include "save_area_fixture.h"

namespace {

// Each read takes the next scripted time; with the script used up, `now` stays put.
struct Clock {
    // Once the script runs out, later reads repeat its last time and add nothing to an elapsed
    // time.
    static int64_t Read() {
        if (!script.empty()) {
            now = script.front();
            script.pop_front();
        }
        return now;
    }
    static inline std::deque<int64_t> script;
    static inline int64_t now = 0;
};

// The console hook installed in SetUp is a lambda without captures, so it can reach only a
// namespace-scope string like this one.
std::string g_console;

// Follows firstChild, then nextSibling, until the key matches, and returns -1 if there is no such
// child. Nested calls use the result as the next parent index, so the inner child has to exist.
int32_t Child(const CProfiler& p, int32_t parent, int kind, int id) {
    for (int32_t c = p.nodes.entries[parent].firstChild; c >= 0; c = p.nodes.entries[c].nextSibling)
        if (p.nodes.entries[c].key == CProfiler::MarkerKey(kind, id)) return c;
    return -1;
}

// Lists the children in link order. The mask drops the kind from the key, so markers of different
// kinds with the same id look alike here.
std::vector<int> ChildSections(const CProfiler& p, int32_t parent) {
    std::vector<int> ids;
    for (int32_t c = p.nodes.entries[parent].firstChild; c >= 0; c = p.nodes.entries[c].nextSibling)
        ids.push_back(static_cast<int>(p.nodes.entries[c].key & 0x0FFFFFFF));
    return ids;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ProfilerTest : public tessel_test::GameFilesTest {
protected:
    // The clock starts at 1000 rather than 0, so a recorded start time can be told from a field
    // still at 0. GameDataV2 is cleared because Init looks at it when it decides on the history.
    void SetUp() override {
        GameFilesTest::SetUp();
        savedClock_ = Timing_TimeHook;
        Timing_TimeHook = Clock::Read;
        Clock::script.clear();
        Clock::now = 1000;
        g_console.clear();
        g_DebuggerConsoleOutput = [](const char* text) { g_console += text; };
        GameDataV2 = false;
        Runner_GameData().path = "/games/fixture/game.unx";
    }
    // The hooks and game data are process-wide, so whatever stays set here would reach the next
    // test. Shutdown runs while the test clock is still installed.
    void TearDown() override {
        CProfiler::Shutdown(&p_);
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Timing_TimeHook = savedClock_;
        GameDataV2 = false;
        Runner_GameData().path.clear();
        GameFilesTest::TearDown();
    }

    // Initialised with a report file in the working folder: enabled, no history.
    void InitWithReport(int32_t interval = 0) { CProfiler::Init(&p_, ReportPath().c_str(), interval); }
    std::string ReportPath() const { return WorkDir() + "/profile.txt"; }
    static void Script(std::initializer_list<int64_t> times) { Clock::script.assign(times); }

    CProfiler p_;
    int64_t (*savedClock_)() = nullptr;
};

// A key holds the kind in its top four bits and the id in the low 28: kind 6 and id 21 give
// 0x60000000 + 0x15. The code is decimal, kind times 100000 plus id, here 600021. Kind 0 leaves
// both equal to the id.
TEST(ProfilerKeys, KeysCodesAndSectionNames) {
    struct Case {
        int kind, id;
        uint32_t key, code;
    } cases[] = {
        {6, 21, 0x60000015u, 600021},
        {1, 7, 0x10000007u, 100007},
        {0, 42, 42u, 42},
        {1, 0x1FFFFFFF, 0x1FFFFFFFu, 100000 + 0x0FFFFFFF},  // the id keeps its low 28 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CProfiler::MarkerKey(c.kind, c.id), c.key) << c.kind << "/" << c.id;
        EXPECT_EQ(CProfiler::MarkerCode(c.key), c.code) << c.kind << "/" << c.id;
    }
    // A section's id is its place in this table, so one joined string checks spelling, order and
    // count at once. HandleStep is at 4 and DoAStep at 21, numbers other tests use directly.
    std::string names;
    for (const char* name : ProfilerSectionNames) names += std::string(name) + " ";
    EXPECT_EQ(
        names,
        "HandleCollision Collision_Instance Compute_BoundingBox PreciseCollision HandleStep "
        "HandleInstanceMovement PhysicsWorldUpdate UpdateActiveLists HandleAlarm HandleMouse HandleOther "
        "ParticleSystem_UpdateAll DrawRoom DrawTheRoom GraphicsFlush SpriteDraw SpriteDrawSimple SoundTick "
        "ProcessMessages Mainloop_Process RoomSpeedSync DoAStep RoundTrip ProfileCode TickDebugger "
        "Start_Frame End_Frame ");
}

// The kind picks the table in which the id is looked up: 6 the sections, 0 the built-ins, 1 the
// code objects. An id past its table, a nameless entry or a kind such as 3 gives the question-mark
// placeholder.
TEST_F(ProfilerTest, MarkerNamesComeFromTheSectionBuiltinAndCodeTables) {
    ASSERT_TRUE(Builtin_Register("profiler_test_builtin", nullptr, 0));
    const int builtin = g_BuiltinTable.count - 1;
    Code_DestroyTable();
    Code_InitTable(2);
    Code_Add(0, 0);
    Code_Add(1, 0);
    Code_GetByIndex(0)->m_name = "tsk_Object_oTest_Step_0";
    InitWithReport();
    CProfiler::Dump(&p_);  // the first report builds the code-name table

    struct Case {
        int kind, id;
        const char* name;
    } cases[] = {
        {6, 12, "[DrawRoom]"},   {6, 26, "[End_Frame]"},
        {6, 27, "<?>"},          {0, builtin, "profiler_test_builtin"},
        {0, builtin + 1, "<?>"}, {1, 0, "tsk_Object_oTest_Step_0"},
        {1, 1, "<?>"},  // a code object without a name
        {1, 2, "<?>"},           {3, 0, "<?>"},
    };
    for (const Case& c : cases) {
        char name[64];
        CProfiler::MarkerName(&p_, CProfiler::MarkerKey(c.kind, c.id), name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.kind << "/" << c.id;
    }
    // Room for five characters and the terminator, so the section name loses its end and its
    // closing bracket.
    char shortName[6];
    CProfiler::MarkerName(&p_, CProfiler::MarkerKey(6, kProfilerHandleCollision), shortName,
                          sizeof shortName);
    EXPECT_STREQ(shortName, "[Hand");
    Code_DestroyTable();
}

// A non-empty path turns on both the report and profiling. History is kept only with a null or
// empty path and GameDataV2 off. A bare file name gets Prefix() in front, while a path that
// already has a folder or drive is used as given.
TEST_F(ProfilerTest, InitSetsTheFlagsTablesAndReportPath) {
    struct Case {
        const char* path;
        bool layerMode;
        bool dumpToFile, enabled, keepHistory;
        std::string dumpPath;
    } cases[] = {
        {nullptr, false, false, false, true, ""},
        {nullptr, true, false, false, false, ""},
        {"", false, false, false, true, ""},
        {"out/prof.txt", false, true, true, false, "out/prof.txt"},
        {"C:\\prof.txt", true, true, true, false, "C:\\prof.txt"},
        {"prof.txt", false, true, true, false, Prefix() + "prof.txt"},
    };
    // All cases reuse one profiler without a Shutdown between them, so each Init also has to
    // overwrite what the case before left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(none)");
        GameDataV2 = c.layerMode;
        CProfiler::Init(&p_, c.path, 5);
        EXPECT_TRUE(p_.initialised);
        EXPECT_EQ(p_.dumpToFile, c.dumpToFile);
        EXPECT_EQ(p_.enabled, c.enabled);
        EXPECT_EQ(p_.keepHistory, c.keepHistory);
        EXPECT_FALSE(p_.active);
        EXPECT_FALSE(p_.suspended);
        EXPECT_EQ(p_.dumpPath ? std::string(p_.dumpPath) : std::string(), c.dumpPath);
        EXPECT_EQ(p_.dumpInterval, 5);
        EXPECT_EQ(p_.stack.count, 0);
        EXPECT_EQ(p_.stack.capacity, 10);
        EXPECT_EQ(p_.nodes.count, 1);
        EXPECT_EQ(p_.nodes.capacity, 128);
        EXPECT_EQ(p_.nodes.entries[0].key, 0u);
        EXPECT_EQ(p_.nodes.entries[0].firstChild, -1);
        EXPECT_EQ(p_.historyCapacity, c.keepHistory ? 32768 : 0);
        EXPECT_EQ(p_.history != nullptr, c.keepHistory);
    }
}

// No frame is begun here: Push and Pop record on an initialised profiler even while active is
// false, unlike AddTime. A node belongs to its parent, so section 4 gets separate nodes at the
// top, under 21 and under 12.
TEST_F(ProfilerTest, TheTreeKeepsFirstAppearanceOrderAndOneNodePerParent) {
    InitWithReport();
    auto run = [&](int id, auto&& inside) {
        CProfiler::Push(&p_, 6, id);
        inside();
        CProfiler::Pop(&p_);
    };
    auto leaf = [&](int id) { run(id, [] {}); };
    run(21, [&] {
        leaf(4);
        leaf(0);
        leaf(4);
        run(12, [&] { leaf(4); });
    });
    leaf(4);
    EXPECT_EQ(ChildSections(p_, 0), (std::vector<int>{21, 4}));
    const int32_t step = Child(p_, 0, 6, 21);
    ASSERT_GE(step, 0);
    EXPECT_EQ(ChildSections(p_, step), (std::vector<int>{4, 0, 12}));
    EXPECT_EQ(p_.nodes.entries[Child(p_, step, 6, 4)].calls, 2u);
    EXPECT_EQ(p_.nodes.entries[Child(p_, 0, 6, 4)].calls, 1u);
    EXPECT_EQ(p_.nodes.entries[Child(p_, Child(p_, step, 6, 12), 6, 4)].calls, 1u);
    // The root, 21 and 4 at the top, 4, 0 and 12 under 21, and 4 under 12 make 7. The second 4
    // under 21 only raised its calls.
    EXPECT_EQ(p_.nodes.count, 7);
    EXPECT_EQ(p_.stack.count, 0);
    EXPECT_EQ(p_.currentNode, 0);
}

// Push reads the clock before and after its own work; pop once. The outer marker loses the cost
// of both pushes, the inner one only its own.
TEST_F(ProfilerTest, TimesExcludeTheCostOfEveryPushWhileTheMarkerWasOpen) {
    InitWithReport();
    // The outer push reads 1000 and 1004, the inner one 1100 and 1110, and the pops 1160 and 1200.
    // The inner marker gets 1160 - 1100 - 10 = 50; the overhead is 4 + 10 = 14.
    Script({1000, 1004, 1100, 1110, 1160, 1200});
    CProfiler::Push(&p_, 6, 1);
    CProfiler::Push(&p_, 6, 2);
    CProfiler::Pop(&p_);
    CProfiler::Pop(&p_);
    const ProfileNode& outer = p_.nodes.entries[Child(p_, 0, 6, 1)];
    const ProfileNode& inner = p_.nodes.entries[Child(p_, Child(p_, 0, 6, 1), 6, 2)];
    EXPECT_EQ(p_.overhead, 14);
    EXPECT_EQ(inner.totalTime, 50u);
    EXPECT_EQ(inner.frameTime, 50u);
    EXPECT_EQ(outer.totalTime, 186u);  // 200 in all, less 4 and 10 of pushing
    EXPECT_EQ(outer.calls, 1u);
}

// AddTime books a finished duration, so it opens nothing on the stack: both calls go to one node
// under section 21, 300 + 20 = 320. It needs an active profiler, hence the BeginFrame first.
TEST_F(ProfilerTest, AddTimeAddsACallUnderTheCurrentNodeOnlyWhileActive) {
    InitWithReport();
    CProfiler::BeginFrame(&p_);
    CProfiler::Push(&p_, 6, 21);
    CProfiler::AddTime(&p_, 0, 3, 300);
    CProfiler::AddTime(&p_, 0, 3, 20);
    EXPECT_EQ(p_.stack.count, 1);
    const int32_t added = Child(p_, Child(p_, 0, 6, 21), 0, 3);
    ASSERT_GE(added, 0);
    EXPECT_EQ(p_.nodes.entries[added].calls, 2u);
    EXPECT_EQ(p_.nodes.entries[added].totalTime, 320u);
    CProfiler::SetSuspended(&p_, true);
    CProfiler::AddTime(&p_, 0, 3, 1000);
    EXPECT_EQ(p_.nodes.entries[added].calls, 2u);
}

// The overhead counter covers one frame. EndFrame takes it off the frame's time, 1200 - 1000 - 5 =
// 195, and the next BeginFrame moves it to publishedOverhead and starts again from 0.
TEST_F(ProfilerTest, FramesCountTimeNetOfOverheadAndPublishItForThePacer) {
    InitWithReport();
    // Frame 1: begin 1000, a push costing 5, end 1200. Frame 2 begins 300 after frame 1.
    Script({1000, 1010, 1015, 1100, 1200, 1300});
    CProfiler::BeginFrame(&p_);
    EXPECT_TRUE(p_.active);
    EXPECT_TRUE(p_.inFrame);
    CProfiler::Push(&p_, 6, 4);
    CProfiler::Pop(&p_);
    CProfiler::EndFrame(&p_);
    EXPECT_FALSE(p_.inFrame);
    EXPECT_EQ(p_.frameCount, 1);
    EXPECT_EQ(p_.totalFrameTime, 195u);
    // A period runs from one frame begin to the next, so the first frame has none yet.
    EXPECT_EQ(p_.totalFramePeriod, 0u);
    CProfiler::BeginFrame(&p_);
    EXPECT_EQ(p_.publishedOverhead, 5);
    EXPECT_EQ(p_.overhead, 0);
    EXPECT_EQ(p_.totalFramePeriod, 300u);
    EXPECT_EQ(p_.frameStart, 1300);
}

TEST_F(ProfilerTest, TheStepIsSectionDoAStepWithItsLastAndTotalTimes) {
    InitWithReport();
    // Frame begin; step start 1010, its push 1010..1012; pop 1112, step end 1112.
    Script({1000, 1010, 1010, 1012, 1112, 1112});
    CProfiler::BeginFrame(&p_);
    CProfiler::BeginStep(&p_);
    EXPECT_EQ(p_.stack.count, 1);
    CProfiler::EndStep(&p_);
    const int32_t step = Child(p_, 0, kProfilerEngineSection, kProfilerDoAStep);
    ASSERT_GE(step, 0);
    EXPECT_EQ(p_.nodes.entries[step].totalTime, 100u);
    EXPECT_EQ(p_.lastStepTime, 100);  // 102 on the clock, less the push's 2
    EXPECT_EQ(p_.totalStepTime, 100u);
    // Frame end 1200, next begin 1210, then the step opens at 1210 with a free push and closes at
    // 1250. lastStepTime is replaced by 40, while the total grows from 100 to 140.
    Script({1200, 1210, 1210, 1210, 1210, 1250, 1250});
    CProfiler::EndFrame(&p_);
    CProfiler::BeginFrame(&p_);
    CProfiler::BeginStep(&p_);
    CProfiler::EndStep(&p_);
    EXPECT_EQ(p_.lastStepTime, 40);
    EXPECT_EQ(p_.totalStepTime, 140u);
}

// Turning the profiler off works at once, but turning it on waits for the next BeginFrame, so no
// frame is recorded from its middle. A frame during which it went off isn't counted: frameCount
// stays 0 throughout.
TEST_F(ProfilerTest, ActiveFollowsEnabledAndSuspendedOnlyAtFrameBegins) {
    InitWithReport();
    CProfiler::BeginFrame(&p_);
    ASSERT_TRUE(p_.active);
    CProfiler::SetEnabled(&p_, false);
    EXPECT_FALSE(p_.active);
    CProfiler::SetEnabled(&p_, true);
    EXPECT_FALSE(p_.active) << "never on in the middle of a frame";
    CProfiler::EndFrame(&p_);
    EXPECT_EQ(p_.frameCount, 0);
    CProfiler::BeginFrame(&p_);
    EXPECT_TRUE(p_.active);
    CProfiler::SetSuspended(&p_, true);
    EXPECT_FALSE(p_.active);
    CProfiler::SetSuspended(&p_, false);
    EXPECT_FALSE(p_.active);
    CProfiler::EndFrame(&p_);
    CProfiler::SetSuspended(&p_, true);
    CProfiler::BeginFrame(&p_);
    EXPECT_FALSE(p_.active);
    EXPECT_FALSE(p_.inFrame);
    EXPECT_EQ(p_.frameStart, 0);
    CProfiler::EndFrame(&p_);
    EXPECT_EQ(p_.frameCount, 0);

    // A profiler never initialised stays off whatever a debugger asks.
    CProfiler fresh;
    CProfiler::SetEnabled(&fresh, true);
    CProfiler::BeginFrame(&fresh);
    EXPECT_FALSE(fresh.active);
}

// Markers left open must not become parents of the next frame's markers. By the next BeginFrame
// the stack is empty and the current node is the root, so section 8 lands beside 21, not under 4.
TEST_F(ProfilerTest, APushLeftOpenOrAPopWithoutAPushDoesNoHarm) {
    InitWithReport();
    CProfiler::Pop(&p_);  // nothing open
    EXPECT_EQ(p_.stack.count, 0);
    CProfiler::BeginFrame(&p_);
    CProfiler::Push(&p_, 6, 21);
    CProfiler::Push(&p_, 6, 4);
    CProfiler::SetSuspended(&p_, true);  // the pops are skipped
    CProfiler::SetSuspended(&p_, false);
    CProfiler::EndFrame(&p_);
    CProfiler::BeginFrame(&p_);
    EXPECT_EQ(p_.stack.count, 0);
    EXPECT_EQ(p_.currentNode, 0);
    CProfiler::Push(&p_, 6, 8);
    CProfiler::Pop(&p_);
    CProfiler::Pop(&p_);
    EXPECT_EQ(ChildSections(p_, 0), (std::vector<int>{21, 8}));
    EXPECT_EQ(p_.nodes.entries[Child(p_, 0, 6, 8)].calls, 1u);
}

TEST_F(ProfilerTest, TablesGrowWithoutLosingEntries) {
    InitWithReport();
    // 25 nested markers on a stack that starts with 10 places end with a capacity of 30, where
    // doubling would give 40.
    for (int depth = 0; depth < 25; ++depth) CProfiler::Push(&p_, 6, depth % 27);
    EXPECT_EQ(p_.stack.capacity, 30);
    for (int depth = 0; depth < 25; ++depth) CProfiler::Pop(&p_);
    EXPECT_EQ(p_.stack.count, 0);
    CProfiler::Init(&p_, ReportPath().c_str(), 0);
    // Root plus 125 children: 126 of 128. The 127th node asks for more room.
    for (int id = 0; id < 125; ++id) CProfiler::AddTime(&p_, 0, id, 1);  // inactive: nothing
    EXPECT_EQ(p_.nodes.count, 1);
    CProfiler::BeginFrame(&p_);
    for (int id = 0; id < 125; ++id) CProfiler::AddTime(&p_, 0, id, 1);
    EXPECT_EQ(p_.nodes.capacity, 128);
    // This node doubles the table while two places are still free. Entry 60 was added before that,
    // so its call count below shows that the growth kept the old nodes.
    CProfiler::AddTime(&p_, 0, 125, 1);
    EXPECT_EQ(p_.nodes.count, 127);
    EXPECT_EQ(p_.nodes.capacity, 256);
    EXPECT_EQ(ChildSections(p_, 0).size(), 126u);
    EXPECT_EQ(p_.nodes.entries[Child(p_, 0, 0, 60)].calls, 1u);
}

// The history is an array of 32-bit words to which each recorded frame is appended: frame time,
// step time and node count, then three words for each node. A tree of the root alone is written
// without node words.
TEST_F(ProfilerTest, TheHistoryRecordsEachFrameAndItsTree) {
    CProfiler::Init(&p_, nullptr, 0);
    ASSERT_TRUE(p_.keepHistory);
    // Init without a report path leaves the profiler disabled, so it must be enabled before the
    // first BeginFrame.
    CProfiler::SetEnabled(&p_, true);
    // A frame of the root alone: three words.
    Script({1000, 1050});
    CProfiler::BeginFrame(&p_);
    CProfiler::EndFrame(&p_);
    ASSERT_EQ(p_.historyCount, 3);
    EXPECT_EQ(std::vector<uint32_t>(p_.history, p_.history + 3), (std::vector<uint32_t>{50, 0, 1}));

    // Begin 2000; step 2000..2030 around a section 2010..2020 (pushes cost nothing here).
    Script({2000, 2000, 2000, 2000, 2010, 2010, 2020, 2030, 2030, 2100});
    CProfiler::BeginFrame(&p_);
    CProfiler::BeginStep(&p_);
    CProfiler::Push(&p_, 6, 4);
    CProfiler::Pop(&p_);
    CProfiler::EndStep(&p_);
    CProfiler::EndFrame(&p_);
    // The second record starts after the three words of the first. A node's third word packs its
    // next sibling in the high half and its first child in the low half, with 0xFFFF for none.
    const std::vector<uint32_t> frame(p_.history + 3, p_.history + p_.historyCount);
    EXPECT_EQ(frame, (std::vector<uint32_t>{100, 30, 3,                  //
                                            0, 0, 0xFFFF0001u,           // root: no sibling, child 1
                                            600021, 30, 0xFFFF0002u,     // DoAStep: child 2
                                            600004, 10, 0xFFFFFFFFu}));  // HandleStep
    // The frame's own time starts over once the frame is recorded, while the total keeps adding
    // up.
    EXPECT_EQ(p_.nodes.entries[1].frameTime, 0u);
    EXPECT_EQ(p_.nodes.entries[1].totalTime, 30u);

    // Room doubles until a frame fits: 3 + 3 x 130 words a frame pass 32768 in the 84th frame.
    for (int id = 0; id < 127; ++id) CProfiler::AddTime(&p_, 0, id, 1);
    // Root, DoAStep, HandleStep and the 127 just added are 130 nodes, so a frame now takes 3 + 390
    // = 393 words.
    ASSERT_EQ(p_.nodes.count, 130);
    // 15 words so far, 3 + 12. After 83 more frames there are 15 + 32619 = 32634, which still fits
    // in 32768; the next 393 don't, and the capacity doubles.
    const int32_t before = p_.historyCount;
    for (int f = 0; f < 84; ++f) {
        CProfiler::BeginFrame(&p_);
        CProfiler::EndFrame(&p_);
    }
    EXPECT_EQ(p_.historyCapacity, 65536);
    EXPECT_EQ(p_.historyCount, before + 84 * 393);
    EXPECT_EQ(p_.history[before + 83 * 393 + 2], 130u);
    EXPECT_EQ(p_.history[3 + 6], 600021u) << "earlier records survive the growth";
}

class ProfilerBufferTest : public ProfilerTest {
protected:
    // The buffer starts at 8 bytes, far less than a full block needs, so writing one also makes it
    // grow.
    void SetUp() override {
        ProfilerTest::SetUp();
        id_ = Buffer_Create(8, kBufferKindGrow, 1);
        ASSERT_GE(id_, 0);
        buffer_ = Buffer_Get(id_);
    }
    void TearDown() override {
        Buffer_Free(id_);
        ProfilerTest::TearDown();
    }
    // Reads at the buffer's position and moves on, so the calls must follow the order and types of
    // the written block. A double holds every 32-bit value exactly.
    double Next(int32_t type) {
        RValue out = RValue_Real(-1);
        EXPECT_EQ(buffer_->Read(type, &out), 0);
        return RValue_ToReal(&out);
    }
    int32_t id_ = -1;
    IBuffer* buffer_ = nullptr;
};

// A read at the wrong moment writes a single 32-bit zero, in the place of the frame count. Two
// such reads give position 8, and the counted frame and its node are still there for a later read.
TEST_F(ProfilerBufferTest, DuringAFrameOrBeforeAnyAReadGetsOneZeroAndResetsNothing) {
    InitWithReport();
    CProfiler::WriteToBuffer(&p_, buffer_);  // no frame counted yet
    CProfiler::BeginFrame(&p_);
    CProfiler::AddTime(&p_, 6, 4, 10);
    CProfiler::EndFrame(&p_);
    CProfiler::BeginFrame(&p_);
    CProfiler::WriteToBuffer(&p_, buffer_);  // in a frame
    EXPECT_EQ(buffer_->position, 8);
    buffer_->Seek(0, 0);
    EXPECT_EQ(Next(kBufferS32), 0);
    EXPECT_EQ(Next(kBufferS32), 0);
    EXPECT_EQ(p_.frameCount, 1);
    EXPECT_EQ(p_.nodes.count, 2);
}

TEST_F(ProfilerBufferTest, TheBlockHoldsTotalsNodesAndHistoryAndResetsThem) {
    for (bool history : {false, true}) {
        SCOPED_TRACE(history);
        buffer_->Seek(0, 0);
        if (history) {
            CProfiler::Init(&p_, nullptr, 0);
            CProfiler::SetEnabled(&p_, true);
        } else {
            InitWithReport();
        }
        // Frames begin at 1000 and 3000; steps of 500 and 250; a section of 100 under each step.
        Script({1000, 1000, 1000, 1000, 1100, 1100, 1200, 1500, 1500, 2000,  //
                3000, 3000, 3000, 3000, 3050, 3050, 3150, 3250, 3250, 3500});
        // Each frame uses ten clock reads: frame begin, step start, two for each of the two
        // pushes, the section's pop, two in EndStep and the frame end. An extra read would shift
        // the times after it.
        for (int frame = 0; frame < 2; ++frame) {
            CProfiler::BeginFrame(&p_);
            CProfiler::BeginStep(&p_);
            CProfiler::Push(&p_, 6, kProfilerHandleStep);
            CProfiler::Pop(&p_);
            CProfiler::EndStep(&p_);
            CProfiler::EndFrame(&p_);
        }
        // Taken before the write, which sets historyCount back to 0.
        const int32_t words = p_.historyCount;
        CProfiler::WriteToBuffer(&p_, buffer_);
        buffer_->Seek(0, 0);
        EXPECT_EQ(Next(kBufferS32), 2);
        EXPECT_FLOAT_EQ(Next(kBufferF32), 1.5f);   // 1000 + 500 microseconds
        EXPECT_FLOAT_EQ(Next(kBufferF32), 0.75f);  // 500 + 250
        EXPECT_FLOAT_EQ(Next(kBufferF32), 2.0f);   // one period of 2000
        EXPECT_EQ(Next(kBufferS32), 3);
        // The columns are marker code, calls, total microseconds, first child and next sibling.
        // DoAStep has 500 + 250 = 750 and HandleStep 100 + 100 = 200.
        const double expected[3][5] = {
            {0, 0, 0, 1, -1},
            {600021, 2, 750, 2, -1},
            {600004, 2, 200, -1, -1},
        };
        for (const auto& node : expected) {
            EXPECT_EQ(Next(kBufferU32), node[0]);
            EXPECT_EQ(Next(kBufferU32), node[1]);
            EXPECT_EQ(Next(kBufferU32), node[2]);
            EXPECT_EQ(Next(kBufferS32), node[3]);
            EXPECT_EQ(Next(kBufferS32), node[4]);
        }
        EXPECT_EQ(Next(kBufferU32), history ? 1 : 0);
        if (history) {
            ASSERT_EQ(words, 2 * 12);
            EXPECT_EQ(Next(kBufferU32), 1000);  // the first frame's time
            EXPECT_EQ(Next(kBufferU32), 500);
            EXPECT_EQ(Next(kBufferU32), 3);
            // Frame count, three floats, node count, 3 x 5 node fields and the history flag are 21
            // words, or 84 bytes; the 24 history words add 96, giving 180.
            EXPECT_EQ(buffer_->used_size, 4 * (1 + 3 + 1 + 15 + 1) + 4 * words);
            EXPECT_EQ(p_.historyCount, 0);
        }
        EXPECT_EQ(p_.frameCount, 0);
        EXPECT_EQ(p_.totalFrameTime, 0u);
        EXPECT_EQ(p_.totalStepTime, 0u);
        EXPECT_EQ(p_.totalFramePeriod, 0u);
        EXPECT_EQ(p_.nodes.count, 1);
        EXPECT_EQ(p_.nodes.entries[0].firstChild, -1);
        EXPECT_EQ(p_.stack.count, 0);
    }
}

// Two frames of 1.9 ms: a step of 1.5 ms holding HandleStep twice (0.5 ms) and DrawRoom (0.75 ms);
// at the top HandleStep once more (0.4 ms) and Start_Frame, which is never closed.
class ProfilerReportTest : public ProfilerTest {
protected:
    // The two inner HandleStep times trade places between the frames, which leaves 500 in each.
    // With 750 for DrawRoom and 250 outside both, the step comes to 1500.
    void RunFrames() {
        for (int frame = 0; frame < 2; ++frame) {
            CProfiler::BeginFrame(&p_);
            CProfiler::BeginStep(&p_);
            Section(kProfilerHandleStep, frame == 0 ? 300 : 200);
            Section(kProfilerHandleStep, frame == 0 ? 200 : 300);
            Section(kProfilerDrawRoom, 750);
            Clock::now += 250;
            CProfiler::EndStep(&p_);
            Section(kProfilerHandleStep, 400);
            CProfiler::Push(&p_, 6, kProfilerStartFrame);
            CProfiler::EndFrame(&p_);
        }
    }
    // Moves now by hand, so the script must be empty: a queued time would overwrite now at the
    // next read. With nothing queued, a push costs 0.
    void Section(int id, int64_t microseconds) {
        CProfiler::Push(&p_, 6, id);
        Clock::now += microseconds;
        CProfiler::Pop(&p_);
    }
    std::string Report() const { return tessel_test::ReadFileText(ReportPath()); }
};

// Nodes with the same key become one row wherever they sit in the tree: HandleStep has 500 + 400
// microseconds and 3 calls a frame, so 0.900 and 0.300 a call. The total of 3800 microseconds
// prints as 3 whole ms. Start_Frame was never popped, so its row shows zeros.
TEST_F(ProfilerReportTest, TheReportMergesMarkersAndSortsThemByTime) {
    InitWithReport();
    RunFrames();
    CProfiler::Dump(&p_);
    EXPECT_EQ(g_console, "Dumping profile data to " + ReportPath() + "\n");
    EXPECT_EQ(Lines(Report()),
              (std::vector<std::string>{
                  "/games/fixture/game.unx (Linux)",
                  "",
                  "Frame Count:                   2",
                  "Frame total ms:                3",
                  "Average frame time(ms):        1.90",
                  "Average step time(ms):         1.50",
                  "",
                  "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME",
                  "[DoAStep]                                          1.500        1.500        1.000",
                  "[HandleStep]                                       0.900        0.300        3.000",
                  "[DrawRoom]                                         0.750        0.750        1.000",
                  "[Start_Frame]                                      0.000        0.000        0.000",
              }));
    EXPECT_EQ(p_.frameCount, 2) << "a report resets nothing";
    EXPECT_EQ(p_.nodes.count, 6);
}

// With nothing counted the averages would divide by 0; they read 0 and the file is still written.
TEST_F(ProfilerReportTest, AReportBeforeAnyFrameWritesZeroAverages) {
    InitWithReport();
    // Recorded outside a frame, so the row has a time per call, 0.100, but its per-frame columns
    // read 0.
    CProfiler::Push(&p_, 6, kProfilerHandleAlarm);
    Clock::now += 100;
    CProfiler::Pop(&p_);
    CProfiler::DumpAtExit(&p_);
    const std::vector<std::string> lines = Lines(Report());
    ASSERT_EQ(lines.size(), 9u) << Report();
    EXPECT_EQ(lines[2], "Frame Count:                   0");
    EXPECT_EQ(lines[4], "Average frame time(ms):        0.00");
    EXPECT_EQ(lines[5], "Average step time(ms):         0.00");
    EXPECT_EQ(lines[8], "[HandleAlarm]                                      0.000        0.100        0.000");
}

TEST_F(ProfilerReportTest, AnIntervalRewritesTheReportAtTheFirstFrameEndPastIt) {
    InitWithReport(5);
    // Runs a whole frame of zero length at 1 s plus the given tenths, so 51 comes 5.1 s after 0.
    const auto frame_at = [&](int64_t seconds_tenths) {
        Clock::now = 1000000 + seconds_tenths * 100000;
        CProfiler::BeginFrame(&p_);
        CProfiler::EndFrame(&p_);
    };
    frame_at(0);  // the first frame end starts the interval
    frame_at(30);
    frame_at(50);  // exactly 5 s: not past it
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
    // This fourth frame writes the report, and the 5 s are counted again from here: 101 is exactly
    // 5 s later and writes nothing, 102 does.
    frame_at(51);
    ASSERT_TRUE(std::filesystem::exists(ReportPath()));
    EXPECT_EQ(Lines(Report())[2], "Frame Count:                   4");
    frame_at(60);
    frame_at(101);
    EXPECT_EQ(Lines(Report())[2], "Frame Count:                   4");
    frame_at(102);
    EXPECT_EQ(Lines(Report())[2], "Frame Count:                   7");
    CProfiler::DumpAtExit(&p_);
    EXPECT_EQ(Lines(Report())[2], "Frame Count:                   7");
    // Nothing but the report is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(WorkDir())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

// The folder doesn't exist, so opening the file fails. That only reaches the console: the frame in
// progress goes on and is counted.
TEST_F(ProfilerReportTest, AReportThatCannotBeWrittenIsLoggedAndProfilingGoesOn) {
    const std::string path = WorkDir() + "/missing/folder/profile.txt";
    CProfiler::Init(&p_, path.c_str(), 0);
    CProfiler::BeginFrame(&p_);
    CProfiler::Dump(&p_);
    EXPECT_EQ(g_console, "Dumping profile data to " + path + "\n...FAILED to open file\n");
    EXPECT_TRUE(p_.active);
    CProfiler::EndFrame(&p_);
    EXPECT_EQ(p_.frameCount, 1);
}

TEST_F(ProfilerReportTest, LongNamesAreCutAtTheLineLimit) {
    std::string long_name(1500, 'x');
    Code_DestroyTable();
    Code_InitTable(1);
    Code_Add(0, 0);
    Code_GetByIndex(0)->m_name = long_name.c_str();
    InitWithReport();
    CProfiler::BeginFrame(&p_);
    CProfiler::AddTime(&p_, kProfilerCode, 0, 10);
    CProfiler::EndFrame(&p_);
    CProfiler::Dump(&p_);
    const std::vector<std::string> lines = Lines(Report());
    ASSERT_EQ(lines.size(), 9u);
    // The limit applies to the whole row, so the time columns are lost together with the rest of
    // the name.
    EXPECT_EQ(lines[8], std::string(1021, 'x'));
    Code_DestroyTable();
}

TEST_F(ProfilerReportTest, OnlyAProfilerWithAReportFileWritesAtExitAndShutdownFreesOnce) {
    CProfiler::Init(&p_, nullptr, 0);
    CProfiler::DumpAtExit(&p_);
    EXPECT_EQ(g_console, "");
    InitWithReport();
    CProfiler::DumpAtExit(&p_);
    EXPECT_TRUE(std::filesystem::exists(ReportPath()));
    std::filesystem::remove(ReportPath());
    CProfiler::Shutdown(&p_);
    EXPECT_FALSE(p_.initialised);
    EXPECT_FALSE(p_.active);
    EXPECT_EQ(p_.nodes.entries, nullptr);
    EXPECT_EQ(p_.stack.entries, nullptr);
    EXPECT_EQ(p_.dumpPath, nullptr);
    // The first Shutdown left the table pointers null, so this one has nothing to free; TearDown
    // adds a third.
    CProfiler::Shutdown(&p_);
    CProfiler::DumpAtExit(&p_);
    EXPECT_FALSE(std::filesystem::exists(ReportPath()));
    CProfiler::BeginFrame(&p_);
    EXPECT_FALSE(p_.active) << "nothing records into freed tables";
}

}  // namespace
