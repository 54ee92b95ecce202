// RValue comparison over 10^6 pairs of reals and of short strings against an inline tolerance test
// and a strcmp loop; CDS_List::Add of 10^5 reals against std::vector::push_back of the same 16-byte
// values; CDS_List::FindIndex of a missing real and a missing string in 10^4 entries against
// std::find_if with the same comparison inlined.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_list.h"
#include "data/value_compare.h"

namespace {

// The comparison results are times for the whole million pairs, so 1,000,000 nanoseconds means 1
// nanosecond per pair.
constexpr int kPairs = 1000000;
constexpr int kAdds = 100000;
constexpr int kEntries = 10000;
// Ten times the 0.000001 offset between the two real inputs, so those pairs fall inside the
// tolerance although their bits differ.
constexpr double kEpsilon = 0.00001;

// Values rise in steps of 0.5 from offset: with offset 0, element 3 is 1.5. No memory manager is
// needed, as reals own no block.
std::vector<RValue> RealValues(int n, double offset) {
    std::vector<RValue> values(n);
    for (int i = 0; i < n; ++i) values[i] = RValue_Real(i * 0.5 + offset);
    return values;
}

// Texts repeat after 1000 entries, so element 1234 reads prefix plus "234". The one buffer is
// rewritten for every element, so the values depend on RValue_InitString keeping its own copy of
// the text.
std::vector<RValue> StringValues(int n, const char* prefix) {
    MemoryManager_Init();
    std::vector<RValue> values(n);
    char text[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, "%s%d", prefix, i % 1000);
        RValue_InitString(&values[i], text);
    }
    return values;
}

void BM_CompareReals(benchmark::State& state) {
    const std::vector<RValue> a = RealValues(kPairs, 0), b = RealValues(kPairs, 0.000001);
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kPairs; ++i) sum += Value_Compare(&a[i], &b[i], false, kEpsilon);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CompareReals);

// Adds 1 for each pair within tolerance, which is all of them here, so sum ends at 1,000,000. It
// skips the kind checks a general comparison has to make.
void BM_CompareRealsInline(benchmark::State& state) {
    const std::vector<RValue> a = RealValues(kPairs, 0), b = RealValues(kPairs, 0.000001);
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kPairs; ++i) sum += std::fabs(a[i].real - b[i].real) <= kEpsilon;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CompareRealsInline);

void BM_CompareStrings(benchmark::State& state) {
    const std::vector<RValue> a = StringValues(kPairs, "beat"), b = StringValues(kPairs, "beat");
    for (auto _ : state) {
        int sum = 0;
        // Shifting b by one pairs different texts throughout: "beat0" meets "beat1", and the last
        // pair wraps round to "beat999" against "beat0". The shared "beat" makes a byte comparison
        // pass four equal characters first.
        for (int i = 0; i < kPairs; ++i) sum += Value_Compare(&a[i], &b[(i + 1) % kPairs], false, kEpsilon);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CompareStrings);

// Uses the same shifted pairs as BM_CompareStrings, but goes straight to the text pointers, so it
// shows the byte comparison without any look at the kind.
void BM_CompareStringsStrcmp(benchmark::State& state) {
    const std::vector<RValue> a = StringValues(kPairs, "beat"), b = StringValues(kPairs, "beat");
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kPairs; ++i)
            sum += std::strcmp(a[i].str->m_text, b[(i + 1) % kPairs].str->m_text) < 0;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CompareStringsStrcmp);

void BM_ListAdd(benchmark::State& state) {
    MemoryManager_Init();
    for (auto _ : state) {
        // A new list every turn, so the time covers growth from empty and the destruction of the
        // list, not only the adds.
        CDS_List list;
        for (int i = 0; i < kAdds; ++i) list.Add(RValue_Real(i));
        benchmark::DoNotOptimize(list.Get(kAdds - 1));
    }
}
BENCHMARK(BM_ListAdd);

// No reserve call, so the vector also pays for its reallocations as it grows, which keeps the
// contest with the list even.
void BM_VectorPushBack(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<RValue> values;
        for (int i = 0; i < kAdds; ++i) values.push_back(RValue_Real(i));
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_VectorPushBack);

void BM_ListFindIndexReal(benchmark::State& state) {
    CDS_List list;
    for (int i = 0; i < kEntries; ++i) list.Add(RValue_Real(i));
    // The entries run from 0 to 9999, so -1 matches none and the search has to go through the
    // whole list.
    const RValue missing = RValue_Real(-1);
    for (auto _ : state) benchmark::DoNotOptimize(list.FindIndex(missing));
}
BENCHMARK(BM_ListFindIndexReal);

void BM_FindIfReal(benchmark::State& state) {
    const std::vector<RValue> values = RealValues(kEntries, 0);
    // The nearest value is 0, a distance of 1 from -1 and far outside this precision, so find_if
    // runs to the end. The precision is written out here and is much tighter than kEpsilon.
    const double missing = -1, precision = 0.00000001;
    for (auto _ : state) {
        auto it = std::find_if(values.begin(), values.end(),
                               [&](const RValue& v) { return std::fabs(v.real - missing) <= precision; });
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(BM_FindIfReal);

void BM_ListFindIndexString(benchmark::State& state) {
    std::vector<RValue> strings = StringValues(kEntries, "enemy");
    CDS_List list;
    for (const RValue& v : strings) list.Add(v);
    RValue missing;
    // Shares "enemy" with the entries and differs at the sixth character, a hyphen against a
    // digit, so a byte comparison cannot stop at the first character.
    RValue_InitString(&missing, "enemy-missing");
    for (auto _ : state) benchmark::DoNotOptimize(list.FindIndex(missing));
}
BENCHMARK(BM_ListFindIndexString);

// The needle is a plain C string compared directly with m_text, so all 10,000 entries cost one
// strcmp each and no kind test.
void BM_FindIfString(benchmark::State& state) {
    const std::vector<RValue> values = StringValues(kEntries, "enemy");
    const char* missing = "enemy-missing";
    for (auto _ : state) {
        auto it = std::find_if(values.begin(), values.end(),
                               [&](const RValue& v) { return std::strcmp(v.str->m_text, missing) == 0; });
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(BM_FindIfString);

}  // namespace
