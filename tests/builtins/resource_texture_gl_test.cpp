// The texture rows on a real GL context: page textures made from a "TXTR" chunk and texture groups
// from a "TGIN" chunk, both written with the pack writers; residency follows real uploads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_test_values.h"
#include "builtins/resource_functions.h"
#include "core/game_data_reader.h"
#include "core/game_header.h"
#include "core/little_endian.h"
#include "core/path_text.h"
#include "core/ref_array.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/texture_group.h"
#include "gfx/texture_table.h"
#include "pack/chunk_writers.h"
#include "pack/texture_group_writers.h"
#include "support/script_error_catch.h"
#include "support/test_support.h"

namespace {

using gfx_test::GraphicsWindowTest;
using gfx_test::WindowLog;

// Builds a small game data image in memory and loads it the way the tests need it: groups first,
// then one texture per page, then the link between the two. The pages start out packed, so each
// test decides what gets uploaded. The fixture owns the texture ids in pages_ and loose_ and frees
// them itself.
class ResourceTextureGLTest : public GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // A return or skip inside the base SetUp ends only that function, so it has to be checked
        // again here; the texture calls below need the GL context.
        if (IsSkipped() || HasFatalFailure()) return;
        savedV2_ = GameDataV2;
        GameDataV2 = true;
        g_GameHeader.headerFormat = 800;
        InitResourceFunctions();
        // Two pages in group "Default", sprites 3, 4, 5 and font 2; group "empty" without pages.
        pack::GameDataWriter w;
        std::vector<pack::TexturePageEntry> entries(1);
        pack::WriteTexturePageChunk(w, entries);
        std::vector<pack::TextureRecord> pages(2);
        // Different sizes tell the pages apart: the 8 by 8 of page 0 shows up again in the
        // expected log line.
        pages[0].image = pack::EncodePng(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
        pages[1].image = pack::EncodePng(16, 4, std::vector<uint8_t>(16 * 4 * 4, 255));
        pack::WriteTextureChunk(w, false, pages);
        // As the member queries show, the lists after the name hold pages, sprites, one list left
        // empty here, fonts and tilesets. The page numbers 0 and 1 are positions in the texture
        // chunk, not texture ids.
        pack::WriteTextureGroupChunk(
            w, 1, {{"Default", {0, 1}, {3, 4, 5}, {}, {2}, {}}, {"empty", {}, {}, {}, {}, {7}}});
        // Held in a member because the textures are created from pointers into this buffer.
        bytes_ = w.Build();
        GameDataChunk chunk{};
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "TGIN", &chunk));
        std::string error;
        ASSERT_TRUE(TextureGroup_Load(GameDataImage(bytes_.data(), bytes_.size()), chunk, &error)) << error;
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "TXTR", &chunk));
        const uint8_t* p = bytes_.data() + chunk.offset;
        // The chunk data starts with a count, followed by one 32-bit offset per page, so the
        // offset of page 1 is read at p + 8. Both that offset and the data offset at record + 4
        // count from the start of the whole image, not of the chunk.
        for (uint32_t i = 0; i < LE_ReadU32(p); ++i) {
            const uint32_t record = LE_ReadU32(p + 4 + 4 * i);
            const uint32_t data = LE_ReadU32(bytes_.data() + record + 4);
            pages_.push_back(Texture_CreateFromPage(bytes_.data() + data, bytes_.size() - data, true));
        }
        // Has to follow the loop, since it takes the finished list of ids: entry 1 of the list
        // belongs to page number 1 of the group.
        TextureGroup_ResolvePages(pages_.data(), static_cast<int32_t>(pages_.size()));
        // A page of no group.
        loose_ = Texture_CreateFromRGBA(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu).data());
    }
    // The base class goes last, so that the textures are freed while its window still exists.
    void TearDown() override {
        Builtin_ClearTable();
        TextureGroup_FreeAll();
        for (int id : pages_) Texture_Free(id);
        Texture_Free(loose_);
        // The level is global and would otherwise carry over from the debug test into later ones.
        g_TextureDebugMessages = 0;
        GameDataV2 = savedV2_;
        GraphicsWindowTest::TearDown();
    }
    // Looks the built-in up by name and calls it without self or other. The pointers refer to the
    // caller's args, which outlive the call. The result starts as undefined, so a built-in that
    // sets nothing is seen as returning undefined.
    static V Call(const char* name, const std::vector<V>& args) {
        int32_t id = -1;
        EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
        std::vector<RValue*> pointers;
        for (const V& a : args) pointers.push_back(const_cast<RValue*>(&a.Raw()));
        V result = V::Undefined();
        Builtin_Call(nullptr, nullptr, result.Raw(), static_cast<int>(pointers.size()), id, pointers.data());
        return result;
    }
    static double Real(const char* name, const std::vector<V>& args) { return Call(name, args).Real(); }
    // A result that is no array becomes {-12345}, so it cannot pass for the empty list expected of
    // an unknown group.
    static std::vector<double> Reals(const V& array) {
        const RValue& raw = array.Raw();
        if (raw.Kind() != kValueArray || !raw.arr) return {-12345};
        std::vector<double> reals;
        for (int32_t i = 0; i < raw.arr->Length(); ++i) reals.push_back(raw.arr->ElementAt(i)->real);
        return reals;
    }

    std::vector<uint8_t> bytes_;
    std::vector<int32_t> pages_;
    int loose_ = -1;
    bool savedV2_ = false;
};

TEST_F(ResourceTextureGLTest, GroupsAreReadyOnceEveryPageIsUnpacked) {
    // Fatal, because the test indexes pages_[1] further down.
    ASSERT_EQ(pages_.size(), 2u);
    WindowLog().clear();
    EXPECT_EQ(Real("texture_is_ready", {"nope"}), 0);
    EXPECT_EQ(WindowLog(), "texture_is_ready(): Texture group nope not found\n");
    EXPECT_EQ(Real("texture_is_ready", {"Default"}), 0) << "nothing uploaded yet";
    // Uploads page 0 alone, which leaves the group half resident: ready by its id, not ready by
    // its name.
    PrefetchTexture(Texture_GetGLTexture(pages_[0]));
    EXPECT_EQ(Real("texture_is_ready", {pages_[0]}), 1);
    EXPECT_EQ(Real("texture_is_ready", {"Default"}), 0) << "one page is still packed";
    EXPECT_EQ(Real("texture_prefetch", {"Default"}), -1) << "-1 also on success";
    EXPECT_EQ(Real("texture_is_ready", {"Default"}), 1);
    EXPECT_EQ(Real("texture_is_ready", {"empty"}), 1) << "a group without pages";
    // Flushing a single page is enough to make the whole group not ready again.
    EXPECT_EQ(Real("texture_flush", {pages_[1]}), -1);
    EXPECT_EQ(Real("texture_is_ready", {pages_[1]}), 0);
    EXPECT_EQ(Real("texture_is_ready", {"Default"}), 0);
    // Page 1 is already flushed at this point, so the group flush also has to cope with pages that
    // are not resident.
    EXPECT_EQ(Real("texture_flush", {"Default"}), -1);
    EXPECT_EQ(Real("texture_is_ready", {pages_[0]}), 0);
    WindowLog().clear();
    EXPECT_EQ(Real("texture_prefetch", {"gone"}), -1);
    EXPECT_EQ(Real("texture_flush", {"gone"}), -1);
    EXPECT_EQ(
        WindowLog(),
        "texture_prefetch(): Texture group gone not found\ntexture_flush(): Texture group gone not found\n");
    // 1e12 does not fit a 32-bit id and must still give a plain 0.
    for (double id : {-1.0, 99999.0, 1e12})
        EXPECT_EQ(Real("texture_is_ready", {id}), 0) << "an id the texture table does not hold: " << id;
    EXPECT_EQ(Real("texture_prefetch", {99999}), -1);
}

TEST_F(ResourceTextureGLTest, GroupMembers) {
    // The result holds texture table ids, not the page numbers 0 and 1 written into the chunk.
    EXPECT_EQ(Reals(Call("texturegroup_get_textures", {"Default"})),
              (std::vector<double>{double(pages_[0]), double(pages_[1])}));
    EXPECT_EQ(Reals(Call("texturegroup_get_sprites", {"Default"})), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(Reals(Call("texturegroup_get_fonts", {"Default"})), (std::vector<double>{2}));
    EXPECT_EQ(Reals(Call("texturegroup_get_tilesets", {"empty"})), (std::vector<double>{7}));
    EXPECT_EQ(Reals(Call("texturegroup_get_sprites", {"nope"})), (std::vector<double>{}))
        << "an unknown group";
    // A call without arguments raises a script error that names the built-in, whereas an unknown
    // group merely gives an empty array.
    for (const char* name : {"texturegroup_get_textures", "texturegroup_get_sprites",
                             "texturegroup_get_fonts", "texturegroup_get_tilesets"}) {
        V result = V::Undefined();
        const std::string error = ScriptErrorOf([&] { result = Call(name, {}); });
        EXPECT_EQ(error, std::string(name) + "() - needs the name of the texture group");
    }
}

TEST_F(ResourceTextureGLTest, DebugLevelsDecideWhichUnpacksAreLogged) {
    EXPECT_EQ(Real("texture_debug_messages", {1}), -1);
    WindowLog().clear();
    PrefetchTexture(Texture_GetGLTexture(loose_));
    EXPECT_EQ(WindowLog().find("Texture unpacked"), std::string::npos)
        << "level 1: a page of no group is silent";
    PrefetchTexture(Texture_GetGLTexture(pages_[0]));
    char line[160];
    // The id is only known at run time, so the expected line is formatted here. The missing colon
    // after Height belongs to the text being matched.
    std::snprintf(line, sizeof line,
                  "Texture unpacked - Group: \"Default\", Texture ID: %d, Width: 8, Height 8\n", pages_[0]);
    EXPECT_NE(WindowLog().find(line), std::string::npos) << WindowLog();
    // Drops the page again so that the next prefetch has something to unpack and log at level 2.
    FlushTexture(Texture_GetGLTexture(loose_));
    Call("texture_debug_messages", {2});
    WindowLog().clear();
    PrefetchTexture(Texture_GetGLTexture(loose_));
    std::snprintf(line, sizeof line, "Texture unpacked - Group: None, Texture ID: %d, Width: 2, Height 2\n",
                  loose_);
    EXPECT_NE(WindowLog().find(line), std::string::npos) << WindowLog();
}

}  // namespace
