// The cannon's burst: its 1024 particle records, their drawing (one pixel of sprite 8 each), their
// flight and slowing, their removal in place, and the end of the burst with its last particle.
#include <gtest/gtest.h>

#include <vector>

#include "builtins/math_builtins.h"
#include "play_fixture.h"

namespace {

using game::Call;
using game::Num;
using game::Value;
using namespace game_test;

// Makes real burst instances in the running game, calls their Draw code directly and reads the
// results back from explodeArray. A record has eight fields: cell x and y, position x and y,
// speed, direction, age and lifetime. One Draw both paints the particles and advances them by a
// step, so the tests count time in Draws. Expected values come either from replaying the random
// draws under the same seed or from small hand-made records that replace the created ones.
class Explosion : public PlayRun {
protected:
    static void Draw(CInstance* burst) { game::tsk_Object_oPlayerExplode_Draw_0(burst, burst); }
    static Value Records(CInstance* burst) { return game::Read(burst, game::g_var_explodeArray); }
    // Particles of the given records in place of the burst's own.
    static void Give(CInstance* burst, const std::vector<std::vector<double>>& records) {
        // Each record must hold eight numbers, because r[0] to r[7] are read without a length
        // check. The finished array replaces explodeArray as a whole, so none of the created
        // particles remain.
        const Value array = Call(burst, burst, game::g_fn___NewTSKArray__);
        for (const std::vector<double>& r : records) {
            const Value record = Call(burst, burst, game::g_fn___NewTSKArray__, Num(r[0]), Num(r[1]),
                                      Num(r[2]), Num(r[3]), Num(r[4]), Num(r[5]), Num(r[6]), Num(r[7]));
            Call(burst, burst, game::g_fn_array_push, array.v, record.v);
        }
        game::Write(burst, game::g_var_explodeArray, array.v);
    }
};

TEST_F(Explosion, CreateTakesTheSpriteApartIntoRecordsInColumnMajorOrderWithDrawsInFieldOrder) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    Seed(5);
    CInstance* burst = Make(kExplosionObject, 100, 80);
    ASSERT_NE(burst, nullptr);
    const Value records = Records(burst);
    ASSERT_EQ(Length(records), 1024);
    // Seeding again with 5 replays the sequence Create consumed. The loop below must draw speed,
    // direction and lifetime in that order for each particle, or every later value shifts.
    Seed(5);
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            const double speed = Math_Random(4);
            const double direction =
                Math_PointDirection(0, 0, static_cast<float>(i - 16), static_cast<float>(j - 16)) +
                Math_RandomRange(-10, 10);
            const double lifetime = Math_IRandomRange(40, 160);
            // i is the column, so column 3, row 5 is record 3 * 32 + 5 = 101. Its cell is (1, 2):
            // halving 32 steps to 16 cells puts four particles on each pixel of the sprite.
            const Value r = game::ArrayRead(records, i * 32 + j);
            const std::vector<double> expected = {double(i / 2), double(j / 2), 100, 80,
                                                  speed,         direction,     0,   lifetime};
            for (int f = 0; f < 8; ++f)
                ASSERT_EQ(Element(r, f), expected[f]) << i << "," << j << " field " << f;
        }
    }
    // Record 0 (cell 0, 0) heads up and left.
    const double first = Element(game::ArrayRead(records, 0), 5);
    // The offset (-16, -16) points at 135 degrees with y growing downwards, and the random spread
    // of 10 either way gives 125 to 145.
    EXPECT_GE(first, 125);
    EXPECT_LE(first, 145);
}

TEST_F(Explosion, EachParticleDrawsItsOwnPixelAtItsPlace) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* burst = Make(kExplosionObject, 0, 0);
    // Speed 0 and lifetime 50 keep the three particles in place and alive through the single Draw.
    Give(burst, {{0, 0, 10, 10, 0, 0, 0, 50}, {5, 7, 20, 30, 0, 0, 0, 50}, {15, 15, 40, 41, 0, 0, 0, 50}});
    const Canvas canvas = Render([burst] { Draw(burst); });
    EXPECT_EQ(canvas.At(10, 10), PixelColour(0, 0));
    EXPECT_EQ(canvas.At(20, 30), PixelColour(5, 7));
    EXPECT_EQ(canvas.At(40, 41), PixelColour(15, 15));
    int lit = 0;
    for (int y = 0; y < kSize; ++y) lit += static_cast<int>(canvas.Row(y).size());
    // Counting over the whole canvas catches a particle that paints more than its own pixel, which
    // the three point checks would miss.
    EXPECT_EQ(lit, 3);
}

TEST_F(Explosion, ParticlesFlyAgeAndSlowDownAndARemovalSkipsNoRecord) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* burst = Make(kExplosionObject, 0, 0);
    // {speed, direction, lifetime} -> after one Draw {x, y, speed}, or removed.
    struct Row {
        double speed, direction, lifetime;
        bool kept;
        double x, y, slowed;
    };
    // Lifetime 1 means removal in the first Draw. Those rows sit as a neighbouring pair at the
    // start, one in the middle and one at the end, so a loop that steps past the record moving
    // into a freed slot leaves one behind. The loss of speed is not constant: 2 drops by 0.01,
    // 0.05 by 0.005, and 0 stays 0.
    const std::vector<Row> rows = {
        {2, 0, 1, false, 0, 0, 0},
        {1, 90, 1, false, 0, 0, 0},
        {2, 0, 3, true, 52, 50, 1.99},
        {0.05, 270, 1, false, 0, 0, 0},
        {0.05, 270, 2, true, 50, 50.05, 0.045},
        {0, 45, 2, true, 50, 50, 0},
        {1, 180, 1, false, 0, 0, 0},
    };
    std::vector<std::vector<double>> records;
    for (const Row& r : rows) records.push_back({1, 1, 50, 50, r.speed, r.direction, 0, r.lifetime});
    Give(burst, records);
    Render([burst] { Draw(burst); });
    const Value left = Records(burst);
    ASSERT_EQ(Length(left), 3);
    int k = 0;
    for (const Row& r : rows) {
        if (!r.kept) continue;
        // Survivors are matched by position, so this also requires removal to keep their order.
        const Value p = game::ArrayRead(left, k++);
        EXPECT_NEAR(Element(p, 2), r.x, 1e-5) << k;
        EXPECT_NEAR(Element(p, 3), r.y, 1e-5) << k;
        EXPECT_NEAR(Element(p, 4), r.slowed, 1e-9) << k;
        EXPECT_EQ(Element(p, 6), 1) << k;
    }
    // Age reaches 2 here and takes the two records of lifetime 2. The next Draw takes the one of
    // lifetime 3, and the burst goes with it in that same Draw.
    Render([burst] { Draw(burst); });
    EXPECT_EQ(Length(Records(burst)), 1);
    Render([burst] { Draw(burst); });
    EXPECT_FALSE(Exists(burst));
}

TEST_F(Explosion, TheBurstEndsWithItsLongestLivedParticleWithinOneHundredAndSixtyDraws) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_TRUE(StartTheGame());
    CInstance* burst = Make(kExplosionObject, 128, 112);
    const Value records = Records(burst);
    double longest = 0;
    // The lifetimes are read before the first Draw, while all 1024 records are still there.
    for (int i = 0; i < 1024; ++i) longest = std::max(longest, Element(game::ArrayRead(records, i), 7));
    int draws = 0;
    Render([&] {
        // The limit of 200 lies above the longest possible lifetime, 160, so a burst that never
        // ends fails the checks below instead of hanging the test.
        while (Exists(burst) && draws < 200) {
            Draw(burst);
            ++draws;
        }
    });
    // A particle of lifetime n is removed in the nth Draw, so the count equals the largest
    // lifetime.
    EXPECT_EQ(draws, longest);
    EXPECT_LE(draws, 160);
}

}  // namespace
