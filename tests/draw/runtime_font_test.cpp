// Run-time fonts from DejaVu Sans (fonts-dejavu-core) copied into the bundle: the FreeType
// failures, glyph records and kerning, the cache geometry, and the glyph cache on a real GL
// context (cells, reuse within one frame, pixels against FreeType's own rendering).
#include <gtest/gtest.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/save_area.h"
#include "draw/font.h"
#include "draw/glyph_cache.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/screen_read.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A working directory with the bundle folder "assets/" holding DejaVu Sans.
class BundleDir {
public:
    BundleDir() {
        old_ = fs::current_path();
        const fs::path root(dir_.Path());
        fs::create_directories(root / "assets");
        // Bundle names are lower case, as the file mapping looks them up.
        fs::copy_file(kDejaVu, root / "assets" / "dejavusans.ttf");
        fs::current_path(root);
    }
    ~BundleDir() { fs::current_path(old_); }

private:
    tessel_test::TempDir dir_;
    fs::path old_;
};

std::string Capture(const std::function<void()>& run) {
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

class RuntimeFontTest : public tessel_test::SaveAreaTest {
protected:
    void SetUp() override {
        SaveAreaTest::SetUp();
        Game_SetDisplayName("FontTest");
        Font_Init();
    }
    void TearDown() override {
        Font_Shutdown();
        Texture_FreeAll();
        g_FontTexturePageSize = 1024;
        SaveAreaTest::TearDown();
    }
    BundleDir bundle_;
};

// DejaVu Sans at 24 points opened by FreeType itself, as the reference for the cache's cells.
struct ReferenceFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool ok = false;
    ReferenceFace() {
        ok = FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kDejaVu, 0, &face) == 0 &&
             FT_Set_Char_Size(face, 0, 24 * 64, 96, 96) == 0;
    }
    ~ReferenceFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    ReferenceFace(const ReferenceFace&) = delete;
    ReferenceFace& operator=(const ReferenceFace&) = delete;
    // The code rendered as FreeType draws it; null when the face or the glyph failed.
    const FT_Bitmap* Render(FT_ULong code) const {
        return ok && FT_Load_Char(face, code, FT_LOAD_RENDER) == 0 ? &face->glyph->bitmap : nullptr;
    }
    // Rows from the line top to the loaded glyph's top.
    int LoadedGlyphTop() const {
        return static_cast<int>((face->size->metrics.ascender + 63 - face->glyph->metrics.horiBearingY) >> 6);
    }
};

TEST_F(RuntimeFontTest, FailuresPrintFreeTypeMessagesAndAddNothing) {
    std::ofstream("assets/junk.ttf") << "these bytes are not a face";
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"missing.ttf", "FreeType :: unable to find font file missing.ttf\n"},
        {"junk.ttf", ":: Unable to open font file junk.ttf\n"},
    };
    for (const Case& c : cases) {
        int id = 0;
        const std::string out = Capture([&] { id = Font_AddFile(c.file, false, false, 32, 127, 12); });
        EXPECT_EQ(id, -1) << c.file;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(Font_Count(), 0);
    }
    const std::string out = Capture([] { Font_AddFile("junk.ttf", false, false, 32, 127, 12); });
    EXPECT_EQ(out.rfind("FreeType :: error = ", 0), 0u) << out;
}

TEST_F(RuntimeFontTest, GlyphRecordsAndKerningFromTheFace) {
    const int id = Font_AddFile("DejaVuSans.ttf", false, false, 32, 127, 24);
    ASSERT_EQ(id, 0);
    EXPECT_STREQ(Font_Name(id), "__newfont0");
    CFontTK* font = Font_Data(id);
    EXPECT_STREQ(font->name, "DejaVuSans.ttf");
    EXPECT_EQ(font->antialias, 3);
    EXPECT_EQ(font->charset, 0);

    // The reference: the same face opened here.
    const ReferenceFace reference;
    ASSERT_TRUE(reference.ok);
    const FT_Face face = reference.face;
    int below = 0;
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index; c = FT_Get_Next_Char(face, c, &index))
        below += c < 0x10000;
    EXPECT_EQ(font->glyphCount, below + 1);
    EXPECT_EQ(font->lineHeight, (face->size->metrics.height + 63) >> 6);

    // Both records of code 32 sort together; the space of glyph 0 comes first.
    EXPECT_EQ(font->glyphs[0]->code, 32);
    EXPECT_EQ(font->glyphs[0]->kerningCount, 0);
    EXPECT_EQ(font->glyphs[0]->x, 0) << "the space never enters the cache";

    const FontGlyph* v = font->GetGlyph('V');
    ASSERT_NE(v, nullptr);
    bool found = false;
    for (int i = 0; i < v->kerningCount; ++i)
        if (v->Kerning()[i].other == 65) found = v->Kerning()[i].amount == -2;
    EXPECT_TRUE(found) << "the pair (65, -2) on V";
    for (int i = 1; i < v->kerningCount; ++i) EXPECT_LT(v->Kerning()[i - 1].other, v->Kerning()[i].other);
    const FontGlyph* a = font->GetGlyph('A');
    EXPECT_GT(a->h, 0);
    EXPECT_EQ(font->GetShift('A'), a->shift);

    // Outside first..last glyphs have no pairs; the range is cut to 0..255.
    const int wide = Font_AddFile("DejaVuSans.ttf", false, false, 0, 300, 24);
    ASSERT_EQ(wide, 1);
    CFontTK* all = Font_Data(wide);
    EXPECT_EQ(all->first, 0);
    EXPECT_EQ(all->last, 255);
    EXPECT_EQ(all->glyphCount, font->glyphCount) << "glyphs cover the whole map";
    int outside = 0, inside = 0;
    for (int i = 0; i < all->glyphCount; ++i) {
        const FontGlyph* g = all->glyphs[i];
        (g->code > 255 ? outside : inside) += g->kerningCount;
        for (int k = 0; k < g->kerningCount; ++k) EXPECT_LE(g->Kerning()[k].other, 255);
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 0);
}

TEST_F(RuntimeFontTest, TheSaveAreaIsReadBeforeTheBundle) {
    // The monospaced face under the same name in the save area wins.
    std::ifstream mono(kDejaVuMono, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(mono)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(LoadSave_WriteFile("DejaVuSans.ttf", bytes.data(), bytes.size()));
    const int id = Font_AddFile("DejaVuSans.ttf", false, false, 32, 127, 24);
    ASSERT_GE(id, 0);
    CFontTK* font = Font_Data(id);
    EXPECT_EQ(font->GetShift('i'), font->GetShift('W'));
}

class GlyphCacheTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        bundle_ = std::make_unique<BundleDir>();
        Font_Init();
    }
    void TearDown() override {
        Font_Shutdown();
        g_FontTexturePageSize = 1024;
        g_FontAddEnableAA = true;
        bundle_.reset();
        GraphicsWindowTest::TearDown();
    }
    CFontTK* Add(float size, int first = 32, int last = 127) {
        const int id = Font_AddFile("DejaVuSans.ttf", false, false, first, last, size);
        EXPECT_GE(id, 0);
        return Font_Data(id);
    }
    std::unique_ptr<BundleDir> bundle_;
};

TEST_F(GlyphCacheTest, CacheGeometry) {
    CFontTK* font = Add(24);
    ASSERT_NE(font, nullptr);
    const FontGlyphCache& c = font->cache;
    EXPECT_EQ(c.textureWidth, 1024);
    EXPECT_EQ(c.textureHeight, 1024);
    EXPECT_EQ(c.cellWidth, 60);
    EXPECT_EQ(c.cellHeight, 42);
    EXPECT_EQ(c.cellCount, 368);
    EXPECT_EQ(font->texture, c.texture);
    EXPECT_TRUE(Texture_Exists(font->texture));
    // Every cell lies inside the texture with the padding around it.
    int cells = 0;
    for (const FontGlyphCacheCell* cell = c.head; cell; cell = cell->next, ++cells) {
        EXPECT_GE(cell->x, 2);
        EXPECT_LE(cell->x + c.cellWidth, c.textureWidth);
        EXPECT_LE(cell->y + c.cellHeight, c.textureHeight - 2);
    }
    EXPECT_EQ(cells, 368);

    // A page too small for one cell grows until one fits.
    g_FontTexturePageSize = 8;
    CFontTK* tiny = Add(24);
    ASSERT_NE(tiny, nullptr);
    EXPECT_GE(tiny->cache.textureWidth, tiny->cache.cellWidth + 4);
    EXPECT_GE(tiny->cache.textureHeight, tiny->cache.cellHeight + 4);
    EXPECT_GE(tiny->cache.cellCount, 1);
    const FontGlyphCacheCell* only = tiny->cache.head;
    EXPECT_LE(only->x + tiny->cache.cellWidth, tiny->cache.textureWidth);
    EXPECT_LE(only->y + tiny->cache.cellHeight, tiny->cache.textureHeight);
    // Drawing into the small cache stays inside its pixels (the sanitizer build checks).
    const uint32_t text[] = {'W', 'M', 0x00C5, 'g', 0};
    tiny->Draw(text, 0xFFFFFF, 0, 0, 1);
    Graphics_FlushBatch();
}

TEST_F(GlyphCacheTest, FirstDrawTakesTheTailCellAndUploadsIt) {
    CFontTK* font = Add(24);
    FontGlyphCache& c = font->cache;
    FontGlyphCacheCell* tail = c.tail;
    FontGlyph* g = font->GetGlyph('A');
    EXPECT_EQ(c.head, tail) << "the placed cell moves to the head";
    EXPECT_EQ(tail->glyph, g);
    EXPECT_EQ(g->x, tail->x);
    EXPECT_EQ(g->y, tail->y);
    EXPECT_EQ(tail->stamp, g_GPUFrameCount);
    // Drawing it again does not move its cell.
    FontGlyphCacheCell* head = c.head;
    font->GetGlyph('B');
    font->GetGlyph('A');
    EXPECT_EQ(c.head->next, head);

    // The cell holds white pixels with FreeType's coverage as alpha, nothing outside the glyph.
    const GLTexture* t = c.textureRecord;
    int covered = 0;
    for (int y = 0; y < c.cellHeight; ++y)
        for (int x = 0; x < c.cellWidth; ++x) {
            const uint32_t p = t->pixels[(tail->y + y) * t->width + tail->x + x];
            EXPECT_EQ(p & 0xFFFFFFu, 0xFFFFFFu);
            covered += (p >> 24) != 0;
        }
    EXPECT_GT(covered, 20);

    // Without antialiasing the glyph is rendered in one bit: only 0 and 255.
    g_FontAddEnableAA = false;
    CFontTK* mono = Add(24);
    EXPECT_EQ(mono->antialias, 0);
    const FontGlyph* m = mono->GetGlyph('A');
    const GLTexture* mt = mono->cache.textureRecord;
    for (int y = 0; y < mono->cache.cellHeight; ++y)
        for (int x = 0; x < mono->cache.cellWidth; ++x) {
            const uint32_t a = mt->pixels[(m->y + y) * mt->width + m->x + x] >> 24;
            EXPECT_TRUE(a == 0 || a == 255) << a;
        }
}

// Draws one glyph of the font at a position and reads back the window under it.
std::vector<uint8_t> DrawnAlpha(CFontTK* font, uint32_t code, int x, int y, int w, int h) {
    Graphics_Clear(0, 0, 1, 1);
    const uint32_t text[] = {code, 0};
    font->Draw(text, 0xFFFFFF, static_cast<float>(x), static_cast<float>(y), 1.0f);
    Graphics_FlushBatch();
    std::vector<uint8_t> seen;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            seen.push_back(static_cast<uint8_t>(Graphics_GetPixel(x + i, y + j) & 0xFF));
    return seen;
}

TEST_F(GlyphCacheTest, AGlyphFromTheCacheMatchesFreeTypesOwnRendering) {
    CFontTK* font = Add(24);
    const FontGlyph* g = font->GetGlyph('R');
    const ReferenceFace reference;
    const FT_Bitmap* rendered = reference.Render('R');
    ASSERT_NE(rendered, nullptr);
    const FT_Bitmap& b = *rendered;
    const int top = reference.LoadedGlyphTop();
    const int x0 = 40, y0 = 40;
    const std::vector<uint8_t> seen = DrawnAlpha(font, 'R', x0, y0, 60, 50);
    // The quad starts one pixel before the pen, at offset; the cell's rows start at the line top
    // less one, and `top` rows down.
    int compared = 0, worst = 0;
    for (unsigned r = 0; r < b.rows; ++r)
        for (unsigned c = 0; c < b.width; ++c) {
            const int sx = g->offset + static_cast<int>(c);
            const int sy = top + static_cast<int>(r);
            if (sx < 0 || sx >= 60 || sy < 0 || sy >= 50) continue;
            const int want = b.buffer[r * b.pitch + c];
            worst = std::max(worst, std::abs(want - seen[sy * 60 + sx]));
            ++compared;
        }
    EXPECT_GT(compared, 100);
    EXPECT_LE(worst, 2) << "blending on the window rounds by a step at most";
}

void CheckSmallGlyphAfterWideOne(CFontTK* font, bool sameCell) {
    ASSERT_NE(font, nullptr);
    const FontGlyph* wide = font->GetGlyph('W');
    const int wideX = wide->x, wideY = wide->y;
    const FontGlyph* dot = font->GetGlyph('.');
    EXPECT_EQ(sameCell, dot->x == wideX && dot->y == wideY);
    const ReferenceFace reference;
    const FT_Bitmap* rendered = reference.Render('.');
    ASSERT_NE(rendered, nullptr);
    const FT_Bitmap& b = *rendered;
    const int top = reference.LoadedGlyphTop();
    auto want = [&](int x, int y) {
        const int r = y - top;
        return r >= 0 && r < static_cast<int>(b.rows) && x < static_cast<int>(b.width)
                   ? static_cast<int>(b.buffer[r * b.pitch + x])
                   : 0;
    };
    const FontGlyphCache& c = font->cache;
    const GLTexture* t = c.textureRecord;
    int ink = 0, wrong = 0;
    for (int y = 0; y < c.cellHeight; ++y)
        for (int x = 0; x < c.cellWidth; ++x) {
            const uint32_t p = t->pixels[(dot->y + y) * t->width + dot->x + x];
            ink += want(x, y) > 0;
            wrong += static_cast<int>(p >> 24) != want(x, y) || (p & 0xFFFFFFu) != 0xFFFFFFu;
        }
    EXPECT_GT(ink, 4);
    EXPECT_EQ(wrong, 0) << "cell pixels that are not the glyph's";

    const int x0 = 40, y0 = 40;
    const std::vector<uint8_t> seen = DrawnAlpha(font, '.', x0, y0, 60, 50);
    int drawnWrong = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            const int cx = x - dot->offset;
            const int expected = cx >= 0 && cx < c.cellWidth && y < c.cellHeight ? want(cx, y) : 0;
            drawnWrong += std::abs(expected - seen[y * 60 + x]) > 2;
        }
    EXPECT_EQ(drawnWrong, 0) << "window pixels that are not the glyph's";
}

// A small glyph placed after a wide one, in a cell of its own and in the wide one's cell (a cache
// of one cell): the cell, in the texture's pixels and on the window, is FreeType's bitmap of it
// and clear everywhere else.
TEST_F(GlyphCacheTest, ACellHoldsOnlyItsOwnGlyph) {
    for (const int pageSize : {1024, 8}) {
        SCOPED_TRACE(pageSize);
        g_FontTexturePageSize = pageSize;
        CheckSmallGlyphAfterWideOne(Add(24), pageSize == 8);
    }
}

// Up to `count` distinct codes of the font whose glyphs leave ink (the face's missing-glyph box
// excluded), in glyph order.
std::vector<uint32_t> InkedCodes(const CFontTK* font, size_t count) {
    std::vector<uint32_t> codes;
    for (int i = 1; i < font->glyphCount && codes.size() < count; ++i) {
        const FontGlyph* g = font->glyphs[i];
        if (g->code > 32 && g->w > 2 && g->code != 0x25AF) codes.push_back(g->code);
    }
    return codes;
}

TEST_F(GlyphCacheTest, AFrameOfMoreGlyphsThanCellsDrawsEveryGlyphRight) {
    CFontTK* font = Add(24, 32, 127);
    ASSERT_EQ(font->cache.cellCount, 368);
    // 400 distinct codes that the face maps, drawn one per position in one frame.
    const std::vector<uint32_t> codes = InkedCodes(font, 400);
    ASSERT_EQ(codes.size(), 400u);
    // Alone, each probed glyph as it should look.
    const std::vector<uint8_t> firstAlone = DrawnAlpha(font, codes[0], 10, 10, 60, 50);
    const std::vector<uint8_t> lastAlone = DrawnAlpha(font, codes[399], 130, 10, 60, 50);

    // One frame: the first glyph on screen, 398 off screen (their cells reuse the first glyph's
    // cell before the batch is drawn), the last on screen; one flush at the end.
    Graphics_Clear(0, 0, 1, 1);
    ++g_GPUFrameCount;
    const int64_t batches = g_VertexBatch.batchCount;
    for (size_t i = 0; i < codes.size(); ++i) {
        const uint32_t text[] = {codes[i], 0};
        const float x = i == 0 ? 10.0f : i == 399 ? 130.0f : -200.0f;
        font->Draw(text, 0xFFFFFF, x, 10, 1.0f);
    }
    Graphics_FlushBatch();
    EXPECT_GT(g_VertexBatch.batchCount, batches + 1) << "reusing a cell of this frame flushes first";
    std::vector<uint8_t> first, last;
    for (int j = 0; j < 50; ++j)
        for (int i = 0; i < 60; ++i) {
            first.push_back(static_cast<uint8_t>(Graphics_GetPixel(10 + i, 10 + j) & 0xFF));
            last.push_back(static_cast<uint8_t>(Graphics_GetPixel(130 + i, 10 + j) & 0xFF));
        }
    EXPECT_EQ(first, firstAlone);
    EXPECT_EQ(last, lastAlone);
}

// A glyph's quad waits in the batch while 399 other glyphs go through the cache (one lap and
// more), its own cell among them; when the batch is drawn the quad must still show its glyph.
// The batch has room for all of them, so nothing but the cache makes it draw early.
// What comes before and after queueing that quad varies: the frame counter moving on without a
// draw, the quad's reservation starting a new batch, and the lookup through GetGlyph.
TEST_F(GlyphCacheTest, ACellIsNotReusedWhileItsQuadsWaitInTheBatch) {
    using Step = void (*)(CFontTK * font, CFontTK * other, uint32_t code);
    auto draw = [](CFontTK* font, CFontTK*, uint32_t code) {
        const uint32_t text[] = {code, 0};
        font->Draw(text, 0xFFFFFF, 10, 10, 1.0f);
    };
    auto drawColour = [](CFontTK* font, CFontTK*, uint32_t code) {
        const uint32_t text[] = {code, 0};
        font->DrawColour(text, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 10, 10, 1.0f);
    };
    auto nothing = [](CFontTK*, CFontTK*, uint32_t) {};
    auto otherTexture = [](CFontTK*, CFontTK* other, uint32_t) {
        const uint32_t text[] = {'x', 0};
        other->Draw(text, 0xFFFFFF, -200, 10, 1.0f);
    };
    auto nextFrame = [](CFontTK*, CFontTK*, uint32_t) { ++g_GPUFrameCount; };
    struct Case {
        const char* name;
        Step before, drawGlyph, after;
    };
    const Case cases[] = {
        {"the frame counter moves on without a draw", nothing, draw, nextFrame},
        {"the quad's reservation starts a new batch", otherTexture, draw, nothing},
        {"the glyph is looked up through GetGlyph", otherTexture, drawColour, nothing},
    };
    CFontTK* other = Add(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFontTK* font = Add(24);
        ASSERT_EQ(font->cache.cellCount, 368);
        const std::vector<uint32_t> codes = InkedCodes(font, 400);
        ASSERT_EQ(codes.size(), 400u);
        auto read = [] {
            std::vector<uint8_t> seen;
            for (int j = 0; j < 50; ++j)
                for (int i = 0; i < 60; ++i)
                    seen.push_back(static_cast<uint8_t>(Graphics_GetPixel(10 + i, 10 + j) & 0xFF));
            return seen;
        };
        Graphics_Clear(0, 0, 1, 1);
        c.drawGlyph(font, other, codes[0]);
        Graphics_FlushBatch();
        const std::vector<uint8_t> alone = read();
        ASSERT_GT(std::count_if(alone.begin(), alone.end(), [](uint8_t a) { return a > 128; }), 20)
            << "the glyph alone lights pixels";

        Graphics_ReserveVertices(kPrimTriangleList, nullptr, sizeof(TexturedVertex), 6 * 512);
        Graphics_ResetBatch();
        Graphics_Clear(0, 0, 1, 1);
        c.before(font, other, codes[0]);
        c.drawGlyph(font, other, codes[0]);
        c.after(font, other, codes[0]);
        for (size_t i = 1; i < codes.size(); ++i) {
            const uint32_t text[] = {codes[i], 0};
            font->Draw(text, 0xFFFFFF, -200, 10, 1.0f);
        }
        Graphics_FlushBatch();
        const std::vector<uint8_t> seen = read();
        int differing = 0;
        for (size_t i = 0; i < seen.size(); ++i) differing += std::abs(seen[i] - alone[i]) > 2;
        EXPECT_EQ(differing, 0) << "pixels of the waiting quad that show another glyph";
    }
}

}  // namespace
