// Texture groups and embedded images written with the pack writers, read back and looked up, with
// the page textures made from the file's own "TXTR" chunk; rejected chunks and bad records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "core/game_data_reader.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "gfx/embedded_image.h"
#include "gfx/texture_group.h"
#include "gfx/texture_table.h"
#include "pack/chunk_writers.h"
#include "pack/texture_group_writers.h"
#include "support/test_support.h"

namespace {

// The lambda installed by SetUp captures nothing, so it reaches its buffer through this
// function-local static. The text outlives a test, which is why SetUp clears it first.
std::string& Captured() {
    static std::string text;
    return text;
}

class TextureGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        Captured().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Captured() += text; };
        consoleWasOn_ = Console_LogFile(1).enabled;
        Console_LogFile(1).enabled = true;
    }
    // The hook, the groups, the images and the textures are global. Anything left here would reach
    // the next test, where counts such as the 3 groups and 4 images are compared exactly.
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Console_LogFile(1).enabled = consoleWasOn_;
        TextureGroup_FreeAll();
        EmbeddedImage_FreeAll();
        Texture_FreeAll();
    }

    // Two pages of a "TXTR" chunk, two entries on them, then the chunks under test.
    void Build(uint32_t groupVersion, uint32_t imageVersion) {
        pack::GameDataWriter w;
        // fields[2] comes back as the entry's w, so the widths 16 and 8 tell the lookup tests
        // which of the two entries an image leads to.
        std::vector<pack::TexturePageEntry> entries(2);
        entries[0].fields[0] = 4;
        entries[0].fields[2] = 16;
        entries[0].fields[10] = 1;
        entries[1].fields[2] = 8;
        entries[1].fields[10] = 0;
        pack::WriteTexturePageChunk(w, entries);
        std::vector<pack::TextureRecord> pages(2);
        pages[0].image = pack::EncodePng(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
        pages[1].image = pack::EncodePng(32, 16, std::vector<uint8_t>(32 * 16 * 4, 255));
        pack::WriteTextureChunk(w, false, pages);
        // After the name come the texture pages, the sprites, a list left empty throughout, the
        // fonts and the tilesets. Page index 9 has no page behind it, page 1 is in two groups, and
        // "UI" differs from "ui" only in case; the lookup tests rely on all three.
        pack::WriteTextureGroupChunk(w, groupVersion,
                                     {{"Default", {0, 1}, {3, 4, 5}, {}, {2}, {}},
                                      {"ui", {1, 9}, {7}, {}, {}, {6, 8}},
                                      {"UI", {}, {}, {}, {}, {}}});
        // The number is an index into the two entries above. With -1 the image has no entry, and a
        // lookup of "empty" gives null although its name is in the table.
        pack::WriteEmbeddedImageChunk(w, imageVersion,
                                      {{"pt_shape_pixel", 1}, {"pt_shape_disk", 0}, {"", -1}, {"empty", -1}});
        bytes_ = w.Build();
    }

    // EXPECT is used because gtest's ASSERT macros need a function returning void. A tag that is
    // not found therefore records a failure, and the test carries on with whatever the zeroed
    // chunk then holds.
    GameDataChunk Chunk(const char* tag) {
        GameDataChunk chunk{};
        EXPECT_TRUE(tessel_test::FindChunk(bytes_, tag, &chunk)) << tag;
        return chunk;
    }

    // The image object lives only for this call, while the tests read groups and lists afterwards.
    // bytes_ belongs to the fixture and stays until the test is over.
    bool LoadGroups(std::string* error) {
        GameDataImage image(bytes_.data(), bytes_.size());
        return TextureGroup_Load(image, Chunk("TGIN"), error);
    }
    bool LoadImages(std::string* error) {
        GameDataImage image(bytes_.data(), bytes_.size());
        return EmbeddedImage_Load(image, Chunk("EMBI"), error);
    }

    // Page textures made the way the texture chunk's reader makes them, in page order.
    std::vector<int32_t> MakePages() {
        // The chunk payload is a count followed by one offset per page, so page 1's record offset
        // is at payload position 8. Word 4 of a record is the offset of its image.
        const GameDataChunk txtr = Chunk("TXTR");
        const uint8_t* p = bytes_.data() + txtr.offset;
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < LE_ReadU32(p); ++i) {
            const uint32_t record = LE_ReadU32(p + 4 + 4 * i);
            // Record and image offsets count from the start of the file, not of the chunk, so they
            // are added to bytes_.data() and not to p.
            const uint32_t data = LE_ReadU32(bytes_.data() + record + 4);
            // No image length is read from the record; the size passed is everything from the
            // image to the end of the file.
            ids.push_back(Texture_CreateFromPage(bytes_.data() + data, bytes_.size() - data, true));
        }
        return ids;
    }

    std::vector<uint8_t> bytes_;
    bool consoleWasOn_ = false;
};

// Goes through At() for each position, so that the tests can compare a list read from the file
// with a plain vector.
std::vector<int32_t> Ids(const GameDataIdList& list) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < list.count; ++i) ids.push_back(list.At(i));
    return ids;
}

TEST_F(TextureGroupTest, GroupsRoundTripAndResolveTheirPages) {
    Build(1, 1);
    std::string error;
    ASSERT_TRUE(LoadGroups(&error)) << error;
    ASSERT_EQ(TextureGroup_Count(), 3);
    // Texture ids 0 and 1 are taken first, so pages get other ids than their indexes.
    const int first = Texture_CreateBlank(1, 1, false, false, 0);
    const int second = Texture_CreateBlank(1, 1, false, false, 0);
    const std::vector<int32_t> pages = MakePages();
    // If first is 0 and second is 1, the pages get ids 2 and 3. Were ids and indexes equal, the
    // checks below would pass even if resolving did nothing.
    ASSERT_EQ(pages, (std::vector<int32_t>{first + 2, second + 2}));
    // Replaces page indexes by texture ids within the groups: with ids 2 and 3, {0, 1} becomes {2,
    // 3} and {1, 9} becomes {3, 9}.
    TextureGroup_ResolvePages(pages.data(), static_cast<int32_t>(pages.size()));

    const TextureGroup* group = TextureGroup_FindByName("Default");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->textures, (std::vector<int32_t>{pages[0], pages[1]}));
    EXPECT_EQ(Ids(group->sprites), (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(Ids(group->fonts), (std::vector<int32_t>{2}));
    EXPECT_EQ(group->tilesets.count, 0);

    const TextureGroup* ui = TextureGroup_FindByName("ui");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->textures, (std::vector<int32_t>{pages[1], 9})) << "an index past the pages stays";
    EXPECT_EQ(Ids(ui->tilesets), (std::vector<int32_t>{6, 8}));
    EXPECT_NE(TextureGroup_FindByName("UI"), ui) << "names are case-sensitive";
    EXPECT_EQ(TextureGroup_FindByName("u"), nullptr) << "and exact";
    EXPECT_EQ(TextureGroup_FindByTexture(pages[1]), group) << "the first group holding it";
    // No texture 9 was made here; the search compares the stored numbers and finds the unresolved
    // index.
    EXPECT_EQ(TextureGroup_FindByTexture(9), ui);
    EXPECT_EQ(TextureGroup_FindByTexture(12345), nullptr);
}

TEST_F(TextureGroupTest, EmbeddedImagesRoundTripByNameOrSubstring) {
    Build(1, 1);
    std::string error;
    ASSERT_TRUE(LoadImages(&error)) << error;
    EXPECT_EQ(EmbeddedImage_Count(), 4);
    TPageEntry* disk = EmbeddedImage_Find("disk", true);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->w, 16) << "the first texture-page entry";
    EXPECT_EQ(EmbeddedImage_Find("disk", false), nullptr) << "without substring the whole name is needed";
    EXPECT_EQ(EmbeddedImage_Find("pt_shape_disk", false), disk);
    // Both "pt_shape_pixel" and "pt_shape_disk" contain this text, so the order in the file
    // decides which one is returned.
    TPageEntry* pixel = EmbeddedImage_Find("pt_shape", true);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel->w, 8) << "the first match, on the second entry";
    EXPECT_EQ(EmbeddedImage_Find("empty", false), nullptr) << "an entry offset of 0 is none";
    EXPECT_EQ(EmbeddedImage_Find(nullptr, true), nullptr);
}

TEST_F(TextureGroupTest, VersionsOutsideTheReadersRangeRejectTheChunk) {
    // Version 2 is too high for the groups and version 0 too low for the images; the other tests
    // load both with version 1.
    Build(2, 0);
    std::string error;
    EXPECT_FALSE(LoadGroups(&error));
    EXPECT_NE(error.find("TGIN"), std::string::npos) << error;
    EXPECT_EQ(TextureGroup_Count(), 0);
    EXPECT_FALSE(LoadImages(&error));
    EXPECT_NE(error.find("EMBI"), std::string::npos) << error;
    EXPECT_EQ(EmbeddedImage_Count(), 0);

    // The loader's readers report it and let loading go on.
    GameDataImage image(bytes_.data(), bytes_.size());
    // The string still holds the EMBI message from the failed load, and the check below needs it
    // empty. The ReadChunk forms return true, leave it untouched and put the message on the
    // console instead.
    error.clear();
    EXPECT_TRUE(TextureGroup_ReadChunk(image, Chunk("TGIN"), &error));
    EXPECT_TRUE(EmbeddedImage_ReadChunk(image, Chunk("EMBI"), &error));
    EXPECT_TRUE(error.empty());
    EXPECT_NE(Captured().find("TGIN: unsupported version at offset 0x"), std::string::npos) << Captured();
    EXPECT_NE(Captured().find("EMBI: unsupported version at offset 0x"), std::string::npos) << Captured();
}

TEST_F(TextureGroupTest, BadOffsetsAndCountsRejectTheChunkNamingTheOffset) {
    struct Case {
        const char* what;
        const char* tag;
        uint32_t at;  // payload position of the word to spoil
        bool record;  // the word is inside the first group record instead
        uint32_t value;
        const char* message;
    };
    // Payload word 4 is the count in both chunks. At 8, TGIN has its first record offset; EMBI has
    // the first image's name offset at 8 and its entry offset at 12. The large offsets lie just
    // below 2^32: 0xFFFFFFF0 plus 16 is 0 in 32 bits, so a bounds check on a 32-bit sum could let
    // them through.
    const Case cases[] = {
        {"group count", "TGIN", 4, false, 1000, "TGIN: group count runs past the end of the chunk"},
        {"record offset", "TGIN", 8, false, 0xFFFFFFF0u, "TGIN: group record outside the file"},
        {"name offset", "TGIN", 0, true, 0xFFFFFF00u, "TGIN: group name outside the file"},
        {"list offset", "TGIN", 8, true, 0xFFFFFF00u, "TGIN: id list outside the file"},
        {"image count", "EMBI", 4, false, 1000, "EMBI: image count runs past the end of the chunk"},
        {"image name", "EMBI", 8, false, 0xFFFFFF00u, "EMBI: image name outside the file"},
        {"entry offset", "EMBI", 12, false, 0xFFFFFF00u, "EMBI: texture-page entry outside the file"},
    };
    for (const Case& c : cases) {
        // Each case spoils bytes_ in place, so the data is built again to have one wrong word at a
        // time.
        Build(1, 1);
        const GameDataChunk chunk = Chunk(c.tag);
        uint32_t at = chunk.offset + c.at;
        // Follows the first record offset in the chunk, then adds the position within that record.
        if (c.record) at = LE_ReadU32(bytes_.data() + chunk.offset + 8) + c.at;
        // Written low byte first, as LE_ReadU32 reads it: 1000 becomes E8 03 00 00.
        for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(c.value >> (8 * i));
        std::string error;
        const bool loaded = std::string(c.tag) == "TGIN" ? LoadGroups(&error) : LoadImages(&error);
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(" at offset 0x"), std::string::npos) << c.what;
    }
    // A count of 0 or less leaves no groups and is no fault.
    Build(1, 1);
    const GameDataChunk chunk = Chunk("TGIN");
    // Four 0xFF bytes are -1 as a signed count. The loader takes that as an empty chunk, unlike
    // the count of 1000 above, which it rejects.
    for (int i = 0; i < 4; ++i) bytes_[chunk.offset + 4 + i] = 0xFF;
    std::string error;
    EXPECT_TRUE(LoadGroups(&error));
    EXPECT_EQ(TextureGroup_Count(), 0);
}

}  // namespace
