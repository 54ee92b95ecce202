// A body's debug drawing on a real game window under Xvfb: the lines and ellipses each fixture and
// joint kind leaves in the vertex batch, in the current colour and in pixels, and the pixels that
// llvmpipe sets for them. Bodies and joints are made directly in the library world.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/draw_state.h"
#include "draw/primitives.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/vertex_batch.h"
#include "physics/physics_object.h"

namespace {

constexpr uint32_t kGreen = 0x00FF00u;
constexpr float kNudge = 0.01f;  // lines are drawn a hair off the pixel corners
constexpr float kInverseScale = 10;

struct XY {
    float x, y;
};

class DebugDrawTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Start_Frame());
        Draw_InitPrimitives();
        Draw_ResetState();
        Draw_SetColour(kGreen);
        // Room for every line a test draws, so that they all wait in the batch together.
        for (int i = 0; i < 64; ++i) Draw_Line(-10, -10, -9, -9);
        Graphics_FlushBatch();
        Graphics_ResetBatch();
    }
    void TearDown() override {
        records_.clear();
        world_.reset();
        GraphicsWindowTest::TearDown();
    }

    // A body at (x, y) metres turned by `angle`, in a record of no engine world (the library
    // world frees it).
    CPhysicsObject& Body(b2BodyType type, float x, float y, float angle = 0) {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x, y);
        def.angle = angle;
        records_.push_back(std::make_unique<CPhysicsObject>(nullptr, world_->CreateBody(&def)));
        return *records_.back();
    }
    static void Add(CPhysicsObject& object, const b2Shape& shape) {
        b2FixtureDef def;
        def.shape = &shape;
        def.density = 1;
        object.m_body->CreateFixture(&def);
    }

    static std::vector<ColourVertex> Lines() {
        const auto* v = reinterpret_cast<const ColourVertex*>(g_VertexBatch.storage);
        return std::vector<ColourVertex>(v, v + g_VertexBatch.used);
    }
    // Line-list vertices in pixels, before the nudge, all in the current colour.
    static void ExpectLines(const std::vector<XY>& expected) {
        const std::vector<ColourVertex> v = Lines();
        if (expected.empty()) {
            EXPECT_EQ(v.size(), 0u);
            return;
        }
        EXPECT_EQ(g_VertexBatch.primitive, kPrimLineList);
        ASSERT_EQ(v.size(), expected.size());
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_NEAR(v[i].x, expected[i].x + kNudge, 1e-4) << "vertex " << i;
            EXPECT_NEAR(v[i].y, expected[i].y + kNudge, 1e-4) << "vertex " << i;
            EXPECT_EQ(v[i].colour, g_DrawColour) << "vertex " << i;
        }
    }
    static uint32_t Pixel(int x, int y) {
        Graphics_FlushBatch();
        return Graphics_GetPixel(x, y) & 0xFFFFFFu;
    }

    std::unique_ptr<b2World> world_ = std::make_unique<b2World>(b2Vec2(0, 0));
    std::vector<std::unique_ptr<CPhysicsObject>> records_;
};

TEST_F(DebugDrawTest, APolygonIsItsEdgesTurnedAndMovedByTheBody) {
    CPhysicsObject& object = Body(b2_dynamicBody, 4, 3, 3.1415927f / 2);
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    Add(object, box);
    object.DrawDebug(kInverseScale);
    // (x, y) turned a quarter: (-y, x), then moved to (4, 3) and scaled by 10.
    ExpectLines({{50, 20}, {50, 40}, {50, 40}, {30, 40}, {30, 40}, {30, 20}, {30, 20}, {50, 20}});
    EXPECT_EQ(Pixel(40, 40), kGreen);
    EXPECT_EQ(Pixel(30, 30), kGreen);
    EXPECT_EQ(Pixel(40, 30), 0u) << "an outline only";
}

TEST_F(DebugDrawTest, ACircleIsAnOutlineAroundTheBodyPositionAndEdgesNothing) {
    CPhysicsObject& object = Body(b2_staticBody, 3, 3);
    b2CircleShape circle;
    circle.m_radius = 1;
    circle.m_p.Set(1.5f, 0);  // the local centre is not used
    Add(object, circle);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(-2, 2), b2Vec2(2, 2));
    Add(object, edge);
    object.DrawDebug(kInverseScale);
    const std::vector<ColourVertex> v = Lines();
    EXPECT_EQ(g_VertexBatch.primitive, kPrimLineStrip);
    ASSERT_EQ(v.size(), static_cast<size_t>(Draw_GetCirclePrecision() + 1)) << "the ellipse alone";
    for (const ColourVertex& p : v) {
        EXPECT_NEAR(std::hypot(p.x - 30, p.y - 30), 10, 1e-3);
        EXPECT_EQ(p.colour, g_DrawColour);
    }
    EXPECT_EQ(Pixel(30, 30), 0u);
    EXPECT_EQ(Pixel(30, 50), 0u) << "the edge draws nothing";
    int lit = 0;
    for (int y = 29; y <= 31; ++y)
        for (int x = 38; x <= 41; ++x) lit += Pixel(x, y) == kGreen;
    EXPECT_GT(lit, 0) << "the outline's right side";
}

TEST_F(DebugDrawTest, EachJointKindLeavesItsMark) {
    // Bodies without fixtures, so only the joints draw.
    CPhysicsObject& a = Body(b2_dynamicBody, 2, 2);
    CPhysicsObject& b = Body(b2_dynamicBody, 4, 2);
    const float k = kInverseScale;
    // Ground anchors 1.5 m above the bodies.
    const auto pulley = [&] {
        b2PulleyJointDef def;
        def.Initialize(a.m_body, b.m_body, b2Vec2(2, 0.5f), b2Vec2(4, 0.5f), b2Vec2(2, 2), b2Vec2(4, 2), 1);
        world_->CreateJoint(&def);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        const CPhysicsObject* drawn;
        std::vector<XY> lines;
    };
    const Case cases[] = {
        {"revolute: a cross at anchor A",
         [&] {
             b2RevoluteJointDef def;
             def.Initialize(a.m_body, b.m_body, b2Vec2(3, 1));
             world_->CreateJoint(&def);
         },
         &a,
         {{3 * k - 2, 1 * k - 2}, {3 * k + 2, 1 * k + 2}, {3 * k - 2, 1 * k + 2}, {3 * k + 2, 1 * k - 2}}},
        {"prismatic: anchor A to the body",
         [&] {
             b2PrismaticJointDef def;
             def.Initialize(a.m_body, b.m_body, b2Vec2(3, 4), b2Vec2(1, 0));
             world_->CreateJoint(&def);
         },
         &b,
         {{30, 40}, {40, 20}}},
        {"distance: anchor A to anchor B",
         [&] {
             b2DistanceJointDef def;
             def.Initialize(a.m_body, b.m_body, b2Vec2(2, 1), b2Vec2(5, 3));
             world_->CreateJoint(&def);
         },
         &a,
         {{20, 10}, {50, 30}}},
        {"pulley from body A: its anchor to its ground anchor, then ground to ground",
         pulley,
         &a,
         {{20, 20}, {20, 5}, {20, 5}, {40, 5}}},
        {"pulley from body B: its own anchors", pulley, &b, {{40, 20}, {40, 5}, {20, 5}, {40, 5}}},
        {"weld: nothing",
         [&] {
             b2WeldJointDef def;
             def.Initialize(a.m_body, b.m_body, b2Vec2(3, 2));
             world_->CreateJoint(&def);
         },
         &a,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        c.drawn->DrawDebug(kInverseScale);
        ExpectLines(c.lines);
        Graphics_ResetBatch();
        while (b2Joint* joint = world_->GetJointList()) world_->DestroyJoint(joint);
    }

    // The revolute cross, read back.
    b2RevoluteJointDef def;
    def.Initialize(a.m_body, b.m_body, b2Vec2(3, 3));
    world_->CreateJoint(&def);
    a.DrawDebug(kInverseScale);
    Graphics_FlushBatch();
    for (const auto& [x, y] : {std::pair{30, 30}, {29, 29}, {28, 28}, {31, 28}, {28, 31}})
        EXPECT_EQ(Pixel(x, y), kGreen) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{30, 26}, {26, 30}, {33, 33}})
        EXPECT_EQ(Pixel(x, y), 0u) << x << ", " << y;

    // A record without a body draws nothing.
    Graphics_ResetBatch();
    CPhysicsObject(nullptr, nullptr).DrawDebug(kInverseScale);
    ExpectLines({});
}

}  // namespace
