// The registries compiled code meets by id. BuiltinVar_Get of a numeric built-in variable (the
// compiled-code read) against calling the same getter through a plain function-pointer array,
// 10^7 reads each; the goal is at most 1.2 times the plain call and no allocation ("allocs" is the
// memory manager's handed-out blocks per iteration). And the link-time cost of Builtin_FindId:
// 500 names against a table of 3000 entries, reported for reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_allocations.h"
#include "core/builtin_table.h"
#include "core/builtin_variables.h"
#include "core/memory_manager.h"

namespace {

constexpr int kReads = 10000000;
constexpr int kVariables = 100;

double g_roomSpeed = 60.0;

bool GetRoomSpeed(CInstance*, int32_t, RValue* out) {
    BuiltinVar_OutReal(out, g_roomSpeed);
    return true;
}

// A registry of kVariables numeric variables, and the same getters in a plain array.
struct Registry {
    Registry() {
        MemoryManager_Init();
        BuiltinVar_Init();
        for (int i = 0; i < kVariables; ++i) {
            const std::string name = "var_" + std::to_string(i);
            BuiltinVar_Register(name.c_str(), GetRoomSpeed, nullptr);
            plain.push_back(GetRoomSpeed);
        }
    }
    ~Registry() { BuiltinVar_Clear(); }
    std::vector<BuiltinVarGetter> plain;
};

void BM_PlainGetterArray(benchmark::State& state) {
    Registry registry;
    int32_t id = 57;
    benchmark::DoNotOptimize(id);
    const BuiltinVarGetter* getters = registry.plain.data();
    RValue out = RValue_Real(0);
    double sum = 0;
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) {
            getters[id](nullptr, static_cast<int32_t>(kArrayNoIndex), &out);
            sum += out.real;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainGetterArray)->Unit(benchmark::kMillisecond);

void BM_BuiltinVarGet(benchmark::State& state) {
    Registry registry;
    int32_t id = 57;
    benchmark::DoNotOptimize(id);
    RValue out = RValue_Real(0);
    double sum = 0;
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) {
            BuiltinVar_Get(nullptr, id, static_cast<int32_t>(kArrayNoIndex), &out);
            sum += out.real;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BuiltinVarGet)->Unit(benchmark::kMillisecond);

void Handler(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Names shaped like the families' ("draw_sprite_ext", "ds_list_add", ...): shared prefixes make
// the byte comparisons run past the first character.
std::string FunctionName(int i) {
    static const char* const prefixes[] = {"draw_", "ds_list_", "audio_", "string_", "physics_", "buffer_"};
    return std::string(prefixes[i % 6]) + "function_" + std::to_string(i);
}

void BM_LinkFindId500Of3000(benchmark::State& state) {
    MemoryManager_Init();
    for (int i = 0; i < 3000; ++i) Builtin_Register(FunctionName(i).c_str(), Handler, 1);
    std::vector<std::string> wanted;
    for (int i = 0; i < 500; ++i) wanted.push_back(FunctionName((i * 7919) % 3000));
    for (auto _ : state) {
        int64_t sum = 0;
        for (const std::string& name : wanted) {
            int32_t id = -1;
            Builtin_FindId(name.c_str(), &id);
            sum += id;
        }
        benchmark::DoNotOptimize(sum);
    }
    Builtin_ClearTable();
}
BENCHMARK(BM_LinkFindId500Of3000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
