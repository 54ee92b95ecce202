// The ini reader and writer on the real save area and bundle of a temporary HOME and working
// folder.
#include "core/ini_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/save_area.h"
#include "core/save_area_fixture.h"

namespace {

// Adds a console log file to the temporary folders of the base fixture, so a test can read back
// the warnings an ini raised. The base SetUp runs first because the log path is built from
// WorkDir(), and TearDown drops the log before the base cleans up.
class IniFileTest : public tessel_test::GameFilesTest {
protected:
    void SetUp() override {
        GameFilesTest::SetUp();
        Console_LogFile(1) = {true, WorkDir() + "/console.txt"};
    }
    void TearDown() override {
        Console_LogFile(1) = {};
        GameFilesTest::TearDown();
    }
    std::string SavePath(const std::string& name) const { return SaveFile(name); }
    void WriteSave(const std::string& name, const std::string& text) { Put(SaveFile(name), text); }
    void WriteBundle(const std::string& name, const std::string& text) { Put(BundleFile(name), text); }
    std::string Console() const { return tessel_test::ReadFileText(WorkDir() + "/console.txt"); }

    // ToText hands its buffer to the caller, who releases it through MemoryManager. For an ini
    // opened by name the call also saves the file and clears the dirty state, so using this helper
    // is not a pure read.
    static std::string Text(IniFile& ini) {
        size_t length = 0;
        char* text = ini.ToText(&length);
        std::string copy(text, length);
        MemoryManager::Free(text);
        return copy;
    }
};

struct Lookup {
    const char* section;
    const char* key;
    const char* value;  // null: missing
};

// One text with the lookups it must satisfy; what is printed when one of them fails.
struct ParseCase {
    const char* what;
    std::string text;
    std::vector<Lookup> lookups;
};

TEST_F(IniFileTest, ParsingFollowsTheFormatsEdgeCases) {
    // Small differences in the text matter here. In "[a]\nk=\nm=3\n" the empty k is dropped, yet
    // "[a]\nk=" at the very end of the text keeps k with an empty value. A repeated section hides
    // the earlier one completely: after the second [a], j is not found even though the first [a]
    // had it.
    const std::vector<ParseCase> cases = {
        {"blanks before a comment are dropped, quotes removed",
         "[a]\r\nx = 1 ; note\r\ny='two'\r\n",
         {{"a", "x", "1"}, {"a", "y", "two"}}},
        {"a key before the first header is lost", "x=1\n[a]\nx=2\n", {{"a", "x", "2"}, {"", "x", nullptr}}},
        {"a key with nothing after '=' is dropped", "[a]\nk=\nm=3\n", {{"a", "k", nullptr}, {"a", "m", "3"}}},
        {"a text ending right after '=' keeps the key empty", "[a]\nk=", {{"a", "k", ""}}},
        {"a quoted value keeps ';' and drops what follows the quote",
         "[a]\nk=\"x;y\" rest ; more\nn=2",
         {{"a", "k", "x;y"}, {"a", "n", "2"}}},
        {"an unclosed header ends the parse",
         "[a]\nk=1\n[b\nm=2\n",
         {{"a", "k", "1"}, {"b", "m", nullptr}, {"a", "m", nullptr}}},
        {"of two sections of one name lookups see the second",
         "[a]\nk=1\nj=5\n[a]\nk=2\n",
         {{"a", "k", "2"}, {"a", "j", nullptr}}},
        {"a byte-order mark is not part of the first name", "\xEF\xBB\xBF[a]\nk=1\n", {{"a", "k", "1"}}},
        {"names are exact and keep their case",
         "[Linux]\nKey=v\n",
         {{"linux", "Key", nullptr}, {"Linux", "key", nullptr}}},
        {"an unclosed quote ends at the line end",
         "[a]\nk=\"open\nm=1",
         {{"a", "k", "open"}, {"a", "m", "1"}}},
        {"'#' starts a comment too", "[a]\n# k=1\nk=2 # two\n", {{"a", "k", "2"}}},
        {"the last of two keys wins", "[a]\nk=1\nk=2\n", {{"a", "k", "2"}}},
        {"an empty text has no sections", "", {{"a", "k", nullptr}}},
        {"no '=' to the end ends the parse", "[a]\nk=1\nlonely", {{"a", "k", "1"}}},
    };
    for (const ParseCase& c : cases) {
        std::unique_ptr<IniFile> ini(IniFile::OpenFromText(c.text.c_str()));
        for (const Lookup& l : c.lookups) {
            const IniKey* key = ini->FindKey(l.section, l.key);
            if (!l.value) {
                // The message reads key->value only when the check fails, and then key is not
                // null.
                EXPECT_EQ(key, nullptr)
                    << c.what << ": [" << l.section << "] " << l.key << " = " << key->value;
            } else {
                // Has to stop the test on failure, since the next line dereferences key.
                ASSERT_NE(key, nullptr) << c.what << ": [" << l.section << "] " << l.key;
                EXPECT_EQ(key->value, l.value) << c.what;
            }
        }
        // Parsing fills the ini through no change of the caller's, so nothing is waiting to be
        // saved.
        EXPECT_FALSE(ini->Dirty()) << c.what;
    }
}

// The number is read up to the first character that does not belong to it, so "-42x" gives -42. A
// key that exists but holds no number gives 0, not the default; the 9 comes back only for a
// missing key.
TEST_F(IniFileTest, ReadIntUsesTheCConversion) {
    std::unique_ptr<IniFile> ini(IniFile::OpenFromText("[a]\nn=  -42x\nw=abc\np=+7\n"));
    EXPECT_EQ(ini->ReadInt("a", "n", 9), -42);
    EXPECT_EQ(ini->ReadInt("a", "w", 9), 0);
    EXPECT_EQ(ini->ReadInt("a", "p", 9), 7);
    EXPECT_EQ(ini->ReadInt("a", "missing", 9), 9);
    EXPECT_STREQ(ini->ReadString("a", "missing", "dflt"), "dflt");
    EXPECT_STREQ(ini->ReadString("a", "w", "dflt"), "abc");
}

// New sections and keys go to the front, so the text lists them in reverse: [b] comes before [a],
// and k2 before k1. Values are written in double quotes and lines end in CR LF, whatever the
// source text used.
TEST_F(IniFileTest, WritingBuildsTheExactTextNewestFirst) {
    IniFile empty("fresh.ini");
    ASSERT_TRUE(empty.WriteKey("s", "k", "v"));
    // Producing the text is what saves the file, as the next two checks show.
    EXPECT_EQ(Text(empty), "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(tessel_test::ReadFileText(SavePath("fresh.ini")), "[s]\r\nk=\"v\"\r\n");
    EXPECT_FALSE(empty.Dirty());

    std::unique_ptr<IniFile> ini(IniFile::OpenFromText("[a]\nk1=1\nk2=2\n[b]\nk=3\n"));
    EXPECT_EQ(Text(*ini), "[b]\r\nk=\"3\"\r\n[a]\r\nk2=\"2\"\r\nk1=\"1\"\r\n");
    // A null value stores an empty text and keeps the key; a null section or key name is refused.
    ini->WriteKey("a", "k1", nullptr);
    EXPECT_EQ(ini->FindKey("a", "k1")->value, "");
    EXPECT_FALSE(ini->WriteKey(nullptr, "k", "v"));
    EXPECT_FALSE(ini->WriteKey("a", nullptr, "v"));
}

// A deletion that finds nothing must not mark the ini dirty, or it would cause a needless save.
// Removing k leaves section a in place with m.
TEST_F(IniFileTest, DeletingRemovesTheNewestMatchAndMakesDirty) {
    std::unique_ptr<IniFile> ini(IniFile::OpenFromText("[a]\nk=1\nm=2\n[b]\nk=3\n"));
    EXPECT_FALSE(ini->DeleteKey("a", "none"));
    EXPECT_FALSE(ini->DeleteSection("none"));
    EXPECT_FALSE(ini->Dirty());
    EXPECT_TRUE(ini->DeleteKey("a", "k"));
    EXPECT_TRUE(ini->Dirty());
    EXPECT_EQ(ini->FindKey("a", "k"), nullptr);
    EXPECT_TRUE(ini->DeleteSection("b"));
    EXPECT_EQ(Text(*ini), "[a]\r\nm=\"2\"\r\n");
}

// Section, key and value must all match for the flush to happen. The key OTHER and the value LATER
// each leave the file unwritten, and the exact text after NOW shows that none of the three
// commands was stored.
TEST_F(IniFileTest, TheFlushCommandWritesAtOnceAndAddsNoSection) {
    IniFile ini("flush.ini");
    ini.WriteKey("scores", "normal", "10");
    ini.WriteKey("SYSTEM_COMMAND", "OTHER", "NOW");
    EXPECT_FALSE(std::filesystem::exists(SavePath("flush.ini")));
    ini.WriteKey("SYSTEM_COMMAND", "INI_FILE_FLUSH", "LATER");
    EXPECT_FALSE(std::filesystem::exists(SavePath("flush.ini")));
    ini.WriteKey("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
    EXPECT_EQ(tessel_test::ReadFileText(SavePath("flush.ini")), "[scores]\r\nnormal=\"10\"\r\n");
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
}

// An ini made from a text has no name, so ToText still returns the changed text but has nowhere to
// save it.
TEST_F(IniFileTest, AFileFromATextIsNeverWritten) {
    std::unique_ptr<IniFile> ini(IniFile::OpenFromText("[a]\nk=1\n"));
    ini->WriteKey("a", "k", "2");
    EXPECT_EQ(ini->Name(), nullptr);
    EXPECT_EQ(Text(*ini), "[a]\r\nk=\"2\"\r\n");
    // The save folder may not have been created at all, and is_empty would throw on a missing
    // path.
    EXPECT_TRUE(!std::filesystem::exists(SaveFile("")) || std::filesystem::is_empty(SaveFile("")));
}

TEST_F(IniFileTest, TheSaveAreaIsReadBeforeTheBundle) {
    // With only the bundle's copy present the value is 0. Once the save area holds a file of the
    // same name, a newly opened ini sees 2500 and no longer counts as coming from the bundle.
    WriteBundle("save.ini", "[scores]\nnormal=0\n");
    {
        IniFile ini("save.ini");
        EXPECT_EQ(ini.FindKey("scores", "normal")->value, "0");
        EXPECT_TRUE(ini.FromBundle());
    }
    WriteSave("save.ini", "[scores]\nnormal=2500\n");
    IniFile ini("save.ini");
    EXPECT_EQ(ini.FindKey("scores", "normal")->value, "2500");
    EXPECT_FALSE(ini.FromBundle());
    // A file found in neither place still gives a usable ini that keeps its name and has no
    // sections.
    IniFile missing("none.ini");
    EXPECT_EQ(missing.Sections(), nullptr);
    EXPECT_STREQ(missing.Name(), "none.ini");
}

TEST_F(IniFileTest, ValuesHoldingQuotesReadBackWhole) {
    // Each of these holds at most one sort of quote, so a reader can tell where the value ends.
    const std::vector<std::string> values = {"say \"hi\"", "it's", "plain", ""};
    IniFile ini("quotes.ini");
    for (size_t i = 0; i < values.size(); ++i)
        ini.WriteKey("q", ("k" + std::to_string(i)).c_str(), values[i].c_str());
    // Run for its save alone: back reads the file, so the text must be on disk before it is
    // opened.
    MemoryManager::Free(ini.ToText());
    IniFile back("quotes.ini");
    for (size_t i = 0; i < values.size(); ++i) {
        const IniKey* key = back.FindKey("q", ("k" + std::to_string(i)).c_str());
        ASSERT_NE(key, nullptr) << i;
        EXPECT_EQ(key->value, values[i]);
    }
    EXPECT_EQ(Console().find("will not read back"), std::string::npos);

    // Neither value can survive a round trip: one mixes both sorts of quote, the other holds a
    // line break, which ends a value. They are still written as they are, and the console names
    // each key.
    IniFile lossy("lossy.ini");
    lossy.WriteKey("q", "both", "a\"b'c");
    lossy.WriteKey("q", "line", "a\nb");
    EXPECT_EQ(Text(lossy), "[q]\r\nline=\"a\nb\"\r\nboth=\"a\"b'c\"\r\n");
    EXPECT_NE(Console().find("IniFile: the value of both in [q] will not read back whole"),
              std::string::npos);
    EXPECT_NE(Console().find("IniFile: the value of line in [q] will not read back whole"),
              std::string::npos);
}

// A write cut short by the file-size limit must leave the old file whole and the ini dirty.
TEST_F(IniFileTest, AFailedWriteKeepsTheOldFileAndTheChanges) {
    const std::string old_text = "[scores]\r\nnormal=\"100\"\r\n";
    WriteSave("save.ini", old_text);
    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and the test runner keeps its own settings.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit would otherwise kill the child; with the signal ignored the write
        // fails with an error that the ini can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // Room for the console log, not for the new text.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        IniFile ini("save.ini");
        // The 8192 digits alone are twice the 4096-byte limit, so the save cannot complete.
        ini.WriteKey("scores", "normal", std::string(8192, '9').c_str());
        char* text = ini.ToText();
        MemoryManager::Free(text);
        const bool ok =
            ini.Dirty() && Console().find("IniFile: could not write save.ini") != std::string::npos;
        // Leaves without running destructors or the test framework's exit work, which belong to
        // the parent. The result travels in the exit code.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the ini did not stay dirty or the console did not name the file";
    // Read by the parent, whose limit is unchanged, after the child has ended.
    EXPECT_EQ(tessel_test::ReadFileText(SavePath("save.ini")), old_text);
}

}  // namespace
