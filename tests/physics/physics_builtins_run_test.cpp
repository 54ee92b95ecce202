// The physics built-ins end to end: a game read from OBJT and ROOM chunks whose compiled Create
// event makes a world, binds fixtures to a wheel and a static base, joins them with a motorised
// revolute joint and pours a particle group between them; its Step event reads the joint's angle
// and exports the particles into a buffer that it reads back, all through the built-in table,
// while Run_Frame runs the frames.
#include <algorithm>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "core/builtin_table.h"
#include "core/timing.h"
#include "data/buffer_builtins.h"
#include "data/buffer_table.h"
#include "physics/physics_assert.h"
#include "physics/physics_builtins.h"
#include "physics_test_support.h"
#include "run/game_commands.h"
#include "run/run_frame.h"
#include "support/builtin_call.h"

namespace {

using physics_test::PhysicsTest;

constexpr float kBaseTop = 192;  // the base stands at y 200 with a half height of 8 pixels
constexpr double kParticleRadius = 2;

class PhysicsBuiltinsRunTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Run_Room = nullptr;
        GameTimer.SetFPS(60);
        Builtin_ClearTable();
        Function_Physics_Register();
        InitBufferFunctions();
        Physics_SetAssertHandler();
    }
    void TearDown() override {
        Run_FramePacing = true;
        GameRunning = false;
        RequestedRoom = kRoomNone;
        GameTimer = CFrameTimer{};
        Physics_AssertHandler = nullptr;
        Builtin_ClearTable();
        PhysicsTest::TearDown();
        Buffer_FreeAll();
    }

    // A built-in called as compiled code calls it; its numeric result.
    static double Call(CInstance* self, const char* name, const std::vector<double>& args) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(RValue_Real(a));
        RValue result = RValue_Unset();
        tessel_test::CallBuiltin(self, result, name, values);
        const double value = result.kind == kValueNumber ? result.real : RValue_NumericPayload(&result);
        RValue_Free(&result);
        return value;
    }
};

TEST_F(PhysicsBuiltinsRunTest, AMotorTurnsAJointedWheelAndTheParticlesExportTheirPositions) {
    double joint = -1, buffer = -1, group = -1;
    std::vector<double> angles;
    std::vector<float> exported, stored;

    On(0, [&](CInstance* self) {
        Call(self, "physics_world_create", {0.1});
        const double wheel = Call(self, "physics_fixture_create", {});
        Call(self, "physics_fixture_set_box_shape", {wheel, 8, 8});
        Call(self, "physics_fixture_set_density", {wheel, 1});
        ASSERT_EQ(Call(self, "physics_fixture_bind", {wheel, 100002}), 0);
        const double base = Call(self, "physics_fixture_create", {});
        Call(self, "physics_fixture_set_box_shape", {base, 100, 8});
        Call(self, "physics_fixture_set_density", {base, 0});
        ASSERT_EQ(Call(self, "physics_fixture_bind", {base, 100003}), 0);
        // The base holds the wheel at its centre; the motor turns it at 2 radians a second.
        joint =
            Call(self, "physics_joint_revolute_create", {100003, 100002, 160, 100, 0, 0, 0, 1000, 2, 1, 0});
        Call(self, "physics_particle_set_radius", {kParticleRadius});
        Call(self, "physics_particle_group_begin", {0, 0, 160, 170, 0, 0, 0, 0, 0xFF8000, 1, 1, 0});
        Call(self, "physics_particle_group_box", {40, 10});
        group = Call(self, "physics_particle_group_end", {});
        buffer = Call(self, "buffer_create", {64, kBufferKindGrow, 4});
    });
    On(1, [&](CInstance* self) {
        angles.push_back(Call(self, "physics_joint_get_value", {joint, 8}));
        const double count = Call(self, "physics_particle_count", {});
        EXPECT_EQ(Call(self, "physics_particle_get_data", {buffer, 2}), -1);
        exported.clear();
        for (int i = 0; i < 2 * count; ++i)
            exported.push_back(static_cast<float>(Call(self, "buffer_read", {buffer, kBufferF32})));
        Call(self, "buffer_seek", {buffer, 0, 0});
        // What the world holds at the export; the frame's physics step moves them on afterwards.
        const CPhysicsWorld& world = *Run_Room->m_physicsWorld;
        stored.clear();
        for (int32_t i = 0; i < world.GetParticleCount(); ++i) {
            stored.push_back(world.Particles().m_positions[i].x / world.GetScale());
            stored.push_back(world.Particles().m_positions[i].y / world.GetScale());
        }
    });

    pack::ObjectRecord controller = run_test::Object("oController");
    run_test::Handle(controller, kEventCreate, 0, 0);
    run_test::Handle(controller, kEventStep, 0, 1);
    pack::ObjectRecord wheel = run_test::Object("oWheel"), base = run_test::Object("oBase");
    wheel.sprite_word = base.sprite_word = 0;
    LoadObjectList({controller, wheel, base});
    pack::RoomRecord r;
    r.name = "rWheel";
    r.speed = 60;
    r.instances = {Entry(0, 100001, 0, 0), Entry(1, 100002, 160, 100), Entry(2, 100003, 160, 200)};
    LoadRooms({r});
    Start();
    ASSERT_NE(Run_Room->m_physicsWorld, nullptr);
    ASSERT_EQ(joint, 1);
    ASSERT_EQ(group, 0) << "the first group of the world";
    ASSERT_GE(buffer, 0);
    const CPhysicsWorld& world = *Run_Room->m_physicsWorld;
    const int32_t poured = world.GetParticleCount();
    ASSERT_GT(poured, 0);

    GameRunning = true;
    Run_FramePacing = false;
    for (int frame = 0; frame < 30; ++frame) Run_Frame();

    // The angle grows frame by frame towards 2 radians a second over half a second.
    ASSERT_EQ(angles.size(), 30u);
    for (size_t i = 1; i < angles.size(); ++i) EXPECT_GT(angles[i], angles[i - 1]) << i;
    EXPECT_NEAR(angles.back(), 1, 0.1);
    const CInstance* turned = InstanceIdMap_Find(100002);
    EXPECT_NEAR(turned->m_x, 160, 0.5) << "held at its centre";
    EXPECT_NEAR(turned->m_y, 100, 0.5);

    // The particles rest on the base, none through it; the buffer reads back each position.
    ASSERT_EQ(exported.size(), 2u * static_cast<size_t>(world.GetParticleCount()));
    EXPECT_EQ(world.GetParticleCount(), poured) << "none lost";
    // The group, poured 12 pixels above the base, has come down and rests on it.
    float lowest = 0;
    for (size_t i = 1; i < stored.size(); i += 2) lowest = std::max(lowest, stored[i]);
    EXPECT_NEAR(lowest, kBaseTop - kParticleRadius, 0.5);
    ASSERT_EQ(stored.size(), exported.size());
    for (size_t i = 0; i < exported.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(exported[i], stored[i]);
        if (i % 2) {
            EXPECT_LT(exported[i], kBaseTop);
        }
    }
}

}  // namespace
