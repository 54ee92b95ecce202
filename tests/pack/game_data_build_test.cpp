// The game's data build: the generators and tessel-pack make the same bytes on every run (and the
// same as the build's game.unx), refuse bad sources with the file, line and fault, and the pack
// step refuses a save.ini in the bundle.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using tessel_test::RunOptions;
using tessel_test::RunResult;
using tessel_test::TempDir;

const std::string kData = TESSEL_SOURCE_DIR "/game/data/";
const std::string kBin = TESSEL_BUILD_DIR "/";

RunResult RunTool(const std::string& tool, std::vector<std::string> args) {
    RunOptions options;
    options.args = std::move(args);
    options.timeout_ms = 120000;
    return tessel_test::RunProgram(kBin + tool, options);
}

// A clean data build into `out`; the path of its game file.
std::string BuildData(const std::string& out) {
    EXPECT_EQ(RunTool("vespertune-code-table", {out + "/code_table.txt"}).exit_code, 0);
    RunResult art = RunTool("tessel-art", {kData + "art.txt", TESSEL_FONT_DIR, out});
    EXPECT_EQ(art.exit_code, 0) << art.output;
    RunResult synth = RunTool("tessel-synth", {kData + "sounds.txt", kData + "score.txt", out});
    EXPECT_EQ(synth.exit_code, 0) << synth.output;
    RunResult pack = RunTool(
        "tessel-pack", {kData + "manifest.json", "-I", out, "-I", TESSEL_FONT_DIR, "-o", out + "/game.unx"});
    EXPECT_EQ(pack.exit_code, 0) << pack.output;
    return out + "/game.unx";
}

TEST(GameDataBuild, TwoCleanBuildsGiveTheSameBytes) {
    TempDir first, second;
    const std::vector<uint8_t> a = tessel_test::ReadFileBytes(BuildData(first.Path()));
    const std::vector<uint8_t> b = tessel_test::ReadFileBytes(BuildData(second.Path()));
    ASSERT_GT(a.size(), 100000u);
    EXPECT_TRUE(a == b) << "the two builds differ";
    EXPECT_TRUE(a == tessel_test::ReadFileBytes(TESSEL_BUILD_DIR "/game.unx"))
        << "the build's own game.unx differs";
    // The bundle holds the game file only: no ini file stands in for the player's saves.
    struct stat st;
    EXPECT_NE(stat((first.Path() + "/save.ini").c_str(), &st), 0);
}

TEST(GameDataBuild, PackRefusesASaveIniInTheBundle) {
    TempDir out;
    BuildData(out.Path());
    const std::string game = out.File("bundle/game.unx");
    ASSERT_EQ(mkdir(out.File("bundle").c_str(), 0755), 0);
    tessel_test::WriteFileText(out.File("bundle/save.ini"), "[scores]\nnormal=5\n");
    RunResult pack = RunTool("tessel-pack",
                             {kData + "manifest.json", "-I", out.Path(), "-I", TESSEL_FONT_DIR, "-o", game});
    EXPECT_EQ(pack.exit_code, 1);
    EXPECT_NE(pack.output.find("save.ini lies beside the game file"), std::string::npos) << pack.output;
    struct stat st;
    EXPECT_NE(stat(game.c_str(), &st), 0) << "nothing written";
}

struct BadSource {
    const char* name;
    const char* tool;
    const char* text;
    const char* message;  // what the error holds after "<tool>: <file>:"
};

class BadSources : public ::testing::TestWithParam<BadSource> {};

// The art tool reads one file; the synthesiser reads sounds first and then the score, so a bad
// score is given with an empty sound file and the other way round.
TEST_P(BadSources, AreRefusedWithFileLineAndFault) {
    TempDir dir;
    const BadSource& p = GetParam();
    const std::string bad = dir.File("bad.txt");
    tessel_test::WriteFileText(bad, p.text);
    tessel_test::WriteFileText(dir.File("empty.txt"), "");
    RunResult result;
    const std::string tool = p.tool;
    if (tool == "art")
        result = RunTool("tessel-art", {bad, TESSEL_FONT_DIR, dir.Path()});
    else if (tool == "sounds")
        result = RunTool("tessel-synth", {bad, dir.File("empty.txt"), dir.Path()});
    else
        result = RunTool("tessel-synth", {dir.File("empty.txt"), bad, dir.Path()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.output.find(bad + ":" + p.message), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSources,
    ::testing::Values(
        BadSource{"ShapeBeforeImage", "art", "rect 0 0 1 1 #ffffff\n", "1: 'rect' before the first 'image'"},
        BadSource{"UnknownShape", "art", "image a 4 4\nframe\nsquare 1\n", "3: unknown shape 'square'"},
        BadSource{"BadColour", "art", "image a 4 4\nframe\nrect 0 0 1 1 #ff\n",
                  "3: '#ff' is not a colour (#rrggbb or #rrggbbaa)"},
        BadSource{"OddPoints", "art", "image a 4 4\nframe\npoly #ffffff 0 0 1 1 2\n",
                  "3: 'poly' takes x y pairs"},
        BadSource{"LikeOfNoFrame", "art", "image a 4 4\nframe\nlike a 0\n",
                  "3: no earlier frame 0 of image a"},
        BadSource{"ImageWithoutFrame", "art", "image a 4 4\n", " image a has no frame"},
        BadSource{"MissingFont", "art", "image a 4 4\nframe\ntext Nope.ttf 8 0 4 #ffffff A\n",
                  "3: cannot read the font"},
        BadSource{"UnknownWave", "sounds", "sound a 0.1\ntone buzz 100 100 0.01 0.05 0.5\n",
                  "2: 'buzz' is no wave (sine, square, saw, triangle)"},
        BadSource{"LayerBeforeSound", "sounds", "noise 0.01 0.05 0.5\n",
                  "1: 'noise' before the first 'sound'"},
        BadSource{"EndlessSound", "sounds", "sound a 90\n", "1: a sound lasts 0 to 30 seconds"},
        BadSource{"BadNote", "score", "voice v sine 0.2 0.01 0.1\npattern p\n v H4 . . .\n",
                  "3: 'H4' is not a note"},
        BadSource{"BadDrumStep", "score", "pattern p\n kick x o . .\n", "2: a drum step is 'x' or '.'"},
        BadSource{"UnevenParts", "score", "pattern p\n kick x . . .\n hat x .\n",
                  "3: pattern p has parts of different lengths"},
        BadSource{"PlayOfNoPattern", "score", "song s 130 1\n play q\n", "2: no pattern q above this line"},
        BadSource{"SongShortOfItsBeats", "score", "pattern p\n kick x . . .\nsong s 130 2\n play p\n",
                  " song s plays 4 sixteenths, not the 8 of its beats"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
