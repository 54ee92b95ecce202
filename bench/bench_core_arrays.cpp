// Array element stores and reads on an owned array of 10^4 numbers against std::vector<RValue>;
// the first write from another owner (one clone) against memcpy of the same bytes; 10^5 appends
// at the length against push_back; a write barrier between objects of one generation against a
// plain pointer store ("remembered" counts remembered-set entries added, which must stay 0).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/array.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"

namespace {

constexpr int kElements = 10000;
constexpr int kAppends = 100000;

RValue OwnedArray() {
    MemoryManager_Init();
    CurrentArrayOwner = 1;
    RValue a = RValue_Undefined();
    const RValue zero = RValue_Real(0);
    Array_SetElement(&a, &zero, nullptr, kElements - 1);
    return a;
}

void BM_VectorStore(benchmark::State& state) {
    std::vector<RValue> v(kElements, RValue_Real(0));
    for (auto _ : state) {
        for (int i = 0; i < kElements; ++i) v[i] = RValue_Real(i);
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VectorStore)->Unit(benchmark::kMicrosecond);

void BM_ArraySetElement(benchmark::State& state) {
    RValue a = OwnedArray();
    for (auto _ : state) {
        for (int i = 0; i < kElements; ++i) {
            const RValue n = RValue_Real(i);
            Array_SetElement(&a, &n, nullptr, i);
        }
        benchmark::DoNotOptimize(a.arr->m_items);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ArraySetElement)->Unit(benchmark::kMicrosecond);

void BM_EnsureWritableArray(benchmark::State& state) {
    RValue a = OwnedArray();
    for (auto _ : state) {
        for (int i = 0; i < kElements; ++i) *RValue_EnsureWritableArray(&a, i) = RValue_Real(i);
        benchmark::DoNotOptimize(a.arr->m_items);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EnsureWritableArray)->Unit(benchmark::kMicrosecond);

void BM_VectorRead(benchmark::State& state) {
    std::vector<RValue> v(kElements, RValue_Real(1));
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kElements; ++i) {
            RValue r = v[i];
            sum += r.real;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_VectorRead)->Unit(benchmark::kMicrosecond);

void BM_ArrayGetElementRef(benchmark::State& state) {
    RValue a = OwnedArray();
    RValue r = RValue_Undefined();
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kElements; ++i) {
            Array_GetElementRef(&r, &a, nullptr, i, false, false);
            sum += r.real;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ArrayGetElementRef)->Unit(benchmark::kMicrosecond);

void BM_Memcpy160K(benchmark::State& state) {
    std::vector<RValue> source(kElements, RValue_Real(1)), target(kElements);
    for (auto _ : state) {
        std::memcpy(static_cast<void*>(target.data()), source.data(), sizeof(RValue) * kElements);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy160K)->Unit(benchmark::kMicrosecond);

void BM_FirstWriteFromAnotherOwner(benchmark::State& state) {
    RValue a = OwnedArray();
    const RValue nine = RValue_Real(9);
    for (auto _ : state) {
        CurrentArrayOwner = 1;
        RValue b;
        RValue_CopyConstruct(&b, &a);
        CurrentArrayOwner = 2;
        Array_SetElement(&b, &nine, nullptr, 0);  // one clone of 10^4 numbers
        benchmark::DoNotOptimize(b.arr);
        state.PauseTiming();
        RValue_Free(&b);
        HbObjectBase::FreeObject(b.arr, true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstWriteFromAnotherOwner)->Unit(benchmark::kMicrosecond);

void BM_VectorPushBack(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<RValue> v;
        for (int i = 0; i < kAppends; ++i) v.push_back(RValue_Real(i));
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_VectorPushBack)->Unit(benchmark::kMicrosecond);

void BM_ArrayAppend(benchmark::State& state) {
    MemoryManager_Init();
    CurrentArrayOwner = 1;
    for (auto _ : state) {
        RValue a = RValue_Undefined();
        for (int i = 0; i < kAppends; ++i) {
            const RValue n = RValue_Real(i);
            Array_SetElement(&a, &n, nullptr, i);
        }
        benchmark::DoNotOptimize(a.arr->m_items);
        state.PauseTiming();
        HbObjectBase::FreeObject(a.arr, true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ArrayAppend)->Unit(benchmark::kMicrosecond);

constexpr int kStores = 100000;

uint32_t RememberedEntries() {
    uint32_t n = 0;
    for (int g = 0; g < kGCGenerations; ++g) n += GC_GetGeneration(g)->rememberedSet->Count();
    return n;
}

void BM_PlainPointerStore(benchmark::State& state) {
    std::vector<HbObjectBase*> slots(kStores);
    HbObjectBase target(0, kValueUnset);
    for (auto _ : state) {
        for (int i = 0; i < kStores; ++i) slots[i] = &target;
        benchmark::DoNotOptimize(slots.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainPointerStore)->Unit(benchmark::kMicrosecond);

void BM_WriteBarrierSameGeneration(benchmark::State& state) {
    std::vector<HbObjectBase*> slots(kStores);
    HbObjectBase container(0, kValueUnset), target(0, kValueUnset);
    const uint32_t before = RememberedEntries();
    for (auto _ : state) {
        for (int i = 0; i < kStores; ++i) {
            slots[i] = &target;
            GC_WriteBarrier(&container, &target);
        }
        benchmark::DoNotOptimize(slots.data());
        benchmark::ClobberMemory();
    }
    state.counters["remembered"] = RememberedEntries() - before;
}
BENCHMARK(BM_WriteBarrierSameGeneration)->Unit(benchmark::kMicrosecond);

}  // namespace
