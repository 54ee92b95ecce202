// The profiler over a real run: the runtime starts in the test's process with its window under
// Xvfb, on a game of two overlapping instances with a precise mask, an alarm, a collision event and
// a Draw event that draws their sprite both ways. With "-profiledump" every bracketed stage shows up
// where the frame runs it, and the report is written at shutdown; without it nothing is recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/code_object.h"
#include "core/game_state.h"
#include "core/hooks.h"
#include "core/runner_options.h"
#include "draw/sprite.h"
#include "pack/chunk_writers.h"
#include "pack/object_chunk_writer.h"
#include "pack/room_chunk_writer.h"
#include "pack/sprite_chunk_writer.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/room_flow.h"
#include "run/run_frame.h"
#include "runner/code_linking.h"
#include "runner/hooks.h"
#include "support/in_process_game.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace {

// The values follow the order of the entries in g_scripts, so kCollision is 3 and Collision is the
// fourth entry there. Game() stores these numbers in the object's events, so a new event body
// needs its place in both lists.
enum Code : int32_t { kCreate, kAlarm, kStep, kCollision, kDraw };

void Create(CInstance* self, CInstance*) {
    self->SetAlarm(0, 2);
}
// Sets the alarm again each time it fires, so alarms keep coming through the run instead of
// stopping after the one set by Create.
void Alarm(CInstance* self, CInstance*) {
    self->SetAlarm(0, 2);
}
// Both instances move by the same amount, so the offset of 4 between them, and with it their
// overlap, stays the same from frame to frame.
void Step(CInstance* self, CInstance*) {
    self->SetPosition(self->m_x + 1, self->m_y);
}
// The body has nothing to do: the test looks at the stages that lead to the event, not at its
// effect.
void Collision(CInstance*, CInstance*) {}
void Draw(CInstance* self, CInstance*) {
    CSprite* sprite = Sprite_Data(0);
    if (!sprite) return;
    // One scaled and turned draw and one plain draw, because each call has its own section in the
    // test's table (kProfilerSpriteDraw and kProfilerSpriteDrawSimple).
    sprite->Draw(0xFFFFFFFFu, 0, self->m_x, self->m_y, 2, 2, 30, 1);
    sprite->DrawSimple(0, self->m_x, self->m_y);
}

GameCodeScriptEntry g_scripts[] = {
    {"tsk_Object_oBlock_Create_0", reinterpret_cast<void*>(&Create), nullptr},
    {"tsk_Object_oBlock_Alarm_0", reinterpret_cast<void*>(&Alarm), nullptr},
    {"tsk_Object_oBlock_Step_0", reinterpret_cast<void*>(&Step), nullptr},
    {"tsk_Object_oBlock_Collision_0", reinterpret_cast<void*>(&Collision), nullptr},
    {"tsk_Object_oBlock_Draw_0", reinterpret_cast<void*>(&Draw), nullptr},
};
// A list that holds just a null entry; it serves as both the variable and the function list, since
// the game has neither.
GameCodeNameRecord* g_none[] = {nullptr};

constexpr int kSize = 8;

std::vector<uint8_t> Game(bool debugger_disabled) {
    pack::HeaderInfo header;
    header.display_name = "Profiler Run";
    header.debugger_disabled = debugger_disabled;
    header.last_instance_id = 100002;
    header.room_order = {0};

    pack::TextureRecord texture;
    texture.image = pack::EncodePng(kSize, kSize, std::vector<uint8_t>(kSize * kSize * 4, 0xFF));
    pack::TexturePageEntry entry;
    uint16_t* f = entry.fields;
    f[2] = f[3] = f[6] = f[7] = f[8] = f[9] = kSize;
    pack::SpriteRecord sprite;
    sprite.name = "sprBlock";
    sprite.width = sprite.height = kSize;
    // The right and bottom edges are inclusive: a sprite 8 wide spans 0 to 7.
    sprite.bbox_right = sprite.bbox_bottom = kSize - 1;
    sprite.collision_kind = 1;
    sprite.frames = {0};
    // One byte per pixel, 64 in all and each one set, so wherever the two boxes overlap the masks
    // overlap too.
    sprite.masks = {std::vector<uint8_t>(kSize * kSize, 1)};

    pack::ObjectRecord object;
    object.name = "oBlock";
    object.sprite_word = 0;
    // The outer list is indexed by event type, so it must have its full size before the lines
    // below index into it.
    object.events.resize(kEventTypeCount);
    object.events[kEventCreate].push_back({0, {kCreate}});
    object.events[kEventAlarm].push_back({0, {kAlarm}});
    object.events[kEventStep].push_back({0, {kStep}});
    // For a collision the 0 is the index of the other object. oBlock is the only object, so the
    // event is for two of its own instances meeting.
    object.events[kEventCollision].push_back({0, {kCollision}});
    object.events[kEventDraw].push_back({0, {kDraw}});

    pack::RoomRecord room;
    room.name = "rBlocks";
    room.speed = 60;
    room.width = 256;
    room.height = 224;
    pack::RoomInstanceEntry a;
    a.x = a.y = 100;
    a.id = 100001;
    pack::RoomInstanceEntry b;
    // With a size of 8, the first instance covers 100 to 107 and this one 104 to 111 on both axes,
    // which leaves a shared square of 4 by 4 pixels.
    b.x = b.y = 104;
    b.id = 100002;
    room.instances = {a, b};
    pack::LayerRecord layer;
    layer.name = "Instances";
    layer.type = 2;
    // The layer refers to its instances by id, so these must match the ids given to a and b above.
    layer.instances = {100001, 100002};
    room.layers = {layer};

    pack::GameDataWriter writer;
    pack::WriteHeaderChunk(writer, header);
    pack::WriteTextureChunk(writer, true, {texture});
    pack::WriteTexturePageChunk(writer, {entry});
    pack::WriteSpriteChunk(writer, 2, {sprite});
    pack::WriteObjectChunk(writer, {object}, header.bytecode_version);
    pack::WriteRoomChunk(writer, {room}, header.bytecode_version);
    return writer.Build();
}

class ProfilerRun : public tessel_test::SaveAreaTest {
protected:
    void SetUp() override {
        SaveAreaTest::SetUp();
        // The option outlives a pass; each test gives its own.
        RunnerOptions.profileDumpFile.clear();
        RunnerOptions.profileDumpFrames = 0;
        // The hook hands out pointers to the arrays above, which are globals and so outlast every
        // game started here. The count comes from the array's size and follows it when entries are
        // added.
        GameCode_GetInfo = [](GameCodeInfo* info) {
            info->scriptCount = static_cast<int32_t>(sizeof g_scripts / sizeof g_scripts[0]);
            info->scripts = g_scripts;
            info->variables = g_none;
            info->functions = g_none;
            return true;
        };
    }

    // Starts the game with these options, runs `frames` frames, then shuts down as the program
    // does; `during` sees the profiler before the shutdown.
    template <typename During>
    void Run(bool debugger_disabled, const std::string& options, int frames, During during) {
        ASSERT_NE(tessel_test::KeepGLDriverLoaded(), nullptr);
        ASSERT_EQ(chdir(work_.Path().c_str()), 0);
        ASSERT_TRUE(tessel_test::StartGameInProcess(Game(debugger_disabled), options));
        // Stops early if the game ends itself; the exact frame count checked in the first test
        // would then show it.
        for (int i = 0; i < frames && GameRunning; ++i) Run_Frame();
        // Runs before the shutdown, while the profiler still holds the run's nodes. The report
        // file can only be checked after Run returns.
        during();
        tessel_test::EndGameInProcess();
    }

    std::string ReportPath() const { return work_.Path() + "/profile.txt"; }

    // The section ids on the way from the root to each node of a section.
    static std::vector<std::vector<int>> PathsTo(int id) {
        const CProfiler& p = g_Profiler;
        // Nodes link downwards only, by first child and next sibling, so the parents are worked
        // out first. If node 0 has first child 1 and node 1 has next sibling 4, then entries 1 and
        // 4 both become 0; the root keeps -1.
        std::vector<int32_t> parent(static_cast<size_t>(p.nodes.count), -1);
        for (int32_t n = 0; n < p.nodes.count; ++n)
            for (int32_t c = p.nodes.entries[n].firstChild; c >= 0; c = p.nodes.entries[c].nextSibling)
                parent[static_cast<size_t>(c)] = n;
        std::vector<std::vector<int>> paths;
        // Node 0 is the root and stands for no section, so the search starts at 1.
        for (int32_t n = 1; n < p.nodes.count; ++n) {
            if (p.nodes.entries[n].key != CProfiler::MarkerKey(kProfilerEngineSection, id)) continue;
            std::vector<int> path;
            // The climb stops before the root, which leaves the path empty for a node directly
            // under it. Inserting at the front puts the outermost section first: a
            // kProfilerCollisionInstance node inside kProfilerHandleCollision inside
            // kProfilerDoAStep gives the last two, with kProfilerDoAStep in front.
            for (int32_t up = parent[static_cast<size_t>(n)]; up > 0; up = parent[static_cast<size_t>(up)])
                path.insert(path.begin(), static_cast<int>(p.nodes.entries[up].key & 0x0FFFFFFF));
            // Each matching node adds its own path, so a result of exactly one empty path means
            // that the section has a single node and that it sits at the top.
            paths.push_back(path);
        }
        return paths;
    }
    // Whether some node of section `id` lies beneath a node of section `ancestor` (-1: the root).
    static bool Beneath(int id, int ancestor) {
        // One fitting node is enough, and the ancestor may be at any depth above it. With -1 the
        // node must be directly under the root; a section that was never entered has no paths and
        // gives false.
        for (const std::vector<int>& path : PathsTo(id)) {
            if (ancestor < 0 && path.empty()) return true;
            for (int up : path)
                if (up == ancestor) return true;
        }
        return false;
    }

    tessel_test::TempDir work_;
};

TEST_F(ProfilerRun, WithAReportFileEveryStageIsBracketedWhereTheFrameRunsIt) {
    TESSEL_REQUIRE_DISPLAY();
    Run(false, "-profiledump " + ReportPath() + " 0", 12, [] {
        // A failed ASSERT here leaves only the lambda, so Run still goes on to shut the game down.
        ASSERT_TRUE(g_Profiler.enabled);
        EXPECT_EQ(g_Profiler.frameCount, 12);
        struct Case {
            int id, ancestor;
        } cases[] = {
            {kProfilerStartFrame, -1},
            {kProfilerEndFrame, -1},
            {kProfilerRoomSpeedSync, -1},
            {kProfilerDoAStep, -1},
            {kProfilerHandleCollision, kProfilerDoAStep},
            {kProfilerCollisionInstance, kProfilerHandleCollision},
            {kProfilerPreciseCollision, kProfilerCollisionInstance},
            {kProfilerComputeBoundingBox, kProfilerDoAStep},
            {kProfilerHandleStep, kProfilerDoAStep},
            {kProfilerHandleInstanceMovement, kProfilerDoAStep},
            {kProfilerUpdateActiveLists, kProfilerDoAStep},
            {kProfilerHandleAlarm, kProfilerDoAStep},
            {kProfilerHandleMouse, kProfilerDoAStep},
            {kProfilerHandleOther, kProfilerDoAStep},
            {kProfilerParticleSystemUpdateAll, kProfilerDoAStep},
            {kProfilerDrawRoom, kProfilerDoAStep},
            {kProfilerDrawTheRoom, kProfilerDrawRoom},
            {kProfilerSpriteDraw, kProfilerDrawTheRoom},
            {kProfilerSpriteDrawSimple, kProfilerDrawTheRoom},
        };
        for (const Case& c : cases)
            EXPECT_TRUE(Beneath(c.id, c.ancestor))
                << ProfilerSectionNames[c.id] << " under "
                << (c.ancestor < 0 ? "the root" : ProfilerSectionNames[c.ancestor]);
        // The frame stages sit at the top only.
        for (int top : {kProfilerStartFrame, kProfilerEndFrame, kProfilerDoAStep, kProfilerRoomSpeedSync})
            EXPECT_EQ(PathsTo(top), (std::vector<std::vector<int>>{{}})) << ProfilerSectionNames[top];
        EXPECT_EQ(g_Profiler.stack.count, 0) << "every push was popped";
    });
    const std::string report = tessel_test::ReadFileText(ReportPath());
    const std::string head = "game.unx (Linux)\n\nFrame Count:                   12\n";
    const size_t at = report.find(head);
    // The first line break of the whole report must be the one that ends the head's first line.
    // That line is 16 characters long, so with the head found at 10 the break must be at 26: text
    // may come before the head on the first line, but no earlier line.
    EXPECT_TRUE(at != std::string::npos && report.find('\n') == at + head.find('\n')) << report;
    for (const char* row : {"[DoAStep]", "[Start_Frame]", "[End_Frame]", "[DrawRoom]", "[DrawTheRoom]",
                            "[SpriteDraw]", "[SpriteDrawSimple]", "[PreciseCollision]", "[HandleMouse]"})
        EXPECT_NE(report.find(std::string("\n") + row + " "), std::string::npos) << row << "\n" << report;
}

TEST_F(ProfilerRun, WithoutAReportFileOrWithTheDebuggerSupportOffNothingIsRecorded) {
    TESSEL_REQUIRE_DISPLAY();
    // Each row removes one condition: the first has debugger support but no report option, so the
    // profiler is initialised yet stays off; the second asks for a report with the support
    // disabled, so it is not even initialised.
    struct Case {
        bool debuggerDisabled;
        bool withReport;
        bool initialised;
    } cases[] = {{false, false, true}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debuggerDisabled);
        Run(c.debuggerDisabled, c.withReport ? "-profiledump " + ReportPath() + " 0" : "", 4, [&] {
            EXPECT_EQ(g_Profiler.initialised, c.initialised);
            EXPECT_FALSE(g_Profiler.enabled);
            EXPECT_FALSE(g_Profiler.active);
            EXPECT_EQ(g_Profiler.frameCount, 0);
            // Allows for a root node alone or no node at all, as the two cases differ in whether
            // the profiler was initialised.
            EXPECT_LE(g_Profiler.nodes.count, 1);
        });
        // Checked after the shutdown, when a report would have been written; in the second case
        // the option did name this file.
        EXPECT_FALSE(std::filesystem::exists(ReportPath()));
    }
}

}  // namespace
