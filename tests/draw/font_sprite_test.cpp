// Sprite fonts over sprites read from a "SPRT" chunk of the pack writer: the glyphs built from
// consecutive codes and from a text, proportional and fixed advances, invalid sources, replacing a
// slot, and lines drawn through the sprite's frames read back from the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/game_header.h"
#include "core/path_text.h"
#include "draw/font.h"
#include "draw/sprite.h"
#include "gfx/graphics_view.h"
#include "gfx/graphics_window_fixture.h"
#include "pack/chunk_writers.h"
#include "pack/sprite_chunk_writer.h"

namespace {

// Three 8 x 8 frames side by side on one page, each in its own colour, trimmed to different
// widths: frame i's image sits at target x offset kLeft[i] and is kCrop[i] wide.
constexpr int kFrameSize = 8;
// Each pair fits inside the 8-pixel frame: 1 + 5, 0 + 8 and 2 + 3. The three widths differ so that
// an advance taken from the wrong frame shows up as a wrong number.
constexpr int16_t kLeft[3] = {1, 0, 2};
constexpr int16_t kCrop[3] = {5, 8, 3};
constexpr uint32_t kTexel[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
// These are the kTexel colours without their alpha byte, which is how Pixel returns them. The two
// arrays must change together, or FrameAt stops recognising frames.
constexpr uint32_t kSeen[3] = {0x0000FF, 0x00FF00, 0xFF0000};
constexpr uint32_t kWhite = 0xFFFFFF;

// Sprite ids are positions in the list SetUp passes to WriteSpriteChunk, so reordering that list
// means renumbering these.
constexpr int kThreeFrames = 0, kTwoFrames = 1, kNoFrames = 2;

// Builds a pack image in memory, loads its three sprites and points their frames at a texture made
// at run time. Tests then add fonts over those sprites and check the glyph tables, the pending
// vertices or the flushed pixels.
class SpriteFontTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before anything uses the window.
        if (IsSkipped() || HasFatalFailure()) return;
        page_ = MakeTexture(3 * kFrameSize, kFrameSize, [](int x, int) { return kTexel[x / kFrameSize]; });
        ASSERT_GE(page_, 0);
        std::vector<pack::TexturePageEntry> entries(3);
        for (int i = 0; i < 3; ++i) {
            // Entry i reads from x = 8 * i on the page. Frame 2, for example, takes 3 texels from
            // x 16 and places them 2 pixels into an 8-pixel-wide frame.
            uint16_t* f = entries[static_cast<size_t>(i)].fields;
            f[0] = static_cast<uint16_t>(kFrameSize * i);
            f[2] = f[6] = static_cast<uint16_t>(kCrop[i]);
            f[3] = f[7] = f[9] = f[8] = kFrameSize;
            f[4] = static_cast<uint16_t>(kLeft[i]);
        }
        const auto sprite = [](const char* name, std::vector<int32_t> frames) {
            pack::SpriteRecord s;
            s.name = name;
            s.width = s.height = kFrameSize;
            // The right and bottom edges are inclusive, so a full 8-pixel frame ends at 7.
            s.bbox_right = s.bbox_bottom = kFrameSize - 1;
            s.frames = std::move(frames);
            return s;
        };
        // The flag is global, so its old value is kept here and put back in TearDown for the tests
        // that follow.
        wasV2_ = GameDataV2;
        GameDataV2 = false;
        pack::GameDataWriter w;
        pack::WriteTexturePageChunk(w, entries);
        pack::WriteSpriteChunk(
            w, 1, {sprite("spr_abc", {0, 1, 2}), sprite("spr_two", {0, 1}), sprite("spr_none", {})});
        // The image is held in a member, not a local, so its memory lasts as long as the fixture
        // that loaded sprites from it.
        bytes_ = w.Build();
        GameDataChunk chunk{};
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "SPRT", &chunk));
        Sprite_Init();
        std::string error;
        ASSERT_TRUE(Sprite_Load(GameDataImage(bytes_.data(), bytes_.size()), chunk, &error)) << error;
        // The loaded entries must name the texture created above, whose id is known only at run
        // time. kNoFrames is left out because it has no entries to change.
        for (int id : {kThreeFrames, kTwoFrames})
            for (TPageEntry* e : Sprite_Data(id)->m_frames) e->tp = static_cast<int16_t>(page_);
        Font_Init();
        Graphics_CullingOff = 0;
        Graphics_InvalidateViewBounds();
        // A fresh batch grows as runs outgrow it; grow it first so each test's quads stay in one
        // run of the batch, where the test reads them.
        CFontTK warm;
        // This font is a local object and not added to the font table, so slot 0 stays free for
        // the first font a test adds.
        warm.InitFromSprite(kThreeFrames, "A", false, 0);
        const std::u32string line(200, U'A');
        for (int pass = 0; pass < 2; ++pass) {
            // At scale 0.01 the 200 glyphs, 8 pixels wide each, cover only about 16 pixels, while
            // still queuing 200 quads.
            warm.DrawTransformed(reinterpret_cast<const uint32_t*>(line.c_str()), kWhite, 10, 10, 0.01f,
                                 0.01f, 0, 1);
            Graphics_FlushBatch();
        }
        // Wipes the pixels left by the warm-up line, since tests expect untouched places to read
        // as no frame.
        Graphics_Clear(0, 0, 1, 1.0f);
        Graphics_ResetBatch();
    }
    void TearDown() override {
        Font_Shutdown();
        // Empties the sprite table, so no sprite outlives the image in bytes_.
        Sprite_Init();
        GameDataV2 = wasV2_;
        GraphicsWindowTest::TearDown();
    }

    // EXPECT_GE does not stop the test, so Font_Data is called even for a failed id. Callers
    // therefore assert on the pointer before using it.
    static CFontTK* Added(int id) {
        EXPECT_GE(id, 0);
        return Font_Data(id);
    }
    // The frame seen at a pixel, -1 for none.
    static int FrameAt(int x, int y) {
        // The match is exact, so it works only for text drawn in white at full alpha. A blended or
        // tinted pixel counts as no frame.
        const uint32_t p = Pixel(x, y);
        for (int i = 0; i < 3; ++i)
            if (p == kSeen[i]) return i;
        return -1;
    }
    // The frames seen along a row from x0, one entry per pixel.
    static std::vector<int> Row(int x0, int count, int y) {
        std::vector<int> seen;
        for (int x = x0; x < x0 + count; ++x) seen.push_back(FrameAt(x, y));
        return seen;
    }
    // Expands pairs of frame and length into one entry per pixel, for comparison with Row: {{-1,
    // 1}, {0, 2}} becomes -1, 0, 0.
    static std::vector<int> Runs(std::initializer_list<std::pair<int, int>> runs) {
        std::vector<int> row;
        for (const auto& [frame, length] : runs) row.insert(row.end(), static_cast<size_t>(length), frame);
        return row;
    }

    std::vector<uint8_t> bytes_;
    int page_ = -1;
    bool wasV2_ = false;
};

// The result points into the string's own buffer, so the string must outlive its use. The
// terminating zero of c_str ends the line for the font.
const uint32_t* Codes(const std::u32string& text) {
    return reinterpret_cast<const uint32_t*>(text.c_str());
}

TEST_F(SpriteFontTest, ConsecutiveCodesGetASpaceAsWideAsTheWidestGlyph) {
    struct Case {
        const char* name;
        bool proportional;
        float separation;
        // A shift is the width plus the separation, cut to a whole number: fixed 8 + 1.75 gives 9,
        // proportional 5 + 1.5 gives 6. Proportional offsets are the negated kLeft, which cancels
        // the trimmed margin so the image starts at the pen.
        int16_t shifts[3], offsets[3];
        int16_t space;
    };
    const Case cases[] = {
        {"fixed", false, 1.0f, {9, 9, 9}, {0, 0, 0}, 9},
        {"fixed, fraction cut", false, 1.75f, {9, 9, 9}, {0, 0, 0}, 9},
        {"proportional", true, 1.5f, {6, 9, 4}, {-1, 0, -2}, 9},
        // 3 - 3.5 is cut toward zero, not floored.
        {"proportional, negative", true, -3.5f, {1, 4, 0}, {-1, 0, -2}, 4},
        {"separation out of range", false, 1e9f, {32767, 32767, 32767}, {0, 0, 0}, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFontTK* font = Added(Font_AddSprite(kThreeFrames, 65, c.proportional, c.separation));
        ASSERT_NE(font, nullptr);
        EXPECT_STREQ(font->name, "spr_abc");
        EXPECT_EQ(font->sprite, kThreeFrames);
        EXPECT_EQ(font->GetTexture(), -1);
        ASSERT_EQ(font->glyphCount, 4);
        EXPECT_EQ(font->first, 32) << "the space sorts first";
        // This is first plus the glyph count, 32 + 4, and not the highest code, which is 67.
        EXPECT_EQ(font->last, 36);
        EXPECT_EQ(font->lineHeight, kFrameSize);
        const FontGlyph* space = font->glyphs[0];
        EXPECT_EQ(space->code, 32);
        EXPECT_EQ(space->shift, c.space);
        // For sprite fonts w holds a frame index instead of a width. The space was appended after
        // frames 0 to 2, so it carries 3 even though sorting puts it at the front.
        EXPECT_EQ(space->w, 3) << "the appended glyph";
        for (int i = 0; i < 3; ++i) {
            const FontGlyph* g = font->glyphs[i + 1];
            EXPECT_EQ(g->code, 65 + i);
            EXPECT_EQ(g->w, i) << "its frame";
            EXPECT_EQ(g->h, kFrameSize);
            EXPECT_EQ(g->x, 0);
            EXPECT_EQ(g->y, 0);
            EXPECT_EQ(g->kerningCount, 0);
            EXPECT_EQ(g->shift, c.shifts[i]) << i;
            EXPECT_EQ(g->offset, c.offsets[i]) << i;
        }
    }
    // Each case added another font, so slot 0 still belongs to the first one.
    EXPECT_STREQ(Font_Name(0), "__newfont0");
}

// Characters take frames in text order and the rest are dropped. With two frames, "A B" gives A
// frame 0 and the space frame 1, and B gets no glyph. A space is appended only when the kept
// characters hold none.
TEST_F(SpriteFontTest, TextsKeepAsManyCharactersAsTheSpriteHasFrames) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<uint16_t> codes;  // in sorted order
        std::vector<int16_t> frames;
        std::vector<int16_t> shifts;
    };
    // Proportional, no separation: frame widths 5 and 8.
    const Case cases[] = {
        {"the text's space uses its frame's box", "A B", {32, 65}, {1, 0}, {8, 5}},
        {"a space beyond the frames is not the font's space", "AB ", {32, 65, 66}, {2, 0, 1}, {8, 5, 8}},
        {"multi-byte characters", "\xC3\xA9\xE2\x82\xAC", {32, 0xE9, 0x20AC}, {2, 0, 1}, {8, 5, 8}},
        {"an empty text is one space", "", {32}, {0}, {-999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFontTK* font = Added(Font_AddSpriteExt(kTwoFrames, c.text, true, 0.0f));
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(font->glyphCount, static_cast<int>(c.codes.size()));
        for (size_t i = 0; i < c.codes.size(); ++i) {
            EXPECT_EQ(font->glyphs[i]->code, c.codes[i]) << i;
            EXPECT_EQ(font->glyphs[i]->w, c.frames[i]) << i;
            EXPECT_EQ(font->glyphs[i]->shift, c.shifts[i]) << i;
        }
        EXPECT_EQ(font->first, c.codes[0]);
        // The rule holds for scattered codes too: the multi-byte case has last = 32 + 3 = 35, far
        // below its highest code 0x20AC.
        EXPECT_EQ(font->last, font->first + font->glyphCount);
    }
}

TEST_F(SpriteFontTest, MissingSpritesAndSpritesWithoutFramesGiveNoFont) {
    // These cover a negative id, a sprite that exists but has no frames, and an id past the table.
    for (int sprite : {-1, kNoFrames, 99}) {
        SCOPED_TRACE(sprite);
        EXPECT_EQ(Font_AddSprite(sprite, 65, false, 0), -1);
        EXPECT_EQ(Font_AddSpriteExt(sprite, "AB", true, 0), -1);
        // A failed add must not use up a slot.
        EXPECT_EQ(Font_Count(), 0);
        CFontTK font;
        font.InitFromSprite(sprite, "AB", false, 0);
        EXPECT_EQ(font.valid, 0);
    }
}

TEST_F(SpriteFontTest, ReplacingKeepsTheSlotAndItsName) {
    const int id = Font_AddSprite(kTwoFrames, 48, false, 0);
    ASSERT_EQ(id, 0);
    EXPECT_TRUE(Font_ReplaceSprite(id, kThreeFrames, 65, false, 0));
    EXPECT_STREQ(Font_Name(id), "__newfont0");
    EXPECT_EQ(Font_Data(id)->sprite, kThreeFrames);
    EXPECT_EQ(Font_Data(id)->glyphCount, 4);
    EXPECT_TRUE(Font_ReplaceSpriteExt(id, kTwoFrames, "xy", true, 0));
    // The second character takes frame 1, which is 8 wide, and the separation is 0.
    EXPECT_EQ(Font_Data(id)->GetShift('y'), 8);

    // Taken after the successful replacements, so that comparing pointers shows whether a failed
    // one touched the slot.
    const CFontTK* kept = Font_Data(id);
    EXPECT_FALSE(Font_ReplaceSprite(id, kNoFrames, 65, false, 0)) << "an invalid font";
    EXPECT_FALSE(Font_ReplaceSpriteExt(id, 99, "A", false, 0));
    EXPECT_EQ(Font_Data(id), kept) << "the slot's font stays";
    // With one font in the table, 1 is the first id past its end. Replacing there must fail and
    // not add a font.
    for (int outside : {-1, 1, 50}) {
        EXPECT_FALSE(Font_ReplaceSprite(outside, kThreeFrames, 65, false, 0)) << outside;
        EXPECT_FALSE(Font_ReplaceSpriteExt(outside, kThreeFrames, "A", false, 0)) << outside;
    }
    EXPECT_EQ(Font_Count(), 1);
}

TEST_F(SpriteFontTest, LinesDrawEachFrameAndSkipSpaces) {
    CFontTK* fixed = Added(Font_AddSprite(kThreeFrames, 65, false, 0));
    CFontTK* tight = Added(Font_AddSprite(kThreeFrames, 65, true, 0));
    ASSERT_TRUE(fixed && tight);
    const std::u32string line = U"AB CA";

    // Fixed advances are the sprite width; frames keep their place inside it, and the space (whose
    // frame would wrap to frame 0) leaves its gap empty.
    fixed->Draw(Codes(line), kWhite, 10, 10, 1);
    // Counted before the flush, while the quads are still pending.
    EXPECT_EQ(PendingCount(), 4 * 6) << "one quad per frame, none for the space";
    tight->Draw(Codes(line), kWhite, 10, 30, 1);
    Graphics_FlushBatch();
    EXPECT_EQ(Row(10, 40, 13),
              Runs({{-1, 1}, {0, 5}, {-1, 2}, {1, 8}, {-1, 10}, {2, 3}, {-1, 4}, {0, 5}, {-1, 2}}));
    // Proportional glyphs butt against each other; the space is the widest glyph.
    EXPECT_EQ(Row(10, 30, 33), Runs({{0, 5}, {1, 8}, {-1, 8}, {2, 3}, {0, 5}, {-1, 1}}));
    EXPECT_EQ(fixed->TextWidth(Codes(line), 0), 40);
    // The spacing of 1 is added between glyphs but not after the last, which gives 4 for five
    // characters.
    EXPECT_EQ(tight->TextWidth(Codes(line), 1), 5 + 8 + 8 + 3 + 5 + 4);
}

TEST_F(SpriteFontTest, SpacedLinesIgnoreWordSpacing) {
    CFontTK* font = Added(Font_AddSprite(kThreeFrames, 65, false, 0));
    ASSERT_NE(font, nullptr);
    const std::u32string line = U"A A";
    // The line's top lies a line height below y.
    font->DrawSpaced(Codes(line), kWhite, 10, 10, 1, 2, 50);
    Graphics_FlushBatch();
    EXPECT_EQ(Row(10, 30, 20), Runs({{-1, 1}, {0, 5}, {-1, 15}, {0, 5}, {-1, 4}}))
        << "letter spacing after every glyph, the space included";
    EXPECT_EQ(FrameAt(12, 17), -1) << "nothing above the line's top";
    EXPECT_EQ(FrameAt(12, 18), 0);
}

TEST_F(SpriteFontTest, TransformedLinesFollowTheBaseline) {
    CFontTK* font = Added(Font_AddSprite(kThreeFrames, 65, false, 0));
    ASSERT_NE(font, nullptr);
    const std::u32string line = U"AB";
    // A's image covers 1 to 6 of its cell, so doubled it spans x 12 to 22. Unscaled it would end
    // at 16, which is why x 21 is probed.
    font->DrawTransformed(Codes(line), kWhite, 10, 10, 2, 1, 0, 1);
    // Turned 90 degrees the line runs upward: B lies above A.
    font->DrawTransformed(Codes(line), kWhite, 100, 100, 1, 1, 90, 1);
    Graphics_FlushBatch();
    EXPECT_EQ(FrameAt(13, 12), 0);
    EXPECT_EQ(FrameAt(21, 12), 0) << "doubled";
    EXPECT_EQ(FrameAt(27, 12), 1) << "B starts 16 pixels on";
    // Going up from y 100, A's image spans y 94 to 99 and B's 84 to 91. The 8-pixel frame height
    // now runs along x from 100, so x 112 lies outside.
    EXPECT_EQ(FrameAt(103, 96), 0);
    EXPECT_EQ(FrameAt(103, 88), 1);
    EXPECT_EQ(FrameAt(112, 96), -1);
}

TEST_F(SpriteFontTest, GradientsSpreadOverTheFramesAndSkipSpaces) {
    CFontTK* font = Added(Font_AddSprite(kThreeFrames, 65, false, 0));
    ASSERT_NE(font, nullptr);
    // The largest red of each quad's corners from black on the left to red on the right.
    const auto reds = [](bool transformed, float angle) {
        Graphics_ResetBatch();
        // The lambda captures nothing, so it fetches the font from slot 0, where the only font of
        // this test sits.
        CFontTK* f = Font_Data(0);
        const std::u32string line = U"A B";
        if (transformed)
            f->DrawTransformedColour(Codes(line), 0, 0xFF, 0xFF, 0, 10, 10, 1, 1, angle, 1);
        else
            f->DrawColour(Codes(line), 0, 0xFF, 0xFF, 0, 10, 10, 1);
        std::vector<int> top;
        for (int q = 0; q + 6 <= PendingCount(); q += 6) {
            int red = 0;
            for (int v = q; v < q + 6; ++v) red = std::max(red, static_cast<int>(Pending()[v].colour & 0xFF));
            top.push_back(red);
        }
        Graphics_ResetBatch();
        return top;
    };
    // A line 24 wide: A spans 0..8 and B 16..24; turned, the space adds nothing to the span.
    EXPECT_EQ(reds(false, 0), (std::vector<int>{85, 255}));
    EXPECT_EQ(reds(true, 30), (std::vector<int>{85, 170}));
}

TEST_F(SpriteFontTest, AFontWhoseSpriteIsGoneDrawsNothing) {
    CFontTK* font = Added(Font_AddSprite(kThreeFrames, 65, false, 1));
    ASSERT_NE(font, nullptr);
    // Removes the sprites while the font still holds its sprite id, so each draw call below has to
    // cope with a lookup that finds nothing.
    Sprite_Init();
    const std::u32string line = U"AB";
    font->Draw(Codes(line), kWhite, 10, 10, 1);
    font->DrawSpaced(Codes(line), kWhite, 10, 10, 1, 1, 1);
    font->DrawTransformed(Codes(line), kWhite, 10, 10, 1, 1, 45, 1);
    font->DrawColour(Codes(line), kWhite, kWhite, kWhite, kWhite, 10, 10, 1);
    font->DrawTransformedColour(Codes(line), kWhite, kWhite, kWhite, kWhite, 10, 10, 1, 1, 45, 1);
    EXPECT_EQ(PendingCount(), 0);
    // The shifts were stored when the font was built: two glyphs of 8 + 1 each.
    EXPECT_EQ(font->TextWidth(Codes(line), 0), 18) << "measuring needs no sprite";
}

}  // namespace
