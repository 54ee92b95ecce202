// The step of particle systems: ageing and removal, spawns, motion with gravity and wiggle, alpha
// over life, streams, the order of systems, and the report of a same-type spawn after the step.
#include <cmath>
#include <functional>
#include <set>

#include "draw/particle_test_support.h"
#include "support/script_error_catch.h"

namespace {

using particle_test::ParticleTest;

// A system holding `number` particles of a new type set up by `set`; the type's id out.
int32_t SystemOf(const std::function<void(int32_t)>& set, int32_t number, int32_t* type_out = nullptr) {
    // The type is set up before the burst because particles get their life, speed and direction at
    // birth. Spawn settings are read from the type later, so tests may add a step or death spawn
    // after this call and it still applies to particles already alive.
    const int32_t type = ParticleType_Create();
    set(type);
    const int32_t system = ParticleSystem_Create(-1, true);
    // The burst is at the origin, so the x and y that tests read afterwards are the distance
    // moved.
    ParticleSystem_CreateParticles(system, 0, 0, type, number);
    if (type_out) *type_out = type;
    return system;
}

TEST_F(ParticleTest, AParticleOfLifetimeTenLivesNineUpdatesWithItsAlphaOverLife) {
    const int32_t system = SystemOf(
        [](int32_t t) {
            // Equal bounds fix the lifetime at 10, which makes the removal step and each alpha
            // value predictable.
            ParticleType_Life(t, 10, 10);
            ParticleType_Alpha3(t, 1, 0.5f, 0.25f);
        },
        1);
    // Three alphas make two straight halves over the ten steps: 1 to 0.5 up to age 5, then 0.5 to
    // 0.25. At age 6 that is 0.5 - 0.25 × 1/5 = 0.45, and at age 9 it is 0.3. Entry 0 is the value
    // at birth and is not compared.
    const float expected[10] = {1, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.45f, 0.4f, 0.35f, 0.3f};
    for (int step = 1; step <= 9; ++step) {
        ParticleSystem_Update(system);
        ASSERT_EQ(ParticleSystem_ParticleCount(system), 1) << step;
        EXPECT_EQ(Particles(system)[0].age, step);
        EXPECT_NEAR(Particles(system)[0].alpha, expected[step], 1e-6f) << step;
    }
    // This update brings the age to 10, equal to the lifetime, and a particle goes as soon as its
    // age reaches it.
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0) << "removed in the tenth update";
}

TEST_F(ParticleTest, DeathSpawnsMayBeOfTheParticlesOwnType) {
    int32_t type = -1;
    const int32_t system = SystemOf([](int32_t t) { ParticleType_Life(t, 3, 3); }, 1, &type);
    // A death spawn of the own type is allowed, unlike a step spawn, because each parent is gone
    // once its offspring appear. The count after three updates is therefore 2, not 3.
    ParticleType_Death(type, 2, type);
    ParticleSystem_Position(system, 0, 0);
    ParticleSystem_Update(system);
    ParticleSystem_Update(system);
    ParticleSystem_Update(system);
    // The two born at the death are visited in the same pass and moved on by one step.
    const std::vector<CParticle> now = Particles(system);
    ASSERT_EQ(now.size(), 2u);
    for (const CParticle& p : now) {
        EXPECT_EQ(p.type, type);
        EXPECT_EQ(p.age, 1);
    }
}

// A step number of -3 spawns in the steps where truncate(3 × r) is 0.
TEST_F(ParticleTest, ANegativeStepNumberIsAChanceOfOneInItsMagnitude) {
    const int32_t child = ParticleType_Create();
    // The children must outlast the 60 steps. With no deaths the count only grows, and 1 +
    // children stays exact.
    ParticleType_Life(child, 1000, 1000);
    int32_t parent = -1;
    const int32_t system = SystemOf([child](int32_t t) { ParticleType_Life(t, 1000, 1000); }, 1, &parent);
    ParticleType_Step(parent, -3, child);
    // The mirror has to use up the same draws as the engine, in the same order. Skipping the one
    // taken at the parent's birth would shift every later prediction by one.
    mirror_.Next();  // the parent's seed
    int children = 0;
    for (int step = 0; step < 60; ++step) {
        ParticleSystem_Update(system);
        // One r is drawn per update whether or not a child follows. The result is 0 for r below
        // 1/3: r = 0.3 gives 0.9 and spawns, r = 0.4 gives 1.2 and does not.
        if (static_cast<int64_t>(3 * R()) == 0) {
            ++children;
            mirror_.Next();  // the child's seed
        }
        ASSERT_EQ(ParticleSystem_ParticleCount(system), 1 + children) << step;
    }
    // About 20 children are expected in 60 steps. The wide bounds catch a chance that hits nearly
    // every time or hardly ever, which the mirrored count alone would not show to be wrong.
    EXPECT_GT(children, 5);
    EXPECT_LT(children, 40);
}

TEST_F(ParticleTest, ParticlesOfADestroyedTypeAgeAndDieButNeitherMoveNorSpawn) {
    const int32_t child = ParticleType_Create();
    int32_t type = -1;
    const int32_t system = SystemOf(
        [child](int32_t t) {
            ParticleType_Life(t, 2, 2);
            ParticleType_Speed(t, 3, 3, 0, 0);
            ParticleType_Step(t, 1, child);
            ParticleType_Death(t, 4, child);
        },
        2, &type);
    // The particles were born with life 2 and speed 3 while the type existed. They keep their own
    // lifetime, but the motion and both spawns need the type and stop here.
    ParticleType_Destroy(type);
    ParticleSystem_Update(system);
    ASSERT_EQ(ParticleSystem_ParticleCount(system), 2);
    EXPECT_EQ(Particles(system)[0].age, 1);
    EXPECT_EQ(Particles(system)[0].x, 0) << "no move without a type";
    ParticleSystem_Update(system);
    // An empty system shows two things: the lifetime still ended, and the two deaths did not bring
    // the four children each that the type had asked for.
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
}

TEST_F(ParticleTest, GravityTurnsAParticleAtRestAndSpeedsItUpEachStep) {
    const int32_t system = SystemOf([](int32_t t) { ParticleType_Gravity(t, 0.5f, 270); }, 1);
    float y = 0;
    for (int step = 1; step <= 4; ++step) {
        ParticleSystem_Update(system);
        const CParticle p = Particles(system)[0];
        EXPECT_NEAR(p.direction, 270, 1e-3) << step;
        EXPECT_NEAR(p.speed, 0.5f * step, 1e-5) << step;
        // Gravity is added before the move, so the first step already covers 0.5. The running sum
        // gives y = 0.5, 1.5, 3 and 5 after the four steps.
        y += 0.5f * step;
        EXPECT_NEAR(p.y, y, 1e-4) << "y grows downwards";
        EXPECT_NEAR(p.x, 0, 1e-4);
    }
    // Against the motion the composed direction comes out in 0..360.
    const int32_t up = SystemOf(
        [](int32_t t) {
            ParticleType_Speed(t, 2, 2, 0, 0);
            ParticleType_Direction(t, 90, 90, 0, 0);
            ParticleType_Gravity(t, 1, 0);
        },
        1);
    ParticleSystem_Update(up);
    const CParticle p = Particles(up)[0];
    // The motion is 2 upwards and gravity adds 1 to the right, so the sum has an angle of atan2(2,
    // 1), about 63.43 degrees, and a length of √5.
    EXPECT_NEAR(p.direction, std::atan2(2.0, 1.0) * 57.29577951308232, 1e-3);
    EXPECT_NEAR(p.speed, std::sqrt(5.0), 1e-5);
}

// Direction 0, speed 2, a direction wiggle of 30 and a speed wiggle of 1 at age 1: the triangle
// waves at (1 + 3 × seed) mod 24 ÷ 6 and (1 + 4 × seed) mod 20 ÷ 5, worked out by hand.
TEST_F(ParticleTest, WiggleShiftsTheMoveButNotTheStoredMotion) {
    // The wave runs over t from 0 to 4 as t - 1 below 2 and 3 - t from there on. The offset is the
    // wave times the wiggle amount: for seed 2, 1/6 × 30 = 5 degrees, and the speed is 2 + 0.8 × 1
    // = 2.8.
    const struct {
        int32_t seed;
        float degrees, speed;
    } cases[] = {
        {2, 5.0f, 2.8f},     // t1 = 7/6 (w1 1/6), t2 = 9/5 (w2 0.8)
        {5, 10.0f, 1.2f},    // t1 = 16/6 (w1 1/3), t2 = 1/5 (w2 -0.8)
        {23, -20.0f, 2.4f},  // t1 = 22/6 (w1 -2/3), t2 = 13/5 (w2 0.4)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        const int32_t system = SystemOf(
            [](int32_t t) {
                ParticleType_Speed(t, 2, 2, 0, 1);
                ParticleType_Direction(t, 0, 0, 0, 30);
            },
            1);
        // The seed is written through the live record, since Particles() returns copies and a
        // change to those would not reach the engine.
        ParticleSystem_Get(system)->particles[0]->seed = c.seed;
        ParticleSystem_Update(system);
        const CParticle p = Particles(system)[0];
        const double a = c.degrees * 0.017453292519943295;
        EXPECT_NEAR(p.x, std::cos(a) * c.speed, 1e-4);
        // The sine is negated because angles turn anticlockwise while y grows downwards.
        EXPECT_NEAR(p.y, -std::sin(a) * c.speed, 1e-4);
        EXPECT_EQ(p.direction, 0);
        EXPECT_EQ(p.speed, 2);
        EXPECT_EQ(p.xPrevious, 0);
    }
}

TEST_F(ParticleTest, IncrementsChangeSpeedDirectionOrientationAndSizeWithFloorsAtZero) {
    const int32_t system = SystemOf(
        [](int32_t t) {
            ParticleType_Speed(t, 1, 1, -0.75f, 0);
            ParticleType_Direction(t, 10, 10, 5, 0);
            ParticleType_Orientation(t, 0, 0, 7, 0, false);
            ParticleType_Size(t, 1, 1, -0.6f, 0);
        },
        1);
    ParticleSystem_Update(system);
    ParticleSystem_Update(system);
    const CParticle p = Particles(system)[0];
    // Two updates are needed to reach the floor: the speed goes 1, 0.25, then -0.5 held at 0, and
    // the size goes 1, 0.4, then -0.2 held at 0. Direction and orientation just add up.
    EXPECT_EQ(p.speed, 0);
    EXPECT_EQ(p.direction, 20);
    EXPECT_EQ(p.orientation, 14);
    EXPECT_EQ(p.size, 0);
}

TEST_F(ParticleTest, StreamsRunInEmitterOrderAndSkipDestroyedEmitters) {
    const int32_t type = ParticleType_Create();
    const int32_t system = ParticleSystem_Create(-1, true);
    const float lefts[3] = {0, 100, 200};
    for (float left : lefts) {
        const int32_t e = ParticleEmitter_Create(system);
        // The regions lie far apart, so the x of a particle tells which emitter made it.
        ParticleEmitter_Region(system, e, left, left + 10, 0, 10, 0, 0);
        ParticleEmitter_Stream(system, e, type, 2);
    }
    // Emitters are numbered from 0 in a new system, so this removes the middle one, at 100. The
    // one at 200 must still run although there is now a gap before it.
    ParticleEmitter_Destroy(system, 1);
    ParticleSystem_Update(system);
    const std::vector<CParticle> made = Particles(system);
    ASSERT_EQ(made.size(), 4u);
    for (size_t i = 0; i < made.size(); ++i) {
        const float left = i < 2 ? 0 : 200;
        EXPECT_GE(made[i].x, left) << i;
        EXPECT_LE(made[i].x, left + 10) << i;
        EXPECT_EQ(made[i].age, 0) << "streamed after the step";
    }
}

TEST_F(ParticleTest, RemovalKeepsTheOrderOfTheLivingAndReusesTheRecords) {
    const int32_t brief = ParticleType_Create(), lasting = ParticleType_Create();
    ParticleType_Life(brief, 2, 2);
    ParticleType_Life(lasting, 50, 50);
    const int32_t system = ParticleSystem_Create(-1, true);
    for (int i = 0; i < 6; ++i)
        ParticleSystem_CreateParticles(system, static_cast<float>(i), 0, i % 2 ? lasting : brief, 1);
    const CParticleSystem& s = *ParticleSystem_Get(system);
    // The set holds the addresses of the six records, to be compared after three have been freed
    // and three more particles made.
    const std::set<CParticle*> records(s.particles, s.particles + s.count);
    ParticleSystem_Update(system);
    ParticleSystem_Update(system);
    std::vector<float> xs;
    for (const CParticle& p : Particles(system)) xs.push_back(p.x);
    EXPECT_EQ(xs, (std::vector<float>{1, 3, 5}));
    ParticleSystem_CreateParticles(system, 9, 0, lasting, 3);
    // Three survivors and three newcomers fill exactly the six old addresses. A newly allocated
    // record, or one handed out twice, would make the sets differ.
    EXPECT_EQ(std::set<CParticle*>(s.particles, s.particles + s.count), records);
    EXPECT_EQ(Particles(system).back().x, 9);
    EXPECT_EQ(Particles(system).back().age, 0);
}

TEST_F(ParticleTest, ParticlesSpawnedDuringAPassAreSteppedInThatPass) {
    const int32_t child = ParticleType_Create();
    ParticleType_Life(child, 3, 3);
    int32_t parent = -1;
    const int32_t system = SystemOf([](int32_t t) { ParticleType_Life(t, 10, 10); }, 1, &parent);
    ParticleType_Step(parent, 2, child);
    ParticleSystem_Update(system);
    const std::vector<CParticle> now = Particles(system);
    // The parent and the two children of its single step. The pass must reach particles appended
    // while it runs, which is why their age is already 1.
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[1].age, 1);
    EXPECT_EQ(now[2].age, 1);
}

// Each system streams one particle: the generator's draws tell in which order they ran.
TEST_F(ParticleTest, UpdateAllStepsSystemsWithAutomaticUpdateInAscendingOrder) {
    const int32_t type = ParticleType_Create();
    int32_t systems[3];
    for (int32_t& system : systems) {
        int32_t emitter = -1;
        // The region has no height, so y is fixed, yet the engine still takes a draw for it. Each
        // streamed particle costs three draws: x, y and the seed.
        system = SystemWithEmitter(0, 1000, 0, 0, 0, 0, &emitter);
        ParticleEmitter_Stream(system, emitter, type, 1);
    }
    ParticleSystem_AutomaticUpdate(systems[1], false);
    ParticleSystem_UpdateAll();
    for (int32_t system : {systems[0], systems[2]}) {
        ASSERT_EQ(ParticleSystem_ParticleCount(system), 1);
        // The mirror goes straight from the first system to the third. If the order were reversed,
        // or the second system had drawn anything, the x values would not match.
        EXPECT_EQ(Particles(system)[0].x, 1000 * static_cast<float>(R())) << system;
        R();
        mirror_.Next();
    }
    EXPECT_EQ(ParticleSystem_ParticleCount(systems[1]), 0);
    ParticleSystem_Update(systems[1]);
    EXPECT_EQ(ParticleSystem_ParticleCount(systems[1]), 1) << "stepped on demand";
}

// The fault a raise inside the loop would make: the first bad particle would stop every later
// system and the rest of the frame. The step ends first and one error follows.
TEST_F(ParticleTest, ASameTypeStepSpawnIsSkippedAndReportedOnceAfterEverySystemStepped) {
    int32_t selfish = -1;
    const int32_t first = SystemOf([](int32_t t) { ParticleType_Life(t, 10, 10); }, 3, &selfish);
    ParticleType_Step(selfish, 1, selfish);
    const int32_t second = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(second, 0, 0, selfish, 2);
    // This system is created last and has a harmless type, so its age shows whether a bad spawn in
    // an earlier system cut the pass short.
    const int32_t plain = SystemOf([](int32_t t) { ParticleType_Life(t, 10, 10); }, 1);

    EXPECT_EQ(ScriptErrorOf([] { ParticleSystem_UpdateAll(); }),
              "Error: a particle cannot spawn another of the same type");
    for (int32_t system : {first, second, plain}) {
        for (const CParticle& p : Particles(system)) EXPECT_EQ(p.age, 1) << system;
    }
    EXPECT_EQ(ParticleSystem_ParticleCount(first), 3) << "nothing spawned";
    EXPECT_EQ(ParticleSystem_ParticleCount(second), 2);

    EXPECT_EQ(ScriptErrorOf([first] { ParticleSystem_Update(first); }),
              "Error: a particle cannot spawn another of the same type");
    EXPECT_EQ(Particles(first)[2].age, 2);
    // A step number of 0 turns the spawn off, so this pass must end without an error left over
    // from the one before.
    ParticleType_Step(selfish, 0, selfish);
    EXPECT_EQ(ScriptErrorOf([] { ParticleSystem_UpdateAll(); }), "") << "the report does not linger";
    // While errors are suppressed the step still completes and only the flag is set.
    ParticleType_Step(selfish, 1, selfish);
    g_RuntimeErrorsSuppressed = true;
    ParticleSystem_UpdateAll();
    EXPECT_TRUE(g_RuntimeErrorFlag);
    // The plain system has been through three UpdateAll passes; the single update of the first
    // system did not touch it.
    EXPECT_EQ(Particles(plain)[0].age, 3);
}

TEST_F(ParticleTest, DepthQueriesAnswerFromSystemsWithAutomaticDraw) {
    // -1e9 is the answer when no system qualifies, and it also ends a walk from depth to depth.
    EXPECT_EQ(ParticleSystem_GetMaxDrawDepth(), -1e9f);
    EXPECT_EQ(ParticleSystem_GetNextDrawDepth(0), -1e9f);
    const float depths[] = {100, 100.005f, 50, 200};
    for (float d : depths) {
        const int32_t system = ParticleSystem_Create(-1, true);
        ParticleSystem_Get(system)->depth = d;
    }
    // System 3 is the one at depth 200. Without automatic draw it drops out, and the greatest
    // depth becomes 100.005.
    ParticleSystem_AutomaticDraw(3, false);
    EXPECT_EQ(ParticleSystem_GetMaxDrawDepth(), 100.005f);
    EXPECT_EQ(ParticleSystem_GetNextDrawDepth(100.005f), 100);
    // Each answer lies below the depth passed in, so feeding results back walks 100.005, 100, 50
    // and then -1e9.
    EXPECT_EQ(ParticleSystem_GetNextDrawDepth(100), 50) << "both systems near 100 are skipped";
    EXPECT_EQ(ParticleSystem_GetNextDrawDepth(50), -1e9f);
    ParticleSystem_Destroy(1);
    EXPECT_EQ(ParticleSystem_GetMaxDrawDepth(), 100);
}

}  // namespace
