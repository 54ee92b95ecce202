/*
 * Runs Zip_Unzip against archives that the tests build with libzip, covering normal unpacking,
 * name slots, refused paths, unreadable archives and a falsified size. Each test writes the
 * archive at archive_, calls Zip_Unzip, then compares the returned count, the files below the save
 * area and the text gathered in console_. The fixture routes the debugger console hook into that
 * shared static string for the length of a test and puts the silent handler back afterwards.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "core/save_area.h"
#include "run/game_commands.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct Entry {
    std::string name;
    std::string data;  // ignored for directories
    bool directory = false;
};

// Writes the archive with libzip's own writer; entries keep their order.
void WriteArchive(const std::string& path, const std::vector<Entry>& entries, bool store = false) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // ASSERT macros need a function returning void, and a failure leaves this helper alone, not
    // the test that called it.
    ASSERT_NE(archive, nullptr);
    for (const Entry& e : entries) {
        zip_int64_t index;
        if (e.directory) {
            index = zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The last argument 0 tells libzip not to free the buffer. libzip reads the data when
            // zip_close runs, so entries must stay alive and unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
            ASSERT_NE(source, nullptr);
            index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            // A successful zip_file_add takes ownership of the source, so it is freed here on
            // failure alone.
            if (index < 0) zip_source_free(source);
            if (store && index >= 0)
                zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        ASSERT_GE(index, 0) << e.name << ": " << zip_strerror(archive);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

class UnzipTest : public tessel_test::SaveAreaTest {
protected:
    // The base set-up runs first, before Home() and SaveArea() are asked for paths. console_ is
    // static and would otherwise still hold the previous test's text.
    void SetUp() override {
        SaveAreaTest::SetUp();
        Game_SetDisplayName("Unzip");
        console_.clear();
        // The lambda captures nothing, so it can reach console_ only because that member is
        // static.
        g_DebuggerConsoleOutput = [](const char* text) { console_ += text; };
        archive_ = Home() + "/in.zip";
        area_ = SaveArea("Unzip");
    }
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Game_SetDisplayName("");
        SaveAreaTest::TearDown();
    }
    // Every regular file under HOME, relative to it, except the archive.
    std::vector<std::string> FilesUnderHome() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(Home()))
            if (e.is_regular_file() && e.path() != archive_)
                out.push_back(fs::relative(e.path(), Home()).string());
        // Directory iteration has no defined order, so sorting is what makes the list comparable
        // with a fixed one.
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::string console_;
    std::string archive_;
    std::string area_;
};
std::string UnzipTest::console_;

TEST_F(UnzipTest, EntriesAreUnpackedIntoTheDestinationAndCounted) {
    WriteArchive(archive_, {{"level1.txt", "walls"},
                            {"Docs/README.TXT", "Read me"},
                            {"empty/", "", true},
                            {"nothing.dat", ""},
                            {"big.bin", std::string(300000, 'q')}});
    // Five slots of 16 bytes, but the call is told of four; the fifth stays filled with X to
    // reveal a write past the slot count.
    std::vector<char> slots(5 * 16, 'X');
    // The directory and the empty file count too, although neither leaves anything on disk.
    EXPECT_EQ(Zip_Unzip(archive_.c_str(), "out", 4, 16, slots.data()), 5);
    EXPECT_EQ(tessel_test::ReadFileText(area_ + "out/level1.txt"), "walls");
    EXPECT_EQ(tessel_test::ReadFileText(area_ + "out/docs/readme.txt"),
              "Read me");  // the save area is lower case
    EXPECT_EQ(tessel_test::ReadFileText(area_ + "out/big.bin"), std::string(300000, 'q'));
    EXPECT_FALSE(fs::exists(area_ + "out/empty"));  // directories of size 0 write nothing
    EXPECT_FALSE(fs::exists(area_ + "out/nothing.dat"));
    // Name slots: "<destination>/<name>", at most 15 characters and always terminated.
    EXPECT_STREQ(&slots[0], "out/level1.txt");
    // "out/Docs/README.TXT" has 19 characters and is cut to 15 plus the terminator. The slot keeps
    // the archive's upper case, unlike the file on disk.
    EXPECT_STREQ(&slots[16], "out/Docs/README");
    EXPECT_STREQ(&slots[32], "out/empty/");
    // Exactly 15 characters, the longest name that fits a slot uncut.
    EXPECT_STREQ(&slots[48], "out/nothing.dat");
    EXPECT_EQ(std::string(&slots[64], 16), std::string(16, 'X'));  // beyond the slot count
    // Skipping the directory and the empty file must not be reported as a failure.
    EXPECT_EQ(console_.find("UNZIP"), std::string::npos);
}

TEST_F(UnzipTest, AZeroSlotLengthWritesNoName) {
    WriteArchive(archive_, {{"a.txt", "a"}});
    char slot[4] = {'X', 'X', 'X', 'X'};
    EXPECT_EQ(Zip_Unzip(archive_.c_str(), "out", 1, 0, slot), 1);
    EXPECT_EQ(std::string(slot, 4), "XXXX");
    // With a slot count of zero the name buffer may be null.
    EXPECT_EQ(Zip_Unzip(archive_.c_str(), "out", 0, 0, nullptr), 1);
    EXPECT_EQ(tessel_test::ReadFileText(area_ + "out/a.txt"), "a");
}

// Both slash kinds act as separators here. In "a/../../y" the first ".." cancels "a" and the
// second climbs above "dest", so a harmless first folder does not save the entry.
TEST_F(UnzipTest, EntriesThatWouldLeaveTheDestinationAreRefusedButCounted) {
    WriteArchive(archive_, {{"../evil", "e1"},
                            {"/abs", "e2"},
                            {"a\\..\\..\\x", "e3"},
                            {"a/../../y", "e4"},
                            {"..\\z", "e5"},
                            {"sub/../../w", "e6"},
                            {"good.txt", "fine"}});
    // Six refused entries plus the good one make 7, so the result is not the number of files
    // written.
    EXPECT_EQ(Zip_Unzip(archive_.c_str(), "dest", 0, 0, nullptr), 7);
    // Listing everything under HOME also catches a file that landed beside "dest", for example
    // "../evil" in the Unzip folder itself.
    EXPECT_EQ(FilesUnderHome(), (std::vector<std::string>{".config/Unzip/dest/good.txt"}));
    for (const char* name : {"../evil", "/abs", "a\\..\\..\\x", "a/../../y", "..\\z", "sub/../../w"})
        EXPECT_NE(console_.find(std::string("refused entry ") + name + ":"), std::string::npos) << name;
}

// "d/" and 1030 characters make 1032, which is over the limit of 1023. Both entries still count,
// giving 2.
TEST_F(UnzipTest, APathLongerThanTheLimitIsRefusedNotCut) {
    const std::string long_name = std::string(1030, 'n');
    WriteArchive(archive_, {{long_name, "long"}, {std::string(1000, 'm'), "fits"}});
    EXPECT_EQ(Zip_Unzip(archive_.c_str(), "d", 0, 0, nullptr), 2);
    EXPECT_NE(console_.find("refused entry " + long_name), std::string::npos);
    // "d/" and 1000 characters fit within 1023; the folder name is too long for the file
    // system's name limit, so that entry fails to write rather than being cut.
    EXPECT_EQ(FilesUnderHome().size(), 0u);
}

TEST_F(UnzipTest, AnArchiveThatDoesNotOpenGivesZero) {
    tessel_test::WriteFileText(archive_, "not a zip at all");
    EXPECT_EQ(Zip_Unzip(archive_.c_str(), "out", 0, 0, nullptr), 0);
    // The whole console text is compared, so this message must be the sole output.
    EXPECT_EQ(console_, "Unable to open " + archive_ + " for decompression\n");
    // Without clearing, the next search would find the message of the first call.
    console_.clear();
    EXPECT_EQ(Zip_Unzip((Home() + "/missing.zip").c_str(), "out", 0, 0, nullptr), 0);
    EXPECT_NE(console_.find("Unable to open"), std::string::npos);
}

// The central directory claims a size far beyond the data: nothing of it is written and no block
// of the claimed size is asked for.
TEST_F(UnzipTest, AnEntryThatCannotBeReadWholeIsReportedAndNotWritten) {
    WriteArchive(archive_, {{"liar.bin", std::string(100, 'L')}, {"honest.txt", "ok"}}, true);
    std::vector<uint8_t> bytes = tessel_test::ReadFileBytes(archive_);
    bool patched = false;
    // Looks for the central directory header of "liar.bin": the signature, then the name, which
    // follows the 46 fixed bytes. The uncompressed size sits at offset 24.
    for (size_t i = 0; i + 46 < bytes.size(); ++i) {
        if (LE_ReadU32(&bytes[i]) != 0x02014b50u) continue;
        if (std::memcmp(&bytes[i + 46], "liar.bin", 8) != 0) continue;
        const uint32_t huge = 0xF0000000u;
        // ZIP numbers are little-endian, so 0xF0000000 is written as the bytes 00 00 00 F0.
        for (int k = 0; k < 4; ++k) bytes[i + 24 + k] = static_cast<uint8_t>(huge >> (8 * k));
        patched = true;
    }
    // If no header matched, the archive would still be valid and the checks below would say
    // nothing about a false size.
    ASSERT_TRUE(patched);
    tessel_test::WriteFileBytes(archive_, bytes);
    // The failed entry is counted and does not stop the loop: "honest.txt" after it is still
    // unpacked.
    EXPECT_EQ(Zip_Unzip(archive_.c_str(), "out", 0, 0, nullptr), 2);
    EXPECT_FALSE(fs::exists(area_ + "out/liar.bin"));
    EXPECT_EQ(tessel_test::ReadFileText(area_ + "out/honest.txt"), "ok");
    EXPECT_NE(console_.find("UNZIP: Failed to write compressed file entry :o"), std::string::npos);
}

}  // namespace
