// tessel-pack's writer packing a large texture chunk: the cost of building a game file.
#include <benchmark/benchmark.h>

#include "pack/game_data_writer.h"

static void BM_PackTextureChunk(benchmark::State& state) {
    const std::vector<uint8_t> texture(10 * 1024 * 1024, 0x5a);
    for (auto _ : state) {
        pack::GameDataWriter writer;
        pack::ChunkBuilder& c = writer.AddChunk("TXTR");
        c.U32(1);
        c.Ref("texture0");
        c.Label("texture0");
        c.Bytes(texture.data(), texture.size());
        std::vector<uint8_t> file = writer.Build();
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(texture.size()));
}
BENCHMARK(BM_PackTextureChunk)->Unit(benchmark::kMillisecond);
