// Variable access of compiled code, 10^6 accesses per iteration. Reading `x` of an instance through
// BuiltinVar_Get with its bound id against a direct read of the float field (goal: within 5
// times), and a user variable read and written through Variable_ReadFromObject and
// Variable_WriteToObject against a std::unordered_map<int, RValue> lookup (goal: within 1.5
// times). No numeric access allocates ("allocs": the memory manager's blocks per iteration).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>

#include "bench_allocations.h"
#include "core/builtin_variables.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "run/builtin_vars.h"
#include "run/instance.h"
#include "run/run_install.h"
#include "run/variable_access.h"

namespace {

constexpr int kAccesses = 1000000;
// The accessors take a signed index, so the sentinel is cast once here; every access below passes
// it because the variables are plain values, not array elements.
constexpr int32_t kNoIndex = static_cast<int32_t>(kArrayNoIndex);
// Must differ from the other members' ids, which are 100000 + 3 * i for i from 0 to 11, so 100000
// to 100033; 100007 falls between 100006 and 100009.
constexpr int32_t kUserVariable = 100007;
constexpr int kOtherMembers = 12;

// An instance with a dozen user variables besides the measured one, as game objects have.
struct Game {
    // Each benchmark function builds its own Game, and the library may call that function several
    // times while it settles the iteration count, so this setup runs repeatedly in one process.
    // The global object outlives a Game, hence the test before creating it.
    Game() {
        MemoryManager_Init();
        RefStringLock_Init();
        if (!g_pGlobalObject) GC_CreateGlobals(1, 1);
        Run_InstallHooks();
        GlobalVars_Reset();
        BuiltinVar_Init();
        instance = new CInstance(3, 4, 100001, 0, false);
        for (int i = 0; i < kOtherMembers; ++i) {
            RValue v = RValue_Real(i);
            Variable_WriteToObject(instance, 100000 + i * 3, kNoIndex, &v);
            // The map gets the same ids and values as the instance, so both sides search among 13
            // entries.
            map[100000 + i * 3] = v;
        }
        RValue v = RValue_Real(1);
        Variable_WriteToObject(instance, kUserVariable, kNoIndex, &v);
        map[kUserVariable] = v;
    }
    ~Game() {
        delete instance;
        BuiltinVar_Clear();
    }
    CInstance* instance;
    std::unordered_map<int, RValue> map;
};

void BM_DirectFieldRead(benchmark::State& state) {
    Game game;
    CInstance* instance = game.instance;
    double sum = 0;
    // Constructed after game and destroyed before it, so the blocks taken by the setup stay out of
    // the count.
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kAccesses; ++i) {
            // Makes the compiler assume the pointer may have changed, so m_x is loaded on every
            // pass; otherwise the load could be moved out of the loop.
            benchmark::DoNotOptimize(instance);
            sum += instance->m_x;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DirectFieldRead)->Unit(benchmark::kMicrosecond);

void BM_BuiltinVarGetX(benchmark::State& state) {
    Game game;
    // The name is looked up once, outside the timed loop, so only access by id is measured.
    int32_t id = BuiltinVar_Find("x");
    benchmark::DoNotOptimize(id);
    RValue out = RValue_Real(0);
    double sum = 0;
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kAccesses; ++i) {
            BuiltinVar_Get(game.instance, id, kNoIndex, &out);
            sum += out.real;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BuiltinVarGetX)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapRead(benchmark::State& state) {
    Game game;
    int id = kUserVariable;
    benchmark::DoNotOptimize(id);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kAccesses; ++i) {
            // Dereferenced without a test against end(), which holds because the constructor of
            // Game inserted kUserVariable.
            RValue out = game.map.find(id)->second;
            benchmark::DoNotOptimize(out);
        }
    }
}
BENCHMARK(BM_UnorderedMapRead)->Unit(benchmark::kMicrosecond);

void BM_UserVariableRead(benchmark::State& state) {
    Game game;
    int32_t id = kUserVariable;
    // Hides the constant, so the call cannot be specialised for one known id.
    benchmark::DoNotOptimize(id);
    RValue out = RValue_Real(0);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kAccesses; ++i) {
            Variable_ReadFromObject(game.instance, id, kNoIndex, &out, false, false);
            benchmark::DoNotOptimize(out);
        }
    }
}
BENCHMARK(BM_UserVariableRead)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapWrite(benchmark::State& state) {
    Game game;
    int id = kUserVariable;
    benchmark::DoNotOptimize(id);
    Allocations allocations(state);
    for (auto _ : state) {
        // The key already exists, so operator[] only finds and assigns; no node is added.
        for (int i = 0; i < kAccesses; ++i) game.map[id] = RValue_Real(i);
        benchmark::DoNotOptimize(game.map);
    }
}
BENCHMARK(BM_UnorderedMapWrite)->Unit(benchmark::kMicrosecond);

void BM_UserVariableWrite(benchmark::State& state) {
    Game game;
    int32_t id = kUserVariable;
    benchmark::DoNotOptimize(id);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kAccesses; ++i) {
            // The value changes on every pass, from 0 to 999999, so no write repeats the one
            // before it.
            RValue value = RValue_Real(i);
            Variable_WriteToObject(game.instance, id, kNoIndex, &value);
        }
        benchmark::DoNotOptimize(game.instance);
    }
}
BENCHMARK(BM_UserVariableWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
