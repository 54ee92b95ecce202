// Shared by the physics built-in suites: objects read from an OBJT chunk with Collision events
// between them, the family registered and the engine's assertion handler installed, a world at
// scale 0.1, and calls by name with errors raised or suppressed.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/runtime_error.h"
#include "physics/physics_assert.h"
#include "physics/physics_builtins.h"
#include "physics_test_support.h"
#include "room/room.h"
#include "run/event_dispatch.h"
#include "support/builtin_call.h"

namespace physics_builtins_test {

using physics_test::PhysicsTest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kBall = 0, kWall = 1;

using Args = std::vector<double>;

class PhysicsBuiltinsTest : public PhysicsTest {
public:
    void SetUp() override {
        PhysicsTest::SetUp();
        pack::ObjectRecord ball = run_test::Object("oBall"), wall = run_test::Object("oWall");
        run_test::Handle(ball, kEventCollision, kWall, 0);
        run_test::Handle(wall, kEventCollision, kBall, 0);
        LoadObjectsWithPairs({ball, wall});
        Builtin_ClearTable();
        Function_Physics_Register();
        Physics_SetAssertHandler();
        NewWorld(60, 0.1f);
    }
    void TearDown() override {
        Physics_AssertHandler = nullptr;
        Builtin_ClearTable();
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        PhysicsTest::TearDown();
    }

    static std::vector<RValue> Values(const Args& args) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(RValue_Real(a));
        return values;
    }
    // Errors raised: the message of the script error, "" when none was raised.
    static std::string Raised(CInstance* self, const char* name, const Args& args) {
        g_RuntimeErrorsSuppressed = false;
        RValue result = RValue_Unset();
        try {
            tessel_test::CallBuiltin(self, result, name, Values(args));
        } catch (const HbTSKException& e) {
            RValue_Free(&result);
            return e.Message();
        }
        RValue_Free(&result);
        return "";
    }
    // Errors suppressed: the result as a number (NaN when the member left none); `reported` tells
    // whether an error was reported.
    static double Call(CInstance* self, const char* name, const Args& args, bool* reported = nullptr) {
        g_RuntimeErrorsSuppressed = true;
        g_RuntimeErrorFlag = false;
        RValue result = RValue_Unset();
        tessel_test::CallBuiltin(self, result, name, Values(args));
        g_RuntimeErrorsSuppressed = false;
        if (reported) *reported = g_RuntimeErrorFlag;
        g_RuntimeErrorFlag = false;
        const double value = result.kind == kValueNumber ? result.real : kNaN;
        RValue_Free(&result);
        return value;
    }

    // A 16 x 16 pixel box definition of the given density.
    int32_t BoxFixture(double density = 1) {
        const auto id = static_cast<int32_t>(Call(nullptr, "physics_fixture_create", {}));
        Call(nullptr, "physics_fixture_set_box_shape", {double(id), 8, 8});
        Call(nullptr, "physics_fixture_set_density", {double(id), density});
        return id;
    }
    // An instance with a body of one box fixture.
    CInstance* WithBody(int32_t object, int32_t id, float x, float y, double density = 1) {
        CInstance* instance = Make(object, id, x, y);
        EXPECT_EQ(Call(instance, "physics_fixture_bind", {double(BoxFixture(density)), -1}), 0);
        return instance;
    }
    // The current room without its world for the scope of a check (the room keeps the world).
    struct WorldAway {
        explicit WorldAway(CRoom& room) : room(room), world(room.m_physicsWorld) {
            room.m_physicsWorld = nullptr;
        }
        ~WorldAway() { room.m_physicsWorld = world; }
        CRoom& room;
        CPhysicsWorld* world;
    };
    struct RoomAway {
        RoomAway() : room(Run_Room) { Run_Room = nullptr; }
        ~RoomAway() { Run_Room = room; }
        CRoom* room;
    };
};

}  // namespace physics_builtins_test
