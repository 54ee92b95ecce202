// The world's debug renderer on a real game window under Xvfb: what each drawing slot leaves in the
// vertex batch (positions in pixels, the converted colour under the current alpha) and the pixels
// llvmpipe sets; then the library world drawing a room's bodies and joints through it by the
// script flags, also as physics_world_draw_debug.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "draw/draw_state.h"
#include "draw/primitives.h"
#include "gfx/gl_backend.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/vertex_batch.h"
#include "physics/physics_builtins.h"
#include "physics/physics_debug_render.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "run/instance.h"
#include "support/builtin_call.h"

namespace {

// The tests call the renderer's drawing slots directly, or let the library world call them through
// DrawDebug or a built-in, and then look at the result in two ways. Batch reads the vertices still
// waiting to be drawn, with exact positions and colours; Pixel flushes them and reads the window
// back. Vertices are therefore read before pixels, and Clear separates one drawing from the next.
// The draw colour and alpha are global state shared by everything here: half alpha shows that the
// alpha gets into the vertex colours, and full alpha is set before pixels are compared with a
// colour.
constexpr float kNudge = 0.01f;           // lines are drawn a hair off the pixel corners
// 0.5 * 255 is 127.5, which truncates to 0x7F in the top byte; expected vertex colours are
// combined with it.
constexpr uint32_t kAlpha = 0x7Fu << 24;  // the draw alpha 0.5, truncated

struct XY {
    float x, y;
};

class DebugRenderTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be checked before anything uses the window.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Start_Frame());
        Draw_InitPrimitives();
        Draw_ResetState();
        Draw_SetAlpha(0.5f);
        // White differs from the colours the slots are given, so a slot that fails to set its
        // colour shows up.
        Draw_SetColour(0xFFFFFF);
        // Room for every primitive a test draws, so that they all wait in the batch together.
        for (int i = 0; i < 512; ++i) Draw_Line(-10, -10, -9, -9);
        // The warm-up lines lie outside the window, so flushing them leaves no mark, and the reset
        // gives each test an empty batch.
        Graphics_FlushBatch();
        Graphics_ResetBatch();
    }
    void TearDown() override {
        // The alpha and colour outlive the fixture, so they are put back for whatever test comes
        // next.
        Draw_ResetState();
        GraphicsWindowTest::TearDown();
    }

    // The pending vertices, whichever of the two plain layouts they were written in.
    static std::vector<ColourVertex> Batch() {
        std::vector<ColourVertex> out;
        // The batch counts vertices but stores bytes, so each vertex is found by its index times
        // the stride.
        for (int i = 0; i < g_VertexBatch.used; ++i) {
            const uint8_t* at = g_VertexBatch.storage + static_cast<size_t>(i) * g_VertexBatch.stride;
            // The stride alone tells the layouts apart. A textured vertex is cut down to the
            // fields both share, so callers can compare them alike.
            if (g_VertexBatch.stride == sizeof(TexturedVertex)) {
                const auto* t = reinterpret_cast<const TexturedVertex*>(at);
                out.push_back({t->x, t->y, t->z, t->colour});
            } else {
                out.push_back(*reinterpret_cast<const ColourVertex*>(at));
            }
        }
        return out;
    }
    // Vertices of one primitive kind, in pixels, all in `colour` under the alpha.
    static void ExpectBatch(int primitive, const std::vector<XY>& expected, uint32_t colour) {
        const std::vector<ColourVertex> v = Batch();
        EXPECT_EQ(g_VertexBatch.primitive, primitive);
        // The loop indexes the expected list by the actual vertices, so a difference in count must
        // end the check here.
        ASSERT_EQ(v.size(), expected.size());
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_NEAR(v[i].x, expected[i].x + kNudge, 1e-4) << "vertex " << i;
            EXPECT_NEAR(v[i].y, expected[i].y + kNudge, 1e-4) << "vertex " << i;
            EXPECT_EQ(v[i].colour, colour | kAlpha) << "vertex " << i;
        }
    }
    // Flushes first, because pending vertices aren't in the window yet, and drops the alpha byte
    // so that results compare with plain 24-bit colours.
    static uint32_t Pixel(int x, int y) {
        Graphics_FlushBatch();
        return Graphics_GetPixel(x, y) & 0xFFFFFFu;
    }
    // Whether a pixel within one of (x, y) has the colour (lines land a pixel either way).
    static bool LitNear(int x, int y, uint32_t colour) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Pixel(x + dx, y + dy) == colour) return true;
        return false;
    }
    // Pending vertices are thrown away before the window is blacked out; left in the batch, they
    // would be drawn over the cleared picture by the next flush.
    static void Clear() {
        Graphics_ResetBatch();
        Graphics_Clear(0xFF000000u, 0, 1, 1.0f);
    }

    // One pixel is 0.1 world units, so world coordinates times 10 give the pixel positions
    // expected throughout.
    CPhysicsWorld world_{60, 0.1f};
    // Declared after world_ because it is built with that world's address, and so it is also
    // destroyed first.
    CPhysicsDebugRender render_{&world_};
};

TEST_F(DebugRenderTest, ALibraryColourIsEachChannelTimes256HeldTo255) {
    struct Case {
        float channel;
        int byte;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The product is truncated, not rounded: 0.9 * 256 = 230.4 gives 230 and 0.996 * 256 = 254.976
    // gives 254. The limit of 255 catches 1 and above, while negative values and NaN give 0.
    for (const Case& c : {Case{0, 0}, Case{0.25f, 64}, Case{0.5f, 128}, Case{0.9f, 230}, Case{0.996f, 254},
                          Case{0.999f, 255}, Case{1, 255}, Case{2, 255}, Case{-0.5f, 0}, Case{nan, 0}}) {
        SCOPED_TRACE(c.channel);
        const auto b = static_cast<uint32_t>(c.byte);
        // Red sits in the low byte, green in the next and blue in the third, so a pure red is
        // 0x0000FF.
        EXPECT_EQ(PhysicsDebugRender_Colour(b2Color(c.channel, 0, 0)), b);
        EXPECT_EQ(PhysicsDebugRender_Colour(b2Color(0, c.channel, 0)), b << 8);
        EXPECT_EQ(PhysicsDebugRender_Colour(b2Color(0, 0, c.channel)), b << 16);
    }
    // The library's own alpha is not the draw alpha.
    render_.DrawSegment(b2Vec2(1, 1), b2Vec2(2, 1), b2Color(0.5f, 0.9f, 1.0f, 0.1f));
    // 1.0, 0.9 and 0.5 become 0xFF, 0xE6 and 0x80 from blue down to red; the top byte comes from
    // the draw alpha of 0.5, not from the 0.1 passed in.
    EXPECT_EQ(g_DrawColour, 0xFFE680u | kAlpha);
    Clear();
    Draw_SetAlpha(1);
    render_.DrawSegment(b2Vec2(1, 1), b2Vec2(3, 1), b2Color(0.5f, 0.9f, 1.0f, 0.1f));
    // (20, 10) is the middle of the segment from (10, 10) to (30, 10).
    EXPECT_TRUE(LitNear(20, 10, 0xFFE680u));
}

TEST_F(DebugRenderTest, EachSlotDrawsInPixels) {
    const b2Color grey(0.5f, 0.5f, 0.5f);
    const uint32_t kGrey = 0x808080;
    const b2Vec2 triangle[] = {{2, 2}, {6, 2}, {6, 5}};
    const b2Vec2 square[] = {{10, 2}, {14, 2}, {14, 6}, {10, 6}};
    struct Case {
        const char* what;
        std::function<void()> draw;
        int primitive;
        std::vector<XY> vertices;
    };
    // An outline of n vertices gives n edges, so the triangle leaves 6 line vertices. A fan of n
    // vertices gives n - 2 triangles, so the square leaves 2 triangles, or 6 vertices, and two
    // vertices leave none.
    const Case cases[] = {
        {"a polygon: its edges, the last back to vertex 0",
         [&] { render_.DrawPolygon(triangle, 3, grey); },
         kPrimLineList,
         {{20, 20}, {60, 20}, {60, 20}, {60, 50}, {60, 50}, {20, 20}}},
        {"a polygon of no vertices", [&] { render_.DrawPolygon(triangle, 0, grey); }, kPrimLineList, {}},
        {"a solid polygon: a fan of triangles from vertex 0",
         [&] { render_.DrawSolidPolygon(square, 4, grey); },
         kPrimTriangleList,
         {{100, 20}, {140, 20}, {140, 60}, {100, 20}, {140, 60}, {100, 60}}},
        {"a solid polygon of two vertices",
         [&] { render_.DrawSolidPolygon(square, 2, grey); },
         kPrimTriangleList,
         {}},
        {"a segment",
         [&] { render_.DrawSegment(b2Vec2(1, 9), b2Vec2(3, 12), grey); },
         kPrimLineList,
         {{10, 90}, {30, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graphics_ResetBatch();
        // Back to white before each case, or the grey of the case before would hide a slot that
        // doesn't set the colour.
        Draw_SetColour(0xFFFFFF);
        c.draw();
        EXPECT_EQ(g_DrawColour, kGrey | kAlpha) << "the colour is set even when nothing is drawn";
        // With nothing drawn the batch's primitive kind says nothing about the case, so the count
        // alone is checked.
        if (c.vertices.empty())
            EXPECT_EQ(g_VertexBatch.used, 0u);
        else
            ExpectBatch(c.primitive, c.vertices, kGrey);
    }

    // Read back: the filled square is filled, the triangle only outlined.
    Clear();
    Draw_SetAlpha(1);
    render_.DrawSolidPolygon(square, 4, b2Color(1, 1, 1));
    render_.DrawPolygon(triangle, 3, b2Color(1, 1, 1));
    // (120, 40) is the centre of the square and (40, 20) lies on the triangle's top edge. (50, 30)
    // is inside the triangle, whose slanted side is at y = 42.5 there, so it would be lit if the
    // triangle were filled.
    EXPECT_EQ(Pixel(120, 40), 0xFFFFFFu);
    EXPECT_TRUE(LitNear(40, 20, 0xFFFFFFu));
    EXPECT_EQ(Pixel(50, 30), 0u);
}

TEST_F(DebugRenderTest, CirclesAreEllipsesInTheSquareAroundTheCentre) {
    const int precision = Draw_GetCirclePrecision();
    render_.DrawCircle(b2Vec2(5, 5), 2, b2Color(1, 0, 0));
    EXPECT_EQ(g_VertexBatch.primitive, kPrimLineStrip);
    std::vector<ColourVertex> v = Batch();
    // The strip repeats its starting point to close the ring, hence one vertex more than the
    // precision.
    ASSERT_EQ(v.size(), static_cast<size_t>(precision + 1));
    for (const ColourVertex& p : v) EXPECT_NEAR(std::hypot(p.x - 50, p.y - 50), 20, 1e-3);
    EXPECT_EQ(Pixel(50, 50), 0u) << "an outline";

    Clear();
    Draw_SetAlpha(1);
    render_.DrawSolidCircle(b2Vec2(15, 5), 2, b2Vec2(1, 0), b2Color(0, 1, 0));
    EXPECT_EQ(g_DrawColour, 0xFF00FF00u);
    v = Batch();
    ASSERT_FALSE(v.empty());
    float far = 0;
    // The farthest vertex is measured rather than each one, since a filled shape may also have
    // vertices inside the rim.
    for (const ColourVertex& p : v) far = std::max(far, std::hypot(p.x - 150, p.y - 50));
    EXPECT_NEAR(far, 20, 1e-3) << "no axis line reaches past the rim";
    EXPECT_EQ(Pixel(150, 50), 0x00FF00u) << "filled";
    // 15 of the 20 pixels of radius along the axis (1, 0) passed in, where an axis line in another
    // colour would show.
    EXPECT_EQ(Pixel(165, 50), 0x00FF00u) << "filled out to the axis side too";
}

TEST_F(DebugRenderTest, ATransformIsARedXAxisAndABlueYAxis) {
    // (10, 20) world units at scale 0.1 with rotation 0.
    b2Transform xf(b2Vec2(10, 20), b2Rot(0));
    render_.DrawTransform(xf);
    const std::vector<ColourVertex> v = Batch();
    ASSERT_EQ(v.size(), 4u);
    // Two vertices for each axis, from the origin to a tip 4 pixels away: x goes right to (104,
    // 200) and y goes down to (100, 204), as y grows downwards on the screen.
    const XY expected[] = {{100, 200}, {104, 200}, {100, 200}, {100, 204}};
    const uint32_t colours[] = {0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].x, expected[i].x + kNudge, 1e-4) << i;
        EXPECT_NEAR(v[i].y, expected[i].y + kNudge, 1e-4) << i;
        EXPECT_EQ(v[i].colour, colours[i] | kAlpha) << i;
    }

    // A quarter turn swaps them; read back inside the window.
    Clear();
    Draw_SetAlpha(1);
    // The x axis now points along (0, 1), from (100, 100) to (100, 104), and the y axis along (-1,
    // 0), to (96, 100). The two lit pixels are their midpoints, and (103, 97) is off both.
    render_.DrawTransform(b2Transform(b2Vec2(10, 10), b2Rot(3.14159265f / 2)));
    EXPECT_TRUE(LitNear(100, 102, 0x0000FFu)) << "x axis down";
    EXPECT_TRUE(LitNear(98, 100, 0xFF0000u)) << "y axis left";
    EXPECT_EQ(Pixel(103, 97), 0u);
}

TEST_F(DebugRenderTest, PointsAreSquaresAndParticlesOutlines) {
    Draw_SetAlpha(1);
    render_.DrawPoint(b2Vec2(5, 5), 6, b2Color(1, 1, 0));
    EXPECT_EQ(g_DrawColour, 0xFF00FFFFu);
    const std::vector<ColourVertex> v = Batch();
    ASSERT_FALSE(v.empty());
    // One range serves for x and y together because the point is at (50, 50) and the square is the
    // same in both directions.
    float lo = 1e9f, hi = -1e9f;
    for (const ColourVertex& p : v) {
        lo = std::min({lo, p.x, p.y});
        hi = std::max({hi, p.x, p.y});
    }
    // 6 pixels wide whatever the scale; a filled rectangle also covers its last pixel column.
    EXPECT_NEAR(lo, 47, 0.05f);
    EXPECT_NEAR(hi, 54, 0.05f);
    EXPECT_EQ(Pixel(50, 50), 0x00FFFFu);

    // Particles: each in its colour word, else all in the current colour.
    const b2Vec2 centres[] = {{10, 10}, {15, 10}};
    const uint32_t words[] = {0x0000FF, 0xFF0000};
    Clear();
    // A radius of 1 is 10 pixels, so the rims pass through x = 110 and x = 160. The words are used
    // as they are, without the conversion that library colours go through.
    render_.DrawParticles(centres, 1, words, 2);
    // The current colour is left at the last particle's word, under the draw alpha.
    EXPECT_EQ(g_DrawColour, 0xFFFF0000u);
    EXPECT_TRUE(LitNear(110, 100, 0x0000FFu));
    EXPECT_TRUE(LitNear(160, 100, 0xFF0000u));
    EXPECT_EQ(Pixel(100, 100), 0u) << "outlines";
    Clear();
    Draw_SetColour(0x00FF00);
    render_.DrawParticles(centres, 1, nullptr, 2);
    EXPECT_TRUE(LitNear(110, 100, 0x00FF00u));
    EXPECT_TRUE(LitNear(160, 100, 0x00FF00u));
    // Without colour words the current colour is left alone.
    EXPECT_EQ(g_DrawColour, 0xFF00FF00u);
}

// A room's world: a static box, a dynamic ball and a distance joint between two more bodies.
class WorldDebugTest : public DebugRenderTest {
protected:
    void SetUp() override {
        DebugRenderTest::SetUp();
        if (HasFatalFailure()) return;
        Draw_SetAlpha(1);
        b2World& w = *world_.GetWorld();
        b2BodyDef def;
        def.position.Set(5, 5);
        b2PolygonShape box;
        box.SetAsBox(2, 2);
        // The definition's default type is static. The box covers pixels 30 to 70 both ways.
        w.CreateBody(&def)->CreateFixture(&box, 0);
        def.type = b2_dynamicBody;
        def.position.Set(15, 5);
        b2CircleShape circle;
        circle.m_radius = 2;
        // The ball is centred on pixel (150, 50) with a radius of 20.
        w.CreateBody(&def)->CreateFixture(&circle, 1);
        def.position.Set(2, 15);
        b2Body* a = w.CreateBody(&def);
        def.position.Set(22, 15);
        b2Body* b = w.CreateBody(&def);
        b2DistanceJointDef joint;
        // Anchored at the bodies' own positions, the joint is a line from (20, 150) to (220, 150).
        // The two bodies have no fixtures, so nothing else is drawn there with the shapes.
        joint.Initialize(a, b, a->GetPosition(), b->GetPosition());
        w.CreateJoint(&joint);
    }
};

TEST_F(WorldDebugTest, TheScriptFlagsChooseWhatTheLibraryDraws) {
    struct Case {
        uint32_t flags;
        bool box, ball, joint, centres;
    };
    // Flag 1 draws the shapes, 2 the joints and 4 the centres of mass, and they combine freely;
    // 16, 32 and 128 draw nothing.
    for (const Case& c :
         {Case{0, false, false, false, false}, Case{1, true, true, false, false},
          Case{2, false, false, true, false}, Case{1 | 2, true, true, true, false},
          Case{4, false, false, false, true}, Case{16 | 32 | 128, false, false, false, false}}) {
        SCOPED_TRACE(c.flags);
        Clear();
        world_.DrawDebug(c.flags);
        // Checked before the first Pixel call, which flushes the batch.
        EXPECT_EQ(g_VertexBatch.used == 0, !(c.box || c.ball || c.joint || c.centres));
        // The sample points are inside the shapes but away from their centres, so the axes drawn
        // by flag 4 can't be taken for a fill.
        EXPECT_EQ(Pixel(45, 45) != 0, c.box) << "the static box, filled";
        EXPECT_EQ(Pixel(145, 45) != 0, c.ball) << "the ball, filled";
        // The line runs along y = 150 on the border of two pixel rows, so either row will do.
        EXPECT_EQ(Pixel(120, 150) != 0 || Pixel(120, 149) != 0, c.joint) << "the joint's line";
        EXPECT_EQ(LitNear(152, 50, 0x0000FFu), c.centres) << "the ball's x axis";
        // The flags went back to 0: the library alone draws nothing more.
        const uint32_t used = g_VertexBatch.used;
        world_.GetWorld()->DebugDraw();
        EXPECT_EQ(g_VertexBatch.used, used);
    }

    // Bounding boxes: the box's outline, 4 lines in the library's box colour.
    Clear();
    world_.DrawDebug(8);
    const std::vector<ColourVertex> v = Batch();
    EXPECT_EQ(g_VertexBatch.primitive, kPrimLineList);
    // Two fixtures times 4 lines times 2 vertices make 16; the joint's bodies have no fixtures and
    // so no boxes.
    EXPECT_EQ(v.size(), 16u) << "one box of 4 lines per fixture";
    // The library makes its boxes a little larger than the shapes, so the edge falls just above
    // the shape's top at y = 30, and three rows are read to catch it.
    EXPECT_NE(Pixel(50, 29) | Pixel(50, 28) | Pixel(50, 30), 0u)
        << "the static box's top edge, outside its shape";
    EXPECT_EQ(Pixel(50, 50), 0u);
    world_.DrawDebug(64);  // the pairs: whatever the library draws, nothing breaks
}

TEST_F(WorldDebugTest, TheBuiltInDrawsTheCurrentRoomsWorld) {
    Builtin_ClearTable();
    Function_Physics_Register();
    CRoom room;
    room.m_physicsWorld = &world_;
    CRoom* const before = Run_Room;
    Run_Room = &room;
    RValue result = RValue_Unset();
    // Flags 0 must leave the batch empty even though the room has a world with bodies.
    tessel_test::CallBuiltin(nullptr, result, "physics_world_draw_debug", {RValue_Real(0)});
    EXPECT_EQ(g_VertexBatch.used, 0u);
    Clear();
    // 3 is 1 | 2, so the box, the ball and the joint line are all expected.
    tessel_test::CallBuiltin(nullptr, result, "physics_world_draw_debug", {RValue_Real(3)});
    EXPECT_NE(Pixel(45, 45), 0u);
    EXPECT_NE(Pixel(145, 45), 0u);
    EXPECT_NE(Pixel(120, 150) | Pixel(120, 149), 0u);
    RValue_Free(&result);
    // Run_Room points at a local room and that room borrows the fixture's world, so both links are
    // cut before the room goes out of scope.
    Run_Room = before;
    room.m_physicsWorld = nullptr;
    Builtin_ClearTable();
}

TEST_F(WorldDebugTest, TheBodyBuiltInDrawsTheCallersBodyAlone) {
    Builtin_ClearTable();
    Function_Physics_Register();
    CRoom room;
    room.m_physicsWorld = &world_;
    CRoom* const before = Run_Room;
    Run_Room = &room;
    // A 2 x 2 m box at (10, 20) m: at 0.1 m a pixel, the square from (90, 190) to (110, 210).
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(10, 20);
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    b2Body* body = world_.GetWorld()->CreateBody(&def);
    body->CreateFixture(&box, 1);
    auto* caller = new CInstance(100, 200, 100001, -1, false);
    // The instance's body belongs to the same world as the fixture's bodies, so drawing the whole
    // world by mistake would add vertices.
    caller->SetPhysicsBody(new CPhysicsObject(&world_, body));

    Clear();
    RValue result = RValue_Unset();
    tessel_test::CallBuiltin(caller, result, "physics_draw_debug", {});
    const std::vector<ColourVertex> v = Batch();
    ASSERT_EQ(v.size(), 8u) << "the four edges of the caller's box, nothing of the other bodies";
    float low_x = 1e9f, high_x = -1e9f, low_y = 1e9f, high_y = -1e9f;
    for (const ColourVertex& p : v) {
        // The nudge is taken off, so the bounds can be compared with the box's own corners.
        low_x = std::min(low_x, p.x - kNudge);
        high_x = std::max(high_x, p.x - kNudge);
        low_y = std::min(low_y, p.y - kNudge);
        high_y = std::max(high_y, p.y - kNudge);
    }
    EXPECT_NEAR(low_x, 90, 1e-3);
    EXPECT_NEAR(high_x, 110, 1e-3);
    EXPECT_NEAR(low_y, 190, 1e-3);
    EXPECT_NEAR(high_y, 210, 1e-3);
    EXPECT_NE(Pixel(100, 190) | Pixel(100, 189) | Pixel(100, 191), 0u) << "the top edge";
    EXPECT_EQ(Pixel(100, 200), 0u) << "an outline only";
    // This pixel is inside the static box and would be lit if the world's shapes were drawn.
    EXPECT_EQ(Pixel(45, 45), 0u) << "the world's other bodies are not drawn";

    RValue_Free(&result);
    // Deleted while world_ is still alive, because destroying the body needs its world.
    delete caller;  // its record destroys the body in its own world
    Run_Room = before;
    room.m_physicsWorld = nullptr;
    Builtin_ClearTable();
}

}  // namespace
