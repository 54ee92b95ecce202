// Run-time sprites on a real GL context: images from the save area recognised by their bytes,
// strips, keying, failures giving their index back, duplicates of page sprites drawn pixel for
// pixel, merging, alpha copies, assignment, deletion, replacement, graphics restarts and images
// downloaded from a local HTTP peer.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/rvalue.h"
#include "core/save_area.h"
#include "data/ds_map.h"
#include "draw/nine_slice.h"
#include "draw/sprite.h"
#include "gfx/bitmap.h"
#include "gfx/graphics_view.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/image_fixtures.h"
#include "gfx/texture_draw.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "net/async_load.h"
#include "net/hooks.h"
#include "net/http_request.h"
#include "net/net_install.h"
#include "pack/chunk_writers.h"
#include "support/http_peer.h"
#include "support/script_error_catch.h"
#include "support/skeleton_fixture.h"
#include "support/test_support.h"
#include "support/waiting.h"

namespace {

using gfx_test::GraphicsWindowTest;
using gfx_test::WindowLog;

using Pixels = std::vector<uint8_t>;
using PixelFn = std::function<uint32_t(int, int)>;  // colour word (red in the low byte)

// Byte b of the word goes to offset b of the pixel, so the output runs red, green, blue, alpha.
// The function is called four times for one pixel and must return the same colour each time. The
// width is cast before it is multiplied, so the product is computed as size_t.
Pixels Rgba(int w, int h, const PixelFn& pixel) {
    Pixels out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < 4; ++b)
                out[(static_cast<size_t>(y) * w + x) * 4 + b] = pixel(x, y) >> (8 * b) & 0xFF;
    return out;
}

Pixels Png(int w, int h, const PixelFn& pixel) {
    return pack::EncodePng(static_cast<uint32_t>(w), static_cast<uint32_t>(h), Rgba(w, h, pixel));
}

// This is the reverse of Rgba, so a decoded pixel can be compared with the colour function that
// made it. The position is not checked and must lie inside the bitmap. Alpha is cast before the
// shift because a value above 127 moved up by 24 does not fit in an int.
uint32_t Word(const CBitmap32& bitmap, int x, int y) {
    const uint8_t* p = bitmap.GetData(nullptr) + (static_cast<size_t>(y) * bitmap.GetWidth() + x) * 4;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A different opaque colour for every pixel of a small image.
uint32_t Gradient(int x, int y) {
    // For (5, 3) red is 35, green 39 and blue 40, which gives 0xFF282723. The factors 7 and 13 are
    // odd, so red repeats only after 256 columns and green after 256 rows, and a pixel read from
    // the wrong place shows.
    return 0xFF000000u | static_cast<uint32_t>(x * 7 % 256) | static_cast<uint32_t>(y * 13 % 256) << 8 |
           static_cast<uint32_t>((x + y) * 5 % 256) << 16;
}

// Two digits stand for one byte, high half first. The download tests put the result after "/hex/"
// in the address and get the bytes back as the response body.
std::string Hex(const Pixels& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// A sprite of the game data: one 8 x 8 frame on a page, no bitmaps, frames borrowed.
struct PageSprite : CSprite {
    // The entry is only pointed to, so it must live as long as the sprite does.
    explicit PageSprite(TPageEntry* entry) {
        m_width = m_height = 8;
        m_frameCount = 1;
        m_frames = {entry};
    }
    // The derived destructor runs before the base one, so CSprite finds an empty list and never
    // touches the borrowed entry.
    ~PageSprite() override { m_frames.clear(); }
};

class SpriteOpsTest : public GraphicsWindowTest {
protected:
    // A skip or fatal failure in the base SetUp returns from that function alone, so it has to be
    // checked here before the rest goes on.
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const char* home = std::getenv("HOME");
        // The text is copied because the pointer from getenv may no longer be good after setenv.
        oldHome_ = home ? home : "";
        setenv("HOME", home_.Path().c_str(), 1);
        Game_SetDisplayName("SpriteOps");
        // HOME and the display name are set before the prefix is asked for, so the tests write
        // below the temporary home and not the user's own.
        saveArea_ = Platform_GetSavePrePend();
        ASSERT_FALSE(saveArea_.empty());
        Sprite_Init();
        Graphics_CullingOff = 0;
        Graphics_InvalidateViewBounds();
        Graphics_Clear(0, 0, 1, 1.0f);
    }
    // Sprites go first, while the window of the base class still exists, and the base TearDown
    // comes last. The event hook is replaced because the download tests point it at their own
    // recorder.
    void TearDown() override {
        Sprite_Init();
        Async_ClearRequests();
        PerformAsyncEvent = [](int32_t) {};
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        setenv("HOME", oldHome_.c_str(), 1);
        Game_SetDisplayName("");
        GraphicsWindowTest::TearDown();
    }

    // Writes a save-area file; names there are lower case.
    void Save(const std::string& name, const Pixels& bytes) const {
        // No separator is added here, so the prefix has to end with one.
        tessel_test::WriteFileBytes(saveArea_ + name, bytes);
    }

    // Writes the file and adds it in one step, returning the index or -1. A second call with the
    // same name overwrites the file, but it still adds another sprite.
    int32_t AddPng(const std::string& name, int w, int h, const PixelFn& pixel, int32_t count = 1,
                   bool transparent = false) {
        Save(name, Png(w, h, pixel));
        return Sprite_Add(name.c_str(), count, false, transparent, false, true, 0, 0);
    }

    // What the window shows over a w x h rectangle at (x, y).
    static std::vector<uint32_t> Shown(int x, int y, int w, int h) {
        // Draw calls collect in a batch, and reading pixels before it is flushed would miss them.
        // The result is row by row, so two areas of equal size can be compared as vectors.
        Graphics_FlushBatch();
        std::vector<uint32_t> out;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) out.push_back(Pixel(x + i, y + j));
        return out;
    }

    tessel_test::TempDir home_;
    std::string oldHome_;
    std::string saveArea_;
};

TEST_F(SpriteOpsTest, ImagesAreRecognisedByTheirBytesNeverTheirNames) {
    image_fixtures::GifSpec gif;
    gif.screenWidth = gif.width = 3;
    gif.screenHeight = gif.height = 2;
    // The colour table is black, red, green, blue. The indices make a first row of red, green,
    // blue and a second of blue, green, red, so (0, 0) and (2, 1) are red and (1, 0) is green.
    gif.globalMap = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    gif.indices = {1, 2, 3, 3, 2, 1};
    // JPEG is lossy, so for this image the test checks the size and not the exact pixels.
    const Pixels jpeg = image_fixtures::WriteJpeg(6, 4, 3, Pixels(6 * 4 * 3, 200));
    struct Case {
        const char* name;
        Pixels bytes;
        int width, height;
    };
    const Case cases[] = {
        {"img.PNG", jpeg, 6, 4},  // a JPEG under a PNG name
        {"pic.jpg", Png(5, 3, Gradient), 5, 3},
        {"anim.dat", image_fixtures::WriteGif(gif), 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string lower = c.name;
        // The file is stored in lower case while Sprite_Add gets the name as written, so "img.PNG"
        // has to be found as "img.png". The cast matters because tolower is undefined for negative
        // values other than EOF.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        Save(lower, c.bytes);
        const int32_t index = Sprite_Add(c.name, 1, false, false, false, true, 1, 2);
        ASSERT_GE(index, 0);
        const CSprite* s = Sprite_Data(index);
        ASSERT_NE(s, nullptr);
        const std::string name = "__newsprite" + std::to_string(index);
        EXPECT_STREQ(Sprite_Name(index), name.c_str());
        EXPECT_EQ(Sprite_Find(name.c_str()), index);
        EXPECT_EQ(s->m_index, index);
        EXPECT_EQ(s->m_frameCount, 1);
        EXPECT_EQ(s->m_width, c.width);
        EXPECT_EQ(s->m_height, c.height);
        EXPECT_EQ(s->m_xOrigin, 1);
        EXPECT_EQ(s->m_yOrigin, 2);
        // A run-time sprite owns its page entries, unlike a sprite of the game data, which borrows
        // them. The flag tells the two apart.
        EXPECT_TRUE(s->m_framesOwned);
        ASSERT_EQ(s->m_textures.size(), 1u);
        EXPECT_TRUE(Texture_Exists(s->m_textures[0]));
        const TPageEntry* e = s->m_frames[0];
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->tp, s->m_textures[0]);
        EXPECT_EQ(e->w, c.width);
        EXPECT_EQ(e->ow, c.width);
        EXPECT_EQ(e->cropHeight, c.height);
    }
    // Decoded pixels, not just sizes: the PNG exactly, the GIF through its colour table.
    EXPECT_EQ(Word(*Sprite_Data(1)->m_bitmaps[0], 4, 2), Gradient(4, 2));
    EXPECT_EQ(Word(*Sprite_Data(2)->m_bitmaps[0], 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Word(*Sprite_Data(2)->m_bitmaps[0], 2, 1), 0xFF0000FFu);
    EXPECT_EQ(Word(*Sprite_Data(2)->m_bitmaps[0], 1, 0), 0xFF00FF00u);
}

// Index 0 stays occupied, so a failed add that kept its slot would raise the count to 2, and the
// last add would not get index 1.
TEST_F(SpriteOpsTest, FailedAddsGiveTheirIndexBack) {
    ASSERT_EQ(AddPng("first.png", 2, 2, Gradient), 0);
    Save("junk.png", Pixels{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    Pixels cut = Png(8, 8, Gradient);
    // The first half still has the PNG signature, so the file is recognised and then fails while
    // it is decoded.
    cut.resize(cut.size() / 2);
    Save("cut.png", cut);
    // The bytes are a valid PNG, so it is the extension that leads to the refusal.
    Save("vector.hbs", Png(2, 2, Gradient));
    tessel_test::WriteFileBytes(home_.File("outside.png"), Png(2, 2, Gradient));
    // The link sits in the save area and leads to a valid image outside it. Its failure therefore
    // comes from where it points and not from the bytes.
    ASSERT_EQ(symlink(home_.File("outside.png").c_str(), (saveArea_ + "escape.png").c_str()), 0);
    // Only the exact lower-case schemes are downloads; this is a file name that names nothing.
    const char* failing[] = {"missing.png",
                             "junk.png",
                             "cut.png",
                             "vector.hbs",
                             "escape.png",
                             "../first.png",
                             "HTTP://127.0.0.1/first.png"};
    for (const char* name : failing) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Sprite_Add(name, 1, false, false, false, true, 0, 0), -1);
        EXPECT_EQ(Sprite_Count(), 1);
        EXPECT_EQ(Sprite_Find("__newsprite1"), -1);
    }
    EXPECT_EQ(Sprite_Add(nullptr, 1, false, false, false, true, 0, 0), -1);
    EXPECT_EQ(AddPng("second.png", 2, 2, Gradient), 1);
}

// The atlas and its page image lie next to the JSON under the same base name. The sprite is asked
// for in capitals although the files are lower case, and the atlas page must end up with a real
// texture.
TEST_F(SpriteOpsTest, JsonFilesAddSkeletalSprites) {
    const std::string json = pack::WriteSkeletonJson(tessel_test::SmallSkeleton());
    const std::string atlas = tessel_test::SmallAtlas();
    std::filesystem::create_directories(saveArea_ + "art");
    Save("art/hero.json", Pixels(json.begin(), json.end()));
    Save("art/hero.atlas", Pixels(atlas.begin(), atlas.end()));
    Save("art/hero.png", Png(8, 8, Gradient));
    const int32_t index = Sprite_Add("art/HERO.JSON", 1, false, false, false, true, 0, 0);
    ASSERT_GE(index, 0) << WindowLog();
    const CSprite* s = Sprite_Data(index);
    EXPECT_EQ(s->m_type, kSpriteSkeleton);
    EXPECT_EQ(s->m_frameCount, 0x7FFFFFFF);
    ASSERT_NE(s->m_skeleton, nullptr);
    EXPECT_TRUE(s->m_skeleton->IsValid());
    EXPECT_GE(s->m_skeleton->GetAtlasPageTexture(0), 0);
    // A ".json" that is no skeleton goes on as an image, and fails as one.
    Save("art/plain.json", Pixels{'{', '}'});
    EXPECT_EQ(Sprite_Add("art/plain.json", 1, false, false, false, true, 0, 0), -1);
}

TEST_F(SpriteOpsTest, StripsSplitIntoEqualFramesDroppingTheRest) {
    // The red byte holds the column number, and 130 columns fit in one byte, so a frame pixel
    // tells which column of the strip it was cut from.
    const PixelFn column = [](int x, int) { return 0xFF000000u | static_cast<uint32_t>(x); };
    struct Case {
        int32_t count;
        int frames, width;
    };
    // The frame width is 130 divided by the count, rounded down. Four frames get 32 columns each,
    // and columns 128 and 129 are dropped. Counts of zero or less are treated as one frame.
    const Case cases[] = {{4, 4, 32}, {1, 1, 130}, {0, 1, 130}, {-3, 1, 130}, {130, 130, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const int32_t index = AddPng("strip.png", 130, 20, column, c.count);
        ASSERT_GE(index, 0);
        const CSprite* s = Sprite_Data(index);
        EXPECT_EQ(s->m_frameCount, c.frames);
        EXPECT_EQ(s->m_width, c.width);
        EXPECT_EQ(s->m_height, 20);
        ASSERT_EQ(s->m_bitmaps.size(), static_cast<size_t>(c.frames));
        for (int f = 0; f < c.frames; ++f) {
            ASSERT_EQ(s->m_bitmaps[f]->GetWidth(), c.width);
            // The last column of a frame is checked: for frame 3 of width 32 that is 3 * 32 + 31 =
            // 127 of the strip.
            EXPECT_EQ(Word(*s->m_bitmaps[f], c.width - 1, 19), column(f * c.width + c.width - 1, 0));
        }
    }
    // More frames than columns would give empty frames.
    WindowLog().clear();
    // With 131 frames the width would be 130 / 131 = 0, so the load is refused and gives no index.
    EXPECT_EQ(AddPng("strip.png", 130, 20, column, 131), -1);
    EXPECT_TRUE(Logged("CSprite::LoadStrip :: Unable to load sprite data\n"));
}

TEST_F(SpriteOpsTest, TransparentKeysTheBottomLeftColourElseTheFileAlphaStays) {
    // Bottom-left is the key colour; one half-transparent pixel.
    const PixelFn pixel = [](int x, int y) -> uint32_t {
        if (x == 1 && y == 0) return 0x80FFFFFFu;
        // For the bottom-left pixel (0, 2) the sum is even, so red is the key. Red pixels become
        // transparent and green ones stay opaque.
        return (x + y) % 2 ? 0xFF00FF00u : 0xFF0000FFu;
    };
    const int32_t kept = AddPng("keyed.png", 4, 3, pixel, 1, false);
    const int32_t keyed = AddPng("keyed.png", 4, 3, pixel, 1, true);
    const CBitmap32& k = *Sprite_Data(kept)->m_bitmaps[0];
    const CBitmap32& t = *Sprite_Data(keyed)->m_bitmaps[0];
    EXPECT_EQ(Word(k, 1, 0) >> 24, 0x80u);
    EXPECT_EQ(Word(k, 0, 2) >> 24, 0xFFu);
    // The pixel is white and so not the key, and its alpha goes from 0x80 to 0xFF. Keying makes
    // pixels either fully opaque or fully transparent and loses partial alpha from the file.
    EXPECT_EQ(Word(t, 1, 0) >> 24, 0xFFu) << "the file's alpha is replaced";
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            if (!(x == 1 && y == 0)) {
                EXPECT_EQ(Word(t, x, y) >> 24, (x + y) % 2 ? 0xFFu : 0u) << x << "," << y;
            }
}

TEST_F(SpriteOpsTest, DuplicatesOfPageSpritesDrawLikeTheirSource) {
    // The frame's 8 x 8 pixels at full size, and at half size on a 4 x 4 page.
    struct Case {
        const char* name;
        int pageSize;
        TPageEntry entry;
    };
    const Case cases[] = {
        {"full size", 8, TPageEntry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0}},
        {"half size", 4, TPageEntry{0, 0, 4, 4, 0, 0, 8, 8, 8, 8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied for each case so that the source gets index 0 and its copy index 1.
        Sprite_Init();
        TPageEntry entry = c.entry;
        entry.tp = static_cast<int16_t>(MakeTexture(c.pageSize, c.pageSize, Gradient));
        CSprite source;
        source.m_width = source.m_height = 8;
        source.m_frameCount = 1;
        // The entry is a local variable, so the sprite must let go of it before either is
        // destroyed. That is done at the end of the loop body.
        source.m_frames = {&entry};
        source.m_preciseMasks = false;
        const int32_t index = Sprite_AddForTest(&source, "spr_page");
        const int32_t copy = Sprite_Duplicate(index);
        ASSERT_EQ(copy, 1);
        const CSprite* d = Sprite_Data(copy);
        ASSERT_TRUE(d->m_framesOwned);
        ASSERT_EQ(d->m_bitmaps.size(), 1u);
        ASSERT_EQ(d->m_frames.size(), 1u);
        // The copy has its own entry on its own texture and does not refer to the page. The entry
        // covers the full 8 pixels even when the page held the frame at 4.
        EXPECT_NE(d->m_frames[0], &entry);
        EXPECT_EQ(d->m_frames[0]->cropWidth, 8);
        EXPECT_EQ(d->m_frames[0]->ow, 8);
        EXPECT_NE(d->m_frames[0]->tp, entry.tp);
        Graphics_Clear(0, 0, 1, 1.0f);
        source.Draw(0xFFFFFF, 0, 20, 20, 2, 2, 0, 1);
        // At scale 2 the 8 pixels cover 16, so the two pictures take columns 20 to 35 and 60 to 75
        // and do not overlap.
        Sprite_Data(copy)->Draw(0xFFFFFF, 0, 60, 20, 2, 2, 0, 1);
        const std::vector<uint32_t> original = Shown(20, 20, 16, 16), duplicate = Shown(60, 20, 16, 16);
        // Two blank areas would also be equal. Requiring more than 200 of the 256 pixels to be
        // non-zero shows that something was drawn.
        EXPECT_GT(std::count_if(original.begin(), original.end(), [](uint32_t p) { return p != 0; }), 200);
        EXPECT_EQ(original, duplicate);
        // Without this the destructor would be left with a pointer to the local entry.
        source.m_frames.clear();
    }
    Sprite_Init();
}

TEST_F(SpriteOpsTest, DuplicatesSkipFramesWithoutSourcePixels) {
    // A page entry that holds nothing, and one that holds the frame larger than its target.
    TPageEntry entries[2] = {TPageEntry{0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 0},
                             TPageEntry{0, 0, 8, 8, 0, 0, 4, 4, 8, 8, 0}};
    const int page = MakeTexture(8, 8, Gradient);
    for (TPageEntry& e : entries) e.tp = static_cast<int16_t>(page);
    CSprite source;
    source.m_width = source.m_height = 8;
    source.m_frameCount = 2;
    source.m_frames = {&entries[0], &entries[1]};
    const int32_t copy = Sprite_Duplicate(Sprite_AddForTest(&source, "spr_odd"));
    ASSERT_GE(copy, 0);
    const CSprite* d = Sprite_Data(copy);
    // The frame without pixels keeps its place in the list, so frame 1 of the copy still matches
    // frame 1 of the source.
    ASSERT_EQ(d->m_frames.size(), 2u);
    ASSERT_NE(d->m_frames[1], nullptr);
    EXPECT_EQ(d->m_frames[1]->cropWidth, 8) << "a page holding the frame larger never shrinks it to nothing";
    source.m_frames.clear();
}

// The incoming frame takes the size of the destination, 64 by 64 down to 32 by 32. The added frame
// gets a texture of its own, and its entry must name that one.
TEST_F(SpriteOpsTest, MergeAppendsResizedFramesAndNeedsBitmapsOnBothSides) {
    const int32_t dst = AddPng("small.png", 32, 32, [](int, int) { return 0xFF0000FFu; });
    const int32_t src = AddPng("big.png", 64, 64, Gradient);
    ASSERT_TRUE(Sprite_Data(dst)->Merge(Sprite_Data(src)));
    const CSprite* d = Sprite_Data(dst);
    EXPECT_EQ(d->m_frameCount, 2);
    ASSERT_EQ(d->m_bitmaps.size(), 2u);
    EXPECT_EQ(d->m_bitmaps[1]->GetWidth(), 32);
    EXPECT_EQ(d->m_bitmaps[1]->GetHeight(), 32);
    // Halving picks a source pixel without blending: (5, 7) comes from (10, 14), so the colour
    // matches exactly.
    EXPECT_EQ(Word(*d->m_bitmaps[1], 5, 7), Gradient(10, 14));
    ASSERT_EQ(d->m_frames.size(), 2u);
    EXPECT_EQ(d->m_frames[1]->w, 32);
    EXPECT_EQ(d->m_frames[1]->tp, d->m_textures[1]);

    // A page sprite has no bitmaps: either side refuses and nothing changes.
    TPageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(MakeTexture(8, 8, Gradient))};
    PageSprite page(&entry);
    // The message names the side that has no bitmaps. Both refusals come before anything is
    // changed, which the counts below confirm.
    EXPECT_EQ(ScriptErrorOf([&] { page.Merge(Sprite_Data(src)); }),
              "sprite_merge() requires the destination sprite to have been duplicated");
    EXPECT_EQ(ScriptErrorOf([&] { Sprite_Data(dst)->Merge(&page); }),
              "sprite_merge() requires the source sprite to have been duplicated");
    EXPECT_EQ(page.m_frameCount, 1);
    EXPECT_EQ(Sprite_Data(dst)->m_frameCount, 2);
    EXPECT_EQ(Sprite_Data(dst)->m_bitmaps.size(), 2u);
}

TEST_F(SpriteOpsTest, AlphaFromSpriteCyclesTheSourceFrames) {
    // Source frames of grey 51 and 204 limit alpha to those values.
    const int32_t mask = AddPng(
        "mask.png", 4, 2, [](int x, int) { return x < 2 ? 0xFF333333u : 0xFFCCCCCCu; }, 2);
    const int32_t dst = AddPng("five.png", 10, 2, Gradient, 5);
    ASSERT_TRUE(Sprite_Data(dst)->SetAlphaFromSprite(Sprite_Data(mask)));
    const CSprite* d = Sprite_Data(dst);
    const uint32_t expected[5] = {0x33, 0xCC, 0x33, 0xCC, 0x33};
    // Destination frame f takes source frame f % 2, so frame 4 is back at the first one. The alpha
    // was 255 before, which is why the grey value itself comes out.
    for (int f = 0; f < 5; ++f) EXPECT_EQ(Word(*d->m_bitmaps[f], 1, 1) >> 24, expected[f]) << f;

    TPageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(MakeTexture(8, 8, Gradient))};
    PageSprite page(&entry);
    EXPECT_EQ(ScriptErrorOf([&] { page.SetAlphaFromSprite(Sprite_Data(mask)); }),
              "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
    EXPECT_EQ(ScriptErrorOf([&] { Sprite_Data(dst)->SetAlphaFromSprite(&page); }),
              "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
}

TEST_F(SpriteOpsTest, AssignCopiesBitmapsTexturesAndNineSlice) {
    const int32_t src = AddPng("src.png", 6, 4, Gradient);
    auto* nine = new CNineSliceData();
    nine->m_left = 1;
    nine->m_right = 2;
    nine->m_enabled = true;
    nine->m_tileModes[4] = 1;
    Sprite_Data(src)->SetNineSlice(nine);
    const int32_t dst = AddPng("dst.png", 2, 2, Gradient);

    // An index outside the table is refused on either side, which differs from an empty slot
    // inside it.
    EXPECT_FALSE(Sprite_Assign(dst, 99));
    EXPECT_FALSE(Sprite_Assign(99, src));
    EXPECT_FALSE(Sprite_Assign(-1, src));
    ASSERT_TRUE(Sprite_Assign(dst, src));
    const CSprite* s = Sprite_Data(src);
    const CSprite* d = Sprite_Data(dst);
    EXPECT_EQ(d->m_width, 6);
    // The picture is replaced but the identity stays: the sprite keeps its own index and name, so
    // lookups by name still work.
    EXPECT_EQ(d->m_index, dst);
    EXPECT_STREQ(d->m_name, "__newsprite1");
    ASSERT_EQ(d->m_bitmaps.size(), 1u);
    // Bitmap, texture, page entry and nine-slice are separate objects, so freeing or editing one
    // sprite leaves the other as it was.
    EXPECT_NE(d->m_bitmaps[0].get(), s->m_bitmaps[0].get());
    EXPECT_EQ(Word(*d->m_bitmaps[0], 5, 3), Gradient(5, 3));
    EXPECT_NE(d->m_textures[0], s->m_textures[0]);
    EXPECT_NE(d->m_frames[0], s->m_frames[0]);
    ASSERT_NE(d->m_nineSlice, nullptr);
    EXPECT_NE(d->m_nineSlice, s->m_nineSlice);
    EXPECT_EQ(d->m_nineSlice->m_left, 1);
    EXPECT_EQ(d->m_nineSlice->m_right, 2);
    EXPECT_TRUE(d->m_nineSlice->m_enabled);
    EXPECT_EQ(d->m_nineSlice->m_tileModes[4], 1);
    // The margins are copied, but the geometry is marked dirty so that it is worked out again for
    // the new sprite.
    EXPECT_TRUE(d->m_nineSlice->m_geometry.dirty);

    // Only bitmap sprites are copied.
    CSprite vector;
    vector.m_type = kSpriteVector;
    vector.m_width = 40;
    // The call is ignored, so the width stays 6 and does not become 40.
    Sprite_Data(dst)->Assign(&vector);
    EXPECT_EQ(Sprite_Data(dst)->m_width, 6);

    // Assigning into an empty slot fills it.
    ASSERT_TRUE(Sprite_Delete(dst));
    ASSERT_TRUE(Sprite_Assign(dst, src));
    EXPECT_EQ(Sprite_Data(dst)->m_width, 6);
}

// Deleting empties the slot and removes the name but leaves the count alone, so other sprites keep
// their indices. A second delete of the same slot answers false.
TEST_F(SpriteOpsTest, DeleteFreesTheSlotAndItsName) {
    const int32_t a = AddPng("a.png", 2, 2, Gradient);
    EXPECT_FALSE(Sprite_Delete(-1));
    EXPECT_FALSE(Sprite_Delete(5));
    ASSERT_TRUE(Sprite_Delete(a));
    EXPECT_FALSE(Sprite_Exists(a));
    EXPECT_EQ(Sprite_Find("__newsprite0"), -1);
    EXPECT_FALSE(Sprite_Delete(a));
    EXPECT_EQ(Sprite_Count(), 1) << "indices never move";
}

TEST_F(SpriteOpsTest, ReplaceLoadsIntoTheSlotOrAnswersFalse) {
    const int32_t a = AddPng("a.png", 2, 2, Gradient);
    Save("b.png", Png(7, 5, Gradient));
    EXPECT_FALSE(Sprite_Replace(-1, "b.png", 1, false, false, false, true, 0, 0));
    EXPECT_FALSE(Sprite_Replace(3, "b.png", 1, false, false, false, true, 0, 0));
    EXPECT_FALSE(Sprite_Replace(a, "none.png", 1, false, false, false, true, 0, 0));
    // A replacement that fails to load leaves the old picture in place, so a false answer does not
    // cost the sprite.
    EXPECT_EQ(Sprite_Data(a)->m_width, 2);
    ASSERT_TRUE(Sprite_Replace(a, "b.png", 1, false, false, false, true, 3, 4));
    EXPECT_EQ(Sprite_Data(a)->m_width, 7);
    EXPECT_EQ(Sprite_Data(a)->m_xOrigin, 3);
    EXPECT_EQ(Sprite_Find("__newsprite0"), a);
    // Into a deleted slot: a new sprite there.
    ASSERT_TRUE(Sprite_Delete(a));
    ASSERT_TRUE(Sprite_Replace(a, "b.png", 1, false, false, false, true, 0, 0));
    EXPECT_TRUE(Sprite_Exists(a));
    // The name is read from the slot and looked up again, so the check holds whatever name the new
    // sprite was given.
    EXPECT_EQ(Sprite_Find(Sprite_Name(a)), a);
}

TEST_F(SpriteOpsTest, BitmapCopiesFrameBoxesAndFramesFromBitmaps) {
    const int32_t a = AddPng(
        "a.png", 6, 4, [](int x, int y) { return x >= 2 && y == 1 ? 0xFF0000FFu : 0u; }, 1, false);
    const CSprite* s = Sprite_Data(a);
    // Frame numbers outside 0 to count - 1 give null here and are not wrapped, so callers must
    // check.
    EXPECT_EQ(s->GetBitmapCopy(1), nullptr);
    EXPECT_EQ(s->GetBitmapCopy(-1), nullptr);
    const std::unique_ptr<TBitmap> copy = s->GetBitmapCopy(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 6);
    EXPECT_EQ(copy->GetHeight(), 4);
    EXPECT_EQ(s->GetFrameBox(0), (std::array<float, 4>{0, 0, 6, 4})) << "from the entry covering the texture";
    // A frame that does not exist has a box of zeros and raises no error.
    EXPECT_EQ(s->GetFrameBox(3), (std::array<float, 4>{0, 0, 0, 0}));

    // A sprite made from the bitmap, then a larger frame added: resized to the sprite's size.
    CSprite made;
    // The bitmap remains owned by the caller, here through the unique_ptr. The sprite takes its
    // size from it, 6 by 4, and later frames are fitted to that size.
    made.CreateFromBitmap(copy.get(), false, false, false, true, 1, 1, true);
    EXPECT_EQ(made.m_frameCount, 1);
    EXPECT_EQ(made.m_width, 6);
    EXPECT_EQ(made.m_xOrigin, 1);
    const std::unique_ptr<TBitmap> big = CBitmap32::CreateFilled(12, 8, 0x00FF00).ToTBitmap();
    made.AddFrameFromBitmap(big.get(), false, false, false);
    EXPECT_EQ(made.m_frameCount, 2);
    ASSERT_EQ(made.m_bitmaps.size(), 2u);
    EXPECT_EQ(made.m_bitmaps[1]->GetWidth(), 6);
    EXPECT_EQ(made.m_bitmaps[1]->GetHeight(), 4);
    ASSERT_EQ(made.m_frames.size(), 2u);
    EXPECT_EQ(made.m_frames[1]->tp, made.m_textures[1]);
    // Without entries, the box of the visible pixels.
    for (TPageEntry* e : made.m_frames) delete e;
    // The entries were deleted just above, so the list is cleared to leave no dangling pointers.
    // It also makes GetFrameBox turn to the bitmap.
    made.m_frames.clear();
    const std::array<float, 4> box = made.GetFrameBox(0);
    // Pixels are visible from column 2 on, in row 1 alone, so the box starts at (2, 1).
    EXPECT_EQ(box[0], 2);
    EXPECT_EQ(box[1], 1);
    EXPECT_EQ(box[3], 1);
}

TEST_F(SpriteOpsTest, AGraphicsRestartRebuildsRunTimeSpritesFromTheirBitmaps) {
    const int32_t a = AddPng("a.png", 8, 8, Gradient);
    CSprite* s = Sprite_Data(a);
    s->Draw(0xFFFFFF, 0, 30, 30, 1, 1, 0, 1);
    const std::vector<uint32_t> before = Shown(30, 30, 8, 8);
    Sprite_FreeAllTextures();
    // The id is set to -1 and not left stale, because after a restart the same number could belong
    // to another texture.
    EXPECT_EQ(s->m_textures[0], -1);
    Sprite_InitTextures();
    ASSERT_GE(s->m_textures[0], 0);
    // The page entry holds its own copy of the texture id, and drawing would use the old one if
    // only m_textures were updated.
    EXPECT_EQ(s->m_frames[0]->tp, s->m_textures[0]);
    // Without this clear the picture from the first draw could still be on the window and satisfy
    // the comparison.
    Graphics_Clear(0, 0, 1, 1.0f);
    s->Draw(0xFFFFFF, 0, 30, 30, 1, 1, 0, 1);
    EXPECT_EQ(Shown(30, 30, 8, 8), before);
}

// ---- downloads ----

// The maps of the image-loaded events, read while each event runs.
std::vector<std::map<std::string, std::string>>& Events() {
    static std::vector<std::map<std::string, std::string>> events;
    return events;
}

// Stands in for the game's event handler. A key is recorded only if the map has it, so a test that
// reads a missing one with at() gets an exception and fails.
void RecordEvent(int32_t kind) {
    std::map<std::string, std::string> entry{{"kind", std::to_string(kind)}};
    if (CDS_Map* map = DsMap_Get(AsyncLoadMapId)) {
        for (const char* key : {"filename", "id", "http_status", "status"}) {
            RValue k = RValue_Undefined();
            RValue_AssignString(&k, key);
            // Text is copied as it is and a number is cut to a whole one, so 200.0 is stored as
            // "200". The tests can then compare all values as strings.
            if (const DsMapEntry* e = map->Find(k))
                entry[key] = e->value.Kind() == kValueString
                                 ? RValue_StringText(&e->value)
                                 : std::to_string(static_cast<int>(e->value.real));
            // The key is a fresh string value on each pass and has to be released. What was found
            // has already been copied into entry.
            RValue_Free(&k);
        }
    }
    Events().push_back(entry);
}

class SpriteDownloadTest : public SpriteOpsTest {
protected:
    // The recorder is set after the base SetUp has succeeded. Events() is static and may still
    // hold entries from an earlier test, so it is cleared first.
    void SetUp() override {
        SpriteOpsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(peer_.Running()) << peer_.Error();
        Net_InstallHooks();
        Events().clear();
        PerformAsyncEvent = RecordEvent;
    }
    void TearDown() override {
        // HTTP is stopped before the base class clears the requests, so no transfer is left that
        // could still use one.
        Http_Shutdown();
        SpriteOpsTest::TearDown();
    }
    // Events are delivered only when HandleAsyncEvents is called, so the wait itself has to call
    // it. If Events() still holds an old entry the first check succeeds at once, so it must be
    // empty before a new download. A false result means that nothing came in time.
    static bool Deliver() {
        return tessel_test::WaitUntil([] {
            HandleAsyncEvents();
            return !Events().empty();
        });
    }
    tessel_test::HttpPeer peer_;
};

TEST_F(SpriteDownloadTest, AnImageArrivesWithEventSixty) {
    const std::string url = peer_.Url("/hex/" + Hex(Png(4, 2, Gradient)));
    const int32_t index = Sprite_Add(url.c_str(), 2, false, false, false, true, 1, 0);
    // The index and the name exist as soon as the call returns, while the frames come later. Code
    // that uses the sprite before the event finds a frame count of 0.
    ASSERT_EQ(index, 0);
    EXPECT_EQ(Sprite_Data(index)->m_frameCount, 0) << "empty until the event";
    EXPECT_EQ(Sprite_Find("__newsprite0"), 0);
    ASSERT_TRUE(Deliver());
    const auto& e = Events()[0];
    EXPECT_EQ(e.at("kind"), "60");
    EXPECT_EQ(e.at("filename"), url);
    EXPECT_EQ(e.at("id"), "0");
    EXPECT_EQ(e.at("http_status"), "200");
    EXPECT_EQ(e.at("status"), "0");
    const CSprite* s = Sprite_Data(index);
    EXPECT_EQ(s->m_frameCount, 2);
    EXPECT_EQ(s->m_width, 2);
    EXPECT_EQ(s->m_xOrigin, 1);
    // Two frames of 2 by 2 are cut from the 4 by 2 image, so (1, 1) of the second frame is (3, 1)
    // of the source.
    EXPECT_EQ(Word(*s->m_bitmaps[1], 1, 1), Gradient(3, 1));
    EXPECT_EQ(Async_CountRequests(), 0) << "the request is freed after its event";
}

// Here a failure does not give the index back as it does for a local file, because the caller
// already has it. Status describes the transfer and not the decoding: in the last case it is "0"
// although the sprite stays empty, and the log line is the one sign of the failed decode.
TEST_F(SpriteDownloadTest, FailedDownloadsLeaveTheSpriteEmpty) {
    struct Case {
        const char* path;
        const char* httpStatus;
        const char* status;
        bool decodeLine;
    };
    const Case cases[] = {
        {"/no/such/image", "404", "-1", false},  // a 404 page is no image, though bytes arrived
        {"/status/200", "200", "-1", false},     // nothing arrived
        {"/bytes/300", "200", "0", true},        // bytes of no image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Both are cleared on each pass, or Deliver would return on the event of the previous case
        // and the old log line could match.
        Events().clear();
        WindowLog().clear();
        const std::string url = peer_.Url(c.path);
        const int32_t index = Sprite_Add(url.c_str(), 1, false, false, false, true, 0, 0);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(Deliver());
        const auto& e = Events()[0];
        EXPECT_EQ(e.at("http_status"), c.httpStatus);
        EXPECT_EQ(e.at("status"), c.status);
        EXPECT_EQ(Sprite_Data(index)->m_frameCount, 0);
        EXPECT_EQ(Logged("Failed to decode data in Sprite_Add " + url + "\n"), c.decodeLine);
    }
}

TEST_F(SpriteDownloadTest, ReplaceFromAUrlAnswersFalseAndLoadsLater) {
    const int32_t a = AddPng("a.png", 2, 2, Gradient);
    const std::string url = peer_.Url("/hex/" + Hex(Png(5, 5, Gradient)));
    // False means only that nothing was replaced yet. The download has started, the old picture
    // stays until the event, and the sprite keeps its index and name when the new one arrives.
    EXPECT_FALSE(Sprite_Replace(a, url.c_str(), 1, false, false, false, true, 0, 0));
    EXPECT_EQ(Sprite_Data(a)->m_width, 2);
    ASSERT_TRUE(Deliver());
    EXPECT_EQ(Sprite_Data(a)->m_width, 5);
    EXPECT_STREQ(Sprite_Data(a)->m_name, "__newsprite0");
}

TEST_F(SpriteDownloadTest, AnExtensionDownloadsThroughTheRequestItWasGiven) {
    int32_t index = -1;
    // Reserves a sprite and returns its index through the pointer along with the request that
    // describes the load. The origin and flags travel in the request and are applied when the
    // image arrives.
    SpriteLoadRequest* request = Sprite_CreateAsyncLoad(&index, 2, 3, 1, kSpriteLoadPrecise);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(request->spriteIndex, 0);
    EXPECT_EQ(request->xOrigin, 2);
    EXPECT_EQ(request->yOrigin, 3);
    const std::string url = peer_.Url("/hex/" + Hex(Png(3, 3, Gradient)));
    // The request is handed to both callbacks as their user data. That is how the image finds its
    // sprite, so the request must stay alive until the download is done, and the test does not
    // free it.
    Http_Get(url.c_str(), 0, Sprite_HttpLoaded, Sprite_HttpRequestDone, request);
    ASSERT_TRUE(Deliver());
    EXPECT_EQ(Sprite_Data(index)->m_width, 3);
    EXPECT_EQ(Sprite_Data(index)->m_yOrigin, 3);
    EXPECT_TRUE(Sprite_Data(index)->m_preciseMasks);
}

}  // namespace
