// The loader's fixture: a working folder with a bundle ("assets/"), a fresh HOME, the consoles
// captured, and the loader's process-wide state reset around each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/runner_options.h"
#include "core/save_area.h"
#include "core/variable_names.h"
#include "room/camera_manager.h"
#include "runner/code_linking.h"
#include "runner/game_data.h"
#include "runner/header_options.h"
#include "runner/hooks.h"
#include "support/test_support.h"

namespace loader_test {

inline std::string& Captured() {
    static std::string text;
    return text;
}

class LoaderTest : public tessel_test::SaveAreaTest {
protected:
    void SetUp() override {
        SaveAreaTest::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd_ = cwd;
        ASSERT_EQ(chdir(work_.Path().c_str()), 0);
        mkdir("assets", 0755);
        Game_SetDisplayName("");
        ResetState();
        Captured().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Captured() += text; };
        release_was_on_ = Console_LogFile(1).enabled;
        Console_LogFile(1).enabled = true;
    }
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Console_LogFile(1).enabled = release_was_on_;
        Runner_FreeGameData();
        ResetState();
        Game_SetDisplayName("");
        EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
        SaveAreaTest::TearDown();
    }

    static void ResetState() {
        Runner_FreeGameData();
        CCameraManager::Reset();  // a layer-mode load makes the default camera
        static bool (*const no_compiled_game)(GameCodeInfo*) = GameCode_GetInfo;
        GameCode_GetInfo = no_compiled_game;
        g_CompiledMode = true;  // a load without a compiled game clears it
        RunnerOptions = RunnerOptionsState{};
        g_GameHeader = GameHeader{};
        BytecodeVersion = 0;
        g_WindowWidthFromHeader = 800;
        g_WindowHeightFromHeader = 480;
        g_WindowFlags = 2;
        NewChunkLayout = false;
        Options_SetDefaults();
    }

    // Writes the file into the bundle (or beside the program) and runs the loader's first steps.
    void WriteGame(pack::GameDataWriter& writer, bool in_bundle = true) {
        bytes_ = writer.Build();
        tessel_test::WriteFileBytes(in_bundle ? "assets/game.unx" : "game.unx", bytes_);
    }
    bool LoadAndPrePass() {
        RunnerOptions.gameFile = "game.unx";
        if (!RunnerLoadGame()) return false;
        return Runner_HeaderPrePass(Runner_GameData().image, Runner_GameData().size);
    }
    bool LoadAll() { return LoadAndPrePass() && LoadGameData(); }

    static bool Logged(const std::string& line) { return Captured().find(line) != std::string::npos; }

    // File offset of the first chunk with this tag in the loaded image (its payload).
    static uint32_t ChunkPayload(const char* tag) {
        const GameDataState& s = Runner_GameData();
        GameDataImage image(s.image, s.size);
        std::vector<GameDataChunk> chunks;
        std::string error;
        image.Chunks(&chunks, &error);
        for (const GameDataChunk& c : chunks)
            if (std::string(c.tag) == tag) return c.offset;
        return 0;
    }
    static uint32_t WordAt(uint64_t offset) { return LE_ReadU32(Runner_GameData().image + offset); }

    tessel_test::TempDir work_;
    std::string old_cwd_;
    bool release_was_on_ = false;
    std::vector<uint8_t> bytes_;
};

}  // namespace loader_test
