// The particles' motion in a real library world, judged by what physics expects of it: mass and
// momentum kept, piles coming to rest, nothing passing through a static shape, momentum traded
// with bodies, walls still and rigid groups rigid. Also the neighbour pairs, the bounds on crowded
// and far-away particles, and byte-for-byte repeatability. World units throughout (scale 1),
// particles of radius 0.1, gravity pointing down the screen (+y).
#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "physics/physics_world.h"

namespace {

constexpr float kRadius = 0.1f;

struct Momentum {
    double x = 0, y = 0;
};

class ParticleSolverTest : public ::testing::Test {
protected:
    void SetUp() override { Make(60); }
    void Make(int32_t updateSpeed) {
        world_ = std::make_unique<CPhysicsWorld>(updateSpeed, 1.0f);
        W().SetParticleRadius(kRadius);
    }
    CPhysicsWorld& W() { return *world_; }
    PhysicsParticleSystem& P() { return W().Particles(); }
    b2World& B() { return *W().GetWorld(); }
    // One game frame at 60 frames per second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) W().PhysicsWorldUpdate(60, false);
    }

    b2Body* Body(b2BodyType type, b2Vec2 at, float angle = 0) {
        b2BodyDef def;
        def.type = type;
        def.position = at;
        def.angle = angle;
        return B().CreateBody(&def);
    }
    b2Body* Box(b2BodyType type, b2Vec2 at, float hw, float hh, float angle = 0) {
        b2Body* body = Body(type, at, angle);
        b2PolygonShape shape;
        shape.SetAsBox(hw, hh);
        body->CreateFixture(&shape, 1.0f);
        return body;
    }
    // A closed static box with inner corners (x0, y0) and (x1, y1), walls half a unit thick.
    void Container(float x0, float y0, float x1, float y1) {
        const float t = 0.25f;
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
        Box(b2_staticBody, b2Vec2(cx, y0 - t), hw + 2 * t, t);
        Box(b2_staticBody, b2Vec2(cx, y1 + t), hw + 2 * t, t);
        Box(b2_staticBody, b2Vec2(x0 - t, cy), t, hh + 2 * t);
        Box(b2_staticBody, b2Vec2(x1 + t, cy), t, hh + 2 * t);
    }
    // A box group of about hw × hh half extents centred at `at`.
    PhysicsParticleGroup* Group(b2Vec2 at, float hw, float hh, b2Vec2 velocity = b2Vec2(0, 0),
                                uint32_t flags = 0, uint32_t groupFlags = 0, float angle = 0) {
        PhysicsParticleGroupDef def;
        def.flags = flags;
        def.groupFlags = groupFlags;
        def.position = at;
        def.angle = angle;
        def.linearVelocity = velocity;
        auto shape = std::make_unique<b2PolygonShape>();
        shape->SetAsBox(hw, hh);
        def.shape = std::move(shape);
        return P().CreateGroup(def);
    }

    Momentum ParticleMomentum(int32_t first = 0, int32_t last = -1) {
        if (last < 0) last = P().Count();
        Momentum m;
        for (int32_t i = first; i < last; ++i) {
            m.x += P().m_velocities[static_cast<size_t>(i)].x * P().ParticleMass();
            m.y += P().m_velocities[static_cast<size_t>(i)].y * P().ParticleMass();
        }
        return m;
    }
    double KineticEnergy() {
        double e = 0;
        for (const b2Vec2& v : P().m_velocities) e += 0.5 * P().ParticleMass() * b2Dot(v, v);
        return e;
    }
    bool AllFinite() {
        for (size_t i = 0; i < P().m_positions.size(); ++i) {
            const b2Vec2 p = P().m_positions[i], v = P().m_velocities[i];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(v.x) || !std::isfinite(v.y))
                return false;
        }
        return true;
    }
    std::string Bytes() {
        std::string s;
        s.append(reinterpret_cast<const char*>(P().m_positions.data()),
                 P().m_positions.size() * sizeof(b2Vec2));
        s.append(reinterpret_cast<const char*>(P().m_velocities.data()),
                 P().m_velocities.size() * sizeof(b2Vec2));
        return s;
    }

    std::unique_ptr<CPhysicsWorld> world_;
};

// ---------------------------------------------------------------------------------------------
// Neighbours

// Every pair closer than one diameter, once, with its weight and normal, as a brute force finds
// them: across cell edges, on the edges themselves and for negative coordinates.
TEST_F(ParticleSolverTest, PairsAreThoseCloserThanADiameterEachOnce) {
    const float d = 2 * kRadius;
    const b2Vec2 points[] = {{0, 0},          {0.15f, 0},     {0.15f, 0.15f},
                             {-0.01f, 0.19f}, {d * 3, d * 3}, {d * 3 + 0.1f, d * 3 - 0.05f},
                             {-1.05f, -1.0f}, {-0.9f, -1.0f}, {5, 5},
                             {5.199f, 5}};
    for (const b2Vec2& p : points) P().CreateParticle(0, p, b2Vec2(0, 0), {}, 0);
    P().FindPairs();
    std::vector<std::pair<int, int>> found;
    for (const PhysicsParticlePair& pair : P().Pairs()) {
        found.emplace_back(std::min(pair.a, pair.b), std::max(pair.a, pair.b));
        const b2Vec2 delta = points[pair.b] - points[pair.a];
        EXPECT_NEAR(pair.weight, 1 - delta.Length() / d, 1e-5f);
        EXPECT_NEAR(pair.normal.x, delta.x / delta.Length(), 1e-5f);
        EXPECT_NEAR(pair.normal.y, delta.y / delta.Length(), 1e-5f);
    }
    std::vector<std::pair<int, int>> expected;
    const int n = static_cast<int>(std::size(points));
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if ((points[b] - points[a]).Length() < d) expected.emplace_back(a, b);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

// The grid keeps its last order and re-sorts it when particles move: a nudge (re-sorted in place)
// and a scramble (sorted afresh) give the very pairs, in the very order, that a new system finds.
TEST_F(ParticleSolverTest, PairsAfterAMoveAreThoseOfAFreshGrid) {
    struct Move {
        const char* name;
        float reach;  // how far a particle may go, in diameters
    };
    for (const Move& move : {Move{"nudge", 0.1f}, Move{"scramble", 40.0f}}) {
        PhysicsParticleSystem moved;
        moved.m_radius = kRadius;
        uint32_t seed = 7;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (int i = 0; i < 900; ++i)
            moved.CreateParticle(
                0, b2Vec2(0.075f * static_cast<float>(i % 30), 0.075f * static_cast<float>(i / 30)),
                b2Vec2(0, 0), {}, 0);
        moved.FindPairs();
        PhysicsParticleSystem fresh;
        fresh.m_radius = kRadius;
        for (b2Vec2& p : moved.m_positions) {
            p += (move.reach * 2 * kRadius) * b2Vec2(next() - 0.5f, next() - 0.5f);
            fresh.CreateParticle(0, p, b2Vec2(0, 0), {}, 0);
        }
        ASSERT_EQ(moved.FindPairs(), fresh.FindPairs()) << move.name;
        const auto a = moved.Pairs(), b = fresh.Pairs();
        for (size_t k = 0; k < a.size(); ++k) {
            ASSERT_EQ(a[k].a, b[k].a) << move.name << " pair " << k;
            ASSERT_EQ(a[k].b, b[k].b) << move.name << " pair " << k;
            ASSERT_EQ(a[k].weight, b[k].weight) << move.name << " pair " << k;
        }
    }
}

// A pile on one spot is bounded to a fixed number of pairs per particle, coincident particles get
// no normal, and a far-away particle shares the edge cells instead of overflowing; every step
// keeps the state finite and pressure spreads the pile.
TEST_F(ParticleSolverTest, PilesAndFarAwayParticlesStayBoundedAndFinite) {
    B().SetGravity(b2Vec2(0, 0));
    for (int i = 0; i < 400; ++i)
        P().CreateParticle(0,
                           b2Vec2(0.001f * static_cast<float>(i % 20), 0.001f * static_cast<float>(i / 20)),
                           b2Vec2(0, 0), {}, 0);
    P().CreateParticle(0, b2Vec2(50, 50), b2Vec2(0, 0), {}, 0);
    P().CreateParticle(0, b2Vec2(50, 50), b2Vec2(0, 0), {}, 0);
    P().CreateParticle(0, b2Vec2(1e30f, -1e30f), b2Vec2(0, 0), {}, 0);
    P().CreateParticle(0, b2Vec2(1e30f, -1e30f + 1e24f), b2Vec2(0, 0), {}, 0);
    P().CreateParticle(0, b2Vec2(-3e38f, 3e38f), b2Vec2(1e30f, 0), {}, 0);
    const int32_t n = P().Count();
    EXPECT_LE(P().FindPairs(), n * kParticleMaxPairs);
    bool coincident = false;
    for (const PhysicsParticlePair& pair : P().Pairs())
        if (pair.a >= 400 && pair.b >= 400 && pair.a < 402 && pair.b < 402) {
            coincident = true;
            EXPECT_EQ(pair.normal.x, 0);
            EXPECT_EQ(pair.normal.y, 0);
        }
    EXPECT_TRUE(coincident);
    auto spread = [&] {
        float s = 0;
        for (int i = 0; i < 400; ++i) s = std::max(s, P().m_positions[static_cast<size_t>(i)].Length());
        return s;
    };
    const float before = spread();
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        EXPECT_LE(static_cast<int32_t>(P().Pairs().size()), n * kParticleMaxPairs);
        ASSERT_TRUE(AllFinite()) << "step " << i;
    }
    EXPECT_GT(spread(), before + 4 * kRadius);
    EXPECT_EQ(P().m_positions[400].x, P().m_positions[401].x);
}

// The pairs are searched once a step and re-measured by its later solver steps: a viscous pair
// that parts past a diameter within the step stops blending there instead of being driven
// further apart, so their parting speed only ever falls.
TEST_F(ParticleSolverTest, APairThatPartsWithinAStepNoLongerActs) {
    P().CreateParticle(kParticleViscous, b2Vec2(0, 0), b2Vec2(-3, 0), {}, 0);
    P().CreateParticle(kParticleViscous, b2Vec2(1.9f * kRadius, 0), b2Vec2(3, 0), {}, 0);
    Frames(1);
    ASSERT_EQ(P().Pairs().size(), 1u);
    EXPECT_EQ(P().Pairs()[0].weight, 0.0f);
    const float parting = P().m_velocities[1].x - P().m_velocities[0].x;
    EXPECT_LT(parting, 6.0f);
    EXPECT_GT(parting, 5.0f);
}

// ---------------------------------------------------------------------------------------------
// The step's frame

TEST_F(ParticleSolverTest, APausedWorldOrNoFrameRateStepsNoParticle) {
    // Large enough that gravity needs no split step.
    W().SetParticleRadius(0.5f);
    P().CreateParticle(0, b2Vec2(1, 1), b2Vec2(1, 0), {}, 0);
    W().m_paused = true;
    Frames(5);
    EXPECT_EQ(P().m_positions[0], b2Vec2(1, 1));
    W().m_paused = false;
    W().PhysicsWorldUpdate(0, false);
    W().PhysicsWorldUpdate(-60, false);
    EXPECT_EQ(P().m_positions[0], b2Vec2(1, 1));
    EXPECT_EQ(P().m_velocities[0], b2Vec2(1, 0));
    Frames(1);
    const float h = 1.0f / 60;
    EXPECT_FLOAT_EQ(P().m_velocities[0].y, 10 * h * P().m_gravityScale);
    EXPECT_FLOAT_EQ(P().m_positions[0].x, 1 + h);
    EXPECT_FLOAT_EQ(P().m_positions[0].y, 1 + h * P().m_velocities[0].y);
    // The gravity scale scales only the particles' share.
    P().m_gravityScale = 0.5f;
    P().m_velocities[0].SetZero();
    Frames(1);
    EXPECT_FLOAT_EQ(P().m_velocities[0].y, 5 * h);
}

// ---------------------------------------------------------------------------------------------
// Physical expectations

TEST_F(ParticleSolverTest, AClosedBoxKeepsEveryParticleAndItsMass) {
    Container(0, 0, 10, 10);
    Group(b2Vec2(5, 4), 3.0f, 3.7f);
    const int32_t count = P().Count();
    ASSERT_GE(count, 2000);
    const float mass = P().Stats(*P().Groups()[0]).mass;
    Frames(600);
    ASSERT_EQ(P().Count(), count);
    EXPECT_FLOAT_EQ(P().Stats(*P().Groups()[0]).mass, mass);
    for (const b2Vec2& p : P().m_positions) {
        ASSERT_TRUE(p.x > 0 && p.x < 10 && p.y > 0 && p.y < 10) << p.x << ", " << p.y;
    }
}

TEST_F(ParticleSolverTest, GroupsThrownAtEachOtherKeepTheirMomentum) {
    B().SetGravity(b2Vec2(0, 0));
    const PhysicsParticleGroup* big = Group(b2Vec2(0, 0), 1.0f, 1.0f, b2Vec2(2, 0.3f));
    Group(b2Vec2(3, 0.4f), 0.5f, 0.5f, b2Vec2(-4, 0));
    const Momentum start = ParticleMomentum();
    const Momentum bigStart = ParticleMomentum(big->first, big->last);
    const double scale = std::hypot(bigStart.x, bigStart.y);
    Frames(300);
    const Momentum end = ParticleMomentum();
    EXPECT_NEAR(end.x, start.x, 1e-4 * scale);
    EXPECT_NEAR(end.y, start.y, 1e-4 * scale);
    // They did meet: the big group lost speed to the small one.
    const Momentum bigEnd = ParticleMomentum(big->first, big->last);
    EXPECT_LT(bigEnd.x, bigStart.x * 0.9);
}

TEST_F(ParticleSolverTest, AColumnSettlesAtRestOnTheFloor) {
    Container(1.18f, 0, 2.77f, 12);
    // 10 × 40 particles at the fill's stride, from rest.
    const float stride = P().Stride();
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 10; ++column)
            P().CreateParticle(
                0,
                b2Vec2(1.3f + stride * static_cast<float>(column), 11.9f - stride * static_cast<float>(row)),
                b2Vec2(0, 0), {}, 0);
    ASSERT_EQ(P().Count(), 400);
    double peak = 0;
    std::vector<double> energies;
    auto top = [&] {
        float y = 1e9f;
        for (const b2Vec2& p : P().m_positions) y = std::min(y, p.y);
        return y;
    };
    float topAt4 = 0;
    for (int frame = 1; frame <= 300; ++frame) {
        Frames(1);
        const double e = KineticEnergy();
        peak = std::max(peak, e);
        energies.push_back(e);
        if (frame == 240) topAt4 = top();
    }
    // Nearly all of the fall's energy is gone; the pile's jitter is what is left.
    const double last = energies.back();
    EXPECT_LT(last, 0.01 * peak);
    // Still falling: the last half second holds less than the half second before it.
    double early = 0, late = 0;
    for (int i = 0; i < 30; ++i) {
        early += energies[240 + static_cast<size_t>(i)];
        late += energies[270 + static_cast<size_t>(i)];
    }
    EXPECT_LT(late, early);
    EXPECT_LT(std::fabs(top() - topAt4), kRadius);
    for (const b2Vec2& p : P().m_positions) ASSERT_LT(p.y, 12.0f);
}

// Fired at four wall thicknesses per sub-step, at three update speeds: nothing reaches the far
// side of a static box, edge or chain.
TEST_F(ParticleSolverTest, FastParticlesNeverPassThroughStaticShapes) {
    enum Kind { kBox, kEdge, kChain };
    const float thickness = 0.2f;
    for (int32_t speed : {30, 60, 120}) {
        for (Kind kind : {kBox, kEdge, kChain}) {
            SCOPED_TRACE("update speed " + std::to_string(speed) + " kind " + std::to_string(kind));
            Make(speed);
            B().SetGravity(b2Vec2(0, 0));
            b2Body* wall = Body(b2_staticBody, b2Vec2(5, 0));
            if (kind == kBox) {
                b2PolygonShape shape;
                shape.SetAsBox(thickness / 2, 3);
                wall->CreateFixture(&shape, 0);
            } else if (kind == kEdge) {
                b2EdgeShape shape;
                shape.SetTwoSided(b2Vec2(0, -3), b2Vec2(0, 3));
                wall->CreateFixture(&shape, 0);
            } else {
                b2ChainShape shape;
                const b2Vec2 points[] = {{0, -3}, {0, -1}, {0, 1}, {0, 3}};
                shape.CreateChain(points, 4, b2Vec2(0, -4), b2Vec2(0, 4));
                wall->CreateFixture(&shape, 0);
            }
            const float v = 4 * thickness * static_cast<float>(speed);
            for (int i = 0; i < 20; ++i)
                P().CreateParticle(
                    0, b2Vec2(3.0f - 0.3f * static_cast<float>(i % 4), -2.0f + 0.2f * static_cast<float>(i)),
                    b2Vec2(v, 0.3f * static_cast<float>(i % 3)), {}, 0);
            for (int frame = 0; frame < 60; ++frame) {
                Frames(1);
                for (const b2Vec2& p : P().m_positions) ASSERT_LT(p.x, 5.0f) << "frame " << frame;
            }
        }
    }
}

TEST_F(ParticleSolverTest, AStreamHittingAFreeBoxGivesItTheMomentumItLoses) {
    B().SetGravity(b2Vec2(0, 0));
    b2Body* box = Box(b2_dynamicBody, b2Vec2(3, 0), 0.5f, 0.5f);
    Group(b2Vec2(0, 0), 0.8f, 0.3f, b2Vec2(4, 0));
    const Momentum start = ParticleMomentum();
    Frames(60);
    const Momentum end = ParticleMomentum();
    const b2Vec2 gain = box->GetMass() * box->GetLinearVelocity();
    const double lost = start.x - end.x;
    ASSERT_GT(lost, 0.3 * start.x);
    EXPECT_NEAR(gain.x, lost, 0.05 * lost);
    EXPECT_NEAR(gain.y, start.y - end.y, 0.05 * lost);
}

TEST_F(ParticleSolverTest, AKinematicBodyPushesParticlesWithItsOwnSpeed) {
    B().SetGravity(b2Vec2(0, 0));
    b2Body* pusher = Box(b2_kinematicBody, b2Vec2(0, 0), 0.5f, 0.5f);
    pusher->SetLinearVelocity(b2Vec2(2, 0));
    P().CreateParticle(0, b2Vec2(0.7f, 0), b2Vec2(0, 0), {}, 0);
    Frames(60);
    EXPECT_NEAR(P().m_velocities[0].x, 2, 1e-3f);
    EXPECT_NEAR(P().m_positions[0].x - pusher->GetPosition().x, 0.5f + kRadius, 0.05f);
}

TEST_F(ParticleSolverTest, WallParticlesNeverMoveAndSlowOthers) {
    const PhysicsParticleGroup* floor = Group(b2Vec2(0, 2), 2.0f, 0.2f, b2Vec2(0, 0), kParticleWall);
    const std::vector<b2Vec2> start(P().m_positions.begin(), P().m_positions.end());
    const int32_t walls = P().Count();
    Group(b2Vec2(0, 1.4f), 0.5f, 0.2f);
    Frames(180);
    for (int32_t i = floor->first; i < floor->last; ++i) {
        EXPECT_EQ(P().m_positions[static_cast<size_t>(i)], start[static_cast<size_t>(i)]);
        EXPECT_EQ(P().m_velocities[static_cast<size_t>(i)], b2Vec2(0, 0));
    }
    // They took the falling particles' momentum: those are slower than a free fall.
    EXPECT_LT(ParticleMomentum(walls).y, 0.7 * (P().Count() - walls) * P().ParticleMass() * 10 * 3);
}

TEST_F(ParticleSolverTest, ARigidGroupOnASlopeKeepsItsShapeAndTurns) {
    Box(b2_staticBody, b2Vec2(0, 3), 10, 0.2f, 0.4f);
    PhysicsParticleGroup* rigid = Group(b2Vec2(0, 1.5f), 0.5f, 0.3f, b2Vec2(0, 0), 0, kParticleGroupRigid);
    PhysicsParticleGroup* loose = Group(b2Vec2(3, -3), 0.3f, 0.3f);
    const b2Vec2 loosePosition = loose->transform.p;
    const int32_t first = rigid->first, last = rigid->last;
    auto distances = [&] {
        std::vector<double> d;
        for (int32_t i = first; i < last; ++i)
            for (int32_t j = i + 1; j < last; ++j)
                d.push_back(
                    (P().m_positions[static_cast<size_t>(i)] - P().m_positions[static_cast<size_t>(j)])
                        .Length());
        return d;
    };
    const std::vector<double> before = distances();
    const b2Vec2 centre = P().Stats(*rigid).centre;
    double maxAngularSpeed = 0, meanAngle = 0;
    for (int frame = 0; frame < 120; ++frame) {
        Frames(1);
        const std::vector<double> now = distances();
        for (size_t k = 0; k < now.size(); ++k)
            ASSERT_NEAR(now[k], before[k], 1e-4 * before[k]) << "frame " << frame;
        const PhysicsParticleGroupStats s = P().Stats(*rigid);
        maxAngularSpeed = std::max(maxAngularSpeed, std::fabs(static_cast<double>(s.angularVelocity)));
        if (frame >= 60) meanAngle += rigid->transform.q.GetAngle() / 60;
    }
    const PhysicsParticleGroupStats s = P().Stats(*rigid);
    // It fell onto the slope and turned towards it; its angle and place follow its particles.
    EXPECT_GT(s.centre.y, centre.y + 0.3f);
    EXPECT_GT(maxAngularSpeed, 0.1);
    EXPECT_NEAR(meanAngle, 0.4, 0.05);
    const b2Vec2 corner = P().m_positions[static_cast<size_t>(first)];
    const b2Vec2 local = b2MulT(rigid->transform, corner);
    for (int frame = 0; frame < 30; ++frame) Frames(1);
    const b2Vec2 after = b2Mul(rigid->transform, local);
    EXPECT_NEAR(after.x, P().m_positions[static_cast<size_t>(first)].x, 1e-3f);
    EXPECT_NEAR(after.y, P().m_positions[static_cast<size_t>(first)].y, 1e-3f);
    // A loose group's position stays the one it was made with.
    EXPECT_EQ(loose->transform.p, loosePosition);
    EXPECT_NE(P().Stats(*loose).centre.y, loosePosition.y);
}

// ---------------------------------------------------------------------------------------------
// Lifetime and repeatability

TEST_F(ParticleSolverTest, BodiesDestroyedBetweenStepsAreNeverTouched) {
    b2Body* box = Box(b2_dynamicBody, b2Vec2(0, 1), 0.5f, 0.2f);
    Group(b2Vec2(0, 0.5f), 0.5f, 0.2f);
    Frames(3);
    B().DestroyBody(box);
    Frames(30);
    EXPECT_TRUE(AllFinite());
    EXPECT_GT(P().m_positions[0].y, 1.0f);
}

TEST_F(ParticleSolverTest, TheSameSceneGivesTheSameBytesInOneProcessAndInTwo) {
    auto run = [this] {
        Make(60);
        Container(0, 0, 6, 6);
        Box(b2_dynamicBody, b2Vec2(3, 1), 0.4f, 0.4f, 0.3f);
        Group(b2Vec2(2, 3), 1.2f, 1.0f, b2Vec2(1, 0), kParticleViscous);
        Group(b2Vec2(4.5f, 2), 0.4f, 0.4f, b2Vec2(-1, 0), 0, kParticleGroupRigid);
        Frames(90);
        return Bytes();
    };
    const std::string first = run();
    EXPECT_EQ(run(), first);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        const std::string bytes = run();
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t w = write(fds[1], bytes.data() + done, bytes.size() - done);
            if (w <= 0) _exit(2);
            done += static_cast<size_t>(w);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string other;
    char chunk[65536];
    for (ssize_t r; (r = read(fds[0], chunk, sizeof chunk)) > 0;) other.append(chunk, static_cast<size_t>(r));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(other.size(), first.size());
    EXPECT_TRUE(other == first);
}

}  // namespace
