// CHash against std::unordered_map with the same hash, for string keys (MurmurHash3) and int keys,
// at 10^3, 10^5 and 10^6 entries; and CRC32_Buffer against zlib's crc32.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/crc32.h"
#include "core/hash.h"
#include "core/hash_map.h"

namespace {

// Times the same insert, find and remove loops on CHash and on std::unordered_map, so each pair of
// results can be read side by side. The functors give the standard map the project's hash and
// compare functions, which leaves the container as the main difference. Strings and Ints build one
// key set per size and lend it out by reference. The standard string map stores bare pointers into
// that set, so the set has to outlive the map. The checksum benchmark at the end shares no state
// with the maps.
struct MurmurHasher {
    size_t operator()(const char* key) const { return HashString(key); }
};
// Without this the standard map would compare const char* keys by address, and equal texts held in
// two buffers would count as different keys.
struct TextEquals {
    bool operator()(const char* a, const char* b) const { return StringEquals(a, b); }
};
// Takes the place of std::hash<int32_t>, so the standard map pays for Hash_Int and gets its
// distribution.
struct IntHasher {
    size_t operator()(int32_t key) const { return Hash_Int(key); }
};

using StdStringMap = std::unordered_map<const char*, int32_t, MurmurHasher, TextEquals>;
using StdIntMap = std::unordered_map<int32_t, void*, IntHasher>;
using IntMap = CHash<void*, HashKeyInt>;

// Keys that are present, and as many that are absent, shuffled so probes are not sequential.
struct StringKeys {
    std::vector<std::string> present, absent;
    explicit StringKeys(size_t n) {
        // Seeding with n makes the keys of a given size the same in each run of the program, so
        // results can be compared between runs.
        std::mt19937 rng(static_cast<uint32_t>(n));
        for (size_t i = 0; i < n; ++i) {
            // The index at the end keeps the keys distinct even if the generator repeats a number,
            // and the differing prefixes keep the two lists disjoint.
            present.push_back("resource_name_" + std::to_string(rng()) + "_" + std::to_string(i));
            absent.push_back("missing_name_" + std::to_string(rng()) + "_" + std::to_string(i));
        }
    }
};
// The library may call a benchmark function several times while it settles on an iteration count,
// so the keys are kept after the first call. References into an unordered_map survive a rehash, so
// a set handed out earlier stays valid when another size is added. The lookup takes no lock and
// expects one thread.
const StringKeys& Strings(size_t n) {
    static std::unordered_map<size_t, StringKeys> cache;
    auto it = cache.find(n);
    if (it == cache.end()) it = cache.emplace(n, StringKeys(n)).first;
    return it->second;
}

// Random integers carry no index to make them distinct, so duplicates are filtered out while
// drawing.
struct IntKeys {
    std::vector<int32_t> present, absent;
    explicit IntKeys(size_t n) {
        std::mt19937 rng(static_cast<uint32_t>(n) + 1);
        // Shared by both loops: a number drawn for present is refused for absent, so a probe meant
        // to miss cannot hit. The bool is not read; only the success of emplace matters.
        std::unordered_map<int32_t, bool> seen;
        while (present.size() < n) {
            // The shift drops one of 32 random bits, giving 0 to 2147483647, so the cast cannot
            // produce a negative key.
            int32_t k = static_cast<int32_t>(rng() >> 1);
            if (seen.emplace(k, true).second) present.push_back(k);
        }
        // Counts accepted keys, not draws, so a repeated number costs another draw and the list
        // still ends with exactly n entries.
        while (absent.size() < n) {
            int32_t k = static_cast<int32_t>(rng() >> 1);
            if (seen.emplace(k, false).second) absent.push_back(k);
        }
    }
};
const IntKeys& Ints(size_t n) {
    static std::unordered_map<size_t, IntKeys> cache;
    auto it = cache.find(n);
    if (it == cache.end()) it = cache.emplace(n, IntKeys(n)).first;
    return it->second;
}

// ---- string keys

void BM_CHashString_Insert(benchmark::State& state) {
    const auto& keys = Strings(state.range(0));
    for (auto _ : state) {
        // The map is made and destroyed inside the timed loop, so construction, any growth and
        // destruction count towards the insert time. The standard version does the same.
        StringMap map(128);
        for (size_t i = 0; i < keys.present.size(); ++i) map.Insert(keys.present[i].c_str(), int32_t(i));
        benchmark::DoNotOptimize(map.Count());
    }
    // One iteration inserts the whole set, so the rate is per key: 10 iterations at size 1000
    // report 10000 items.
    state.SetItemsProcessed(state.iterations() * keys.present.size());
}
void BM_StdString_Insert(benchmark::State& state) {
    const auto& keys = Strings(state.range(0));
    for (auto _ : state) {
        StdStringMap map;
        // operator[] first creates a zero value for a new key and then assigns the index. The key
        // stored is the pointer, not a copy of the text.
        for (size_t i = 0; i < keys.present.size(); ++i) map[keys.present[i].c_str()] = int32_t(i);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * keys.present.size());
}

// kPresent selects hits or misses at compile time. The map is filled before the loop, so only
// lookups are timed, one per iteration.
template <bool kPresent>
void BM_CHashString_Find(benchmark::State& state) {
    const auto& keys = Strings(state.range(0));
    StringMap map(128);
    for (size_t i = 0; i < keys.present.size(); ++i) map.Insert(keys.present[i].c_str(), int32_t(i));
    // Both operands are const lvalues of the same type, so the reference binds to the cached
    // vector and copies nothing.
    const auto& probes = kPresent ? keys.present : keys.absent;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Find(probes[i].c_str()));
        // Wrapping by comparison avoids a division in the timed loop. The probe list must not be
        // empty, since probes[0] is read before the first check.
        if (++i == probes.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
template <bool kPresent>
void BM_StdString_Find(benchmark::State& state) {
    const auto& keys = Strings(state.range(0));
    StdStringMap map;
    for (size_t i = 0; i < keys.present.size(); ++i) map[keys.present[i].c_str()] = int32_t(i);
    const auto& probes = kPresent ? keys.present : keys.absent;
    size_t i = 0;
    for (auto _ : state) {
        // find rather than operator[], which would insert each absent key and turn later misses
        // into hits.
        benchmark::DoNotOptimize(map.find(probes[i].c_str()));
        if (++i == probes.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// Removal empties the map, so each iteration needs a freshly filled one. Filling it and deleting
// it happen with the clock paused.
void BM_CHashString_Remove(benchmark::State& state) {
    const auto& keys = Strings(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that its destruction can be placed inside the paused section; a local
        // map would be destroyed after timing had resumed.
        auto* map = new StringMap(128);
        for (size_t i = 0; i < keys.present.size(); ++i) map->Insert(keys.present[i].c_str(), int32_t(i));
        state.ResumeTiming();
        for (const auto& key : keys.present) map->Remove(key.c_str());
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * keys.present.size());
}
void BM_StdString_Remove(benchmark::State& state) {
    const auto& keys = Strings(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* map = new StdStringMap;
        for (size_t i = 0; i < keys.present.size(); ++i) (*map)[keys.present[i].c_str()] = int32_t(i);
        state.ResumeTiming();
        for (const auto& key : keys.present) map->erase(key.c_str());
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * keys.present.size());
}

// ---- int keys

void* Value(size_t i) {
    // Adding 1 keeps index 0 from becoming a null pointer. The results are only markers, 1, 2, 3
    // and so on, and must not be dereferenced.
    return reinterpret_cast<void*>(i + 1);
}

void BM_CHashInt_Insert(benchmark::State& state) {
    const auto& keys = Ints(state.range(0));
    for (auto _ : state) {
        IntMap map(8);
        for (size_t i = 0; i < keys.present.size(); ++i) map.Insert(keys.present[i], Value(i));
        benchmark::DoNotOptimize(map.Count());
    }
    state.SetItemsProcessed(state.iterations() * keys.present.size());
}
void BM_StdInt_Insert(benchmark::State& state) {
    const auto& keys = Ints(state.range(0));
    for (auto _ : state) {
        StdIntMap map;
        for (size_t i = 0; i < keys.present.size(); ++i) map[keys.present[i]] = Value(i);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * keys.present.size());
}

// Follows the string lookup benchmark, but keys are passed by value, so no key text has to be
// read.
template <bool kPresent>
void BM_CHashInt_Find(benchmark::State& state) {
    const auto& keys = Ints(state.range(0));
    IntMap map(8);
    for (size_t i = 0; i < keys.present.size(); ++i) map.Insert(keys.present[i], Value(i));
    const auto& probes = kPresent ? keys.present : keys.absent;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Find(probes[i]));
        if (++i == probes.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
template <bool kPresent>
void BM_StdInt_Find(benchmark::State& state) {
    const auto& keys = Ints(state.range(0));
    StdIntMap map;
    for (size_t i = 0; i < keys.present.size(); ++i) map[keys.present[i]] = Value(i);
    const auto& probes = kPresent ? keys.present : keys.absent;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(probes[i]));
        if (++i == probes.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// As with strings, only the Remove calls are timed; the paused sections cover building and
// deleting the map.
void BM_CHashInt_Remove(benchmark::State& state) {
    const auto& keys = Ints(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* map = new IntMap(8);
        for (size_t i = 0; i < keys.present.size(); ++i) map->Insert(keys.present[i], Value(i));
        state.ResumeTiming();
        for (int32_t key : keys.present) map->Remove(key);
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * keys.present.size());
}
void BM_StdInt_Remove(benchmark::State& state) {
    const auto& keys = Ints(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* map = new StdIntMap;
        for (size_t i = 0; i < keys.present.size(); ++i) (*map)[keys.present[i]] = Value(i);
        state.ResumeTiming();
        for (int32_t key : keys.present) map->erase(key);
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * keys.present.size());
}

// Expands to calls chained on the object BENCHMARK returns, so each line below registers three
// runs. The argument reaches the function as state.range(0).
#define SIZES ->Arg(1000)->Arg(100000)->Arg(1000000)
BENCHMARK(BM_CHashString_Insert) SIZES;
BENCHMARK(BM_StdString_Insert) SIZES;
BENCHMARK(BM_CHashString_Find<true>) SIZES;
BENCHMARK(BM_StdString_Find<true>) SIZES;
BENCHMARK(BM_CHashString_Find<false>) SIZES;
BENCHMARK(BM_StdString_Find<false>) SIZES;
BENCHMARK(BM_CHashString_Remove) SIZES;
BENCHMARK(BM_StdString_Remove) SIZES;
BENCHMARK(BM_CHashInt_Insert) SIZES;
BENCHMARK(BM_StdInt_Insert) SIZES;
BENCHMARK(BM_CHashInt_Find<true>) SIZES;
BENCHMARK(BM_StdInt_Find<true>) SIZES;
BENCHMARK(BM_CHashInt_Find<false>) SIZES;
BENCHMARK(BM_StdInt_Find<false>) SIZES;
BENCHMARK(BM_CHashInt_Remove) SIZES;
BENCHMARK(BM_StdInt_Remove) SIZES;

// ---- CRC-32

template <bool kOurs>
void BM_Crc32(benchmark::State& state) {
    const size_t length = static_cast<size_t>(state.range(0));
    // Room for 64 blocks, so successive calls read different bytes: 1024 bytes for length 16, 4
    // MiB for 65536.
    std::vector<uint8_t> data(length * 64);
    // The fixed seed gives both variants the same input.
    std::mt19937 rng(3);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    // Done before the loop, so table setup is not part of the measured time.
    CRC32_InitTable();
    size_t offset = 0;
    for (auto _ : state) {
        const uint8_t* p = data.data() + offset;
        // Chosen at compile time, so the timed loop has no branch between the two implementations.
        if constexpr (kOurs)
            benchmark::DoNotOptimize(CRC32_Buffer(p, static_cast<ptrdiff_t>(length)));
        else
            benchmark::DoNotOptimize(crc32(0L, p, static_cast<uInt>(length)));
        // The buffer is an exact multiple of length, so the equality test is sure to meet the end:
        // with length 16 the offset goes 0, 16, up to 1008, then back to 0.
        offset = offset + length == data.size() ? 0 : offset + length;
    }
    state.SetBytesProcessed(state.iterations() * length);
}
// The short input mostly shows the cost per call, the long one the throughput.
BENCHMARK(BM_Crc32<true>)->Arg(16)->Arg(65536);
BENCHMARK(BM_Crc32<false>)->Arg(16)->Arg(65536);

}  // namespace
