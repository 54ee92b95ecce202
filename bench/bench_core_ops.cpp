// The value operators of compiled code: +=, -=, *=, /= on number values and < and == with an int
// (10^7 each) against the same arithmetic on a plain 16-byte struct holding a double; string +=
// of 8-byte texts against std::string append plus a copy; RValue_FormatText of numbers against
// snprintf with "%.2f" and "%lld"; JS_ToNumber of short decimal texts against strtod.
// Each run reports "allocs", the memory manager's handed-out blocks per iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_allocations.h"
#include "core/js_conversions.h"
#include "core/memory_manager.h"
#include "core/value_operators.h"
#include "core/value_text.h"

namespace {

// Pairs each value operation with a plain C++ counterpart doing comparable work. Operators go
// through two harnesses, RunValues and RunPlain, which take the operation as a lambda and keep the
// loops alike. The text benchmarks have their own loops, with both sides of a pair reading the
// same inputs. Those that use the memory manager initialise it themselves, so one can be run alone
// through a filter. Reported times are per iteration: for the operators 10 ms means 1 ns per
// operation.
constexpr int kOperations = 10000000;

// The plain record the operators are measured against.
struct PlainValue {
    // Eight bytes of double and two 4-byte words make the 16 bytes; the operations below touch
    // only real.
    double real;
    uint32_t flags;
    uint32_t kind;
};

// Op is a template parameter, so the lambda can be inlined instead of being called through a
// pointer. The index i is passed for the comparisons; the arithmetic lambdas ignore it.
template <typename Op>
void RunValues(benchmark::State& state, Op op) {
    MemoryManager_Init();
    RValue left = RValue_Real(1.0);
    const RValue right = RValue_Real(1.0000001);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kOperations; ++i) {
            // Makes the compiler assume left is observed on each pass, so the loop cannot be
            // folded into one precomputed result. RunPlain has the same barrier, so both sides pay
            // for it.
            benchmark::DoNotOptimize(left);
            op(left, right, i);
        }
    }
    benchmark::DoNotOptimize(left);
}

template <typename Op>
void RunPlain(benchmark::State& state, Op op) {
    // left carries over from one operation and one iteration to the next. Adding takes it from 1
    // to about 10000002 in the first iteration; multiplying scales it by about 2.718 per
    // iteration.
    PlainValue left{1.0, 0, 0};
    const PlainValue right{1.0000001, 0, 0};
    for (auto _ : state) {
        for (int i = 0; i < kOperations; ++i) {
            benchmark::DoNotOptimize(left);
            op(left, right, i);
        }
    }
    benchmark::DoNotOptimize(left);
}

void BM_RValueAdd(benchmark::State& state) {
    RunValues(state, [](RValue& l, const RValue& r, int) { l += r; });
}
void BM_PlainAdd(benchmark::State& state) {
    RunPlain(state, [](PlainValue& l, const PlainValue& r, int) { l.real += r.real; });
}
void BM_RValueSubtract(benchmark::State& state) {
    RunValues(state, [](RValue& l, const RValue& r, int) { l -= r; });
}
void BM_PlainSubtract(benchmark::State& state) {
    RunPlain(state, [](PlainValue& l, const PlainValue& r, int) { l.real -= r.real; });
}
void BM_RValueMultiply(benchmark::State& state) {
    RunValues(state, [](RValue& l, const RValue& r, int) { l *= r; });
}
void BM_PlainMultiply(benchmark::State& state) {
    RunPlain(state, [](PlainValue& l, const PlainValue& r, int) { l.real *= r.real; });
}
void BM_RValueDivide(benchmark::State& state) {
    RunValues(state, [](RValue& l, const RValue& r, int) { l /= r; });
}
void BM_PlainDivide(benchmark::State& state) {
    RunPlain(state, [](PlainValue& l, const PlainValue& r, int) { l.real /= r.real; });
}
void BM_RValueLess(benchmark::State& state) {
    // The right side alternates between the ints 0 and 1, so the result cannot be computed once
    // for the whole loop. left is not changed here and stays 1.
    RunValues(state, [](RValue& l, const RValue&, int i) { benchmark::DoNotOptimize(l < (i & 1)); });
}
void BM_PlainLess(benchmark::State& state) {
    RunPlain(state, [](PlainValue& l, const PlainValue&, int i) {
        const double d = l.real - (i & 1);
        // A difference within MathEpsilon counts as equal, so it is not less. With left at 1 and
        // an epsilon between 0 and 1, both cases give false: d = 1 is not negative, and d = 0 is
        // inside the tolerance.
        benchmark::DoNotOptimize(!(d >= -MathEpsilon && d <= MathEpsilon) && d < 0);
    });
}
void BM_RValueEqual(benchmark::State& state) {
    RunValues(state, [](RValue& l, const RValue&, int i) { benchmark::DoNotOptimize(l == (i & 1)); });
}
void BM_PlainEqual(benchmark::State& state) {
    RunPlain(state, [](PlainValue& l, const PlainValue&, int i) {
        const double d = l.real - (i & 1);
        // With left at 1 and an epsilon between 0 and 1, even i gives d = 1 and false, odd i gives
        // d = 0 and true.
        benchmark::DoNotOptimize(d >= -MathEpsilon && d <= MathEpsilon);
    });
}
BENCHMARK(BM_RValueAdd);
BENCHMARK(BM_PlainAdd);
BENCHMARK(BM_RValueSubtract);
BENCHMARK(BM_PlainSubtract);
BENCHMARK(BM_RValueMultiply);
BENCHMARK(BM_PlainMultiply);
BENCHMARK(BM_RValueDivide);
BENCHMARK(BM_PlainDivide);
BENCHMARK(BM_RValueLess);
BENCHMARK(BM_PlainLess);
BENCHMARK(BM_RValueEqual);
BENCHMARK(BM_PlainEqual);

// The text grows to 8000 bytes, so copying, not only allocation, weighs in the result.
constexpr int kJoins = 1000;

// A fresh text of 8 bytes joined 1000 times: each join makes a new string value.
void BM_RValueStringJoin(benchmark::State& state) {
    MemoryManager_Init();
    RValue piece;
    // String values in these benchmarks are made in this order: flags cleared, then
    // RValue_InitString, and RValue_Free once the value is done with.
    piece.flags = 0;
    RValue_InitString(&piece, "abcdefgh");
    for (auto _ : state) {
        RValue text;
        text.flags = 0;
        RValue_InitString(&text, "");
        for (int i = 0; i < kJoins; ++i) text += piece;
        benchmark::DoNotOptimize(text.str);
        // Inside the loop, so each iteration starts from an empty text and the release is timed
        // too.
        RValue_Free(&text);
    }
    RValue_Free(&piece);
}
// The same with std::string: append, then a copy as the new value.
void BM_StdStringJoin(benchmark::State& state) {
    const std::string piece = "abcdefgh";
    for (auto _ : state) {
        std::string text;
        for (int i = 0; i < kJoins; ++i) {
            // Copies all the text so far, 0 to 7992 bytes, which adds up to about 4 MB per
            // iteration. The move below then hands the buffer over without a second copy.
            std::string joined = text;
            joined.append(piece);
            text = std::move(joined);
        }
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_RValueStringJoin);
BENCHMARK(BM_StdStringJoin);

std::vector<RValue> Numbers() {
    std::vector<RValue> numbers;
    // Mixes fractions and whole numbers so that both formats are exercised: i = 3 gives 1.11, i =
    // 4 gives 44.
    for (int i = 0; i < 1000; ++i) numbers.push_back(RValue_Real(i % 3 == 0 ? i * 0.37 : i * 11.0));
    return numbers;
}

void BM_FormatTextNumbers(benchmark::State& state) {
    MemoryManager_Init();
    const std::vector<RValue> numbers = Numbers();
    int32_t capacity = 64;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
    for (auto _ : state) {
        for (const RValue& number : numbers) {
            // Starting again at the front of the buffer makes each text overwrite the last, so the
            // output does not pile up over the run.
            char* cursor = buffer;
            RValue_FormatText(cursor, buffer, capacity, &number);
            benchmark::DoNotOptimize(cursor);
        }
    }
    MemoryManager::Free(buffer);
}
void BM_SnprintfNumbers(benchmark::State& state) {
    const std::vector<RValue> numbers = Numbers();
    for (auto _ : state) {
        for (const RValue& number : numbers) {
            char text[64];
            const double real = number.real;
            // The cast drops the fraction, so only whole numbers compare equal: 44 prints as "44",
            // while 1.11 becomes 1, differs and prints with two decimals. The cast needs values
            // within long long; the largest here is 10978.
            if (real == static_cast<double>(static_cast<long long>(real))) {
                std::snprintf(text, sizeof text, "%lld", static_cast<long long>(real));
            } else {
                std::snprintf(text, sizeof text, "%.2f", real);
            }
            benchmark::DoNotOptimize(text);
        }
    }
}
BENCHMARK(BM_FormatTextNumbers);
BENCHMARK(BM_SnprintfNumbers);

// Read by both conversion benchmarks, so one iteration of either means eight conversions.
const char* const kNumberTexts[] = {"42", "3.25", "-17", "1000000", "0.5", "12.75", "-0.125", "99"};

void BM_JSToNumber(benchmark::State& state) {
    MemoryManager_Init();
    // The string values are built before the loop, so only the conversions are timed.
    std::vector<RValue> texts;
    for (const char* text : kNumberTexts) {
        RValue v;
        v.flags = 0;
        RValue_InitString(&v, text);
        texts.push_back(v);
    }
    RValue out = RValue_Real(0);
    for (auto _ : state) {
        for (const RValue& text : texts) {
            JS_ToNumber(&out, &text, false);
            benchmark::DoNotOptimize(out.real);
        }
    }
    for (RValue& text : texts) RValue_Free(&text);
}
void BM_Strtod(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* text : kNumberTexts) {
            char* end = nullptr;
            // The result goes to DoNotOptimize because an unused conversion could otherwise be
            // dropped; end is not read.
            benchmark::DoNotOptimize(std::strtod(text, &end));
        }
    }
}
BENCHMARK(BM_JSToNumber);
BENCHMARK(BM_Strtod);

}  // namespace
