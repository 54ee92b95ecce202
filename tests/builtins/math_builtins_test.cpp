/*
 * Checks the math, random and geometry built-ins by calling them by name through the built-in
 * table, and checks that the table lists the whole family in its fixed order. The typed entries
 * that compiled code calls are run beside them and must give the same results and, where they
 * draw, use up the same random numbers. The tests share global state: the generator, the epsilon
 * and the table itself. Tests that compare draws therefore seed first, and a test that changes
 * what registration reads clears the table and registers again.
 */
#include "builtins/math_builtins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "builtin_test_values.h"
#include "builtins/type_builtins.h"
#include "core/random.h"
#include "core/timing.h"
#include "support/script_error_catch.h"

namespace {

// Serves as input and as expected value, so the sine of this very double, not quite zero in
// floating point, is what the snapping to 0 is tried on.
constexpr double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The family's names in their registration order, as the built-in ids must follow them.
constexpr const char* kOrder =
    "is_bool, is_real, is_numeric, is_string, is_array, is_undefined, is_int32, is_int64, is_ptr, is_vec3, "
    "is_vec4, is_matrix, is_struct, hbAsm, method, method_get_index, method_get_self, is_method, is_nan, "
    "is_infinity, typeof, instanceof, array_length, array_length_1d, array_length_2d, array_height_2d, "
    "array_get, array_set, array_set_pre, array_set_post, array_get_2D, array_set_2D, array_set_2D_pre, "
    "array_set_2D_post, array_equals, array_create, array_copy, array_resize, array_push, array_pop, "
    "array_insert, array_delete, array_sort, @@array_set_owner@@, random, random_range, irandom, "
    "irandom_range, random_set_seed, random_get_seed, randomize, randomise, abs, round, floor, ceil, sign, "
    "frac, sqrt, sqr, exp, ln, log2, log10, sin, cos, tan, arcsin, arccos, arctan, arctan2, dsin, dcos, "
    "dtan, "
    "darcsin, darccos, darctan, darctan2, degtorad, radtodeg, power, logn, min, max, mean, median, choose, "
    "clamp, lerp, real, bool, string, int64, ptr, string_format, chr, ansi_char, ord, string_length, "
    "string_pos, string_pos_ext, string_last_pos, string_last_pos_ext, string_copy, string_char_at, "
    "string_ord_at, string_byte_length, string_byte_at, string_set_byte_at, string_delete, string_insert, "
    "string_lower, string_upper, string_repeat, string_letters, string_digits, string_lettersdigits, "
    "string_replace, string_replace_all, string_count, string_hash_to_newline, point_distance, "
    "point_direction, lengthdir_x, lengthdir_y, point_distance_3d, dot_product, dot_product_normalised, "
    "dot_product_normalized, dot_product_3d, dot_product_3d_normalised, dot_product_3d_normalized, "
    "math_set_epsilon, math_get_epsilon, angle_difference, weak_ref_create, weak_ref_alive, "
    "weak_ref_any_alive";

// Argument counts other than 1, by the owning families' rows.
const std::map<std::string, int> kCounts = {
    {"random_get_seed", 0},
    {"randomize", 0},
    {"randomise", 0},
    {"math_get_epsilon", 0},
    {"random_range", 2},
    {"irandom_range", 2},
    {"arctan2", 2},
    {"darctan2", 2},
    {"power", 2},
    {"logn", 2},
    {"lengthdir_x", 2},
    {"lengthdir_y", 2},
    {"angle_difference", 2},
    {"clamp", 3},
    {"lerp", 3},
    {"point_distance", 4},
    {"point_direction", 4},
    {"dot_product", 4},
    {"dot_product_normalised", 4},
    {"dot_product_normalized", 4},
    {"point_distance_3d", 6},
    {"dot_product_3d", 6},
    {"dot_product_3d_normalised", 6},
    {"dot_product_3d_normalized", 6},
    {"min", -1},
    {"max", -1},
    {"mean", -1},
    {"median", -1},
    {"choose", -1},
    {"string_pos", 2},
    {"string_last_pos", 2},
    {"string_char_at", 2},
    {"string_ord_at", 2},
    {"string_byte_at", 2},
    {"string_repeat", 2},
    {"string_count", 2},
    {"string_format", 3},
    {"string_pos_ext", 3},
    {"string_last_pos_ext", 3},
    {"string_copy", 3},
    {"string_set_byte_at", 3},
    {"string_delete", 3},
    {"string_insert", 3},
    {"string_replace", 3},
    {"string_replace_all", 3},
    {"array_length_2d", 2},
    {"array_get", 2},
    {"array_equals", 2},
    {"array_resize", 2},
    {"array_sort", 2},
    {"array_set", 3},
    {"array_set_pre", 3},
    {"array_set_post", 3},
    {"array_get_2D", 3},
    {"array_delete", 3},
    {"array_set_2D", 4},
    {"array_set_2D_pre", 4},
    {"array_set_2D_post", 4},
    {"array_copy", 5},
    {"array_create", -1},
    {"array_push", -1},
    {"array_insert", -1},
    {"method", 2},
    {"weak_ref_any_alive", -1},
};

// Splits the list at its commas and drops the blanks in front of each name. Each piece must hold a
// name: for a blank one find_first_not_of finds nothing and substr throws. A comma lost between
// two string literals would join two names, which the count of 138 then catches.
std::vector<std::string> OrderNames() {
    std::vector<std::string> names;
    std::stringstream in(kOrder);
    std::string name;
    while (std::getline(in, name, ',')) names.push_back(name.substr(name.find_first_not_of(' ')));
    return names;
}

using MathBuiltinsTest = MathFamilyTest;

TEST_F(MathBuiltinsTest, RegistersTheFamilyInItsOrderWithItsCounts) {
    const std::vector<std::string> names = OrderNames();
    // Both sizes are asserted, not just expected, because the loop below indexes the list and the
    // table up to 137.
    ASSERT_EQ(names.size(), 138u);
    ASSERT_EQ(g_BuiltinTable.count, 138);
    for (int i = 0; i < 138; ++i) {
        const BuiltinFunction& entry = g_BuiltinTable.entries[i];
        EXPECT_EQ(entry.name, names[static_cast<size_t>(i)]) << "id " << i;
        // A name that is absent from the map takes one argument. A count of -1 marks a name that
        // takes a varying number, such as min or choose.
        const auto count = kCounts.find(names[static_cast<size_t>(i)]);
        EXPECT_EQ(entry.argumentCount, count == kCounts.end() ? 1 : count->second) << entry.name;
    }
    // Names that share a handler, and the handlers that already exist elsewhere.
    const auto handler = [](const char* name) {
        // Goes from name to id and from id to handler, so two names can be compared by the
        // function that runs for them.
        int32_t id = -1;
        Builtin_FindId(name, &id);
        BuiltinHandler found = nullptr;
        Builtin_GetById(id, nullptr, &found, nullptr);
        return found;
    };
    EXPECT_EQ(handler("randomize"), handler("randomise"));
    EXPECT_EQ(handler("dot_product_normalised"), handler("dot_product_normalized"));
    EXPECT_EQ(handler("dot_product_3d_normalised"), handler("dot_product_3d_normalized"));
    // The flat and the 3D forms take 4 and 6 arguments, so only the two spellings of one form may
    // share a handler.
    EXPECT_NE(handler("dot_product_normalised"), handler("dot_product_3d_normalised"));
    EXPECT_EQ(handler("array_length"), handler("array_length_1d"));
    EXPECT_EQ(handler("method"), F_Method);
    EXPECT_EQ(handler("weak_ref_create"), F_WeakRefCreate);
    EXPECT_EQ(handler("weak_ref_alive"), F_WeakRefAlive);
}

// Draws for seed 12345, computed once from the generator with the family's formulas.
TEST_F(MathBuiltinsTest, TheSameSeedGivesTheSameDraws) {
    // The second run seeds again and must repeat the first exactly, which shows that nothing
    // besides the generator's state takes part in a draw.
    for (int run = 0; run < 2; ++run) {
        Call("random_set_seed", {12345});
        ExpectCalls({
            {"random", {10}, 6.2179731018841267},
            {"random", {10}, 9.1573494672775269},
            {"random_range", {2, 4}, 2.422385036945343},
            {"irandom", {100}, 34},
            {"irandom", {-5}, -5},
            {"irandom_range", {5, 2}, 3},
            {"choose", {"a", "b", "c"}, "b"},
            {"choose", {"a", "b", "c"}, "c"},
            {"choose", {"a", "b", "c"}, "a"},
        });
        // Pins how many raw numbers were used as well as the results. The calls take 12 raw draws:
        // one for each random, random_range and choose, two for each irandom and irandom_range.
        // This is the 13th.
        EXPECT_EQ(Random_Next(), 1077206848u);
    }
}

TEST_F(MathBuiltinsTest, DrawCountsAndRanges) {
    // Each case: the call, how many raw draws it must take.
    const struct {
        const char* name;
        std::vector<V> args;
        int draws;
    } cases[] = {
        {"random", {5}, 1},   {"random_range", {1, 2}, 1},  {"irandom", {0}, 2},
        {"irandom", {-5}, 2}, {"irandom_range", {3, 3}, 2}, {"choose", {1, 2}, 1},
        {"choose", {}, 0},    {"random_get_seed", {}, 0},   {"irandom_range", {5, 2}, 2},
    };
    for (const auto& c : cases) {
        // A second generator with the same seed is moved on by the expected number of draws. If
        // the built-in took one more or one less, the next numbers would differ. irandom(0) still
        // takes two draws although its result can only be 0.
        Well512 reference;
        reference.Seed(99);
        Random_Seed(99);
        CallArgs(c.name, c.args);
        for (int i = 0; i < c.draws; ++i) reference.Next();
        EXPECT_EQ(Random_Next(), reference.Next()) << c.name;
    }
    // The bounds are inclusive, so a range of one value gives that value. choose without arguments
    // gives 0.
    ExpectCalls({{"irandom", {0}, 0}, {"irandom_range", {3, 3}, 3}, {"choose", {}, 0}});
    Random_Seed(7);
    for (int i = 0; i < 200; ++i) {
        // A negative argument draws from it up to 0, both ends included. Reversed bounds cover the
        // same range as ordered ones, so (5, 2) gives 2, 3, 4 or 5.
        const double low = Call("irandom", {-5}).Real();
        EXPECT_TRUE(low >= -5 && low <= 0 && low == std::floor(low)) << low;
        const double range = Call("irandom_range", {5, 2}).Real();
        EXPECT_TRUE(range >= 2 && range <= 5 && range == std::floor(range)) << range;
        const double real = Call("random_range", {4, -2}).Real();
        EXPECT_TRUE(real >= -2 && real < 4) << real;
    }
    // The extreme bounds stay in range instead of overflowing.
    const double huge = Call("irandom_range", {-9.2e18, 9.2e18}).Real();
    // The span of the two bounds is 1.84e19, more than a signed 64-bit integer holds (about
    // 9.22e18), although each bound alone fits.
    EXPECT_TRUE(huge >= -9.2e18 && huge <= 9.2e18);
}

TEST_F(MathBuiltinsTest, RandomDrawsBeforeReadingItsArgumentAndRandomRangeAfter) {
    Well512 reference;
    reference.Seed(5);
    reference.Next();
    // This is the second number of the seed. random has used up the first one by the time its
    // undefined argument raises the error.
    const uint32_t after_one = reference.Next();
    Random_Seed(5);
    EXPECT_NE(ScriptErrorOf([] { Call("random", {V::Undefined()}); }), "");
    EXPECT_EQ(Random_Next(), after_one);

    reference.Seed(5);
    // random_range reads both arguments before it draws, so its error leaves the generator
    // untouched and the first number is still to come. Changing either order would shift all later
    // draws of a script that carries on after the error.
    const uint32_t first = reference.Next();
    Random_Seed(5);
    EXPECT_NE(ScriptErrorOf([] { Call("random_range", {1, V::Undefined()}); }), "");
    EXPECT_EQ(Random_Next(), first);
}

TEST_F(MathBuiltinsTest, Seeds) {
    // The seed is kept as an unsigned 32-bit number, so -1 wraps to 4294967295.
    Call("random_set_seed", {-1});
    ExpectCalls(
        {{"random_get_seed", {}, 4294967295.0}, {"random_set_seed", {3}, 0}, {"random_get_seed", {}, 3}});

    // Fixed times make the mixing testable without a clock. The rows include a time above 32 bits,
    // a negative one and zero. In the third, 0x1234 xor 0x5678 is 0x444C, which shows in both
    // halves of the seed.
    const struct {
        int64_t time;
        uint32_t seed;
    } mixes[] = {{0x0000000100000002, 0x20003}, {-1, 1}, {0x12345678, 0x444C444C}, {0, 0}};
    for (const auto& m : mixes) EXPECT_EQ(Math_SeedFromTime(m.time), m.seed) << std::hex << m.time;

    for (const char* name : {"randomize", "randomise"}) {
        // The exact tick that randomize reads can't be known, so the clock is read before and
        // after it. The returned seed has to match the mix of one tick in that span.
        const int64_t before = Timing_StartTime + Timing_Time();
        const V seed = Call(name);
        const int64_t after = Timing_StartTime + Timing_Time();
        EXPECT_EQ(seed.Real(), static_cast<double>(Random_GetSeed())) << name;
        bool from_clock = false;
        for (int64_t t = before; t <= after && !from_clock; ++t)
            from_clock = Math_SeedFromTime(t) == static_cast<uint32_t>(seed.Real());
        EXPECT_TRUE(from_clock) << name;
    }
}

// A pin must be a whole decimal number that fits 32 bits: 4294967295 is taken, and 4294967296, one
// more, is not. A sign, trailing letters or an empty setting also leave randomize on the clock.
TEST_F(MathBuiltinsTest, TheTestSeedSettingPinsRandomizeAndIsReadAtRegistration) {
    const struct {
        const char* setting;
        bool pinned;
        double seed;
    } cases[] = {
        {"12345", true, 12345},   {"0", true, 0},   {"4294967295", true, 4294967295.0},
        {"4294967296", false, 0}, {"-1", false, 0}, {"12x", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // The setting is in place before the table is built again, since registration is the
        // moment it is read.
        setenv("TESSEL_RANDOM_SEED", c.setting, 1);
        Builtin_ClearTable();
        InitMathFunctions();
        const int64_t before = Timing_StartTime + Timing_Time();
        const V seed = Call("randomize");
        const int64_t after = Timing_StartTime + Timing_Time();
        EXPECT_EQ(seed.Real(), static_cast<double>(Random_GetSeed()));
        if (c.pinned) {
            EXPECT_EQ(seed.Real(), c.seed);
        } else {
            bool from_clock = false;
            // For a refused setting the seed must come from a tick between the two clock readings,
            // which also shows that the text was not taken in part, as 12 from "12x".
            for (int64_t t = before; t <= after && !from_clock; ++t)
                from_clock = Math_SeedFromTime(t) == static_cast<uint32_t>(seed.Real());
            EXPECT_TRUE(from_clock);
        }
    }
    // Pinned draws repeat; a change of the setting after registration is not seen.
    setenv("TESSEL_RANDOM_SEED", "77", 1);
    Builtin_ClearTable();
    InitMathFunctions();
    Call("randomize");
    const double first = Call("random", {1000}).Real();
    // The table is not built again after this, so the second randomize still gives 77 and the draw
    // after it repeats.
    unsetenv("TESSEL_RANDOM_SEED");
    EXPECT_EQ(Call("randomize").Real(), 77);
    EXPECT_EQ(Call("random", {1000}).Real(), first);
    // Registers once more with the setting gone, so that the pin of 77 does not stay in force for
    // what follows.
    Builtin_ClearTable();
    InitMathFunctions();
}

// Compiled code calls the typed entries and scripts the built-ins. The two may be mixed in one
// game, so equal results are not enough: both must also leave the generator at the same place.
TEST_F(MathBuiltinsTest, TypedEntriesMakeTheDrawsOfTheBuiltins) {
    V a = "a";
    V b = "b";
    V c = "c";
    // Math_Choose takes pointers to the values, so a, b and c must outlive the calls below.
    RValue* choices[] = {&a.Raw(), &b.Raw(), &c.Raw()};
    const struct {
        const char* name;
        std::vector<V> args;
        std::function<double()> typed;
    } cases[] = {
        {"random", {7}, [] { return Math_Random(7); }},
        {"random_range", {-3, 9}, [] { return Math_RandomRange(-3, 9); }},
        {"irandom", {41}, [] { return Math_IRandom(41); }},
        {"irandom", {-41}, [] { return Math_IRandom(-41); }},
        {"irandom_range", {10, -10}, [] { return Math_IRandomRange(10, -10); }},
    };
    for (const auto& k : cases) {
        for (uint32_t seed : {1u, 77u, 4000000000u}) {
            Random_Seed(seed);
            const double builtin = CallArgs(k.name, k.args).Real();
            // The raw number after the built-in is kept and compared with the one after the typed
            // call from the same seed. A difference here with equal results means a different
            // number of draws.
            const uint32_t next = Random_Next();
            Random_Seed(seed);
            EXPECT_EQ(k.typed(), builtin) << k.name << " seed " << seed;
            EXPECT_EQ(Random_Next(), next) << k.name << " seed " << seed;
        }
    }
    for (uint32_t seed : {2u, 3u, 4u}) {
        Random_Seed(seed);
        const V builtin = Call("choose", {a, b, c});
        Random_Seed(seed);
        V typed = V::Undefined();
        Math_Choose(typed.Raw(), 3, choices);
        EXPECT_EQ(typed.Text(), builtin.Text());
    }
    V empty = V::Undefined();
    // With a count of 0 there is no value to pick, so a null list is accepted and the result is 0.
    EXPECT_EQ(Math_Choose(empty.Raw(), 0, nullptr).real, 0.0);

    // In [0, |n|) with n's sign; 0 gives 0 and still draws.
    Random_Seed(8);
    for (int i = 0; i < 100; ++i) {
        // The bound itself is left out, unlike with irandom: 6 gives 0 to 5, and -6 gives -5 to 0.
        const int64_t up = Math_IRandomBelow(6);
        const int64_t down = Math_IRandomBelow(-6);
        EXPECT_TRUE(up >= 0 && up < 6 && down <= 0 && down > -6) << up << " " << down;
    }
    Well512 reference;
    reference.Seed(8);
    Random_Seed(8);
    // Even the bound 0 takes two raw numbers, so a bound that happens to be 0 does not shift the
    // draws after it.
    EXPECT_EQ(Math_IRandomBelow(0), 0);
    reference.Next();
    reference.Next();
    EXPECT_EQ(Random_Next(), reference.Next());
}

// Halves round to the even neighbour: 0.5 gives 0, 2.5 gives 2 and 3.5 gives 4. frac keeps the
// sign of its argument, so -1.25 gives -0.25, and the sign of NaN is -1.
TEST_F(MathBuiltinsTest, RoundingPowersAndLogarithms) {
    // logn takes the base first, so (2, 8) is the logarithm of 8 to base 2. clamp with its bounds
    // reversed, as in (5, 10, 0), ends on the last argument, and lerp does not stop at its ends:
    // an amount of 1.5 between 0 and 10 gives 15.
    ExpectCalls({
        {"round", {0.5}, 0},
        {"round", {1.5}, 2},
        {"round", {2.5}, 2},
        {"round", {-0.5}, 0},
        {"round", {3.5}, 4},
        {"round", {-2.7}, -3},
        {"round", {1e300}, 1e300},  // beyond 64 bits the value stays itself
        {"round", {"2.5"}, 2},      // a string starting with a digit is read as a number
        {"floor", {-1.5}, -2},
        {"ceil", {1.2}, 2},
        {"abs", {-3}, 3},
        {"frac", {-1.25}, -0.25},
        {"frac", {3.75}, 0.75},
        {"sign", {kNaN}, -1},
        {"sign", {0}, 0},
        {"sign", {-3}, -1},
        {"sign", {2}, 1},
        {"sqrt", {9}, 3},
        {"sqr", {-3}, 9},
        {"exp", {0}, 1},
        {"ln", {1}, 0},
        {"ln", {-1}, kNaN},
        {"log2", {8}, std::log(8.0) / 0.6931471805599453},
        {"log10", {1000}, 3},
        {"power", {2, 10}, 1024},
        {"logn", {2, 8}, std::log(8.0) / std::log(2.0)},
        {"logn", {8, 2}, std::log(2.0) / std::log(8.0)},
        {"degtorad", {180}, kPi},
        {"radtodeg", {kPi}, 180},
        {"mean", {1, 2, 3, 4}, 2.5},
        {"mean", {}, 0},
        {"clamp", {5, 10, 0}, 0},
        {"clamp", {5, 0, 10}, 5},
        {"clamp", {-1, 0, 10}, 0},
        {"clamp", {kNaN, 0, 10}, kNaN},
        {"lerp", {0, 10, 1.5}, 15},
    });
}

// Results closer to 0 than the epsilon become exactly 0, so the sine of pi and of 0.000001 are
// both 0 under the default 0.00001.
TEST_F(MathBuiltinsTest, Trigonometry) {
    // Some functions work in single precision, and the expected values go through float in the
    // same way, or the last digits would differ. The arc functions forgive an argument just past
    // 1: 1.000001 counts as 1, while 1.1 is an error.
    ExpectCalls({
        {"sin", {kPi}, 0},
        {"sin", {0.000001}, 0},
        {"sin", {1}, std::sin(1.0)},
        {"cos", {1}, static_cast<double>(std::cos(1.0f))},  // single precision
        {"cos", {kPi / 2}, 0},
        {"tan", {0}, 0},
        {"arcsin", {1.000001}, kPi / 2},
        {"arcsin", {-1.000001}, -kPi / 2},
        {"arcsin", {0.5}, std::asin(static_cast<double>(0.5f))},
        {"arccos", {1}, 0},
        {"arccos", {-1.000001}, kPi},
        {"arctan", {1}, std::atan(1.0)},
        {"arctan2", {1, 1}, std::atan2(1.0, 1.0)},
        {"dsin", {90}, 1},
        {"dsin", {180}, 0},
        {"dcos", {90}, 0},
        {"dcos", {0}, 1},
        {"dtan", {45}, std::tan(45 * kPi / 180)},
        {"darcsin", {1}, 90},
        {"darccos", {0}, 90},
        {"darctan", {1}, 45},
        {"darctan2", {1, 0}, 90},
    });
}

// The degree forms report under the radian name, so darcsin names arcsin. A logarithm or a power
// without a real result raises nothing, which the rows with an empty message check.
TEST_F(MathBuiltinsTest, Messages) {
    const struct {
        const char* name;
        std::vector<V> args;
        const char* message;
    } cases[] = {
        {"sqrt", {-1}, "Cannot apply sqrt to negative number."},
        {"sqrt", {kNaN}, "Cannot apply sqrt to NaN"},
        {"arcsin", {1.1}, "Error in function arcsin()."},
        {"darcsin", {-1.1}, "Error in function arcsin()."},
        {"arccos", {1.1}, "Error in function arccos()."},
        {"darccos", {-1.1}, "Error in function arccos()."},
        {"ln", {-1}, ""},
        {"power", {-8, 0.5}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptErrorOf([&] { CallArgs(c.name, c.args); }), c.message) << c.name;
}

// The calls run in order and each get shows what the set before it did. Setting 0 stores the floor
// of 1e-11, while 1, -0.1 and NaN are refused and leave the value alone. With 1e-11 the sine of
// 0.000001 is no longer snapped, and with 0.5 even the sine of 0.4, about 0.39, becomes 0.
TEST_F(MathBuiltinsTest, Epsilon) {
    ExpectCalls({{"math_get_epsilon", {}, 0.00001},
                 {"math_set_epsilon", {0}, V::Undefined()},
                 {"math_get_epsilon", {}, 1e-11},
                 {"math_set_epsilon", {1}, V::Undefined()},
                 {"math_set_epsilon", {-0.1}, V::Undefined()},
                 {"math_set_epsilon", {kNaN}, V::Undefined()},
                 {"math_get_epsilon", {}, 1e-11},
                 {"sin", {0.000001}, std::sin(0.000001)},
                 {"math_set_epsilon", {0.5}, V::Undefined()},
                 {"math_get_epsilon", {}, 0.5},
                 {"sin", {0.4}, 0}});
    EXPECT_EQ(MathEpsilon, 0.5);  // the one epsilon compiled comparisons read
}

// The winning argument comes back with its own type, not turned into a number. In min(3, "2", 2)
// the string ties with the later 2 and wins by coming first.
TEST_F(MathBuiltinsTest, MinMaxGiveAnArgumentItself) {
    ExpectCalls({
        {"min", {}, 0},
        {"max", {}, 0},
        {"min", {3, "2", 2}, "2"},
        {"max", {1, "7", 7}, "7"},
        {"min", {2, "2"}, 2},  // ties keep the first
        {"max", {-1, -5, 4, 4.5}, 4.5},
    });
    V three = 3;
    V two = "2";
    RValue* pointers[] = {&three.Raw(), &two.Raw()};
    V low = V::Undefined();
    V high = V::Undefined();
    // The typed forms follow the same rule through pointers: the low result is still the string
    // and the high one still a number.
    Math_Min(low.Raw(), 2, pointers);
    Math_Max(high.Raw(), 2, pointers);
    EXPECT_EQ(low.Text(), "2");
    EXPECT_EQ(high.Real(), 3);
}

// An even count takes the upper of the two middle values, not their mean: 1, 2, 3, 4 gives 3.
// Because NaN sorts last, (NaN, 1, 2) has 2 in the middle, while (NaN, NaN, 5) has a NaN there.
TEST_F(MathBuiltinsTest, Median) {
    ExpectCalls({
        {"median", {}, 0},
        {"median", {1, 2, 3, 4}, 3},
        {"median", {3, 1, 2}, 2},
        {"median", {4, 1, 3, 2}, 3},
        {"median", {kNaN, 1, 2}, 2},  // NaN sorts last
        {"median", {kNaN, kNaN, 5}, kNaN},
    });
    // Far more arguments than the stack scratch holds.
    std::vector<V> many;
    std::vector<int> order(100000);
    std::iota(order.begin(), order.end(), 0);
    // The fixed seed gives the same shuffled order on each run. Sorted, the values are 0 to 99999,
    // so the element at index 50000, the upper middle, is 50000 itself.
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (int x : order) many.emplace_back(x);
    EXPECT_EQ(CallArgs("median", many).Real(), 50000);
    many.emplace_back(V::Undefined());
    EXPECT_NE(ScriptErrorOf([&] { CallArgs("median", many); }), "");  // the block is freed on the way out
}

// The same number, NaN included, down to the sign of a zero.
bool SameNumber(double a, double b) {
    // NaN is unequal to itself, so it is handled before the comparison. The sign bit is compared
    // too, because 0.0 == -0.0 is true.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

TEST_F(MathBuiltinsTest, TypedMedianAndRoundGiveTheBuiltinsResults) {
    // Every order of each triple: 0 and -0 are equal in the order, so only their places tell
    // which one is the middle.
    const double triples[][3] = {{1, 2, 3},       {kNaN, 1, 2}, {kNaN, kNaN, 5},  {0.0, -0.0, 1},
                                 {-0.0, 0.0, -1}, {2, 2, 1},    {-0.0, 0.0, 0.0}, {-1e300, 1e300, kNaN}};
    for (const auto& t : triples) {
        // The indexes are permuted, not the values. next_permutation needs a proper order, which
        // NaN breaks, and it would skip arrangements of equal values such as 2, 2 or 0, -0.
        // Starting from 0, 1, 2 gives all six orders.
        int order[3] = {0, 1, 2};
        do {
            const double a = t[order[0]], b = t[order[1]], c = t[order[2]];
            const double builtin = CallArgs("median", {V(a), V(b), V(c)}).Real();
            EXPECT_TRUE(SameNumber(Math_Median3(a, b, c), builtin)) << a << " " << b << " " << c;
        } while (std::next_permutation(order, order + 3));
    }
    // The list covers ties on both sides, inputs that can round to a negative zero, values beyond
    // 64 bits and NaN.
    for (double x : {0.5, 1.5, 2.5, -0.5, -2.5, 3.7, -0.0, 1e19, -1e300, kNaN})
        EXPECT_TRUE(SameNumber(Math_Round(x), CallArgs("round", {V(x)}).Real())) << x;
}

// The y axis points down, so a target 10 above the start, at y -10, lies at 90 degrees, and
// lengthdir_y(10, 90) is -10.
TEST_F(MathBuiltinsTest, Geometry) {
    // angle_difference gives the short way round: 350 against 10 is 340 apart, which becomes -20.
    // A half turn gives -180. Lengths are in single precision and dot_product in double, so 0.1
    // returns as 0.1f from the one and unchanged from the other.
    ExpectCalls({
        {"point_direction", {0, 0, 0, -10}, 90},
        {"point_direction", {0, 0, -10, 0}, 180},
        {"point_direction", {0, 0, 10, 0}, 0},
        {"point_direction", {0, 0, 0, 10}, 270},
        {"point_direction", {0, 0, 0, 0}, 0},
        {"point_direction", {0, 0, 10, -10}, 45},
        {"lengthdir_x", {10, 90}, 0},
        {"lengthdir_y", {10, 90}, -10},
        {"lengthdir_x", {10, 0}, 10},
        {"lengthdir_x", {2.99999, 0}, static_cast<double>(2.99999f)},  // not snapped
        {"lengthdir_y", {10, 45}, static_cast<double>(-(std::sin(45 * 3.1415927f / 180) * 10.0f))},
        {"angle_difference", {350, 10}, -20},
        {"angle_difference", {10, 350}, 20},
        {"angle_difference", {0, 180}, -180},
        {"point_distance", {0, 0, 3, 4}, 5},
        {"point_distance", {0, 0, 0.1, 0}, static_cast<double>(0.1f)},  // single precision
        {"point_distance_3d", {0, 0, 0, 1, 2, 2}, 3},
        {"dot_product", {1, 2, 3, 4}, 11},
        {"dot_product", {0.1, 0, 1, 0}, 0.1},  // double precision
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"dot_product_normalised", {1, 0, 0, 1}, 0},
        {"dot_product_normalized", {2, 0, 4, 0}, 1},
        {"dot_product_3d_normalised", {0, 0, 2, 0, 0, -3}, -1},
        {"dot_product_3d_normalized", {1, 0, 0, 0, 1, 0}, 0},
        {"dot_product_normalised", {0, 0, 1, 0}, kNaN},  // a zero vector: no crash
        {"dot_product_3d_normalised", {0, 0, 0, 0, 0, 0}, kNaN},
    });
    // The typed direction and length functions are compared with float values. The sine and cosine
    // snap to an exact 0 just as the built-ins do, so compiled code and scripts agree on such
    // comparisons.
    EXPECT_EQ(Math_PointDirection(0, 0, 0, -10), 90.0f);
    EXPECT_EQ(Math_LengthDirX(10, 90), 0.0f);
    EXPECT_EQ(Math_LengthDirY(10, 90), -10.0f);
    EXPECT_EQ(Math_Sin(kPi), 0.0);
    EXPECT_EQ(Math_Cos(kPi / 2), 0.0);
    EXPECT_EQ(Math_DegToRad(90), kPi / 2);
    EXPECT_EQ(Math_Abs(-2), 2);
    EXPECT_EQ(Math_Sign(kNaN), -1);
}

}  // namespace
