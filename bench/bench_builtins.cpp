// The maths and string built-ins against peers in the same run that do the same work by hand.
// Typed entries (goal: within 1.5x of the plain loop, no allocation): Math_PointDirection,
// Math_LengthDirX and Math_RandomRange over 4096 inputs, against the same arithmetic written out
// (atan2f or cosf with the degree conversion and the snap, Random_Real and the scaling).
// Searches (goal: within 2x of the peer): string_pos, string_count and string_replace_all over
// 1 MB of mixed UTF-8 with an 8-byte needle 16 times in it, against std::string_view::find for
// each match, a count of the code points before it by the same lead-byte rule, and for the
// replace an append into a std::string. "allocs" counts the memory manager's blocks per iteration.
// Arrays: array_sort(a, true) of 100000 reals (goal: within 1.3x of std::sort over a copy of the
// same values comparing with RValue_Compare under MathEpsilon); array_push of 1000000 values one
// at a time through Builtin_Call (goal: within 1.5x of an empty built-in called the same way plus a
// std::vector push_back); Array_GetEntry per read (goal: within 1.2x of Array_GetElementRef).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench_allocations.h"
#include "builtins/array_builtins.h"
#include "builtins/math_builtins.h"
#include "builtins/string_builtins.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/random.h"
#include "core/ref_array.h"
#include "core/rvalue.h"
#include "core/utf8.h"
#include "core/value_operators.h"
#include "data/data_install.h"

namespace {

constexpr int kInputs = 4096;
// A float constant keeps the peers' degree conversions in single precision; a double would widen
// the arithmetic.
constexpr float kPiFloat = 3.1415927f;

// Fixed whole-number inputs shared by the maths benchmarks, so a built-in and its peer work on the
// same 4096 pairs. x runs over -400 to 400 and y over -300 to 300; i = 100 gives x = 96 and y =
// -215.
struct Inputs {
    Inputs() : x(kInputs), y(kInputs), out(kInputs) {
        MemoryManager_Init();
        for (int i = 0; i < kInputs; ++i) {
            // 37 shares no factor with 801, so x passes through every whole number of its range
            // before repeating. It therefore also hits 0, which takes the vertical branch of
            // PlainDirection.
            x[i] = static_cast<float>((i * 37) % 801) - 400.0f;
            y[i] = static_cast<float>((i * 91) % 601) - 300.0f;
        }
    }
    std::vector<float> x;
    std::vector<float> y;
    std::vector<double> out;
};

// Angle in degrees from the first point to the second, counter-clockwise on a screen whose y grows
// downwards, hence the flipped sign. From (0, 0) to (1, -1) atan2 gives -45 and the result is 45;
// to (1, 1) it gives 45 and the result is 315.
float PlainDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx != 0.0f) {
        const float a = (std::atan2(dy, dx) * 180.0f) / kPiFloat;
        return a > 0.0f ? 360.0f - a : -a;
    }
    // A vertical line skips atan2: straight down is 270, straight up 90, and two equal points give
    // 0.
    return dy > 0.0f ? 270.0f : dy < 0.0f ? 90.0f : 0.0f;
}

// Horizontal part of a length along a direction in degrees, snapped to a whole number when just
// beyond it. For length 100 and direction 90 the float cosine leaves a few millionths, which snap
// to zero.
float PlainLengthDirX(float length, float direction) {
    const float v = std::cos((direction * kPiFloat) / 180.0f) * length;
    float whole;
    // modf cuts towards zero, so the snap works on one side only: 3.00005 becomes 3, but 2.99995
    // has a fraction of 0.99995 and stays as it is.
    const float fraction = std::modf(v, &whole);
    return std::fabs(fraction) < 0.0001f ? whole : v;
}

void BM_PlainPointDirection(benchmark::State& state) {
    Inputs in;
    // Built after Inputs, whose constructor initialises the memory manager, so that setup comes
    // before the counter.
    Allocations allocations(state);
    for (auto _ : state) {
        // Measures from the origin, so each input pair is directly dx and dy.
        for (int i = 0; i < kInputs; ++i) in.out[i] = PlainDirection(0.0f, 0.0f, in.x[i], in.y[i]);
        benchmark::DoNotOptimize(in.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainPointDirection);

void BM_MathPointDirection(benchmark::State& state) {
    Inputs in;
    Allocations allocations(state);
    for (auto _ : state) {
        // Same origin and same input order as the peer; only the function called differs.
        for (int i = 0; i < kInputs; ++i) in.out[i] = Math_PointDirection(0.0f, 0.0f, in.x[i], in.y[i]);
        benchmark::DoNotOptimize(in.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MathPointDirection);

void BM_PlainLengthDirX(benchmark::State& state) {
    Inputs in;
    Allocations allocations(state);
    for (auto _ : state) {
        // y serves as the length and x as the direction, so the angles cover negative values and
        // more than a full turn, up to 400 degrees either way, and lengths can be negative as
        // well.
        for (int i = 0; i < kInputs; ++i) in.out[i] = PlainLengthDirX(in.y[i], in.x[i]);
        benchmark::DoNotOptimize(in.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLengthDirX);

void BM_MathLengthDirX(benchmark::State& state) {
    Inputs in;
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kInputs; ++i) in.out[i] = Math_LengthDirX(in.y[i], in.x[i]);
        benchmark::DoNotOptimize(in.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MathLengthDirX);

// Draws from the engine's own generator, so the gap to BM_MathRandomRange comes from the work
// around the draw and not from a different random source.
void BM_PlainRandomRange(benchmark::State& state) {
    Inputs in;
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kInputs; ++i) {
            const double a = in.x[i];
            const double b = in.y[i];
            const double u = Random_Real(1.0);
            // Starts from the smaller end, so the order of the bounds doesn't matter: a = 96, b =
            // -215 and u = 0.5 give -215 + 155.5 = -59.5.
            in.out[i] = (a < b ? a : b) + u * std::fabs(b - a);
        }
        benchmark::DoNotOptimize(in.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainRandomRange);

void BM_MathRandomRange(benchmark::State& state) {
    Inputs in;
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kInputs; ++i) in.out[i] = Math_RandomRange(in.x[i], in.y[i]);
        benchmark::DoNotOptimize(in.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MathRandomRange);

// Searches.

constexpr const char* kNeedle =
    "ne\xE2\x82\xAC"
    "dle";  // 8 bytes, 6 code points
// Sets the spacing of the needles: 1,048,576 / 16 makes a gap of 65,536 bytes. The building loop
// itself stops on the text's size, not on this number.
constexpr int kMatches = 16;

// 1 MB of ASCII, two-, three- and four-byte code points with the needle 16 times, evenly spread.
struct Haystack {
    // Builds the plain text first and then the three engine strings from it, after the memory
    // manager is initialised.
    Haystack() {
        MemoryManager_Init();
        const std::string piece = "The quick \xC3\xA9l\xC3\xA8ve \xE2\x82\xAC 12 \xF0\x9F\x98\x80 ok; ";
        const size_t target = 1 << 20;
        const size_t gap = target / kMatches;
        while (text.size() < target) {
            // End of this round's gap. Whole pieces are added while they stay below it, so no code
            // point is split: 1927 pieces of 34 bytes make 65,518, and the needle brings the round
            // to 65,526.
            const size_t next = text.size() + gap;
            while (text.size() + piece.size() < next) text += piece;
            text += kNeedle;
        }
        for (RValue* value : {&haystack, &needle, &replacement}) value->flags = 0;
        RValue_InitString(&haystack, text.c_str());
        RValue_InitString(&needle, kNeedle);
        RValue_InitString(&replacement, "[x]");
    }
    // Releases the three strings. The benchmarks copy these values into argument arrays and don't
    // free the copies, so this is where they are given back.
    ~Haystack() {
        for (RValue* value : {&haystack, &needle, &replacement}) RValue_Free(value);
    }
    // The peers search this text through a string_view, so it has to stay alive and unchanged
    // while they run.
    std::string text;
    RValue haystack;
    RValue needle;
    RValue replacement;
};

// Code points in [from, to) by the lead-byte rule.
int64_t CountCodePoints(const char* from, const char* to) {
    // Steps by whole sequences, so both ends should lie on code point boundaries; the callers pass
    // match starts, and the needle begins with an ASCII letter. The loop needs a sequence length
    // of at least 1 to end.
    int64_t n = 0;
    while (from < to) {
        from += UTF8_SequenceLength(static_cast<uint8_t>(*from));
        ++n;
    }
    return n;
}

// Finds the first match by bytes and turns its offset into a one-based code point position. A
// piece has 27 code points and 1927 pieces come first, so the answer is 1927 * 27 + 1 = 52,030.
// There is no npos check, because the haystack contains the needle.
void BM_PeerPos(benchmark::State& state) {
    Haystack h;
    const std::string_view text(h.text);
    for (auto _ : state) {
        const size_t at = text.find(kNeedle);
        benchmark::DoNotOptimize(CountCodePoints(text.data(), text.data() + at) + 1);
    }
}
BENCHMARK(BM_PeerPos)->Unit(benchmark::kMicrosecond);

void BM_StringPos(benchmark::State& state) {
    Haystack h;
    // The needle comes first and the string second; string_replace_all takes them the other way
    // round.
    RValue args[2] = {h.needle, h.haystack};
    RValue result = RValue_Undefined();
    Allocations allocations(state);
    for (auto _ : state) {
        F_StringPos(result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_StringPos)->Unit(benchmark::kMicrosecond);

void BM_PeerCount(benchmark::State& state) {
    Haystack h;
    const std::string_view text(h.text);
    for (auto _ : state) {
        int64_t count = 0;
        int64_t code_points = 0;
        const char* counted = text.data();
        // The search resumes one byte after the match start, so overlapping matches would count
        // too; this needle can't overlap itself.
        for (size_t at = text.find(kNeedle); at != std::string_view::npos; at = text.find(kNeedle, at + 1)) {
            code_points += CountCodePoints(counted, text.data() + at);
            // Moving the start to the current match means each stretch of text is counted once,
            // not from the beginning for every match.
            counted = text.data() + at;
            ++count;
        }
        // Both totals go into the consumed value, or the compiler could drop the code point count
        // as unused.
        benchmark::DoNotOptimize(count + code_points);
    }
}
BENCHMARK(BM_PeerCount)->Unit(benchmark::kMicrosecond);

void BM_StringCount(benchmark::State& state) {
    Haystack h;
    RValue args[2] = {h.needle, h.haystack};
    RValue result = RValue_Undefined();
    Allocations allocations(state);
    for (auto _ : state) {
        // The result is a real, so nothing has to be released after the loop.
        F_StringCount(result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_StringCount)->Unit(benchmark::kMicrosecond);

void BM_PeerReplaceAll(benchmark::State& state) {
    Haystack h;
    const std::string_view text(h.text);
    const std::string_view needle(kNeedle);
    for (auto _ : state) {
        // A new string each pass, so its growth and release belong to the measured cost.
        std::string out;
        int64_t code_points = 0;
        size_t copied = 0;
        // copied marks the end of the input handled so far, and the search goes on from there, so
        // matches don't overlap. With a needle between "a" and "b", at is 1, copied becomes 9 and
        // the output is "a[x]b".
        for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, copied)) {
            code_points += CountCodePoints(text.data() + copied, text.data() + at);
            out.append(text.substr(copied, at - copied));
            out.append("[x]");
            copied = at + needle.size();
        }
        // The text after the last match still has to be appended; with no match at all this would
        // copy the whole input.
        out.append(text.substr(copied));
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(code_points);
    }
}
BENCHMARK(BM_PeerReplaceAll)->Unit(benchmark::kMicrosecond);

void BM_StringReplaceAll(benchmark::State& state) {
    Haystack h;
    RValue args[3] = {h.haystack, h.needle, h.replacement};
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        F_StringReplaceAll(result, nullptr, nullptr, 3, args);
        benchmark::DoNotOptimize(result.str);
    }
    RValue_Free(&result);
}
BENCHMARK(BM_StringReplaceAll)->Unit(benchmark::kMicrosecond);

// Arrays.

constexpr int kSortCount = 100000;

// A fixed seed gives both sorts the same unsorted values. They are multiples of 1/7 from 0 to
// about 142857.43, mostly not whole numbers, and duplicates can occur.
std::vector<double> SortInput() {
    std::vector<double> v(kSortCount);
    uint32_t x = 12345;
    for (double& d : v) {
        x = x * 1664525u + 1013904223u;
        d = static_cast<double>(x % 1000003u) / 7.0;
    }
    return v;
}

// Wraps a new array in a value that holds one reference, taken by IncRef, so the caller must end
// with RValue_Free. The elements are left as Resize makes them.
RValue NewArrayValue(int64_t length) {
    RefDynamicArrayOfRValue* array = RefDynamicArrayOfRValue::New();
    array->IncRef();
    array->m_owner = 1;
    array->Resize(length);
    RValue v;
    v.arr = array;
    v.flags = 0;
    v.kind = kValueArray;
    return v;
}

// Common start of the array benchmarks. The memory manager comes first because the later steps and
// the arrays may allocate, and the table is cleared before InitMathFunctions so that entries from
// an earlier benchmark, such as bench_empty, don't carry over.
struct ArraySetup {
    ArraySetup() {
        MemoryManager_Init();
        Data_InstallHooks();
        Builtin_ClearTable();
        InitMathFunctions();
    }
};

void BM_PeerStdSortRValues(benchmark::State& state) {
    ArraySetup setup;
    const std::vector<double> input = SortInput();
    std::vector<RValue> values(input.size());
    for (auto _ : state) {
        // Refilled inside the timed loop because the sort works in place; otherwise every pass
        // after the first would sort ordered data. BM_ArraySort pays the same refill.
        for (size_t i = 0; i < input.size(); ++i) values[i] = RValue_Real(input[i]);
        // Returns true only for strictly smaller, as std::sort demands: two values that compare
        // equal must give false both ways round.
        std::sort(values.begin(), values.end(), [](const RValue& a, const RValue& b) {
            return RValue_Compare(&a, &b, false, MathEpsilon) < 0;
        });
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_PeerStdSortRValues)->Unit(benchmark::kMillisecond);

void BM_ArraySort(benchmark::State& state) {
    ArraySetup setup;
    const std::vector<double> input = SortInput();
    RValue args[2] = {NewArrayValue(kSortCount), RValue_Real(0)};
    // Turns the real into a bool holding 1, that is true, which asks for ascending order like the
    // peer's comparator.
    args[1].kind = kValueBool;
    args[1].real = 1;
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        // Writes the unsorted input back into the same array, so no pass creates a new one.
        for (int32_t i = 0; i < kSortCount; ++i) *args[0].arr->ElementAt(i) = RValue_Real(input[i]);
        F_ArraySort(result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(args[0].arr->m_items);
    }
    RValue_Free(&args[0]);
}
BENCHMARK(BM_ArraySort)->Unit(benchmark::kMillisecond);

constexpr int kPushCount = 1000000;

// Does nothing, so calling it through Builtin_Call costs just the dispatch. Adding a vector
// push_back gives the least a pushed value could cost.
void EmptyBuiltin(RValue&, CInstance*, CInstance*, int, RValue*) {}

void BM_PeerEmptyCallAndPushBack(benchmark::State& state) {
    ArraySetup setup;
    // Must follow ArraySetup, which clears the table, and precede the lookup by name.
    Builtin_Register("bench_empty", EmptyBuiltin, -1);
    int32_t id = -1;
    Builtin_FindId("bench_empty", &id);
    RValue target = NewArrayValue(0);
    for (auto _ : state) {
        // Starts empty without reserve, so the vector's repeated growth is timed, as the engine
        // array's growth is in BM_ArrayPush.
        std::vector<RValue> pushed;
        for (int i = 0; i < kPushCount; ++i) {
            RValue value = RValue_Real(i);
            // Builtin_Call takes an array of pointers to the arguments, unlike the F_ functions
            // above, which get the values in a row.
            RValue* args[2] = {&target, &value};
            RValue result = RValue_Undefined();
            Builtin_Call(nullptr, nullptr, result, 2, id, args);
            pushed.push_back(value);
        }
        benchmark::DoNotOptimize(pushed.data());
    }
    RValue_Free(&target);
}
BENCHMARK(BM_PeerEmptyCallAndPushBack)->Unit(benchmark::kMillisecond);

void BM_ArrayPush(benchmark::State& state) {
    ArraySetup setup;
    int32_t id = -1;
    // Looked up once before the loop, so the search by name stays out of the cost per call.
    Builtin_FindId("array_push", &id);
    for (auto _ : state) {
        // Each pass needs its own empty array; a shared one would grow by a million values per
        // pass.
        RValue target = NewArrayValue(0);
        for (int i = 0; i < kPushCount; ++i) {
            RValue value = RValue_Real(i);
            RValue* args[2] = {&target, &value};
            RValue result = RValue_Undefined();
            Builtin_Call(nullptr, nullptr, result, 2, id, args);
        }
        benchmark::DoNotOptimize(target.arr->m_items);
        // Released within the pass, so freeing is timed here just as the peer's vector destructor
        // is.
        RValue_Free(&target);
    }
}
BENCHMARK(BM_ArrayPush)->Unit(benchmark::kMillisecond);

constexpr int kReadCount = 4096;

// Reads every index of one array in order. The indices run from 0 to 4095 for a length of 4096, so
// only reads within the array are measured.
void BM_PeerGetElementRef(benchmark::State& state) {
    ArraySetup setup;
    RValue array = NewArrayValue(kReadCount);
    RValue result = RValue_Undefined();
    double sum = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kReadCount; ++i) {
            Array_GetElementRef(&result, &array, nullptr, i, false, false);
            sum += result.real;
        }
    }
    // Consuming the sum once after the loop is enough to keep every read, since each one feeds
    // into it.
    benchmark::DoNotOptimize(sum);
    RValue_Free(&array);
}
BENCHMARK(BM_PeerGetElementRef);

// The same array, indices and summing as the peer, so the difference in time is that between the
// two accessors.
void BM_ArrayGetEntry(benchmark::State& state) {
    ArraySetup setup;
    RValue array = NewArrayValue(kReadCount);
    RValue result = RValue_Undefined();
    double sum = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kReadCount; ++i) {
            Array_GetEntry(&result, &array, i, false);
            sum += result.real;
        }
    }
    benchmark::DoNotOptimize(sum);
    RValue_Free(&array);
}
BENCHMARK(BM_ArrayGetEntry);

}  // namespace
