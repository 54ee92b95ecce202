// Bodies made by binding fixture definitions: the checks in front of the library's preconditions
// (a missed one ends this process inside the library), a category failure raised once the bind is
// complete, and offset mode.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/runtime_error.h"
#include "physics/physics_assert.h"
#include "physics/physics_fixture.h"
#include "physics_test_support.h"

namespace {

using physics_test::PhysicsTest;
using physics_test::Reported;

// Adds to the shared physics fixture what the bind tests need: an empty report list, an assert
// handler that does not outlast its test, and builders for fixture definitions.
class BindBodyTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // The list is shared between tests, so reports left by an earlier one would be counted
        // here.
        Reported().clear();
    }
    void TearDown() override {
        // The handler is a global. It is put back to null before the base class tears down, so
        // that nothing after this test calls into it.
        Physics_AssertHandler = nullptr;
        PhysicsTest::TearDown();
    }
    // A sound definition: a square of 0.8 by 0.8 around the origin, with its corners in
    // counter-clockwise order. The cases below spoil one thing about it.
    static CPhysicsFixture* Box() {
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetPolygonShape();
        for (const auto& [x, y] : {std::pair{-0.4f, -0.4f}, {0.4f, -0.4f}, {0.4f, 0.4f}, {-0.4f, 0.4f}})
            EXPECT_TRUE(f->AddPoint(x, y));
        f->m_density = 1;
        return f;
    }
    // The shape must be set first, as the points go into the shape being defined. What AddPoint
    // returns is not looked at, because the faults are meant to be met at the bind.
    static void Points(CPhysicsFixture* f, std::initializer_list<std::pair<float, float>> points) {
        for (const auto& [x, y] : points) f->AddPoint(x, y);
    }
};

// Every one of these would stop the process inside the library; here the bind makes nothing.
TEST_F(BindBodyTest, WhatTheLibraryWouldAssertOnMakesNoBody) {
    LoadObjectsWithPairs({run_test::Object("oBox")});
    CPhysicsWorld& world = NewWorld();
    // `spoil` is a plain function pointer, so its lambdas capture nothing and work on their
    // arguments alone. `expression` is the exact text of the check that must fail; rewording that
    // condition in the physics code means rewording it here.
    struct Case {
        const char* what;
        void (*spoil)(CPhysicsFixture* f, CInstance* i);
        const wchar_t* expression;
    };
    // Two of these checks judge the points as given, `area` the finished polygon shape. A box is
    // set by its extents, so its faults are found by the last one.
    const wchar_t* const polygon = L"PolygonIsSound(m_points.get(), m_pointCount)";
    const wchar_t* const chain = L"ChainIsSound(m_points.get(), m_pointCount, m_loop)";
    const wchar_t* const area = L"PolygonShapeIsSound(*static_cast<const b2PolygonShape*>(m_shape.get()))";
    // Some cases turn on Box2D's slop of 0.005. Polygon points closer than half of it, 0.0025, are
    // welded, so three points 0.001 apart become one. Chain links must be longer than the slop,
    // and 1 to 1.001 is not. A loop adds its own closing link, so repeating the first point makes
    // that link zero long. The damping case uses infinity: the finite checks refuse it as they do
    // NaN.
    const Case cases[] = {
        {"points in a line",
         [](CPhysicsFixture* f, CInstance*) {
             f->SetPolygonShape();
             Points(f, {{0, 0}, {1, 0}, {2, 0}});
         },
         polygon},
        {"one point thrice",
         [](CPhysicsFixture* f, CInstance*) {
             f->SetPolygonShape();
             Points(f, {{1, 1}, {1, 1}, {1, 1}});
         },
         polygon},
        {"points the library welds",
         [](CPhysicsFixture* f, CInstance*) {
             f->SetPolygonShape();
             Points(f, {{0, 0}, {0.001f, 0}, {0.001f, 0.001f}});
         },
         polygon},
        {"a box without width", [](CPhysicsFixture* f, CInstance*) { f->SetBoxShape(0, 1); }, area},
        {"a box of negative extents", [](CPhysicsFixture* f, CInstance*) { f->SetBoxShape(-1, -1); }, area},
        {"a chain of one point",
         [](CPhysicsFixture* f, CInstance*) {
             f->SetChainShape(false);
             Points(f, {{0, 0}});
         },
         chain},
        {"a loop of two points",
         [](CPhysicsFixture* f, CInstance*) {
             f->SetChainShape(true);
             Points(f, {{0, 0}, {1, 0}});
         },
         chain},
        {"chain links within the slop",
         [](CPhysicsFixture* f, CInstance*) {
             f->SetChainShape(false);
             Points(f, {{0, 0}, {1, 0}, {1.001f, 0}});
         },
         chain},
        {"a loop closing on its start",
         [](CPhysicsFixture* f, CInstance*) {
             f->SetChainShape(true);
             Points(f, {{0, 0}, {1, 0}, {1, 1}, {0, 0}});
         },
         chain},
        {"an edge of no length", [](CPhysicsFixture* f, CInstance*) { f->SetEdgeShape(1, 1, 1, 1); },
         L"edge->m_vertex1.IsValid() && edge->m_vertex2.IsValid() && b2DistanceSquared(edge->m_vertex1, "
         L"edge->m_vertex2) > b2_epsilon * b2_epsilon"},
        {"a circle without radius", [](CPhysicsFixture* f, CInstance*) { f->SetCircleShape(0); },
         L"std::isfinite(circle->m_radius) && circle->m_radius > 0 && circle->m_p.IsValid()"},
        {"negative density", [](CPhysicsFixture* f, CInstance*) { f->m_density = -1; },
         L"Finite(f.m_density) && f.m_density >= 0"},
        {"negative damping", [](CPhysicsFixture* f, CInstance*) { f->m_linearDamping = -1; },
         L"Finite(f.m_linearDamping) && f.m_linearDamping >= 0"},
        {"angular damping not a number",
         [](CPhysicsFixture* f, CInstance*) { f->m_angularDamping = std::numeric_limits<float>::infinity(); },
         L"Finite(f.m_angularDamping) && f.m_angularDamping >= 0"},
        {"position not a number", [](CPhysicsFixture*, CInstance* i) { i->m_x = std::nanf(""); },
         L"body_def.position.IsValid()"},
        {"angle not a number", [](CPhysicsFixture*, CInstance* i) { i->m_angle = std::nanf(""); },
         L"Finite(theta) && Finite(offsetX) && Finite(offsetY)"},
    };
    // Each case runs twice. Without a handler the failed check is printed to the console; with one
    // it goes to the handler.
    for (const bool handler : {false, true}) {
        Physics_AssertHandler = nullptr;
        if (handler)
            Physics_AssertHandler = [](int holds, const wchar_t* expression) {
                // The bind is to call the handler only for a check that failed, so the value
                // passed is 0.
                EXPECT_EQ(holds, 0);
                Reported().push_back(expression);
            };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (handler ? " (handler)" : ""));
            run_test::Console().clear();
            Reported().clear();
            CInstance* instance = Make(0, 100001, 10, 10);
            CPhysicsFixture* fixture = Box();
            c.spoil(fixture, instance);
            // -1 is the refusal; a bind that works gives 0 here. The two checks after it make sure
            // that no body is left behind, neither on the instance nor in the world.
            EXPECT_EQ(world.BindFixture(fixture, instance, false, 0, 0), -1);
            EXPECT_EQ(instance->m_physicsBody, nullptr);
            EXPECT_EQ(world.GetWorld()->GetBodyCount(), 0);
            if (handler) {
                // Exactly one entry: the bind stops at the first failed check and does not go on
                // to report others.
                EXPECT_EQ(Reported(), std::vector<std::wstring>{c.expression});
            } else {
                // Copying character by character is enough to narrow the text, since the
                // expressions are plain ASCII.
                const std::wstring expression(c.expression);
                EXPECT_EQ(run_test::Console(), std::string(expression.begin(), expression.end()) + "\n");
            }
            // The next turn makes an instance with the same id, so the id map and the room's
            // active list are both emptied first.
            InstanceIdMap_DeleteAll();
            room_.m_active = {};
        }
    }
    // The sound box makes its body, with nothing reported.
    Reported().clear();
    // The last pass left its handler set, so the empty list below shows that no check failed for a
    // sound box.
    CInstance* instance = Make(0, 100001, 10, 10);
    ASSERT_EQ(world.BindFixture(Box(), instance, false, 0, 0), 0);
    EXPECT_EQ(instance->m_physicsBody->m_body->GetType(), b2_dynamicBody);
    EXPECT_TRUE(Reported().empty());
}

// A chain bound twice is built twice: the library refuses to build one over another.
TEST_F(BindBodyTest, AChainBindsAgainAndAgain) {
    LoadObjectsWithPairs({run_test::Object("oGround")});
    CPhysicsWorld& world = NewWorld();
    for (const bool loop : {false, true}) {
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetChainShape(loop);
        Points(f, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        for (int32_t n = 0; n < 3; ++n) {
            // The instances stay alive through both loops, so each needs its own id: 100001 to
            // 100003 for the open chain, 100011 to 100013 for the loop.
            CInstance* instance = Make(0, 100001 + n + (loop ? 10 : 0), 10, 10);
            ASSERT_EQ(world.BindFixture(f, instance, false, 0, 0), 0);
            const auto* shape = static_cast<const b2ChainShape*>(
                instance->m_physicsBody->m_body->GetFixtureList()->GetShape());
            // Box2D closes a loop by storing the first vertex again at the end, so four points
            // become five.
            EXPECT_EQ(shape->m_count, loop ? 5 : 4);
        }
    }
    EXPECT_TRUE(Reported().empty());
}

// Each of the 33 objects handles a collision with itself, so each wants a category, but a category
// is one bit of a 32-bit word.
TEST_F(BindBodyTest, ACategoryFailureIsRaisedOnceTheBindIsComplete) {
    std::vector<pack::ObjectRecord> objects;
    for (int32_t i = 0; i < 33; ++i) {
        objects.push_back(run_test::Object("o" + std::to_string(i)));
        run_test::Handle(objects.back(), kEventCollision, i, 0);
    }
    LoadObjectsWithPairs(objects);
    CPhysicsWorld& world = NewWorld();
    std::string failure;
    // Asking in order fills the slots so that object i holds slot i. That leaves none for object
    // 32.
    for (int32_t i = 0; i < 32; ++i) ASSERT_EQ(world.GetCollisionCategory(i, &failure), i);
    CInstance* instance = Make(32, 100001, 10, 10);
    try {
        world.BindFixture(Box(), instance, false, 0, 0);
        ADD_FAILURE() << "no error raised";
    } catch (const HbTSKException& e) {
        EXPECT_NE(std::string(e.Message()).find("Unable to assign a collision category for object o32."),
                  std::string::npos);
    }
    // The error is raised after the body is built and tied to the instance, so a caller that
    // catches it finds a whole body. Category -1 goes with zero category and mask words, which let
    // it collide with nothing.
    ASSERT_NE(instance->m_physicsBody, nullptr);
    EXPECT_EQ(instance->m_physicsBody->m_category, -1);
    const b2Fixture* fixture = instance->m_physicsBody->m_body->GetFixtureList();
    EXPECT_EQ(Physics_FixtureCategory(fixture), 0u);
    EXPECT_EQ(Physics_FixtureMask(fixture), 0u);
    // A categorised object's body gets its slot's words.
    CInstance* other = Make(3, 100002, 40, 10);
    ASSERT_EQ(world.BindFixture(Box(), other, false, 0, 0), 0);
    EXPECT_EQ(Physics_FixtureCategory(other->m_physicsBody->m_body->GetFixtureList()), 1u << 3);
    // Object 3 handles collisions only with itself, so its mask is its own bit, 1 << 3 = 8.
    EXPECT_EQ(Physics_FixtureMask(other->m_physicsBody->m_body->GetFixtureList()), 1u << 3);
}

TEST_F(BindBodyTest, ACircleKeepsItsOffsetAndTheBodySitsOffTheInstance) {
    LoadObjectsWithPairs({run_test::Object("oBall")});
    CPhysicsWorld& world = NewWorld(60, 0.1f);
    // Without gravity the body stays at rest, so any shift after the update would come from the
    // offset arithmetic.
    world.SetGravity(0, 0);
    CInstance* instance = Make(0, 100001, 50, 50);
    instance->m_angle = 90;
    CPhysicsFixture* circle = PhysicsFixture_Create();
    circle->SetCircleShape(0.5f);
    circle->m_density = 1;
    ASSERT_EQ(world.BindFixture(circle, instance, true, 10, 0), 0);
    const b2Body* body = instance->m_physicsBody->m_body;
    // The offset (10, 0) turned by -90 degrees of image angle is (0, -10): the body sits below.
    EXPECT_NEAR(body->GetPosition().x, 5.0f, 1e-5);
    // The body goes to the instance's place less the turned offset: (50, 50) - (0, -10) = (50,
    // 60), which at the world's scale of 0.1 is (5, 6).
    EXPECT_NEAR(body->GetPosition().y, 6.0f, 1e-5);
    // The offset is kept as it was passed, neither turned nor scaled.
    EXPECT_EQ(instance->m_physicsBody->m_offsetX, 10);
    world.PhysicsWorldUpdate(60, false);
    // The update writes the body's place back to the instance with the turned offset added again:
    // 60 - 10 = 50. If it were left out, the instance would jump to y = 60.
    EXPECT_NEAR(instance->m_x, 50, 1e-3);
    EXPECT_NEAR(instance->m_y, 50, 1e-3);
}

}  // namespace
