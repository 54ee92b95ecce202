// Particle types, the random distributions, emitters, bursts and particle creation, checked
// against draws of a copy of the generator worked through by hand.
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

#include "core/memory_manager.h"
#include "draw/particle_test_support.h"
#include "gfx/colour.h"

namespace {

using particle_test::Console;
using particle_test::ParticleTest;

// Ids are the lowest free slot, not a running number. Four creates give 0 to 3, destroying 2 makes
// the next create return 2, and only the one after that extends the range to 4.
TEST_F(ParticleTest, TypesTakeTheFirstFreeIdAndStartFromTheDefaults) {
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 2);
    EXPECT_EQ(ParticleType_Create(), 3);
    ParticleType_Destroy(2);
    EXPECT_FALSE(ParticleType_Exists(2));
    EXPECT_EQ(ParticleType_CountExisting(), 3);
    EXPECT_EQ(ParticleType_Create(), 2);
    EXPECT_EQ(ParticleType_Create(), 4);
    // Ids 0 to 4 are in use here, so -1 and 5 sit just outside either end and INT_MAX is the far
    // extreme. Setters and destroy must check the range before they index, since scripts can pass
    // such ids.
    for (int32_t bad : {-1, 5, INT_MAX}) {
        EXPECT_FALSE(ParticleType_Exists(bad));
        ParticleType_Shape(bad, 3);  // nothing to act on
        ParticleType_Destroy(bad);
    }

    // Slot 2 was destroyed and made again above, so the defaults are read from a reused id rather
    // than from a first-time one.
    const CParticleType& t = *ParticleType_Get(2);
    EXPECT_EQ(t.sprite, -1);
    EXPECT_TRUE(t.animate);
    EXPECT_FALSE(t.stretch || t.randomStart || t.additive || t.orientationRelative);
    EXPECT_EQ(t.shape, kParticleShapePixel);
    EXPECT_EQ(t.sizeMin, 1);
    EXPECT_EQ(t.sizeMax, 1);
    EXPECT_EQ(t.xScale, 1);
    EXPECT_EQ(t.yScale, 1);
    EXPECT_EQ(t.lifeMin, 100);
    EXPECT_EQ(t.lifeMax, 100);
    EXPECT_EQ(t.gravityAmount, 0);
    EXPECT_EQ(t.gravityDirection, 270);
    EXPECT_EQ(t.colourMode, 0);
    // The first three values are the stage colours, white by default, and the last three are
    // further parameters that start at 0. The byte compare needs the field to stay six 32-bit
    // integers in a row.
    const int32_t colours[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    EXPECT_EQ(std::memcmp(t.colour, colours, sizeof colours), 0);
    EXPECT_EQ(t.alpha1, 1);
    EXPECT_EQ(t.alpha2, 1);
    EXPECT_EQ(t.alpha3, 1);
}

TEST_F(ParticleTest, ClearKeepsTheAdditiveFlagAndTheLastThreeColourParameters) {
    const int32_t id = ParticleType_Create();
    // Each setter below moves its fields away from the defaults, so a field that the clear forgets
    // shows up as a leftover. Here animate becomes false and stretch true, the reverse of what a
    // new type has.
    ParticleType_Sprite(id, 4, false, true, true);
    ParticleType_Life(id, 5, 9);
    ParticleType_Speed(id, 1, 2, 3, 4);
    ParticleType_Gravity(id, 0.5f, 90);
    // The six parameters go into the colour array in order, 1 to 6. The clear then puts white over
    // the first three and leaves 4, 5 and 6 standing.
    ParticleType_ColourRGB(id, 1, 2, 3, 4, 5, 6);
    ParticleType_Alpha3(id, 0.1f, 0.2f, 0.3f);
    ParticleType_Blend(id, true);
    ParticleType_Clear(id);
    const CParticleType& t = *ParticleType_Get(id);
    EXPECT_TRUE(t.additive);
    EXPECT_EQ(t.sprite, -1);
    EXPECT_TRUE(t.animate);
    EXPECT_FALSE(t.stretch);
    EXPECT_EQ(t.lifeMin, 100);
    EXPECT_EQ(t.speedMax, 0);
    EXPECT_EQ(t.gravityDirection, 270);
    EXPECT_EQ(t.colourMode, 0);
    // Colour mode 0 together with a half-kept array is the expected state: resetting all six
    // entries would fail here, just as resetting the additive flag fails above.
    const int32_t colours[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 4, 5, 6};
    EXPECT_EQ(std::memcmp(t.colour, colours, sizeof colours), 0);
    EXPECT_EQ(t.alpha2, 1);
}

TEST_F(ParticleTest, ShapesDropTheSpriteAndAlphaSettersFillThreeStages) {
    const int32_t id = ParticleType_Create();
    // The sprite is set first on purpose: choosing a shape afterwards has to put the sprite back
    // to -1, so the later of the two calls decides what the type uses.
    ParticleType_Sprite(id, 3, true, false, false);
    ParticleType_Shape(id, kParticleShapeStar);
    EXPECT_EQ(ParticleType_Get(id)->sprite, -1);
    EXPECT_EQ(ParticleType_Get(id)->shape, kParticleShapeStar);

    // The two-value setter fills the middle stage with the mean, so 1 and 0 give 0.5. The
    // one-value setter copies its value to all three stages.
    const struct {
        std::function<void()> set;
        float a1, a2, a3;
    } cases[] = {
        {[id] { ParticleType_Alpha2(id, 1, 0); }, 1, 0.5f, 0},
        {[id] { ParticleType_Alpha1(id, 0.25f); }, 0.25f, 0.25f, 0.25f},
        {[id] { ParticleType_Alpha3(id, 0.1f, 0.9f, 0.4f); }, 0.1f, 0.9f, 0.4f},
    };
    // The cases share one type and run in order, so a setter that skipped a stage would leave the
    // previous case's value there. For example, the 0.5 from the first case has to become 0.25 in
    // the second.
    for (const auto& c : cases) {
        c.set();
        const CParticleType& t = *ParticleType_Get(id);
        EXPECT_FLOAT_EQ(t.alpha1, c.a1);
        EXPECT_FLOAT_EQ(t.alpha2, c.a2);
        EXPECT_FLOAT_EQ(t.alpha3, c.a3);
    }
}

TEST_F(ParticleTest, DestroyingEveryTypeClearsTheEffectTypesFlag) {
    ParticleType_Create();
    // The flag is raised by hand, without making any effect types, so the test sees only that
    // destroying all types lowers it. Left raised, it would claim types that are gone. Numbering
    // also starts again at 0.
    g_ParticleEffectTypesExist = true;
    ParticleType_DestroyAll();
    EXPECT_FALSE(g_ParticleEffectTypesExist);
    EXPECT_EQ(ParticleType_CountExisting(), 0);
    EXPECT_EQ(ParticleType_Create(), 0);
}

// The colour of a particle made now and after five steps of a ten-step life. The random modes
// draw between the seed-less creation draws, so the mirror reads them in the same place.
TEST_F(ParticleTest, ColourModesGiveTheirColourAtCreationAndOverLife) {
    // Colours hold red in the low byte, then green, then blue, so these three are pure red, green
    // and blue.
    constexpr int32_t kA = 0x0000FF, kB = 0x00FF00, kC = 0xFF0000;
    struct Case {
        const char* name;
        std::function<void(int32_t)> set;
        std::function<uint32_t(ParticleTest*)> born;  // reads the mirror's colour draws
        std::function<uint32_t(uint32_t)> aged;       // from the creation colour
    };
    // Five steps of ten is half the life. Two colours are then merged at 0.5, while three colours
    // have just reached the start of their second half, which is a merge of the second and third
    // at 0, giving the second. The random modes choose once at creation and keep that colour.
    const Case cases[] = {
        {"one colour", [](int32_t t) { ParticleType_Colour1(t, kA); },
         [](ParticleTest*) { return uint32_t{kA}; }, [](uint32_t) { return uint32_t{kA}; }},
        {"two colours", [](int32_t t) { ParticleType_Colour2(t, kA, kB); },
         [](ParticleTest*) { return uint32_t{kA}; }, [](uint32_t) { return Colour_Merge(kA, kB, 0.5f); }},
        {"three colours", [](int32_t t) { ParticleType_Colour3(t, kA, kB, kC); },
         [](ParticleTest*) { return uint32_t{kA}; }, [](uint32_t) { return Colour_Merge(kB, kC, 0.0f); }},
        {"random rgb", [](int32_t t) { ParticleType_ColourRGB(t, 10, 20, 30, 30, 100, 200); },
         [](ParticleTest* self) {
             // Green has the empty range 30 to 30 and takes no draw, so the mirror reads red and
             // then blue. Each channel is cut to a whole number: draws of 0.5 and 0.25 give red 15
             // and blue 125.
             const uint32_t red = static_cast<uint32_t>(10 + 10 * static_cast<float>(self->R()));
             const uint32_t blue = static_cast<uint32_t>(100 + 100 * static_cast<float>(self->R()));
             return red | 30u << 8 | blue << 16;
         },
         [](uint32_t born) { return born; }},
        {"random hsv", [](int32_t t) { ParticleType_ColourHSV(t, 0, 0, 255, 255, 100, 300); },
         [](ParticleTest* self) {
             // Hue and saturation have empty ranges, so only the value is drawn. Its upper bound
             // of 300 lies past the byte range to exercise the clamp: a draw of 0.9 gives 280,
             // which becomes 255.
             const float v =
                 static_cast<float>(static_cast<int32_t>(100 + 200 * static_cast<float>(self->R())));
             return Colour_FromHSV(0, 255, v > 255 ? 255 : v);
         },
         [](uint32_t born) { return born; }},
        {"random mix", [](int32_t t) { ParticleType_ColourMix(t, kA, kB); },
         [](ParticleTest* self) { return Colour_Merge(kA, kB, static_cast<float>(self->R())); },
         [](uint32_t born) { return born; }},
        {"unknown mode", [](int32_t t) { ParticleType_Get(t)->colourMode = 6; },
         [](ParticleTest*) { return uint32_t{0}; }, [](uint32_t) { return uint32_t{0}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both generators restart for each case. The mirror reads only the colour draws and leaves
        // the particle's seed draw unread, so without this the next case would begin out of step.
        Random_Seed(kSeed);
        mirror_.Seed(kSeed);
        const int32_t type = ParticleType_Create();
        ParticleType_Life(type, 10, 10);
        c.set(type);
        const int32_t system = ParticleSystem_Create(-1, true);
        ParticleSystem_CreateParticles(system, 0, 0, type, 1);
        // The mirror is read after the real creation. That works because the two generators are
        // separate and only need to take the same draws in the same order.
        const uint32_t born = c.born(this);
        ASSERT_EQ(Particles(system).size(), 1u);
        EXPECT_EQ(Particles(system)[0].colour, born);
        // The life is fixed at 10, so the particle is still there after five updates and its
        // colour can be read again.
        for (int i = 0; i < 5; ++i) ParticleSystem_Update(system);
        EXPECT_EQ(Particles(system)[0].colour, c.aged(born));
        ParticleSystem_Destroy(system);
        ParticleType_Destroy(type);
    }
}

TEST_F(ParticleTest, RandomValuesFollowTheirDistributions) {
    // An empty or reversed range gives min without drawing.
    for (int32_t distribution : {0, 1, 2}) {
        // The whole generator state is compared, not just the result. A hidden draw for an empty
        // range would shift all later values, and the mirror in the loop below would no longer
        // match.
        const Well512 before = Random_GetState();
        EXPECT_EQ(Particle_Random(distribution, 3, 3), 3);
        EXPECT_EQ(Particle_Random(distribution, 5, 2), 5);
        const Well512 after = Random_GetState();
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << distribution;
    }
    // Each round makes its calls in a fixed order and the mirror follows them, so one extra or
    // missing draw breaks the rest of the rounds. The comparisons are exact, which needs the casts
    // to float at the same points as in the code under test.
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        // Linear, and an unknown number behaves as linear.
        EXPECT_EQ(Particle_Random(0, 2, 6), 2 + 4 * static_cast<float>(R()));
        EXPECT_EQ(Particle_Random(9, 2, 6), 2 + 4 * static_cast<float>(R()));
        // Gaussian: a rejection loop on u = (r - 0.5) × 6.
        float u;
        // Each try takes two draws, one for u and one to accept it. The chance of acceptance is
        // close to 1 near u = 0 and about 0.011 at u = 3 or -3, so the number of draws per value
        // varies.
        do {
            u = static_cast<float>((R() - 0.5) * 6.0);
        } while (!(R() < std::exp(-static_cast<double>(u) * u / 2.0)));
        // This maps u from -3..3 to 0..1 before scaling to the range: u = 0 gives about 0.5 and so
        // a value of about 4, the middle of 2 to 6.
        EXPECT_EQ(Particle_Random(1, 2, 6), 2 + 4 * ((u + 3.0f) * 0.16666667f));
        // Inverse gaussian: the negative half moves up by 6, piling values at both ends.
        u = static_cast<float>((R() - 0.5) * 6.0);
        if (u < 0) u += 6.0f;
        EXPECT_EQ(Particle_Random(2, 2, 6), 2 + 4 * (u * 0.16666667f));
    }
}

// Every creation draw in order: speed, direction, orientation, life, size, start frame, seed.
TEST_F(ParticleTest, CreationDrawsInOrder) {
    // Each range below has a minimum under its maximum, because an empty one takes no draw and its
    // place in the order would go unchecked. The colour and alpha settings draw nothing.
    const int32_t type = ParticleType_Create();
    ParticleType_Speed(type, 1, 3, 0, 0);
    ParticleType_Direction(type, 10, 20, 0, 0);
    ParticleType_Orientation(type, 0, 90, 0, 0, false);
    ParticleType_Life(type, 30, 60);
    ParticleType_Size(type, 0.5f, 1.5f, 0, 0);
    // The last argument asks for a random start frame. The draw is taken even though the sprite is
    // -1, so it has to appear in the sequence.
    ParticleType_Sprite(type, -1, true, false, true);
    ParticleType_Alpha3(type, 0.7f, 0.2f, 0.1f);
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 4, 5, type, 2);
    const std::vector<CParticle> made = Particles(system);
    ASSERT_EQ(made.size(), 2u);
    // Both particles exist before the mirror is read, so the loop replays all draws of the first
    // and then all draws of the second.
    for (const CParticle& p : made) {
        EXPECT_EQ(p.speed, 1 + 2 * static_cast<float>(R()));
        EXPECT_EQ(p.direction, 10 + 10 * static_cast<float>(R()));
        EXPECT_EQ(p.orientation, 90 * static_cast<float>(R()));
        // The life is cut to a whole number after scaling: a draw of 0.99 gives 59.7 and so 59.
        EXPECT_EQ(p.lifetime, static_cast<int32_t>(30 + 30 * static_cast<float>(R())));
        EXPECT_EQ(p.size, 0.5f + 1 * static_cast<float>(R()));
        EXPECT_EQ(p.startFrame, static_cast<int32_t>(mirror_.Int(10000)));
        EXPECT_EQ(p.seed, static_cast<int32_t>(mirror_.Int(100000)));
        EXPECT_EQ(p.alive, 1);
        EXPECT_EQ(p.age, 0);
        EXPECT_EQ(p.x, 4);
        // The previous position starts equal to the current one, so a new particle has no movement
        // behind it.
        EXPECT_EQ(p.xPrevious, 4);
        EXPECT_EQ(p.yPrevious, 5);
        EXPECT_EQ(p.alpha, 0.7f);
        EXPECT_EQ(p.colour, 0xFFFFFFu);
    }
}

// A default type draws only its seed, so each particle of a burst takes three draws.
TEST_F(ParticleTest, ABurstWithAFixedSeedGivesFixedPositions) {
    const int32_t type = ParticleType_Create();
    int32_t emitter = -1;
    // The bounds are given as left, right, top, bottom. The region is 40 wide and 20 high, and
    // distribution 0 is linear.
    const int32_t system = SystemWithEmitter(10, 50, 100, 120, kParticleRegionRectangle, 0, &emitter);
    ParticleEmitter_Burst(system, emitter, type, 6);
    const std::vector<CParticle> made = Particles(system);
    ASSERT_EQ(made.size(), 6u);
    // Position is drawn before the particle's own seed, x first. Draws of 0.25 and 0.5 put a
    // particle at 20, 110.
    for (const CParticle& p : made) {
        const float fx = static_cast<float>(R());
        const float fy = static_cast<float>(R());
        EXPECT_EQ(p.x, 10 + 40 * fx);
        EXPECT_EQ(p.y, 100 + 20 * fy);
        EXPECT_EQ(p.seed, static_cast<int32_t>(mirror_.Int(100000)));
    }
}

// The inverse gaussian replaces one coordinate with a plain draw, except on a line.
TEST_F(ParticleTest, TheInverseGaussianSwapsOneCoordinateExceptOnALine) {
    // Each call advances the fixture's mirror, so the number and order of calls below matter as
    // much as their results.
    const auto inverse = [this] {
        float u = static_cast<float>((R() - 0.5) * 6.0);
        if (u < 0) u += 6.0f;
        return u * 0.16666667f;
    };
    const int32_t type = ParticleType_Create();
    int32_t box = -1, line = -1;
    const int32_t boxes = SystemWithEmitter(0, 100, 0, 100, kParticleRegionRectangle, 2, &box);
    const int32_t lines = SystemWithEmitter(0, 100, 0, 50, kParticleRegionLine, 2, &line);
    ParticleEmitter_Burst(boxes, box, type, 8);
    for (const CParticle& p : Particles(boxes)) {
        // Declarators are initialised from left to right, so fx takes its draws before fy. Passing
        // the two calls as arguments of one function would leave that order open.
        float fx = inverse(), fy = inverse();
        // The first extra draw picks the coordinate and the second replaces it. With 0.3 and 0.8 x
        // becomes 80 and y keeps its value; with 0.7 and 0.8 it is the other way round.
        const double a = R();
        const float b = static_cast<float>(R());
        (a < 0.5 ? fx : fy) = b;
        EXPECT_EQ(p.x, 100 * fx);
        EXPECT_EQ(p.y, 100 * fy);
        mirror_.Next();  // the seed
    }
    // This burst follows the replay of the boxes, so both generators start level. A line takes no
    // draws for a swap, and the mirror goes straight from the two coordinates to the seed.
    ParticleEmitter_Burst(lines, line, type, 8);
    for (const CParticle& p : Particles(lines)) {
        const float fx = inverse();
        inverse();  // fy is drawn and not used
        EXPECT_EQ(p.x, 100 * fx);
        EXPECT_EQ(p.y, 50 * fx) << "a line puts every particle on its diagonal";
        mirror_.Next();
    }
}

TEST_F(ParticleTest, RegionShapesKeepTheirSamplesInside) {
    const struct {
        // The checks work in a unit square centred on 0.5, so one test serves any region size. The
        // curved and slanted shapes allow 1e-5 for rounding in the conversion back from pixels.
        int32_t shape;
        std::function<bool(float, float)> inside;  // in unit coordinates
    } cases[] = {
        {kParticleRegionRectangle, [](float x, float y) { return x >= 0 && x <= 1 && y >= 0 && y <= 1; }},
        {kParticleRegionEllipse,
         [](float x, float y) { return (x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f) <= 0.25f + 1e-5f; }},
        {kParticleRegionDiamond,
         [](float x, float y) { return std::fabs(x - 0.5f) + std::fabs(y - 0.5f) <= 0.5f + 1e-5f; }},
        {kParticleRegionLine, [](float x, float y) { return std::fabs(x - y) < 1e-5f; }},
    };
    const int32_t type = ParticleType_Create();
    for (const auto& c : cases) {
        for (int32_t distribution : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "shape " << c.shape << " distribution " << distribution);
            int32_t emitter = -1;
            // The region is off the origin and twice as wide as it is high, so swapped axes or a
            // lost offset put samples outside the unit square. Position 200, 0 maps to 0.5, 0.5.
            const int32_t system = SystemWithEmitter(100, 300, -50, 50, c.shape, distribution, &emitter);
            ParticleEmitter_Burst(system, emitter, type, 400);
            const std::vector<CParticle> made = Particles(system);
            ASSERT_EQ(made.size(), 400u) << "a rejected sample is drawn again, not dropped";
            int corners = 0;
            for (const CParticle& p : made) {
                const float x = (p.x - 100) / 200, y = (p.y + 50) / 100;
                EXPECT_TRUE(c.inside(x, y)) << p.x << ", " << p.y;
                corners += (x < 0.1f || x > 0.9f) && (y < 0.1f || y > 0.9f);
            }
            // Samples in the outer tenth of both axes show that a rectangle is filled to its
            // corners. About 4 in 100 land there, or 16 of 400. An ellipse could have none, since
            // at 0.1, 0.1 the squared distance from the centre is 0.32, above 0.25.
            if (c.shape == kParticleRegionRectangle && distribution == 0) {
                EXPECT_GT(corners, 0);
            }
            ParticleSystem_Destroy(system);
        }
    }
}

TEST_F(ParticleTest, ANegativeBurstCreatesOneParticleWithAChanceOfOneInItsMagnitude) {
    const int32_t type = ParticleType_Create();
    int32_t emitter = -1;
    // The region is a single point, yet each created particle still takes its two position draws.
    // Unlike the empty ranges of a type's settings, these are fractions drawn before the size of
    // the region matters.
    const int32_t system = SystemWithEmitter(0, 0, 0, 0, kParticleRegionRectangle, 0, &emitter);
    int expected = 0;
    for (int i = 0; i < 200; ++i) {
        ParticleEmitter_Burst(system, emitter, type, -4);
        // The chance itself costs one draw whether or not a particle follows, and the other three
        // are taken only on a hit. Mixing these up would put the mirror out of step at the next
        // burst.
        if (mirror_.Int(4) == 0) {
            ++expected;
            mirror_.Next();  // fx
            mirror_.Next();  // fy
            mirror_.Next();  // seed
        }
        ASSERT_EQ(ParticleSystem_ParticleCount(system), expected) << "never more than one per burst";
    }
    // About 50 of the 200 bursts should hit. The wide bounds only make sure that both outcomes
    // really occurred, as the exact count is checked in the loop.
    EXPECT_GT(expected, 20);
    EXPECT_LT(expected, 100);
    // The most negative count is a chance of one in 2^31, worked out without overflowing.
    const int32_t before = ParticleSystem_ParticleCount(system);
    // The magnitude 2^31 does not fit in a 32-bit signed integer, so plain negation cannot give
    // it. The mirror is asked the same question, so the check holds for either outcome.
    ParticleEmitter_Burst(system, emitter, type, INT_MIN);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), before + (mirror_.Int(INT_MIN) == 0 ? 1 : 0));
}

TEST_F(ParticleTest, EmittersReuseTheFirstFreeSlot) {
    const int32_t system = ParticleSystem_Create(-1, true);
    EXPECT_EQ(ParticleEmitter_Create(system), 0);
    EXPECT_EQ(ParticleEmitter_Create(system), 1);
    EXPECT_EQ(ParticleEmitter_Create(system), 2);
    EXPECT_EQ(ParticleEmitter_Create(99), -1);
    ParticleEmitter_Region(system, 1, 1, 2, 3, 4, kParticleRegionDiamond, 1);
    ParticleEmitter_Destroy(system, 1);
    EXPECT_FALSE(ParticleEmitter_Exists(system, 1));
    // A destroyed emitter takes no region but still takes a stream.
    ParticleEmitter_Region(system, 1, 9, 9, 9, 9, 0, 0);
    ParticleEmitter_Stream(system, 1, 7, 3);
    // This reference is kept across the next create. It stays good because destroying leaves the
    // record in its slot and the create takes that same record over instead of allocating another.
    const CParticleEmitter& e = *ParticleSystem_Get(system)->emitters[1];
    // The value is from the region set before the destroy, not the 9 passed afterwards, while the
    // stream values below did get through.
    EXPECT_EQ(e.xMin, 1);
    EXPECT_EQ(e.streamType, 7);
    EXPECT_EQ(e.streamNumber, 3);
    EXPECT_EQ(ParticleEmitter_Create(system), 1);
    EXPECT_EQ(e.xMax, 0) << "the reused record starts anew";
    EXPECT_EQ(e.streamNumber, 0);
    EXPECT_EQ(e.shape, 0);
    EXPECT_EQ(ParticleEmitter_Create(system), 3);
    // Emitters 0 to 3 exist, so 4 is the first id past the end. A burst on a bad id also has to
    // return before it uses the emitter.
    for (int32_t bad : {-1, 4, INT_MAX}) {
        EXPECT_FALSE(ParticleEmitter_Exists(system, bad));
        ParticleEmitter_Clear(system, bad);
        ParticleEmitter_Destroy(system, bad);
        ParticleEmitter_Burst(system, bad, 0, 5);
    }
    // Destroying all emitters forgets the slots as well, unlike destroying one, so the count is 0
    // and ids start again from 0.
    ParticleEmitter_DestroyAll(system);
    EXPECT_EQ(ParticleSystem_Get(system)->emitterCount, 0);
    EXPECT_EQ(ParticleEmitter_Create(system), 0);
}

TEST_F(ParticleTest, MissingSystemsEmittersAndTypesAreReportedOnTheConsole) {
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    // Each case gets one thing wrong and the rest right, so its line can only come from that
    // check. The variant with a colour reports under the same function name as the one without.
    const struct {
        std::function<void()> call;
        const char* line;
    } cases[] = {
        {[] { ParticleEmitter_Stream(5, 0, 0, 1); },
         "part_emitter_stream :: particle system does not exist!\n"},
        {[system] { ParticleEmitter_Stream(system, 0, 0, 1); },
         "part_emitter_stream :: specified emitter does not exist\n"},
        {[type] { ParticleSystem_CreateParticles(-1, 0, 0, type, 1); },
         "part_particles_create :: particle system does not exist!\n"},
        {[system] { ParticleSystem_CreateParticles(system, 0, 0, 12, 1); },
         "part_particles_create :: particle type does not exist!\n"},
        {[system] { ParticleSystem_CreateParticlesColour(system, 0, 0, -3, 0xFF, 1); },
         "part_particles_create :: particle type does not exist!\n"},
    };
    for (const auto& c : cases) {
        // Emptying the console before each call makes the exact compare also prove that only one
        // line was written.
        Console().clear();
        c.call();
        EXPECT_EQ(Console(), c.line);
    }
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
}

TEST_F(ParticleTest, CreatingWithAColourOverridesOnlyTheNewParticles) {
    const int32_t type = ParticleType_Create();
    ParticleType_Colour1(type, 0x123456);
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 1, 2, type, 2);
    ParticleSystem_CreateParticlesColour(system, 3, 4, type, 0xABCDEF, 3);
    const std::vector<CParticle> made = Particles(system);
    ASSERT_EQ(made.size(), 5u);
    // The first two particles keep the type's colour although the later call created more from the
    // same type. The override applies from index 2 on.
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i].colour, i < 2 ? 0x123456u : 0xABCDEFu) << i;
    EXPECT_EQ(made[4].x, 3);
}

TEST_F(ParticleTest, TheParticleArrayGrowsByAHundredOrAtOnceForABurst) {
    const int32_t type = ParticleType_Create();
    const int32_t system = ParticleSystem_Create(-1, true);
    const CParticleSystem& s = *ParticleSystem_Get(system);
    // One hundred particles exactly fill the first block, so the array must not grow yet. The next
    // one needs a second block, which gives 200.
    ParticleSystem_CreateParticles(system, 0, 0, type, 100);
    EXPECT_EQ(s.capacity, 100);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    EXPECT_EQ(s.capacity, 200);
    int32_t emitter = -1;
    const int32_t bursts = SystemWithEmitter(0, 1, 0, 1, 0, 0, &emitter);
    // A burst reserves what it needs in one go: 150 from empty, not 200, and then 150 + 10 = 160.
    ParticleEmitter_Burst(bursts, emitter, type, 150);
    EXPECT_EQ(ParticleSystem_Get(bursts)->capacity, 150);
    ParticleEmitter_Burst(bursts, emitter, type, 10);
    EXPECT_EQ(ParticleSystem_Get(bursts)->capacity, 160);
    EXPECT_EQ(ParticleSystem_ParticleCount(bursts), 160);
    // Clearing gives the array back, hence capacity 0, and leaves the emitters able to burst
    // again.
    ParticleSystem_ClearParticles(bursts);
    EXPECT_EQ(ParticleSystem_Get(bursts)->capacity, 0);
    EXPECT_EQ(ParticleSystem_Get(bursts)->emitterCount, 1) << "the emitters stay";
}

// The array is filled to two short of the limit by hand: its records are made only when used.
TEST_F(ParticleTest, ASystemHoldsAtMostTwoToTheTwentyFourParticles) {
    const int32_t type = ParticleType_Create();
    int32_t emitter = -1;
    const int32_t system = SystemWithEmitter(0, 1, 0, 1, 0, 0, &emitter);
    CParticleSystem& s = *ParticleSystem_Get(system);
    // Only the array of pointers is made this large, so reaching the limit does not take sixteen
    // million particle records. Capacity and count are then set by hand to agree with it.
    MemoryManager::SetLength(&s.particles, sizeof(CParticle*) * kParticleSystemMaxParticles, __FILE__,
                             __LINE__);
    s.capacity = static_cast<int32_t>(kParticleSystemMaxParticles);
    s.count = s.capacity - 2;
    // The count is 16777214, so two of the five fit and three are reported. The burst is cut to
    // the room left, not refused as a whole, and the array must not grow past the limit.
    ParticleEmitter_Burst(system, emitter, type, 5);
    EXPECT_EQ(s.count, kParticleSystemMaxParticles);
    EXPECT_EQ(s.capacity, kParticleSystemMaxParticles);
    EXPECT_EQ(Console(), "particle system 0 holds at most 16777216 particles: 3 not created\n");
    Console().clear();
    // Adding this number to the count would overflow a 32-bit integer, so the limit has to hold
    // without relying on that sum. No room is left, and the full request is reported.
    ParticleSystem_CreateParticles(system, 0, 0, type, INT_MAX);
    EXPECT_EQ(s.count, kParticleSystemMaxParticles);
    EXPECT_EQ(Console(), "particle system 0 holds at most 16777216 particles: 2147483647 not created\n");
    // With the count at 0, code that walks the particles up to the count does not reach the slots
    // that were never given a record.
    s.count = 0;
}

}  // namespace
