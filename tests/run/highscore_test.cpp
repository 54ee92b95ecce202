/*
 * Checks the high-score table in memory and its round trip through hiscore.dat in a temporary save
 * area. Expected files are built by the helpers here, independently of the code under test, so a
 * change of layout shows up as a byte difference. Adding a score that enters the table sets a
 * changed flag; a save writes only when it is set, and a load or a successful save clears it. The
 * later tests cover overlong names, damaged files and a write that fails part-way.
 */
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
#include "core/hooks.h"
#include "core/save_area.h"
#include "run/highscore.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first whatever the host's byte order: 257 becomes 1, 1, 0, 0.
void PutU32(Bytes* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One entry as the file holds it.
void PutEntry(Bytes* out, const std::string& name, int32_t score) {
    // The stored length leaves out the padding. The padding aligns the whole buffer to 4 bytes,
    // which works because the 8-byte header and every finished entry end on such a boundary; an
    // empty name gets none.
    PutU32(out, static_cast<uint32_t>(name.size()));
    out->insert(out->end(), name.begin(), name.end());
    while ((out->size() % 4) != 0) out->push_back(0xF0);
    PutU32(out, static_cast<uint32_t>(score));
}

// "HISC", the size and the entries; `stored_size` -1 writes the real size.
Bytes File(const std::vector<std::pair<std::string, int32_t>>& entries, int64_t stored_size = -1) {
    Bytes out = {'H', 'I', 'S', 'C'};
    // Holds the place of the size, which is known only after the entries are in and counts the 8
    // header bytes too. Ten empty entries give 8 + 10 * 8 = 88.
    PutU32(&out, 0);
    for (const auto& [name, score] : entries) PutEntry(&out, name, score);
    const uint32_t size =
        stored_size < 0 ? static_cast<uint32_t>(out.size()) : static_cast<uint32_t>(stored_size);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return out;
}

std::vector<std::pair<std::string, int32_t>> Table() {
    std::vector<std::pair<std::string, int32_t>> out;
    for (int32_t p = 1; p <= kHighScoreCount; ++p)
        out.emplace_back(HighScore_GetName(p), HighScore_GetValue(p));
    return out;
}

// Scores fall by one per entry, so the list is already in table order: Ten("t", 90) runs from t0
// with 90 to t9 with 81.
std::vector<std::pair<std::string, int32_t>> Ten(const std::string& prefix, int32_t top) {
    std::vector<std::pair<std::string, int32_t>> out;
    for (int32_t i = 0; i < kHighScoreCount; ++i) out.emplace_back(prefix + std::to_string(i), top - i);
    return out;
}

class HighScoreTest : public tessel_test::SaveAreaTest {
protected:
    void SetUp() override {
        SaveAreaTest::SetUp();
        Game_SetDisplayName("Scores");
        HighScore_Reset();
        HighScore_Load();  // no file: only the changed flag is cleared
        console_.clear();
        // console_ is static so that this lambda can reach it without capturing anything.
        g_DebuggerConsoleOutput = [](const char* text) { console_ += text; };
    }
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Game_SetDisplayName("");
        SaveAreaTest::TearDown();
    }
    std::string Path() const { return SaveArea("Scores") + "hiscore.dat"; }
    void Write(const Bytes& bytes) {
        ASSERT_TRUE(LoadSave_WriteFile("hiscore.dat", bytes.data(), bytes.size()));
    }

    static std::string console_;
};
std::string HighScoreTest::console_;

TEST_F(HighScoreTest, AddKeepsTheTableInOrderWithEqualScoresBehind) {
    EXPECT_EQ(Table(), (std::vector<std::pair<std::string, int32_t>>(10, {"", 0})));
    HighScore_Add("zero", 0);  // no position holds less
    EXPECT_FALSE(HighScore_Changed());
    EXPECT_EQ(HighScore_GetValue(1), 0);

    HighScore_Add("A", 50);
    HighScore_Add("B", 50);
    // HighScore_LastAdded counts from 0 while the getters count from 1: B, behind the equal A, is
    // index 1 here and would be position 2.
    EXPECT_EQ(HighScore_LastAdded(), 1);
    HighScore_Add("C", 70);
    EXPECT_EQ(HighScore_LastAdded(), 0);
    EXPECT_TRUE(HighScore_Changed());
    EXPECT_STREQ(HighScore_GetName(1), "C");
    EXPECT_STREQ(HighScore_GetName(2), "A");
    EXPECT_STREQ(HighScore_GetName(3), "B");
    EXPECT_EQ(HighScore_GetValue(3), 50);

    // n1 to n7 fill the seven free places behind C, A and B; n8, n9 and n10 then push out B, A and
    // C in turn. The lowest score left is 100, so the 50 added next finds no place.
    for (int32_t s = 1; s <= 10; ++s) HighScore_Add(("n" + std::to_string(s)).c_str(), s * 100);
    EXPECT_STREQ(HighScore_GetName(1), "n10");
    EXPECT_STREQ(HighScore_GetName(10), "n1");  // C, A and B dropped out
    HighScore_Add("low", 50);
    EXPECT_STREQ(HighScore_GetName(10), "n1");

    for (int32_t outside : {-1, 11, 1000}) {
        EXPECT_EQ(HighScore_GetValue(outside), 0) << outside;
        EXPECT_STREQ(HighScore_GetName(outside), "") << outside;
    }
    EXPECT_STREQ(HighScore_GetName(0), "");
    HighScore_Reset();
    EXPECT_EQ(Table(), (std::vector<std::pair<std::string, int32_t>>(10, {"", 0})));
}

TEST_F(HighScoreTest, SaveWritesTheFileLayoutByteForByte) {
    HighScore_Add("Alice", 50);
    HighScore_Add("Bob", -7);  // below the empty entries' 0: not added
    HighScore_Add("Dave", 40);
    HighScore_Save();
    EXPECT_FALSE(HighScore_Changed());
    std::vector<std::pair<std::string, int32_t>> expected = {{"Alice", 50}, {"Dave", 40}};
    // Empty places are saved as well, so the file has ten entries however few scores were added.
    expected.resize(10, {"", 0});
    const Bytes bytes = tessel_test::ReadFileBytes(Path());
    EXPECT_EQ(bytes, File(expected));
    // "Alice": length 5, the five bytes and three 0xF0, then the score.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 24),
              (Bytes{5, 0, 0, 0, 'A', 'l', 'i', 'c', 'e', 0xF0, 0xF0, 0xF0, 50, 0, 0, 0}));
}

TEST_F(HighScoreTest, SaveWritesOnlyAChangedTable) {
    HighScore_Save();
    EXPECT_FALSE(std::filesystem::exists(Path()));
    Write(File(Ten("old", 90)));
    HighScore_Load();
    // Clearing the table doesn't set the changed flag, so the save after it must leave the old
    // scores on disk.
    HighScore_Reset();  // highscore_clear alone
    HighScore_Save();
    EXPECT_EQ(tessel_test::ReadFileBytes(Path()), File(Ten("old", 90)));
}

TEST_F(HighScoreTest, LoadRoundTripsASavedTable) {
    HighScore_Add("Zoë", 1000);
    // 256 bytes is the longest name the load accepts, so this one must come back whole.
    HighScore_Add(std::string(256, 'x').c_str(), 900);
    HighScore_Save();
    const auto saved = Table();
    HighScore_Reset();
    // Makes the table differ from the file and sets the changed flag, so the load has to replace
    // the one and clear the other.
    HighScore_Add("other", 5);
    HighScore_Load();
    EXPECT_EQ(Table(), saved);
    EXPECT_FALSE(HighScore_Changed());
}

TEST_F(HighScoreTest, ANameTooLongToReadBackIsSavedCutSoTheEntriesBehindItSurvive) {
    HighScore_Add("first", 30);
    // The two bytes of the character are the 256th and 257th. A plain cut at 256 would keep half
    // of it, so the name is cut back to the 255 bytes before it. Saved uncut, its length would
    // stop the load here and lose "third".
    HighScore_Add((std::string(255, 'y') + "\xC3\xA9" + "tail").c_str(), 20);  // 'é' straddles byte 256
    HighScore_Add("third", 10);
    HighScore_Save();
    HighScore_Reset();
    HighScore_Load();
    EXPECT_STREQ(HighScore_GetName(1), "first");
    EXPECT_EQ(std::string(HighScore_GetName(2)), std::string(255, 'y'));
    EXPECT_STREQ(HighScore_GetName(3), "third");
    EXPECT_EQ(HighScore_GetValue(3), 10);
}

TEST_F(HighScoreTest, DamagedFilesLeaveTheTableAsItWas) {
    // The two good entries take 8 + 2 * 12 = 32 bytes. The third announces 257, one over the
    // limit, and its bytes are really there, so only the length can stop the reading.
    Bytes long_name = File({{"a", 9}, {"b", 8}});
    PutU32(&long_name, 257);
    long_name.resize(long_name.size() + 300, 'z');
    // The stored size is brought up to date here and in the next two files; otherwise the size
    // check would reject them before the damaged entry is reached.
    for (int i = 0; i < 4; ++i) long_name[4 + i] = static_cast<uint8_t>(long_name.size() >> (8 * i));

    Bytes past_end = File({{"a", 9}, {"b", 8}});
    PutU32(&past_end, 12);
    past_end.insert(past_end.end(), {'c', 'c', 'c', 'c'});  // 12 name bytes announced, 4 there
    for (int i = 0; i < 4; ++i) past_end[4 + i] = static_cast<uint8_t>(past_end.size() >> (8 * i));

    Bytes cut_score = File(Ten("t", 90));
    // Leaves two of the four bytes of the tenth score, so nine entries are still complete.
    cut_score.resize(cut_score.size() - 2);
    for (int i = 0; i < 4; ++i) cut_score[4 + i] = static_cast<uint8_t>(cut_score.size() >> (8 * i));

    Bytes bad_magic = File(Ten("m", 90));
    bad_magic[3] = 'X';
    struct Case {
        const char* what;
        Bytes file;
        int32_t taken;  // entries read before the reading stopped
    };
    const std::vector<Case> cases = {
        {"wrong magic", bad_magic, 0},
        {"shorter than its stored size", File(Ten("s", 90), 10000), 0},
        {"only the magic", {'H', 'I', 'S', 'C'}, 0},
        {"name longer than 256", long_name, 2},
        {"name past the end", past_end, 2},
        {"score past the end", cut_score, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.file);
        HighScore_Reset();
        // Gives the first place something to lose and sets the changed flag, which the load must
        // clear even when it rejects the file.
        HighScore_Add("kept", 1);
        HighScore_Load();
        EXPECT_FALSE(HighScore_Changed());
        const auto table = Table();
        // Entries read before the damage stay in the table, and the places from c.taken on keep
        // their earlier contents. "kept" therefore survives only when nothing was read.
        for (int32_t p = c.taken; p < kHighScoreCount; ++p) {
            const std::pair<std::string, int32_t> before =
                p == 0 ? std::pair<std::string, int32_t>{"kept", 1} : std::pair<std::string, int32_t>{"", 0};
            EXPECT_EQ(table[p], before) << p;
        }
        if (c.taken == 2) {
            EXPECT_EQ(table[1], (std::pair<std::string, int32_t>{"b", 8}));
        }
        if (c.taken == 9) {
            EXPECT_EQ(table[8], (std::pair<std::string, int32_t>{"t8", 82}));
        }
    }
}

// The save fails for real: the file-size limit stops the child's write part-way.
TEST_F(HighScoreTest, AFailedSaveKeepsTheOldFileAndTheChangedFlag) {
    const Bytes old = File(Ten("old", 90));
    Write(old);
    HighScore_Load();
    // Sets the changed flag, without which the save would not try to write at all.
    HighScore_Add(std::string(200, 'n').c_str(), 1000);
    // The limit and the ignored signal apply to the child alone, so the test process can still
    // write files afterwards.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process at the limit; ignored, the write returns an error
        // that the save can handle. The 40 bytes are far less than the table needs.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {40, 40};
        setrlimit(RLIMIT_FSIZE, &limit);
        HighScore_Save();
        // The child has its own copy of the flag and of console_, so it checks them itself and
        // reports by exit status: bit 1 for a cleared flag, bit 2 for a missing console line.
        int status = 0;
        if (!HighScore_Changed()) status |= 1;
        if (console_.find("hiscore.dat") == std::string::npos) status |= 2;
        // _exit skips the exit handlers and static destructors copied from the parent, and keeps
        // the child from running on into the rest of the tests.
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the changed flag was cleared";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "no line on the debug console";
    EXPECT_EQ(tessel_test::ReadFileBytes(Path()), old);
    // No temporary file is left beside it.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(SaveArea("Scores")))
        ++files;
    EXPECT_EQ(files, 1u);
}

}  // namespace
