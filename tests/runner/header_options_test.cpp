// The header and options chunks: what each bytecode version carries, the option layouts and the
// extra options; and the texture chunk with its texture-page fix-up.
#include <tuple>

#include "core/array.h"
#include "core/builtin_table.h"
#include "core/game_header.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "draw/draw_state.h"
#include "gfx/gl_texture.h"
#include "gfx/texture_table.h"
#include "loader_test_support.h"
#include "room/room_list.h"

namespace {

using loader_test::LoaderTest;

// Adds nothing to LoaderTest but a suite name. The usual path is: pack writers build a game,
// WriteGame stores it, a load reads it back, and the checks look at the globals the load has
// filled.
class HeaderOptionsTest : public LoaderTest {};

// The written width 1234 differs from the expected 800, so the check fails if the width of a
// version 7 header is taken over. LoadAndPrePass is enough here, because the pre-pass already
// fills these globals.
TEST_F(HeaderOptionsTest, VersionSevenKeepsTheDefaultWindowAndAMissingProjectNameIsEmpty) {
    pack::GameDataWriter w;
    pack::HeaderInfo h;
    h.bytecode_version = 7;
    h.window_width = 1234;
    h.project_name = "";
    h.config_name = "";
    pack::WriteHeaderChunk(w, h);
    WriteGame(w);
    ASSERT_TRUE(LoadAndPrePass()) << loader_test::Captured();
    EXPECT_EQ(g_WindowWidthFromHeader, 800);
    EXPECT_EQ(g_WindowHeightFromHeader, 480);
    EXPECT_EQ(g_WindowFlags, 2u);
    EXPECT_EQ(g_GameHeader.projectName, "");
    // The two empty names end differently: the project name stays empty, while the configuration
    // name falls back to a fixed word.
    EXPECT_EQ(g_GameHeader.configName, "Default");
    EXPECT_FALSE(NewChunkLayout);
}

TEST_F(HeaderOptionsTest, TheWalkReadsTheHeaderAgainAndHandsTheRoomsTheirWords) {
    pack::GameDataWriter w;
    pack::HeaderInfo h;
    h.last_instance_id = 100123;
    h.last_tile_id = 10000456;
    // Not in numeric order, so a sorted list would fail: the first room is 3, the one after 3 is 1
    // and the last is 2.
    h.room_order = {3, 1, 2};
    h.game_id = 77;
    w.AddRawChunk("GEN7", {});  // empty: skipped by both walks
    pack::WriteHeaderChunk(w, h);
    WriteGame(w);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    EXPECT_EQ(Room_GetLastInstanceID(), 100123);
    EXPECT_EQ(Room_GetLastTileID(), 10000456);
    ASSERT_EQ(Room_OrderCount(), 3);
    EXPECT_EQ(Room_First(), 3);
    EXPECT_EQ(Room_Next(3), 1);
    EXPECT_EQ(Room_Last(), 2);
    EXPECT_EQ(g_GameHeader.gameId, 77u);
    // The empty GEN7 chunk was added before the real header. Had its tag counted, the format could
    // have come out as 700, the generation that tag stands for in the next test.
    EXPECT_EQ(g_GameHeader.headerFormat, 800);
    EXPECT_EQ(g_GameHeader.debuggerPort, 6502u);
}

// The registration runs inside the pre-pass and picks argument forms by the generation, so the
// pre-pass itself must know it from the header's tag.
TEST_F(HeaderOptionsTest, ThePrePassTakesTheGenerationFromTheHeaderTag) {
    // Each row holds the header tag, the generation it must give, and whether sprite_save_strip is
    // registered for that generation.
    for (const auto& [tag, generation, strip] :
         {std::tuple{"GEN8", 800, true}, std::tuple{"GEN7", 700, false}, std::tuple{"GENL", 700, false}}) {
        pack::GameDataWriter w;
        pack::HeaderInfo h;
        h.tag = tag;
        pack::WriteHeaderChunk(w, h);
        WriteGame(w);
        // Without this, entries registered for the previous tag could still answer the lookups:
        // sprite_save_strip from the GEN8 round would be found in the GEN7 round.
        Builtin_ClearTable();
        ASSERT_TRUE(LoadAndPrePass()) << tag << loader_test::Captured();
        EXPECT_EQ(g_GameHeader.headerFormat, generation) << tag;
        int32_t id = -1;
        EXPECT_EQ(Builtin_FindId("sprite_save_strip", &id), strip) << tag;
        // Asserted because the next check needs the id stored by this lookup. The same name takes
        // 6 arguments in generation 800 and 8 in generation 700.
        ASSERT_TRUE(Builtin_FindId("sprite_add", &id)) << tag;
        EXPECT_EQ(Builtin_GetArgCount(id), generation == 800 ? 6 : 8) << tag;
    }
    Builtin_ClearTable();
}

TEST_F(HeaderOptionsTest, AHeaderCutShortOfItsVersionsWordsStopsTheLoad) {
    // Version 17 promises words up to 31; this header ends after 64 bytes.
    std::vector<uint8_t> payload(64, 0);
    // Byte 1 of the payload is the bytecode version. The 64 bytes hold sixteen 32-bit words, 0 to
    // 15, so word 16 already lies past the end. AddRawChunk takes the payload as given, which lets
    // the chunk be shorter than its version demands.
    payload[1] = 17;
    pack::GameDataWriter w;
    w.AddRawChunk("GEN8", payload);
    WriteGame(w);
    EXPECT_FALSE(LoadAndPrePass());
    EXPECT_TRUE(
        Logged("ShowMessage: assets/game.unx: GEN8: position past the end of the chunk at offset 0x40"))
        << loader_test::Captured();
}

TEST_F(HeaderOptionsTest, NewLayoutOptionsSetTheFlagsNumbersAndExtras) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    pack::OptionsInfo o;
    o.flags = (1ull << 0) | (1ull << 2) | (1ull << 21) | (1ull << 23) | (1ull << 27) | (1ull << 28);
    o.window_colour = 0x123456;
    o.number_36 = 36;
    o.text_52 = "text";
    // Names starting with @@ are mixed in among ordinary ones to show that they are taken out
    // without disturbing the order of the rest. Values are text: the colour is given in
    // hexadecimal, the sleep margin in decimal.
    o.extras = {{"A", "1"},
                {"@@DrawColour", "0xFF00FF00"},
                {"VersionMajor", "3"},
                {"@@SleepMargin", "10"},
                {"VersionMinor", "4"},
                {"B", "2"}};
    pack::WriteOptionsChunk(w, o);
    WriteGame(w);
    // Must be set before LoadAll, since the full-screen flag is settled while the options are
    // read.
    RunnerOptions.inAWindow = true;
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    const GameOptions& g = g_GameOptions;
    EXPECT_FALSE(g.flags[kOptionFlagFullscreen]) << "-inawindow forces it off";
    EXPECT_TRUE(g.flags[kOptionFlagAudioGroups]);
    // The default for this flag is true, so false shows that the chunk's flags replace the
    // defaults and are not merged into them.
    EXPECT_FALSE(g.flags[kOptionFlagShowCursor]);
    EXPECT_TRUE(g.flags[23]);
    EXPECT_TRUE(g_ErrorsAreFatal);
    EXPECT_TRUE(CollisionCompatibilityMode);
    EXPECT_TRUE(UnrestrictedFileAccess);
    EXPECT_FALSE(g_ArrayCopyOnWrite);
    // The chunk's colour 0x123456 has no alpha; it is read back with the top byte set to 0xFF,
    // that is, opaque.
    EXPECT_EQ(Options_WindowColour(), 0xFF123456u);
    EXPECT_EQ(g.number36, 36);
    EXPECT_STREQ(g.text52, "text");
    EXPECT_EQ(g.drawColour, 0xFF00FF00u);
    EXPECT_EQ(g_DrawColour, 0xFF00FF00u) << "the draw state takes the option";
    EXPECT_EQ(g_DefaultDrawColour, 0xFF00FF00u);
    EXPECT_EQ(g.sleepMarginMs, 10);
    // Six extras went in and four remain, names and values in step. VersionMajor and VersionMinor
    // stay in the lists and also fill the two number fields checked below.
    EXPECT_EQ(g.extraNames, (std::vector<std::string>{"A", "VersionMajor", "VersionMinor", "B"}));
    EXPECT_EQ(g.extraValues, (std::vector<std::string>{"1", "3", "4", "2"}));
    EXPECT_EQ(g.versionMajor, 3);
    EXPECT_EQ(g.versionMinor, 4);
    // The load also changed globals outside g_GameOptions. Setting the defaults must put these
    // back too, or one game's options would carry over to the next.
    Options_SetDefaults();
    EXPECT_TRUE(g_ArrayCopyOnWrite);
    EXPECT_FALSE(UnrestrictedFileAccess);
}

// The sleep margin: -sleepmargin until the options chunk names one, which then holds.
TEST_F(HeaderOptionsTest, SleepMarginComesFromTheCommandLineUnlessTheOptionsNameOne) {
    struct Case {
        const char* what;
        int32_t commandLine;
        std::vector<std::pair<std::string, std::string>> extras;
        int32_t expected;
    } cases[] = {
        {"default", 10, {}, 10},
        {"command line", 7, {}, 7},
        {"options chunk", 7, {{"@@SleepMargin", "3"}}, 3},
    };
    // Each round writes an options chunk, so in the first two cases the chunk is there but names
    // no margin and the command-line value stands. In the third, 7 from the command line gives way
    // to 3 from the chunk.
    for (const Case& c : cases) {
        pack::GameDataWriter w;
        pack::WriteHeaderChunk(w, pack::HeaderInfo{});
        pack::OptionsInfo o;
        o.extras = c.extras;
        pack::WriteOptionsChunk(w, o);
        WriteGame(w);
        RunnerOptions.sleepMargin = c.commandLine;
        ASSERT_TRUE(LoadAll()) << c.what << loader_test::Captured();
        EXPECT_EQ(g_GameOptions.sleepMarginMs, c.expected) << c.what;
    }
    // Puts back 10, the value of the default case, so that later tests do not start with 7.
    RunnerOptions.sleepMargin = 10;
}

TEST_F(HeaderOptionsTest, OptionsOfAnotherVersionAreIgnoredAndTheOldLayoutIsRead) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    pack::OptionsInfo wrong;
    wrong.version = 3;
    // Bit 2 is the audio groups flag. If the chunk were read despite its version, the flag would
    // come out true and the first check after the load would fail.
    wrong.flags = 1u << 2;
    pack::WriteOptionsChunk(w, wrong);
    WriteGame(w);
    ASSERT_TRUE(LoadAll());
    EXPECT_FALSE(g_GameOptions.flags[kOptionFlagAudioGroups]);
    EXPECT_TRUE(g_GameOptions.flags[kOptionFlagShowCursor]) << "defaults hold";
    EXPECT_EQ(Options_WindowColour(), 0xFFFFFFFFu);

    pack::GameDataWriter old_w;
    pack::HeaderInfo h;
    h.bytecode_version = 4;
    pack::WriteHeaderChunk(old_w, h);
    pack::OptionsInfo old;
    // In the old layout each flag has a 32-bit word of its own instead of a bit in a shared flag
    // word, so audio groups is word 2 set to 1.
    old.new_layout = false;
    old.old_words[2] = 1;         // audio groups
    old.old_words[8] = 0x0A0B0C;  // window colour
    old.old_words[32] = 1;        // errors end the game
    old.old_words[34] = 1;        // flag 23, not read before version 5
    old.extras = {{"@@SleepMargin", "25"}, {"K", "V"}};
    pack::WriteOptionsChunk(old_w, old);
    WriteGame(old_w);
    // Releases the first game before the second is loaded. The options globals outlive this call,
    // which is why flag 23 has to be cleared by hand below.
    Runner_FreeGameData();
    g_GameOptions.flags[23] = false;  // never reset by the defaults
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    EXPECT_TRUE(g_GameOptions.flags[kOptionFlagAudioGroups]);
    // The defaults would give true, so the old layout overwrites this flag as well.
    EXPECT_FALSE(g_GameOptions.flags[kOptionFlagShowCursor]);
    EXPECT_FALSE(g_GameOptions.flags[23]);
    EXPECT_EQ(Options_WindowColour(), 0xFF0A0B0Cu);
    EXPECT_TRUE(g_ErrorsAreFatal);
    EXPECT_EQ(g_GameOptions.sleepMarginMs, 25);
    EXPECT_EQ(g_GameOptions.extraNames, (std::vector<std::string>{"K"}));
}

TEST_F(HeaderOptionsTest, ExtraOptionsPastTheChunkStopTheLoad) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    pack::OptionsInfo o;
    pack::WriteOptionsChunk(w, o);
    // The file is built first and then damaged in place, because the count has to disagree with
    // the entries that were written. The image is a view of this vector, so the chunk offsets it
    // reports can be used as indexes into it.
    std::vector<uint8_t> bytes = w.Build();
    GameDataImage image(bytes.data(), bytes.size());
    std::vector<GameDataChunk> chunks;
    std::string error;
    ASSERT_TRUE(image.Chunks(&chunks, &error));
    // Byte 60 of the options payload holds the number of extra options. The chunk keeps its
    // length, so a count of 1000 cannot fit in what is left of it.
    for (const GameDataChunk& c : chunks)
        if (std::string(c.tag) == "OPTN") LE_WriteU32(bytes.data() + c.offset + 60, 1000);
    tessel_test::WriteFileBytes("assets/game.unx", bytes);
    EXPECT_FALSE(LoadAll());
    EXPECT_TRUE(Logged("OPTN: extra option count runs past the end of the chunk at offset 0x"));
}

// The image file a texture record points at, as the texture table keeps it.
std::string Magic(int32_t id) {
    const GLTexture* texture = Texture_GetGLTexture(id);
    // A PNG file starts with the byte 0x89 followed by the letters PNG, hence the step of one and
    // the length of three. An unknown texture or one without source data gives an empty string.
    return texture && texture->source ? std::string(reinterpret_cast<const char*>(texture->source) + 1, 3)
                                      : "";
}

TEST_F(HeaderOptionsTest, TexturesAreMadeFromTheirImagesAndThePagesPointAtThem) {
    const std::vector<uint8_t> png = pack::EncodePng(2, 2, std::vector<uint8_t>(16, 0xFF));
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    std::vector<pack::TexturePageEntry> pages(3);
    // Field 10 is the page's texture as an index into the texture chunk. Pages 0 and 1 point
    // crosswise, at 1 and 0, so a fix-up that used the page's own index would be noticed.
    pages[0].fields[10] = 1;
    pages[1].fields[10] = 0;
    pages[2].fields[10] = 7;  // no such texture
    pack::WriteTexturePageChunk(w, pages);
    // In each record the first number lets the page be scaled and the second is the mip setting.
    // The two records differ in both, so each flag is seen set and clear.
    pack::WriteTextureChunk(w, true, {{1, 0, png}, {0, 9, png}});
    WriteGame(w);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    const std::vector<int32_t>& ids = Runner_GameData().textures;
    ASSERT_EQ(ids.size(), 2u);
    const GLTexture* scaled = Texture_GetGLTexture(ids[0]);
    const GLTexture* full = Texture_GetGLTexture(ids[1]);
    ASSERT_TRUE(scaled && full);
    EXPECT_EQ(Magic(ids[0]), "PNG");
    EXPECT_EQ(Magic(ids[1]), "PNG");
    EXPECT_EQ(scaled->flags & kTextureFullSize, 0u) << "flag 1 lets the global scale halve the page";
    EXPECT_NE(full->flags & kTextureFullSize, 0u);
    // The four bytes before a chunk's payload hold its length.
    const uint32_t txtr_length = LE_ReadU32(Runner_GameData().image + ChunkPayload("TXTR") - 4);
    EXPECT_EQ(scaled->sourceSize, txtr_length) << "the smaller of the chunk length and what remains";
    // The second image starts later in the file, where less may remain, so its size has an upper
    // bound here and not an exact value.
    EXPECT_LE(full->sourceSize, txtr_length);
    EXPECT_EQ(scaled->mipSetting, 0);
    EXPECT_EQ(scaled->flags & kTextureWantsMips, 0u) << "no extra value, no mips asked for";
    EXPECT_EQ(full->mipSetting, 9);
    EXPECT_NE(full->flags & kTextureWantsMips, 0u);
    const auto& entries = Runner_GameData().texturePageEntries;
    ASSERT_EQ(entries.size(), 3u);
    // Fields are 16 bits wide, so field 10 lies at byte 20 of the entry. Page 0 asked for index 1
    // and now holds the id of the second texture. An index with no texture, such as 7, is left as
    // it was and logged.
    EXPECT_EQ(LE_ReadU16(Runner_GameData().image + entries[0] + 20), ids[1]);
    EXPECT_EQ(LE_ReadU16(Runner_GameData().image + entries[1] + 20), ids[0]);
    EXPECT_EQ(LE_ReadU16(Runner_GameData().image + entries[2] + 20), 7);
    EXPECT_TRUE(Logged("what!!!!\n"));
}

TEST_F(HeaderOptionsTest, TexturesBeforeAnyPageAndVersionOneRecords) {
    pack::GameDataWriter w;
    pack::HeaderInfo h;
    h.major_version = 1;
    pack::WriteHeaderChunk(w, h);
    pack::WriteTextureChunk(w, false, {{0, 0, pack::EncodePng(1, 1, {1, 2, 3, 4})}});
    WriteGame(w);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    EXPECT_FALSE(GameDataV2);
    ASSERT_EQ(Runner_GameData().textures.size(), 1u);
    EXPECT_EQ(Magic(Runner_GameData().textures[0]), "PNG");
    // With no texture pages in the game, the fix-up has nothing to complain about.
    EXPECT_FALSE(Logged("what!!!!"));

    // A record whose image data lies outside the file.
    std::vector<uint8_t> bytes = bytes_;
    // Word 0 of the payload is the record count and word 1 the file offset of the first record. In
    // this layout the record's second word is the image offset, which is moved 100 bytes past the
    // end of the file. The offset is read from the loaded image, so this must come before
    // Runner_FreeGameData.
    const uint32_t record = LE_ReadU32(Runner_GameData().image + ChunkPayload("TXTR") + 4);
    LE_WriteU32(bytes.data() + record + 4, static_cast<uint32_t>(bytes.size() + 100));
    tessel_test::WriteFileBytes("assets/game.unx", bytes);
    Runner_FreeGameData();
    EXPECT_FALSE(LoadAll());
    EXPECT_TRUE(Logged("TXTR: texture image data outside the file at offset 0x")) << loader_test::Captured();
}

}  // namespace
