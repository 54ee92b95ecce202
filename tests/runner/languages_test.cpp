// Language chunks written with the pack writer and read back, then selected from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "loader_test_support.h"
#include "pack/metadata_chunk_writers.h"
#include "runner/languages.h"
#include "support/test_support.h"

namespace {

// Builds a game image with one language chunk and reads the chunk straight through
// Language_LoadChunk, without the loader's walk.
class LanguagesTest : public ::testing::Test {
protected:
    // The language tables are global and point into bytes_, so they are dropped here, before the
    // fixture and its bytes are destroyed.
    void TearDown() override { Language_Free(); }

    // Returns an empty string on success and the error text otherwise, so tests can compare with
    // "" and see the message on failure.
    std::string Load(const pack::LanguageChunkInfo& info) {
        pack::GameDataWriter writer;
        pack::WriteLanguageChunk(writer, info);
        bytes_ = writer.Build();
        return LoadBytes();
    }
    // Kept apart from Load so that a test can alter bytes_ and read the chunk again. The image
    // object is local and ends with the call; the loaded texts stay valid because they lie in
    // bytes_.
    std::string LoadBytes() {
        GameDataChunk chunk;
        if (!tessel_test::FindChunk(bytes_, "LANG", &chunk)) return "no LANG chunk";
        payload_ = chunk.offset;
        GameDataImage image(bytes_.data(), bytes_.size());
        std::string error;
        return Language_LoadChunk(image, chunk, &error) ? "" : error;
    }

    // Languages of (name, region) with one entry each.
    std::string LoadPairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
        pack::LanguageChunkInfo info;
        info.entry_names = {"title"};
        for (const auto& [name, region] : pairs)
            info.languages.push_back({name, region, {name + "-" + region}});
        return Load(info);
    }

    static std::pair<std::string, std::string> Current() {
        // Both pointers start at a value that is neither null nor usable, so the null results with
        // no current language must have been written by Language_GetCurrent. The texts it hands
        // out belong to the caller and are freed after being copied into the pair.
        char* name = reinterpret_cast<char*>(1);
        char* region = reinterpret_cast<char*>(1);
        Language_GetCurrent(&name, &region);
        std::pair<std::string, std::string> result{name ? name : "<null>", region ? region : "<null>"};
        MemoryManager::Free(name);
        MemoryManager::Free(region);
        return result;
    }

    std::vector<uint8_t> bytes_;
    uint32_t payload_ = 0;
};

TEST_F(LanguagesTest, RoundTripPointsIntoTheImageAndMakesTheFirstLanguageCurrent) {
    EXPECT_EQ(Language_GetState().current, -1);
    EXPECT_EQ(Current(), (std::pair<std::string, std::string>{"<null>", "<null>"}));
    pack::LanguageChunkInfo info;
    info.entry_names = {"title", "start"};
    info.languages = {{"en", "US", {"Vespertune", "Press start"}},
                      {"de", "DE", {"Vespertune", "Start drücken"}}};
    ASSERT_EQ(Load(info), "");
    const LanguageState& state = Language_GetState();
    ASSERT_EQ(state.languageCount, 2);
    ASSERT_EQ(state.entryCount, 2);
    EXPECT_STREQ(state.entryNames[1], "start");
    EXPECT_STREQ(state.languages[1].entries[1], "Start drücken");
    const char* text = state.languages[1].entries[1];
    // The text must lie inside the file's own bytes, which shows that loading does not copy it.
    EXPECT_TRUE(text > reinterpret_cast<const char*>(bytes_.data()) &&
                text < reinterpret_cast<const char*>(bytes_.data() + bytes_.size()));
    EXPECT_EQ(state.current, 0);
    EXPECT_EQ(Current(), (std::pair<std::string, std::string>{"en", "US"}));
    // Null out pointers: nothing is written.
    char* name = nullptr;
    // One null out pointer is enough to stop the whole call: name stays null although "en" is
    // current.
    Language_GetCurrent(&name, nullptr);
    EXPECT_EQ(name, nullptr);
}

TEST_F(LanguagesTest, ChunksWithoutLanguagesOrEntriesHaveNoLanguages) {
    pack::LanguageChunkInfo no_entries;
    // The chunk does carry a language, but without entry names it has no texts to offer, so the
    // count is read as 0 and selecting "en" finds nothing.
    no_entries.languages = {{"en", "US", {}}};
    ASSERT_EQ(Load(no_entries), "");
    EXPECT_EQ(Language_GetState().languageCount, 0);
    EXPECT_EQ(Language_GetState().current, -1);
    Language_Select("en", "US");
    EXPECT_EQ(Language_GetState().current, -1);

    pack::LanguageChunkInfo no_languages;
    no_languages.entry_names = {"title"};
    ASSERT_EQ(Load(no_languages), "");
    EXPECT_EQ(Language_GetState().current, -1);
}

TEST_F(LanguagesTest, SelectionPrefersExactThenEmptyRegionThenFirstMatchThenFirstLanguage) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // For en-GB against en-US, en and fr, no region matches and the empty one at index 1 wins.
    // With two empty regions the later one, index 2, is taken. Without one, the first entry of
    // that name is used, and an unknown name gives index 0.
    struct Case {
        Pairs languages;
        const char *name, *region;
        int expected;
    } cases[] = {
        {{{"en", "US"}, {"en", ""}, {"fr", ""}}, "en", "GB", 1},
        {{{"en", "US"}, {"en", ""}, {"fr", ""}}, "en", "US", 0},
        {{{"en", "US"}, {"en", ""}, {"fr", ""}}, "de", "DE", 0},
        {{{"en", "US"}, {"en", ""}, {"fr", ""}}, "fr", "", 2},
        {{{"en", "US"}, {"en", "GB"}}, "en", "AU", 0},
        {{{"en", ""}, {"en", "US"}, {"en", ""}}, "en", "GB", 2},
        {{{"en", ""}, {"en", "US"}, {"en", ""}}, "EN", "US", 0},  // names are case-sensitive
    };
    for (const Case& c : cases) {
        ASSERT_EQ(LoadPairs(c.languages), "");
        Language_Select("fr", "");  // start away from the answer
        Language_Select(c.name, c.region);
        EXPECT_EQ(Language_GetState().current, c.expected) << c.name << "-" << c.region;
    }
}

TEST_F(LanguagesTest, ARegionTheChunkDoesNotStoreComparesAsEmpty) {
    ASSERT_EQ(LoadPairs({{"en", "US"}, {"en", "CA"}, {"fr", "FR"}}), "");
    // The second language's region offset (payload word 8) becomes 0: no text.
    LE_WriteU32(bytes_.data() + payload_ + 32, 0);
    ASSERT_EQ(LoadBytes(), "");
    ASSERT_EQ(Language_GetState().languages[1].region, nullptr);
    Language_Select("en", "GB");
    EXPECT_EQ(Language_GetState().current, 1);
    Language_Select("en", "");
    EXPECT_EQ(Language_GetState().current, 1);
    EXPECT_EQ(Current(), (std::pair<std::string, std::string>{"en", "<null>"}));
}

TEST_F(LanguagesTest, SelectWithANullTextChangesNothing) {
    ASSERT_EQ(LoadPairs({{"en", "US"}, {"fr", "FR"}}), "");
    Language_Select("fr", "FR");
    Language_Select(nullptr, "US");
    Language_Select("en", nullptr);
    // Index 1 is "fr". A null treated as an unknown name would have fallen back to the first
    // language, index 0.
    EXPECT_EQ(Language_GetState().current, 1);
}

TEST_F(LanguagesTest, BadChunksNameTheChunkAndTheOffset) {
    ASSERT_EQ(LoadPairs({{"en", "US"}, {"fr", "FR"}}), "");
    const std::vector<uint8_t> good = bytes_;
    const uint32_t at = payload_;
    // Two languages fill 16 + 2 * 12 = 40 bytes, so a count of 3 needs 52. With 0x7FFFFFFF the
    // same sum wraps to 4 in 32 bits and would seem to fit, so the size has to be worked out
    // without wrapping.
    struct Case {
        const char* what;
        uint32_t word_offset;
        uint32_t value;
        const char* message;
    } cases[] = {
        {"language count", 4, 3, "LANG: language table larger than the chunk"},
        {"huge counts", 4, 0x7FFFFFFF, "LANG: language table larger than the chunk"},
        {"entry name", 12, 0xFFFFFFF0u, "LANG: entry name"},
        {"language text", 24, 0xFFFFFFF0u, "LANG: language text"},
        {"region", 32, 0xFFFFFFF0u, "LANG: language region"},
    };
    for (const Case& c : cases) {
        // Starts each case from the undamaged bytes, so that one altered word alone causes the
        // error.
        bytes_ = good;
        LE_WriteU32(bytes_.data() + at + c.word_offset, c.value);
        const std::string error = LoadBytes();
        // Searching backwards from position 0 can match there and nowhere else, which makes this a
        // test for the start of the message.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(" at offset 0x"), std::string::npos) << c.what;
        // A failed load must leave no languages, not the ones from the load before it.
        EXPECT_EQ(Language_GetState().current, -1) << c.what;
        EXPECT_EQ(Language_GetState().languageCount, 0) << c.what;
    }
}

class LanguageChunkWalkTest : public loader_test::LoaderTest {};

TEST_F(LanguageChunkWalkTest, EachPassReplacesTheTablesOfTheLastOne) {
    // Connects the language reader to the loader's walk; it has to happen before LoadAll for the
    // chunk to be read.
    Language_RegisterChunkReaders();
    for (const char* name : {"en", "ja"}) {
        pack::GameDataWriter writer;
        pack::WriteHeaderChunk(writer, pack::HeaderInfo{});
        pack::LanguageChunkInfo info;
        info.entry_names = {"title"};
        info.languages = {{name, "", {"Vespertune"}}};
        pack::WriteLanguageChunk(writer, info);
        WriteGame(writer);
        ASSERT_TRUE(LoadAll()) << loader_test::Captured();
        // Still one language on the second round, so the tables are replaced and not added to. The
        // texts are checked before the game data is freed, as they point into it.
        ASSERT_EQ(Language_GetState().languageCount, 1);
        EXPECT_STREQ(Language_GetState().languages[0].name, name);
        EXPECT_STREQ(Language_GetState().languages[0].region, "");
        Runner_FreeGameData();
    }
    // This fixture does not share the clean-up of LanguagesTest, so the global tables are released
    // here.
    Language_Free();
}

}  // namespace
