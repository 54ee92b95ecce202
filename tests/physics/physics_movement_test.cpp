// The frame's movement stage in a room with a world: a game read from OBJT and ROOM chunks, run
// frame by frame. The world moves its bodies' instances, the others stay put, and the collision
// stage is skipped; the same room without physics moves and collides as usual.
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/timing.h"
#include "physics_test_support.h"
#include "run/game_commands.h"
#include "run/run_frame.h"

namespace {

using physics_test::PhysicsTest;
using run_loop_test::Log;

class MovementStageTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Run_Room = nullptr;
        GameTimer.SetFPS(60);
    }
    void TearDown() override {
        Run_FramePacing = true;
        GameRunning = false;
        RequestedRoom = kRoomNone;
        GameTimer = CFrameTimer{};
        PhysicsTest::TearDown();
    }
};

TEST_F(MovementStageTest, AWorldStepsInsteadOfTheInstancesOwnMotionAndCollisions) {
    for (const bool physics : {true, false}) {
        SCOPED_TRACE(physics);
        Run_End();
        Room_FreeAll();
        Object_FreeAll();
        Log().clear();
        const pack::ObjectRecord ball = PhysicsBox("oBall", 16);
        auto walker = run_test::Object("oWalker");
        auto a = run_test::Object("oA");
        a.sprite_word = 0;
        run_test::Handle(a, kEventCollision, 3, Logs(0, "hit"));
        auto b = run_test::Object("oB");
        b.sprite_word = 0;
        LoadObjectList({ball, walker, a, b});
        pack::RoomRecord r;
        r.name = "rWorld";
        r.speed = 60;
        r.physics = physics;
        r.gravity_y = 10;
        r.pixel_to_metre = 0.1f;
        r.instances = {Entry(0, 100001, 100, 100), Entry(1, 100002, 200, 100), Entry(2, 100003, 300, 100),
                       Entry(3, 100004, 304, 100)};
        LoadRooms({r});
        Start();
        GameRunning = true;
        Run_FramePacing = false;
        CInstance* ball_i = InstanceIdMap_Find(100001);
        CInstance* walker_i = InstanceIdMap_Find(100002);
        ASSERT_NE(ball_i, nullptr);
        ASSERT_EQ(ball_i->m_physicsBody != nullptr, physics);
        walker_i->m_hspeed = 3;
        // The overlapping pair moves too, so the collision stage has them to test.
        InstanceIdMap_Find(100003)->m_hspeed = 1;
        for (int frame = 0; frame < 5; ++frame) Run_Frame();
        if (physics) {
            EXPECT_GT(ball_i->m_y, 100.3f);  // fell under the room's gravity
            EXPECT_FLOAT_EQ(walker_i->m_x, 200);
            EXPECT_TRUE(Log().empty());
        } else {
            EXPECT_EQ(ball_i->m_y, 100);
            EXPECT_FLOAT_EQ(walker_i->m_x, 215);
            EXPECT_EQ(Log().size(), 5u);
        }
    }
}

}  // namespace
