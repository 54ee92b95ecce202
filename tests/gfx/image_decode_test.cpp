// The image decoders against files written by the real libraries, pixel by pixel.
#include <gtest/gtest.h>

#include <bzlib.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "gfx/image_decode.h"
#include "gfx/texture_resample.h"
#include "image_fixtures.h"
#include "pack/texture_page_writers.h"

using namespace image_fixtures;

namespace {

using Rgba = std::vector<uint8_t>;

// Copies the 32-bit pixels out as raw bytes in memory order, four to a pixel, so a result compares
// directly with a list of red, green, blue and alpha values. Being a copy, it stays valid after
// the decoder's buffer is freed.
Rgba Bytes(const uint32_t* pixels, int width, int height) {
    const auto* p = reinterpret_cast<const uint8_t*>(pixels);
    return Rgba(p, p + static_cast<size_t>(width) * height * 4);
}

// One row of the PNG table: WritePng encodes spec, and PNG_Decode must turn that file into the
// bytes in expected, four to a pixel. The name only labels a failure.
struct PngCase {
    const char* name;
    PngSpec spec;
    Rgba expected;
};

// The lists inside a spec are the samples, the palette as RGB triples and the palette's alphas;
// the list after the spec is the expected result. Sources without alpha expect 255, and grey
// expects its one sample repeated in all three colours.
std::vector<PngCase> PngCases() {
    std::vector<PngCase> cases;
    cases.push_back({"rgba8",
                     {2, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4, 250, 251, 252, 253}, {}, {}},
                     {1, 2, 3, 4, 250, 251, 252, 253}});
    cases.push_back(
        {"rgb8", {2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 7, 8, 9}, {}, {}}, {1, 2, 3, 255, 7, 8, 9, 255}});
    cases.push_back(
        {"grey8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {10, 200}, {}, {}}, {10, 10, 10, 255, 200, 200, 200, 255}});
    cases.push_back({"grey_alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {40, 99}, {}, {}}, {40, 40, 40, 99}});
    // Two bits per sample, four pixels in one byte: 0, 1, 2, 3 scale to 0, 85, 170, 255.
    cases.push_back({"grey2",
                     {4, 1, PNG_COLOR_TYPE_GRAY, 2, {0x1B}, {}, {}},
                     {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}});
    // Sixteen-bit samples are stored high byte first, and the high byte is what must come back:
    // 0x1234 gives 0x12 and 0x8000 gives 0x80.
    cases.push_back(
        {"rgba16",
         {1, 1, PNG_COLOR_TYPE_RGBA, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0x80, 0x00}, {}, {}},
         {0x12, 0xAB, 0xFF, 0x80}});
    // The samples are indices into three RGB triples, so index 1 picks 6, 5, 4. With no alpha list
    // the whole palette is opaque.
    cases.push_back({"palette",
                     {3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, {9, 8, 7, 6, 5, 4, 3, 2, 1}, {}},
                     {9, 8, 7, 255, 6, 5, 4, 255, 3, 2, 1, 255}});
    // Entries past the tRNS list stay opaque.
    cases.push_back({"palette_trns",
                     {3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, {9, 8, 7, 6, 5, 4, 3, 2, 1}, {0, 77}},
                     {9, 8, 7, 0, 6, 5, 4, 77, 3, 2, 1, 255}});
    return cases;
}

class ImageDecodeTest : public ::testing::Test {
protected:
    // The scale is a global that the halving test leaves at 2. Without this reset a later test in
    // the same process would start from that value.
    void TearDown() override { g_TextureGlobalScale = 1; }
};

// Runs each table row through a full encode and decode. The last argument of PNG_Decode is false,
// so the size must match the spec whatever the global scale is.
TEST_F(ImageDecodeTest, PngColourTypesComeBackAsRgba8888) {
    for (const PngCase& c : PngCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = WritePng(c.spec);
        int w = 0, h = 0;
        uint32_t* pixels = PNG_Decode(file.data(), file.size(), &w, &h, false);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(w, c.spec.width);
        EXPECT_EQ(h, c.spec.height);
        EXPECT_EQ(Bytes(pixels, w, h), c.expected);
        PNG_Free(pixels);
    }
}

// Damages a file in four ways and expects the same outcome each time: a null result, both sizes
// set to -1 and a logged message. A bad signature must also log its own line first.
TEST_F(ImageDecodeTest, PngFailuresLogAndGiveMinusOne) {
    // Sixty-four bytes are 4 x 4 pixels of four channels.
    const std::vector<uint8_t> good = WritePng({4, 4, PNG_COLOR_TYPE_RGBA, 8, Rgba(64, 7), {}, {}});
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        std::string log;
    };
    std::vector<uint8_t> corrupt = good;
    // Byte 20 is the first byte of the height: the signature takes 8 bytes, the chunk length and
    // type 8 more, and the width 4.
    corrupt[20] ^= 0x55;  // inside the header chunk: its checksum fails
    const std::vector<Case> cases = {
        {"signature",
         {'n', 'o', 't', 'p', 'n', 'g', '!', '!', 0, 0},
         "Not a PNG\nReadPNG :: a PNG error occured\n"},
        {"short", {0x89, 'P', 'N'}, "Not a PNG\nReadPNG :: a PNG error occured\n"},
        {"corrupt", corrupt, "ReadPNG :: a PNG error occured\n"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),
         "ReadPNG :: a PNG error occured\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 5 shows that the decoder itself writes the -1; sizes left untouched would
        // fail the checks below.
        int w = 5, h = 5;
        testing::internal::CaptureStdout();
        uint32_t* pixels = PNG_Decode(c.data.data(), c.data.size(), &w, &h, false);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        // A substring match, so other output around the expected text does not fail the case. The
        // captured text is printed when the match is missing.
        EXPECT_NE(out.find(c.log), std::string::npos) << out;
    }
}

// Keeps the first result alive while a second file is decoded, and only then compares it. State
// shared between two decodes, such as a common read position or output buffer, would show as wrong
// pixels in one of them.
TEST_F(ImageDecodeTest, EachPngDecodeReadsItsOwnData) {
    const std::vector<uint8_t> a = WritePng({1, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4}, {}, {}});
    const std::vector<uint8_t> b =
        WritePng({2, 1, PNG_COLOR_TYPE_RGBA, 8, {5, 6, 7, 8, 9, 10, 11, 12}, {}, {}});
    int wa = 0, ha = 0, wb = 0, hb = 0;
    uint32_t* first = PNG_Decode(a.data(), a.size(), &wa, &ha, false);
    uint32_t* second = PNG_Decode(b.data(), b.size(), &wb, &hb, false);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Bytes(first, wa, ha), (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(wb, 2);
    EXPECT_EQ(Bytes(second, wb, hb), (Rgba{5, 6, 7, 8, 9, 10, 11, 12}));
    PNG_Free(first);
    PNG_Free(second);
}

// The table checks only sizes; the 2 x 2 image at the end checks the averaged colours. Both rely
// on g_TextureGlobalScale being set before the decode.
TEST_F(ImageDecodeTest, PngHalvingFollowsTheGlobalScale) {
    struct Case {
        int width, height, scale;
        bool halve;
        int expectedWidth, expectedHeight;
    };
    // Each doubling of the scale expects one more halving of both sides: 256 x 64 at scale 8 is
    // halved three times, to 32 x 8. A side of 1 ends it, so 8 x 2 at scale 8 stops at 4 x 1 and 1
    // x 512 stays whole. With halve false the scale is ignored.
    const Case cases[] = {
        {256, 64, 1, true, 256, 64}, {256, 64, 2, true, 128, 32},  {256, 64, 4, true, 64, 16},
        {256, 64, 8, true, 32, 8},   {256, 64, 4, false, 256, 64}, {1, 512, 4, true, 1, 512},
        {8, 2, 8, true, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " scale " +
                     std::to_string(c.scale));
        g_TextureGlobalScale = c.scale;
        const std::vector<uint8_t> file = WritePng({c.width,
                                                    c.height,
                                                    PNG_COLOR_TYPE_RGBA,
                                                    8,
                                                    Rgba(static_cast<size_t>(c.width * c.height * 4), 9),
                                                    {},
                                                    {}});
        int w = 0, h = 0;
        uint32_t* pixels = PNG_Decode(file.data(), file.size(), &w, &h, c.halve);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(w, c.expectedWidth);
        EXPECT_EQ(h, c.expectedHeight);
        PNG_Free(pixels);
    }
    // The halved pixel is the truncated average of its 2 x 2 block.
    g_TextureGlobalScale = 2;
    // The four reds 0, 1, 2, 0 sum to 3 and give 0; the greens sum to 12 and give 3, the blues to
    // 24 and give 6, the alphas to 765 and give 191.
    const std::vector<uint8_t> file = WritePng(
        {2, 2, PNG_COLOR_TYPE_RGBA, 8, {0, 0, 0, 0, 1, 4, 8, 255, 2, 4, 8, 255, 0, 4, 8, 255}, {}, {}});
    int w = 0, h = 0;
    uint32_t* pixels = PNG_Decode(file.data(), file.size(), &w, &h, true);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(Bytes(pixels, w, h), (Rgba{0, 3, 6, 191}));
    PNG_Free(pixels);
}

// Reads the size from a cut-off file, first with just enough bytes and then with too few.
TEST_F(ImageDecodeTest, PngHeaderReadGivesTheSizeOrLeavesItAlone) {
    const std::vector<uint8_t> file =
        WritePng({300, 20, PNG_COLOR_TYPE_RGB, 8, Rgba(300 * 20 * 3, 1), {}, {}});
    int w = 0, h = 0;
    // The header is enough: the image data may be missing.
    EXPECT_TRUE(PNG_ReadHeader(file.data(), 24, &w, &h, "getTextureInfo"));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 20);
    // On failure the sizes must keep what the caller had, unlike PNG_Decode, which sets them to
    // -1. The 7s make any write visible.
    w = h = 7;
    testing::internal::CaptureStdout();
    // Twenty bytes end right after the width, so the height is missing; 24 is the least that holds
    // both. The name passed in becomes the prefix of the logged line.
    EXPECT_FALSE(PNG_ReadHeader(file.data(), 20, &w, &h, "getTextureInfo"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "getTextureInfo :: a PNG error occured\n");
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 7);
}

// A "fioq" page of the given size around a hand-written op stream.
std::vector<uint8_t> QoiPage(int width, int height, const std::vector<uint8_t>& ops) {
    // The header is 12 bytes: the magic, then width and height as 16-bit values, then four bytes
    // left at zero. The ops start at offset 12.
    std::vector<uint8_t> page(12 + ops.size(), 0);
    std::memcpy(page.data(), "fioq", 4);
    // The cast keeps the low byte and the next line stores the high one: 300 is 0x012C, stored as
    // 0x2C, 0x01. Sizes above 65535 do not fit.
    page[4] = static_cast<uint8_t>(width);
    page[5] = static_cast<uint8_t>(width >> 8);
    page[6] = static_cast<uint8_t>(height);
    page[7] = static_cast<uint8_t>(height >> 8);
    std::copy(ops.begin(), ops.end(), page.begin() + 12);
    return page;
}

// Decodes tiny hand-written streams, one row of pixels each, so that a wrong op shows up by name.
// The encoder is not involved, which means an error shared by encoder and decoder cannot hide here
// as it could in the round trip.
TEST_F(ImageDecodeTest, QoiOpsFollowTheTable) {
    struct Case {
        const char* name;
        int width;
        std::vector<uint8_t> ops;
        Rgba expected;
    };
    // Decoding starts from the pixel 0, 0, 0, 255, and differences wrap within a byte: -1 on black
    // gives 255, and the medium case moves the channels by 15, -8 and -1 to reach 15, 248, 255.
    // The large case changes alpha too, from 255 to 254. An index slot that was never stored reads
    // as 0, 0, 0, 0, not as the start pixel.
    const std::vector<Case> cases = {
        {"short run", 1, {0x40}, {0, 0, 0, 255}},
        {"small difference of -1", 1, {0xBF}, {255, 255, 255, 255}},
        {"small difference 0, -1, -1", 1, {0x8F}, {0, 255, 255, 255}},
        {"medium difference", 1, {0xCF, 0x8F}, {15, 248, 255, 255}},
        {"large difference", 1, {0xE8, 0x01, 0x3F}, {240, 0, 9, 254}},
        {"colour alpha then index 0", 2, {0xF1, 0x80, 0x00}, {0, 0, 0, 128, 0, 0, 0, 128}},
        {"colour all", 1, {0xFF, 1, 2, 3, 4}, {1, 2, 3, 4}},
        {"index before any store", 2, {0x05, 0x40}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"difference stores, run does not",
         3,
         {0x95, 0x40, 0x3E},
         {1, 1, 1, 255, 1, 1, 1, 255, 1, 1, 1, 255}},
        {"run cut at the pixels left", 2, {0x7F, 0xFF}, {0, 0, 0, 255, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> page = QoiPage(c.width, 1, c.ops);
        int w = 0, h = 0;
        uint32_t* pixels = QOIF_Decode(page.data(), page.size(), &w, &h);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, 1);
        EXPECT_EQ(Bytes(pixels, w, h), c.expected);
        QOIF_Free(pixels);
    }
}

// A page of 8224 pixels is exactly what one longest run op covers, so this single op has to fill
// the row to its last pixel. The expected word is the start pixel: alpha 255 in the top byte, the
// colours zero.
TEST_F(ImageDecodeTest, QoiLongRunWritesEveryCopy) {
    const std::vector<uint8_t> page = QoiPage(8224, 1, {0x7F, 0xFF});
    int w = 0, h = 0;
    uint32_t* pixels = QOIF_Decode(page.data(), page.size(), &w, &h);
    ASSERT_NE(pixels, nullptr);
    for (int i = 0; i < 8224; ++i) ASSERT_EQ(pixels[i], 0xFF000000u) << i;
    QOIF_Free(pixels);
}

// Wraps a page in the bzip2 form: "2zoq", a 16-bit width and height, then the compressed inner
// page from offset 8. The outer size is passed separately from the inner page's own header, so a
// test can make the two disagree.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& inner, uint16_t width, uint16_t height) {
    // bzip2 may grow data it cannot shrink, by up to about 1% plus 600 bytes, so the buffer starts
    // well above that. The call replaces length with the number of bytes written.
    unsigned int length = static_cast<unsigned int>(inner.size() * 2 + 600);
    std::vector<char> packed(length);
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(packed.data(), &length,
                                       const_cast<char*>(reinterpret_cast<const char*>(inner.data())),
                                       static_cast<unsigned int>(inner.size()), 9, 0, 0),
              BZ_OK);
    std::vector<uint8_t> page(8 + length, 0);
    std::memcpy(page.data(), "2zoq", 4);
    page[4] = static_cast<uint8_t>(width);
    page[5] = static_cast<uint8_t>(width >> 8);
    page[6] = static_cast<uint8_t>(height);
    page[7] = static_cast<uint8_t>(height >> 8);
    // Only the first length bytes hold compressed data; the rest of the buffer is unused room.
    std::copy(packed.begin(), packed.begin() + length, page.begin() + 8);
    return page;
}

// Each page breaks one rule of the plain or the packed form and must give null without printing
// anything, where a failed PNG or GIF logs a line.
TEST_F(ImageDecodeTest, BadQoiPagesGiveNull) {
    std::vector<uint8_t> oversized = QoiPage(1, 1, {0x40});
    // The 1 x 1 page is 13 bytes long and its bound is 4 + 12 = 16, so 17 bytes unpack to one too
    // many although the ops themselves are valid.
    oversized.resize(1 * 1 * 4 + 12 + 1, 0);  // one byte more than a 1 x 1 page may unpack to
    // The outer header is valid and the payload opens like a bzip2 stream, so the failure has to
    // come from unpacking.
    std::vector<uint8_t> garbage = {'2', 'z', 'o', 'q', 1, 0, 1, 0, 'B', 'Z', 'h', '9', 1, 2, 3, 4};
    // Several rows sit right at a limit: 11 bytes against a 12-byte header, or a width of 16385.
    // The truncated stream supplies one pixel of four. In the row where the inner size differs, 2
    // x 1 and 1 x 2 have the same pixel count, so comparing counts would miss it. The last row
    // nests a packed magic where the plain one is required.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"magic", {'f', 'i', 'o', 'x', 1, 0, 1, 0, 0, 0, 0, 0, 0x40}},
        {"below 12 bytes", {'f', 'i', 'o', 'q', 1, 0, 1, 0, 0, 0, 0}},
        {"zero width", QoiPage(0, 1, {0x40})},
        {"zero height", QoiPage(1, 0, {0x40})},
        {"too wide", QoiPage(16385, 1, {0x7F, 0xFF})},
        {"truncated op stream", QoiPage(4, 1, {0x40})},
        {"truncated op", QoiPage(1, 1, {0xE0, 0x00})},
        {"bzip2 garbage", garbage},
        {"unpacks to more than the bound", Pack(oversized, 1, 1)},
        {"inner size differs", Pack(QoiPage(2, 1, {0x41}), 1, 2)},
        {"inner magic", Pack({'2', 'z', 'o', 'q', 1, 0, 1, 0, 0, 0, 0, 0, 0x40}, 1, 1)},
    };
    for (const auto& [name, page] : cases) {
        SCOPED_TRACE(name);
        int w = -7, h = -7;
        testing::internal::CaptureStdout();
        EXPECT_EQ(QOIF_Decode(page.data(), page.size(), &w, &h), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    int w = 0, h = 0;
    // The size is read from offsets 4 to 7 whatever the magic says, low byte first: 0x34, 0x12 is
    // 0x1234. The height 0xFFFF must come back as 65535, not as a negative number.
    const std::vector<uint8_t> info = {'x', 'x', 'x', 'x', 0x34, 0x12, 0xFF, 0xFF};
    QOIF_GetInfo(info.data(), &w, &h);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(h, 0xFFFF);
}

// An image that makes the encoder use every op: runs short and long, index hits, the three
// differences and colour ops.
Rgba EveryOpImage(int width, int height) {
    Rgba rgba(static_cast<size_t>(width) * height * 4);
    for (int i = 0; i < width * height; ++i) {
        uint8_t* p = &rgba[static_cast<size_t>(i) * 4];
        // Bands are 97 pixels long and cycle through six patterns, so the whole set needs more
        // than 485 pixels. Smaller images get only the first bands.
        const int band = (i / 97) % 6;
        switch (band) {
            case 0:
                // The same value as the decoder's start pixel, so the very first pixel already
                // belongs to a run.
                p[0] = 0, p[1] = 0, p[2] = 0, p[3] = 255;
                break;  // runs
            case 1:
                // Red and green rise by 1 per pixel while blue and alpha hold, which keeps the
                // differences as small as they can be without a run.
                p[0] = static_cast<uint8_t>(i), p[1] = static_cast<uint8_t>(i), p[2] = 9, p[3] = 255;
                break;
            case 2:
                // Steps of 7 and 3, too big for the smallest difference; the cast wraps them at
                // 256.
                p[0] = static_cast<uint8_t>(i * 7), p[1] = static_cast<uint8_t>(i * 3), p[2] = 1, p[3] = 255;
                break;
            case 3:
                // Alpha moves as well, from 200 up to 208 and back, so a difference without an
                // alpha part is not enough.
                p[0] = static_cast<uint8_t>(i * 11), p[1] = static_cast<uint8_t>(i * 5),
                p[2] = static_cast<uint8_t>(i * 13), p[3] = static_cast<uint8_t>(200 + i % 9);
                break;
            case 4:
                // Big steps in all four channels, more than a difference can hold, call for colour
                // ops.
                p[0] = static_cast<uint8_t>(i * 71), p[1] = static_cast<uint8_t>(i * 37),
                p[2] = static_cast<uint8_t>(i * 53), p[3] = static_cast<uint8_t>(i * 17);
                break;
            default:
                // Two colours take turns: neighbours differ, so there is no run, but from the
                // third pixel of the band on each colour has been seen before.
                p[0] = i % 2 ? 10 : 20, p[1] = 30, p[2] = 40, p[3] = 50;
                break;  // index hits
        }
    }
    return rgba;
}

// Encodes each image as a plain and as a packed page and decodes both with the same function,
// which must tell them apart by their magic and return the exact input, since the format is
// lossless.
TEST_F(ImageDecodeTest, PackedQoiPagesRoundTrip) {
    // 1 x 1 is the smallest page, and widths of 300 and 9000 need the second width byte.
    for (auto [width, height] :
         {std::pair{1, 1}, std::pair{64, 48}, std::pair{300, 40}, std::pair{9000, 1}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Rgba rgba = EveryOpImage(width, height);
        for (const std::vector<uint8_t>& page :
             {pack::EncodeQoiPage(static_cast<uint16_t>(width), static_cast<uint16_t>(height), rgba),
              pack::EncodePackedQoiPage(static_cast<uint16_t>(width), static_cast<uint16_t>(height), rgba)}) {
            int w = 0, h = 0;
            uint32_t* pixels = QOIF_Decode(page.data(), page.size(), &w, &h);
            ASSERT_NE(pixels, nullptr);
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            EXPECT_EQ(Bytes(pixels, w, h), rgba);
            QOIF_Free(pixels);
        }
    }
    // A long run of the start pixel is one long-run op per 8224 pixels.
    const Rgba black(9000 * 4, 0);
    Rgba opaque = black;
    // Setting each fourth byte to 255 turns the zeros into the start pixel, so the run begins at
    // the first pixel.
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    // The 12-byte header is followed by two ops of 2 bytes each: one for 8224 pixels and one for
    // the remaining 776.
    EXPECT_EQ(pack::EncodeQoiPage(9000, 1, opaque).size(), 12u + 2 + 2);
}

// JPEG is lossy, so the samples cannot serve as the expected result. The same file is decoded by
// libjpeg directly, and ReadJPEG must match that output byte for byte once it is spread to four
// channels.
TEST_F(ImageDecodeTest, JpegComponentsBecomeRgba) {
    // One component is grey, three are RGB and four are CMYK.
    for (int components : {1, 3, 4}) {
        SCOPED_TRACE(components);
        // Neither side is a multiple of 8, so the blocks at the right and bottom edges are only
        // partly used and must be cropped.
        const int width = 19, height = 11;
        Rgba samples(static_cast<size_t>(width * height * components));
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 5 / 3);
        const std::vector<uint8_t> file = WriteJpeg(width, height, components, samples);
        int refComponents = 0;
        const Rgba reference = DecodeJpegReference(file, &refComponents);
        ASSERT_EQ(refComponents, components);
        int w = 0, h = 0;
        uint32_t* pixels = ReadJPEG(file.data(), file.size(), &w, &h);
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        const Rgba got = Bytes(pixels, w, h);
        for (int i = 0; i < width * height; ++i) {
            const uint8_t* ref = &reference[static_cast<size_t>(i * components)];
            const uint8_t* px = &got[static_cast<size_t>(i) * 4];
            // Grey is repeated in the three colours and RGB gains an opaque alpha. Four components
            // pass through as they are, the fourth landing in alpha, with no conversion from CMYK.
            const Rgba want = components == 1   ? Rgba{ref[0], ref[0], ref[0], 255}
                              : components == 3 ? Rgba{ref[0], ref[1], ref[2], 255}
                                                : Rgba{ref[0], ref[1], ref[2], ref[3]};
            ASSERT_EQ(Rgba(px, px + 4), want) << "pixel " << i;
        }
        // The JPEG and GIF readers' buffers go back to MemoryManager; PNG_Free and QOIF_Free
        // belong to their own decoders.
        MemoryManager::Free(pixels);
    }
}

// Covers both outcomes of a bad JPEG: a file cut in its scan data still gives an image of full
// width, while one without an image gives null.
TEST_F(ImageDecodeTest, BadJpegsEndCleanly) {
    // Noise, so that most of the file is scan data and the cut below lands inside it.
    Rgba samples(128 * 128 * 3);
    // Multiplying by a large odd constant and keeping bits 13 to 20 gives bytes that hardly repeat
    // but are the same on each run.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    const std::vector<uint8_t> file = WriteJpeg(128, 128, 3, samples);
    // Cut short: the source ends with an end marker, so the decode finishes with what it has.
    const std::vector<uint8_t> truncated(file.begin(), file.begin() + file.size() * 2 / 3);
    int w = 0, h = 0;
    uint32_t* pixels = ReadJPEG(truncated.data(), truncated.size(), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 128);
    MemoryManager::Free(pixels);

    // Not a JPEG at all: the library's error becomes a script error once the decoder is clean.
    g_RuntimeErrorsSuppressed = true;
    // Cleared first, so that the flag can only have been raised by the call below.
    g_RuntimeErrorFlag = false;
    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'};
    EXPECT_EQ(ReadJPEG(junk.data(), junk.size(), &w, &h), nullptr);
    EXPECT_TRUE(g_RuntimeErrorFlag);
    g_RuntimeErrorFlag = false;
    // Only tables: no image is found.
    const std::vector<uint8_t> header(file.begin(), file.begin() + 2);
    EXPECT_EQ(ReadJPEG(header.data(), header.size(), &w, &h), nullptr);
    // TearDown resets only the texture scale, so both error globals have to be put back here for
    // the tests that follow.
    g_RuntimeErrorsSuppressed = false;
    g_RuntimeErrorFlag = false;
}

// Places a 3 x 2 image at 1, 1 on a 4 x 3 screen. The result has the size of the screen, and the
// pixels the image does not cover stay transparent black.
TEST_F(ImageDecodeTest, GifFirstImageLandsOnItsScreen) {
    GifSpec spec;
    spec.screenWidth = 4;
    spec.screenHeight = 3;
    // The image has its own colour map, which replaces this one: neither 9, 9, 9 nor 1, 1, 1 may
    // appear in the result.
    spec.globalMap = {9, 9, 9, 1, 1, 1};
    spec.left = 1, spec.top = 1, spec.width = 3, spec.height = 2;
    spec.localMap = {10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0};
    spec.indices = {0, 1, 2, 3, 2, 1};
    spec.transparentBlocks = {1, -1, 2};  // the last block with its flag set counts: index 2
    const std::vector<uint8_t> file = WriteGif(spec);
    int w = 0, h = 0;
    uint32_t* pixels = ReadGIF(file.data(), file.size(), &w, &h);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 3);
    const Rgba none = {0, 0, 0, 0};
    std::vector<Rgba> want(12, none);
    // The image's first row lands on screen row 1 from column 1, which is 1 * 4 + 1 = 5; its
    // second row starts at 2 * 4 + 1 = 9.
    want[5] = {10, 20, 30, 255};
    want[6] = {40, 50, 60, 255};
    // A transparent pixel keeps its colour from the map and only loses its alpha, unlike the
    // uncovered pixels around the image.
    want[7] = {70, 80, 90, 0};
    want[9] = {0, 0, 0, 255};
    want[10] = {70, 80, 90, 0};
    want[11] = {40, 50, 60, 255};
    const Rgba got = Bytes(pixels, w, h);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Rgba(&got[i * 4], &got[i * 4 + 4]), want[i]) << "pixel " << i;
    MemoryManager::Free(pixels);

    // Global table only, no transparency block, an index beyond the table: opaque, and transparent
    // black for the stray index.
    GifSpec plain;
    // The image fills its screen, so the result has no uncovered pixels.
    plain.screenWidth = plain.width = 3;
    plain.screenHeight = plain.height = 1;
    plain.globalMap = {1, 2, 3, 4, 5, 6};
    plain.indices = {0, 1, 0};
    const std::vector<uint8_t> plainFile = WriteGif(plain);
    pixels = ReadGIF(plainFile.data(), plainFile.size(), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(Bytes(pixels, w, h), (Rgba{1, 2, 3, 255, 4, 5, 6, 255, 1, 2, 3, 255}));
    MemoryManager::Free(pixels);
}

// A file without a GIF signature gives null in silence, while one that starts well and then breaks
// off also logs an error.
TEST_F(ImageDecodeTest, BadGifsGiveNull) {
    GifSpec spec;
    spec.screenWidth = spec.width = 8;
    spec.screenHeight = spec.height = 8;
    spec.globalMap = {1, 2, 3, 4, 5, 6};
    spec.indices.assign(64, 1);
    const std::vector<uint8_t> file = WriteGif(spec);
    int w = 0, h = 0;
    testing::internal::CaptureStdout();
    const std::vector<uint8_t> junk = {'G', 'I', 'X'};
    EXPECT_EQ(ReadGIF(junk.data(), junk.size(), &w, &h), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The trailer and the block terminator take two of the eight bytes, so the cut reaches into
    // the pixel data.
    const std::vector<uint8_t> truncated(file.begin(), file.begin() + file.size() - 8);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadGIF(truncated.data(), truncated.size(), &w, &h), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ReadGIF :: a GIF error occured\n");
}

// An image descriptor claims 50873 x 51800 pixels in a 40-byte file. Only the first image is read,
// and its raster is sized only once its descriptor fits: a later huge image never makes the
// decoder ask for gigabytes, and a huge first one is a damaged file.
TEST_F(ImageDecodeTest, AGifImageOfGigabytesIsNeverAllocated) {
    // An image block as it stands in a GIF: the 0x2C separator, left and top, then width and
    // height low byte first, so 0xB9, 0xC6 is 50873. At one byte per pixel the raster would take
    // about 2.6 GB.
    const std::vector<uint8_t> huge = {0x2C, 0,    0,    0,    0,    0xB9, 0xC6, 0x58,
                                       0xCA, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00};
    GifSpec spec;
    spec.screenWidth = spec.width = 2;
    spec.screenHeight = spec.height = 1;
    spec.globalMap = {1, 2, 3, 4, 5, 6};
    spec.indices = {1, 0};
    std::vector<uint8_t> file = WriteGif(spec);
    // 0x3B is the trailer that ends a GIF. It has to go, or a reader would stop before the
    // appended block; the check makes sure that pop_back removes nothing else.
    ASSERT_EQ(file.back(), 0x3B);
    file.pop_back();
    std::vector<uint8_t> later = file;
    later.insert(later.end(), huge.begin(), huge.end());
    int w = 0, h = 0;
    uint32_t* pixels = ReadGIF(later.data(), later.size(), &w, &h);
    ASSERT_NE(pixels, nullptr) << "the first image stands whatever follows it";
    EXPECT_EQ(Bytes(pixels, w, h), (Rgba{4, 5, 6, 255, 1, 2, 3, 255}));
    MemoryManager::Free(pixels);

    // The screen and its map, then the huge descriptor first.
    std::vector<uint8_t> first(file.begin(), file.begin() + 13 + 6);
    first.insert(first.end(), huge.begin(), huge.end());
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadGIF(first.data(), first.size(), &w, &h), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ReadGIF :: a GIF error occured\n");
}

// Builds a pixel with red in the lowest byte, the order Bytes shows on a little-endian machine.
// The casts come before the shifts because a uint8_t is promoted to int, where an alpha of 128 or
// more shifted by 24 would not fit.
uint32_t Px(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return r | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
           static_cast<uint32_t>(a) << 24;
}

// Checks the two shrinking functions on hand-computed pixels. HalfTextureRGBA takes the target's
// size and buffer before the source's; MipChain_NextLevel takes the source and its size, then the
// target.
TEST_F(ImageDecodeTest, HalvingAndMipLevelsAveragePerChannel) {
    // 4 x 2 halved in place: each pixel the truncated mean of its block.
    std::vector<uint32_t> image = {Px(0, 0, 0, 0),   Px(4, 8, 1, 255), Px(10, 0, 0, 0), Px(10, 0, 0, 0),
                                   Px(1, 0, 0, 255), Px(4, 8, 2, 255), Px(10, 0, 0, 0), Px(13, 0, 0, 0)};
    // Source and target are the same buffer. The left block's reds 0, 4, 1, 4 sum to 9 and give 2,
    // and its alphas sum to 765 and give 191. The right block's reds sum to 43 and give 10.
    HalfTextureRGBA(2, 1, image.data(), 4, 2, image.data());
    EXPECT_EQ(image[0], Px(2, 4, 0, 191));
    EXPECT_EQ(image[1], Px(10, 0, 0, 0));

    // One column shrinking by other than two reads the clamped last column.
    std::vector<uint32_t> column = {Px(8, 0, 0, 0), Px(0, 8, 0, 0), Px(0, 0, 8, 0)};
    std::vector<uint32_t> out(1);
    // With a single column the right neighbour is the column itself, so each row counts twice: red
    // is (8 + 8 + 0 + 0) / 4 = 4. Only rows 0 and 1 are read, so the third row's blue is absent.
    HalfTextureRGBA(1, 1, out.data(), 1, 3, column.data());
    EXPECT_EQ(out[0], Px(4, 4, 0, 0));

    // 4 x 1: pairs, down to 1 x 1.
    std::vector<uint32_t> row = {Px(10, 0, 0, 255), Px(21, 0, 0, 255), Px(0, 100, 0, 0), Px(0, 51, 0, 0)};
    std::vector<uint32_t> level1(2), level2(1);
    EXPECT_EQ(MipLevelSize(4), 2);
    EXPECT_EQ(MipLevelSize(1), 1);
    // A height of 1 leaves nothing to average downwards, so pixels are averaged in twos: red (10 +
    // 21) / 2 = 15, green (100 + 51) / 2 = 75. The next level starts from these truncated values,
    // giving 7 and 37.
    MipChain_NextLevel(row.data(), 4, 1, level1.data());
    EXPECT_EQ(level1, (std::vector<uint32_t>{Px(15, 0, 0, 255), Px(0, 75, 0, 0)}));
    MipChain_NextLevel(level1.data(), 2, 1, level2.data());
    EXPECT_EQ(level2[0], Px(7, 37, 0, 127));

    // 2 x 2 blocks otherwise.
    std::vector<uint32_t> square = {Px(1, 2, 3, 4), Px(3, 2, 1, 0), Px(0, 0, 0, 0), Px(0, 0, 0, 3)};
    // Red, green and blue each sum to 4 and alpha to 7, so all four channels give 1 after
    // truncation.
    MipChain_NextLevel(square.data(), 2, 2, level2.data());
    EXPECT_EQ(level2[0], Px(1, 1, 1, 1));
}

}  // namespace
