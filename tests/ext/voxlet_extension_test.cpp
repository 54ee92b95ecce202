// The game's own declaration of the speech library, packed by tessel-pack, read back by the
// runtime, bound by the prepare step and called by the ids compiled code uses: the real libvoxlet.so beside
// the program runs a stand-in espeak first on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/builtin_table.h"
#include "core/call_dispatch.h"
#include "ext/ext_install.h"
#include "ext/extension_calls.h"
#include "ext_test_support.h"
#include "support/waiting.h"

namespace ext_test {
namespace {

class VoxletExtensionTest : public ExtTest {
protected:
    void SetUp() override {
        ExtTest::SetUp();
        Ext_InstallHooks();
        Extension_ResetCalls();
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        setenv("PATH", (bin_.Path() + ":" + old_path_).c_str(), 1);
        unsetenv("VOXLET_WAV_FILE");
        // Each argument gets its own line and "end" closes the run, so a run with arguments a and
        // b appends "a", "b", "end". Appending keeps earlier runs, which lets a test detect an
        // extra one.
        const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                                   work_.File("spoken") + "'\necho end >> '" + work_.File("spoken") + "'\n";
        tessel_test::WriteFileText(bin_.File("espeak"), script);
        chmod(bin_.File("espeak").c_str(), 0755);
    }
    void TearDown() override {
        Extension_ResetCalls();
        // PATH is put back only after this, so the environment does not change while speech may
        // still be running.
        ExtTest::TearDown();  // unloading Voxlet stops and joins its speech
        setenv("PATH", old_path_.c_str(), 1);
    }

    std::string Spoken() {
        struct stat st;
        return stat(work_.File("spoken").c_str(), &st) == 0 ? tessel_test::ReadFileText(work_.File("spoken"))
                                                            : "";
    }

    tessel_test::TempDir bin_;
    std::string old_path_;
};

TEST_F(VoxletExtensionTest, TheGamesDeclarationReachesTheSpeechLibrary) {
    const std::string out = work_.File("game.unx");
    tessel_test::RunOptions options;
    options.args = {std::string(TESSEL_SOURCE_DIR) + "/game/data/manifest.json",
                    "-o",
                    out,
                    "-I",
                    TESSEL_GAME_ASSETS_DIR,
                    "-I",
                    TESSEL_FONT_DIR};
    const tessel_test::RunResult packed = tessel_test::RunProgram(tessel_test::PackPath(), options);
    ASSERT_EQ(packed.exit_code, 0) << packed.output;
    const std::vector<uint8_t> bytes = tessel_test::ReadFileBytes(out);
    GameDataImage image(bytes.data(), bytes.size());
    GameDataChunk chunk;
    ASSERT_TRUE(tessel_test::FindChunk(bytes, "EXTN", &chunk));
    std::string error;
    ASSERT_TRUE(Extension_LoadChunk(image, chunk, &error)) << error;

    ASSERT_TRUE(Extension_Prepare());
    // The table's function id and the native index are separate numbers; a negative index here
    // means the function was not bound.
    const int speak = Extension_GetNativeIndex(ExtensionTable_FindFunctionId("Speak"));
    const int stop = Extension_GetNativeIndex(ExtensionTable_FindFunctionId("SpeakStop"));
    ASSERT_GE(speak, 0) << Captured();
    ASSERT_GE(stop, 0) << Captured();
    EXPECT_STREQ(NativeFunction_Get(speak)->libraryPath, VOXLET_LIBRARY_PATH) << "found beside the program";
    EXPECT_EQ(ExtensionTable_GetArgumentCount(ExtensionTable_FindFunctionId("Speak")), 1);
    EXPECT_EQ(ExtensionTable_GetArgumentCount(ExtensionTable_FindFunctionId("SpeakStop")), 0);

    // Compiled game code reaches both by the ids the built-in lookup gives.
    int32_t speak_id = -1, stop_id = -1;
    ASSERT_TRUE(Builtin_FindId("Speak", &speak_id));
    ASSERT_TRUE(Builtin_FindId("SpeakStop", &stop_id));
    // Extension functions sit at an offset in the built-in id range: table id 2 would be called as
    // 500002.
    EXPECT_EQ(speak_id, 500000 + ExtensionTable_FindFunctionId("Speak"));
    RValue text;
    RValue_InitString(&text, "hello -there");
    RValue* one[] = {&text};
    // Starts at -1 so that the 0 expected below must have been written by the call.
    RValue result = RValue_Real(-1);
    Extension_CallFunction(nullptr, nullptr, result, 1, speak_id, one);
    EXPECT_EQ(result.Kind(), kValueNumber);
    EXPECT_EQ(result.real, 0.0);
    // The speech runs outside this call, so the test polls. "end" is written last, so once it
    // shows, the argument lines before it are complete.
    ASSERT_TRUE(tessel_test::WaitUntil([&] { return Spoken().find("end\n") != std::string::npos; }))
        << Spoken();
    // The newline in front shows the text begins its own line after an earlier argument, and "end"
    // straight after shows it was the last one. Split at the space, it would appear as "hello" and
    // "-there" on two lines.
    EXPECT_NE(Spoken().find("\nhello -there\nend\n"), std::string::npos) << "one argument: " << Spoken();

    result = RValue_Real(-1);
    Extension_CallFunction(nullptr, nullptr, result, 0, stop_id, nullptr);
    EXPECT_EQ(result.real, 0.0);

    // Called with two arguments, Speak starts nothing; with -ext neither does anything.
    const std::string before = Spoken();
    RValue number = RValue_Real(1);
    RValue* two[] = {&text, &number};
    Extension_CallFunction(nullptr, nullptr, result, 2, speak_id, two);
    EXPECT_EQ(result.real, 0.0);
    Extension_CallFunction(nullptr, nullptr, result, 0, stop_id, nullptr);
    // Set after binding, so the ids are still valid and the calls themselves have to honour the
    // option.
    RunnerOptions.noExtensions = true;
    Extension_CallFunction(nullptr, nullptr, result, 1, speak_id, one);
    Extension_CallFunction(nullptr, nullptr, result, 0, stop_id, nullptr);
    // Nothing signals that a run did not happen, so a fixed pause gives a stray one time to write
    // before the comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Spoken(), before);
    // Both argument arrays point at this value, so it is freed after the last call.
    RValue_Free(&text);
}

TEST_F(VoxletExtensionTest, PackRefusesATextResultForTheSpeechFunctions) {
    for (const char* name : {"Speak", "SpeakStop"}) {
        SCOPED_TRACE(name);
        const std::string manifest = work_.File("bad.json");
        tessel_test::WriteFileText(
            manifest, std::string(R"({"chunks": [{"tag": "GEN8", "header": {"project_name": "x"}},
                {"tag": "EXTN", "extensions": [{"name": "Voxlet", "files": [{"file_name": "voxlet.so",
                 "functions": [{"name": ")") +
                          name + R"(", "id": 1, "return_kind": 1, "args": [1]}]}]}]}]})");
        tessel_test::RunOptions options;
        options.args = {manifest, "-o", work_.File("bad.unx")};
        const tessel_test::RunResult packed = tessel_test::RunProgram(tessel_test::PackPath(), options);
        EXPECT_NE(packed.exit_code, 0);
        EXPECT_NE(packed.output.find("return_kind"), std::string::npos) << packed.output;
        struct stat st;
        // Both passes use the same output path, so a file left by the first would also fail the
        // second.
        EXPECT_NE(stat(work_.File("bad.unx").c_str(), &st), 0) << "nothing written";
    }
}

}  // namespace
}  // namespace ext_test
