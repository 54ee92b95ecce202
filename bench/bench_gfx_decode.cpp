// Decode rate of a 2048 x 2048 RGBA texture page as PNG, "fioq" and "2zoq", against libpng's own
// simplified reader (the PNG target) and a memcpy of the output (the ceiling). The decoders and
// the libpng reader each allocate the image they return and free it, as a game's load does.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/image_decode.h"
#include "pack/chunk_writers.h"
#include "pack/texture_page_writers.h"

namespace {

constexpr int kSize = 2048;
constexpr size_t kBytes = static_cast<size_t>(kSize) * kSize * 4;

// A page with flat areas, gradients and noise, like packed sprites.
const std::vector<uint8_t>& PagePixels() {
    static const std::vector<uint8_t> rgba = [] {
        std::vector<uint8_t> out(kBytes);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                uint8_t* p = &out[(static_cast<size_t>(y) * kSize + x) * 4];
                const int cell = (x / 128 + y / 128) % 3;
                const uint32_t noise = static_cast<uint32_t>(x * 73856093u ^ y * 19349663u);
                p[0] = cell == 0 ? 0 : static_cast<uint8_t>(x);
                p[1] = cell == 1 ? static_cast<uint8_t>(y) : 40;
                p[2] = cell == 2 ? static_cast<uint8_t>(noise >> 8) : 200;
                p[3] = cell == 0 ? 0 : 255;
            }
        }
        return out;
    }();
    return rgba;
}

const std::vector<uint8_t>& PngPage() {
    static const std::vector<uint8_t> page = pack::EncodePng(kSize, kSize, PagePixels());
    return page;
}

void Report(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_PngDecode(benchmark::State& state) {
    const std::vector<uint8_t>& page = PngPage();
    for (auto _ : state) {
        int w = 0, h = 0;
        uint32_t* pixels = PNG_Decode(page.data(), page.size(), &w, &h, false);
        benchmark::DoNotOptimize(pixels);
        PNG_Free(pixels);
    }
    Report(state);
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

// Like PNG_Decode, each image gets an output buffer of its own, freed after it.
void BM_PngSimplifiedApi(benchmark::State& state) {
    const std::vector<uint8_t>& page = PngPage();
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, page.data(), page.size());
        image.format = PNG_FORMAT_RGBA;
        auto* out = static_cast<uint8_t*>(std::malloc(PNG_IMAGE_SIZE(image)));
        png_image_finish_read(&image, nullptr, out, 0, nullptr);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    Report(state);
}
BENCHMARK(BM_PngSimplifiedApi)->Unit(benchmark::kMillisecond);

void BM_QoiDecode(benchmark::State& state) {
    static const std::vector<uint8_t> page = pack::EncodeQoiPage(kSize, kSize, PagePixels());
    for (auto _ : state) {
        int w = 0, h = 0;
        uint32_t* pixels = QOIF_Decode(page.data(), page.size(), &w, &h);
        benchmark::DoNotOptimize(pixels);
        QOIF_Free(pixels);
    }
    Report(state);
}
BENCHMARK(BM_QoiDecode)->Unit(benchmark::kMillisecond);

void BM_PackedQoiDecode(benchmark::State& state) {
    static const std::vector<uint8_t> page = pack::EncodePackedQoiPage(kSize, kSize, PagePixels());
    for (auto _ : state) {
        int w = 0, h = 0;
        uint32_t* pixels = QOIF_Decode(page.data(), page.size(), &w, &h);
        benchmark::DoNotOptimize(pixels);
        QOIF_Free(pixels);
    }
    Report(state);
}
BENCHMARK(BM_PackedQoiDecode)->Unit(benchmark::kMillisecond);

void BM_MemcpyOutput(benchmark::State& state) {
    const std::vector<uint8_t>& src = PagePixels();
    std::vector<uint8_t> dst(kBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kBytes);
        benchmark::DoNotOptimize(dst.data());
    }
    Report(state);
}
BENCHMARK(BM_MemcpyOutput)->Unit(benchmark::kMillisecond);

}  // namespace
