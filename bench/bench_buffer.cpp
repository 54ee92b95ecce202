// IBuffer::Write then IBuffer::Read of 10^6 typed values (u8, s32, f32, f64) with alignment 1 and 4
// against a loop that memcpys each value at the same offsets; WriteBytes and ReadBytes of 1 MiB and
// 64 MiB against memcpy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/buffer.h"

namespace {

constexpr int kValues = 1000000;

void TypedWriteRead(benchmark::State& state) {
    const auto type = static_cast<int32_t>(state.range(0));
    const auto alignment = static_cast<int32_t>(state.range(1));
    const int32_t step = std::max(Buffer_SizeOf(type), alignment);
    Buffer_Standard buffer(step * kValues, kBufferKindFixed, alignment);
    RValue out = RValue_Real(0);
    for (auto _ : state) {
        buffer.Seek(0, 0);
        for (int i = 0; i < kValues; ++i) buffer.Write(type, RValue_Real(i & 0x7F));
        buffer.Seek(0, 0);
        for (int i = 0; i < kValues; ++i) buffer.Read(type, &out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

template <typename T>
void PlainWriteRead(benchmark::State& state) {
    const auto alignment = static_cast<size_t>(state.range(0));
    const size_t step = std::max(sizeof(T), alignment);
    std::vector<unsigned char> bytes(step * kValues);
    T sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kValues; ++i) {
            const T v = static_cast<T>(i & 0x7F);
            std::memcpy(bytes.data() + i * step, &v, sizeof v);
        }
        benchmark::ClobberMemory();
        for (int i = 0; i < kValues; ++i) {
            T v;
            std::memcpy(&v, bytes.data() + i * step, sizeof v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void Bytes(benchmark::State& state) {
    const auto length = static_cast<int32_t>(state.range(0));
    Buffer_Standard buffer(length, kBufferKindFixed, 1);
    std::vector<unsigned char> source(static_cast<size_t>(length), 7);
    std::vector<unsigned char> back(static_cast<size_t>(length));
    for (auto _ : state) {
        buffer.Seek(0, 0);
        buffer.WriteBytes(source.data(), 1, length);
        buffer.Seek(0, 0);
        buffer.ReadBytes(back.data(), 1, length);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{length} * 2);
}

void MemcpyBytes(benchmark::State& state) {
    const auto length = static_cast<size_t>(state.range(0));
    std::vector<unsigned char> block(length), source(length, 7), back(length);
    for (auto _ : state) {
        std::memcpy(block.data(), source.data(), length);
        benchmark::ClobberMemory();
        std::memcpy(back.data(), block.data(), length);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(length) * 2);
}

}  // namespace

BENCHMARK(TypedWriteRead)->ArgsProduct({{kBufferU8, kBufferS32, kBufferF32, kBufferF64}, {1, 4}});
BENCHMARK(PlainWriteRead<unsigned char>)->Arg(1)->Arg(4);
BENCHMARK(PlainWriteRead<int32_t>)->Arg(1)->Arg(4);
BENCHMARK(PlainWriteRead<float>)->Arg(1)->Arg(4);
BENCHMARK(PlainWriteRead<double>)->Arg(1)->Arg(4);
BENCHMARK(Bytes)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(MemcpyBytes)->Arg(1 << 20)->Arg(64 << 20);
