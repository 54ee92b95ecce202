// A version-2 texture record's extra value reaches the page it made: the page keeps it as its mip
// setting and asks for mips; a record without one asks for nothing.
#include <gtest/gtest.h>

#include <vector>

#include "core/path_text.h"
#include "gfx/gl_texture.h"
#include "gfx/texture_group.h"
#include "gfx/texture_table.h"
#include "loader_test_support.h"
#include "pack/chunk_writers.h"

namespace {

class TextureExtraTest : public loader_test::LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        Texture_RegisterWithLoader();
    }
    void TearDown() override {
        Runner_RegisterChunkReader("TGIN", nullptr);
        Runner_RegisterChunkReader("EMBI", nullptr);
        Texture_FreeAll();
        GameDataV2 = false;
        LoaderTest::TearDown();
    }
};

TEST_F(TextureExtraTest, TheExtraValueBecomesThePagesMipRequest) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});  // version-2 data
    std::vector<pack::TextureRecord> pages(2);
    pages[0].extra = 3;
    for (pack::TextureRecord& page : pages)
        page.image = pack::EncodePng(4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
    pack::WriteTextureChunk(w, true, pages);
    WriteGame(w);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    const std::vector<int32_t>& ids = Runner_GameData().textures;
    ASSERT_EQ(ids.size(), 2u);
    const GLTexture* asked = Texture_GetGLTexture(ids[0]);
    const GLTexture* plain = Texture_GetGLTexture(ids[1]);
    ASSERT_TRUE(asked && plain);
    EXPECT_EQ(asked->mipSetting, 3);
    EXPECT_NE(asked->flags & kTextureWantsMips, 0u);
    EXPECT_EQ(plain->mipSetting, 0);
    EXPECT_EQ(plain->flags & kTextureWantsMips, 0u);
}

}  // namespace
