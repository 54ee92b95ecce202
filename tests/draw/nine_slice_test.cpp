// Nine-slice settings as scripts see them (properties, errors, the cache's dirty flag) and
// nine-slice drawing on a real GL context: the vertices in the batch, the pixels read back, the
// cache, the tile modes, trimmed frames, degenerate borders; and frame bitmaps read back from
// their pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/gc_test_support.h"
#include "core/ref_array.h"
#include "draw/nine_slice.h"
#include "draw/sprite.h"
#include "gfx/bitmap.h"
#include "gfx/graphics_window_fixture.h"
#include "seq/seq_test_support.h"
#include "support/script_error_catch.h"

namespace {

using seq_test::Get;
using seq_test::Set;

// Holds what the console hook has received. A static behind a function lets the hook, a lambda
// that captures nothing, reach it. It outlives each test, so SetUp has to empty it.
std::string& ConsoleText() {
    static std::string text;
    return text;
}

// Builds an array value field by field. Resize comes first so that every slot exists before
// ElementAt is written through. An empty list still gives a real array of length 0, which is a
// different case from an array value whose pointer is null.
RValue ArrayOf(const std::vector<double>& items) {
    RValue v;
    v.arr = RefDynamicArrayOfRValue::New();
    v.flags = 0;
    v.kind = kValueArray;
    v.arr->Resize(static_cast<int64_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        *v.arr->ElementAt(static_cast<int32_t>(i)) = RValue_Real(items[i]);
    return v;
}

// Copies the fixed array into a vector so one EXPECT_EQ compares all the modes and prints them on
// failure.
std::vector<int> Modes(const CNineSliceData* n) {
    return std::vector<int>(std::begin(n->m_tileModes), std::end(n->m_tileModes));
}

// Fixture for the settings alone, with no window. It sends console text into ConsoleText() so
// tests can compare warnings word for word, and registers the object with the collector's test
// support under the name "nine".
class NineSliceSettingsTest : public gc_test::CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        ConsoleText().clear();
        g_DebuggerConsoleOutput = [](const char* text) { ConsoleText() += text; };
        // The old flag is read before it is overwritten, so TearDown can restore whatever the
        // setting was.
        wasOn_ = Console_LogFile(1).enabled;
        Console_LogFile(1).enabled = true;
        n_ = new CNineSliceData();
        gc_test::Keep("nine", n_);
    }
    void TearDown() override {
        // The hook and the log flag are globals that later tests share, so both are put back here,
        // before the collector's own teardown runs.
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Console_LogFile(1).enabled = wasOn_;
        CollectorTest::TearDown();
    }
    CNineSliceData* n_ = nullptr;
    bool wasOn_ = false;
};

TEST_F(NineSliceSettingsTest, NewObjectsReadTheDefaultsAndShareOnePrototype) {
    EXPECT_EQ(n_->m_kind, kObjectNineSlice);
    EXPECT_STREQ(n_->m_className, "NineSlice");
    ASSERT_NE(n_->m_prototype, nullptr);
    EXPECT_STREQ(n_->m_prototype->m_className, "NineSlicePrototype");
    for (const char* p : {"left", "top", "right", "bottom", "enabled"}) EXPECT_EQ(Get(n_, p).real, 0) << p;
    RValue modes = Get(n_, "tilemode");
    ASSERT_EQ(modes.Kind(), kValueArray);
    ASSERT_EQ(modes.arr->Length(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(modes.arr->ElementAt(i)->real, 0);
    RValue_Free(&modes);
    EXPECT_TRUE(n_->m_geometry.dirty);
    // A second object, made just to compare prototype pointers: equal pointers mean both objects
    // use the same one.
    auto* other = new CNineSliceData();
    EXPECT_EQ(other->m_prototype, n_->m_prototype) << "made once";
}

TEST_F(NineSliceSettingsTest, PropertiesWriteAndMarkTheCache) {
    // Values are cut toward zero, not rounded or clamped: 3.7 reads back as 3 and -2 stays -2. The
    // four borders shape the geometry and so mark the cache; enabled does not.
    struct Case {
        const char* property;
        double value;
        bool dirties;
    } cases[] = {{"left", 3.7, true},
                 {"top", -2, true},
                 {"right", 40, true},
                 {"bottom", 1, true},
                 {"enabled", 1, false}};
    for (const Case& c : cases) {
        // Cleared before each write, because a new object starts dirty and an earlier case may
        // have set the flag again.
        n_->m_geometry.dirty = false;
        Set(n_, c.property, RValue_Real(c.value));
        EXPECT_EQ(n_->m_geometry.dirty, c.dirties) << c.property;
        EXPECT_EQ(Get(n_, c.property).real, std::trunc(c.value)) << c.property;
    }
    EXPECT_EQ(n_->m_left, 3);
    EXPECT_TRUE(n_->m_enabled);
    n_->m_geometry.dirty = false;
    // The last argument is an array index: writing a single mode must mark the cache as well.
    Set(n_, "tilemode", RValue_Real(1), 2);
    EXPECT_TRUE(n_->m_geometry.dirty);
}

TEST_F(NineSliceSettingsTest, TileModesAsAWhole) {
    n_->m_geometry.dirty = false;
    // Modes 9 and -1 are out of range and become 0 (stretch), each with its own warning in element
    // order, while 1, 2 and 4 go through unchanged. One bad element does not reject the rest.
    Set(n_, "tilemode", ArrayOf({1, 2, 9, -1, 4}));
    EXPECT_EQ(Modes(n_), (std::vector<int>{1, 2, 0, 0, 4}));
    EXPECT_EQ(ConsoleText(),
              "Invalid mode (9) passed to tilemode property in nineslice, defaulting to stretch mode\n"
              "Invalid mode (-1) passed to tilemode property in nineslice, defaulting to stretch mode\n");
    EXPECT_TRUE(n_->m_geometry.dirty);
    Set(n_, "tilemode", ArrayOf({3, 3, 3, 3, 3, 7, 7}));
    EXPECT_EQ(Modes(n_), (std::vector<int>{3, 3, 3, 3, 3})) << "the first five of seven";
    Set(n_, "tilemode", RValue_Real(1));
    EXPECT_EQ(Modes(n_), (std::vector<int>{3, 3, 3, 3, 3})) << "not an array: nothing";

    // Built by hand because ArrayOf allocates storage even for an empty list; this value claims to
    // be an array but points at nothing.
    RValue bare;
    bare.arr = nullptr;
    bare.flags = 0;
    bare.kind = kValueArray;
    struct Case {
        const char* name;
        RValue value;
        std::string error;
    } cases[] = {
        {"four elements", ArrayOf({1, 1, 1, 1}),
         "Array passed to tilemode property is too small - should have 5 elements"},
        {"empty", ArrayOf({}), "Array passed to tilemode property is too small - should have 5 elements"},
        {"no storage", bare, "Invalid array passed to tilemode property"},
    };
    // Each refused write must leave the five 3s from before, so the array has to be checked before
    // the first mode is stored.
    for (Case& c : cases) {
        EXPECT_EQ(ScriptErrorOf([&] { Set(n_, "tilemode", c.value); }), c.error) << c.name;
        EXPECT_EQ(Modes(n_), (std::vector<int>{3, 3, 3, 3, 3})) << c.name;
        // The bare value has no storage to release.
        if (c.value.arr) RValue_Free(&c.value);
    }
}

TEST_F(NineSliceSettingsTest, IndexedAccessAndItsErrors) {
    // An indexed write skips the range check of the whole-array write: 7 is kept here, where the
    // array form would turn it into 0 and warn.
    Set(n_, "tilemode", RValue_Real(7), 2);
    EXPECT_EQ(n_->m_tileModes[2], 7) << "stored as given";
    EXPECT_EQ(Get(n_, "tilemode", 2).real, 7);
    // Valid indices are 0 to 4, so 5 and -1 are the nearest misses on either side.
    EXPECT_EQ(ScriptErrorOf([&] { Get(n_, "tilemode", 5); }),
              "trying to access index 5 from an array with 5 elements");
    EXPECT_EQ(ScriptErrorOf([&] { Set(n_, "tilemode", RValue_Real(1), -1); }),
              "trying to access index -1 from an array with 5 elements");
    for (const char* p : {"left", "enabled"}) {
        EXPECT_EQ(ScriptErrorOf([&] { Get(n_, p, 0); }), "trying to index a property which is not an array")
            << p;
        EXPECT_EQ(ScriptErrorOf([&] { Set(n_, p, RValue_Real(4), 0); }),
                  "trying to index a property which is not an array");
    }
    // The refused write of 4 to "left" must not have reached the field.
    EXPECT_EQ(n_->m_left, 0);
    // The whole-array read is a copy.
    RValue copy = Get(n_, "tilemode");
    *copy.arr->ElementAt(0) = RValue_Real(4);
    EXPECT_EQ(n_->m_tileModes[0], 0);
    RValue_Free(&copy);
}

// ---- drawing ----

// The 32 x 32 frame's regions in colour words: corners red, edges green, centre blue.
uint32_t RegionTexel(int x, int y) {
    // The limits 8 and 24 match the fixture's 8-pixel borders on a 32-pixel frame. For example (3,
    // 16) is an edge in x alone and gives green. Red sits in the lowest byte of the word, as in
    // the values Pixel returns.
    const bool edge_x = x < 8 || x >= 24, edge_y = y < 8 || y >= 24;
    if (edge_x && edge_y) return 0xFF0000FFu;
    if (edge_x || edge_y) return 0xFF00FF00u;
    return 0xFFFF0000u;
}

// Fixture with one sprite whose single frame fills a 32 x 32 page, with 8-pixel borders. With no
// trim and no page offset, a source column x has u = x / 32, so expected texture coordinates can
// be worked out by hand.
class NineSliceDrawTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before anything uses the graphics context.
        if (IsSkipped() || HasFatalFailure()) return;
        page_ = MakeTexture(32, 32, RegionTexel);
        ASSERT_GE(page_, 0);
        // In order: position and size on the page, offset and size inside the untrimmed image, the
        // image's full size, and the page.
        entry_ = TPageEntry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, static_cast<int16_t>(page_)};
        Sprite_Init();
        sprite_.m_width = sprite_.m_height = 32;
        sprite_.m_frameCount = 1;
        // The frame list points at entry_ itself, so a test that assigns a new value to entry_
        // changes the sprite's frame in place.
        sprite_.m_frames = {&entry_};
        Sprite_AddForTest(&sprite_, "spr_nine");
        nine_ = new CNineSliceData();
        nine_->m_enabled = true;
        nine_->m_left = nine_->m_top = nine_->m_right = nine_->m_bottom = 8;
        sprite_.SetNineSlice(nine_);
        Graphics_ResetBatch();
        Graphics_Clear(0, 0, 1, 1.0f);
    }
    void TearDown() override {
        // The list points at a fixture member, not at an allocated entry, so it is emptied before
        // the sprite table is initialised again.
        sprite_.m_frames.clear();
        Sprite_Init();
        GraphicsWindowTest::TearDown();
    }

    // The batch after drawing at (x, y) with the signed size.
    std::vector<TexturedVertex> DrawAt(float x, float y, float width, float height) {
        // Emptying the batch first means the vertices returned belong to this draw alone. They are
        // copied out, and they also stay pending, so a test can flush afterwards and read pixels.
        Graphics_ResetBatch();
        nine_->Draw(0xFFFFFF, 0, &sprite_, true, x, y, width, height, 0, 1);
        return std::vector<TexturedVertex>(Pending(), Pending() + PendingCount());
    }
    // A set folds shared corners together, leaving the distinct grid lines. Exact float comparison
    // works because the expected positions are small whole numbers.
    static std::set<float> Xs(const std::vector<TexturedVertex>& v) {
        std::set<float> s;
        for (const TexturedVertex& t : v) s.insert(t.x);
        return s;
    }
    static std::set<float> Ys(const std::vector<TexturedVertex>& v) {
        std::set<float> s;
        for (const TexturedVertex& t : v) s.insert(t.y);
        return s;
    }

    int page_ = -1;
    TPageEntry entry_{};
    CSprite sprite_;
    CNineSliceData* nine_ = nullptr;
};

TEST_F(NineSliceDrawTest, StretchedTargetKeepsTheCorners) {
    const auto v = DrawAt(0, 0, 64, 32);
    // Nine cells of six vertices. Of the 64 pixels across, 8 go to each corner and the middle
    // column stretches from 16 to 48, giving lines at 8 and 56.
    EXPECT_EQ(v.size(), 54u);
    EXPECT_EQ(Xs(v), (std::set<float>{0, 8, 56, 64}));
    EXPECT_EQ(Ys(v), (std::set<float>{0, 8, 24, 32}));
    for (const TexturedVertex& t : v) EXPECT_EQ(t.colour, 0xFFFFFFFFu);
    // Drawing has only queued vertices so far; without the flush the pixels below would still show
    // the cleared target.
    Graphics_FlushBatch();
    EXPECT_EQ(Pixel(2, 2), 0x0000FFu) << "corner";
    EXPECT_EQ(Pixel(7, 7), 0x0000FFu) << "the corner stays 8 pixels";
    EXPECT_EQ(Pixel(30, 3), 0x00FF00u) << "top edge";
    EXPECT_EQ(Pixel(30, 16), 0xFF0000u) << "centre";
    EXPECT_EQ(Pixel(60, 30), 0x0000FFu) << "bottom right corner";
}

// The left border is served first and the right one gets what remains. At width 12 that is 8 + 4,
// and the right border starts at source column 24, so u ends at 28 / 32. At width 6 the left
// border itself is cut.
TEST_F(NineSliceDrawTest, NarrowTargetsShowWhatFits) {
    struct Case {
        float width;
        std::set<float> xs;
        float rightU;  // the largest u drawn over a non-empty cell
    } cases[] = {
        {12, {0, 8, 12}, 28.0f / 32},  // the right border's first 4 source pixels
        {6, {0, 6}, 6.0f / 32},        // only the first 6 pixels of the left border
    };
    for (const Case& c : cases) {
        const auto v = DrawAt(0, 0, c.width, 32);
        // Cells with no width are still emitted, so the count stays at nine quads.
        ASSERT_EQ(v.size(), 54u);
        EXPECT_EQ(Xs(v), c.xs) << c.width;
        float right_u = 0;
        for (size_t q = 0; q < v.size(); q += 6) {
            // Three corners of a rectangle already span its full width, so the first triangle is
            // enough. Empty cells are then skipped, since their u never reaches the screen.
            const float l = std::min({v[q].x, v[q + 1].x, v[q + 2].x}),
                        r = std::max({v[q].x, v[q + 1].x, v[q + 2].x});
            if (r > l)
                for (size_t k = 0; k < 6; ++k) right_u = std::max(right_u, v[q + k].u);
        }
        EXPECT_FLOAT_EQ(right_u, c.rightU) << c.width;
    }
}

TEST_F(NineSliceDrawTest, NegativeWidthMirrorsAndTurnsTheWinding) {
    const auto v = DrawAt(100, 0, -64, 32);
    ASSERT_EQ(v.size(), 54u);
    // The target runs leftward from 100 to 36: the source's left border covers 100 to 92 and its
    // right border 44 to 36.
    EXPECT_EQ(Xs(v), (std::set<float>{36, 44, 92, 100}));
    // The first cell: BL, TR, TL then BR, TR, BL.
    const float expected[6][2] = {{100, 8}, {92, 0}, {100, 0}, {92, 8}, {92, 0}, {100, 8}};
    // Corner names follow the source, so "left" is x = 100 here.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(v[static_cast<size_t>(k)].x, expected[k][0]) << k;
        EXPECT_EQ(v[static_cast<size_t>(k)].y, expected[k][1]) << k;
    }
    const auto plain = DrawAt(0, 0, 64, 32);
    EXPECT_EQ(plain[0].x, 0);
    EXPECT_EQ(plain[0].y, 0) << "unmirrored: TL first";
}

TEST_F(NineSliceDrawTest, RepeatAndMirrorTileTheEdge) {
    // Mode 1 belongs to the top edge. At width 56 its middle is 40 pixels, filled by 16-pixel
    // tiles as 16 + 16 + 8, so the total is (4 + 3 + 4) * 6 = 66 vertices.
    nine_->m_tileModes[1] = kNineSliceRepeat;
    auto v = DrawAt(0, 0, 56, 32);
    EXPECT_EQ(v.size(), 66u) << "four corners, three top tiles, four stretched cells";
    // The top edge's tiles: quads within rows 0..8 and columns 8..48.
    std::vector<std::vector<float>> tiles;  // left, right, u left, u right
    for (size_t q = 0; q < v.size(); q += 6) {
        // Takes the quad's left and right sides together with the u found at each, plus its lowest
        // y, without depending on vertex order.
        float l = 1e9f, r = -1e9f, ul = 0, ur = 0, b = 0;
        for (size_t k = 0; k < 6; ++k) {
            if (v[q + k].x < l) l = v[q + k].x, ul = v[q + k].u;
            if (v[q + k].x > r) r = v[q + k].x, ur = v[q + k].u;
            b = std::max(b, v[q + k].y);
        }
        if (b <= 8 && l >= 8 && r <= 48) tiles.push_back({l, r, ul, ur});
    }
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0], (std::vector<float>{8, 24, 0.25f, 0.75f}));
    EXPECT_EQ(tiles[1], (std::vector<float>{24, 40, 0.25f, 0.75f}));
    // Cutting the last tile must cut its texture range too: 0.25 + 8 / 32 = 0.5. Keeping 0.75
    // would squash the tile instead.
    EXPECT_EQ(tiles[2], (std::vector<float>{40, 48, 0.25f, 0.5f})) << "cut to 8 pixels, u halfway";

    nine_->m_tileModes[1] = kNineSliceMirror;
    // Writing the field directly bypasses the property setter, so the cache has to be marked by
    // hand.
    nine_->m_geometry.dirty = true;
    // The middle is now 56 pixels: three full tiles and one of 8. A mirrored tile begins at u 0.75
    // and runs back, so the left sides alternate between 0.25 and 0.75.
    v = DrawAt(0, 0, 72, 32);
    std::vector<float> lefts_u;
    for (size_t q = 0; q < v.size(); q += 6) {
        float b = 0, l = 1e9f, ul = 0;
        for (size_t k = 0; k < 6; ++k) {
            b = std::max(b, v[q + k].y);
            if (v[q + k].x < l) l = v[q + k].x, ul = v[q + k].u;
        }
        // The bound of 64 leaves out the right corner, which covers 64 to 72.
        if (b <= 8 && l >= 8 && l < 64) lefts_u.push_back(ul);
    }
    EXPECT_EQ(lefts_u, (std::vector<float>{0.25f, 0.75f, 0.25f, 0.75f})) << "every odd tile swapped";
}

TEST_F(NineSliceDrawTest, HideLeavesAHoleAndUnknownModesDrawOnce) {
    nine_->m_tileModes[4] = kNineSliceHide;
    auto v = DrawAt(0, 0, 64, 64);
    // Hiding the centre emits no quad for it: 8 cells * 6 vertices.
    EXPECT_EQ(v.size(), 48u);
    Graphics_FlushBatch();
    EXPECT_EQ(Pixel(32, 32), 0u) << "the hole";
    EXPECT_EQ(Pixel(32, 3), 0x00FF00u) << "the edge is drawn";

    nine_->m_tileModes[4] = 7;  // stored as given, drawn as once
    nine_->m_geometry.dirty = true;
    Graphics_Clear(0, 0, 1, 1.0f);
    v = DrawAt(0, 0, 64, 64);
    EXPECT_EQ(v.size(), 54u);
    Graphics_FlushBatch();
    // The single 16 x 16 copy covers 8 to 24 on both axes, so (12, 12) lies inside it and (40, 40)
    // outside.
    EXPECT_EQ(Pixel(12, 12), 0xFF0000u) << "one copy at the centre's top-left";
    EXPECT_EQ(Pixel(40, 40), 0u) << "the rest stays empty";
}

TEST_F(NineSliceDrawTest, TrimmedLeftBorderDrawsNoLeftCells) {
    // The frame's pixels start at x 10 of the untrimmed 32: the left border lies in the trim.
    entry_ = TPageEntry{10, 0, 22, 32, 10, 0, 22, 32, 32, 32, static_cast<int16_t>(page_)};
    // Runs the same checks with the centre stretched and with it drawn once, so both the direct
    // and the cached way of drawing must respect the trim.
    for (bool cached : {false, true}) {
        nine_->m_tileModes[4] = cached ? kNineSliceOnce : kNineSliceStretch;
        nine_->m_geometry.dirty = true;
        Graphics_Clear(0, 0, 1, 1.0f);
        const auto v = DrawAt(0, 0, 64, 32);
        float visible_left = 1e9f;
        for (size_t q = 0; q < v.size(); q += 6) {
            float l = 1e9f, r = -1e9f;
            // Quads without width are ignored here too; they may sit further left without showing.
            for (size_t k = 0; k < 6; ++k) l = std::min(l, v[q + k].x), r = std::max(r, v[q + k].x);
            if (r > l) visible_left = std::min(visible_left, l);
        }
        EXPECT_GE(visible_left, 8) << (cached ? "cached" : "direct");
        Graphics_FlushBatch();
        EXPECT_EQ(Pixel(3, 16), 0u) << (cached ? "cached" : "direct");
    }
}

TEST_F(NineSliceDrawTest, TheCacheIsRebuiltOnlyWhenItsKeyOrSettingsChange) {
    // A mode other than stretch makes the draw fill m_geometry, which the two assertions below
    // confirm.
    nine_->m_tileModes[0] = kNineSliceRepeat;
    DrawAt(0, 0, 64, 64);
    ASSERT_FALSE(nine_->m_geometry.dirty);
    ASSERT_GT(nine_->m_geometry.count, 0);
    // A marked vertex survives a draw that does not rebuild.
    const float first_x = nine_->m_geometry.positions[0];
    // Overwrites the first cached x. Drawing at (0, 0) adds no offset, so the mark shows up
    // unchanged in the batch as long as the cache is reused.
    nine_->m_geometry.positions[0] = 1234;
    auto v = DrawAt(0, 0, 64, 64);
    EXPECT_EQ(v[0].x, 1234) << "same size, frame and settings";
    Set(nine_, "enabled", RValue_Real(1));
    v = DrawAt(0, 0, 64, 64);
    EXPECT_EQ(v[0].x, 1234) << "enabled does not touch the cache";
    // Left is already 8, so the write itself marks the cache, not a change of value, and the
    // rebuilt x equals the first one.
    Set(nine_, "left", RValue_Real(8));
    v = DrawAt(0, 0, 64, 64);
    EXPECT_EQ(v[0].x, first_x) << "left rebuilds";
    nine_->m_geometry.positions[0] = 1234;
    v = DrawAt(0, 0, 64, 65);
    EXPECT_NE(v[0].x, 1234) << "another height rebuilds";
}

TEST_F(NineSliceDrawTest, LargeCachesDrawInWholeTriangleChunks) {
    // The centre is 1000 pixels on each axis, which takes 63 tiles with the last one cut in half:
    // 63 * 63 * 6 = 23814 vertices for the centre alone.
    nine_->m_tileModes[4] = kNineSliceRepeat;  // 16 x 16 centre tiles
    nine_->Draw(0xFFFFFF, 0, &sprite_, true, 0, 0, 1016, 1016, 0, 1);
    // Guards the test's premise: a cache that fitted into one batch would never be split.
    ASSERT_GT(nine_->m_geometry.count, Graphics_GetMaxBatchVertices());
    Graphics_ResetBatch();
    const int batches = g_VertexBatch.batchCount;
    nine_->Draw(0xFFFFFF, 0, &sprite_, true, 0, 0, 1016, 1016, 0, 1);
    EXPECT_GT(g_VertexBatch.batchCount, batches);
    // A split inside a triangle would join vertices of different tiles. The check is for 3 and not
    // 6, so a cut between a quad's two triangles is allowed.
    EXPECT_EQ(PendingCount() % 3, 0);
    EXPECT_LE(PendingCount(), Graphics_GetMaxBatchVertices());
}

// Each case has borders that add up to the full 32 pixels on at least one axis, leaving a centre
// with no source pixels. Dividing by that size would show up as a non-finite coordinate.
TEST_F(NineSliceDrawTest, BordersWithoutACentreDrawNothingOutsideTheTarget) {
    struct Case {
        const char* name;
        int left, right, top, bottom;
    } cases[] = {
        {"borders 16, 16 on 32", 16, 16, 16, 16},
        {"negative left border", -8, 40, 8, 8},
        {"negative top border", 8, 8, -8, 40},
    };
    for (const Case& c : cases)
        for (bool cached : {false, true}) {
            nine_->m_left = c.left;
            nine_->m_right = c.right;
            nine_->m_top = c.top;
            nine_->m_bottom = c.bottom;
            nine_->m_tileModes[4] = cached ? kNineSliceOnce : kNineSliceStretch;
            nine_->m_geometry.dirty = true;
            const auto v = DrawAt(10, 20, 64, 48);
            // Without this, an empty batch would pass the loop below without checking anything.
            ASSERT_FALSE(v.empty()) << c.name;
            for (const TexturedVertex& t : v) {
                EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.u) &&
                            std::isfinite(t.v))
                    << c.name;
                // The target starts at (10, 20) and measures 64 x 48, so its far corner is (74,
                // 68).
                EXPECT_TRUE(t.x >= 10 && t.x <= 74 && t.y >= 20 && t.y <= 68)
                    << c.name << (cached ? " cached" : " direct") << " at " << t.x << ", " << t.y;
            }
        }
}

TEST_F(NineSliceDrawTest, TileCountsStopAtTheVertexCap) {
    nine_->m_left = 15;
    // 32 - 15 - 16 = 1, so a target 1e7 pixels wide would ask for about ten million tiles in each
    // row.
    nine_->m_right = 16;  // a 1-pixel centre column
    nine_->m_tileModes[4] = kNineSliceRepeat;
    // Calls the builder directly, so the geometry is measured without being drawn.
    nine_->BuildGeometry(0, &sprite_, 1e7f, 1e7f);
    EXPECT_LE(nine_->m_geometry.count, kNineSliceVertexCap);
    // The builder must come within two quads of the cap, so stopping far too early fails as well,
    // and the next check makes sure that no quad is left half written.
    EXPECT_GT(nine_->m_geometry.count, kNineSliceVertexCap - 12);
    EXPECT_EQ(nine_->m_geometry.count % 6, 0);
}

TEST_F(NineSliceDrawTest, FrameBitmapsAreReadBackFromTheirPages) {
    // An 8 x 4 frame at (4, 0) of the page, trimmed into a 12 x 6 image at (2, 1).
    entry_ = TPageEntry{4, 0, 8, 4, 2, 1, 8, 4, 12, 6, static_cast<int16_t>(page_)};
    ASSERT_TRUE(sprite_.ExtractBitmaps());
    ASSERT_EQ(sprite_.m_bitmaps.size(), 1u);
    const CBitmap32& b = *sprite_.m_bitmaps[0];
    ASSERT_EQ(b.GetWidth(), 12);
    ASSERT_EQ(b.GetHeight(), 6);
    const uint8_t* p = b.GetData(nullptr);
    // Joins the four bytes lowest first, giving the same layout as RegionTexel. A row is 12 pixels
    // of 4 bytes.
    const auto word = [&](int x, int y) {
        const uint8_t* q = p + (y * 12 + x) * 4;
        return static_cast<uint32_t>(q[0]) | q[1] << 8 | q[2] << 16 | static_cast<uint32_t>(q[3]) << 24;
    };
    EXPECT_EQ(word(0, 0), 0u) << "outside the trim";
    EXPECT_EQ(word(2, 1), RegionTexel(4, 0));
    // The frame fills columns 2 to 9 and rows 1 to 4 of the image. Its last pixel (9, 4) comes
    // from page pixel (4 + 9 - 2, 0 + 4 - 1) = (11, 3); column 10 is the first one past it.
    EXPECT_EQ(word(9, 4), RegionTexel(11, 3));
    EXPECT_EQ(word(10, 1), 0u);

    struct Case {
        const char* name;
        TPageEntry entry;
        bool ok;
        int width, height;
    } cases[] = {
        // The page holds the frame larger than its target: the divisor stays 1.
        {"target narrower than the source",
         {0, 0, 16, 16, 0, 0, 8, 8, 16, 16, static_cast<int16_t>(page_)},
         true,
         16,
         16},
        {"no source pixels", {0, 0, 0, 0, 0, 0, 0, 0, 4, 4, static_cast<int16_t>(page_)}, true, 4, 4},
        {"copy clipped to the image",
         {0, 0, 16, 16, 10, 10, 16, 16, 12, 12, static_cast<int16_t>(page_)},
         true,
         12,
         12},
        {"no page", {0, 0, 8, 8, 0, 0, 8, 8, 8, 8, -1}, false, 0, 0},
    };
    // The bitmap takes the size of the untrimmed image, not of the copied part. In the clipped
    // case a 16 x 16 copy placed at (10, 10) of a 12 x 12 image has room for 2 x 2 pixels.
    for (const Case& c : cases) {
        entry_ = c.entry;
        EXPECT_EQ(sprite_.ExtractBitmaps(), c.ok) << c.name;
        if (!c.ok) continue;
        // Still one bitmap after repeated calls: each extraction replaces the earlier result
        // instead of adding to it.
        ASSERT_EQ(sprite_.m_bitmaps.size(), 1u) << c.name;
        EXPECT_EQ(sprite_.m_bitmaps[0]->GetWidth(), c.width) << c.name;
        EXPECT_EQ(sprite_.m_bitmaps[0]->GetHeight(), c.height) << c.name;
    }
    sprite_.m_type = kSpriteVector;
    EXPECT_FALSE(sprite_.ExtractBitmaps());
    sprite_.m_type = kSpriteBitmap;
}

}  // namespace
