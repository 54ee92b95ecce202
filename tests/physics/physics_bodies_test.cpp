// Bodies made from the interim fixture description: the checks in front of the library's
// preconditions, and a category failure raised once the body is linked.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/runtime_error.h"
#include "physics/physics_assert.h"
#include "physics/physics_seam.h"
#include "physics_fixture.h"

namespace {

using physics_test::PhysicsTest;
using physics_test::Reported;

class CreateBodyTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Reported().clear();
    }
    void TearDown() override {
        Physics_AssertHandler = nullptr;
        PhysicsTest::TearDown();
    }
    static CPhysicsFixture Box() {
        CPhysicsFixture f;
        for (const auto& [x, y] : {std::pair{-0.4f, -0.4f}, {0.4f, -0.4f}, {0.4f, 0.4f}, {-0.4f, 0.4f}})
            f.AddPolygonPoint(x, y);
        f.density = 1;
        return f;
    }
};

// Every one of these would stop the process inside the library; here the body is not made.
TEST_F(CreateBodyTest, WhatTheLibraryWouldAssertOnMakesNoBody) {
    LoadObjectsWithPairs({run_test::Object("oBox")});
    CPhysicsWorld& world = NewWorld();
    struct Case {
        const char* what;
        void (*spoil)(CPhysicsFixture& f, CInstance* i);
        const wchar_t* expression;
    };
    const Case cases[] = {
        {"two points", [](CPhysicsFixture& f, CInstance*) { f.points.resize(4); }, L"PolygonIsSound(points)"},
        {"nine points",
         [](CPhysicsFixture& f, CInstance*) {
             for (int k = 0; k < 5; ++k) f.AddPolygonPoint(0.1f * static_cast<float>(k), 0.5f);
         },
         L"PolygonIsSound(points)"},
        {"points in a line", [](CPhysicsFixture& f, CInstance*) { f.points = {0, 0, 1, 0, 2, 0}; },
         L"PolygonIsSound(points)"},
        {"one point thrice", [](CPhysicsFixture& f, CInstance*) { f.points = {1, 1, 1, 1, 1, 1}; },
         L"PolygonIsSound(points)"},
        {"position not a number", [](CPhysicsFixture&, CInstance* i) { i->m_x = std::nanf(""); },
         L"def.position.IsValid() && Finite(def.angle)"},
        {"negative damping", [](CPhysicsFixture& f, CInstance*) { f.linearDamping = -1; },
         L"Finite(def.linearDamping) && def.linearDamping >= 0"},
        {"circle without radius", [](CPhysicsFixture& f, CInstance*) { f.SetCircle(0, 0, 0); },
         L"Finite(fixture.radius) && fixture.radius > 0"},
    };
    for (const bool handler : {false, true}) {
        Physics_AssertHandler = nullptr;
        if (handler)
            Physics_AssertHandler = [](int holds, const wchar_t* expression) {
                EXPECT_EQ(holds, 0);
                Reported().push_back(expression);
            };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (handler ? " (handler)" : ""));
            run_test::Console().clear();
            Reported().clear();
            CInstance* instance = Make(0, 100001, 10, 10);
            CPhysicsFixture fixture = Box();
            c.spoil(fixture, instance);
            EXPECT_EQ(world.CreateBody(fixture, instance), nullptr);
            EXPECT_EQ(instance->m_physicsBody, nullptr);
            EXPECT_EQ(world.GetWorld()->GetBodyCount(), 0);
            if (handler) {
                EXPECT_EQ(Reported(), std::vector<std::wstring>{c.expression});
            } else {
                const std::wstring expression(c.expression);
                EXPECT_EQ(run_test::Console(), std::string(expression.begin(), expression.end()) + "\n");
            }
            InstanceIdMap_DeleteAll();
            room_.m_active = {};
        }
    }
    // The sound box makes its body, with nothing reported.
    Reported().clear();
    CInstance* instance = Make(0, 100001, 10, 10);
    ASSERT_NE(world.CreateBody(Box(), instance), nullptr);
    EXPECT_EQ(instance->m_physicsBody->m_body->GetType(), b2_dynamicBody);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(CreateBodyTest, ACategoryFailureIsRaisedOnceTheBodyIsLinked) {
    std::vector<pack::ObjectRecord> objects;
    for (int32_t i = 0; i < 33; ++i) {
        objects.push_back(run_test::Object("o" + std::to_string(i)));
        run_test::Handle(objects.back(), kEventCollision, i, 0);
    }
    LoadObjectsWithPairs(objects);
    CPhysicsWorld& world = NewWorld();
    std::string failure;
    for (int32_t i = 0; i < 32; ++i) ASSERT_EQ(world.GetCollisionCategory(i, &failure), i);
    CInstance* instance = Make(32, 100001, 10, 10);
    try {
        world.CreateBody(Box(), instance);
        ADD_FAILURE() << "no error raised";
    } catch (const HbTSKException& e) {
        EXPECT_NE(std::string(e.Message()).find("Unable to assign a collision category for object o32."),
                  std::string::npos);
    }
    ASSERT_NE(instance->m_physicsBody, nullptr);
    EXPECT_EQ(instance->m_physicsBody->m_category, -1);
    const b2Fixture* fixture = instance->m_physicsBody->m_body->GetFixtureList();
    EXPECT_EQ(Physics_FixtureCategory(fixture), 0u);
    EXPECT_EQ(Physics_FixtureMask(fixture), 0u);
    // A categorised object's body gets its slot's words.
    CInstance* other = Make(3, 100002, 40, 10);
    ASSERT_NE(world.CreateBody(Box(), other), nullptr);
    EXPECT_EQ(Physics_FixtureCategory(other->m_physicsBody->m_body->GetFixtureList()), 1u << 3);
    EXPECT_EQ(Physics_FixtureMask(other->m_physicsBody->m_body->GetFixtureList()), 1u << 3);
}

TEST_F(CreateBodyTest, ACircleKeepsItsOffsetAndTheBodySitsOffTheInstance) {
    LoadObjectsWithPairs({run_test::Object("oBall")});
    CPhysicsWorld& world = NewWorld(60, 0.1f);
    world.SetGravity(0, 0);
    CInstance* instance = Make(0, 100001, 50, 50);
    instance->m_angle = 90;
    CPhysicsFixture circle;
    circle.SetCircle(0.5f, 10, 0);
    circle.density = 1;
    ASSERT_NE(world.CreateBody(circle, instance), nullptr);
    const b2Body* body = instance->m_physicsBody->m_body;
    // The offset (10, 0) turned by -90 degrees of image angle is (0, -10): the body sits below.
    EXPECT_NEAR(body->GetPosition().x, 5.0f, 1e-5);
    EXPECT_NEAR(body->GetPosition().y, 6.0f, 1e-5);
    world.PhysicsWorldUpdate(60, false);
    EXPECT_NEAR(instance->m_x, 50, 1e-3);
    EXPECT_NEAR(instance->m_y, 50, 1e-3);
}

}  // namespace
