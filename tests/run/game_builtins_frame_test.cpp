// A compiled Step event that calls game built-ins by id, run by the real frame loop: the frame
// carries out the game end the event asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/call_dispatch.h"
#include "draw/sprite.h"
#include "run/game_builtins.h"
#include "run/game_commands.h"
#include "run/run_loop_fixture.h"

namespace {

using run_loop_test::Log;
using run_loop_test::RunLoopTest;

// Calls the built-in the way compiled code does and gives its number.
double CallBuiltin(CInstance* self, const char* name, std::vector<double> numbers) {
    int32_t id = -1;
    EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
    std::vector<RValue> values;
    for (double n : numbers) values.push_back(RValue_Real(n));
    std::vector<RValue*> pointers;
    // The pointers are taken once values is complete: a later push_back could move the elements
    // and leave them dangling.
    for (RValue& v : values) pointers.push_back(&v);
    RValue result = RValue_Undefined();
    Builtin_Call(self, self, result, static_cast<int>(pointers.size()), id, pointers.data());
    // -999 stands for a result that is not a plain number, a bool included, so a comparison with a
    // real id fails.
    return result.Kind() == kValueNumber ? result.real : -999;
}

class GameBuiltinsFrameTest : public RunLoopTest {
protected:
    void SetUp() override {
        RunLoopTest::SetUp();
        Builtin_ClearTable();
        Function_Game_Register();
        // A one-frame sprite whose box is its mask (code-built sprites start precise, without frames).
        sprite_.m_preciseMasks = false;
        sprite_.m_frameCount = 1;
        sprite_.m_width = sprite_.m_height = 16;
        sprite_.m_bboxRight = sprite_.m_bboxBottom = 15;
        Sprite_ClearForTest();
        // The sprite table gets a pointer to the fixture's own sprite, so TearDown empties the
        // table before the fixture is destroyed.
        spriteIndex_ = Sprite_AddForTest(&sprite_);
    }
    void TearDown() override {
        Builtin_ClearTable();
        Run_FramePacing = true;
        GameRunning = false;
        RequestedRoom = kRoomNone;
        RunLoopTest::TearDown();
        Sprite_ClearForTest();
    }
    CSprite sprite_;
    // Static, since the Step lambda captures nothing and so cannot reach an ordinary member
    // through this.
    static int32_t spriteIndex_;
};
int32_t GameBuiltinsFrameTest::spriteIndex_ = 0;

TEST_F(GameBuiltinsFrameTest, AStepEventEndsTheGameAtTheEndOfItsFrame) {
    auto player = run_test::Object("oPlayer");
    auto target = run_test::Object("oTarget");
    run_test::Handle(player, kEventStep, 0, On(0, [](CInstance* self) {
                         const double made = CallBuiltin(self, "instance_create_depth", {40, 50, 0, 1});
                         InstanceIdMap_Find(static_cast<int32_t>(made))->SetSprite(spriteIndex_);
                         const double found = CallBuiltin(self, "instance_find", {1, 0});
                         const double hit = CallBuiltin(self, "collision_line", {0, 55, 100, 55, 1, 0, 0});
                         // Two digits, one per lookup: "11" means that instance_find and
                         // collision_line both gave the instance made a moment ago in the same
                         // event.
                         Log().push_back(std::to_string(found == made) + std::to_string(hit == made));
                         CallBuiltin(self, "game_end", {3});
                     }));
    LoadObjectList({player, target});
    pack::RoomRecord room;
    room.name = "r";
    room.instances = {Entry(0, 100001)};
    LoadRooms({room});
    Start();
    // Moves the id counter well past 100001, the id the room record gives its own instance.
    Room_SetLastInstanceID(200000);
    GameRunning = true;
    Run_FramePacing = false;
    // One frame is enough: game_end inside the Step event stores the request, and the same
    // Run_Frame acts on it and clears GameRunning.
    Run_Frame();
    EXPECT_EQ(Log(), std::vector<std::string>{"11"});
    EXPECT_NE(run_test::Console().find("###game_end###3\n"), std::string::npos) << run_test::Console();
    EXPECT_FALSE(GameRunning);
}

TEST_F(GameBuiltinsFrameTest, GameEndFromAGameEndScriptOnlyStoresItsCode) {
    const int32_t script = On(0, [](CInstance* self) { CallBuiltin(self, "game_end", {5}); });
    Game_SetEndCodeEntries({static_cast<uint32_t>(script)});
    run_test::Console().clear();
    CallBuiltin(nullptr, "game_end", {3});
    Game_FreeEndCodeEntries();
    // The outer call prints its line and runs the end script before it returns. The script's
    // nested call adds no second line but replaces the stored 3 with 5.
    EXPECT_EQ(run_test::Console(), "###game_end###3\n");
    EXPECT_EQ(g_ExitCode, 5);
    EXPECT_EQ(RequestedRoom, kRoomEndGame);
}

}  // namespace
