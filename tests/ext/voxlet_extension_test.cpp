// The game's own declaration of the speech library, packed by tessel-pack, read back by the
// runtime, bound as the prepare step binds it, and called: the real libvoxlet.so beside the
// program runs a stand-in espeak first on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ext_test_support.h"
#include "support/waiting.h"

namespace ext_test {
namespace {

class VoxletExtensionTest : public ExtTest {
protected:
    void SetUp() override {
        ExtTest::SetUp();
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        setenv("PATH", (bin_.Path() + ":" + old_path_).c_str(), 1);
        unsetenv("VOXLET_WAV_FILE");
        const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                                   work_.File("spoken") + "'\necho end >> '" + work_.File("spoken") + "'\n";
        tessel_test::WriteFileText(bin_.File("espeak"), script);
        chmod(bin_.File("espeak").c_str(), 0755);
    }
    void TearDown() override {
        ExtTest::TearDown();  // unloading Voxlet stops and joins its speech
        setenv("PATH", old_path_.c_str(), 1);
    }

    std::string Spoken() {
        struct stat st;
        return stat(work_.File("spoken").c_str(), &st) == 0 ? tessel_test::ReadFileText(work_.File("spoken"))
                                                            : "";
    }

    // Binds every function of every package as the prepare step will: kind 12 is call kind 0,
    // others 1; argument and return kind 1 mark strings. Name to native index.
    std::vector<std::pair<std::string, int>> BindAll() {
        std::vector<std::pair<std::string, int>> bound;
        for (int i = 0; i < Extension_GetPackageCount(); ++i) {
            const CExtensionPackage* package = Extension_GetPackage(i);
            if (!package) continue;
            for (const CExtensionFile* file : package->m_files) {
                for (const CExtensionFunction* f : file->m_functions) {
                    int32_t flags[16] = {};
                    for (int a = 0; a < f->m_argCount && a < 16; ++a) flags[a] = f->GetArgKind(a) == 1;
                    const int index =
                        External_Define(file->m_fileName, f->m_externalName, f->m_kind == 12 ? 0 : 1,
                                        f->m_argCount, flags, f->m_returnKind == 1);
                    bound.emplace_back(f->m_name, index);
                }
            }
        }
        return bound;
    }

    tessel_test::TempDir bin_;
    std::string old_path_;
};

TEST_F(VoxletExtensionTest, TheGamesDeclarationReachesTheSpeechLibrary) {
    const std::string out = work_.File("game.unx");
    tessel_test::RunOptions options;
    options.args = {std::string(TESSEL_SOURCE_DIR) + "/game/data/manifest.json", "-o", out};
    const tessel_test::RunResult packed = tessel_test::RunProgram(tessel_test::PackPath(), options);
    ASSERT_EQ(packed.exit_code, 0) << packed.output;
    const std::vector<uint8_t> bytes = tessel_test::ReadFileBytes(out);
    GameDataImage image(bytes.data(), bytes.size());
    GameDataChunk chunk;
    ASSERT_TRUE(tessel_test::FindChunk(bytes, "EXTN", &chunk));
    std::string error;
    ASSERT_TRUE(Extension_LoadChunk(image, chunk, &error)) << error;

    const auto bound = BindAll();
    ASSERT_EQ(bound.size(), 2u) << Captured();
    EXPECT_EQ(bound[0].first, "Speak");
    EXPECT_EQ(bound[1].first, "SpeakStop");
    ASSERT_GE(bound[0].second, 0) << Captured();
    ASSERT_GE(bound[1].second, 0) << Captured();
    EXPECT_STREQ(NativeFunction_Get(bound[0].second)->libraryPath, VOXLET_LIBRARY_PATH)
        << "found beside the program";
    EXPECT_EQ(ExtensionTable_GetArgumentCount(ExtensionTable_FindFunctionId("Speak")), 1);
    EXPECT_EQ(ExtensionTable_GetArgumentCount(ExtensionTable_FindFunctionId("SpeakStop")), 0);

    RValue text;
    RValue_InitString(&text, "hello -there");
    RValue result = RValue_Real(-1);
    NativeLib_Call(nullptr, nullptr, bound[0].second, 1, &text, &result);
    EXPECT_EQ(result.Kind(), kValueNumber);
    EXPECT_EQ(result.real, 0.0);
    ASSERT_TRUE(tessel_test::WaitUntil([&] { return Spoken().find("end\n") != std::string::npos; }))
        << Spoken();
    EXPECT_NE(Spoken().find("\nhello -there\nend\n"), std::string::npos) << "one argument: " << Spoken();

    result = RValue_Real(-1);
    NativeLib_Call(nullptr, nullptr, bound[1].second, 0, nullptr, &result);
    EXPECT_EQ(result.real, 0.0);

    // Called with two arguments, Speak starts nothing.
    const std::string before = Spoken();
    RValue two[2] = {text, RValue_Real(1)};
    NativeLib_Call(nullptr, nullptr, bound[0].second, 2, two, &result);
    EXPECT_EQ(result.real, 0.0);
    NativeLib_Call(nullptr, nullptr, bound[1].second, 0, nullptr, &result);
    EXPECT_EQ(Spoken(), before);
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
        EXPECT_NE(stat(work_.File("bad.unx").c_str(), &st), 0) << "nothing written";
    }
}

}  // namespace
}  // namespace ext_test
