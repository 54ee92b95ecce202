// tessel-pack's writer packing a large texture chunk: the cost of building a game file. Its peer
// writes the same bytes (the form header, the chunk header, the count, the offset and the
// texture) with plain stdio into memory, the floor any writer of the file stands on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pack/game_data_writer.h"

namespace {

const std::vector<uint8_t>& Texture() {
    static const std::vector<uint8_t> texture(10 * 1024 * 1024, 0x5a);
    return texture;
}

std::vector<uint8_t> PackWithWriter(const std::vector<uint8_t>& texture) {
    pack::GameDataWriter writer;
    pack::ChunkBuilder& c = writer.AddChunk("TXTR");
    c.U32(1);
    c.Ref("texture0");
    c.Label("texture0");
    c.Bytes(texture.data(), texture.size());
    return writer.Build();
}

void PutU32(FILE* out, uint32_t v) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    std::fwrite(bytes, 1, sizeof bytes, out);
}

// The file by hand: "FORM" and its length, "TXTR" and its length, then the payload, whose second
// word is the file offset of the texture (8 + 8 + 8).
void PackWithStdio(const std::vector<uint8_t>& texture, char** data, size_t* size) {
    FILE* out = open_memstream(data, size);
    const uint32_t payload = static_cast<uint32_t>(8 + texture.size());
    std::fwrite("FORM", 1, 4, out);
    PutU32(out, 8 + payload);
    std::fwrite("TXTR", 1, 4, out);
    PutU32(out, payload);
    PutU32(out, 1);
    PutU32(out, 24);
    std::fwrite(texture.data(), 1, texture.size(), out);
    std::fclose(out);
}

void Report(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Texture().size()));
}

void BM_PackTextureChunk(benchmark::State& state) {
    const std::vector<uint8_t>& texture = Texture();
    for (auto _ : state) {
        std::vector<uint8_t> file = PackWithWriter(texture);
        benchmark::DoNotOptimize(file.data());
    }
    Report(state);
}
BENCHMARK(BM_PackTextureChunk)->Unit(benchmark::kMillisecond);

void BM_StdioTextureChunk(benchmark::State& state) {
    const std::vector<uint8_t>& texture = Texture();
    char* data = nullptr;
    size_t size = 0;
    PackWithStdio(texture, &data, &size);
    const std::vector<uint8_t> expected = PackWithWriter(texture);
    const bool same = size == expected.size() && std::memcmp(data, expected.data(), size) == 0;
    std::free(data);
    if (!same) {
        state.SkipWithError("the stdio peer does not write the writer's bytes");
        return;
    }
    for (auto _ : state) {
        PackWithStdio(texture, &data, &size);
        benchmark::DoNotOptimize(data);
        std::free(data);
    }
    Report(state);
}
BENCHMARK(BM_StdioTextureChunk)->Unit(benchmark::kMillisecond);

}  // namespace
