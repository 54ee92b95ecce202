// The argument readers of built-ins against reading the payload straight from an RValue array:
// Arg_GetReal, Arg_GetInt32 and Arg_GetBool of number arguments and Arg_GetString of a string
// argument, 10^7 reads each. Every read is stored, as a built-in uses what it reads, so no loop
// measures an accumulator's latency instead of the read. Each run reports "allocs", the memory
// manager's handed-out blocks per iteration (0: the readers allocate nothing).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_allocations.h"
#include "core/arg_access.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"

namespace {

constexpr int kReads = 10000000;
constexpr int kArgs = 4096;  // a power of two, so the index wraps with a mask

std::vector<RValue> Numbers() {
    MemoryManager_Init();
    std::vector<RValue> args(kArgs);
    for (int i = 0; i < kArgs; ++i) args[i] = RValue_Real(i * 0.25 - 300.0);
    return args;
}

struct Strings {
    Strings() : args(kArgs) {
        MemoryManager_Init();
        for (RValue& arg : args) {
            arg.flags = 0;
            RValue_InitString(&arg, "argument text");
        }
    }
    ~Strings() {
        for (RValue& arg : args) RValue_Free(&arg);
    }
    std::vector<RValue> args;
};

void BM_DirectReal(benchmark::State& state) {
    const std::vector<RValue> args = Numbers();
    std::vector<double> out(kArgs);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) out[i & (kArgs - 1)] = args[i & (kArgs - 1)].real;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectReal)->Unit(benchmark::kMillisecond);

void BM_ArgGetReal(benchmark::State& state) {
    const std::vector<RValue> args = Numbers();
    std::vector<double> out(kArgs);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) out[i & (kArgs - 1)] = Arg_GetReal(args.data(), i & (kArgs - 1));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ArgGetReal)->Unit(benchmark::kMillisecond);

void BM_ArgGetInt32(benchmark::State& state) {
    const std::vector<RValue> args = Numbers();
    std::vector<int32_t> out(kArgs);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) out[i & (kArgs - 1)] = Arg_GetInt32(args.data(), i & (kArgs - 1));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ArgGetInt32)->Unit(benchmark::kMillisecond);

void BM_ArgGetBool(benchmark::State& state) {
    const std::vector<RValue> args = Numbers();
    std::vector<uint8_t> out(kArgs);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) out[i & (kArgs - 1)] = Arg_GetBool(args.data(), i & (kArgs - 1));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ArgGetBool)->Unit(benchmark::kMillisecond);

void BM_DirectText(benchmark::State& state) {
    Strings strings;
    std::vector<const char*> texts(kArgs);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) texts[i & (kArgs - 1)] = strings.args[i & (kArgs - 1)].str->m_text;
        benchmark::DoNotOptimize(texts.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectText)->Unit(benchmark::kMillisecond);

void BM_ArgGetString(benchmark::State& state) {
    Strings strings;
    std::vector<const char*> texts(kArgs);
    Allocations allocations(state);
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i)
            texts[i & (kArgs - 1)] = Arg_GetString(strings.args.data(), i & (kArgs - 1));
        benchmark::DoNotOptimize(texts.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ArgGetString)->Unit(benchmark::kMillisecond);

}  // namespace
