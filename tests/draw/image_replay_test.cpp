// Hostile image bytes through the entry points of the fuzz targets, in the normal build: the seeds
// the real libraries write, the same files cut, corrupted and resized, and the hex-text inputs
// kept from fuzzing. Every one must come back cleanly; only whole images become sprites.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/image_entry.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/image_decode.h"
#include "gfx/image_fixtures.h"
#include "pack/chunk_writers.h"
#include "pack/texture_page_writers.h"

namespace {

using Bytes = std::vector<uint8_t>;
using gfx_test::GraphicsWindowTest;

Bytes Pixels(int w, int h) {
    Bytes out(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 37 + 11);
    return out;
}

Bytes FromHex(const char* hex) {
    Bytes out;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
}

void PutBE32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The PNG with its header's width and height replaced and the chunk's CRC made right again, so
// only the size can refuse it.
Bytes PngSized(Bytes png, uint32_t width, uint32_t height) {
    PutBE32(png, 16, width);
    PutBE32(png, 20, height);
    PutBE32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

size_t Find(const Bytes& b, const Bytes& what) {
    for (size_t i = 0; i + what.size() <= b.size(); ++i)
        if (std::memcmp(b.data() + i, what.data(), what.size()) == 0) return i;
    return b.size();
}

// The PNG with its palette chunk rewritten to hold only the first `entries` colours.
Bytes CutPalette(const Bytes& png, uint32_t entries) {
    const size_t tag = Find(png, {'P', 'L', 'T', 'E'});
    const uint32_t length =
        static_cast<uint32_t>(png[tag - 4]) << 24 | png[tag - 3] << 16 | png[tag - 2] << 8 | png[tag - 1];
    Bytes chunk(12 + entries * 3);
    PutBE32(chunk, 0, entries * 3);
    std::memcpy(chunk.data() + 4, png.data() + tag, 4 + entries * 3);
    PutBE32(chunk, 8 + entries * 3, static_cast<uint32_t>(crc32(0, chunk.data() + 4, 4 + entries * 3)));
    Bytes out(png.begin(), png.begin() + static_cast<long>(tag - 4));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + static_cast<long>(tag + 4 + length + 4), png.end());
    return out;
}

struct Seeds {
    Bytes png = pack::EncodePng(12, 6, Pixels(12, 6));
    Bytes jpeg = image_fixtures::WriteJpeg(16, 8, 3, Bytes(16 * 8 * 3, 90));
    Bytes gif;
    Bytes palette;
    Bytes qoi = pack::EncodeQoiPage(6, 4, Pixels(6, 4));
    Bytes packedQoi = pack::EncodePackedQoiPage(6, 4, Pixels(6, 4));
    Seeds() {
        image_fixtures::GifSpec g;
        g.screenWidth = g.width = 4;
        g.screenHeight = g.height = 4;
        g.globalMap = {0, 0, 0, 255, 255, 255};
        g.indices = Bytes(16, 1);
        g.transparentBlocks = {0};
        gif = image_fixtures::WriteGif(g);
        // A palette image whose pixels name entry 7, its palette then cut to two entries.
        image_fixtures::PngSpec p;
        p.width = 4;
        p.height = 2;
        p.colorType = 3;
        p.samples = Bytes(8, 7);
        p.palette = Bytes(8 * 3, 200);
        palette = CutPalette(image_fixtures::WritePng(p), 2);
    }
};

class ImageReplayTest : public GraphicsWindowTest {};

TEST_F(ImageReplayTest, SeedsLoadAsSprites) {
    const Seeds s;
    for (const Bytes* seed : {&s.png, &s.jpeg, &s.gif}) {
        fuzz::DecodeImages(seed->data(), seed->size());
        EXPECT_TRUE(fuzz::LoadSpriteImage(seed->data(), seed->size()));
    }
    for (const Bytes* page : {&s.qoi, &s.packedQoi}) {
        fuzz::DecodeImages(page->data(), page->size());
        EXPECT_FALSE(fuzz::LoadSpriteImage(page->data(), page->size())) << "pages are no sprite images";
    }
}

TEST_F(ImageReplayTest, DamagedFilesFailCleanly) {
    const Seeds s;
    struct Case {
        std::string name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    for (const auto& [name, seed] : {std::pair<const char*, const Bytes*>{"png", &s.png},
                                     {"jpeg", &s.jpeg},
                                     {"gif", &s.gif},
                                     {"qoi", &s.qoi},
                                     {"2zoq", &s.packedQoi}}) {
        for (size_t keep : {size_t{3}, size_t{8}, size_t{20}, seed->size() / 2, seed->size() - 1})
            cases.push_back({std::string(name) + " cut to " + std::to_string(keep),
                             Bytes(seed->begin(), seed->begin() + static_cast<long>(keep))});
        Bytes flipped = *seed;
        for (size_t i = seed->size() / 3; i < seed->size(); i += 7) flipped[i] ^= 0x5A;
        cases.push_back({std::string(name) + " with flipped bytes", flipped});
    }
    Bytes bad_crc = s.png;
    bad_crc[29] ^= 1;
    cases.push_back({"png with a wrong header CRC", bad_crc});
    // JPEG markers: the frame header's marker made unknown, and its size made huge.
    Bytes jpeg_marker = s.jpeg;
    jpeg_marker[Find(jpeg_marker, {0xFF, 0xC0}) + 1] = 0x01;
    cases.push_back({"jpeg with an unknown marker", jpeg_marker});
    Bytes jpeg_huge = s.jpeg;
    const size_t sof = Find(jpeg_huge, {0xFF, 0xC0});
    jpeg_huge[sof + 5] = jpeg_huge[sof + 6] = jpeg_huge[sof + 7] = jpeg_huge[sof + 8] = 0xFF;
    cases.push_back({"jpeg of 65535 x 65535", jpeg_huge});
    // GIF: the logical screen past the limit, and LZW codes of the raster scrambled.
    Bytes gif_huge = s.gif;
    gif_huge[6] = gif_huge[8] = 0x21;
    gif_huge[7] = gif_huge[9] = 0x4E;
    cases.push_back({"gif screen of 20001 x 20001", gif_huge});
    Bytes gif_lzw = s.gif;
    const size_t image = Find(gif_lzw, {0x2C});
    for (size_t i = image + 11; i + 1 < gif_lzw.size(); ++i) gif_lzw[i] = 0xFF;
    cases.push_back({"gif with bad LZW codes", gif_lzw});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fuzz::DecodeImages(c.bytes.data(), c.bytes.size());
        fuzz::LoadSpriteImage(c.bytes.data(), c.bytes.size());
    }
    // Whatever a damaged palette image gives, it stays within its palette and its pixels.
    fuzz::DecodeImages(s.palette.data(), s.palette.size());
    fuzz::LoadSpriteImage(s.palette.data(), s.palette.size());
}

TEST_F(ImageReplayTest, OversizedImagesAreRefusedBeforeAllocating) {
    const Seeds s;
    int w = 0, h = 0;
    for (const auto& [width, height] :
         {std::pair<uint32_t, uint32_t>{16385, 1}, {1, 16385}, {0x7FFFFFFF, 0x7FFFFFFF}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Bytes big = PngSized(s.png, width, height);
        EXPECT_EQ(PNG_Decode(big.data(), big.size(), &w, &h, false), nullptr);
        EXPECT_FALSE(fuzz::LoadSpriteImage(big.data(), big.size()));
    }
    // The same file at its own size still decodes: only the size refused it.
    const Bytes same = PngSized(s.png, 12, 6);
    uint32_t* pixels = PNG_Decode(same.data(), same.size(), &w, &h, false);
    EXPECT_NE(pixels, nullptr);
    PNG_Free(pixels);
}

// Inputs kept from fuzzing and hand-made edge files, as hex text.
TEST_F(ImageReplayTest, KeptInputsFailCleanly) {
    const char* kept[] = {
        // PNG signature and a header chunk of width 0.
        "89504e470d0a1a0a0000000d4948445200000000000000010806000000",
        // GIF89a with a 65535 x 65535 screen and nothing after it.
        "474946383961ffffffff000000",
        // GIF87a, a one-entry table, an image descriptor past the screen and no raster.
        "4749463837610100010080000000000000002c00000000ffffffff0000",
        // JPEG start, then a frame header claiming 0 x 0 and the end.
        "ffd8ffc0000b080000000001011100ffd9",
        // JPEG start and nothing else.
        "ffd8ff",
        // A QOI page of 1 x 1 whose op stream is empty, and one of a long run past the end.
        "66696f710100010000000000",
        "66696f7102000200000000007fff7fff",
        // A packed page whose bzip2 stream is garbage.
        "327a6f71010001004242424242",
    };
    for (const char* hex : kept) {
        SCOPED_TRACE(hex);
        const Bytes bytes = FromHex(hex);
        fuzz::DecodeImages(bytes.data(), bytes.size());
        EXPECT_FALSE(fuzz::LoadSpriteImage(bytes.data(), bytes.size()));
    }
}

}  // namespace
