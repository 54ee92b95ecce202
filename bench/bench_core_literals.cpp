// Literals and calls of function objects against the plain C++ they stand for: "@@NewTSKArray@@"
// of 4 numbers against building a std::vector<RValue> of 4; "@@NewObject@@" of 4 (name, value)
// pairs against a std::unordered_map<int, RValue> of 4; JS_CallFunctionObject of a compiled
// function against Method_Call of the same method. Each literal is freed again in the loop, as
// the containers are destroyed, so the runs measure creation and release. The containers allocate
// through the same memory manager, started before every run so that all share its state. "allocs"
// is the memory manager's handed-out blocks per iteration.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "bench_allocations.h"
#include "core/call_dispatch.h"
#include "core/function_object.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/ref_array.h"
#include "core/runtime_builtins.h"
#include "core/script_objects.h"

namespace {

constexpr int kLiterals = 1000000;

void Start() {
    static bool started = [] {
        MemoryManager_Init();
        RefStringLock_Init();
        GC_CreateGlobals(1, 1);
        GC_SetCurrentGeneration(0);
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_VectorOfFour(benchmark::State& state) {
    Start();
    RValue values[4] = {RValue_Real(1), RValue_Real(2), RValue_Real(3), RValue_Real(4)};
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLiterals; ++i) {
            std::vector<RValue> made(values, values + 4);
            benchmark::DoNotOptimize(made.data());
            sum += made[3].real;
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_VectorOfFour)->Unit(benchmark::kMillisecond);

void BM_ArrayLiteralOfFour(benchmark::State& state) {
    Start();
    RValue values[4] = {RValue_Real(1), RValue_Real(2), RValue_Real(3), RValue_Real(4)};
    double sum = 0;
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kLiterals; ++i) {
            RValue result = RValue_Undefined();
            F_NewTSKArray(result, nullptr, nullptr, 4, values);
            sum += result.arr->ElementAt(3)->real;
            HbObjectBase::FreeObject(result.arr, true);
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ArrayLiteralOfFour)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapOfFour(benchmark::State& state) {
    Start();
    double sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLiterals; ++i) {
            std::unordered_map<int, RValue> made;
            for (int k = 0; k < 4; ++k) made.emplace(100000 + k, RValue_Real(k));
            sum += made[100003].real;
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_UnorderedMapOfFour)->Unit(benchmark::kMillisecond);

void BM_ObjectLiteralOfFour(benchmark::State& state) {
    Start();
    RValue pairs[8];
    const char* names[4] = {"a", "b", "c", "d"};
    for (int k = 0; k < 4; ++k) {
        pairs[2 * k].flags = 0;
        RValue_InitString(&pairs[2 * k], names[k]);
        pairs[2 * k + 1] = RValue_Real(k);
    }
    double sum = 0;
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kLiterals; ++i) {
            RValue result = RValue_Undefined();
            F_NewObject(result, nullptr, nullptr, 8, pairs);
            benchmark::DoNotOptimize(result.obj);
            sum += 1;
            HbObjectBase::FreeObject(result.obj, true);
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ObjectLiteralOfFour)->Unit(benchmark::kMillisecond);

RValue& AddMethod(CInstance*, CInstance*, RValue& result, int, RValue** args) {
    result.real = args[0]->real + args[1]->real;
    result.kind = kValueNumber;
    return result;
}

void BM_MethodCallOfCompiled(benchmark::State& state) {
    Start();
    RValue method;
    RValue_NewMethod(&method, AddMethod, nullptr);
    RValue a = RValue_Real(1), b = RValue_Real(2);
    RValue* args[] = {&a, &b};
    RValue result = RValue_Undefined();
    double sum = 0;
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kLiterals; ++i) {
            Method_Call(nullptr, nullptr, result, 2, method, args);
            sum += result.real;
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_MethodCallOfCompiled)->Unit(benchmark::kMillisecond);

void BM_CallFunctionObjectOfCompiled(benchmark::State& state) {
    Start();
    RValue method;
    RValue_NewMethod(&method, AddMethod, nullptr);
    RValue values[2] = {RValue_Real(1), RValue_Real(2)};
    RValue result = RValue_Undefined();
    double sum = 0;
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kLiterals; ++i) {
            JS_CallFunctionObject(nullptr, nullptr, &result, method.obj, 2, values);
            sum += result.real;
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CallFunctionObjectOfCompiled)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
