/*
 * Opens files from the bundle and the save area through LoadSaveFile handles and checks what
 * reading, seeking, writing and closing do to them. A handle works on a buffer in memory with a
 * current position, and closing it puts the contents on disk when the mode asks for that. For this
 * reason the tests look at the disk only after LoadSave_fclose. The fixture supplies the two
 * areas, and Put fills them before a file is opened.
 */
#include "core/load_save_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/buffer.h"
#include "save_area_fixture.h"

namespace {

using tessel_test::ReadFileText;

class FileHandles : public tessel_test::GameFilesTest {
protected:
    // Tests for the end before each read. LoadSave_fgetc gives 0xFF past the end, which would
    // otherwise be added to the text as if it were a byte of the file.
    static std::string ReadAll(LoadSaveFile* file) {
        std::string text;
        while (!LoadSave_feof(file)) text.push_back(static_cast<char>(LoadSave_fgetc(file)));
        return text;
    }
};

TEST_F(FileHandles, ReadPrefersTheBundleAndNeverWritesBack) {
    Put(SaveFile("notes.txt"), "saved");
    LoadSaveFile* file = LoadSave_fopen("notes.txt", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), "saved");
    EXPECT_TRUE(LoadSave_fclose(file));

    Put(BundleFile("notes.txt"), "shipped");
    // The capital N still finds notes.txt, and the bundled copy now wins over the one in the save
    // area.
    file = LoadSave_fopen("Notes.txt", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->write_back);
    EXPECT_EQ(ReadAll(file), "shipped");
    // Taken while the file is open, so that a write during the close shows up even if it left the
    // same bytes behind.
    const auto before = std::filesystem::last_write_time(SaveFile("notes.txt"));
    EXPECT_TRUE(LoadSave_fclose(file));
    EXPECT_EQ(ReadFileText(SaveFile("notes.txt")), "saved");
    EXPECT_EQ(std::filesystem::last_write_time(SaveFile("notes.txt")), before);
}

TEST_F(FileHandles, MissingFiles) {
    EXPECT_EQ(LoadSave_fopen("missing.txt", "r"), nullptr);
    EXPECT_EQ(LoadSave_fopen(nullptr, "w"), nullptr);
    EXPECT_EQ(LoadSave_fopen("x", nullptr), nullptr);
    LoadSaveFile* file = LoadSave_fopen("new.txt", "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->buffer->size, 0);
    EXPECT_TRUE(LoadSave_feof(file));
    EXPECT_TRUE(LoadSave_fclose(file));
    EXPECT_EQ(ReadFileText(SaveFile("new.txt")), "");  // "w" always writes the file
}

TEST_F(FileHandles, AppendGoesToTheSaveArea) {
    Put(SaveFile("log.txt"), "a");
    LoadSaveFile* file = LoadSave_fopen("log.txt", "a");
    ASSERT_NE(file, nullptr);
    // Three bytes for two characters, because the line feed is written as a carriage return and a
    // line feed.
    EXPECT_EQ(LoadSave_WriteString(file, "x\n"), 3);
    EXPECT_TRUE(LoadSave_fclose(file));
    EXPECT_EQ(ReadFileText(SaveFile("log.txt")), "ax\r\n");

    // A bundled file is read and its contents, appended to, land in the save area.
    Put(BundleFile("shipped.txt"), "b");
    file = LoadSave_fopen("shipped.txt", "a");
    ASSERT_NE(file, nullptr);
    LoadSave_WriteString(file, "x\n");
    EXPECT_TRUE(LoadSave_fclose(file));
    EXPECT_EQ(ReadFileText(SaveFile("shipped.txt")), "bx\r\n");
    EXPECT_EQ(ReadFileText(BundleFile("shipped.txt")), "b");
}

TEST_F(FileHandles, ReadPlusWritesBackInPlace) {
    Put(SaveFile("data.bin"), "abcdef");
    LoadSaveFile* file = LoadSave_fopen("data.bin", "rb+");
    ASSERT_NE(file, nullptr);
    // Writing replaces bytes at the position and leaves the rest alone. From offset 2, "XY" covers
    // "cd" and moves the position to 4, so "ef" survives.
    EXPECT_EQ(LoadSave_fseek(file, 2, 0), 2);
    EXPECT_EQ(LoadSave_fwrite("XY", 1, 2, file), 2);
    EXPECT_EQ(LoadSave_ftell(file), 4);
    EXPECT_TRUE(LoadSave_fclose(file));
    EXPECT_EQ(ReadFileText(SaveFile("data.bin")), "abXYef");
}

TEST_F(FileHandles, ByteOrderMarkIsSkippedInTextModeOnly) {
    Put(SaveFile("bom.txt"), "\xEF\xBB\xBFhi");
    // Only two of the mark's three bytes. An incomplete mark is ordinary content, so the position
    // stays at 0.
    Put(SaveFile("short.txt"), "\xEF\xBB");
    LoadSaveFile* text = LoadSave_fopen("bom.txt", "rt");
    LoadSaveFile* binary = LoadSave_fopen("bom.txt", "rb");
    LoadSaveFile* too_short = LoadSave_fopen("short.txt", "rt");
    ASSERT_TRUE(text && binary && too_short);
    EXPECT_EQ(LoadSave_ftell(text), 3);
    EXPECT_TRUE(text->text_mode);
    EXPECT_EQ(LoadSave_ftell(binary), 0);
    EXPECT_EQ(LoadSave_ftell(too_short), 0);
    EXPECT_EQ(ReadAll(text), "hi");
    for (LoadSaveFile* f : {text, binary, too_short}) LoadSave_fclose(f);
}

TEST_F(FileHandles, ByteAccess) {
    Put(SaveFile("lines.txt"), "a\r\nb");
    LoadSaveFile* file = LoadSave_fopen("lines.txt", "r");
    ASSERT_NE(file, nullptr);
    // One entry for each offset in "a\r\nb". Both the carriage return and the line feed count as
    // an end of line, and asking does not move the position.
    const bool expected_end_of_line[] = {false, true, true, false};
    for (int i = 0; i < 4; ++i) {
        LoadSave_fseek(file, i, 0);
        EXPECT_EQ(LoadSave_IsEndOfLine(file), expected_end_of_line[i]) << i;
        EXPECT_EQ(LoadSave_ftell(file), i);
    }
    LoadSave_fseek(file, 0, 2);
    EXPECT_TRUE(LoadSave_IsEndOfLine(file));
    // A read at the end still advances the position, from 4 to 5, so the end test has to hold for
    // positions beyond the size as well.
    EXPECT_EQ(LoadSave_fgetc(file), 0xFF);
    EXPECT_EQ(LoadSave_ftell(file), 5);  // past the end
    EXPECT_TRUE(LoadSave_feof(file));
    EXPECT_EQ(LoadSave_fgetc(file), 0xFF);
    EXPECT_TRUE(LoadSave_feof(file));

    EXPECT_EQ(LoadSave_fseek(file, 1, 0), 1);
    EXPECT_EQ(LoadSave_fseek(file, 1, 1), 2);
    // Origin 2 counts backwards from the end: size 4 with offset 1 gives 3. The C library's fseek
    // would add the offset instead.
    EXPECT_EQ(LoadSave_fseek(file, 1, 2), 3);
    EXPECT_EQ(LoadSave_fseek(file, 0, 3), 3);  // any other origin changes nothing
    char bytes[8] = {};
    LoadSave_fseek(file, 0, 0);
    // The result counts bytes, not items. Eight bytes are asked for and four are there, so it is
    // 4, where the C library's fread would report 2 items.
    EXPECT_EQ(LoadSave_fread(bytes, 2, 4, file), 4);  // only what is there
    EXPECT_EQ(std::string(bytes, 4), "a\r\nb");
    EXPECT_EQ(LoadSave_fread(bytes, 1, 1, file), 0);
    LoadSave_fclose(file);
}

TEST_F(FileHandles, ReadReal) {
    // The field used counts the characters of the number alone, while position_after includes
    // skipped white space. In the first case 4 blanks and 4 digits and point lead to position 8.
    // Blanks are consumed even when no number follows them.
    struct Case {
        const char* text;
        double value;
        int used;
        int position_after;
    };
    const Case cases[] = {
        {"  \t\n12.5 rest", 12.5, 4, 8},
        {"-3e2,", -300.0, 4, 4},
        {"   ", 0.0, 0, 3},
        {"abc", 0.0, 0, 0},
        {"7", 7.0, 1, 1},  // runs to the very end of the file
    };
    for (const Case& c : cases) {
        Put(SaveFile("n.txt"), c.text);
        LoadSaveFile* file = LoadSave_fopen("n.txt", "r");
        ASSERT_NE(file, nullptr);
        // Starts at a value no case expects, so a failed read has to store 0 itself.
        double value = -1;
        EXPECT_EQ(LoadSave_ReadReal(file, &value), c.used) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(LoadSave_ftell(file), c.position_after) << c.text;
        LoadSave_fclose(file);
    }
}

TEST_F(FileHandles, ReadRealStopsAtTheBuffersSize) {
    // Digits written into a grown buffer whose bytes after the size are not ours to read.
    LoadSaveFile* file = LoadSave_fopen("grown.txt", "w");
    ASSERT_NE(file, nullptr);
    LoadSave_fwrite("123", 1, 3, file);
    // The handle opened for writing can also read back its own bytes. The buffer's size is 3, and
    // the parse has to end there.
    LoadSave_fseek(file, 0, 0);
    double value = 0;
    EXPECT_EQ(LoadSave_ReadReal(file, &value), 3);
    EXPECT_EQ(value, 123.0);
    LoadSave_fclose(file);
}

TEST_F(FileHandles, WriteStringLineEnds) {
    struct Case {
        const char* text;
        const char* written;
    };
    // A line feed gets a carriage return in front unless it already has one. The second text has 8
    // characters and three bare line feeds, so 11 bytes are written. The first begins with a line
    // feed, where there is no earlier character to look at.
    const Case cases[] = {
        {"\nA", "\r\nA"},
        {"a\r\nb\nc\n\n", "a\r\nb\r\nc\r\n\r\n"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        LoadSaveFile* file = LoadSave_fopen("out.txt", "w");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(LoadSave_WriteString(file, c.text), static_cast<int>(std::strlen(c.written))) << c.text;
        EXPECT_TRUE(LoadSave_fclose(file));
        EXPECT_EQ(ReadFileText(SaveFile("out.txt")), c.written);
    }
}

TEST_F(FileHandles, AFailedWriteBackIsReportedAndKeepsTheOldFile) {
    Put(SaveFile("game.sav"), "old save");
    // The file size limit applies to the whole process and an ordinary process cannot raise a
    // lowered hard limit again, so the failing close runs in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of this signal ends the process. When it is ignored, a write beyond
        // the limit fails with an error that the close can report.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        LoadSaveFile* file = LoadSave_fopen("game.sav", "w");
        // 65536 bytes, far above the limit of 1024, so the contents cannot be written in full.
        const std::string big(1 << 16, 's');
        LoadSave_fwrite(big.data(), 1, static_cast<int32_t>(big.size()), file);
        ::testing::internal::CaptureStdout();
        const bool closed = LoadSave_fclose(file);
        const std::string log = ::testing::internal::GetCapturedStdout();
        const bool named = log.find("game.sav") != std::string::npos;
        // Leaves at once, without running the exit handlers or flushing the output buffers that
        // the child inherited from the test program.
        _exit(!closed && named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Separates a child ended by a signal from one that returned a status, since the exit status
    // means nothing in the first case.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "close reported success or named no file";
    EXPECT_EQ(ReadFileText(SaveFile("game.sav")), "old save");
}

}  // namespace
