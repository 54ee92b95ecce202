// Tag chunks written with the pack writer and read back, then queried and edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "draw/sprite.h"
#include "loader_test_support.h"
#include "pack/metadata_chunk_writers.h"
#include "runner/asset_tags.h"
#include "support/test_support.h"

namespace {

// Writes tag chunks into an in-memory image, has the tag reader parse them, and checks lookups and
// edits against the result. Load builds and parses a chunk, after which Ids and TagsOf turn the
// reader's raw arrays and lists into vectors that compare easily. The loaded names point into the
// image, so the fixture holds its bytes for the length of the test. Tags, sprites and the console
// hook are global state, which TearDown resets for the next test. One separate fixture sends a
// chunk through the whole loader instead.
constexpr int kSprite = 1, kSound = 2;

// The console lambda captures nothing, so it reaches the text through this function's static. The
// text lasts across tests until SetUp clears it.
std::string& Captured() {
    static std::string text;
    return text;
}

class AssetTagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Captured().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Captured() += text; };
    }
    // Runs before the fixture's members are destroyed, so Tags_Free drops the tags while the bytes
    // their names point into still exist.
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Tags_Free();
        Sprite_ClearForTest();
    }

    // Loads the chunk; the error text when the load fails, "" otherwise.
    std::string Load(const pack::TagsChunkInfo& info) {
        pack::GameDataWriter writer;
        pack::WriteTagsChunk(writer, info);
        // Kept in the member, not a local, because the tag names still point into this buffer
        // after Load returns.
        bytes_ = writer.Build();
        return LoadBytes();
    }
    // Parses whatever bytes_ holds now, so a test can patch words of a built image and load it
    // again without the writer.
    std::string LoadBytes() {
        GameDataChunk chunk;
        if (!tessel_test::FindChunk(bytes_, "TAGS", &chunk)) return "no TAGS chunk";
        payload_ = chunk.offset;
        GameDataImage image(bytes_.data(), bytes_.size());
        std::string error;
        return Tags_LoadChunk(image, chunk, &error) ? "" : error;
    }

    // Index 3 is used by a sprite and a sound, and "boss" is on both, so a lookup that ignored the
    // kind would return the wrong list. Sprite 4 has just one of sprite 3's tags, which separates
    // matching any tag from matching all.
    static pack::TagsChunkInfo Sample() {
        pack::TagsChunkInfo info;
        info.tag_names = {"enemy", "boss", "music", "ui"};
        info.records = {
            {Tags_AssetKey(3, kSprite), {"enemy", "boss"}},
            {Tags_AssetKey(4, kSprite), {"enemy"}},
            {Tags_AssetKey(3, kSound), {"music", "boss"}},
            {Tags_AssetKey(9, kSprite), {"ui"}},
        };
        return info;
    }

    // A kind of -1 matches assets of every kind. The returned array belongs to the caller, so it
    // is copied and then released through MemoryManager.
    static std::vector<int32_t> Ids(std::vector<const char*> names, int kind) {
        int count = -1;
        int32_t* ids = Tags_GetAssetIds(names.data(), static_cast<int>(names.size()), kind, &count);
        std::vector<int32_t> result(ids, ids + count);
        MemoryManager::Free(ids);
        // The map's slot order is not part of the answer.
        std::sort(result.begin(), result.end());
        return result;
    }

    static std::vector<std::string> TagsOf(int index, int kind) {
        const TagList* list = Tags_GetAssetTags(index, kind);
        if (!list) return {"<none>"};
        return std::vector<std::string>(list->tags, list->tags + list->count);
    }

    std::vector<uint8_t> bytes_;
    // Offset of the chunk's payload within bytes_, set by LoadBytes; tests add word offsets to it
    // to find the fields they damage.
    uint32_t payload_ = 0;
};

TEST_F(AssetTagsTest, RoundTripKeepsEveryRecordWithPooledNames) {
    ASSERT_EQ(Load(Sample()), "");
    EXPECT_EQ(TagsOf(3, kSprite), (std::vector<std::string>{"enemy", "boss"}));
    EXPECT_EQ(TagsOf(3, kSound), (std::vector<std::string>{"music", "boss"}));
    EXPECT_EQ(TagsOf(5, kSprite), (std::vector<std::string>{"<none>"}));
    // One pooled name per text: "boss" of two records is the same pointer, inside the image.
    const char* a = Tags_GetAssetTags(3, kSprite)->tags[1];
    const char* b = Tags_GetAssetTags(3, kSound)->tags[1];
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a >= reinterpret_cast<const char*>(bytes_.data()) &&
                a < reinterpret_cast<const char*>(bytes_.data() + bytes_.size()));
    // Tags_Resolve returns how many names it found and overwrites the query's entries: the
    // literal's pointer is replaced by the pooled one, which lets tags be compared by address
    // afterwards.
    const char* query[] = {"boss"};
    EXPECT_EQ(Tags_Resolve(query, 1, false), 1);
    EXPECT_EQ(query[0], a);
}

TEST_F(AssetTagsTest, UnknownVersionLeavesBothMapsEmpty) {
    pack::TagsChunkInfo info = Sample();
    info.version = 2;
    // An unknown version is not a load failure: the error text stays empty, the console gets the
    // message, and the records are skipped.
    ASSERT_EQ(Load(info), "");
    EXPECT_NE(Captured().find("unknown TAGS_VERSION:2 expected:1\n"), std::string::npos);
    EXPECT_EQ(Ids({"enemy"}, -1), std::vector<int32_t>{});
    EXPECT_EQ(Tags_GetAssetTags(3, kSprite), nullptr);
    const char* names[] = {"enemy"};
    EXPECT_EQ(Tags_Resolve(names, 1, false), 0);
}

TEST_F(AssetTagsTest, AssetIdsByKindAndByAnyTag) {
    ASSERT_EQ(Load(Sample()), "");
    EXPECT_EQ(Ids({"enemy"}, kSprite), (std::vector<int32_t>{3, 4}));
    // The 3 appears twice because sprite 3 and sound 3 both carry "boss"; the ids alone do not
    // tell the kinds apart.
    EXPECT_EQ(Ids({"boss"}, -1), (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(Ids({"boss"}, kSound), (std::vector<int32_t>{3}));
    // One matching tag is enough, and a name that is not in the pool is ignored instead of
    // emptying the result.
    EXPECT_EQ(Ids({"nobody", "ui"}, -1), (std::vector<int32_t>{9}));
    EXPECT_EQ(Ids({"nobody"}, -1), std::vector<int32_t>{});
    // A query never pools its names.
    const char* names[] = {"nobody"};
    EXPECT_EQ(Tags_Resolve(names, 1, false), 0);
}

TEST_F(AssetTagsTest, ResultArraysGrowPastTheirFirstSize) {
    pack::TagsChunkInfo info;
    info.tag_names = {"bullet"};
    for (int i = 0; i < 300; ++i) info.records.push_back({Tags_AssetKey(i, kSprite), {"bullet"}});
    ASSERT_EQ(Load(info), "");
    std::vector<int32_t> ids = Ids({"bullet"}, kSprite);
    ASSERT_EQ(ids.size(), 300u);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i);
}

TEST_F(AssetTagsTest, AssetNamesComeFromTheAssetTable) {
    ASSERT_EQ(Load(Sample()), "");
    // Sprites 3 and 4 carry the tag; the names come from the sprite table.
    static CSprite sprites[5];
    // The three null names fill slots 0 to 2, so that the named sprites land at 3 and 4, the
    // indices the sample tags.
    const char* const names_of[] = {nullptr, nullptr, nullptr, "sEnemyA", "sEnemyB"};
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Sprite_AddForTest(&sprites[i], names_of[i]), i);
    const char* names[] = {"enemy"};
    int count = 0;
    void** assets = Tags_GetAssetNames(names, 1, &count);
    std::vector<std::string> found;
    // The names are copied into strings before the array is released; only the array is freed
    // here, not the names it points to.
    for (int i = 0; i < count; ++i) found.emplace_back(static_cast<const char*>(assets[i]));
    MemoryManager::Free(assets);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"sEnemyA", "sEnemyB"}));
}

TEST_F(AssetTagsTest, HasTagsWithAndWithoutAll) {
    ASSERT_EQ(Load(Sample()), "");
    // Unknown names are dropped first, and if none remain the answer is the value of all. A
    // missing list comes before that rule: sprite 5 with "nobody" and all set gives false, where
    // sprite 3 gives true.
    struct Case {
        int index, kind;
        std::vector<const char*> tags;
        bool all, expected;
    } cases[] = {
        {3, kSprite, {"enemy", "boss"}, true, true},  {4, kSprite, {"enemy", "boss"}, true, false},
        {4, kSprite, {"enemy", "boss"}, false, true}, {9, kSprite, {"enemy", "boss"}, false, false},
        {3, kSprite, {"nobody"}, true, true},  // nothing resolves: the value of all
        {3, kSprite, {"nobody"}, false, false},       {5, kSprite, {"enemy"}, false, false},  // no list
        {5, kSprite, {"nobody"}, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tags_AssetHasTags(c.index, c.kind, c.tags.data(), static_cast<int>(c.tags.size()), c.all),
                  c.expected)
            << c.index << " " << c.tags[0] << " all=" << c.all;
}

TEST_F(AssetTagsTest, AddPoolsNewNamesAndAppendsOnlyMissingTags) {
    ASSERT_EQ(Load(Sample()), "");
    const char* present[] = {"enemy"};
    EXPECT_FALSE(Tags_AddAssetTags(4, kSprite, present, 1));
    EXPECT_EQ(TagsOf(4, kSprite), (std::vector<std::string>{"enemy"}));

    std::string runtime_name = "flying";
    // Four names append two tags: "boss" is already pooled but new to this sprite, "flying" is new
    // to the pool, the empty name is skipped, and the second "flying" is by then a duplicate.
    const char* added[] = {"boss", runtime_name.c_str(), "", "flying"};
    EXPECT_TRUE(Tags_AddAssetTags(4, kSprite, added, 4));
    EXPECT_EQ(TagsOf(4, kSprite), (std::vector<std::string>{"enemy", "boss", "flying"}));
    // The pool holds its own copy, found by every later query.
    runtime_name = "xxxxxx";
    EXPECT_EQ(Ids({"flying"}, -1), (std::vector<int32_t>{4}));

    const char* fresh[] = {"pickup"};
    // Sound 20 has no record in the sample, so the add has to create its list. The negative index
    // below is refused and leaves no list behind.
    EXPECT_TRUE(Tags_AddAssetTags(20, kSound, fresh, 1));
    EXPECT_EQ(TagsOf(20, kSound), (std::vector<std::string>{"pickup"}));
    EXPECT_FALSE(Tags_AddAssetTags(-1, kSound, fresh, 1));
    EXPECT_EQ(Tags_GetAssetTags(-1, kSound), nullptr);
}

// No Load comes first: the pool and the map must be usable from their empty state.
TEST_F(AssetTagsTest, AddWorksWithoutAChunk) {
    const char* tags[] = {"late"};
    EXPECT_TRUE(Tags_AddAssetTags(1, kSprite, tags, 1));
    EXPECT_EQ(TagsOf(1, kSprite), (std::vector<std::string>{"late"}));
}

TEST_F(AssetTagsTest, RemoveMovesTheLastTagIntoTheGap) {
    ASSERT_EQ(Load(Sample()), "");
    const char* more[] = {"music"};
    ASSERT_TRUE(Tags_AddAssetTags(3, kSprite, more, 1));
    ASSERT_EQ(TagsOf(3, kSprite), (std::vector<std::string>{"enemy", "boss", "music"}));
    // Removal does not keep the order. From enemy, boss, music, taking out slot 0 moves music
    // there and shortens the list to music, boss.
    const char* first[] = {"enemy"};
    EXPECT_TRUE(Tags_RemoveAssetTags(3, kSprite, first, 1));
    EXPECT_EQ(TagsOf(3, kSprite), (std::vector<std::string>{"music", "boss"}));
    EXPECT_FALSE(Tags_RemoveAssetTags(3, kSprite, first, 1));
    EXPECT_FALSE(Tags_RemoveAssetTags(5, kSprite, first, 1));

    EXPECT_TRUE(Tags_ClearAssetTags(3, kSprite));
    EXPECT_EQ(TagsOf(3, kSprite), std::vector<std::string>{});
    EXPECT_FALSE(Tags_ClearAssetTags(5, kSprite));
}

TEST_F(AssetTagsTest, BadChunksNameTheChunkAndTheOffset) {
    ASSERT_EQ(Load(Sample()), "");
    const std::vector<uint8_t> good = bytes_;
    const uint32_t at = payload_;
    // The offsets follow from the sample's four tags: the count is at 4, the name words fill 8 to
    // 23, the record count is at 24 and the first record offset at 28. Another tag in Sample would
    // move the last two by 4.
    struct Case {
        const char* what;
        uint32_t word_offset;  // inside the payload
        uint32_t value;
        const char* message;
    } cases[] = {
        {"tag count", 4, 0x40000000u, "TAGS: tag count too large"},
        {"tag name", 8, 0xFFFFFF00u, "TAGS: tag name"},
        {"record count", 24, 0xFFFFFFFFu, "TAGS: asset record count too large"},
        {"record offset", 28, 0x7FFFFFF0u, "TAGS: asset record offset outside the file"},
    };
    for (const Case& c : cases) {
        bytes_ = good;
        LE_WriteU32(bytes_.data() + at + c.word_offset, c.value);
        const std::string error = LoadBytes();
        // Finding the message at position 0 means the error starts with it; the offset that
        // follows is not fixed by the test.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(" at offset 0x"), std::string::npos) << c.what;
        // The first load had filled this entry, so null shows that a failed load leaves no earlier
        // tags in place.
        EXPECT_EQ(Tags_GetAssetTags(3, kSprite), nullptr) << c.what;
    }
    // A record whose tag count runs past the file.
    bytes_ = good;
    // The word is an offset from the start of the file, not of the payload, so it is added to the
    // buffer directly. The record's tag count is its second word, hence the 4.
    const uint32_t record = LE_ReadU32(bytes_.data() + at + 28);
    LE_WriteU32(bytes_.data() + record + 4, 0x10000000u);
    EXPECT_EQ(LoadBytes().rfind("TAGS: asset record tag count too large", 0), 0u);
}

class TagsChunkWalkTest : public loader_test::LoaderTest {};

TEST_F(TagsChunkWalkTest, TheLoaderHandsTheChunkToTheTagReader) {
    // Has to come before LoadAll, which can only pass the chunk to a reader that is already
    // registered.
    Tags_RegisterChunkReaders();
    pack::GameDataWriter writer;
    pack::HeaderInfo header;
    pack::WriteHeaderChunk(writer, header);
    pack::TagsChunkInfo info;
    info.tag_names = {"level"};
    info.records = {{Tags_AssetKey(7, 3), {"level"}}};
    pack::WriteTagsChunk(writer, info);
    WriteGame(writer);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    const TagList* list = Tags_GetAssetTags(7, 3);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(list->tags[0], "level");
    Runner_FreeGameData();
    // This fixture does not inherit the TearDown of AssetTagsTest, so the test drops the global
    // tags itself.
    Tags_Free();
}

}  // namespace

namespace {

TEST_F(AssetTagsTest, KindsOutsideTheTableAndNegativeIdsNameNoAsset) {
    ASSERT_EQ(Load(Sample()), "");
    // Makes sure sprite 3 is present, so each null below means a refused key and not a missing
    // sample.
    ASSERT_NE(Tags_GetAssetTags(3, kSprite), nullptr);
    const char* tag[] = {"enemy"};
    // Each would share sprite 3's key if the key were built from it as it stands.
    struct Case {
        // Kind 257 equals 1 in its low 8 bits, and 3 - (1 << 24) equals 3 in its low 24 bits, so a
        // key that kept only those bits would take both for sprite 3.
        int index, kind;
    } cases[] = {{3, kSprite + 256}, {3 - (1 << 24), kSprite}, {3, -2}, {3, 13}};
    for (const Case& c : cases) {
        EXPECT_EQ(Tags_GetAssetTags(c.index, c.kind), nullptr) << c.index << "/" << c.kind;
        EXPECT_FALSE(Tags_AssetHasTags(c.index, c.kind, tag, 1, false)) << c.index << "/" << c.kind;
        EXPECT_FALSE(Tags_AddAssetTags(c.index, c.kind, tag, 1)) << c.index << "/" << c.kind;
        EXPECT_FALSE(Tags_ClearAssetTags(c.index, c.kind)) << c.index << "/" << c.kind;
    }
    EXPECT_NE(Tags_GetAssetTags(3, kSprite), nullptr);
    // A stray clear would leave an empty list that is still not null, so the tag itself is checked
    // as well.
    EXPECT_TRUE(Tags_AssetHasTags(3, kSprite, tag, 1, true));
}

}  // namespace
