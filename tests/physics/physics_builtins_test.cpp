// The world, fixture and body built-ins as compiled code calls them (by table id), on objects read
// from an OBJT chunk with Collision events between them: what each member does to the world, the
// fixture definitions and the bodies, the messages it raises and the results it leaves when errors
// are suppressed, and the engine's assertion handler reporting the inputs the library would
// refuse while the game goes on.
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "core/timing.h"
#include "physics/physics_assert.h"
#include "physics/physics_builtins.h"
#include "physics_builtins_fixture.h"
#include "physics_test_support.h"
#include "room/room.h"
#include "run/event_dispatch.h"
#include "support/builtin_call.h"

namespace {

using namespace physics_builtins_test;

// Compiled code calls a built-in by its index in the table, so the order is part of the contract:
// an entry that is moved or inserted shifts the ids of those behind it.
TEST_F(PhysicsBuiltinsTest, RegistrationGivesTheNamesInOrderWithTheirCounts) {
    struct Row {
        const char* name;
        int32_t count;
    };
    // Three blocks in the order they are registered: 41 world, fixture and body members, 13 joint
    // members and 44 particle members, 98 in all.
    const Row rows[] = {
        {"physics_world_create", 1},
        {"physics_world_gravity", 2},
        {"physics_world_update_speed", 1},
        {"physics_world_update_iterations", 1},
        {"physics_world_draw_debug", 1},
        {"physics_pause_enable", 1},
        {"physics_fixture_create", 0},
        {"physics_fixture_set_kinematic", 1},
        {"physics_fixture_set_awake", 2},
        {"physics_fixture_set_density", 2},
        {"physics_fixture_set_restitution", 2},
        {"physics_fixture_set_friction", 2},
        {"physics_fixture_set_collision_group", 2},
        {"physics_fixture_set_sensor", 2},
        {"physics_fixture_set_linear_damping", 2},
        {"physics_fixture_set_angular_damping", 2},
        {"physics_fixture_set_circle_shape", 2},
        {"physics_fixture_set_box_shape", 3},
        {"physics_fixture_set_edge_shape", 5},
        {"physics_fixture_set_polygon_shape", 1},
        {"physics_fixture_set_chain_shape", 2},
        {"physics_fixture_add_point", 3},
        {"physics_fixture_bind", 2},
        {"physics_fixture_bind_ext", 4},
        {"physics_fixture_delete", 1},
        {"physics_apply_force", 4},
        {"physics_apply_impulse", 4},
        {"physics_apply_angular_impulse", 1},
        {"physics_apply_local_force", 4},
        {"physics_apply_local_impulse", 4},
        {"physics_apply_torque", 1},
        {"physics_mass_properties", 4},
        {"physics_draw_debug", 0},
        {"physics_test_overlap", 4},
        {"physics_remove_fixture", 2},
        {"physics_get_friction", 1},
        {"physics_get_density", 1},
        {"physics_get_restitution", 1},
        {"physics_set_friction", 2},
        {"physics_set_density", 2},
        {"physics_set_restitution", 2},

        {"physics_joint_distance_create", 7},
        {"physics_joint_rope_create", 8},
        {"physics_joint_revolute_create", 11},
        {"physics_joint_prismatic_create", 13},
        {"physics_joint_pulley_create", 12},
        {"physics_joint_wheel_create", 12},
        {"physics_joint_gear_create", 5},
        {"physics_joint_weld_create", 8},
        {"physics_joint_friction_create", 7},
        {"physics_joint_enable_motor", 2},
        {"physics_joint_get_value", 2},
        {"physics_joint_set_value", 3},
        {"physics_joint_delete", 1},

        {"physics_particle_create", 8},
        {"physics_particle_delete", 1},
        {"physics_particle_delete_region_circle", 3},
        {"physics_particle_delete_region_box", 4},
        {"physics_particle_delete_region_poly", 1},
        {"physics_particle_set_flags", 2},
        {"physics_particle_set_category_flags", 2},
        {"physics_particle_draw", 4},
        {"physics_particle_draw_ext", 9},
        {"physics_particle_count", 0},
        {"physics_particle_get_data", 2},
        {"physics_particle_get_data_particle", 3},
        {"physics_particle_group_begin", 12},
        {"physics_particle_group_circle", 1},
        {"physics_particle_group_box", 2},
        {"physics_particle_group_polygon", 0},
        {"physics_particle_group_add_point", 2},
        {"physics_particle_group_end", 0},
        {"physics_particle_group_join", 2},
        {"physics_particle_group_delete", 1},
        {"physics_particle_group_count", 1},
        {"physics_particle_group_get_data", 3},
        {"physics_particle_group_get_mass", 1},
        {"physics_particle_group_get_inertia", 1},
        {"physics_particle_group_get_centre_x", 1},
        {"physics_particle_group_get_centre_y", 1},
        {"physics_particle_group_get_vel_x", 1},
        {"physics_particle_group_get_vel_y", 1},
        {"physics_particle_group_get_ang_vel", 1},
        {"physics_particle_group_get_x", 1},
        {"physics_particle_group_get_y", 1},
        {"physics_particle_group_get_angle", 1},
        {"physics_particle_set_group_flags", 2},
        {"physics_particle_get_group_flags", 1},
        {"physics_particle_get_max_count", 0},
        {"physics_particle_get_radius", 0},
        {"physics_particle_get_density", 0},
        {"physics_particle_get_damping", 0},
        {"physics_particle_get_gravity_scale", 0},
        {"physics_particle_set_max_count", 1},
        {"physics_particle_set_radius", 1},
        {"physics_particle_set_density", 1},
        {"physics_particle_set_damping", 1},
        {"physics_particle_set_gravity_scale", 1},
    };
    static_assert(std::size(rows) == 98);
    // An assert, because the loop indexes the rows by the table's count and would run past their
    // end if the table were longer.
    ASSERT_EQ(g_BuiltinTable.count, static_cast<int32_t>(std::size(rows)));
    for (int32_t i = 0; i < g_BuiltinTable.count; ++i) {
        // Compares the characters; the two name pointers are different objects.
        EXPECT_STREQ(g_BuiltinTable.entries[i].name, rows[i].name) << i;
        EXPECT_EQ(g_BuiltinTable.entries[i].argumentCount, rows[i].count) << rows[i].name;
    }
}

// Walks through the three outcomes in order: no room, a room without a world, and a room that
// already has one. The scale left by each call is what the next part starts from.
TEST_F(PhysicsBuiltinsTest, WorldCreateMakesOrRescalesTheRoomsWorld) {
    {
        RoomAway away;
        EXPECT_EQ(Raised(nullptr, "physics_world_create", {0.1}), kPhysicsNoRoom);
    }
    // Both are globals that the test changes, so they are kept here and put back at the end for
    // the tests that follow.
    const bool v2 = GameDataV2;
    const double fixed = GameTimer.fixedRate;
    // The fixture comes with a world. It is deleted and the pointer cleared, so that the call sees
    // a room without one and makes a new world instead of rescaling.
    delete room_.m_physicsWorld;
    room_.m_physicsWorld = nullptr;
    room_.m_speed = 45;
    // Selects where the update speed comes from: the room's speed when false, the game timer's
    // rate when true. 45 and 75 are different on purpose, so each expectation can be met by one
    // source only.
    GameDataV2 = false;
    EXPECT_EQ(Raised(nullptr, "physics_world_create", {0.5}), "");
    ASSERT_NE(room_.m_physicsWorld, nullptr);
    EXPECT_EQ(World().GetScale(), 0.5f);
    EXPECT_EQ(World().GetUpdateSpeed(), 45) << "the room's speed";

    // In game-speed mode the rate is the game's; an existing world keeps its bodies in world units.
    GameDataV2 = true;
    GameTimer.SetFPS(75);
    CPhysicsWorld* before = room_.m_physicsWorld;
    // At the scale of 0.5 the pixels (100, 60) become (50, 30). The position is copied, so it can
    // be compared after the scale has changed.
    CInstance* ball = WithBody(kBall, 100001, 100, 60);
    const b2Vec2 at = ball->m_physicsBody->m_body->GetPosition();
    EXPECT_EQ(at, b2Vec2(50, 30));
    EXPECT_EQ(Raised(nullptr, "physics_world_create", {0.25}), "");
    // The same object as before: the call rescales the world in place, so the bodies and the
    // pointers held to them stay valid.
    EXPECT_EQ(room_.m_physicsWorld, before);
    EXPECT_EQ(World().GetScale(), 0.25f);
    EXPECT_EQ(World().GetUpdateSpeed(), 75);
    // Only the factor changes. The same world position of 50 stood for 100 pixels and now stands
    // for 200.
    EXPECT_EQ(ball->m_physicsBody->m_body->GetPosition(), at);
    // Later conversions take the new scale: 8 pixels are now 2 world units.
    Call(ball, "physics_mass_properties", {1, 8, 0, 0});
    EXPECT_EQ(ball->m_physicsBody->m_body->GetLocalCenter(), b2Vec2(2, 0));

    // A scale every conversion would divide by zero or by nothing refuses, the world unchanged.
    for (const double scale : {0.0, -1.0, double(kNaN), double(kInf)}) {
        SCOPED_TRACE(scale);
        // Zero and -1 fail the second half of the check, NaN and infinity the first.
        EXPECT_EQ(Raised(nullptr, "physics_world_create", {scale}), "Finite(scale) && scale > 0 ");
        EXPECT_EQ(World().GetScale(), 0.25f);
    }
    // Back to the values read at the start.
    GameDataV2 = v2;
    GameTimer.SetFPS(fixed);
}

// First the messages with the room or its world away, then the effect of each setter. The speed
// loop at the end relies on the gravity and the cleared pause set before it.
TEST_F(PhysicsBuiltinsTest, WorldMembersNeedTheRoomAndItsWorld) {
    // Two texts, since the members do not all look for the same thing first: three name the
    // missing room, while the debug draw and the pause give the same message in both situations.
    struct Case {
        const char* name;
        Args args;
        const char* without_room;
        const char* without_world;
    };
    const Case cases[] = {
        {"physics_world_gravity", {1, 2}, kPhysicsNoRoom, kPhysicsNoWorld},
        {"physics_world_update_speed", {30}, kPhysicsNoRoom, kPhysicsNoWorld},
        {"physics_world_update_iterations", {4}, kPhysicsNoRoom, kPhysicsNoWorld},
        {"physics_world_draw_debug", {0}, kPhysicsNoWorld, kPhysicsNoWorld},
        {"physics_pause_enable", {1}, kPhysicsPauseWithoutWorld, kPhysicsPauseWithoutWorld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Limited to this block, so the room is back when only its world is taken away below.
            RoomAway away;
            EXPECT_EQ(Raised(nullptr, c.name, c.args), c.without_room);
        }
        WorldAway away(room_);
        EXPECT_EQ(Raised(nullptr, c.name, c.args), c.without_world);
        bool reported = false;
        EXPECT_TRUE(std::isnan(Call(nullptr, c.name, c.args, &reported))) << "no result";
        EXPECT_TRUE(reported);
    }

    EXPECT_EQ(Raised(nullptr, "physics_world_gravity", {3, -4}), "");
    // Gravity is given in world units. With the scale applied it would be (0.3, -0.4).
    EXPECT_EQ(World().GetGravity(), b2Vec2(3, -4)) << "unscaled";
    EXPECT_EQ(Raised(nullptr, "physics_world_update_iterations", {4}), "");
    EXPECT_EQ(World().GetIterations(), 4);
    // The pause ends up off again; otherwise the world standing still further down could be the
    // work of the pause and not of the speed.
    EXPECT_EQ(Raised(nullptr, "physics_pause_enable", {1}), "");
    EXPECT_TRUE(World().m_paused);
    EXPECT_EQ(Raised(nullptr, "physics_pause_enable", {0}), "");
    EXPECT_FALSE(World().m_paused);
    EXPECT_EQ(Raised(nullptr, "physics_world_update_speed", {30}), "");
    EXPECT_EQ(World().GetUpdateSpeed(), 30);

    // An update speed of 0 or less leaves the step nothing to do.
    CInstance* ball = WithBody(kBall, 100001, 100, 100);
    for (const double speed : {0.0, -5.0}) {
        EXPECT_EQ(Raised(nullptr, "physics_world_update_speed", {speed}), "");
        // Gravity is still (3, -4), so a step that did run would give the ball a velocity. Exact
        // equality therefore shows that nothing was stepped.
        World().PhysicsWorldUpdate(60, false);
        EXPECT_EQ(ball->m_physicsBody->m_body->GetPosition(), b2Vec2(10, 10));
        EXPECT_EQ(ball->m_physicsBody->m_body->GetLinearVelocity(), b2Vec2(0, 0));
    }
}

// 99 is never handed out here, so each member has to fail at the lookup. The numbering of the ids
// is checked afterwards.
TEST_F(PhysicsBuiltinsTest, FixtureMembersReportAFixtureTheTableDoesNotHold) {
    const double missing = 99;
    struct Case {
        const char* name;
        Args args;
        // What the call leaves when errors are suppressed: the setters give no result, which reads
        // as NaN, and the two binds give -1.
        double failure_result;  // NaN: none
    };
    const Case cases[] = {
        {"physics_fixture_set_kinematic", {missing}, kNaN},
        {"physics_fixture_set_awake", {missing, 1}, kNaN},
        {"physics_fixture_set_density", {missing, 1}, kNaN},
        {"physics_fixture_set_restitution", {missing, 1}, kNaN},
        {"physics_fixture_set_friction", {missing, 1}, kNaN},
        {"physics_fixture_set_collision_group", {missing, 1}, kNaN},
        {"physics_fixture_set_sensor", {missing, 1}, kNaN},
        {"physics_fixture_set_linear_damping", {missing, 1}, kNaN},
        {"physics_fixture_set_angular_damping", {missing, 1}, kNaN},
        {"physics_fixture_set_circle_shape", {missing, 1}, kNaN},
        {"physics_fixture_set_box_shape", {missing, 1, 1}, kNaN},
        {"physics_fixture_set_edge_shape", {missing, 0, 0, 1, 1}, kNaN},
        {"physics_fixture_set_polygon_shape", {missing}, kNaN},
        {"physics_fixture_set_chain_shape", {missing, 1}, kNaN},
        {"physics_fixture_add_point", {missing, 1, 1}, kNaN},
        {"physics_fixture_bind", {missing, -1}, -1},
        {"physics_fixture_bind_ext", {missing, -1, 4, 4}, -1},
    };
    // The caller is a live instance without a body, so the fixture is the only thing missing for
    // the binds.
    CInstance* ball = Make(kBall, 100001, 10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Raised(ball, c.name, c.args), kPhysicsNoFixture);
        bool reported = false;
        const double result = Call(ball, c.name, c.args, &reported);
        EXPECT_TRUE(reported);
        // NaN marks the rows without a result and cannot be compared with EXPECT_EQ.
        if (std::isnan(c.failure_result))
            EXPECT_TRUE(std::isnan(result));
        else
            EXPECT_EQ(result, c.failure_result);
    }
    // The failed binds did not get as far as making a body for the caller.
    EXPECT_EQ(ball->m_physicsBody, nullptr);
    EXPECT_EQ(Raised(ball, "physics_fixture_delete", {missing}), "") << "a missing id is ignored";

    // Ids count from 1 and a deleted one is gone for good.
    EXPECT_EQ(Call(nullptr, "physics_fixture_create", {}), 1);
    EXPECT_EQ(Call(nullptr, "physics_fixture_create", {}), 2);
    EXPECT_EQ(Raised(nullptr, "physics_fixture_delete", {1}), "");
    EXPECT_EQ(PhysicsFixture_Find(1), nullptr);
    EXPECT_EQ(Raised(nullptr, "physics_fixture_set_density", {1, 1}), kPhysicsNoFixture);
    // Two ids were given and the first deleted, yet the next is 3: a script that still holds id 1
    // gets the error and never another fixture.
    EXPECT_EQ(Call(nullptr, "physics_fixture_create", {}), 3);
}

// The setters only write to the definition; nothing is sent to the library until a bind. That is
// why a density of -1 can be stored here.
TEST_F(PhysicsBuiltinsTest, FixtureSettersStoreTheirValues) {
    const auto id = static_cast<int32_t>(Call(nullptr, "physics_fixture_create", {}));
    // Refers to the definition inside the table, so the lambdas below see each write as it
    // happens.
    const CPhysicsFixture& f = *PhysicsFixture_Find(id);
    const double d = id;
    // The lambda reads the field when the row is checked. A plain value in the row would have been
    // taken before the setter ran.
    const struct {
        const char* name;
        double value;
        std::function<double()> stored;
        double expected;
    } cases[] = {
        {"physics_fixture_set_density", 2.5, [&] { return f.m_density; }, 2.5},
        {"physics_fixture_set_restitution", 0.75, [&] { return f.m_restitution; }, 0.75},
        {"physics_fixture_set_friction", 0.5, [&] { return f.m_friction; }, 0.5},
        {"physics_fixture_set_friction", -1, [&] { return f.m_friction; }, 0},
        {"physics_fixture_set_collision_group", -3, [&] { return f.m_groupIndex; }, -3},
        {"physics_fixture_set_collision_group", 40000, [&] { return f.m_groupIndex; }, -25536},
        {"physics_fixture_set_sensor", 1, [&] { return f.m_sensor; }, 1},
        {"physics_fixture_set_awake", 0, [&] { return f.m_awake; }, 0},
        {"physics_fixture_set_linear_damping", 0.25, [&] { return f.m_linearDamping; }, 0.25},
        {"physics_fixture_set_angular_damping", 0.125, [&] { return f.m_angularDamping; }, 0.125},
        // Stored as given: the bind refuses what the library would not take.
        {"physics_fixture_set_density", -1, [&] { return f.m_density; }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        // Starts true, so the call has to clear it.
        bool reported = true;
        EXPECT_TRUE(std::isnan(Call(nullptr, c.name, {d, c.value}, &reported)));
        EXPECT_FALSE(reported);
        // Exact comparison works because the fractions used are sums of powers of two and survive
        // as floats. Two rows change the value: a friction of -1 is stored as 0, and group 40000
        // wraps in 16 bits to 40000 - 65536 = -25536.
        EXPECT_EQ(c.stored(), c.expected);
    }
    EXPECT_FALSE(f.m_kinematic);
    // Takes no value besides the id: it can turn the flag on but not off.
    EXPECT_EQ(Raised(nullptr, "physics_fixture_set_kinematic", {d}), "");
    EXPECT_TRUE(f.m_kinematic);
}

// One definition is taken through every shape in turn, each setter replacing the shape before it.
// Each shape pointer is fetched after its setter and not used beyond the next one.
TEST_F(PhysicsBuiltinsTest, ShapeSettersTakePixelsTimesTheScale) {
    const auto id = static_cast<int32_t>(Call(nullptr, "physics_fixture_create", {}));
    const double d = id;
    const CPhysicsFixture& f = *PhysicsFixture_Find(id);

    EXPECT_EQ(Raised(nullptr, "physics_fixture_set_circle_shape", {d, 20}), "");
    // The kind is asserted before each static_cast, which does no check of its own.
    ASSERT_EQ(f.ShapeKind(), b2Shape::e_circle);
    EXPECT_FLOAT_EQ(f.Shape()->m_radius, 2);

    EXPECT_EQ(Raised(nullptr, "physics_fixture_set_box_shape", {d, 10, 5}), "");
    ASSERT_EQ(f.ShapeKind(), b2Shape::e_polygon);
    const auto* box = static_cast<const b2PolygonShape*>(f.Shape());
    ASSERT_EQ(box->m_count, 4);
    // The arguments are half sizes. The library lists a box's corners from the lower left round,
    // so corner 2 is (+half width, +half height) = (1, 0.5).
    EXPECT_FLOAT_EQ(box->m_vertices[2].x, 1);
    EXPECT_FLOAT_EQ(box->m_vertices[2].y, 0.5f);

    EXPECT_EQ(Raised(nullptr, "physics_fixture_set_edge_shape", {d, 0, 10, 30, 40}), "");
    ASSERT_EQ(f.ShapeKind(), b2Shape::e_edge);
    const auto* edge = static_cast<const b2EdgeShape*>(f.Shape());
    // The end points (0, 10) and (30, 40) in pixels become (0, 1) and (3, 4).
    EXPECT_FLOAT_EQ(edge->m_vertex1.y, 1);
    EXPECT_FLOAT_EQ(edge->m_vertex2.x, 3);
    EXPECT_FLOAT_EQ(edge->m_vertex2.y, 4);

    // Starts the polygon without points; they are added one at a time, each scaled by the call
    // that adds it.
    EXPECT_EQ(Raised(nullptr, "physics_fixture_set_polygon_shape", {d}), "");
    for (const auto& [x, y] : {std::pair{0, 0}, {20, 0}, {20, 10}}) {
        EXPECT_EQ(Raised(nullptr, "physics_fixture_add_point", {d, double(x), double(y)}), "");
    }
    ASSERT_EQ(f.m_pointCount, 3);
    EXPECT_FLOAT_EQ(f.Points()[1].x, 2);
    EXPECT_FLOAT_EQ(f.Points()[2].y, 1);
    // The second argument closes the chain into a loop.
    EXPECT_EQ(Raised(nullptr, "physics_fixture_set_chain_shape", {d, 1}), "");
    EXPECT_TRUE(f.m_loop);
    EXPECT_EQ(f.ShapeKind(), b2Shape::e_chain);

    // The setters that scale need the world; polygon and chain do not.
    {
        WorldAway away(room_);
        for (const auto& [name, args] :
             std::vector<std::pair<const char*, Args>>{{"physics_fixture_set_circle_shape", {d, 1}},
                                                       {"physics_fixture_set_box_shape", {d, 1, 1}},
                                                       {"physics_fixture_set_edge_shape", {d, 0, 0, 1, 1}},
                                                       {"physics_fixture_add_point", {d, 1, 1}}}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(Raised(nullptr, name, args), kPhysicsNoWorld);
        }
        EXPECT_EQ(f.ShapeKind(), b2Shape::e_chain) << "unchanged";
        // Also gives the definition an empty polygon again, which the count up to 8 points further
        // down starts from.
        EXPECT_EQ(Raised(nullptr, "physics_fixture_set_polygon_shape", {d}), "");
    }

    // A point AddPoint refuses without naming why gets the bad-point message: a ninth polygon point,
    // a point on a circle.
    for (int i = 0; i < 8; ++i) {
        // Eight points on a circle of 50 pixels fill the polygon to its limit, so the ninth is
        // refused for its number alone.
        const double a = i * 2 * 3.14159265 / 8;
        EXPECT_EQ(Raised(nullptr, "physics_fixture_add_point", {d, 50 * std::cos(a), 50 * std::sin(a)}), "")
            << i;
    }
    EXPECT_EQ(Raised(nullptr, "physics_fixture_add_point", {d, 1, 1}), kPhysicsBadPoint);
    // The refused point was not stored.
    EXPECT_EQ(f.m_pointCount, 8);
    Call(nullptr, "physics_fixture_set_circle_shape", {d, 4});
    EXPECT_EQ(Raised(nullptr, "physics_fixture_add_point", {d, 1, 1}), kPhysicsBadPoint);
    // One that AddPoint names itself is reported once, in its own words.
    const auto bare = static_cast<double>(Call(nullptr, "physics_fixture_create", {}));
    // A definition without a shape is a different failure from a full or unsuitable one, and the
    // general bad-point message is not raised on top of it.
    EXPECT_EQ(Raised(nullptr, "physics_fixture_add_point", {bare, 1, 1}),
              "physics_fixture_add_point called without shape having been set");
}

// The binds build on each other. Each body numbers its fixtures from 0, so a result tells how many
// were bound to that body before, and the expected numbers hold only in this order.
TEST_F(PhysicsBuiltinsTest, BindDesignatesInstancesThroughTheIterator) {
    CInstance* a = Make(kBall, 100001, 10, 10);
    CInstance* b = Make(kBall, 100002, 40, 10);
    CInstance* gone = Make(kBall, 100003, 70, 10);
    // The two flags are set by hand, so the instances are still there for the iterator to find and
    // have to be skipped because of the flags.
    gone->m_instanceFlags |= kInstanceDeleted;
    CInstance* asleep = Make(kBall, 100004, 100, 10);
    asleep->m_instanceFlags |= kInstanceFlagDeactivated;
    CInstance* wall = Make(kWall, 100010, 10, 80);
    const double box = BoxFixture();

    // An object index: each of its live instances, the last bind's per-body id as the result.
    EXPECT_EQ(Call(a, "physics_fixture_bind", {box, double(kBall)}), 0);
    // Asserts, since both bodies are dereferenced further down.
    ASSERT_NE(a->m_physicsBody, nullptr);
    ASSERT_NE(b->m_physicsBody, nullptr);
    EXPECT_EQ(gone->m_physicsBody, nullptr);
    EXPECT_EQ(asleep->m_physicsBody, nullptr);
    EXPECT_EQ(wall->m_physicsBody, nullptr);
    // One body each for a and b. The instances passed over did not get one.
    EXPECT_EQ(World().GetWorld()->GetBodyCount(), 2);

    struct Case {
        const char* what;
        double target;
        // Null where the target names no instance to bind. Such a row also expects that no body is
        // added to the world.
        CInstance* bound;
        double result;
    };
    // a already holds fixture 0 from the object bind, so self gives 1 and other gives 2. The wall
    // gets its first fixture and gives 0.
    const Case cases[] = {
        {"an instance id", 100010, wall, 0},
        {"self", -1, a, 1},
        {"other is the caller itself", -2, a, 2},
        {"a deleted instance's id", 100003, nullptr, -1},
        {"an object with no instances", 7, nullptr, -1},
        {"the global object", -5, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t before = World().GetWorld()->GetBodyCount();
        bool reported = true;
        EXPECT_EQ(Call(a, "physics_fixture_bind", {box, c.target}, &reported), c.result);
        // A target that matches nothing gives -1 without a message, unlike a missing fixture or a
        // missing world.
        EXPECT_FALSE(reported);
        if (!c.bound) {
            EXPECT_EQ(World().GetWorld()->GetBodyCount(), before);
        }
    }
    // All: every live instance gains one more fixture; the result is the last one's.
    const double all = Call(a, "physics_fixture_bind", {box, -3});
    CInstance* last = nullptr;
    // Finds the last live instance along the room's chain, the order the expected result follows.
    for (CInstance* i = room_.m_active.first; i; i = i->m_roomNext)
        if (!(i->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated))) last = i;
    ASSERT_NE(last, nullptr);
    // The counter holds the next number to give, so the last one given is one less.
    EXPECT_EQ(all, last->m_physicsBody->m_nextFixtureId - 1);
    // a was bound by object, self, other and all, numbers 0 to 3; b only by object and all, 0 and
    // 1.
    EXPECT_EQ(a->m_physicsBody->m_nextFixtureId, 4);
    EXPECT_EQ(b->m_physicsBody->m_nextFixtureId, 2);
    EXPECT_EQ(gone->m_physicsBody, nullptr);

    // The pixel offsets move the shape, not the body.
    CInstance* c = Make(kWall, 100011, 200, 200);
    EXPECT_EQ(Call(c, "physics_fixture_bind_ext", {box, -1, 20, -10}), 0);
    const b2Body* body = c->m_physicsBody->m_body;
    // The instance stands at (200, 200) pixels, which is (20, 20), and the offset does not show in
    // the body's position.
    EXPECT_EQ(body->GetPosition(), b2Vec2(20, 20));
    const auto* moved = static_cast<const b2PolygonShape*>(body->GetFixtureList()->GetShape());
    // The offset (20, -10) becomes (2, -1) in the shape's own coordinates, where a box bound
    // without an offset has its centre at 0.
    EXPECT_NEAR(moved->m_centroid.x, 2, 1e-5);
    EXPECT_NEAR(moved->m_centroid.y, -1, 1e-5);

    // Without a world: the message and -1.
    WorldAway away(room_);
    // The bind members have a text of their own for this, not the common one that the setters use.
    EXPECT_EQ(Raised(a, "physics_fixture_bind", {box, -1}), kPhysicsBindWithoutWorld);
    EXPECT_EQ(Raised(a, "physics_fixture_bind_ext", {box, -1, 0, 0}), kPhysicsBindWithoutWorld);
    bool reported = false;
    EXPECT_EQ(Call(a, "physics_fixture_bind", {box, -1}, &reported), -1);
    EXPECT_TRUE(reported);
    EXPECT_EQ(Call(a, "physics_fixture_bind_ext", {box, -1, 0, 0}), -1);
}

// Each row is called by an instance without a body, by no caller, by a body without the world and
// at last with everything in place. The first two have the world present, so the message can only
// be about the body.
TEST_F(PhysicsBuiltinsTest, BodyMembersNeedABodyThenTheWorld) {
    struct Case {
        const char* name;
        Args args;
        // There are three kinds of failure result: none for the forces and the mass, -1 for the
        // three getters, and 0 for the overlap test and the three fixture setters.
        double failure_result;  // NaN: none
        // Cannot be told from the arguments: the angular impulse has no point to scale and still
        // needs the world, while the torque does not.
        bool needs_world;
    };
    const Case cases[] = {
        {"physics_apply_force", {0, 0, 1, 1}, kNaN, true},
        {"physics_apply_impulse", {0, 0, 1, 1}, kNaN, true},
        {"physics_apply_angular_impulse", {1}, kNaN, true},
        {"physics_apply_local_force", {0, 0, 1, 1}, kNaN, true},
        {"physics_apply_local_impulse", {0, 0, 1, 1}, kNaN, true},
        {"physics_apply_torque", {1}, kNaN, false},
        {"physics_mass_properties", {1, 0, 0, 0}, kNaN, true},
        {"physics_test_overlap", {0, 0, 0, -1}, 0, true},
        {"physics_get_friction", {0}, -1, false},
        {"physics_get_density", {0}, -1, false},
        {"physics_get_restitution", {0}, -1, false},
        {"physics_set_friction", {0, 1}, 0, false},
        {"physics_set_density", {0, 1}, 0, false},
        {"physics_set_restitution", {0, 1}, 0, false},
    };
    CInstance* bare = Make(kBall, 100001, 10, 10);
    CInstance* ball = WithBody(kBall, 100002, 50, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Raised(bare, c.name, c.args), kPhysicsNoBody);
        EXPECT_EQ(Raised(nullptr, c.name, c.args), kPhysicsNoBody) << "no caller";
        bool reported = false;
        const double result = Call(bare, c.name, c.args, &reported);
        EXPECT_TRUE(reported);
        if (std::isnan(c.failure_result))
            EXPECT_TRUE(std::isnan(result));
        else
            EXPECT_EQ(result, c.failure_result);
        {
            // The body is there; the room's world is not.
            WorldAway away(room_);
            EXPECT_EQ(Raised(ball, c.name, c.args), c.needs_world ? kPhysicsNoWorld : "");
        }
        EXPECT_EQ(Raised(ball, c.name, c.args), "");
    }
    EXPECT_EQ(bare->m_physicsBody, nullptr);

    // The torque reached the body without the room's world pointer: it turns in the next step.
    ball->m_physicsBody->m_body->SetAngularVelocity(0);
    {
        // Ends before the step below, which goes through World() and needs the pointer back.
        WorldAway away(room_);
        EXPECT_EQ(Raised(ball, "physics_apply_torque", {50}), "");
    }
    // Steps the library's world directly. A torque only gathers on the body until a step turns it
    // into angular velocity, so before this line there would be nothing to see.
    World().GetWorld()->Step(1 / 60.0f, 1, 1);
    EXPECT_GT(ball->m_physicsBody->m_body->GetAngularVelocity(), 0);

    // The debug drawing and the fixture removal report as their rows say; a caller without a body
    // draws nothing.
    EXPECT_EQ(Raised(bare, "physics_draw_debug", {}), "");
    {
        RoomAway away;
        // Without a room the members give the same texts as without a world, as the lines after
        // this block show.
        EXPECT_EQ(Raised(ball, "physics_draw_debug", {}), kPhysicsNoWorld);
        EXPECT_EQ(Raised(ball, "physics_remove_fixture", {-1, 0}), kPhysicsBindWithoutWorld);
    }
    WorldAway away(room_);
    EXPECT_EQ(Raised(ball, "physics_draw_debug", {}), kPhysicsNoWorld);
    EXPECT_EQ(Raised(ball, "physics_remove_fixture", {-1, 0}), kPhysicsBindWithoutWorld);
    EXPECT_EQ(Call(ball, "physics_remove_fixture", {-1, 0}), -1);
    // The refused removal left the body's fixture alone.
    EXPECT_NE(ball->m_physicsBody->GetFixture(0), nullptr);
}

// The expected velocities are not worked out by hand: the same push is given to a second body
// straight through the library, in world units, and the two are compared.
TEST_F(PhysicsBuiltinsTest, ForcesImpulsesAndMassTakeTheirPointsInPixels) {
    CInstance* ball = WithBody(kBall, 100001, 100, 100);
    b2Body* body = ball->m_physicsBody->m_body;
    // A twin in the same library world, pushed directly with world units.
    b2BodyDef def;
    def.type = b2_dynamicBody;
    // The pushes act at points of the world, so the twin has to stand at the same position for
    // them to turn both bodies alike.
    def.position = body->GetPosition();
    b2Body* twin = World().GetWorld()->CreateBody(&def);
    b2PolygonShape box;
    // The twin needs the same box and density as the ball, 8 pixels or 0.8 units to each side,
    // since equal pushes give equal velocities only with equal mass and inertia.
    box.SetAsBox(0.8f, 0.8f);
    twin->CreateFixture(&box, 1);
    // Gravity is switched off for both, so that the step further down adds nothing besides the
    // forces.
    twin->SetGravityScale(0);
    body->SetGravityScale(0);

    Call(ball, "physics_apply_impulse", {110, 100, 0, 3});
    // The point (110, 100) becomes (11, 10), one unit to the right of the centre. The impulse (0,
    // 3) is not scaled.
    twin->ApplyLinearImpulse(b2Vec2(0, 3), b2Vec2(11, 10), true);
    EXPECT_EQ(body->GetLinearVelocity(), twin->GetLinearVelocity());
    EXPECT_EQ(body->GetAngularVelocity(), twin->GetAngularVelocity());
    // Both spins would also be equal at 0, which would say nothing about the point; this rules
    // that out.
    EXPECT_NE(body->GetAngularVelocity(), 0) << "off the centre";

    Call(ball, "physics_apply_local_impulse", {0, 5, 2, 0});
    // The local members take the point and the direction in the body's frame. The library call
    // wants both in the world, so they are converted for the twin, with the point (0, 5) scaled to
    // (0, 0.5).
    twin->ApplyLinearImpulse(twin->GetWorldVector(b2Vec2(2, 0)), twin->GetWorldPoint(b2Vec2(0, 0.5f)), true);
    EXPECT_EQ(body->GetLinearVelocity(), twin->GetLinearVelocity());
    EXPECT_EQ(body->GetAngularVelocity(), twin->GetAngularVelocity());

    Call(ball, "physics_apply_force", {90, 100, 4, 0});
    twin->ApplyForce(b2Vec2(4, 0), b2Vec2(9, 10), true);
    Call(ball, "physics_apply_local_force", {-5, 0, 0, 1});
    twin->ApplyForce(twin->GetWorldVector(b2Vec2(0, 1)), twin->GetWorldPoint(b2Vec2(-0.5f, 0)), true);
    Call(ball, "physics_apply_angular_impulse", {0.5});
    twin->ApplyAngularImpulse(0.5f, true);
    // An impulse changes the velocity at once, but a force is only gathered until the next step.
    // The velocities are therefore compared after it.
    World().GetWorld()->Step(1 / 60.0f, 8, 3);
    EXPECT_EQ(body->GetLinearVelocity(), twin->GetLinearVelocity());
    EXPECT_EQ(body->GetAngularVelocity(), twin->GetAngularVelocity());

    Call(ball, "physics_mass_properties", {2, 10, -5, 9});
    EXPECT_FLOAT_EQ(body->GetMass(), 2);
    // The centre (10, -5) is scaled to (1, -0.5); the mass and the inertia are not.
    EXPECT_EQ(body->GetLocalCenter(), b2Vec2(1, -0.5f));
    // The library counts the inertia about the body's origin on the way in and out. Internally it
    // keeps 9 - 2 * (1 + 0.25) = 6.5 about the centre of mass, and the getter adds the 2.5 again.
    EXPECT_FLOAT_EQ(body->GetInertia(), 9);
}

// The built-in tries a position and an angle for the caller without moving it for good: the rows
// that test the caller against itself depend on its body still being at (100, 100) after the
// trials elsewhere.
TEST_F(PhysicsBuiltinsTest, TestOverlapTurnsTheCallerAndStopsAtTheFirstHit) {
    // The ball's box sits 40 pixels to the right of its origin; a wall 40 pixels below the origin.
    CInstance* ball = Make(kBall, 100001, 100, 100);
    const auto off = static_cast<double>(Call(nullptr, "physics_fixture_create", {}));
    Call(nullptr, "physics_fixture_set_box_shape", {off, 8, 8});
    Call(nullptr, "physics_fixture_set_density", {off, 1});
    // The offset makes the angle matter. A box centred on the origin would cover nearly the same
    // place at each of the angles tried.
    EXPECT_EQ(Call(ball, "physics_fixture_bind_ext", {off, -1, 40, 0}), 0);
    WithBody(kWall, 100010, 100, 140, 0);
    WithBody(kWall, 100011, 400, 400, 0);

    struct Case {
        const char* what;
        Args args;
        double result;
    };
    // The arguments are x, y, angle and target. From (100, 100) the box is centred at (140, 100)
    // for 0, (100, 140) for +90, where the near wall is, (100, 60) for -90 and (60, 100) for 180.
    // From (360, 400) it lands on (400, 400), the far wall.
    const Case cases[] = {
        {"where it stands: the box is right of the origin, no wall", {100, 100, 0, double(kWall)}, 0},
        {"turned +90: the box swings below, onto the first wall", {100, 100, 90, double(kWall)}, 1},
        {"turned -90: above, nothing there", {100, 100, -90, double(kWall)}, 0},
        {"moved onto the far wall", {360, 400, 0, 100011}, 1},
        {"the near wall's id is not there", {360, 400, 0, 100010}, 0},
        {"-1 tests the caller against itself where it stands", {100, 100, 0, -1}, 1},
        {"-1 turned away from itself", {100, 100, 180, -1}, 0},
        {"all instances", {100, 100, 90, -3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool reported = true;
        EXPECT_EQ(Call(ball, "physics_test_overlap", c.args, &reported), c.result);
        EXPECT_FALSE(reported);
    }
}

// The ball carries fixture 0 from WithBody and gets fixture 1 with other values, so the getters
// show that the number selects the right one.
TEST_F(PhysicsBuiltinsTest, RemoveFixtureAndTheFixtureValuesOfABody) {
    CInstance* ball = WithBody(kBall, 100001, 100, 100);
    CInstance* bare = Make(kWall, 100010, 10, 10);
    // A density of 2, against the 1 that the ball's first fixture has.
    const double box = BoxFixture(2);
    Call(nullptr, "physics_fixture_set_friction", {box, 0.4});
    Call(nullptr, "physics_fixture_set_restitution", {box, 0.6});
    // The second fixture on this body, hence number 1.
    EXPECT_EQ(Call(ball, "physics_fixture_bind", {box, -1}), 1);

    struct Get {
        const char* name;
        double number, value;
    };
    // A number the body does not hold, such as 5 or -1, reads as 0. The getters' failure result of
    // -1 is kept for a caller without a body.
    for (const Get& g : {Get{"physics_get_density", 1, 2}, Get{"physics_get_friction", 1, 0.4f},
                         Get{"physics_get_restitution", 1, 0.6f}, Get{"physics_get_density", 0, 1},
                         Get{"physics_get_friction", 5, 0}, Get{"physics_get_density", -1, 0}}) {
        SCOPED_TRACE(std::string(g.name) + " " + std::to_string(g.number));
        EXPECT_FLOAT_EQ(Call(ball, g.name, {g.number}), g.value);
    }
    EXPECT_EQ(Call(ball, "physics_set_friction", {1, -1}), 0);
    EXPECT_EQ(Call(ball, "physics_get_friction", {1}), 0) << "below 0 stored as 0";
    EXPECT_EQ(Call(ball, "physics_set_restitution", {1, 0.25}), 0);
    EXPECT_FLOAT_EQ(Call(ball, "physics_get_restitution", {1}), 0.25f);
    // Taken before the density is raised from 2 to 4, which has to make the body heavier without a
    // separate call.
    const float mass = ball->m_physicsBody->m_body->GetMass();
    EXPECT_EQ(Call(ball, "physics_set_density", {1, 4}), 0);
    EXPECT_FLOAT_EQ(Call(ball, "physics_get_density", {1}), 4);
    EXPECT_GT(ball->m_physicsBody->m_body->GetMass(), mass) << "the mass follows the density";
    EXPECT_EQ(Call(ball, "physics_set_density", {7, 4}), 0) << "a number the body lacks is ignored";

    struct Remove {
        const char* what;
        // The result tells three outcomes apart: 1 for a fixture removed, 0 for a body that lacks
        // the number and -1 when no instance with a body was found.
        double target, number, result;
    };
    // The rows run in order: the second repeats the first and finds number 1 gone, and the last
    // takes away fixture 0, the only one left.
    for (const Remove& r : {Remove{"a fixture the body holds", -1, 1, 1}, Remove{"gone now", -1, 1, 0},
                            Remove{"an instance without a body", 100010, 0, -1},
                            Remove{"an object without bodies", double(kWall), 0, -1},
                            Remove{"the object: the last instance with a body", double(kBall), 0, 1}}) {
        SCOPED_TRACE(r.what);
        bool reported = true;
        EXPECT_EQ(Call(ball, "physics_remove_fixture", {r.target, r.number}, &reported), r.result);
        EXPECT_FALSE(reported);
    }
    // The body itself stays, now without a fixture.
    EXPECT_EQ(ball->m_physicsBody->m_body->GetFixtureList(), nullptr);
    EXPECT_EQ(bare->m_physicsBody, nullptr);
}

// Inputs the library would assert on, through the built-ins: the engine's handler raises the
// failed check as a script error, the guarded call is skipped and the game goes on.
TEST_F(PhysicsBuiltinsTest, RefusedInputsAreReportedAndSkipped) {
    CInstance* ball = WithBody(kBall, 100001, 100, 100);
    // The state each refused call has to leave as it was. No step runs inside the loop, so exact
    // comparison holds until the end of it.
    const b2Vec2 velocity = ball->m_physicsBody->m_body->GetLinearVelocity();
    const float mass = ball->m_physicsBody->m_body->GetMass();
    struct Case {
        const char* what;
        // Runs for each row before its arguments are made and returns the number that args
        // receives, a fresh fixture for the binds. Rows without a fixture return 0 and ignore it.
        std::function<double(PhysicsBuiltinsTest*, CInstance*)> prepare;  // a fixture id where one is used
        const char* name;
        std::function<Args(double)> args;
        // The text of the check that should fail. Null where only the presence of a message is
        // expected.
        const char* expression;
    };
    const auto fixture = [](double density, const char* setter, double value) {
        // Captures by value, because the returned function outlives this call and its parameters.
        // A null setter leaves the fixture with just the given density.
        return [=](PhysicsBuiltinsTest* t, CInstance*) {
            const double id = t->BoxFixture(density);
            if (setter) t->Call(nullptr, setter, {id, value});
            return id;
        };
    };
    const auto none = [](PhysicsBuiltinsTest*, CInstance*) { return 0.0; };
    // Binds the prepared fixture to the caller itself.
    const auto bind = [](double id) { return Args{id, -1}; };
    // The fixture rows store a bad value first, which the setters accept, and expect the refusal
    // at the bind. The others pass the bad number straight to the member that checks it.
    const Case cases[] = {
        {"a world scale of 0", none, "physics_world_create", [](double) { return Args{0}; },
         "Finite(scale) && scale > 0"},
        {"gravity not a number", none, "physics_world_gravity",
         [](double) {
             return Args{double(kNaN), 1};
         },
         "Finite(gx) && Finite(gy)"},
        {"a negative density", fixture(-1, nullptr, 0), "physics_fixture_bind", bind,
         "Finite(f.m_density) && f.m_density >= 0"},
        {"a friction not a number", fixture(1, "physics_fixture_set_friction", kNaN), "physics_fixture_bind",
         bind, "Finite(f.m_friction) && Finite(f.m_restitution)"},
        {"a negative linear damping", fixture(1, "physics_fixture_set_linear_damping", -1),
         "physics_fixture_bind", bind, "Finite(f.m_linearDamping) && f.m_linearDamping >= 0"},
        {"a negative angular damping", fixture(1, "physics_fixture_set_angular_damping", -2),
         "physics_fixture_bind", bind, "Finite(f.m_angularDamping) && f.m_angularDamping >= 0"},
        {"a box of no area",
         [](PhysicsBuiltinsTest* t, CInstance*) {
             const double id = t->BoxFixture();
             // Replaces the usable box from BoxFixture with one of zero half sizes.
             t->Call(nullptr, "physics_fixture_set_box_shape", {id, 0, 0});
             return id;
         },
         "physics_fixture_bind", bind, nullptr},
        {"an offset not a number", fixture(1, nullptr, 0), "physics_fixture_bind_ext",
         [](double id) {
             return Args{id, -1, double(kNaN), 0};
         },
         "Finite(theta) && Finite(offsetX) && Finite(offsetY)"},
        {"a force not a number", none, "physics_apply_force",
         [](double) {
             return Args{100, 100, double(kInf), 0};
         },
         "p.IsValid() && f.IsValid()"},
        {"an impulse at no point", none, "physics_apply_impulse",
         [](double) {
             return Args{double(kNaN), 100, 1, 0};
         },
         "p.IsValid() && i.IsValid()"},
        {"a torque not a number", none, "physics_apply_torque", [](double) { return Args{double(kNaN)}; },
         "Finite(torque)"},
        {"mass data not a number", none, "physics_mass_properties",
         [](double) {
             return Args{1, double(kNaN), 0, 1};
         },
         "Finite(mass) && data.center.IsValid() && Finite(inertia)"},
        {"a density not a number on the body", none, "physics_set_density",
         [](double) {
             return Args{0, double(kNaN)};
         },
         "Finite(value) && value >= 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted anew for each row, before anything is called.
        const int32_t bodies = World().GetWorld()->GetBodyCount();
        const int32_t fixtures = ball->m_physicsBody->m_nextFixtureId;
        // The prepare step runs once; both calls below then use the same arguments.
        const Args args = c.args(c.prepare(this, ball));
        const std::string message = Raised(ball, c.name, args);
        if (c.expression)
            EXPECT_EQ(message, std::string(c.expression) + " ");
        else
            EXPECT_FALSE(message.empty());
        bool reported = false;
        // The second run of the refused input, now for the flag. The checks after it cover both
        // runs, so neither may have changed anything.
        Call(ball, c.name, args, &reported);
        EXPECT_TRUE(reported);
        EXPECT_EQ(World().GetWorld()->GetBodyCount(), bodies);
        // The counter grows with each bind, so an unchanged value means that no fixture was added
        // to the ball.
        EXPECT_EQ(ball->m_physicsBody->m_nextFixtureId, fixtures);
        EXPECT_EQ(ball->m_physicsBody->m_body->GetLinearVelocity(), velocity);
        EXPECT_EQ(ball->m_physicsBody->m_body->GetMass(), mass);
        EXPECT_EQ(World().GetScale(), 0.1f);
    }
    // The context text follows the expression.
    std::snprintf(Physics_AssertContext, sizeof Physics_AssertContext, "while %s", "testing");
    EXPECT_EQ(Raised(ball, "physics_world_create", {-1}), "Finite(scale) && scale > 0 while testing");
    // Installing the handler again clears the context, which would otherwise be added to the
    // messages of later checks.
    Physics_SetAssertHandler();
    EXPECT_EQ(Physics_AssertContext[0], '\0');
    // The game goes on: the world steps and the ball falls.
    World().PhysicsWorldUpdate(60, false);
    // y grows downwards, so a falling body has a positive y velocity.
    EXPECT_GT(ball->m_physicsBody->m_body->GetLinearVelocity().y, 0);
}

}  // namespace
