// The one open ini file of scripts and of compiled game code, on a real save area.
#include "builtins/ini_builtins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/ini_file.h"
#include "file_family_fixture.h"

namespace {

namespace fs = std::filesystem;

using IniBuiltinsTest = FileFamilyTest;

// The game's own road: its high score through the entry points, kept across runs.
TEST_F(IniBuiltinsTest, TheHighScoreReachesSaveIniAndIsReadBack) {
    Ini_Open("save.ini");
    EXPECT_EQ(Ini_ReadReal("scores", "normal", 0), 0);
    Ini_WriteReal("scores", "normal", 2500);
    // The close result carries the same text that lands on disk: a real is stored with six
    // decimals inside quotes, and lines end in CRLF, so 2500 becomes normal="2500.000000".
    const V text = Call("ini_close");
    EXPECT_EQ(text.Text(), "[scores]\r\nnormal=\"2500.000000\"\r\n");
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("save.ini")), "[scores]\r\nnormal=\"2500.000000\"\r\n");

    // A bundled default never hides the player's file.
    Put(BundleFile("save.ini"), "[scores]\r\nnormal=\"0\"\r\nhard=\"7\"\r\n");
    // The bundled file is not merged key by key either. It holds hard=7, yet the read of hard
    // gives the default -1, because the save copy alone answers once it exists.
    Ini_Open("save.ini");
    EXPECT_EQ(Ini_ReadReal("scores", "normal", -1), 2500);
    EXPECT_EQ(Ini_ReadReal("scores", "hard", -1), -1);
    Ini_WriteReal("scores", "hard", 3);
    Ini_Open("other.ini");  // replacing the open file writes it back
    // The file is rewritten whole, and the new key hard comes out ahead of normal although normal
    // was stored first.
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("save.ini")),
              "[scores]\r\nhard=\"3.000000\"\r\nnormal=\"2500.000000\"\r\n");
}

TEST_F(IniBuiltinsTest, ReadsConvertAndDefaultsTakeTheValueText) {
    // The text uses bare LF and unquoted values, which the reader takes too. A key that exists but
    // holds no number reads as 0 and not as the default 9. " 12.5kg" gives its leading number,
    // 12.5.
    Call("ini_open_from_string", {"[a]\nword=abc\nnum= 12.5kg\ns=text\n"});
    const struct {
        const char* name;
        std::vector<V> args;
        V expected;
    } cases[] = {
        {"ini_read_real", {"a", "word", 9}, 0},
        {"ini_read_real", {"a", "num", 9}, 12.5},
        {"ini_read_real", {"a", "missing", 9}, 9},
        {"ini_read_string", {"a", "s", "d"}, "text"},
        {"ini_read_string", {"a", "missing", 5}, "5"},
        {"ini_read_string", {"a", "missing", 2.5}, "2.50"},
        {"ini_read_string", {"a", "missing", "dflt"}, "dflt"},
        {"ini_key_exists", {"a", "s"}, 1},
        {"ini_key_exists", {"a", "none"}, 0},
        {"ini_section_exists", {"a"}, 1},
        {"ini_section_exists", {"b"}, 0},
    };
    for (const auto& c : cases) {
        const V got = CallArgs(c.name, c.args);
        EXPECT_TRUE(SameValue(got, c.expected))
            << c.name << " " << c.args[1].Text() << " gave " << ::testing::PrintToString(got);
    }
    // The number 3 is stored as the text "3", with no decimals, unlike a value from
    // ini_write_real. With section a deleted, the new section b is all that is left for the
    // closing text.
    Call("ini_write_string", {"b", "n", 3});
    Call("ini_key_delete", {"a", "word"});
    Call("ini_section_delete", {"a"});
    EXPECT_EQ(Call("ini_close").Text(), "[b]\r\nn=\"3\"\r\n");
    EXPECT_TRUE(fs::is_empty(WorkDir()));  // nothing written for a file from a text
    // Passes when the save area is absent or present but empty. The exists test comes first
    // because is_empty throws on a path that is not there.
    EXPECT_FALSE(fs::exists(SaveArea("TestGame")) && !fs::is_empty(SaveArea("TestGame")));
}

TEST_F(IniBuiltinsTest, AnEmptyNameKeepsTheOpenFile) {
    Call("ini_open_from_string", {"[a]\nk=1\n"});
    Call("ini_open", {""});
    EXPECT_EQ(Call("ini_read_string", {"a", "k", ""}).Text(), "1");
    Ini_Open(nullptr);
    EXPECT_EQ(Call("ini_read_string", {"a", "k", ""}).Text(), "1");
    // An undefined text, unlike an empty or null name, does replace the open file: section a can
    // no longer be found.
    Call("ini_open_from_string", {V::Undefined()});
    EXPECT_EQ(Call("ini_section_exists", {"a"}).Real(), 0);
}

// The messages fall into three groups: reads and existence tests, writes, and deletions. Closing
// with nothing open is no error and gives an empty text.
TEST_F(IniBuiltinsTest, WithNoOpenFileEachKindOfUseReportsItsError) {
    const struct {
        const char* name;
        std::vector<V> args;
        const char* message;
    } cases[] = {
        {"ini_read_string", {"a", "k", "d"}, "Trying to read from undefined INI file"},
        {"ini_read_real", {"a", "k", 4}, "Trying to read from undefined INI file"},
        {"ini_key_exists", {"a", "k"}, "Trying to read from undefined INI file"},
        {"ini_section_exists", {"a"}, "Trying to read from undefined INI file"},
        {"ini_write_string", {"a", "k", "v"}, "Trying to write to undefined INI file"},
        {"ini_write_real", {"a", "k", 1}, "Trying to write to undefined INI file"},
        {"ini_key_delete", {"a", "k"}, "Trying to change undefined INI file"},
        {"ini_section_delete", {"a"}, "Trying to change undefined INI file"},
        {"ini_close", {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptErrorOf([&] { CallArgs(c.name, c.args); }), c.message) << c.name;
    EXPECT_EQ(Call("ini_close").Text(), "");
    // With errors suppressed the read falls through to the caller's default, here 4.
    EXPECT_EQ(Suppressed("ini_read_real", {"a", "k", 4}).Real(), 4);
    EXPECT_EQ(ScriptErrorOf([] { Ini_WriteReal("a", "k", 1); }), "Trying to write to undefined INI file");
    // The typed entry obeys the same flag. It is global, so it is put back at once, or later tests
    // would miss their errors.
    g_RuntimeErrorsSuppressed = true;
    EXPECT_EQ(Ini_ReadReal("a", "k", 6), 6);
    g_RuntimeErrorsSuppressed = false;
}

// A changed ini file still open at game end is written, not lost.
TEST_F(IniBuiltinsTest, GameEndWritesAChangedOpenFile) {
    Ini_Open("save.ini");
    Ini_WriteReal("scores", "hard", 10);
    // No ini_close is called here, so the text on disk can come only from this call, which also
    // leaves no current file behind.
    File_CloseAll();
    EXPECT_EQ(Ini_Current(), nullptr);
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("save.ini")), "[scores]\r\nhard=\"10.000000\"\r\n");
}

TEST_F(IniBuiltinsTest, TheFlushCommandWritesWhileTheFileStaysOpen) {
    Call("ini_open", {"flush.ini"});
    Call("ini_write_real", {"scores", "normal", 1});
    Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("flush.ini")), "[scores]\r\nnormal=\"1.000000\"\r\n");
    // The command is acted on and not stored. Were it kept as a key, its section would exist now
    // and would be written with the next save.
    EXPECT_EQ(Call("ini_section_exists", {"SYSTEM_COMMAND"}).Real(), 0);
}

}  // namespace
