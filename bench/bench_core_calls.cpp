// The call paths of compiled code against the plain calls they wrap: Builtin_Call of a handler
// that adds two numbers against calling the handler through a function pointer with the same
// arguments; Method_Call of a compiled method against a direct call of its function; a with
// statement over 1000 instances (begin, next, end) against walking a std::vector of 1000
// pointers. Each run reports "allocs", the memory manager's handed-out blocks per iteration (the
// two call paths: 0).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_allocations.h"
#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/script_objects.h"
#include "core/with_iterator.h"

namespace {

constexpr int kCalls = 1000000;
constexpr int kInstances = 1000;
// Each result is stored, as compiled code uses what it gets, so no loop measures the latency of a
// chain from one call's result to the next call's argument.
constexpr int kOut = 4096;

void Add(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.real = args[0].real + args[1].real;
    result.kind = kValueNumber;
}

RValue& AddMethod(CInstance*, CInstance*, RValue& result, int, RValue** args) {
    result.real = args[0]->real + args[1]->real;
    result.kind = kValueNumber;
    return result;
}

int AddBuiltin() {
    MemoryManager_Init();
    Builtin_ClearTable();
    Builtin_Register("add", Add, 2);
    return 0;
}

void BM_DirectHandler(benchmark::State& state) {
    AddBuiltin();
    BuiltinHandler handler = g_BuiltinTable.entries[0].handler;
    benchmark::DoNotOptimize(handler);
    RValue a = RValue_Real(1), b = RValue_Real(2);
    RValue* args[] = {&a, &b};
    RValue result = RValue_Undefined();
    std::vector<double> out(kOut);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            RValue copies[2] = {*args[0], *args[1]};
            result.kind = kValueUndefined;
            handler(result, nullptr, nullptr, 2, copies);
            out[i & (kOut - 1)] = result.real;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectHandler)->Unit(benchmark::kMillisecond);

void BM_BuiltinCall(benchmark::State& state) {
    AddBuiltin();
    RValue a = RValue_Real(1), b = RValue_Real(2);
    RValue* args[] = {&a, &b};
    RValue result = RValue_Undefined();
    std::vector<double> out(kOut);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            Builtin_Call(nullptr, nullptr, result, 2, 0, args);
            out[i & (kOut - 1)] = result.real;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuiltinCall)->Unit(benchmark::kMillisecond);

void BM_DirectMethod(benchmark::State& state) {
    MemoryManager_Init();
    CompiledScriptFunction function = AddMethod;
    benchmark::DoNotOptimize(function);
    RValue a = RValue_Real(1), b = RValue_Real(2);
    RValue* args[] = {&a, &b};
    RValue result = RValue_Undefined();
    std::vector<double> out(kOut);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            result.kind = kValueUndefined;
            function(nullptr, nullptr, result, 2, args);
            out[i & (kOut - 1)] = result.real;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectMethod)->Unit(benchmark::kMillisecond);

void BM_MethodCall(benchmark::State& state) {
    MemoryManager_Init();
    RValue method;
    RValue_NewMethod(&method, AddMethod, nullptr);
    RValue a = RValue_Real(1), b = RValue_Real(2);
    RValue* args[] = {&a, &b};
    RValue result = RValue_Undefined();
    std::vector<double> out(kOut);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            Method_Call(nullptr, nullptr, result, 2, method, args);
            out[i & (kOut - 1)] = result.real;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MethodCall)->Unit(benchmark::kMillisecond);

std::vector<CInstance*>& Instances() {
    static std::vector<CInstance*> instances = [] {
        static std::vector<int64_t> storage(kInstances);
        std::vector<CInstance*> list;
        for (int64_t& slot : storage) list.push_back(reinterpret_cast<CInstance*>(&slot));
        return list;
    }();
    return instances;
}

void BM_VectorWalk(benchmark::State& state) {
    std::vector<CInstance*>& instances = Instances();
    int64_t visits = 0;
    for (auto _ : state) {
        CInstance* self = nullptr;
        for (CInstance* instance : instances) {
            self = instance;
            benchmark::DoNotOptimize(self);
            ++visits;
        }
    }
    state.SetItemsProcessed(visits);
}
BENCHMARK(BM_VectorWalk);

void BM_WithAll(benchmark::State& state) {
    MemoryManager_Init();
    Instances();
    // The room's side as the instances will do it: the flag test inline, one pass over the list.
    Room_GetActiveInstanceCount = [] { return kInstances; };
    Room_CollectActiveInstances = [](CInstance** out, int32_t capacity) {
        int32_t written = 0;
        for (CInstance* instance : Instances()) {
            if (written < capacity && (*reinterpret_cast<const int64_t*>(instance) & 3) == 0)
                out[written++] = instance;
        }
        return written;
    };
    const RValue all = RValue_Real(-3);
    int64_t visits = 0;
    for (auto _ : state) {
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        WithIterator it;
        if (WithIterator_Begin(&it, &self, &other, &all) > 0) {
            do {
                benchmark::DoNotOptimize(self);
                ++visits;
            } while (WithIterator_Next(&it, &self));
        }
        WithIterator_End(&it, &self, &other);
    }
    state.SetItemsProcessed(visits);
}
BENCHMARK(BM_WithAll);

}  // namespace
