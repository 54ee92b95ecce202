// The map and list built-ins as compiled code calls them (handler, argument array, result preset
// to undefined), each against its std peer: ds_map_set and ds_map_find_value of 256 string keys
// against std::unordered_map insert_or_assign and find; ds_list_add of 10^5 reals against
// std::vector push_back; ds_list_find_index of a missing value in 10^4 entries against
// std::find_if; ds_list_find_value by position against indexing the vector, both called directly
// and through Builtin_Call, with an empty handler called both ways as the floor of each path.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/ds_builtins.h"
#include "data/ds_ids.h"

namespace {

RValue Call(BuiltinHandler handler, RValue* args, int argc) {
    RValue result = RValue_Undefined();
    handler(result, nullptr, nullptr, argc, args);
    return result;
}

std::vector<RValue> Keys(int n) {
    MemoryManager_Init();
    std::vector<RValue> keys(n);
    for (int i = 0; i < n; ++i) {
        RValue_InitString(&keys[i], ("key" + std::to_string(i)).c_str());
        keys[i].flags = 0;
    }
    return keys;
}

void BM_BuiltinMapSetFind(benchmark::State& state) {
    std::vector<RValue> keys = Keys(256);
    RValue none[1];
    const double map = Call(F_DsMapCreate, none, 0).real;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) {
            RValue args[3] = {RValue_Real(map), keys[i], RValue_Real(i)};
            Call(F_DsMapSet, args, 3);
        }
        double sum = 0;
        for (int i = 0; i < 256; ++i) {
            RValue args[2] = {RValue_Real(map), keys[i]};
            sum += Call(F_DsMapFindValue, args, 2).real;
        }
        benchmark::DoNotOptimize(sum);
    }
    RValue args[1] = {RValue_Real(map)};
    Call(F_DsMapDestroy, args, 1);
    for (RValue& key : keys) RValue_Free(&key);
}
BENCHMARK(BM_BuiltinMapSetFind);

void BM_StdMapSetFind(benchmark::State& state) {
    std::vector<std::string> keys;
    for (int i = 0; i < 256; ++i) keys.push_back("key" + std::to_string(i));
    std::unordered_map<std::string, RValue> map;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) map.insert_or_assign(keys[i], RValue_Real(i));
        double sum = 0;
        for (int i = 0; i < 256; ++i) sum += map.find(keys[i])->second.real;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StdMapSetFind);

double NewList(int entries) {
    MemoryManager_Init();
    RValue none[1];
    const double list = Call(F_DsListCreate, none, 0).real;
    for (int i = 0; i < entries; ++i) {
        RValue args[2] = {RValue_Real(list), RValue_Real(i)};
        Call(F_DsListAdd, args, 2);
    }
    return list;
}

void DestroyList(double list) {
    RValue args[1] = {RValue_Real(list)};
    Call(F_DsListDestroy, args, 1);
}

void BM_BuiltinListAdd(benchmark::State& state) {
    for (auto _ : state) {
        const double list = NewList(100000);
        DestroyList(list);
    }
}
BENCHMARK(BM_BuiltinListAdd);

void BM_VectorPushBack(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<RValue> values;
        for (int i = 0; i < 100000; ++i) values.push_back(RValue_Real(i));
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_VectorPushBack);

void BM_BuiltinListFindIndexMissing(benchmark::State& state) {
    const double list = NewList(10000);
    for (auto _ : state) {
        RValue args[2] = {RValue_Real(list), RValue_Real(-1)};
        benchmark::DoNotOptimize(Call(F_DsListFindIndex, args, 2).real);
    }
    DestroyList(list);
}
BENCHMARK(BM_BuiltinListFindIndexMissing);

void BM_VectorFindIfMissing(benchmark::State& state) {
    std::vector<RValue> values;
    for (int i = 0; i < 10000; ++i) values.push_back(RValue_Real(i));
    for (auto _ : state) {
        auto it = std::find_if(values.begin(), values.end(), [](const RValue& v) { return v.real == -1; });
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK(BM_VectorFindIfMissing);

void BM_BuiltinListFindValue(benchmark::State& state) {
    const double list = NewList(10000);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < 10000; ++i) {
            RValue args[2] = {RValue_Real(list), RValue_Real(i)};
            sum += Call(F_DsListFindValue, args, 2).real;
        }
        benchmark::DoNotOptimize(sum);
    }
    DestroyList(list);
}
BENCHMARK(BM_BuiltinListFindValue);

// Kept out of line, as a handler in another file is, so the direct call below is a real call.
[[gnu::noipa]] void EmptyHandler(RValue&, CInstance*, CInstance*, int, RValue*) {}

// The floor of the direct form: the same loop as BM_BuiltinListFindValue around a handler that
// does nothing.
void BM_DirectEmpty(benchmark::State& state) {
    const double list = NewList(10000);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < 10000; ++i) {
            RValue args[2] = {RValue_Real(list), RValue_Real(i)};
            sum += Call(EmptyHandler, args, 2).real;
        }
        benchmark::DoNotOptimize(sum);
    }
    DestroyList(list);
}
BENCHMARK(BM_DirectEmpty);

// The table ids of ds_list_find_value and of an empty handler registered with the same count.
void RegisterCallees(int32_t* find_value, int32_t* empty) {
    Builtin_ClearTable();
    InitDSFunctions();
    Builtin_Register("bench_empty", EmptyHandler, 2);
    Builtin_FindId("ds_list_find_value", find_value);
    Builtin_FindId("bench_empty", empty);
}

// Compiled code's path: argument pointers, the table index, the result reused from call to call.
void CallByIndex(benchmark::State& state, bool empty) {
    const double list = NewList(10000);
    int32_t find_value = -1, empty_id = -1;
    RegisterCallees(&find_value, &empty_id);
    const int32_t id = empty ? empty_id : find_value;
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < 10000; ++i) {
            RValue list_value = RValue_Real(list), position = RValue_Real(i);
            RValue* args[2] = {&list_value, &position};
            sum += Builtin_Call(nullptr, nullptr, result, 2, id, args).real;
        }
        benchmark::DoNotOptimize(sum);
    }
    DestroyList(list);
}

void BM_BuiltinCallListFindValue(benchmark::State& state) {
    CallByIndex(state, false);
}
BENCHMARK(BM_BuiltinCallListFindValue);

void BM_BuiltinCallEmpty(benchmark::State& state) {
    CallByIndex(state, true);
}
BENCHMARK(BM_BuiltinCallEmpty);

void BM_VectorIndexCopy(benchmark::State& state) {
    std::vector<RValue> values;
    for (int i = 0; i < 10000; ++i) values.push_back(RValue_Real(i));
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < 10000; ++i) {
            RValue copy = values[static_cast<size_t>(i)];
            sum += copy.real;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_VectorIndexCopy);

}  // namespace

BENCHMARK_MAIN();
