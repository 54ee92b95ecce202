// Finding, reading and walking the game-data file: the file choice, the side files, the frame
// checks and the chunk dispatch.
#include <algorithm>
#include <cstring>

#include "audio/audio_sound.h"
#include "core/builtin_table.h"
#include "ext/extension_package.h"
#include "gfx/graphics_core.h"
#include "loader_test_support.h"
#include "platform/linux_window.h"
#include "room/layer_builtins.h"
#include "support/x_display.h"

namespace {

using loader_test::LoaderTest;

// Writes game-data files and side files into the bundle folder, beside the program or into the
// save area, runs the loader on them and checks the log, the runner options and the loaded data.
// The helpers of LoaderTest write the game, run the load and search the captured log.
// RunnerOptions, the log and the registered chunk readers are shared state, so a test that loads
// again frees the game data first, and usually clears the log so that old lines cannot match.
class GameDataTest : public LoaderTest {};

TEST_F(GameDataTest, LoadsFromTheBundleAndLogsEachStep) {
    pack::GameDataWriter w;
    pack::HeaderInfo h;
    h.window_width = 1024;
    h.window_height = 768;
    h.window_flags = 3;
    h.display_name = "Vesper";
    pack::WriteHeaderChunk(w, h);
    WriteGame(w);
    // Stands for the -inawindow switch. The header flags are 3, and clearing the lowest bit leaves
    // 2.
    RunnerOptions.inAWindow = true;
    ASSERT_TRUE(LoadAndPrePass()) << loader_test::Captured();
    const size_t size = bytes_.size();
    // The order of these lines is not checked, only that each one was logged.
    for (const std::string& line :
         {std::string("RunnerLoadGame: game.unx\n"), std::string("RunnerLoadGame() - assets/game.unx\n"),
          std::string("HBW Game launching. Game file: assets/game.unx\n"),
          std::string("Checking if INIFile exists at assets/options.ini\n"),
          std::string("Reading File assets/game.unx\n"),
          "Loaded File assets/game.unx(" + std::to_string(size) + ")\n", std::string("IFF wad found\n"),
          std::string("Get Header Information\n"), std::string("InitTSKFunctions\n")})
        EXPECT_TRUE(Logged(line)) << line << "in:\n" << loader_test::Captured();
    EXPECT_FALSE(Logged("not in bundle"));
    // The option is overwritten with the path that was found, so tests that load again set the
    // plain name first.
    EXPECT_EQ(RunnerOptions.gameFile, "assets/game.unx");
    EXPECT_EQ(g_WindowWidthFromHeader, 1024);
    EXPECT_EQ(g_WindowHeightFromHeader, 768);
    EXPECT_EQ(g_WindowFlags, 2u) << "-inawindow clears the fullscreen bit";
    EXPECT_EQ(g_GameHeader.applicationSurfaceWidth, 1024);
    EXPECT_EQ(g_GameHeader.headerFormat, 800);
    EXPECT_TRUE(NewChunkLayout);
    EXPECT_STREQ(Game_GetDisplayName(), "Vesper");
}

TEST_F(GameDataTest, FallsBackToTheFileBesideTheProgramAndRefusesWhatIsMissing) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    WriteGame(w, /*in_bundle=*/false);
    ASSERT_TRUE(LoadAndPrePass());
    EXPECT_TRUE(Logged("not in bundle\n"));
    EXPECT_TRUE(Logged("RunnerLoadGame() - game.unx\n"));
    // The side file's folder is taken from the game path, and "game.unx" has none.
    EXPECT_TRUE(Logged("Checking if INIFile") == false) << "a path without a separator skips options.ini";

    Runner_FreeGameData();
    unlink("game.unx");
    loader_test::Captured().clear();
    // The previous load may have replaced the name, so it is set again before the failing attempt.
    RunnerOptions.gameFile = "game.unx";
    EXPECT_FALSE(RunnerLoadGame());
    EXPECT_TRUE(Logged("FAILED to load File game.unx\n"));
    EXPECT_TRUE(Logged("ShowMessage: Unable to find game!!: game.unx\n"));

    loader_test::Captured().clear();
    // An empty name fails as well, but without a message box, unlike a file that is missing.
    RunnerOptions.gameFile = "";
    EXPECT_FALSE(RunnerLoadGame());
    EXPECT_FALSE(Logged("ShowMessage"));
}

// A later pass finds its file as the first does, although the game before it has built its own
// save area by then.
TEST_F(GameDataTest, EveryPassLooksInTheBundleThenBesideTheProgramThenTheSaveArea) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    const std::vector<uint8_t> bytes = w.Build();
    // The save area is derived from the display name, so the name must be set before the path is
    // asked for.
    Game_SetDisplayName("First Game");
    const std::string save_area = Platform_GetSavePrePend();
    ASSERT_EQ(save_area, SaveArea("First Game") + "/");
    struct Case {
        const char* what;
        bool bundle, beside, saved;
        std::string found;
    } cases[] = {
        {"in all three", true, true, true, "assets/second.unx"},
        {"beside the program and in the save area", false, true, true, "second.unx"},
        {"in the save area alone", false, false, true, save_area + "second.unx"},
    };
    for (const Case& c : cases) {
        // Clears all three places first, since a file left by the previous row would be found
        // ahead of the one under test.
        for (const std::string& path :
             {std::string("assets/second.unx"), std::string("second.unx"), save_area + "second.unx"})
            unlink(path.c_str());
        if (c.bundle) tessel_test::WriteFileBytes("assets/second.unx", bytes);
        if (c.beside) tessel_test::WriteFileBytes("second.unx", bytes);
        if (c.saved) tessel_test::WriteFileBytes(save_area + "second.unx", bytes);
        Runner_FreeGameData();
        loader_test::Captured().clear();
        // Set for every row, because a successful load leaves the resolved path here.
        RunnerOptions.gameFile = "second.unx";
        EXPECT_TRUE(RunnerLoadGame()) << c.what << ":\n" << loader_test::Captured();
        EXPECT_EQ(Runner_GameData().path, c.found) << c.what;
        EXPECT_TRUE(Logged("RunnerLoadGame() - " + c.found + "\n")) << c.what;
    }
    // Without this the last lookup could still find a file of that name in the save area from the
    // rows above.
    unlink((save_area + "second.unx").c_str());
    Runner_FreeGameData();
    loader_test::Captured().clear();
    RunnerOptions.gameFile = "missing.unx";
    EXPECT_FALSE(RunnerLoadGame());
    EXPECT_TRUE(Logged("ShowMessage: Unable to find game!!: missing.unx\n")) << loader_test::Captured();
}

TEST_F(GameDataTest, DamagedFramesStopWithTheFileTheLengthAndTheSize) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    const std::vector<uint8_t> good = w.Build();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    // The length word leaves out the 8 bytes of "FORM" and of itself. It therefore still says
    // good.size() - 8 while the file has grown by one byte.
    cases.push_back({"length word short of the file", longer,
                     "assets/game.unx is damaged: its length word " + std::to_string(good.size() - 8) +
                         " does not match its file size " + std::to_string(longer.size())});
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    cases.push_back({"no FORM", magic, "assets/game.unx is not a game-data file: no \"FORM\""});
    std::vector<uint8_t> chunk = good;
    // Offset 12 is the length word of the first chunk, GEN8. The value 0x7FFFFFF0 is 2147483632,
    // the number in the message; the outer length still matches, so the chunk check has to catch
    // it.
    LE_WriteU32(chunk.data() + 12, 0x7FFFFFF0u);
    cases.push_back(
        {"chunk past the end", chunk, "GEN8: length 2147483632 runs past the end of the file at offset 0xc"});
    for (const Case& c : cases) {
        Runner_FreeGameData();
        loader_test::Captured().clear();
        tessel_test::WriteFileBytes("assets/game.unx", c.bytes);
        RunnerOptions.gameFile = "game.unx";
        EXPECT_FALSE(RunnerLoadGame()) << c.what;
        EXPECT_TRUE(Logged(c.message)) << c.what << ":\n" << loader_test::Captured();
    }
}

// Covers the readings of a switch: True and any other number than 0, such as 7, give 1, while
// False and words like "maybe" give 0. The later displayname line does not replace the first one,
// and Trace=1 under [Other] has no effect.
TEST_F(GameDataTest, OptionsIniSetsTheRunnerOptionsOfSectionLinux) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    WriteGame(w);
    tessel_test::WriteFileText(
        "assets/options.ini",
        "[Linux]\nDisplayName=Night Tune\nOrientLandscape=True\nOrientLandscapeFlipped=7\n"
        "OrientPortrait=maybe\nOrientPortraitFlipped=False\nDebug=1\nTrace=0\n"
        "displayname=ignored\n[Other]\nTrace=1\n");
    // Preset to true, so that Trace=0 has something to turn off.
    RunnerOptions.trace = true;
    ASSERT_TRUE(LoadAndPrePass());
    EXPECT_TRUE(Logged("INIFile assets/options.ini Exists, loading....\n"));
    EXPECT_TRUE(Logged("INI DisplayName=Night Tune\n"));
    EXPECT_EQ(RunnerOptions.displayName, "Night Tune");
    EXPECT_EQ(RunnerOptions.orientation[0], 1);
    EXPECT_EQ(RunnerOptions.orientation[1], 1);
    EXPECT_EQ(RunnerOptions.orientation[2], 0) << "text that is no number counts as 0";
    EXPECT_EQ(RunnerOptions.orientation[3], 0);
    EXPECT_TRUE(RunnerOptions.debug);
    EXPECT_EQ(RunnerOptions.debugOverlayFlags, 2);
    EXPECT_FALSE(RunnerOptions.trace) << "Trace=0 turns tracing off";
}

TEST_F(GameDataTest, OptionsIniSetsTheSecureMapMixingWithinTheirRanges) {
    // A fresh state shows the defaults that a refused value must leave in place.
    const RunnerOptionsState defaults;
    EXPECT_EQ(defaults.secureMapIndex, 5);
    EXPECT_EQ(defaults.secureMapMixEven, 0xA7);
    EXPECT_EQ(defaults.secureMapMixOdd, 0x39);
    struct Case {
        const char* lines;
        int32_t index, even, odd;
    };
    const Case cases[] = {
        {"SecureMapIndex=12\nSecureMapMixEven=0\nSecureMapMixOdd=255\n", 12, 0, 255},
        {"SecureMapIndex=-1\nSecureMapMixEven=256\nSecureMapMixOdd=7x\n", 5, 0xA7, 0x39},
        {"SecureMapMixOdd=\n", 5, 0xA7, 0x39},
    };
    for (const Case& c : cases) {
        // Starts each row from the defaults; otherwise the 12 of the first row would still be
        // there when the second row's value is refused.
        RunnerOptions = RunnerOptionsState{};
        pack::GameDataWriter w;
        pack::WriteHeaderChunk(w, pack::HeaderInfo{});
        WriteGame(w);
        tessel_test::WriteFileText("assets/options.ini", std::string("[Linux]\n") + c.lines);
        ASSERT_TRUE(LoadAndPrePass());
        EXPECT_EQ(RunnerOptions.secureMapIndex, c.index) << c.lines;
        EXPECT_EQ(RunnerOptions.secureMapMixEven, c.even) << c.lines;
        EXPECT_EQ(RunnerOptions.secureMapMixOdd, c.odd) << c.lines;
    }
    // This line was logged by the second row. The loop does not clear the log, so it is still
    // there after the third.
    EXPECT_TRUE(Logged("INI SecureMapIndex ignored: expected a number from 0 to 2147483647\n"));
}

// The entries are picked up from sections of any name, here A, B and C. No libpre.so is written,
// so the attempt to load it fails and leaves a log line that shows the path used.
TEST_F(GameDataTest, PreGraphicsLibrariesAreTakenOnlyAsBareNamesFromTheBundle) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    WriteGame(w);
    tessel_test::WriteFileText("assets/options.ini",
                               "[A]\nPreGraphicsInitFile=libpre.so\nPreGraphicsInitArg=go\n"
                               "[B]\nPreGraphicsInitFile=../evil.so\n[C]\nPreGraphicsInitFile=/tmp/x.so\n");
    ASSERT_TRUE(LoadAndPrePass());
    // Only the bare name is looked for, in the bundle and then beside the program, by absolute path.
    const std::string& log = loader_test::Captured();
    constexpr const char* kLoad = "error trying to load ";
    const size_t load = log.find(kLoad);
    ASSERT_NE(load, std::string::npos) << log;
    // Cuts out the first such line, from the message to the end of the line, so the checks below
    // do not match text from elsewhere in the log.
    const std::string line = log.substr(load, log.find('\n', load) - load);
    EXPECT_NE(line.find("/libpre.so - "), std::string::npos) << line;
    // The character right after the prefix is the start of the path, and a slash there means an
    // absolute path.
    EXPECT_EQ(line[std::strlen(kLoad)], '/') << "never handed to the loader's own search: " << line;
    // Searches for the form of a load error, name and dash, because the refused name itself does
    // appear in the "ignored" message.
    EXPECT_EQ(log.find("evil.so - "), std::string::npos) << "refused names are not tried: " << log;
    EXPECT_EQ(log.find("/tmp/x.so - "), std::string::npos) << log;
    EXPECT_TRUE(Logged("PreGraphicsInitFile ../evil.so ignored: not a bare file name\n"));
    EXPECT_TRUE(Logged("PreGraphicsInitFile /tmp/x.so ignored: not a bare file name\n"));
}

TEST_F(GameDataTest, ABadExtensionChunkStopsTheLoadWithItsOffset) {
    // The reader must be registered before the load, or the chunk would not be handed to it.
    Extension_RegisterChunkReader();
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    w.AddRawChunk("EXTN", {5, 0, 0, 0, 0, 0, 0, 0});  // five package offsets, room for one
    WriteGame(w);
    EXPECT_FALSE(LoadAll());
    // The error points at the count, which is the first word of the payload. Five offsets need 20
    // bytes, and only 4 follow.
    const uint32_t payload = ChunkPayload("EXTN");
    char expected[96];
    std::snprintf(expected, sizeof expected,
                  "EXTN: entry count 5 runs past the end of the chunk at offset 0x%x", payload);
    EXPECT_TRUE(Logged(expected)) << loader_test::Captured();
    // A refused chunk must not leave some of its packages behind.
    EXPECT_EQ(Extension_GetPackageCount(), 0);
}

TEST_F(GameDataTest, ABadSoundChunkStopsTheLoadWithItsOffset) {
    Audio_RegisterChunkReaders();
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    // The second word is the little-endian offset 0x00fffff0.
    w.AddRawChunk("SOND", {1, 0, 0, 0, 0xf0, 0xff, 0xff, 0x00});  // one entry, far past the file
    WriteGame(w);
    EXPECT_FALSE(LoadAll());
    char expected[96];
    std::snprintf(expected, sizeof expected, "SOND: entry runs past the end of the file at offset 0x%x",
                  ChunkPayload("SOND") + 4);
    EXPECT_TRUE(Logged(expected)) << loader_test::Captured();
    // Registering a null reader takes the reader out again, so later tests do not run the audio
    // readers.
    for (const char* tag : {"SOND", "AUDO", "AGRP"}) Runner_RegisterChunkReader(tag, nullptr);
}

TEST_F(GameDataTest, DebugSideFileGivesSourceTextsAndIsIgnoredWhenItsLengthDisagrees) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    WriteGame(w);
    pack::DebugFileInfo info;
    // Each entry is an index into the texts: entry 0 names text 1 and entry 1 names text 0. Entry
    // 2 names text 5, which does not exist, and so yields null.
    info.entries = {1, 0, 5};
    info.texts = {"first()", "second()"};
    info.instances = {7, 8};
    info.scripts = {1, 2, 3, 4};
    std::vector<uint8_t> debug = pack::BuildDebugFile(info);
    tessel_test::WriteFileBytes("assets/game.hbdebug", debug);
    ASSERT_TRUE(LoadAndPrePass());
    EXPECT_TRUE(Logged("Process Chunk: DBGI   28\n")) << loader_test::Captured();
    // The 12 bytes are a 4-byte count and two 4-byte instances.
    EXPECT_TRUE(Logged("Process Chunk: INST   12\n"));
    EXPECT_STREQ(Debug_GetSourceText(0), "second()");
    EXPECT_STREQ(Debug_GetSourceText(1), "first()");
    EXPECT_EQ(Debug_GetSourceText(2), nullptr) << "string index out of range";
    EXPECT_EQ(Debug_GetSourceText(3), nullptr);
    EXPECT_EQ(Debug_GetSourceText(-1), nullptr);

    Runner_FreeGameData();
    // One extra byte makes the file's size disagree with its length word.
    debug.push_back(0);
    tessel_test::WriteFileBytes("assets/game.hbdebug", debug);
    loader_test::Captured().clear();
    // The load itself still succeeds: a bad side file costs only the source texts.
    ASSERT_TRUE(LoadAndPrePass());
    EXPECT_FALSE(Logged("Process Chunk: DBGI"));
    EXPECT_EQ(Debug_GetSourceText(0), nullptr);
}

// Kept outside the test because the lambdas that count calls capture nothing; the test sets them
// back to 0 when it starts.
int g_sprites = 0, g_groups = 0, g_resets = 0;

TEST_F(GameDataTest, TheWalkDispatchesInFileOrderAndLogsWhatItSkips) {
    g_sprites = g_groups = g_resets = 0;
    ASSERT_TRUE(Runner_RegisterChunkReader(
        "SPRT", [](const GameDataImage&, const GameDataChunk&, std::string*) { return ++g_sprites, true; },
        [] { ++g_resets; }));
    ASSERT_TRUE(Runner_RegisterChunkReader(
        "AGRP", [](const GameDataImage&, const GameDataChunk&, std::string*) { return ++g_groups, true; }));
    // Only tags the loader knows can be registered.
    EXPECT_FALSE(Runner_RegisterChunkReader("ZZZZ", nullptr));

    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    w.AddRawChunk("AGRP", {1, 0, 0, 0});  // before the options: not read
    // The options chunk decides whether AGRP is read: of the two AGRP chunks only the one behind
    // it reaches the reader, hence the count of 1.
    pack::OptionsInfo options;
    options.flags = 1u << 2;
    pack::WriteOptionsChunk(w, options);
    w.AddRawChunk("AGRP", {1, 0, 0, 0});
    w.AddRawChunk("SPRT", {0, 0, 0, 0});
    w.AddRawChunk("SPRT", {});
    w.AddRawChunk("NINE", {0, 0, 0, 0});
    w.AddRawChunk("ZZZZ", {0, 0, 0, 0});
    // 3145728 is 3 times 1024 times 1024, which the log shows as 3.00MB.
    w.AddRawChunk("DAFL", std::vector<uint8_t>(3145728));
    WriteGame(w);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    // The reset function runs once for the load, not once for each SPRT chunk.
    EXPECT_EQ(g_resets, 1);
    EXPECT_EQ(g_groups, 1);
    EXPECT_EQ(g_sprites, 1) << "a chunk of length 0 is logged, not dispatched";
    for (const char* line :
         {"LoadGameData()\n", "initialise everything!\n", "Process Chunk: SPRT   0  (0.00MB)\n",
          "Nine-slice resource type not handled yet\n", "unknown Chunk ZZZZ:1515870810\n",
          "Process Chunk: DAFL   3145728  (3.00MB)\n"})
        EXPECT_TRUE(Logged(line)) << line << loader_test::Captured();
    // The registry outlives the test, so the counting readers are removed.
    Runner_RegisterChunkReader("SPRT", nullptr);
    Runner_RegisterChunkReader("AGRP", nullptr);
}

TEST_F(GameDataTest, AReaderFailureStopsTheLoadNamingTheChunk) {
    ASSERT_TRUE(Runner_RegisterChunkReader(
        "ROOM", [](const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
            ChunkReader r(image, chunk);
            // Asks for 8 bytes, while the chunk below has 4, so the reader fails and its message
            // is passed on through the error string.
            r.U64();
            *error = r.Error();
            return r.Ok();
        }));
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    w.AddRawChunk("GLOB", {9, 0, 0, 0, 1, 0, 0, 0});  // nine entries claimed, one present
    WriteGame(w);
    EXPECT_FALSE(LoadAll());
    // The match stops after "0x" because the offset depends on the layout of the written file.
    EXPECT_TRUE(
        Logged("ShowMessage: assets/game.unx: GLOB: count runs past the end of the chunk at offset 0x"))
        << loader_test::Captured();

    pack::GameDataWriter w2;
    pack::WriteHeaderChunk(w2, pack::HeaderInfo{});
    w2.AddRawChunk("ROOM", {1, 2, 3, 4});
    WriteGame(w2);
    // The game data of the failed load is freed before the second attempt.
    Runner_FreeGameData();
    EXPECT_FALSE(LoadAll());
    EXPECT_TRUE(Logged("ROOM: 64-bit value past the end of the chunk at offset 0x"))
        << loader_test::Captured();
    // Otherwise the failing reader would also be called for ROOM chunks in later tests.
    Runner_RegisterChunkReader("ROOM", nullptr);
}

TEST_F(GameDataTest, GlobalAndGameEndListsAreKept) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    // An empty list is valid and must give an empty vector, not an error.
    pack::WriteListChunk(w, "GLOB", {});
    pack::WriteListChunk(w, "GMEN", {4, 5});
    pack::WriteScriptChunk(w, {{false, "scr_a", 0, false}});
    WriteGame(w);
    ASSERT_TRUE(LoadAll()) << loader_test::Captured();
    // The indices are kept in file order.
    EXPECT_EQ(Runner_GameData().gameEndScripts, (std::vector<uint32_t>{4, 5}));
    EXPECT_TRUE(Runner_GameData().globalInitScripts.empty());
    EXPECT_GT(Runner_GameData().stringCount, 0u) << "the string chunk's count is kept";
}

TEST_F(GameDataTest, ThePrepareChainRunsEveryStepInOrder) {
    ASSERT_TRUE(Runner_PrepareChain());
    const std::string& log = loader_test::Captured();
    size_t at = 0;
    for (const char* line :
         {"Extension_Prepare() \n", "Script_Prepare() \n", "TimeLine_Prepare() \n", "Object_Prepare() \n",
          "Room_Prepare() \n", "InitGraphics() \n", "Finished PrepareGame() \n"}) {
        // Each search starts where the previous line was found, so a line logged too early does
        // not count. After a miss the position is npos, and the lines that follow are reported as
        // missing too.
        at = log.find(line, at);
        EXPECT_NE(at, std::string::npos) << line;
    }
    EXPECT_FALSE(Logged("ShowMessage:"));
}

TEST_F(GameDataTest, GraphicsStartUpClampsTheHeadersSizeToTheDisplay) {
    TESSEL_REQUIRE_DISPLAY();
    ASSERT_NE(tessel_test::KeepGLDriverLoaded(), nullptr);
    // Wider than the test display, which forces the clamp; the height of 300 fits and must come
    // through unchanged. Each dimension is limited on its own.
    g_WindowWidthFromHeader = 4000;
    g_WindowHeightFromHeader = 300;
    // Created in another size than the header asks for, so the sizes checked below cannot come
    // from this call.
    CreateDesktopWindow(320, 200);
    ASSERT_TRUE(Runner_InitGraphics());
    int width = 0, height = 0;
    Graphics_GetScreenSize(&width, &height);
    EXPECT_EQ(width, Display_GetWidth());
    EXPECT_EQ(height, 300);
    EXPECT_TRUE(Logged("GR_D3D_Init()\n"));
    EXPECT_TRUE(Logged("Background_InitTextures()\n"));
    EXPECT_TRUE(Logged("Sprite_InitTextures()\n"));
    // Graphics are shut down while the window they draw to still exists.
    Graphics_Shutdown();
    Window_Destroy();
}

}  // namespace

// The layer family comes last of the built-ins and prints nothing.
TEST_F(GameDataTest, TheLayerFamilyIsRegisteredLastAndSilently) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    WriteGame(w);
    ASSERT_TRUE(LoadAndPrePass()) << loader_test::Captured();
    // The last "Fini" is searched for, and its presence shows that registration ran to its end.
    const size_t fini = loader_test::Captured().rfind("Fini\n");
    ASSERT_NE(fini, std::string::npos);
    int32_t rows = 0;
    const LayerBuiltinRow* family = LayerBuiltins_Rows(&rows);
    // Guards the subtraction below: with fewer entries than rows the first index would be
    // negative.
    ASSERT_GE(g_BuiltinTable.count, rows);
    // The family fills the tail of the table; with 100 entries and 8 rows it would start at index
    // 92.
    const int32_t first = g_BuiltinTable.count - rows;
    for (int32_t i = 0; i < rows; ++i) {
        EXPECT_STREQ(g_BuiltinTable.entries[first + i].name, family[i].name);
        // The handler is compared as well as the name, so a row registered under the right name
        // with the wrong function fails.
        EXPECT_EQ(g_BuiltinTable.entries[first + i].handler, family[i].handler) << family[i].name;
    }
    // The log is emptied and the family registered once more, so whatever is captured now comes
    // from this call alone.
    loader_test::Captured().clear();
    InitLayerFunctions();
    EXPECT_EQ(loader_test::Captured(), "");
}

TEST_F(GameDataTest, DebugSideFileNamesInstanceCreationCodesWithinItsBounds) {
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    WriteGame(w);
    pack::DebugFileInfo info;
    info.instance_names = {"inst_first", "inst_second"};
    std::vector<uint8_t> debug = pack::BuildDebugFile(info);
    tessel_test::WriteFileBytes("assets/game.hbdebug", debug);
    ASSERT_TRUE(LoadAndPrePass());
    EXPECT_STREQ(Debug_GetInstanceCodeName(0), "inst_first");
    EXPECT_STREQ(Debug_GetInstanceCodeName(1), "inst_second");
    EXPECT_EQ(Debug_GetInstanceCodeName(2), nullptr);
    EXPECT_EQ(Debug_GetInstanceCodeName(-1), nullptr);

    // A count the chunk cannot hold, and an entry pointing past the file: nothing is read there.
    Runner_FreeGameData();
    const uint8_t tag[4] = {'I', 'N', 'S', 'T'};
    // Finds the tag of the instance chunk. From there the length is 4 bytes on, the count 8, the
    // first entry 12 and the second 16.
    const auto at = std::search(debug.begin(), debug.end(), tag, tag + 4) - debug.begin();
    ASSERT_LT(static_cast<size_t>(at), debug.size());
    std::vector<uint8_t> past_end = debug;
    // An offset behind the last byte of the side file.
    const uint32_t outside = static_cast<uint32_t>(debug.size()) + 16;
    // Changes the second entry only, in a copy; the intact bytes are needed again for the damaged
    // count.
    std::memcpy(past_end.data() + at + 16, &outside, 4);
    tessel_test::WriteFileBytes("assets/game.hbdebug", past_end);
    ASSERT_TRUE(LoadAndPrePass());
    // One bad entry does not spoil its neighbours.
    EXPECT_STREQ(Debug_GetInstanceCodeName(0), "inst_first");
    EXPECT_EQ(Debug_GetInstanceCodeName(1), nullptr) << "an offset outside the side file";

    Runner_FreeGameData();
    const uint32_t huge = 1000000;
    // Replaces the count of 2. A million entries would need 4000000 bytes, far more than the chunk
    // has.
    std::memcpy(debug.data() + at + 8, &huge, 4);
    tessel_test::WriteFileBytes("assets/game.hbdebug", debug);
    ASSERT_TRUE(LoadAndPrePass());
    // The first entry is intact, but with a count that cannot be right no entry is used at all.
    EXPECT_EQ(Debug_GetInstanceCodeName(0), nullptr) << "the count is refused whole";
    EXPECT_EQ(Debug_GetInstanceCodeName(999999), nullptr);
}
