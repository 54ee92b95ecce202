/*
 * Implements the numeric script functions and holds the table that registers them together with
 * the type, array and string families. Handlers read their arguments through the Arg_ getters,
 * compute, and store a number with SetReal; the exported Math_ functions offer many of the same
 * operations on plain values or on arrays of value pointers. Both sides share the helpers at the
 * top, such as the integer draws, MinMax and Choose. State is small: the random generator,
 * MathEpsilon, which decides when a result counts as zero, and an optional fixed seed that is read
 * before registration.
 */
#include "builtins/math_builtins.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "builtins/array_builtins.h"
#include "builtins/string_builtins.h"
#include "builtins/type_builtins.h"
#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/memory_manager.h"
#include "core/random.h"
#include "core/runtime_error.h"
#include "core/timing.h"
#include "core/value_operators.h"

namespace {

// Pi in two precisions: handlers that work in double use this one, while point direction and
// lengthdir stay in float throughout with the other. Mixing them would change the last digits of
// results.
constexpr double kPi = 3.141592653589793;
constexpr float kPiFloat = 3.1415927f;

// Gives every handler the signature that the table expects. The maybe_unused marks keep handlers
// that ignore some parameters free of warnings.
#define TESSEL_MATH_HANDLER(name)                                                \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

void SetReal(RValue& result, double value) {
    result = RValue_Real(value);
}

double Snap(double r) {
    // Removes rounding residue around zero: sin(pi) comes out near 1.2e-16 and becomes exactly 0
    // when MathEpsilon is larger than that. NaN fails the comparison and passes through unchanged.
    return std::fabs(r) < MathEpsilon ? 0.0 : r;
}

// Two draws: the first gives the low 32 bits, the second, without its top bit, the high 31.
uint64_t Draw63() {
    // The two draws are separate statements because their order matters: swapping them would give
    // other numbers for the same seed. The largest result is 2^63 - 1, so it fits a signed 64-bit
    // integer.
    const uint64_t low = Random_Next();
    const uint64_t high = Random_Next() & 0x7FFFFFFFu;
    return (high << 32) + low;
}

// s x (r mod (m x s)) with s the sign of m, in unsigned arithmetic so no bound overflows; a zero m
// gives 0.
int64_t SignedModuloDraw(int64_t m) {
    // Drawn before the zero test, so a zero bound also uses up two draws and the sequence that
    // follows does not depend on the bound.
    const uint64_t r = Draw63();
    // Negating in unsigned arithmetic is defined for the most negative integer too, whose
    // magnitude of 2^63 has no signed form.
    const uint64_t magnitude = m < 0 ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
    if (magnitude == 0) return 0;
    const uint64_t value = r % magnitude;
    // With m = -6 and r = 20 the remainder is 2 and the result -2, so a negative bound gives 0
    // down to -5.
    return m < 0 ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

// irandom with the bound already widened by one away from zero.
double IRandomWidened(int64_t m) {
    // An irandom bound of 5 arrives as 6 and gives 0 to 5, both ends included.
    return static_cast<double>(SignedModuloDraw(m));
}

double IRandomRange(int64_t a, int64_t b) {
    // The bounds may come in either order.
    const int64_t lo = std::min(a, b);
    const int64_t hi = std::max(a, b);
    const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;  // 0: all 2^64
    const uint64_t r = Draw63();
    // For bounds -3 and 2 the span is 6; a draw of 16 leaves offset 4 and the result 1. The test
    // for 0 also prevents a division by zero.
    const uint64_t offset = span == 0 ? r : r % span;
    return static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(lo) + offset));
}

// A value read from one of the argument forms: an array of values or an array of value pointers.
struct ValueArgs {
    // Exactly one of the two pointers is set: values by the script handlers, pointers by the
    // exported Math_ functions. Both accessors choose by testing values.
    const RValue* values;
    RValue** pointers;
    const RValue& At(int i) const { return values ? values[i] : *pointers[i]; }
    // In the pointer form the single value is treated as an argument array of length one, so both
    // forms convert by the same rules.
    double Real(int i) const { return values ? Arg_GetReal(values, i) : Arg_GetReal(pointers[i], 0); }
};

void MinMax(RValue& result, int count, const ValueArgs& args, bool larger) {
    if (count <= 0) {
        SetReal(result, 0.0);
        return;
    }
    // result receives the original value, not its conversion to double, so the winner keeps its
    // own kind. The doubles serve for comparing only.
    result = args.At(0);
    double best = args.Real(0);
    for (int i = 1; i < count; ++i) {
        const double value = args.Real(i);
        // The comparison is strict, so the first of several equal values wins. A NaN after the
        // first place is passed over, because comparisons with it are false; a NaN in first place
        // stays the result.
        if (larger ? value > best : value < best) {
            best = value;
            result = args.At(i);
        }
    }
}

void Choose(RValue& result, int count, const ValueArgs& args) {
    if (count <= 0) {
        SetReal(result, 0.0);
        return;
    }
    const float drawn = std::floor(static_cast<float>(Random_Int(count)));
    // Converting to float can round a large number up, so the index is held to the last element;
    // with 4 values it is at most 3.
    const int k = std::min(static_cast<int>(drawn), count - 1);
    result = args.At(k);
}

// Out of range beyond MathEpsilon: the function's error.
bool InArcRange(double x, const char* message) {
    // Tolerates an overshoot from rounding, such as 1.000001 with an epsilon of 0.00001. Callers
    // must then clamp to -1..1, since asin and acos give NaN outside that range. A NaN argument
    // passes this test and stays NaN.
    if (x < -1.0 - MathEpsilon || x > 1.0 + MathEpsilon) {
        Runtime_Error("%s", message);
        return false;
    }
    return true;
}

constexpr const char* kArcsinError = "Error in function arcsin().";
constexpr const char* kArccosError = "Error in function arccos().";

// Random numbers.

TESSEL_MATH_HANDLER(F_Random) {
    // One draw, taken before the argument is read and scaled by it: a draw of 0.25 with the
    // argument 10 gives 2.5.
    const double u = Random_Real(1.0);
    SetReal(result, Arg_GetReal(args, 0) * u);
}

TESSEL_MATH_HANDLER(F_RandomRange) {
    SetReal(result, Math_RandomRange(Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}

TESSEL_MATH_HANDLER(F_IRandom) {
    const int64_t n = Arg_GetInt64(args, 0);
    // n + 1 or n - 1 in unsigned arithmetic: the extreme bounds wrap instead of overflowing.
    const uint64_t bits = static_cast<uint64_t>(n);
    // The bound moves one away from zero so that the modulo can reach it: 5 becomes 6 and gives 0
    // to 5, -5 becomes -6 and gives 0 to -5.
    SetReal(result, IRandomWidened(static_cast<int64_t>(n >= 0 ? bits + 1 : bits - 1)));
}

TESSEL_MATH_HANDLER(F_IRandomRange) {
    const int64_t a = Arg_GetInt64(args, 0);
    const int64_t b = Arg_GetInt64(args, 1);
    SetReal(result, IRandomRange(a, b));
}

TESSEL_MATH_HANDLER(F_RandomSetSeed) {
    const uint32_t seed = Arg_GetUint32(args, 0);
    SetReal(result, 0.0);
    Random_Seed(seed);
}

TESSEL_MATH_HANDLER(F_RandomGetSeed) {
    SetReal(result, static_cast<double>(Random_GetSeed()));
}

// TESSEL_RANDOM_SEED, read at registration: tests pin the seed so star fields and patterns repeat.
bool g_FixedSeedSet = false;
// Has a meaning only while g_FixedSeedSet is true.
uint32_t g_FixedSeed = 0;

void ReadFixedSeed() {
    // Reset first, so running the registration again follows the current environment and not an
    // earlier reading.
    g_FixedSeedSet = false;
    const char* setting = std::getenv("TESSEL_RANDOM_SEED");
    if (!setting || !*setting) return;
    char* end = nullptr;
    // strtoull reports overflow through errno but does not clear it on success, so a leftover
    // error would be mistaken for a bad setting.
    errno = 0;
    // end shows where parsing stopped: "123abc" leaves it at the "a" and is refused. The minus
    // sign needs its own test because strtoull accepts one and wraps the value.
    const unsigned long long value = std::strtoull(setting, &end, 10);
    // Anything but a plain 32-bit number leaves the clock in charge.
    if (errno != 0 || *end != '\0' || *setting == '-' || value > 0xFFFFFFFFull) return;
    g_FixedSeed = static_cast<uint32_t>(value);
    g_FixedSeedSet = true;
}

TESSEL_MATH_HANDLER(F_Randomize) {
    // The pinned seed wins over the clock, so repeated calls then restart the same sequence.
    const uint32_t seed = g_FixedSeedSet ? g_FixedSeed : Math_SeedFromTime(Timing_StartTime + Timing_Time());
    Random_Seed(seed);
    // The seed is returned, and a double holds any 32-bit value exactly, so a script can pass it
    // to random_set_seed to replay a run.
    SetReal(result, static_cast<double>(seed));
}

TESSEL_MATH_HANDLER(F_Choose) {
    Choose(result, argc, ValueArgs{args, nullptr});
}

// Rounding and simple functions.

TESSEL_MATH_HANDLER(F_Abs) {
    SetReal(result, std::fabs(Arg_GetReal(args, 0)));
}

TESSEL_MATH_HANDLER(F_Round) {
    // Halves follow the current rounding mode, by default to the even neighbour: 2.5 gives 2 and
    // 3.5 gives 4.
    SetReal(result, Math_Round(Arg_GetReal(args, 0)));
}

TESSEL_MATH_HANDLER(F_Floor) {
    SetReal(result, std::floor(Arg_GetReal(args, 0)));
}

TESSEL_MATH_HANDLER(F_Ceil) {
    SetReal(result, std::ceil(Arg_GetReal(args, 0)));
}

TESSEL_MATH_HANDLER(F_Sign) {
    SetReal(result, Math_Sign(Arg_GetReal(args, 0)));
}

TESSEL_MATH_HANDLER(F_Frac) {
    double whole;
    // modf keeps the sign of its argument, so -3.25 gives -0.25.
    SetReal(result, std::modf(Arg_GetReal(args, 0), &whole));
}

TESSEL_MATH_HANDLER(F_Sqrt) {
    const double x = Arg_GetReal(args, 0);
    // Tested on its own because NaN would slip through the x < 0 test. After either error result
    // is left as it was.
    if (std::isnan(x)) {
        Runtime_Error("Cannot apply sqrt to NaN");
        return;
    }
    if (x < 0) {
        Runtime_Error("Cannot apply sqrt to negative number.");
        return;
    }
    SetReal(result, std::sqrt(x));
}

TESSEL_MATH_HANDLER(F_Sqr) {
    const double x = Arg_GetReal(args, 0);
    SetReal(result, x * x);
}

TESSEL_MATH_HANDLER(F_Exp) {
    SetReal(result, std::exp(Arg_GetReal(args, 0)));
}

TESSEL_MATH_HANDLER(F_Ln) {
    SetReal(result, std::log(Arg_GetReal(args, 0)));
}

TESSEL_MATH_HANDLER(F_Log2) {
    // The divisor is ln 2. Replacing the quotient by std::log2 could change the last bits of some
    // results.
    SetReal(result, std::log(Arg_GetReal(args, 0)) / 0.6931471805599453);
}

TESSEL_MATH_HANDLER(F_Log10) {
    SetReal(result, std::log10(Arg_GetReal(args, 0)));
}

TESSEL_MATH_HANDLER(F_Power) {
    // Read into a local first because C++ leaves the order of evaluation inside a call open; this
    // way the arguments are converted from first to last. Other two-argument handlers here do the
    // same.
    const double x = Arg_GetReal(args, 0);
    SetReal(result, std::pow(x, Arg_GetReal(args, 1)));
}

TESSEL_MATH_HANDLER(F_Logn) {
    const double base = Arg_GetReal(args, 0);
    // The base is the first argument: logn(2, 8) is ln 8 / ln 2, which is 3.
    SetReal(result, std::log(Arg_GetReal(args, 1)) / std::log(base));
}

TESSEL_MATH_HANDLER(F_DegToRad) {
    SetReal(result, Math_DegToRad(Arg_GetReal(args, 0)));
}

TESSEL_MATH_HANDLER(F_RadToDeg) {
    SetReal(result, (Arg_GetReal(args, 0) * 180.0) / kPi);
}

// Trigonometry.

TESSEL_MATH_HANDLER(F_Sin) {
    SetReal(result, Math_Sin(Arg_GetReal(args, 0)));
}

TESSEL_MATH_HANDLER(F_Cos) {
    // Works in float, while Math_Cos stays in double, so the two can differ after about seven
    // digits. At pi/2 the float cosine is about -4.4e-8 and not 6e-17, so whether it becomes 0
    // depends on MathEpsilon.
    const float x = static_cast<float>(Arg_GetReal(args, 0));
    SetReal(result, Snap(static_cast<double>(std::cos(x))));
}

TESSEL_MATH_HANDLER(F_Tan) {
    SetReal(result, Snap(std::tan(Arg_GetReal(args, 0))));
}

TESSEL_MATH_HANDLER(F_Arcsin) {
    const float x = Arg_GetFloat(args, 0);
    if (!InArcRange(static_cast<double>(x), kArcsinError)) return;
    // Brings a tolerated overshoot back to the exact limit: 1.000001 becomes 1, whose arcsine is
    // pi/2.
    const double clamped = std::min(static_cast<double>(std::max(x, -1.0f)), 1.0);
    SetReal(result, Snap(std::asin(clamped)));
}

TESSEL_MATH_HANDLER(F_Arccos) {
    const double x = Arg_GetReal(args, 0);
    if (!InArcRange(x, kArccosError)) return;
    SetReal(result, Snap(std::acos(std::clamp(x, -1.0, 1.0))));
}

TESSEL_MATH_HANDLER(F_Arctan) {
    SetReal(result, Snap(std::atan(Arg_GetReal(args, 0))));
}

TESSEL_MATH_HANDLER(F_Arctan2) {
    const double y = Arg_GetReal(args, 0);
    SetReal(result, Snap(std::atan2(y, Arg_GetReal(args, 1))));
}

TESSEL_MATH_HANDLER(F_Dsin) {
    // Converting degrees leaves small residues, which Snap removes: 180 degrees yields about
    // 1.2e-16 and then 0.
    SetReal(result, Snap(std::sin(Math_DegToRad(Arg_GetReal(args, 0)))));
}

TESSEL_MATH_HANDLER(F_Dcos) {
    SetReal(result, Snap(std::cos(Math_DegToRad(Arg_GetReal(args, 0)))));
}

TESSEL_MATH_HANDLER(F_Dtan) {
    SetReal(result, Snap(std::tan(Math_DegToRad(Arg_GetReal(args, 0)))));
}

TESSEL_MATH_HANDLER(F_Darcsin) {
    const double x = Arg_GetReal(args, 0);
    if (!InArcRange(x, kArcsinError)) return;
    // The result is converted to degrees before Snap, so here the epsilon is measured in degrees
    // and not in radians.
    SetReal(result, Snap((std::asin(std::clamp(x, -1.0, 1.0)) * 180.0) / kPi));
}

TESSEL_MATH_HANDLER(F_Darccos) {
    const double x = Arg_GetReal(args, 0);
    if (!InArcRange(x, kArccosError)) return;
    SetReal(result, Snap((std::acos(std::clamp(x, -1.0, 1.0)) * 180.0) / kPi));
}

TESSEL_MATH_HANDLER(F_Darctan) {
    SetReal(result, Snap((std::atan(Arg_GetReal(args, 0)) * 180.0) / kPi));
}

TESSEL_MATH_HANDLER(F_Darctan2) {
    const double y = Arg_GetReal(args, 0);
    SetReal(result, Snap((std::atan2(y, Arg_GetReal(args, 1)) * 180.0) / kPi));
}

// Aggregates.

TESSEL_MATH_HANDLER(F_Min) {
    MinMax(result, argc, ValueArgs{args, nullptr}, false);
}

TESSEL_MATH_HANDLER(F_Max) {
    MinMax(result, argc, ValueArgs{args, nullptr}, true);
}

TESSEL_MATH_HANDLER(F_Mean) {
    // Without this test an empty call would divide zero by zero.
    if (argc <= 0) {
        SetReal(result, 0.0);
        return;
    }
    double sum = 0.0;
    for (int i = 0; i < argc; ++i) sum += Arg_GetReal(args, i);
    SetReal(result, sum / argc);
}

// Ascending with NaN last: a strict weak order, so the sort stays inside the scratch whatever
// the numbers are.
bool MedianLess(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    // Two equal infinities subtract to NaN, which is not below 0, so they count as equal.
    return a - b < 0;
}

TESSEL_MATH_HANDLER(F_Median) {
    if (argc <= 0) {
        SetReal(result, 0.0);
        return;
    }
    // Small calls sort on the stack; larger ones take a block that is freed also when reading an
    // argument raises.
    constexpr int kStackValues = 256;
    double stack_values[kStackValues];
    // Owns the heap block for large calls. For small calls values stays null and the destructor
    // has nothing to release.
    struct Block {
        ~Block() { MemoryManager::Free(values); }
        double* values = nullptr;
    } block;
    double* values = stack_values;
    if (argc > kStackValues) {
        block.values = static_cast<double*>(
            MemoryManager::Alloc(sizeof(double) * static_cast<size_t>(argc), __FILE__, __LINE__, false));
        // Without memory there is no median; result is left as it was.
        if (!block.values) return;
        values = block.values;
    }
    for (int i = 0; i < argc; ++i) values[i] = Arg_GetReal(args, i);
    std::sort(values, values + argc, MedianLess);
    // For an even count this is the upper of the two middle values, not their mean: 1, 2, 3, 4
    // gives index 2 and the result 3.
    SetReal(result, values[argc / 2]);
}

TESSEL_MATH_HANDLER(F_Clamp) {
    const double v = Arg_GetReal(args, 0);
    const double lo = Arg_GetReal(args, 1);
    const double hi = Arg_GetReal(args, 2);
    // The lower limit is applied first and the upper one last, so the upper limit wins when they
    // are reversed: clamping 5 between 10 and 3 gives 3.
    const double t = lo > v ? lo : v;
    SetReal(result, hi < t ? hi : t);
}

TESSEL_MATH_HANDLER(F_Lerp) {
    const double a = Arg_GetReal(args, 0);
    const double b = Arg_GetReal(args, 1);
    // The amount is not limited to 0..1: from 10 to 20 an amount of 1.5 gives 25.
    SetReal(result, a + (b - a) * Arg_GetReal(args, 2));
}

// Geometry.

TESSEL_MATH_HANDLER(F_PointDistance) {
    const float x1 = Arg_GetFloat(args, 0);
    const float y1 = Arg_GetFloat(args, 1);
    const float dx = Arg_GetFloat(args, 2) - x1;
    const float dy = Arg_GetFloat(args, 3) - y1;
    // The float overload of sqrt is used and the result widened afterwards, so the distance has
    // float precision. Differences of 3 and 4 give 5.
    SetReal(result, std::sqrt(dy * dy + dx * dx));
}

TESSEL_MATH_HANDLER(F_PointDistance3d) {
    const float x1 = Arg_GetFloat(args, 0);
    const float y1 = Arg_GetFloat(args, 1);
    const float z1 = Arg_GetFloat(args, 2);
    const float dx = Arg_GetFloat(args, 3) - x1;
    const float dy = Arg_GetFloat(args, 4) - y1;
    const float dz = Arg_GetFloat(args, 5) - z1;
    SetReal(result, std::sqrt(dz * dz + (dy * dy + dx * dx)));
}

TESSEL_MATH_HANDLER(F_DotProduct) {
    const double x1 = Arg_GetReal(args, 0);
    const double y1 = Arg_GetReal(args, 1);
    const double x2 = Arg_GetReal(args, 2);
    const double y2 = Arg_GetReal(args, 3);
    SetReal(result, x1 * x2 + y1 * y2);
}

TESSEL_MATH_HANDLER(F_DotProduct3d) {
    const double x1 = Arg_GetReal(args, 0);
    const double y1 = Arg_GetReal(args, 1);
    const double z1 = Arg_GetReal(args, 2);
    const double x2 = Arg_GetReal(args, 3);
    const double y2 = Arg_GetReal(args, 4);
    const double z2 = Arg_GetReal(args, 5);
    SetReal(result, z1 * z2 + (y1 * y2 + x1 * x2));
}

TESSEL_MATH_HANDLER(F_DotProductNormalised) {
    const float x1 = Arg_GetFloat(args, 0);
    const float y1 = Arg_GetFloat(args, 1);
    const float x2 = Arg_GetFloat(args, 2);
    const float y2 = Arg_GetFloat(args, 3);
    const float l1 = std::sqrt(y1 * y1 + x1 * x1);
    const float l2 = std::sqrt(y2 * y2 + x2 * x2);
    // The plain dot product divided by both lengths: (3, 4) and (4, 3) give 24 / 25 = 0.96. If
    // either vector has length zero this is 0 / 0, which is NaN.
    SetReal(result, (x1 * x2 + y1 * y2) / (l1 * l2));
}

TESSEL_MATH_HANDLER(F_DotProduct3dNormalised) {
    const float x1 = Arg_GetFloat(args, 0);
    const float y1 = Arg_GetFloat(args, 1);
    const float z1 = Arg_GetFloat(args, 2);
    const float x2 = Arg_GetFloat(args, 3);
    const float y2 = Arg_GetFloat(args, 4);
    const float z2 = Arg_GetFloat(args, 5);
    const float l1 = std::sqrt(z1 * z1 + (y1 * y1 + x1 * x1));
    const float l2 = std::sqrt(z2 * z2 + (y2 * y2 + x2 * x2));
    SetReal(result, (z1 * z2 + (y1 * y2 + x1 * x2)) / (l1 * l2));
}

TESSEL_MATH_HANDLER(F_PointDirection) {
    const float x1 = Arg_GetFloat(args, 0);
    const float y1 = Arg_GetFloat(args, 1);
    const float x2 = Arg_GetFloat(args, 2);
    SetReal(result, Math_PointDirection(x1, y1, x2, Arg_GetFloat(args, 3)));
}

TESSEL_MATH_HANDLER(F_LengthdirX) {
    const float length = Arg_GetFloat(args, 0);
    SetReal(result, Math_LengthDirX(length, Arg_GetFloat(args, 1)));
}

TESSEL_MATH_HANDLER(F_LengthdirY) {
    const float length = Arg_GetFloat(args, 0);
    SetReal(result, Math_LengthDirY(length, Arg_GetFloat(args, 1)));
}

TESSEL_MATH_HANDLER(F_AngleDifference) {
    const float a = Arg_GetFloat(args, 0);
    const float b = Arg_GetFloat(args, 1);
    // The inner fmod lies between -360 and 360, so adding 540 makes it positive and the outer fmod
    // cannot be negative. For 10 and 350: -340, then 200, then 20. Results run from -180 up to but
    // not including 180, so a difference of exactly 180 gives -180.
    SetReal(result, std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f);
}

// Epsilon.

TESSEL_MATH_HANDLER(F_MathSetEpsilon) {
    const double e = Arg_GetReal(args, 0);
    // Zero is replaced by a tiny positive value, so Snap and the arc range test keep some
    // tolerance. Values outside 0..1, 1 itself and NaN leave the epsilon unchanged.
    if (e >= 0.0 && e < 1.0) Math_SetEpsilon(e == 0.0 ? 1e-11 : e);
}

TESSEL_MATH_HANDLER(F_MathGetEpsilon) {
    SetReal(result, Math_GetEpsilon());
}

// Lengthdir snapping: a value just past an integer in magnitude becomes that integer.
float SnapLength(float v) {
    float whole;
    const float fraction = std::modf(v, &whole);
    // 5.00005 becomes 5, but 4.99995 stays, because its fraction is 0.99995. This is also what
    // turns the tiny cosine at 90 degrees into a zero.
    return std::fabs(fraction) < 0.0001f ? whole : v;
}

// Maps script names to handlers and argument counts. A count of -1 marks a variable number of
// arguments, for which the handler relies on argc. Some names are alternative spellings of one
// handler, such as randomize and randomise.
const MathFunctionRow kRows[] = {
    // Types, methods (the type family).
    {"is_bool", F_IsBool, 1},
    {"is_real", F_IsReal, 1},
    {"is_numeric", F_IsNumeric, 1},
    {"is_string", F_IsString, 1},
    {"is_array", F_IsArray, 1},
    {"is_undefined", F_IsUndefined, 1},
    {"is_int32", F_IsInt32, 1},
    {"is_int64", F_IsInt64, 1},
    {"is_ptr", F_IsPtr, 1},
    {"is_vec3", F_IsVec3, 1},
    {"is_vec4", F_IsVec4, 1},
    {"is_matrix", F_IsMatrix, 1},
    {"is_struct", F_IsStruct, 1},
    {"hbAsm", F_HbAsm, 1},
    {"method", F_Method, 2},
    {"method_get_index", F_MethodGetIndex, 1},
    {"method_get_self", F_MethodGetSelf, 1},
    {"is_method", F_IsMethod, 1},
    {"is_nan", F_IsNan, 1},
    {"is_infinity", F_IsInfinity, 1},
    {"typeof", F_Typeof, 1},
    {"instanceof", F_Instanceof, 1},
    // Arrays.
    {"array_length", F_ArrayLength, 1},
    {"array_length_1d", F_ArrayLength, 1},
    {"array_length_2d", F_ArrayLength2D, 2},
    {"array_height_2d", F_ArrayHeight2D, 1},
    {"array_get", F_ArrayGet, 2},
    {"array_set", F_ArraySet, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    {"array_get_2D", F_ArrayGet2D, 3},
    {"array_set_2D", F_ArraySet2D, 4},
    {"array_set_2D_pre", F_ArraySet2DPre, 4},
    {"array_set_2D_post", F_ArraySet2DPost, 4},
    {"array_equals", F_ArrayEquals, 2},
    {"array_create", F_ArrayCreate, -1},
    {"array_copy", F_ArrayCopy, 5},
    {"array_resize", F_ArrayResize, 2},
    {"array_push", F_ArrayPush, -1},
    {"array_pop", F_ArrayPop, 1},
    {"array_insert", F_ArrayInsert, -1},
    {"array_delete", F_ArrayDelete, 3},
    {"array_sort", F_ArraySort, 2},
    {"@@array_set_owner@@", F_ArraySetOwner, 1},
    // Random numbers.
    {"random", F_Random, 1},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_IRandom, 1},
    {"irandom_range", F_IRandomRange, 2},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"randomise", F_Randomize, 0},
    // Rounding, powers, logarithms.
    {"abs", F_Abs, 1},
    {"round", F_Round, 1},
    {"floor", F_Floor, 1},
    {"ceil", F_Ceil, 1},
    {"sign", F_Sign, 1},
    {"frac", F_Frac, 1},
    {"sqrt", F_Sqrt, 1},
    {"sqr", F_Sqr, 1},
    {"exp", F_Exp, 1},
    {"ln", F_Ln, 1},
    {"log2", F_Log2, 1},
    {"log10", F_Log10, 1},
    // Trigonometry.
    {"sin", F_Sin, 1},
    {"cos", F_Cos, 1},
    {"tan", F_Tan, 1},
    {"arcsin", F_Arcsin, 1},
    {"arccos", F_Arccos, 1},
    {"arctan", F_Arctan, 1},
    {"arctan2", F_Arctan2, 2},
    {"dsin", F_Dsin, 1},
    {"dcos", F_Dcos, 1},
    {"dtan", F_Dtan, 1},
    {"darcsin", F_Darcsin, 1},
    {"darccos", F_Darccos, 1},
    {"darctan", F_Darctan, 1},
    {"darctan2", F_Darctan2, 2},
    {"degtorad", F_DegToRad, 1},
    {"radtodeg", F_RadToDeg, 1},
    {"power", F_Power, 2},
    {"logn", F_Logn, 2},
    // Aggregates.
    {"min", F_Min, -1},
    {"max", F_Max, -1},
    {"mean", F_Mean, -1},
    {"median", F_Median, -1},
    {"choose", F_Choose, -1},
    {"clamp", F_Clamp, 3},
    {"lerp", F_Lerp, 3},
    // Conversions (the type family) and strings.
    {"real", F_Real, 1},
    {"bool", F_Bool, 1},
    {"string", F_String, 1},
    {"int64", F_Int64, 1},
    {"ptr", F_Ptr, 1},
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_pos_ext", F_StringPosExt, 3},
    {"string_last_pos", F_StringLastPos, 2},
    {"string_last_pos_ext", F_StringLastPosExt, 3},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_ord_at", F_StringOrdAt, 2},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
    {"string_hash_to_newline", F_StringHashToNewline, 1},
    // Geometry.
    {"point_distance", F_PointDistance, 4},
    {"point_direction", F_PointDirection, 4},
    {"lengthdir_x", F_LengthdirX, 2},
    {"lengthdir_y", F_LengthdirY, 2},
    {"point_distance_3d", F_PointDistance3d, 6},
    {"dot_product", F_DotProduct, 4},
    {"dot_product_normalised", F_DotProductNormalised, 4},
    {"dot_product_normalized", F_DotProductNormalised, 4},
    {"dot_product_3d", F_DotProduct3d, 6},
    {"dot_product_3d_normalised", F_DotProduct3dNormalised, 6},
    {"dot_product_3d_normalized", F_DotProduct3dNormalised, 6},
    {"math_set_epsilon", F_MathSetEpsilon, 1},
    {"math_get_epsilon", F_MathGetEpsilon, 0},
    {"angle_difference", F_AngleDifference, 2},
    // Weak references (the type family).
    {"weak_ref_create", F_WeakRefCreate, 1},
    {"weak_ref_alive", F_WeakRefAlive, 1},
    {"weak_ref_any_alive", F_WeakRefAnyAlive, -1},
};

// Pins the number of rows at compile time, so adding or dropping one by accident stops the build;
// change the number together with the table.
static_assert(sizeof kRows / sizeof kRows[0] == 138);

}  // namespace

void InitMathFunctions() {
    // Read before the functions are registered, so the first call of randomize already sees a
    // pinned seed.
    ReadFixedSeed();
    for (const MathFunctionRow& row : kRows) Builtin_Register(row.name, row.handler, row.argumentCount);
}

const MathFunctionRow* MathFunctions_Rows(int* count) {
    *count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
    // The table is static and belongs to this code, so the pointer stays valid and must not be
    // freed.
    return kRows;
}

double Math_Random(double x) {
    const double u = Random_Real(1.0);
    return x * u;
}

double Math_RandomRange(double a, double b) {
    const double u = Random_Real(1.0);
    // Bounds may come in either order: 10 and 4 with a draw of 0.5 give 4 + 0.5 x 6 = 7.
    return (a < b ? a : b) + u * std::fabs(b - a);
}

double Math_IRandom(int64_t n) {
    // The bound is widened in double here, unlike in F_IRandom, so beyond 2^53 the added 1 can be
    // lost to rounding.
    const double widened = static_cast<double>(n) + (n >= 0 ? 1.0 : -1.0);
    return IRandomWidened(Real_ToInt64(widened));
}

double Math_IRandomRange(int64_t a, int64_t b) {
    return IRandomRange(a, b);
}

int64_t Math_IRandomBelow(int64_t n) {
    // The bound is passed on without widening, so it is itself excluded: 6 gives 0 to 5, -6 gives
    // 0 to -5, and 0 gives 0.
    return SignedModuloDraw(n);
}

double Math_Abs(double x) {
    return std::fabs(x);
}

double Math_Sign(double x) {
    if (x > 0) return 1.0;
    // Negative zero compares equal to 0 and gives plain 0.
    if (x == 0) return 0.0;
    return -1.0;
}

double Math_DegToRad(double x) {
    // Multiplies before dividing; regrouping the expression could change the last bits and with
    // them the results of the degree functions.
    return (x * kPi) / 180.0;
}

double Math_Sin(double radians) {
    return Snap(std::sin(radians));
}

double Math_Cos(double radians) {
    return Snap(std::cos(radians));
}

RValue& Math_Min(RValue& result, int count, RValue** args) {
    // The pointer form of the script function, sharing MinMax with it, so both agree on ties and
    // on an empty list.
    MinMax(result, count, ValueArgs{nullptr, args}, false);
    return result;
}

RValue& Math_Max(RValue& result, int count, RValue** args) {
    MinMax(result, count, ValueArgs{nullptr, args}, true);
    return result;
}

double Math_Median3(double a, double b, double c) {
    // Swaps only on a strict order, so equal values (0 and -0) keep their places, as in the sort.
    if (MedianLess(b, a)) std::swap(a, b);
    // Moves the largest value to c, after which the last swap orders the remaining two. For 3, 1,
    // 2 the steps are 1, 3, 2, then 1, 2, 3, and the result is 2, the same as F_Median gives for
    // three values.
    if (MedianLess(c, b)) std::swap(b, c);
    if (MedianLess(b, a)) std::swap(a, b);
    return b;
}

double Math_Round(double x) {
    // Beyond the 64-bit range (and for NaN) the value rounds as a double instead of collapsing to
    // the most negative integer.
    if (x > -9223372036854775808.0 && x < 9223372036854775808.0) return static_cast<double>(std::llrint(x));
    // A double this large has no fraction left, so it comes back unchanged, as do infinities and
    // NaN.
    return std::nearbyint(x);
}

RValue& Math_Choose(RValue& result, int count, RValue** args) {
    Choose(result, count, ValueArgs{nullptr, args});
    return result;
}

float Math_PointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    // A NaN difference takes this branch so that the result is NaN; otherwise it would fall
    // through to the vertical cases and look like a real angle.
    if (dx != 0.0f || std::isnan(dx)) {
        const float a = (std::atan2(dy, dx) * 180.0f) / kPiFloat;
        // Turns the atan2 angle into 0..360 with y growing downwards: towards (1, 1) it is 45 and
        // becomes 315, towards (1, -1) it is -45 and becomes 45.
        return a > 0.0f ? 360.0f - a : -a;
    }
    // Vertical directions are returned as exact constants, free of rounding: 270 for down, 90 for
    // up, and 0 when the points coincide.
    if (dy > 0.0f) return 270.0f;
    if (dy < 0.0f) return 90.0f;
    return 0.0f;
}

float Math_LengthDirX(float length, float direction) {
    return SnapLength(std::cos((direction * kPiFloat) / 180.0f) * length);
}

float Math_LengthDirY(float length, float direction) {
    // The sine is negated because y grows downwards, in keeping with Math_PointDirection: length
    // 10 at direction 90 gives -10.
    return SnapLength(-(std::sin((direction * kPiFloat) / 180.0f) * length));
}

uint32_t Math_SeedFromTime(int64_t microseconds) {
    const uint64_t t = static_cast<uint64_t>(microseconds);
    const uint32_t lo = static_cast<uint32_t>(t);
    const uint32_t hi = static_cast<uint32_t>(t >> 32);
    // Mixes both halves of the time: the sum, wrapping at 32 bits, is combined with the low half
    // rotated by 16, so the fast-changing low bits also reach the top of the seed. With hi = 1 and
    // lo = 2 this is 3 ^ 0x20000 = 0x20003.
    return (hi + lo) ^ ((lo << 16) | (lo >> 16));
}
