// GIF recording of a 640 x 480 surface, the game's every-step path: one quantised frame split
// into read-back, quantiser (learn + index), per-pixel search and the hand-off to giflib, against
// the 16.67 ms frame budget; the fixed-palette frame, whole and split; giflib's own
// GifQuantizeBuffer on the same pixels as a yardstick; resident memory after 600 recorded frames
// against the finished file; and screen_save of a 1280 x 720 application surface, the one-off
// hitch of a screenshot. The game's own case: its 256 x 224 application surface every step
// (target 4 ms, a quarter of the frame), resident memory at the 1200-frame bound against the
// finished file, and the save of a full recording, the hitch when G or the bound ends it.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/save_area.h"
#include "data/buffer_table.h"
#include "data/data_install.h"
#include "draw/surface_builtins.h"
#include "gfx/gif_writer.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_core.h"
#include "gfx/screen_read.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"
#include "platform/linux_window.h"
#include "room/window_mapping.h"

namespace {

using Clock = std::chrono::steady_clock;

// The test picture in BenchWorld places its disc with literal numbers (centre 320, 240), so a new
// size here does not move it. The game size has to stay within this one, because GameSurface
// copies its rows out of the larger picture.
constexpr int kWidth = 640, kHeight = 480;
constexpr int kScreenWidth = 1280, kScreenHeight = 720;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kGameWidth = 256, kGameHeight = 224, kGameFrames = 1200;
constexpr double kGameTargetMs = 4.0;

// Gives fractional milliseconds. The clock is monotonic, so a change of the system time during a
// run cannot distort a sum.
double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A window with the graphics core started, a save area in a temporary HOME, and a surface that
// looks like a game frame: a dark gradient, bands of colour and noise.
struct BenchWorld {
    // Set as the last step of the constructor, so an early return leaves it false and the
    // benchmarks skip themselves instead of using a half-built world.
    bool ok = false;
    int32_t surface = -1;
    // One word per pixel, 0xAABBGGRR, which lies in memory as R, G, B, A on a little-endian
    // machine. Kept after the upload because GameSurface and GiflibQuantizeBuffer read it again.
    std::vector<uint32_t> pixels;

    BenchWorld() {
        // A writable array, since mkdtemp replaces the X's in place. setenv makes its own copy, so
        // the array may go away when the constructor returns.
        char home[] = "/tmp/bench-gif-XXXXXX";
        if (!mkdtemp(home)) return;
        setenv("HOME", home, 1);
        Game_SetDisplayName("BenchGif");
        // As start-up does: the recordings are buffers.
        Data_InstallHooks();
        CreateDesktopWindow(kScreenWidth, kScreenHeight);
        if (!Window_GetDisplay() || !GR_D3D_Init(nullptr, kScreenWidth, kScreenHeight, 0)) return;
        pixels.resize(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // The unsigned products wrap, and the shift keeps the top five bits, so noise runs
                // from 0 to 31 and is the same in each run. In the background it moves blue
                // between 60 and 91.
                const uint32_t noise =
                    (static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u) >> 27;
                uint32_t r = static_cast<uint32_t>(x * 60 / kWidth),
                         g = static_cast<uint32_t>(y * 40 / kHeight), b = 60 + noise;
                // Cells of 80 x 60 pixels whose column and row add up to a multiple of five form
                // diagonal bands. For x = 80, y = 240 the sum is 1 + 4 = 5, so the pixel is in a
                // band. The disc test comes after this one and therefore paints over the bands.
                if ((x / 80 + y / 60) % 5 == 0) r = 230, g = 40 + noise, b = 90;
                if ((x - 320) * (x - 320) + (y - 240) * (y - 240) < 60 * 60) r = 250, g = 220, b = 120;
                // Pixel (0, 0) has noise 0 and lies in a band, so r = 230, g = 40, b = 90 and the
                // word is 0xFF5A28E6. Alpha is 255 throughout.
                pixels[static_cast<size_t>(y) * kWidth + x] = 0xFF000000u | b << 16 | g << 8 | r;
            }
        surface = Surface_Create(kWidth, kHeight, -1);
        if (surface < 0) return;
        WriteTexturePixels(reinterpret_cast<const uint8_t*>(pixels.data()), Texture(), 0, 0, kWidth, kHeight);
        ok = true;
    }
    // Looks the texture up anew on each call; valid once ok is true, as surface is -1 until then.
    GLTexture* Texture() const { return Texture_GetGLTexture(Surface_GetTexture(surface)); }

    // The game's screen: the top-left 256 x 224 of the same picture, made on first use.
    int32_t GameSurface() {
        // The surface is cached, and a world that failed to start gives -1 here. Callers therefore
        // need just the one test for a negative id and do not look at ok.
        if (gameSurface >= 0 || !ok) return gameSurface;
        gameSurface = Surface_Create(kGameWidth, kGameHeight, -1);
        if (gameSurface < 0) return -1;
        std::vector<uint32_t> part(static_cast<size_t>(kGameWidth) * kGameHeight);
        // Copied row by row because the rows differ in length: 640 words in the source, 256 in the
        // part. The disc begins at x = 261, so this crop holds gradient, bands and noise but no
        // disc.
        for (int y = 0; y < kGameHeight; ++y)
            std::memcpy(&part[static_cast<size_t>(y) * kGameWidth], &pixels[static_cast<size_t>(y) * kWidth],
                        kGameWidth * sizeof(uint32_t));
        WriteTexturePixels(reinterpret_cast<const uint8_t*>(part.data()),
                           Texture_GetGLTexture(Surface_GetTexture(gameSurface)), 0, 0, kGameWidth,
                           kGameHeight);
        return gameSurface;
    }
    int32_t gameSurface = -1;
};

// Built on the first call, so registering the benchmarks opens no window. The one world is shared
// by the benchmarks that follow, and a failed start is not tried again.
BenchWorld& World() {
    static BenchWorld world;
    return world;
}

// Calls a builtin directly, without the dispatcher. The text, if given, becomes the first argument
// and the numbers follow as reals; argc counts just these, while the eight spare slots stay
// undefined and leave room for the text. The arguments are freed here, but the result is handed on
// as it is, so a buffer id in it is the caller's to free. Building the arguments is part of what
// the callers time.
RValue Call(BuiltinHandler handler, std::vector<double> numbers, const char* text = nullptr) {
    std::vector<RValue> args(numbers.size() + 8, RValue_Undefined());
    size_t i = 0;
    if (text) RValue_InitString(&args[i++], text);
    for (double n : numbers) args[i++] = RValue_Real(n);
    RValue result = RValue_Undefined();
    handler(result, nullptr, nullptr, static_cast<int>(i), args.data());
    for (RValue& v : args) RValue_Free(&v);
    return result;
}

int32_t OpenRecording() {
    return static_cast<int32_t>(Call(F_GifOpen, {kWidth, kHeight}).real);
}

// Turns the recording into a buffer and frees that buffer at once, so a finished benchmark does
// not leave the file's bytes behind. Callers run it after their timed loop.
void FinishRecording(int32_t gif) {
    const RValue buffer = Call(F_GifSaveBuffer, {static_cast<double>(gif)});
    Buffer_Free(static_cast<int32_t>(buffer.real));
}

// gif_add_surface as a script calls it, quantised or with the fixed palette.
void AddSurface(benchmark::State& state) {
    BenchWorld& world = World();
    if (!world.ok) {
        state.SkipWithError("no X display or graphics");
        return;
    }
    const bool quantise = state.range(0) != 0;
    const int32_t gif = OpenRecording();
    double total = 0;
    // The iterations append to one recording, so opening and finishing it stay out of the
    // per-frame time.
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Call(F_GifAddSurface,
             {static_cast<double>(gif), static_cast<double>(world.surface), 3, 0, 0, quantise ? 1.0 : 0.0});
        total += MsSince(start);
    }
    FinishRecording(gif);
    // The mean over the iterations. A mean of 5 ms gives a share of 5 / 16.67 = 0.3 of the frame.
    const double ms = total / static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["share_of_frame"] = ms / kFrameMs;
}
BENCHMARK(AddSurface)->ArgName("quantise")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The quantised frame step by step, with the same routines gif_add_surface runs.
void QuantisedFrameSplit(benchmark::State& state) {
    BenchWorld& world = World();
    if (!world.ok) {
        state.SkipWithError("no X display or graphics");
        return;
    }
    const int32_t gif = OpenRecording();
    const size_t count = static_cast<size_t>(kWidth) * kHeight;
    GifFrameImage frame;
    // GifWriter_BuildFrame is bypassed here so that its stages can be timed apart, which means
    // size and raster must be set by hand. The raster takes one palette index per pixel, 307,200
    // bytes, and is overwritten by each iteration.
    frame.width = kWidth;
    frame.height = kHeight;
    frame.raster = static_cast<uint8_t*>(MemoryManager::Alloc(count, __FILE__, __LINE__, false));
    std::vector<uint32_t> words(count);
    // One state serves the whole run; NeuQuant_Setup prepares it again for each frame.
    NeuQuantState* quantiser = new NeuQuantState;
    double readBack = 0, learn = 0, search = 0, handOff = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        uint8_t* pixels = ReadSurfacePixels(world.Texture(), 0, 0, kWidth, kHeight);
        readBack += MsSince(start);

        start = Clock::now();
        // The quantiser takes 32-bit words while the read-back gives bytes, four per pixel. The
        // copy counts towards quantiser_ms, as does filling the colour table below.
        std::memcpy(words.data(), pixels, count * 4);
        // The order matters: Setup takes in the pixels, Learn trains on them, Fix makes the final
        // colours from the trained values, and BuildIndex prepares the lookup that
        // GifWriter_MapPixels relies on.
        NeuQuant_Setup(quantiser, words.data(), static_cast<int64_t>(count));
        NeuQuant_Learn(quantiser);
        NeuQuant_Fix(quantiser);
        NeuQuant_BuildIndex(quantiser);
        // The quantiser keeps a colour's components in the opposite order to the GIF table, so
        // column 2 goes first and column 0 last.
        for (int i = 0; i < 256; ++i)
            frame.table[i] = {static_cast<uint8_t>(quantiser->colourMap[i][2]),
                              static_cast<uint8_t>(quantiser->colourMap[i][1]),
                              static_cast<uint8_t>(quantiser->colourMap[i][0])};
        learn += MsSince(start);

        start = Clock::now();
        // Reads the index and colours left by the previous step and fills frame.raster, so it must
        // come after BuildIndex and before the frame is appended.
        GifWriter_MapPixels(quantiser, words.data(), count, frame.raster);
        search += MsSince(start);

        start = Clock::now();
        GifWriter_AppendFrame(gif, frame, 3);
        handOff += MsSince(start);
        // The read-back buffer belongs to the loop and is freed outside the four timed spans. The
        // benchmark's own time per iteration is therefore a little above total_ms.
        MemoryManager::Free(pixels);
    }
    delete quantiser;
    FinishRecording(gif);
    const double n = static_cast<double>(state.iterations());
    state.counters["read_back_ms"] = readBack / n;
    state.counters["quantiser_ms"] = learn / n;
    state.counters["search_ms"] = search / n;
    // The sum to set against GiflibQuantizeBuffer, which picks the palette and maps the pixels in
    // one call.
    state.counters["quantiser_and_search_ms"] = (learn + search) / n;
    state.counters["giflib_ms"] = handOff / n;
    state.counters["total_ms"] = (readBack + learn + search + handOff) / n;
}
BENCHMARK(QuantisedFrameSplit)->Unit(benchmark::kMillisecond);

// The fixed-palette frame step by step: read-back, the palette mapping, and giflib's compression,
// which the mapping cannot shorten.
void FixedFrameSplit(benchmark::State& state) {
    BenchWorld& world = World();
    if (!world.ok) {
        state.SkipWithError("no X display or graphics");
        return;
    }
    const int32_t gif = OpenRecording();
    GifFrameImage frame;
    double readBack = 0, mapping = 0, handOff = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        uint8_t* pixels = ReadSurfacePixels(world.Texture(), 0, 0, kWidth, kHeight);
        readBack += MsSince(start);

        start = Clock::now();
        // Source and frame have the same size and the offset is 0, 0, so the surface covers the
        // frame completely. The false selects the fixed palette, so no learning happens in this
        // span.
        GifWriter_BuildFrame(&frame, kWidth, kHeight, pixels, kWidth, kHeight, 0, 0, false, 0);
        mapping += MsSince(start);

        start = Clock::now();
        GifWriter_AppendFrame(gif, frame, 3);
        handOff += MsSince(start);
        MemoryManager::Free(pixels);
    }
    FinishRecording(gif);
    const double n = static_cast<double>(state.iterations());
    state.counters["read_back_ms"] = readBack / n;
    state.counters["mapping_ms"] = mapping / n;
    state.counters["giflib_ms"] = handOff / n;
    state.counters["total_ms"] = (readBack + mapping + handOff) / n;
}
BENCHMARK(FixedFrameSplit)->Unit(benchmark::kMillisecond);

// giflib's own quantiser on the same pixels, as a yardstick.
void GiflibQuantizeBuffer(benchmark::State& state) {
    BenchWorld& world = World();
    if (!world.ok) {
        state.SkipWithError("no X display or graphics");
        return;
    }
    // giflib wants separate red, green and blue planes. They are split from the kept picture
    // before the loop, so neither the split nor a read-back is in the time.
    const size_t count = world.pixels.size();
    std::vector<GifByteType> red(count), green(count), blue(count), out(count);
    for (size_t i = 0; i < count; ++i) {
        red[i] = world.pixels[i] & 0xFF;
        green[i] = (world.pixels[i] >> 8) & 0xFF;
        blue[i] = (world.pixels[i] >> 16) & 0xFF;
    }
    GifColorType map[256];
    for (auto _ : state) {
        // Set again on each pass because giflib writes the number of colours it used back into it;
        // a smaller value would otherwise limit the next pass.
        int size = 256;
        GifQuantizeBuffer(kWidth, kHeight, &size, red.data(), green.data(), blue.data(), out.data(), map);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(GiflibQuantizeBuffer)->Unit(benchmark::kMillisecond);

// The second field of statm is the resident size in pages, so 5,000 pages of 4,096 bytes give
// 20.48 MB. If the file cannot be opened or parsed the result is 0.
long ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// 600 quantised frames (ten seconds of play): memory grows with the compressed file only.
void RecordingMemory(benchmark::State& state) {
    BenchWorld& world = World();
    if (!world.ok) {
        state.SkipWithError("no X display or graphics");
        return;
    }
    for (auto _ : state) {
        const long before = ResidentBytes();
        const int32_t gif = OpenRecording();
        for (int f = 0; f < 600; ++f)
            Call(F_GifAddSurface, {static_cast<double>(gif), static_cast<double>(world.surface), 3});
        // Read before the save, so the buffer made by gif_save_buffer does not count as growth of
        // the recording.
        const long after = ResidentBytes();
        const RValue buffer = Call(F_GifSaveBuffer, {static_cast<double>(gif)});
        const IBuffer* b = Buffer_Get(static_cast<int32_t>(buffer.real));
        state.counters["resident_growth_MB"] = static_cast<double>(after - before) / 1e6;
        // The size has to be taken before Buffer_Free below; an id without a buffer reports 0.
        state.counters["file_MB"] = b ? b->used_size / 1e6 : 0;
        // What the indices alone would take at one byte per pixel: 600 x 640 x 480 = 184.32 MB,
        // the figure to hold the measured growth against.
        state.counters["raster_if_kept_MB"] = 600.0 * kWidth * kHeight / 1e6;
        Buffer_Free(static_cast<int32_t>(buffer.real));
    }
}
BENCHMARK(RecordingMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The game's Step while recording: gif_add_surface(gif, application_surface, 2) on 256 x 224.
void GameAddSurface(benchmark::State& state) {
    BenchWorld& world = World();
    const int32_t surface = world.GameSurface();
    if (surface < 0) {
        state.SkipWithError("no X display or graphics");
        return;
    }
    // Opened directly because OpenRecording is tied to 640 x 480.
    const int32_t gif = static_cast<int32_t>(Call(F_GifOpen, {kGameWidth, kGameHeight}).real);
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Call(F_GifAddSurface, {static_cast<double>(gif), static_cast<double>(surface), 2});
        total += MsSince(start);
    }
    FinishRecording(gif);
    const double ms = total / static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = ms;
    // A mean of 3 ms shows as 0.75 of the target and 0.18 of the frame; above 1 the target is
    // missed.
    state.counters["share_of_target"] = ms / kGameTargetMs;
    state.counters["share_of_frame"] = ms / kFrameMs;
}
BENCHMARK(GameAddSurface)->Unit(benchmark::kMillisecond);

// A recording the player forgot: 1200 frames, the bound, then gif_save as the bound does it.
void GameRecordingAtTheBound(benchmark::State& state) {
    BenchWorld& world = World();
    const int32_t surface = world.GameSurface();
    if (surface < 0) {
        state.SkipWithError("no X display or graphics");
        return;
    }
    for (auto _ : state) {
        const long before = ResidentBytes();
        const int32_t gif = static_cast<int32_t>(Call(F_GifOpen, {kGameWidth, kGameHeight}).real);
        for (int f = 0; f < kGameFrames; ++f)
            Call(F_GifAddSurface, {static_cast<double>(gif), static_cast<double>(surface), 2});
        const long after = ResidentBytes();
        const Clock::time_point start = Clock::now();
        // Built by hand because gif_save takes the recording first and the file name second, while
        // Call puts its text in front of the numbers.
        RValue args[2] = {RValue_Real(gif), RValue_Undefined()};
        RValue_InitString(&args[1], "bench_game.gif");
        RValue result = RValue_Undefined();
        F_GifSave(result, nullptr, nullptr, 2, args);
        state.counters["save_ms"] = MsSince(start);
        RValue_Free(&args[1]);
        char path[LoadSave_PathBufferSize];
        // Zeroed first, so file_MB is 0 when the path cannot be formed or stat finds no file.
        struct stat info = {};
        if (LoadSave_GetSaveFilePath(path, "bench_game.gif") == 0) stat(path, &info);
        state.counters["resident_growth_MB"] = static_cast<double>(after - before) / 1e6;
        state.counters["file_MB"] = static_cast<double>(info.st_size) / 1e6;
        // 1200 x 256 x 224 bytes, or 68.8 MB.
        state.counters["raster_if_kept_MB"] = double{kGameFrames} * kGameWidth * kGameHeight / 1e6;
    }
}
BENCHMARK(GameRecordingAtTheBound)->Iterations(1)->Unit(benchmark::kMillisecond);

// screen_save of the whole 1280 x 720 window: read-back and PNG encoding.
void ScreenSave(benchmark::State& state) {
    BenchWorld& world = World();
    if (!world.ok) {
        state.SkipWithError("no X display or graphics");
        return;
    }
    // Stretches the picture by 2 across and 1.5 down to fill the window before timing begins, so
    // the encoder gets bands and noise to compress.
    for (int i = 0; i < 2; ++i)
        Surface_DrawStretched(world.surface, 0xFFFFFF, 0, 0, kScreenWidth, kScreenHeight, 1);
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // No numbers, so the file name is the sole argument. The name is the same on each pass.
        Call(F_ScreenSave, {}, "bench_screen.png");
        total += MsSince(start);
    }
    state.counters["ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(ScreenSave)->Unit(benchmark::kMillisecond);

}  // namespace
