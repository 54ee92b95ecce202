// The texture chunks through the loader's walk: pages become table textures, the page entries and
// the texture groups get their texture ids, embedded images are found by name, and a rejected
// "TGIN" or "EMBI" is reported while loading goes on.
#include <gtest/gtest.h>

#include <vector>

#include "core/path_text.h"
#include "gfx/embedded_image.h"
#include "gfx/texture_group.h"
#include "gfx/texture_table.h"
#include "loader_test_support.h"
#include "pack/chunk_writers.h"
#include "pack/texture_group_writers.h"

namespace {

using loader_test::LoaderTest;

// Writes a small game file, runs the loader over it and checks that page indexes stored in the
// file came out as texture ids. A blank texture made during set-up takes id 0, so file pages 0 and
// 1 become ids 1 and 2, and an index left untranslated shows up as a wrong number. One helper
// writes the file with chosen chunk versions and group position, and a second loads it and checks
// the links; the rejection test does its own load and looks at the log.
class TextureChunksTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        Texture_RegisterWithLoader();
        // Textures made before the pages, so page ids differ from page indexes.
        Texture_CreateBlank(1, 1, false, false, 0);
    }
    void TearDown() override {
        Runner_RegisterChunkReader("TGIN", nullptr);
        Runner_RegisterChunkReader("EMBI", nullptr);
        TextureGroup_FreeAll();
        EmbeddedImage_FreeAll();
        Texture_FreeAll();
        // ResetState in the base fixture does not assign this flag, so it is cleared here for the
        // tests that follow.
        GameDataV2 = false;
        LoaderTest::TearDown();
    }

    void Write(uint32_t groupVersion, uint32_t imageVersion, bool groupsFirst = false) {
        pack::GameDataWriter w;
        pack::WriteHeaderChunk(w, pack::HeaderInfo{});
        // The group names its pages by index, 1 before 0, and here its chunk precedes the chunk
        // that holds those pages.
        if (groupsFirst)
            pack::WriteTextureGroupChunk(w, groupVersion, {{"Default", {1, 0}, {2}, {}, {}, {}}});
        std::vector<pack::TexturePageEntry> entries(2);
        // Entry 0 is the one the embedded image refers to: field 2 is read back as its width,
        // field 10 as its page index.
        entries[0].fields[2] = 16;
        entries[0].fields[10] = 1;
        entries[1].fields[2] = 8;
        pack::WriteTexturePageChunk(w, entries);
        std::vector<pack::TextureRecord> pages(2);
        pages[0].image = pack::EncodePng(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
        pages[1].image = pack::EncodePng(32, 16, std::vector<uint8_t>(32 * 16 * 4, 255));
        pack::WriteTextureChunk(w, true, pages);  // the default header is version-2 data
        if (!groupsFirst)
            pack::WriteTextureGroupChunk(w, groupVersion, {{"Default", {1, 0}, {2}, {}, {}, {}}});
        pack::WriteEmbeddedImageChunk(w, imageVersion, {{"pt_shape_disk", 0}});
        WriteGame(w);
    }

    void ExpectLinked() {
        ASSERT_TRUE(LoadAll()) << loader_test::Captured();
        const std::vector<int32_t>& pages = Runner_GameData().textures;
        ASSERT_EQ(pages, (std::vector<int32_t>{1, 2})) << "pages take the lowest free ids, in page order";
        // The two pages differ in size, so a width of 32 proves that the second id belongs to page
        // 1.
        EXPECT_EQ(Texture_GetEntry(pages[1])->width, 32);
        const TextureGroup* group = TextureGroup_FindByName("Default");
        ASSERT_NE(group, nullptr);
        // Indexes {1, 0} must give ids {2, 1}: translated, and still in the group's own order.
        EXPECT_EQ(group->textures, (std::vector<int32_t>{pages[1], pages[0]}));
        const TPageEntry* disk = EmbeddedImage_Find("disk", true);
        ASSERT_NE(disk, nullptr);
        EXPECT_EQ(disk->w, 16);
        EXPECT_EQ(disk->tp, pages[1]) << "the entry's page index became the page's texture id";
    }
};

TEST_F(TextureChunksTest, PagesEntriesGroupsAndImagesAreLinkedWithGroupsAfterThePages) {
    Write(1, 1);
    ExpectLinked();
}

TEST_F(TextureChunksTest, PagesEntriesGroupsAndImagesAreLinkedWithGroupsBeforeThePages) {
    Write(1, 1, true);
    ExpectLinked();
}

TEST_F(TextureChunksTest, ARejectedChunkIsReportedAndLoadingGoesOn) {
    // Version 1 is the one the linking tests load; 2 and 0 lie on either side of it.
    Write(2, 0);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    EXPECT_TRUE(Logged("TGIN: unsupported version at offset 0x")) << loader_test::Captured();
    EXPECT_TRUE(Logged("EMBI: unsupported version at offset 0x"));
    EXPECT_EQ(TextureGroup_Count(), 0);
    EXPECT_EQ(EmbeddedImage_Count(), 0);
    EXPECT_EQ(Runner_GameData().textures.size(), 2u) << "the chunks before were read";
}

}  // namespace
