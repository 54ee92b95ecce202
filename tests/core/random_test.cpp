// The generator's sequence for a seed is part of a game's behaviour: these numbers must never change.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/random.h"

namespace {

// Read while this unit is being initialised, before main and in no fixed order with the
// generator's own unit: it must already be seeded with 0 then.
const uint32_t g_seed_before_main = Random_GetSeed();
const uint32_t g_first_draw_before_main = Random_Next();

std::vector<uint32_t> Draws(Well512& generator, int count) {
    std::vector<uint32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(generator.Next());
    return out;
}

// A state whose next output is 0xFFFFFFFF: with every other word 0 the output is s ^ (s << 2) of
// the word the index moves to, and 0x33333333 ^ 0xCCCCCCCC is all ones.
Well512 AllOnesNext() {
    Well512 generator{};
    generator.state[15] = 0x33333333;
    return generator;
}

TEST(Random, SeededWithZeroBeforeMain) {
    EXPECT_EQ(g_seed_before_main, 0u);
    EXPECT_EQ(g_first_draw_before_main, 3473694700u);
}

TEST(Random, SeedFillsStateFromCongruentialSequence) {
    Well512 generator{};
    generator.Seed(0);
    EXPECT_EQ(generator.state[0], 38u);
    EXPECT_EQ(generator.state[1], 162u);
    EXPECT_EQ(generator.state[2], 567u);
    EXPECT_EQ(generator.state[3], 1890u);
    EXPECT_EQ(generator.index, 0u);
    EXPECT_EQ(generator.seed, 0u);
    EXPECT_EQ(Draws(generator, 3), (std::vector<uint32_t>{3473694700u, 3873705934u, 1301109006u}));
}

TEST(Random, ProcessWideGeneratorRepeatsForTheSameSeed) {
    EXPECT_EQ(Random_Seed(123456789u), 123456789u);
    EXPECT_EQ(Random_GetSeed(), 123456789u);
    std::vector<uint32_t> first;
    for (int i = 0; i < 100; ++i) first.push_back(Random_Next());

    Random_Seed(0);
    EXPECT_EQ(Random_Next(), 3473694700u);

    Random_Seed(123456789u);
    for (uint32_t expected : first) ASSERT_EQ(Random_Next(), expected);

    Well512 separate{};
    separate.Seed(123456789u);
    EXPECT_EQ(Draws(separate, 100), first);
}

TEST(Random, RealStaysBelowMax) {
    Well512 generator = AllOnesNext();
    const double top = generator.Real(1.0);
    EXPECT_LT(top, 1.0);
    EXPECT_EQ(top, 4294967295.0 / 4294967296.0);

    Random_Seed(7);
    for (int i = 0; i < 10000; ++i) {
        const double r = Random_Real(1.0);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
    Random_Seed(7);
    const uint32_t bits = Random_Next();
    Random_Seed(7);
    EXPECT_EQ(Random_Real(10.0), bits / 4294967296.0 * 10.0);
}

TEST(Random, IntIsOutputModuloMagnitude) {
    struct Case {
        int32_t max;
        uint32_t modulus;
    };
    for (Case c : {Case{10, 10u}, Case{-10, 10u}, Case{1, 1u}, Case{2147483647, 2147483647u},
                   Case{INT32_MIN, 2147483648u}}) {
        Well512 reference{};
        reference.Seed(99);
        Random_Seed(99);
        for (int i = 0; i < 50; ++i) {
            ASSERT_EQ(Random_Int(c.max), reference.Next() % c.modulus) << "max " << c.max;
        }
    }
    Well512 top = AllOnesNext();
    EXPECT_EQ(top.Int(INT32_MIN), 2147483647u);
}

TEST(Random, IntOfZeroGivesZeroAndStillDraws) {
    Random_Seed(5);
    EXPECT_EQ(Random_Int(0), 0u);
    Well512 reference{};
    reference.Seed(5);
    reference.Next();
    EXPECT_EQ(Random_Next(), reference.Next());
}

}  // namespace
