// The particle store of a world at 0.1 world units per pixel, so that every crossing of the
// boundary shows its scaling: parameters, single particles, marks and the step that removes them,
// region deletes, group definitions and their fill, slots, joins, queries, the export into real
// buffers read back with their typed reads, and the world's lifetime.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "data/buffer_table.h"
#include "physics/physics_assert.h"
#include "physics/physics_world.h"

namespace {

constexpr float kScale = 0.1f;
constexpr float kPi = 3.1415927f;

// The handler installed in SetUp captures nothing, so it needs a list it can reach without state
// of its own. A function-local static gives it one, shared by all the tests in the process.
std::vector<std::wstring>& Reported() {
    static std::vector<std::wstring> reported;
    return reported;
}

class PhysicsParticlesTest : public ::testing::Test {
protected:
    // The list outlives a test, so it is emptied first. The handler goes in before the world is
    // made, so a check that fails during construction is collected too.
    void SetUp() override {
        Reported().clear();
        Physics_AssertHandler = [](int, const wchar_t* expression) { Reported().push_back(expression); };
        world_ = std::make_unique<CPhysicsWorld>(60, kScale);
    }
    // The world goes while the handler is still installed, so a check that fails in its
    // destruction still lands in the list.
    void TearDown() override {
        world_.reset();
        Physics_AssertHandler = nullptr;
        Buffer_FreeAll();
    }
    CPhysicsWorld& W() { return *world_; }
    PhysicsParticleSystem& P() { return W().Particles(); }
    // One game frame of one sub-step.
    void Step() { W().PhysicsWorldUpdate(60, false); }
    // A row of particles at x = 10, 20, ... pixels, category i % 3.
    void Row(int n, uint32_t flags = 0) {
        // The categories repeat 0, 1, 2, so a row of six holds 0, 1, 2, 0, 1, 2 and category 1
        // sits at indexes 1 and 4.
        for (int i = 0; i < n; ++i) W().CreateParticle(flags, 10.0f * (i + 1), 5, 0, 0, 0xFFFFFF, 1, i % 3);
    }
    // Positions are held in world units, and dividing by the scale leaves float error. Rounding to
    // whole pixels lets the tests compare lists exactly. Marked particles still appear here until
    // a step removes them.
    std::vector<float> Xs() const {
        std::vector<float> xs;
        for (const b2Vec2& p : world_->Particles().m_positions) xs.push_back(std::round(p.x / kScale));
        return xs;
    }

    // Some tests replace the world in a loop, so W() and P() are called afresh each time rather
    // than kept as references across the replacement.
    std::unique_ptr<CPhysicsWorld> world_;
};

TEST_F(PhysicsParticlesTest, ParametersStartAtTheirDefaultsAndScaleOnlyTheRadius) {
    EXPECT_EQ(W().GetParticleMaxCount(), 0);
    EXPECT_FLOAT_EQ(P().m_radius, 1);
    EXPECT_FLOAT_EQ(W().GetParticleRadius(), 10) << "1 world unit is 10 pixels";
    EXPECT_FLOAT_EQ(W().GetParticleDensity(), 1);
    EXPECT_FLOAT_EQ(W().GetParticleDamping(), 1);
    EXPECT_FLOAT_EQ(W().GetParticleGravityScale(), 1);
    EXPECT_EQ(W().GetParticleCount(), 0);

    // Going in, 4 pixels x 0.1 is stored as 0.4 world units; the getter divides it back. Density,
    // damping and gravity scale pass through unchanged.
    W().SetParticleRadius(4);
    EXPECT_FLOAT_EQ(P().m_radius, 0.4f);
    EXPECT_FLOAT_EQ(W().GetParticleRadius(), 4);
    W().SetParticleDensity(2.5f);
    W().SetParticleDamping(0.25f);
    W().SetParticleGravityScale(-3);
    EXPECT_FLOAT_EQ(W().GetParticleDensity(), 2.5f);
    EXPECT_FLOAT_EQ(W().GetParticleDamping(), 0.25f);
    EXPECT_FLOAT_EQ(W().GetParticleGravityScale(), -3);
    EXPECT_TRUE(Reported().empty());

    // A grid cell of zero or no number, and a negative maximum, are refused.
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) W().SetParticleRadius(bad);
    W().SetParticleMaxCount(-1);
    // Four refused radii and one refused maximum, each reported once. The values set before them
    // must survive.
    EXPECT_EQ(Reported().size(), 5u);
    EXPECT_FLOAT_EQ(W().GetParticleRadius(), 4);
    EXPECT_EQ(W().GetParticleMaxCount(), 0);

    // The starting maximum of 0 means no limit, as the tests that fill a world without setting one
    // show. A positive maximum refuses the create that would pass it.
    W().SetParticleMaxCount(2);
    EXPECT_EQ(W().CreateParticle(0, 1, 1, 0, 0, 0, 1, 0), 0);
    EXPECT_EQ(W().CreateParticle(0, 1, 1, 0, 0, 0, 1, 0), 1);
    EXPECT_EQ(W().CreateParticle(0, 1, 1, 0, 0, 0, 1, 0), -1) << "beyond the maximum";
    EXPECT_EQ(W().GetParticleCount(), 2);
}

TEST_F(PhysicsParticlesTest, ASingleParticleStoresScaledMotionColourBytesAndCategory) {
    struct Case {
        float alpha;
        // The clamped alpha is multiplied by 255 and the fraction dropped, not rounded: 0.5 gives
        // 127.5 and stores 127, 0.999 gives 254.745 and stores 254.
        uint8_t stored;
    };
    // The alpha byte is clamped: 1.01 is opaque and -0.1 transparent.
    const Case cases[] = {{0.5f, 127}, {1.0f, 255}, {1.01f, 255}, {-0.1f, 0}, {0.999f, 254}};
    // Indexes are handed out in sequence from 0. The same counter is compared with the particle
    // count at the end, which shows that the refused creates added nothing.
    int32_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        // The colour carries red in its lowest byte, so 0x332211 splits into r 0x11, g 0x22, b
        // 0x33. Position and velocity are both multiplied by the scale: 30 becomes 3 and 5 becomes
        // 0.5.
        const int32_t index = W().CreateParticle(0x11, 30, -40, 5, 6, 0x332211, c.alpha, -7);
        ASSERT_EQ(index, expected++);
        const size_t i = static_cast<size_t>(index);
        EXPECT_EQ(P().m_flags[i], 0x11u);
        EXPECT_FLOAT_EQ(P().m_positions[i].x, 3);
        EXPECT_FLOAT_EQ(P().m_positions[i].y, -4);
        EXPECT_FLOAT_EQ(P().m_velocities[i].x, 0.5f);
        EXPECT_FLOAT_EQ(P().m_velocities[i].y, 0.6f);
        EXPECT_EQ(P().m_colours[i].r, 0x11);
        EXPECT_EQ(P().m_colours[i].g, 0x22);
        EXPECT_EQ(P().m_colours[i].b, 0x33);
        EXPECT_EQ(P().m_colours[i].a, c.stored);
        EXPECT_EQ(P().m_userData[i], -7);
        EXPECT_EQ(P().m_groups[i], nullptr);
    }
    // One bad position and one bad velocity for each of the two values, so four creates return -1
    // and four reports arrive.
    for (float bad : {NAN, INFINITY}) {
        EXPECT_EQ(W().CreateParticle(0, bad, 0, 0, 0, 0, 1, 0), -1);
        EXPECT_EQ(W().CreateParticle(0, 0, 0, 0, bad, 0, 1, 0), -1);
    }
    EXPECT_EQ(Reported().size(), 4u);
    EXPECT_EQ(W().GetParticleCount(), expected);
}

TEST_F(PhysicsParticlesTest, DeletedParticlesGoAtTheNextStepAndTheRestKeepTheirOrder) {
    Row(6);
    W().DeleteParticle(1);
    W().DeleteParticle(4);
    // Indexes just outside 0..5 on either side are ignored, so they must not mark a neighbour.
    W().DeleteParticle(-1);
    W().DeleteParticle(6);
    EXPECT_EQ(W().GetParticleCount(), 6) << "marked particles count until the step";
    // Deleting sets a flag and moves nothing, so indexes held by the caller stay valid until the
    // step. The row began with flags of 0, so the mark is the whole value.
    EXPECT_EQ(P().m_flags[1], kParticleZombie);

    W().m_paused = true;
    Step();
    EXPECT_EQ(W().GetParticleCount(), 6) << "a paused world does not step its particles";
    W().m_paused = false;
    // A speed of 0 runs no sub-step, so the marks wait just as they do in a paused world.
    W().PhysicsWorldUpdate(0, false);
    EXPECT_EQ(W().GetParticleCount(), 6);

    Step();
    // Indexes 1 and 4 were x = 20 and 50. The survivors close up in order, and the category array
    // must be compacted in the same way or the particles would swap attributes.
    EXPECT_EQ(Xs(), (std::vector<float>{10, 30, 40, 60}));
    EXPECT_EQ(P().m_userData, (std::vector<int32_t>{0, 2, 0, 2}));
    // Two sub-steps in a frame remove what the first leaves marked too.
    W().DeleteParticle(0);
    W().m_updateSpeed = 120;
    Step();
    EXPECT_EQ(Xs(), (std::vector<float>{30, 40, 60}));
}

TEST_F(PhysicsParticlesTest, FlagsBySingleIndexAndByCategory) {
    Row(6);
    W().SetParticleFlags(2, 0x40);
    W().SetParticleFlags(-1, 0x80);
    W().SetParticleFlags(6, 0x80);
    EXPECT_EQ(P().m_flags, (std::vector<uint32_t>{0, 0, 0x40, 0, 0, 0}));
    // Category 1 matches indexes 1 and 4. The 0x40 set on index 2 stays, since that particle is in
    // category 2.
    W().SetCategoryFlags(1, 0x8);
    EXPECT_EQ(P().m_flags, (std::vector<uint32_t>{0, 0x8, 0x40, 0, 0x8, 0}));
    // The new flags replace the old ones instead of being added: index 2 loses its 0x40 and
    // indexes 1 and 4 their 0x8. Because 0 matches everything, particles of category 0 cannot be
    // addressed alone.
    W().SetCategoryFlags(0, 0x1);
    EXPECT_EQ(P().m_flags, (std::vector<uint32_t>(6, 0x1))) << "category 0 is every particle";
}

TEST_F(PhysicsParticlesTest, RegionDeletesMarkTheParticlesWhoseCentresLieInside) {
    // Particles at x = 10 .. 100 pixels, y = 5.
    const std::vector<b2Vec2> nine = {{15, 0}, {25, 0}, {25, 10}, {15, 10}, {15, 9},
                                      {15, 8}, {15, 7}, {15, 6},  {95, 0}};
    // At y = 5 the sloping sides stand at x = 32.5 and 67.5, so 40, 50 and 60 are inside while 30
    // and 70 stay, although both lie within the triangle's bounding box.
    const std::vector<b2Vec2> triangle = {{25, -10}, {75, -10}, {50, 40}};
    const std::vector<b2Vec2> collinear = {{0, 5}, {50, 5}, {100, 5}};
    // At this scale the points are 0.0001 world units apart, close enough for the library to weld
    // them into one, which leaves no polygon to test against.
    const std::vector<b2Vec2> welded = {{30, 5}, {30.001f, 5}, {30, 5.001f}};
    struct Case {
        const char* name;
        // The world is passed in and not captured, because the loop makes a new one for each case.
        // The point lists are captured by reference and outlive the table.
        std::function<void(CPhysicsWorld&)> remove;
        std::vector<float> left;
        size_t reports;
    };
    // Edges count as inside: the circle around 30 with radius 10 takes 20 and 40 as well. The box
    // spans 80 - 15 to 80 + 15, so it takes 70, 80 and 90. If the ninth polygon point were used,
    // the hull would reach x = 60 at y = 5 and take 30 to 60 too.
    const Case cases[] = {
        {"circle",
         [](CPhysicsWorld& w) { w.DeleteParticlesInCircle(30, 5, 10); },
         {10, 50, 60, 70, 80, 90, 100},
         0},
        {"box",
         [](CPhysicsWorld& w) { w.DeleteParticlesInBox(80, 0, 15, 10); },
         {10, 20, 30, 40, 50, 60, 100},
         0},
        {"polygon of its first 8 points",
         [&](CPhysicsWorld& w) { w.DeleteParticlesInPolygon(nine.data(), 9); },
         {10, 30, 40, 50, 60, 70, 80, 90, 100},
         0},
        {"triangle",
         [&](CPhysicsWorld& w) { w.DeleteParticlesInPolygon(triangle.data(), 3); },
         {10, 20, 30, 70, 80, 90, 100},
         0},
        {"two points",
         [&](CPhysicsWorld& w) { w.DeleteParticlesInPolygon(triangle.data(), 2); },
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         1},
        {"collinear",
         [&](CPhysicsWorld& w) { w.DeleteParticlesInPolygon(collinear.data(), 3); },
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         1},
        {"welded",
         [&](CPhysicsWorld& w) { w.DeleteParticlesInPolygon(welded.data(), 3); },
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         1},
        {"no number",
         [](CPhysicsWorld& w) { w.DeleteParticlesInCircle(NAN, 5, 10); },
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_ = std::make_unique<CPhysicsWorld>(60, kScale);
        // The list is cleared after the swap, so whatever the old world's destruction or the new
        // one's construction reports is not counted against the case.
        Reported().clear();
        Row(10);
        c.remove(W());
        Step();
        EXPECT_EQ(Xs(), c.left);
        EXPECT_EQ(Reported().size(), c.reports);
    }
}

TEST_F(PhysicsParticlesTest, BeginFillsThePendingDefinitionAndTheShapeSettersScale) {
    // The shape is chosen before the begin, which fills the other fields and must leave it in
    // place. A negative radius is made positive: |-20 x 0.1| = 2.
    W().SetParticleGroupCircle(-20);
    W().BeginParticleGroup(0x5, 0x2, 100, 200, 90, 10, -10, 45, 0x0000FF, 1.5f, 0.75f, 9);
    // This is a reference to the world's own pending definition, so the checks below see the
    // effect of each later setter without asking for it again.
    const PhysicsParticleGroupDef& d = W().PendingParticleGroup();
    EXPECT_EQ(d.flags, 0x5u);
    EXPECT_EQ(d.groupFlags, 0x2u);
    EXPECT_FLOAT_EQ(d.position.x, 10);
    EXPECT_FLOAT_EQ(d.position.y, 20);
    // The angle changes sign on its way in while the angular velocity does not: 90 degrees is
    // stored as -pi/2, and 45 degrees per second as pi/4.
    EXPECT_FLOAT_EQ(d.angle, -kPi / 2) << "degrees to the library's radians";
    EXPECT_FLOAT_EQ(d.linearVelocity.x, 1);
    EXPECT_FLOAT_EQ(d.linearVelocity.y, -1);
    EXPECT_FLOAT_EQ(d.angularVelocity, kPi / 4) << "not negated";
    EXPECT_EQ(d.colour.r, 0xFF);
    EXPECT_EQ(d.colour.a, 255) << "alpha clamped";
    EXPECT_FLOAT_EQ(d.strength, 0.75f);
    EXPECT_TRUE(d.destroyAutomatically);
    EXPECT_EQ(d.userData, 9);
    ASSERT_NE(d.shape, nullptr) << "the pending shape stays";
    EXPECT_FLOAT_EQ(d.shape->m_radius, 2) << "|radius × scale|";

    W().SetParticleGroupBox(0, 0);
    ASSERT_EQ(d.shape->GetType(), b2Shape::e_polygon);
    const auto* box = static_cast<const b2PolygonShape*>(d.shape.get());
    // Vertex 2 of a library box is its positive corner, so its coordinates are the half extents
    // themselves. A minimum of 1 pixel keeps a zero size from making a box without area.
    EXPECT_FLOAT_EQ(box->m_vertices[2].x, 0.1f) << "a half extent of 0 is 1 pixel";
    EXPECT_FLOAT_EQ(box->m_vertices[2].y, 0.1f);
    W().SetParticleGroupBox(30, 0);
    // The pointer is fetched again after the setter, so the check does not rely on the same shape
    // object being kept.
    box = static_cast<const b2PolygonShape*>(d.shape.get());
    EXPECT_FLOAT_EQ(box->m_vertices[2].x, 3);
    EXPECT_FLOAT_EQ(box->m_vertices[2].y, 0.1f);

    W().SetParticleGroupPolygon();
    const auto* polygon = static_cast<const b2PolygonShape*>(d.shape.get());
    EXPECT_EQ(polygon->m_count, 0);
    // Points are scaled and appended to the pending polygon as they come. The first eight have x =
    // 0 to 70 pixels, so index 7 holds 7 world units and the point at 80 is dropped.
    for (int i = 0; i < 9; ++i) W().AddParticleGroupPoint(10.0f * i, 100);
    EXPECT_EQ(polygon->m_count, 8) << "a ninth point is ignored";
    EXPECT_FLOAT_EQ(polygon->m_vertices[7].x, 7);
    EXPECT_FLOAT_EQ(polygon->m_vertices[7].y, 10);

    // Non-finite input changes nothing.
    W().BeginParticleGroup(0, 0, NAN, 0, 0, 0, 0, 0, 0, 1, 1, 0);
    W().BeginParticleGroup(0, 0, 0, 0, INFINITY, 0, 0, 0, 0, 1, 1, 0);
    EXPECT_EQ(Reported().size(), 2u);
    EXPECT_FLOAT_EQ(d.position.x, 10);
    // Both refused calls passed flags of 0. The old 0x5 shows that the input is checked before any
    // field is written.
    EXPECT_EQ(d.flags, 0x5u);
}

TEST_F(PhysicsParticlesTest, EndFillsTheShapeOnTheStrideGridMovedByThePositionAndAngle) {
    // Radius 5 pixels: a diameter of 1 world unit, a stride of 0.75. A box of half extents 1.5 x
    // 0.75 world units holds 5 columns and 3 rows of the grid (points on its edges are inside).
    W().SetParticleRadius(5);
    const float stride = 0.75f;
    W().SetParticleGroupBox(15, 7.5f);
    W().BeginParticleGroup(0x3, 0, 50, 60, 90, 10, 0, 180, 0x00FF00, 0.5f, 1, 4);
    // Created between begin and end, this particle takes index 0. Begin reserves nothing; the
    // group's range starts wherever the store ends when the end is called.
    W().CreateParticle(0, 0, 0, 0, 0, 0, 1, 0);  // index 0, not in the group
    ASSERT_EQ(W().EndParticleGroup(), 0);
    const PhysicsParticleGroup* g = W().ParticleGroupAt(0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->first, 1);
    EXPECT_EQ(g->Count(), 15);
    EXPECT_EQ(W().GetParticleGroupCount(0), 15);
    // Angle -pi/2: a local (x, y) lands at (y, -x) from the position; the velocity adds w x r.
    const b2Vec2 position(5, 6);
    const float w = kPi;
    for (int32_t i = g->first; i < g->last; ++i) {
        const size_t k = static_cast<size_t>(i);
        const int32_t n = i - g->first;
        // The fill runs along x first, then y. n = 0 is the local corner (-1.5, -0.75), which the
        // quarter turn places at (4.25, 7.5) in the world; n = 7 is the centre and lands on the
        // position itself.
        const float lx = static_cast<float>(n % 5 - 2) * stride, ly = static_cast<float>(n / 5 - 1) * stride;
        SCOPED_TRACE(n);
        EXPECT_NEAR(P().m_positions[k].x, position.x + ly, 1e-5);
        EXPECT_NEAR(P().m_positions[k].y, position.y - lx, 1e-5);
        // A turning body adds (-w x r.y, w x r.x) to the linear velocity. For n = 0, r is (-0.75,
        // 1.5), so the velocity is about (1 - 4.71, -2.36).
        const b2Vec2 r = P().m_positions[k] - position;
        EXPECT_NEAR(P().m_velocities[k].x, 1 - w * r.y, 1e-5);
        EXPECT_NEAR(P().m_velocities[k].y, w * r.x, 1e-5);
        EXPECT_EQ(P().m_flags[k], 0x3u);
        EXPECT_EQ(P().m_colours[k].g, 0xFF);
        EXPECT_EQ(P().m_colours[k].a, 127);
        EXPECT_EQ(P().m_userData[k], 4);
        EXPECT_EQ(P().m_groups[k], g);
    }
    EXPECT_FLOAT_EQ(W().GetParticleGroupX(0), 50);
    EXPECT_FLOAT_EQ(W().GetParticleGroupY(0), 60);
    EXPECT_NEAR(W().GetParticleGroupAngle(0), -90, 1e-4) << "begun at 90, read in the library's sign";
    // A rigid turn about the grid's centre, which is the group's position.
    EXPECT_NEAR(W().GetParticleGroupAngularVelocity(0), 180, 1e-3);
    EXPECT_NEAR(W().GetParticleGroupCentreX(0), 50, 1e-4);
    EXPECT_NEAR(W().GetParticleGroupCentreY(0), 60, 1e-4);
    EXPECT_NEAR(W().GetParticleGroupVelocityX(0), 10, 1e-4);
    EXPECT_NEAR(W().GetParticleGroupVelocityY(0), 0, 1e-4);
    // Each particle weighs its density times one grid cell, 0.75 x 0.75 = 0.5625, so the fifteen
    // weigh 8.4375.
    const double m = 1.0 * stride * stride;
    EXPECT_NEAR(W().GetParticleGroupMass(0), 15 * m, 1e-5);
    // Each particle adds its mass times its squared distance from the centre. The squares sum to
    // 22.5, which times 0.5625 gives about 12.66, in world units.
    double inertia = 0;
    for (int c = -2; c <= 2; ++c)
        for (int r = -1; r <= 1; ++r) inertia += m * (std::pow(c * stride, 2) + std::pow(r * stride, 2));
    EXPECT_NEAR(W().GetParticleGroupInertia(0), inertia, 1e-4);
    // Mass is worked out from the current density when it is asked for, so the existing group
    // doubles to 16.875 without being rebuilt.
    W().SetParticleDensity(2);
    EXPECT_NEAR(W().GetParticleGroupMass(0), 30 * m, 1e-5) << "count x density x stride squared";

    // The definition stays: a second end gives an identical group in the next slot.
    ASSERT_EQ(W().EndParticleGroup(), 1);
    const PhysicsParticleGroup* twin = W().ParticleGroupAt(1);
    // Each group holds one unbroken range of the store, so the second begins exactly where the
    // first ends. The values are compared exactly because the same inputs go through the same
    // arithmetic.
    EXPECT_EQ(twin->first, g->last);
    EXPECT_EQ(twin->Count(), g->Count());
    for (int32_t i = 0; i < g->Count(); ++i) {
        EXPECT_EQ(P().m_positions[static_cast<size_t>(twin->first + i)].x,
                  P().m_positions[static_cast<size_t>(g->first + i)].x);
        EXPECT_EQ(P().m_velocities[static_cast<size_t>(twin->first + i)].y,
                  P().m_velocities[static_cast<size_t>(g->first + i)].y);
    }
    // A single particle turns about nothing: no inertia and no spin, though the definition spins.
    W().SetParticleGroupBox(5, 5);
    const int32_t single = W().EndParticleGroup();
    EXPECT_EQ(W().GetParticleGroupCount(single), 1);
    EXPECT_EQ(W().GetParticleGroupInertia(single), 0);
    EXPECT_EQ(W().GetParticleGroupAngularVelocity(single), 0);
}

TEST_F(PhysicsParticlesTest, GroupSlotsGrowAndAreReused) {
    // No shape: an empty group still takes a slot.
    const int32_t expectedSlots[] = {1, 3, 3, 6, 6, 6};
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(W().EndParticleGroup(), i);
        EXPECT_EQ(W().ParticleGroupSlots(), expectedSlots[i]) << i;
        EXPECT_EQ(W().GetParticleGroupCount(i), 0);
        EXPECT_NE(W().ParticleGroupAt(i), nullptr);
    }
    EXPECT_EQ(W().EndParticleGroup(), 6);
    EXPECT_EQ(W().ParticleGroupSlots(), 10) << "(6 x 3 + 3) / 2";

    W().DeleteParticleGroup(0);
    // The slot empties at once, ahead of the step that takes the group out of the store.
    EXPECT_EQ(W().ParticleGroupAt(0), nullptr);
    Step();
    EXPECT_EQ(W().EndParticleGroup(), 0) << "slot 0 is taken again";
    // Freed as 3 then 2 but taken as 2 then 3: the lowest empty slot wins, not the latest freed.
    // No step is needed before the reuse. With 0 to 6 full again, the next group gets 7.
    W().DeleteParticleGroup(3);
    W().DeleteParticleGroup(2);
    EXPECT_EQ(W().EndParticleGroup(), 2);
    EXPECT_EQ(W().EndParticleGroup(), 3);
    EXPECT_EQ(W().EndParticleGroup(), 7);
    Step();
    // Eleven groups were made and three deleted, which leaves one for each slot from 0 to 7.
    EXPECT_EQ(P().Groups().size(), 8u) << "the deleted groups are gone from the store";
}

TEST_F(PhysicsParticlesTest, GroupQueriesOfEmptyAndInvalidSlotsReadZero) {
    W().SetParticleGroupCircle(10);
    W().BeginParticleGroup(1, 7, 10, 10, 30, 5, 5, 10, 0, 1, 1, 0);
    ASSERT_EQ(W().EndParticleGroup(), 0);
    W().SetParticleGroupFlags(0, 0x30);
    EXPECT_EQ(W().GetParticleGroupFlags(0), 0x30u);
    W().DeleteParticleGroup(0);
    // The four slots are one emptied by a delete, one below the table, one just past its single
    // entry and one far past it. All must read as zero, and the setter must leave them alone.
    for (int32_t slot : {0, -1, 1, 100}) {
        SCOPED_TRACE(slot);
        W().SetParticleGroupFlags(slot, 5);
        EXPECT_EQ(W().GetParticleGroupFlags(slot), 0u);
        EXPECT_EQ(W().GetParticleGroupCount(slot), 0);
        const float values[] = {W().GetParticleGroupMass(slot),
                                W().GetParticleGroupInertia(slot),
                                W().GetParticleGroupCentreX(slot),
                                W().GetParticleGroupCentreY(slot),
                                W().GetParticleGroupVelocityX(slot),
                                W().GetParticleGroupVelocityY(slot),
                                W().GetParticleGroupAngularVelocity(slot),
                                W().GetParticleGroupX(slot),
                                W().GetParticleGroupY(slot),
                                W().GetParticleGroupAngle(slot)};
        for (float v : values) EXPECT_EQ(v, 0);
    }
    EXPECT_GT(W().GetParticleCount(), 0) << "the particles go at the step";
    Step();
    EXPECT_EQ(W().GetParticleCount(), 0);
}

TEST_F(PhysicsParticlesTest, APolygonGroupIsRebuiltAndABadOneMakesNoGroup) {
    W().SetParticleRadius(5);
    W().SetParticleGroupPolygon();
    // Counter-clockwise on screen, and a repeated point the construction welds away.
    for (const b2Vec2 p : {b2Vec2(0, 0), b2Vec2(0, 10), b2Vec2(10, 10), b2Vec2(10, 10), b2Vec2(10, 0)})
        W().AddParticleGroupPoint(p.x, p.y);
    ASSERT_EQ(W().EndParticleGroup(), 0);
    const auto* polygon = static_cast<const b2PolygonShape*>(W().PendingParticleGroup().shape.get());
    // The end rebuilds the pending polygon itself: five points were added and four remain once the
    // repeated one is welded.
    EXPECT_EQ(polygon->m_count, 4);
    // The 1 x 1 square on a stride of 0.75: rows and columns at 0, 0.75, every point inside.
    EXPECT_EQ(W().GetParticleGroupCount(0), 4);

    // No points, two points, three on a line and three that weld together. Each fails at the end
    // call with one report, takes no slot and adds no particles, so the count stays at the four of
    // the good polygon.
    const std::vector<std::vector<b2Vec2>> bad = {
        {}, {{0, 0}, {10, 0}}, {{0, 0}, {10, 0}, {20, 0}}, {{0, 0}, {0.001f, 0}, {0, 0.001f}}};
    for (const auto& points : bad) {
        SCOPED_TRACE(points.size());
        Reported().clear();
        W().SetParticleGroupPolygon();
        for (const b2Vec2& p : points) W().AddParticleGroupPoint(p.x, p.y);
        EXPECT_EQ(W().EndParticleGroup(), -1);
        EXPECT_EQ(Reported().size(), 1u);
        EXPECT_EQ(W().ParticleGroupAt(1), nullptr);
    }
    EXPECT_EQ(W().GetParticleCount(), 4);
}

TEST_F(PhysicsParticlesTest, AFillStopsAtTheMaximumCount) {
    W().SetParticleRadius(0.5f);
    W().SetParticleMaxCount(100);
    // The circle is 100000 world units in radius and the stride 0.075, so its bounding square has
    // about 7 million million grid points. The fill has to stop at the maximum; walking the rest
    // of the grid would hang the test.
    W().SetParticleGroupCircle(1000000);
    ASSERT_EQ(W().EndParticleGroup(), 0);
    EXPECT_EQ(W().GetParticleCount(), 100);
    EXPECT_EQ(W().GetParticleGroupCount(0), 100);
    EXPECT_EQ(W().EndParticleGroup(), 1) << "a full system still makes the group";
    EXPECT_EQ(W().GetParticleGroupCount(1), 0);
}

TEST_F(PhysicsParticlesTest, JoiningMovesTheSecondGroupNextToTheFirst) {
    // Groups of 9, 1 and 9 particles with loose ones between them (category 9).
    const auto group = [&](float half, int32_t category) {
        W().SetParticleGroupBox(half, half);
        W().BeginParticleGroup(0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, category);
        return W().EndParticleGroup();
    };
    // Both storage orders are run because the second group has to move down in one and up in the
    // other.
    for (const bool bFirst : {false, true}) {
        SCOPED_TRACE(bFirst ? "b before a" : "a before b");
        world_ = std::make_unique<CPhysicsWorld>(60, kScale);
        W().SetParticleRadius(5);
        const int32_t first = group(7.5f, 1);
        W().CreateParticle(0, 0, 0, 0, 0, 0, 1, 9);
        const int32_t middle = group(1, 2);
        W().CreateParticle(0, 0, 0, 0, 0, 0, 1, 9);
        const int32_t last = group(7.5f, 3);
        // The expected store is 21 particles: nine of category 1, then 9, 2, 9, then nine of
        // category 3. The category marks each particle's origin, so it can be followed through the
        // move.
        std::vector<int32_t> layout(9, 1);
        for (int32_t c : {9, 2, 9}) layout.push_back(c);
        layout.insert(layout.end(), 9, 3);
        ASSERT_EQ(P().m_userData, layout);
        const int32_t a = bFirst ? last : first, b = bFirst ? first : last;
        W().JoinParticleGroups(a, b);
        EXPECT_EQ(W().ParticleGroupAt(b), nullptr);
        const PhysicsParticleGroup* ga = W().ParticleGroupAt(a);
        ASSERT_NE(ga, nullptr);
        EXPECT_EQ(ga->Count(), 18);
        const int32_t aCategory = bFirst ? 3 : 1, bCategory = bFirst ? 1 : 3;
        for (int32_t i = ga->first; i < ga->last; ++i) {
            EXPECT_EQ(P().m_groups[static_cast<size_t>(i)], ga);
            // Group a's own nine come first in the joined range and b's follow, whichever was
            // stored first.
            EXPECT_EQ(P().m_userData[static_cast<size_t>(i)], i - ga->first < 9 ? aCategory : bCategory) << i;
        }
        // The group between them follows the move.
        const PhysicsParticleGroup* gm = W().ParticleGroupAt(middle);
        // Moving b past this group shifts its particle, so its range and the particle's pointer
        // back to it must both be brought up to date.
        ASSERT_EQ(gm->Count(), 1);
        EXPECT_EQ(P().m_userData[static_cast<size_t>(gm->first)], 2);
        EXPECT_EQ(P().m_groups[static_cast<size_t>(gm->first)], gm);
        EXPECT_EQ(W().EndParticleGroup(), b) << "the emptied slot is taken again";
        // Joining a group to itself or to a slot that does not exist leaves it at 18 particles.
        W().JoinParticleGroups(a, a);
        W().JoinParticleGroups(a, 50);
        EXPECT_EQ(W().GetParticleGroupCount(a), 18);
    }
}

// A group whose particles all go another way is destroyed by the step, and its slot empties with
// it rather than pointing at a freed group.
TEST_F(PhysicsParticlesTest, AGroupEmptiedByDeletesLeavesItsSlotEmpty) {
    W().SetParticleRadius(5);
    W().SetParticleGroupBox(5, 5);
    W().BeginParticleGroup(0, 0, 100, 100, 0, 0, 0, 0, 0, 1, 1, 0);
    ASSERT_EQ(W().EndParticleGroup(), 0);
    W().SetParticleGroupBox(5, 5);
    W().BeginParticleGroup(0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0);
    ASSERT_EQ(W().EndParticleGroup(), 1);
    // The circle reaches 30 pixels around (100, 100), so it takes the first group's single
    // particle and misses the second group's at the origin. The group itself is never deleted by
    // slot here.
    W().DeleteParticlesInCircle(100, 100, 30);
    Step();
    EXPECT_EQ(W().ParticleGroupAt(0), nullptr);
    EXPECT_EQ(W().GetParticleGroupCount(0), 0);
    ASSERT_NE(W().ParticleGroupAt(1), nullptr);
    EXPECT_EQ(W().ParticleGroupAt(1)->first, 0) << "later ranges shift down";
    EXPECT_EQ(W().GetParticleGroupCount(1), 1);
    EXPECT_EQ(W().EndParticleGroup(), 0);
}

TEST_F(PhysicsParticlesTest, ExportWritesTheChosenFieldsAndPutsThePositionBack) {
    W().CreateParticle(0x21, 10, 20, 30, 40, 0x030201, 0.5f, -5);
    W().CreateParticle(0, -10, -20, -30, -40, 0xFFFFFF, 1, 6);
    const int32_t id = Buffer_Create(64, kBufferKindGrow, 1);
    IBuffer* buffer = Buffer_Get(id);
    buffer->Seek(0, 4);
    // The mask picks fields by bit, here 2 for position and 8 for colour, and the end of the range
    // is exclusive. Writing starts at the buffer's position, so the 4 bytes before it are left
    // alone.
    W().WriteParticleData(buffer, 2 | 8, 0, 2);
    EXPECT_EQ(buffer->position, 4);
    // Each call advances the buffer's position, so the order of the reads below is the order of
    // the fields in the buffer.
    const auto read = [&](int32_t type) {
        RValue v;
        EXPECT_EQ(buffer->Read(type, &v), 0);
        return RValue_NumericPayload(&v);
    };
    for (const float sign : {1.0f, -1.0f}) {
        EXPECT_FLOAT_EQ(static_cast<float>(read(kBufferF32)), 10 * sign);
        EXPECT_FLOAT_EQ(static_cast<float>(read(kBufferF32)), 20 * sign);
        // The exported word has alpha in its top byte, then red, green and blue. The input
        // 0x030201 has red lowest, so red and blue trade places, and alpha 0.5 becomes 0x7F.
        EXPECT_EQ(read(kBufferU32), sign > 0 ? 0x7F010203u : 0xFFFFFFFFu);
    }
    EXPECT_EQ(buffer->position, 4 + 24) << "12 bytes per particle";

    // Every field, in the order of the bits, for one particle.
    buffer->Seek(0, 0);
    // The bits are 1 flags, 2 position, 4 velocity, 8 colour and 16 category, 28 bytes in all.
    // Positions and velocities leave in pixels, not world units.
    W().WriteOneParticleData(buffer, 31, 0);
    EXPECT_EQ(read(kBufferU32), 0x21);
    EXPECT_FLOAT_EQ(static_cast<float>(read(kBufferF32)), 10);
    EXPECT_FLOAT_EQ(static_cast<float>(read(kBufferF32)), 20);
    EXPECT_FLOAT_EQ(static_cast<float>(read(kBufferF32)), 30);
    EXPECT_FLOAT_EQ(static_cast<float>(read(kBufferF32)), 40);
    EXPECT_EQ(read(kBufferU32), 0x7F010203u);
    EXPECT_EQ(read(kBufferS32), -5);

    // Ranges outside the particles write nothing.
    struct Range {
        int32_t first, end;
    };
    // Two particles exist. A range that starts too low, is empty, runs backwards or ends past the
    // last one is refused whole: 0..3 does not export the two that are there.
    for (const Range r : {Range{-1, 1}, Range{2, 2}, Range{1, 0}, Range{0, 3}}) {
        // The fill gives the buffer a known byte, so even a single written field would show.
        buffer->Fill(0, -1, kBufferU8, RValue_Real(0xAB));
        buffer->Seek(0, 0);
        W().WriteParticleData(buffer, 31, r.first, r.end);
        EXPECT_EQ(buffer->data[0], 0xAB) << r.first << ".." << r.end;
    }
    W().WriteOneParticleData(buffer, 31, 2);
    EXPECT_EQ(buffer->data[0], 0xAB);
    buffer->Seek(0, 0);
    W().WriteAllParticleData(buffer, 16);
    EXPECT_EQ(read(kBufferS32), -5);
    EXPECT_EQ(read(kBufferS32), 6);
}

TEST_F(PhysicsParticlesTest, AFixedBufferThatFillsUpEndsTheExport) {
    Row(3);
    const int32_t id = Buffer_Create(20, kBufferKindFixed, 1);
    IBuffer* buffer = Buffer_Get(id);
    buffer->Fill(0, -1, kBufferU8, RValue_Real(0xCD));
    buffer->Seek(0, 2);
    W().WriteAllParticleData(buffer, 2);
    EXPECT_EQ(buffer->position, 2);
    // Two particles fit (16 bytes at offset 2); the third's x does not.
    RValue v;
    // The second particle starts at 2 + 8 = 10, and its x is 20 pixels.
    buffer->Seek(0, 10);
    ASSERT_EQ(buffer->Read(kBufferF32, &v), 0);
    EXPECT_FLOAT_EQ(static_cast<float>(v.real), 20);
    // The third x would need bytes 18 to 21 of a 20-byte buffer. No part of it is written, so the
    // last two bytes keep their fill.
    EXPECT_EQ(buffer->data[18], 0xCD);
    EXPECT_EQ(buffer->data[19], 0xCD);
}

TEST_F(PhysicsParticlesTest, AGroupExportCoversItsOwnRange) {
    W().CreateParticle(0, 0, 0, 0, 0, 0, 1, 1);
    W().SetParticleRadius(5);
    W().SetParticleGroupBox(7.5f, 7.5f);
    W().BeginParticleGroup(0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2);
    ASSERT_EQ(W().EndParticleGroup(), 0);
    W().CreateParticle(0, 0, 0, 0, 0, 0, 1, 3);
    const int32_t id = Buffer_Create(1, kBufferKindGrow, 1);
    IBuffer* buffer = Buffer_Get(id);
    W().WriteParticleGroupData(buffer, 16, 0);
    // Slot 1 holds no group, so this writes nothing. As the position is back at 0 after the first
    // export, a stray write would land over the values read below.
    W().WriteParticleGroupData(buffer, 16, 1);
    for (int i = 0; i < 9; ++i) {
        RValue v;
        ASSERT_EQ(buffer->Read(kBufferS32, &v), 0);
        EXPECT_EQ(RValue_NumericPayload(&v), 2);
    }
    // Nine particles of 4 bytes each. The loose particles on either side, categories 1 and 3, are
    // not among them.
    EXPECT_EQ(buffer->used_size, 36);
}

TEST_F(PhysicsParticlesTest, ACopiedWorldHasNoParticlesAndTheEndTakesThemAll) {
    Row(3);
    W().SetParticleGroupCircle(30);
    EXPECT_EQ(W().EndParticleGroup(), 0);
    W().SetParticleRadius(3);
    // The source has particles, a group, a pending shape and its own radius, so each default read
    // from the copy shows that nothing was carried over. The copy is still alive when the source
    // is destroyed, so the two must not share ownership.
    const CPhysicsWorld copy(W());
    EXPECT_EQ(copy.GetParticleCount(), 0);
    EXPECT_EQ(copy.ParticleGroupSlots(), 0);
    EXPECT_EQ(copy.PendingParticleGroup().shape, nullptr);
    EXPECT_FLOAT_EQ(copy.GetParticleRadius(), 10) << "the parameters start again";
    // The end destroys the group's particles; the sanitizer build sees nothing left behind.
    world_.reset();
}

}  // namespace
