// The animated GIF writer: the quantiser on frames of known content, the fixed palette, and whole
// recordings made from real surfaces, read back with giflib's reader and with ImageMagick.
#include "gfx/gif_writer.h"

#include <gif_lib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/runtime_error.h"
#include "core/save_area.h"
#include "data/buffer_table.h"
#include "data/data_install.h"
#include "gfx/builtin_call.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/image_read_back.h"
#include "gfx/screen_read.h"
#include "support/script_error_catch.h"

namespace {

using gfx_test::CallBuiltin;
using gfx_test::Real;

// Packs a pixel with red in the low byte and alpha fixed at 255: Word(1, 2, 3) is 0xFF030201.
// Channels are not masked, so callers must keep them within 0 to 255 or they spill into their
// neighbours.
uint32_t Word(int red, int green, int blue) {
    return 0xFF000000u | static_cast<uint32_t>(blue) << 16 | static_cast<uint32_t>(green) << 8 |
           static_cast<uint32_t>(red);
}

// Copies the words in host byte order, which on a little-endian machine gives red, green, blue,
// alpha for each pixel.
std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// Sum of the three channel differences: 0 means the same colour, and black against white gives the
// largest value, 765.
int Distance(const GifRGB& c, int red, int green, int blue) {
    return std::abs(c.red - red) + std::abs(c.green - green) + std::abs(c.blue - blue);
}

// Lets a call that would raise a script error run on and return its result for as long as the
// object lives. The previous flag is put back rather than cleared, so nested uses unwind
// correctly.
class SuppressedErrors {
public:
    SuppressedErrors() : was_(g_RuntimeErrorsSuppressed) { g_RuntimeErrorsSuppressed = true; }
    ~SuppressedErrors() { g_RuntimeErrorsSuppressed = was_; }

private:
    bool was_;
};

TEST(GifPalette, FixedPaletteLevelsAndIndices) {
    const int redGreen[8] = {15, 47, 79, 111, 143, 175, 207, 239};
    const int blue[4] = {31, 95, 159, 223};
    const GifRGB* palette = GifWriter_FixedPalette();
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 4; ++b) {
                // Three bits of red, three of green and two of blue make the index, each entry
                // holding a level near the middle of its step: red step 1 covers 32 to 63 and is
                // stored as 47.
                const GifRGB& e = palette[r * 32 + g * 4 + b];
                ASSERT_EQ(e.red, redGreen[r]);
                ASSERT_EQ(e.green, redGreen[g]);
                ASSERT_EQ(e.blue, blue[b]);
                // Each level maps back to its own entry.
                ASSERT_EQ(GifWriter_FixedIndex(e.red, e.green, e.blue), r * 32 + g * 4 + b);
            }
    EXPECT_EQ(GifWriter_FixedIndex(255, 255, 255), 255);
    EXPECT_EQ(GifWriter_FixedIndex(255, 0, 0), 224);
    EXPECT_EQ(GifWriter_FixedIndex(0, 255, 0), 28);
    EXPECT_EQ(GifWriter_FixedIndex(0, 0, 255), 3);
    // Red 31 and blue 63 are the last values of step 0 while green 32 is the first of step 1, so
    // the index is 0 * 32 + 1 * 4 + 0 = 4.
    EXPECT_EQ(GifWriter_FixedIndex(31, 32, 63), 4);
}

TEST(NeuQuant, StartNetworkIsBlackWhiteAndAGreyRamp) {
    std::vector<uint32_t> pixels(600, Word(1, 2, 3));
    NeuQuantState state;
    NeuQuant_Setup(&state, pixels.data(), static_cast<int64_t>(pixels.size()));
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(state.network[c][0], 0.0);
        EXPECT_EQ(state.network[c][1], 255.0);
        EXPECT_EQ(state.network[c][3], 0.0);
        // The ramp starts at neuron 3 and rises by 255 / 253 per neuron, so neuron 129 is 126
        // steps up. Neuron 255 is 252 steps up and stops just short of the white already held by
        // neuron 1.
        EXPECT_DOUBLE_EQ(state.network[c][129], 255.0 * 126 / 253);
        EXPECT_DOUBLE_EQ(state.network[c][255], 255.0 * 252 / 253);
    }
    // The 256 neurons start with equal shares of the wins; one of them is checked as a sample.
    EXPECT_EQ(state.frequency[7], 1.0 / 256);
    EXPECT_EQ(state.bias[7], 0.0);
}

// Frame sizes around the sampling limits: fewer than 30 pixels take no sample, up to 2999 pixels
// decay after every sample, larger frames after every hundredth of the samples.
TEST(NeuQuant, AUniformFrameGivesThatColourInNeuronTwoAtEverySize) {
    // These are 525, 1600, 2940 and 10000 pixels, so the third lies just under the 3000 limit and
    // the fourth well above it.
    const int sides[][2] = {{25, 21}, {40, 40}, {60, 49}, {100, 100}};
    for (const auto& side : sides) {
        SCOPED_TRACE(std::to_string(side[0]) + " x " + std::to_string(side[1]));
        std::vector<uint32_t> pixels(static_cast<size_t>(side[0]) * side[1], Word(10, 200, 77));
        NeuQuantState state;
        // The steps depend on each other: Setup fills the start network, Learn trains it, Fix
        // turns it into the integer colourMap, and BuildIndex prepares that map for Search.
        NeuQuant_Setup(&state, pixels.data(), static_cast<int64_t>(pixels.size()));
        NeuQuant_Learn(&state);
        NeuQuant_Fix(&state);
        // Channels in the pixel word's order: blue, green, red.
        EXPECT_EQ(state.colourMap[2][0], 77);
        EXPECT_EQ(state.colourMap[2][1], 200);
        EXPECT_EQ(state.colourMap[2][2], 10);
        NeuQuant_BuildIndex(&state);
        const int found = NeuQuant_Search(&state, 77, 200, 10);
        ASSERT_GE(found, 0);
        // The fourth value of an entry keeps the neuron's number from before the sort, so neuron 2
        // can still be recognised wherever it ended up.
        EXPECT_EQ(state.colourMap[found][3], 2) << "the pixels map to the neuron that holds their colour";
    }
}

TEST(NeuQuant, FramesBelowThirtyPixelsKeepTheStartNetwork) {
    std::vector<uint32_t> pixels(29, Word(90, 40, 250));
    // A frame of 400 pixels already raises the "Gif too small" script error further down, so
    // errors are held back for these 29.
    SuppressedErrors suppressed;
    NeuQuantState state;
    NeuQuant_Setup(&state, pixels.data(), static_cast<int64_t>(pixels.size()));
    NeuQuant_Learn(&state);
    for (int c = 0; c < 3; ++c) {
        // Neuron 2 is the one a first sample would have taken, and neuron 4 is one step up the
        // ramp. Both still hold their start values because 29 / 30 gives no samples.
        EXPECT_EQ(state.network[c][2], 0.0);
        EXPECT_EQ(state.network[c][4], 255.0 / 253);
    }
}

TEST(NeuQuant, LearningFindsTheColoursOfATwoColourFrameAndSearchPicksThem) {
    // 100 x 50 pixels, a red band on top of a blue one: the first sample (pixel 0) is red and
    // takes neuron 2, so blue is learnt by the contest.
    std::vector<uint32_t> pixels(100 * 50);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i < 2500 ? Word(230, 20, 30) : Word(20, 60, 210);
    NeuQuantState state;
    NeuQuant_Setup(&state, pixels.data(), static_cast<int64_t>(pixels.size()));
    NeuQuant_Learn(&state);
    NeuQuant_Fix(&state);
    NeuQuant_BuildIndex(&state);
    // Search relies on this order: it starts at the position the green index gives and walks
    // outwards from there.
    for (int i = 1; i < 256; ++i)
        ASSERT_LE(state.colourMap[i - 1][1], state.colourMap[i][1]) << "sorted by green";

    // Turns a map entry, stored as blue, green, red, into a GifRGB so that Distance can compare
    // it.
    auto entry = [&](int position) {
        return GifRGB{static_cast<uint8_t>(state.colourMap[position][2]),
                      static_cast<uint8_t>(state.colourMap[position][1]),
                      static_cast<uint8_t>(state.colourMap[position][0])};
    };
    // Search takes blue, green, red as well. Red must match exactly because neuron 2 was set from
    // it, whereas blue was approached step by step and may be off by 6 in total.
    EXPECT_EQ(Distance(entry(NeuQuant_Search(&state, 30, 20, 230)), 230, 20, 30), 0);
    EXPECT_LE(Distance(entry(NeuQuant_Search(&state, 210, 60, 20)), 20, 60, 210), 6);

    // Every colour of the map is found again exactly.
    for (int i = 0; i < 256; ++i) {
        const int* c = state.colourMap[i];
        const int found = NeuQuant_Search(&state, c[0], c[1], c[2]);
        // Compares colours and not positions, because two entries may hold the same colour and the
        // search may return either.
        ASSERT_EQ(Distance(entry(found), c[2], c[1], c[0]), 0) << "entry " << i;
    }
}

TEST(GifFrame, QuantisingTwiceGivesTheSameBytes) {
    const int width = 48, height = 32;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // The three moduli differ so that the channels drift apart: pixel 100 becomes red 700 % 256 =
    // 188, green 1300 % 251 = 45 and blue 100 % 97 = 3.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] =
            Word(static_cast<int>(i * 7 % 256), static_cast<int>(i * 13 % 251), static_cast<int>(i % 97));
    const std::vector<uint8_t> bytes = Bytes(pixels);
    GifFrameImage a, b;
    // The arguments are the frame's size, the surface's bytes and size, the x and y offset into
    // the surface, whether to learn a palette, and the background index.
    ASSERT_TRUE(GifWriter_BuildFrame(&a, width, height, bytes.data(), width, height, 0, 0, true, 0));
    ASSERT_TRUE(GifWriter_BuildFrame(&b, width, height, bytes.data(), width, height, 0, 0, true, 0));
    // The raster holds one palette index per pixel, so its length is width * height bytes.
    EXPECT_EQ(std::memcmp(a.raster, b.raster, static_cast<size_t>(width) * height), 0);
    EXPECT_EQ(std::memcmp(a.table, b.table, sizeof a.table), 0);
}

// The 64-bit FNV-1a step: xor a byte in, then multiply by the prime, with overflow wrapping. The
// running hash is a parameter, so the caller supplies the offset basis.
uint64_t Fnv1a(uint64_t hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

// A game-like frame: a dark gradient with noise, bright tiles and a disc.
std::vector<uint32_t> GameLikeFrame(int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The products wrap as unsigned 32-bit values, and the shift by 27 keeps the top five
            // bits, giving noise from 0 to 31 that depends on the position alone. The frames are
            // therefore the same on each run.
            const int noise = static_cast<int>(
                (static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u) >> 27);
            int r = x * 60 / width, g = y * 40 / height, b = 60 + noise;
            // One diagonal in five of the 20 x 15 tiles is painted over the gradient.
            if ((x / 20 + y / 15) % 5 == 0) r = 230, g = 40 + noise, b = 90;
            const int dx = x - width / 2, dy = y - height / 2;
            // Drawn last, so the disc covers tiles too. Its radius is a quarter of the height: at
            // 160 x 120 the limit is 14400 / 16 = 900, a radius of 30. The brightest blue is 120 +
            // 3 * 31 = 213, so the channels stay within a byte.
            if (dx * dx + dy * dy < height * height / 16) r = 250, g = 220 - noise, b = 120 + 3 * noise;
            pixels[static_cast<size_t>(y) * width + x] = Word(r, g, b);
        }
    return pixels;
}

// The palette and every index of known frames, pinned: a faster quantiser must give these bytes.
// The small frame learns with a decay after every sample, the large ones every n / 3000 samples.
TEST(GifFrame, QuantisedFramesKeepTheirPaletteAndIndices) {
    // The sizes give 1920, 19200 and 64000 pixels, which puts one case below the 3000 pixel limit
    // and two above it.
    const struct {
        int width, height;
        uint64_t tableHash, rasterHash;
    } cases[] = {
        {48, 40, 12833117318985221846ull, 9058871425986561209ull},
        {160, 120, 1515630888790585956ull, 334089167434818071ull},
        {320, 200, 1234100720889745127ull, 16239433694295608516ull},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = Bytes(GameLikeFrame(c.width, c.height));
        GifFrameImage frame;
        ASSERT_TRUE(
            GifWriter_BuildFrame(&frame, c.width, c.height, bytes.data(), c.width, c.height, 0, 0, true, 0));
        const uint64_t basis = 0xcbf29ce484222325ull;
        // Table and raster are hashed apart, so a failure tells whether the palette changed or,
        // with the palette intact, the choice of index for a pixel.
        EXPECT_EQ(Fnv1a(basis, frame.table, sizeof frame.table), c.tableHash) << c.width << " x " << c.height;
        EXPECT_EQ(Fnv1a(basis, frame.raster, static_cast<size_t>(c.width) * c.height), c.rasterHash)
            << c.width << " x " << c.height;
    }
}

// The search walks out from the green index both ways, one step up then one down, and keeps the
// first strictly closer entry: the answer for every colour of a 5-bit grid over a learnt map.
TEST(NeuQuant, SearchKeepsTheFirstClosestEntryOfItsWalk) {
    const std::vector<uint32_t> pixels = GameLikeFrame(160, 120);
    NeuQuantState state;
    NeuQuant_Setup(&state, pixels.data(), static_cast<int64_t>(pixels.size()));
    NeuQuant_Learn(&state);
    NeuQuant_Fix(&state);
    NeuQuant_BuildIndex(&state);
    // A plain reference version of the search, without any early exit, to compare the real one
    // against.
    auto walk = [&](int c0, int c1, int c2) {
        // The largest possible distance is 3 * 255 = 765, so starting from 1000 makes the first
        // entry visited a candidate.
        int best = -1, bestDistance = 1000;
        const int start = state.greenIndex[c1];
        // Twice the map size is enough to reach both ends from whatever position the walk starts
        // at.
        for (int step = 0; step < 2 * kNeuQuantNetSize; ++step) {
            // Even steps go up and odd steps go down: from start 100 the order is 100, 99, 101,
            // 98, 102. Positions beyond either end are skipped while the other side continues.
            const int i = step % 2 == 0 ? start + step / 2 : start - 1 - step / 2;
            if (i < 0 || i >= kNeuQuantNetSize) continue;
            const int* e = state.colourMap[i];
            const int distance = std::abs(e[0] - c0) + std::abs(e[1] - c1) + std::abs(e[2] - c2);
            // Strictly closer, so on a tie the entry met earlier in the walk stays. Using <= here
            // would pick a different index among equally distant entries.
            if (distance < bestDistance) bestDistance = distance, best = i;
        }
        return best;
    };
    // Steps of 8 give 32 levels per channel, or 32768 searches.
    for (int c0 = 0; c0 < 256; c0 += 8)
        for (int c1 = 0; c1 < 256; c1 += 8)
            for (int c2 = 0; c2 < 256; c2 += 8)
                ASSERT_EQ(NeuQuant_Search(&state, c0, c1, c2), walk(c0, c1, c2))
                    << c0 << " " << c1 << " " << c2;
}

TEST(GifFrame, ASmallQuantisedFrameIsAScriptErrorAndStillBuiltWhenItReturns) {
    std::vector<uint32_t> pixels(20 * 20, Word(0, 0, 255));
    const std::vector<uint8_t> bytes = Bytes(pixels);
    GifFrameImage frame;
    // ScriptErrorOf gives back the text of the error its callable raised.
    EXPECT_EQ(
        ScriptErrorOf([&] { GifWriter_BuildFrame(&frame, 20, 20, bytes.data(), 20, 20, 0, 0, true, 0); }),
        "Gif too small");

    // Suppression starts after the first call because that call has to raise its error.
    SuppressedErrors suppressed;
    ASSERT_TRUE(GifWriter_BuildFrame(&frame, 20, 20, bytes.data(), 20, 20, 0, 0, true, 0));
    EXPECT_EQ(Distance(frame.table[frame.raster[0]], 0, 0, 255), 0);
    // The fixed palette has no minimum size.
    GifFrameImage fixed;
    EXPECT_EQ(
        ScriptErrorOf([&] { GifWriter_BuildFrame(&fixed, 20, 20, bytes.data(), 20, 20, 0, 0, false, 0); }),
        "");
}

// Every red and green level against many blues, with alpha that must not matter.
TEST(GifFrame, TheFixedPaletteFrameGivesEachPixelItsIndex) {
    const int side = 256;
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * side);
    // Red is x and green is y, so each pairing of the two occurs once. The alpha from Word is
    // masked off and replaced: pixel (1, 1) has blue 7 + 13 = 20 and alpha 1.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels[static_cast<size_t>(y) * side + x] = (Word(x, y, (x * 7 + y * 13) & 0xFF) & 0xFFFFFFu) |
                                                        static_cast<uint32_t>((x * y) & 0xFF) << 24;
    const std::vector<uint8_t> bytes = Bytes(pixels);
    GifFrameImage frame;
    ASSERT_TRUE(GifWriter_BuildFrame(&frame, side, side, bytes.data(), side, side, 0, 0, false, 0));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            ASSERT_EQ(frame.raster[static_cast<size_t>(y) * side + x],
                      GifWriter_FixedIndex(x, y, (x * 7 + y * 13) & 0xFF))
                << x << ", " << y;
}

// Offsets move the surface under the frame; what the surface does not cover keeps the background
// index with the fixed palette and is black when quantised.
TEST(GifFrame, OffsetsAndTheUncoveredRest) {
    // The frame is larger than the surface in both directions. The colour steps stay within a
    // byte: at most 29 * 8 = 232 red and 19 * 12 = 228 green.
    const int sw = 30, sh = 20, fw = 32, fh = 24;
    std::vector<uint32_t> pixels(static_cast<size_t>(sw) * sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) pixels[static_cast<size_t>(y) * sw + x] = Word(x * 8, y * 12, 128);
    const std::vector<uint8_t> bytes = Bytes(pixels);

    GifFrameImage fixed;
    ASSERT_TRUE(GifWriter_BuildFrame(&fixed, fw, fh, bytes.data(), sw, sh, 10, 5, false, 224));
    EXPECT_EQ(fixed.raster[0], GifWriter_FixedIndex(80, 60, 128)) << "frame (0, 0) is surface (10, 5)";
    // Frame (7, 3) is surface (17, 8).
    EXPECT_EQ(fixed.raster[3 * fw + 7], GifWriter_FixedIndex(17 * 8, 8 * 12, 128));
    EXPECT_EQ(fixed.raster[19], GifWriter_FixedIndex(29 * 8, 60, 128)) << "the surface's last column";
    EXPECT_EQ(fixed.raster[20], 224) << "column 20 would be surface column 30";
    EXPECT_EQ(fixed.raster[15 * fw], 224) << "row 15 would be surface row 20";
    EXPECT_EQ(std::memcmp(fixed.table, GifWriter_FixedPalette(), sizeof fixed.table), 0);

    GifFrameImage negative;
    // With offsets of -2 and -1 the uncovered part lies at the left and top. Surface pixel (0, 0)
    // has fixed index 2, so it cannot be mistaken for the background 0.
    ASSERT_TRUE(GifWriter_BuildFrame(&negative, fw, fh, bytes.data(), sw, sh, -2, -1, false, 0));
    EXPECT_EQ(negative.raster[0], 0);
    EXPECT_EQ(negative.raster[1 * fw + 2], GifWriter_FixedIndex(0, 0, 128))
        << "frame (2, 1) is surface (0, 0)";

    GifFrameImage quantised;
    ASSERT_TRUE(GifWriter_BuildFrame(&quantised, fw, fh, bytes.data(), sw, sh, 10, 5, true, 224));
    // The corners at the top right and bottom left read surface column 41 and surface row 28, both
    // outside. They come out black although 224 was passed as the background.
    EXPECT_EQ(Distance(quantised.table[quantised.raster[fw - 1]], 0, 0, 0), 0);
    EXPECT_EQ(Distance(quantised.table[quantised.raster[(fh - 1) * fw]], 0, 0, 0), 0);
}

// Whole recordings on real surfaces, with a save area for gif_save.
class GifRecordingTest : public gfx_test::GraphicsWindowTest {
protected:
    // HOME is pointed at a temporary directory, and a display name is set, so that files written
    // by gif_save land in a place the test can predict and inspect.
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp ends just that function, so it is checked
        // here. home_ then stays null, which TearDown uses to tell that HOME was not touched.
        if (IsSkipped() || HasFatalFailure()) return;
        Data_InstallHooks();  // as start-up does: the recordings are buffers
        home_ = std::make_unique<tessel_test::TempDir>();
        if (const char* old = std::getenv("HOME")) oldHome_ = old;
        setenv("HOME", home_->Path().c_str(), 1);
        Game_SetDisplayName("GifRecording");
    }
    void TearDown() override {
        // Releases recordings a test left open, which also keeps the slot numbers starting at 0
        // for the next test. Buffers already handed out by Finish no longer belong to a recording
        // and are freed separately.
        GifWriter_FreeAll();
        for (int32_t id : buffers_) Buffer_Free(id);
        if (home_) {
            setenv("HOME", oldHome_.c_str(), 1);
            Game_SetDisplayName("");
        }
        GraphicsWindowTest::TearDown();
    }

    // A surface holding the pixels (rows top down).
    int32_t SurfaceWith(int width, int height, const std::vector<uint32_t>& pixels) {
        const int32_t id = Surface_Create(width, height, -1);
        EXPECT_GE(id, 0);
        // The words are passed as bytes, so the surface receives red, green, blue, alpha as laid
        // out in memory by Word.
        WriteTexturePixels(reinterpret_cast<const uint8_t*>(pixels.data()),
                           Texture_GetGLTexture(Surface_GetTexture(id)), 0, 0, width, height);
        return id;
    }

    // The finished file of a recording, through gif_save_buffer.
    std::vector<uint8_t> Finish(int32_t gif) {
        // Saving ends the recording: its id is free again, and the buffer returned now has to be
        // freed by the fixture. If no buffer comes back, the result is empty and reading it as a
        // GIF fails.
        const int32_t buffer = static_cast<int32_t>(Real(CallBuiltin(F_GifSaveBuffer, {double(gif)})));
        EXPECT_GE(buffer, 0);
        IBuffer* b = Buffer_Get(buffer);
        if (!b) return {};
        buffers_.push_back(buffer);
        return std::vector<uint8_t>(b->data, b->data + b->used_size);
    }

    // Owns an open giflib handle and closes it when the test leaves its scope. It is passed by
    // pointer because a copy would close the same handle again.
    struct Slurped {
        GifFileType* gif = nullptr;
        ~Slurped() {
            int error = 0;
            if (gif) DGifCloseFile(gif, &error);
        }
    };
    static bool Slurp(const std::vector<uint8_t>& file, Slurped* out) {
        struct Reader {
            const std::vector<uint8_t>* bytes;
            size_t at;
        };
        // Static because giflib keeps the pointer in UserData for the handle's lifetime, which
        // outlasts this call. The bytes it refers to are needed only until DGifSlurp returns, so a
        // temporary vector may be passed as the file.
        static Reader reader;
        reader = {&file, 0};
        int error = 0;
        out->gif = DGifOpen(
            &reader,
            [](GifFileType* g, GifByteType* into, int length) {
                auto* r = static_cast<Reader*>(g->UserData);
                // Limits a read to what is left: with 10 bytes remaining, a request for 50 gets 10
                // and the next gets 0. The position can therefore not pass the end, and giflib
                // sees a short read as a failure.
                const size_t n = std::min<size_t>(length, r->bytes->size() - r->at);
                std::memcpy(into, r->bytes->data() + r->at, n);
                r->at += n;
                return static_cast<int>(n);
            },
            &error);
        return out->gif && DGifSlurp(out->gif) == GIF_OK;
    }

    std::unique_ptr<tessel_test::TempDir> home_;
    std::string oldHome_;
    std::vector<int32_t> buffers_;
};

TEST_F(GifRecordingTest, OpenChecksItsArgumentsAndReusesFreedSlots) {
    EXPECT_EQ(ScriptErrorOf([] { CallBuiltin(F_GifOpen, {32}); }),
              "gif_open: must specify dimensions for gif");
    {
        // The block confines suppression to this one call, which then returns -1 instead of
        // raising the error.
        SuppressedErrors suppressed;
        EXPECT_EQ(Real(CallBuiltin(F_GifOpen, {32})), -1);
    }
    // Sizes outside 1 to 65535 are refused with -1 and no script error; a GIF stores its screen
    // size in 16 bits. The refused calls use up no slot, since the next open returns 0.
    for (const auto& size : {std::pair{0, 10}, {10, 0}, {65536, 10}, {10, -3}})
        EXPECT_EQ(Real(CallBuiltin(F_GifOpen, {double(size.first), double(size.second)})), -1)
            << size.first << " x " << size.second;

    EXPECT_EQ(Real(CallBuiltin(F_GifOpen, {32, 24})), 0);
    EXPECT_EQ(Real(CallBuiltin(F_GifOpen, {32, 24})), 1);
    EXPECT_EQ(Real(CallBuiltin(F_GifOpen, {32, 24, 255})), 2);
    int background = -1;
    ASSERT_TRUE(GifWriter_GetRecording(2, nullptr, nullptr, &background));
    // The colour 255 has red in its low byte, so it is pure red and maps to 7 * 32 = 224.
    EXPECT_EQ(background, 224);

    // Saving recording 1 frees its slot while 0 and 2 stay open. The next open gets 1, and the
    // ones after that extend the list with 3 and 4.
    Finish(1);
    EXPECT_EQ(Real(CallBuiltin(F_GifSaveBuffer, {1})), -1) << "already saved";
    EXPECT_EQ(Real(CallBuiltin(F_GifSaveBuffer, {7})), -1);
    EXPECT_EQ(Real(CallBuiltin(F_GifOpen, {8, 8})), 1) << "the first free slot";
    EXPECT_EQ(Real(CallBuiltin(F_GifOpen, {8, 8})), 3);
    EXPECT_EQ(Real(CallBuiltin(F_GifOpen, {8, 8})), 4);
}

TEST_F(GifRecordingTest, AddSurfaceRefusesBadIdsAndMissingSurfaces) {
    const int32_t surface = SurfaceWith(4, 4, std::vector<uint32_t>(16, Word(1, 2, 3)));
    const int32_t gif = static_cast<int32_t>(Real(CallBuiltin(F_GifOpen, {4, 4})));
    EXPECT_EQ(Real(CallBuiltin(F_GifAddSurface, {double(gif + 1), double(surface), 10})), -1);
    EXPECT_EQ(Real(CallBuiltin(F_GifAddSurface, {-1, double(surface), 10})), -1);
    EXPECT_EQ(Real(CallBuiltin(F_GifAddSurface, {double(gif), double(surface + 100), 10})), -1);
    // The last argument, 0, selects the fixed palette. A learnt palette would raise the size error
    // for a frame of only 16 pixels.
    EXPECT_EQ(Real(CallBuiltin(F_GifAddSurface, {double(gif), double(surface), 10, 0, 0, 0})), 0);

    Slurped read;
    ASSERT_TRUE(Slurp(Finish(gif), &read));
    // The three refused calls left no frame behind.
    EXPECT_EQ(read.gif->ImageCount, 1);
}

TEST_F(GifRecordingTest, TheFileHoldsTheScreenThePaletteAndEveryFramesBlocks) {
    const int width = 32, height = 24;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = Word(x * 8, y * 10, 200);
    const int32_t surface = SurfaceWith(width, height, pixels);
    // The background 0xFF00 is pure green, which the file must store as palette index 28.
    const int32_t gif =
        static_cast<int32_t>(Real(CallBuiltin(F_GifOpen, {double(width), double(height), 0xFF00})));
    // One ordinary delay, one above the 16 bits a GIF has for it and one below zero; the last two
    // must be clamped to 65535 and 0.
    const int delays[] = {300, 70000, -5};
    EXPECT_EQ(Real(CallBuiltin(F_GifAddSurface, {double(gif), double(surface), double(delays[0]), 0, 0, 0})),
              0);
    EXPECT_EQ(Real(CallBuiltin(F_GifAddSurface, {double(gif), double(surface), double(delays[1])})), 0);
    // Without the last argument the palette is learnt. The 4 and 2 are the offset into the
    // surface.
    EXPECT_EQ(Real(CallBuiltin(F_GifAddSurface, {double(gif), double(surface), double(delays[2]), 4, 2})), 0);

    const std::vector<uint8_t> file = Finish(gif);
    ASSERT_GT(file.size(), 6u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
    Slurped read;
    ASSERT_TRUE(Slurp(file, &read));
    const GifFileType* g = read.gif;
    EXPECT_EQ(g->SWidth, width);
    EXPECT_EQ(g->SHeight, height);
    EXPECT_EQ(g->SColorResolution, 8);
    EXPECT_EQ(g->SBackGroundColor, GifWriter_FixedIndex(0, 255, 0));
    ASSERT_NE(g->SColorMap, nullptr);
    ASSERT_EQ(g->SColorMap->ColorCount, 256);
    const GifRGB* palette = GifWriter_FixedPalette();
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(g->SColorMap->Colors[i].Red, palette[i].red);
        ASSERT_EQ(g->SColorMap->Colors[i].Green, palette[i].green);
        ASSERT_EQ(g->SColorMap->Colors[i].Blue, palette[i].blue);
    }
    ASSERT_EQ(g->ImageCount, 3);
    const int written[] = {300, 65535, 0};
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const SavedImage& image = g->SavedImages[f];
        EXPECT_EQ(image.ImageDesc.Left, 0);
        EXPECT_EQ(image.ImageDesc.Top, 0);
        EXPECT_EQ(image.ImageDesc.Width, width);
        EXPECT_EQ(image.ImageDesc.Height, height);
        EXPECT_FALSE(image.ImageDesc.Interlace);
        // Each frame carries its own colour table besides the one for the whole screen.
        ASSERT_NE(image.ImageDesc.ColorMap, nullptr);
        EXPECT_EQ(image.ImageDesc.ColorMap->ColorCount, 256);
        ASSERT_EQ(image.ExtensionBlockCount, 3);
        const ExtensionBlock* blocks = image.ExtensionBlocks;
        // giflib reports the looping extension as two blocks, the application name and its data as
        // a continuation, followed by the graphics control block.
        EXPECT_EQ(blocks[0].Function, APPLICATION_EXT_FUNC_CODE);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(blocks[0].Bytes), blocks[0].ByteCount), "NETSCAPE2.0");
        EXPECT_EQ(blocks[1].Function, CONTINUE_EXT_FUNC_CODE);
        ASSERT_EQ(blocks[1].ByteCount, 3);
        // Sub-block id 1 and a 16-bit loop count of 0, which means repeat without end.
        EXPECT_EQ(std::vector<int>(blocks[1].Bytes, blocks[1].Bytes + 3), (std::vector<int>{1, 0, 0}));
        EXPECT_EQ(blocks[2].Function, GRAPHICS_EXT_FUNC_CODE);
        ASSERT_EQ(blocks[2].ByteCount, 4);
        const std::vector<int> control(blocks[2].Bytes, blocks[2].Bytes + 4);
        // Packed flags, the delay as low and high byte, and the transparent index. A delay of 300
        // is stored as 44 and 1, since 300 = 256 + 44. The flags are 0, so transparency is off and
        // the index 0xFF has no effect.
        EXPECT_EQ(control, (std::vector<int>{0, written[f] & 0xFF, written[f] >> 8, 0xFF}));
    }
    // Frame 0 uses the fixed palette: every pixel is its colour's index.
    const SavedImage& fixed = g->SavedImages[0];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(fixed.RasterBits[y * width + x], GifWriter_FixedIndex(x * 8, y * 10, 200))
                << x << ", " << y;
    // Frame 2 is quantised and offset by (4, 2): its top left shows surface pixel (4, 2), and its
    // last columns and rows lie beyond the surface.
    const SavedImage& moved = g->SavedImages[2];
    const GifColorType top = moved.ImageDesc.ColorMap->Colors[moved.RasterBits[0]];
    // Surface pixel (4, 2) is red 32, green 20, blue 200. The learnt palette has to cover the
    // whole gradient with 256 colours, so a difference of 24 is allowed.
    EXPECT_LE(std::abs(top.Red - 32) + std::abs(top.Green - 20) + std::abs(top.Blue - 200), 24);
    // The last pixel, frame (31, 23), would be surface (35, 25), outside the 32 x 24 surface, and
    // is therefore black.
    const GifColorType corner = moved.ImageDesc.ColorMap->Colors[moved.RasterBits[height * width - 1]];
    EXPECT_EQ(corner.Red + corner.Green + corner.Blue, 0);
}

TEST_F(GifRecordingTest, GifSaveWritesTheFileAndDropsItsBuffer) {
    const int width = 32, height = 24;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // A width of 32 is no multiple of 3, so the red pixels shift from row to row: row 1 starts at
    // i = 32, which is blue, and has its first red at 33.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 3 == 0 ? Word(255, 0, 0) : Word(0, 0, 255);
    const int32_t surface = SurfaceWith(width, height, pixels);
    const int32_t gif = static_cast<int32_t>(Real(CallBuiltin(F_GifOpen, {double(width), double(height)})));
    // The frame number doubles as the palette argument: frame 0 uses the fixed palette and frame 1
    // a learnt one.
    for (int f = 0; f < 2; ++f)
        ASSERT_EQ(Real(CallBuiltin(F_GifAddSurface, {double(gif), double(surface), 5, 0, 0, f})), 0);
    // Counted while the recording is still open, so its buffer is included and saving must lower
    // the count by one.
    int32_t liveBefore = Buffer_CountLive(nullptr);

    EXPECT_EQ(Real(CallBuiltin(F_GifSave, {double(gif), "clips/run.gif"})), 0);
    EXPECT_EQ(Buffer_CountLive(nullptr), liveBefore - 1) << "the recording's buffer is deleted";
    EXPECT_EQ(Real(CallBuiltin(F_GifSave, {double(gif), "clips/run.gif"})), -1) << "already saved";

    const std::string path = home_->Path() + "/.config/GifRecording/clips/run.gif";
    bool ok = false;
    // identify prints one line per frame with width, height and the number of frames, hence the
    // same line twice.
    EXPECT_EQ(gfx_test::RunCommand("identify -format '%w %h %n\\n' '" + path + "'", &ok),
              "32 24 2\n32 24 2\n");
    EXPECT_TRUE(ok);
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const std::vector<uint8_t> rgba = gfx_test::ConvertToRgba(path, f);
        // Fatal on purpose: the loop below reads a pixel for each index of the source and needs
        // the full size.
        ASSERT_EQ(rgba.size(), pixels.size() * 4);
        // Frame 0 has the fixed palette's levels; frame 1 the learnt colours.
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t p =
                gfx_test::PixelAt(rgba, width, static_cast<int>(i % width), static_cast<int>(i / width));
            const bool red = i % 3 == 0;
            if (f == 0) {
                // The fixed palette's nearest levels: 255 becomes 239 in red and 223 in blue,
                // while 0 becomes 15 in red and green and 31 in blue.
                ASSERT_EQ(p, red ? Word(239, 15, 31) : Word(15, 15, 223)) << "pixel " << i;
            } else {
                // Unpacks the word in the order Word packs it, red lowest.
                const GifRGB c{static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                               static_cast<uint8_t>(p >> 16)};
                ASSERT_LE(red ? Distance(c, 255, 0, 0) : Distance(c, 0, 0, 255), 3) << "pixel " << i;
            }
        }
    }
}

}  // namespace
