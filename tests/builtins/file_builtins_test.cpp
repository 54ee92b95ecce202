// The file built-ins over the real save area and bundle of a temporary HOME and working folder.
#include "builtins/file_builtins.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "builtins/hooks.h"
#include "core/builtin_table.h"
#include "file_family_fixture.h"

namespace {

namespace fs = std::filesystem;

using FileBuiltinsTest = FileFamilyTest;

// The fixture has already run InitFileFunctions on an empty table, so row i of the family must sit
// at entry i of g_BuiltinTable. The loop checks both name and argument count there.
TEST_F(FileBuiltinsTest, RegistrationEmptiesTheTablesAndEntersTheSixtyFourNamesInOrder) {
    int count = 0;
    const FileFunctionRow* rows = FileFunctions_Rows(&count);
    ASSERT_EQ(count, 64);
    // This has to be fatal: the loop below indexes the table by row number and would read entries
    // that were not filled if the counts differed.
    ASSERT_EQ(g_BuiltinTable.count, 64);
    for (int i = 0; i < count; ++i) {
        EXPECT_STREQ(g_BuiltinTable.entries[i].name, rows[i].name) << i;
        EXPECT_EQ(g_BuiltinTable.entries[i].argumentCount, rows[i].argumentCount) << rows[i].name;
    }
    // The loop above only compares the table with its own source rows. These fixed spots tie
    // chosen positions to literal names and counts, so inserting, dropping or swapping a row fails
    // here even when both sides still agree.
    const struct {
        int index;
        const char* name;
        int args;
    } spots[] = {{0, "file_bin_open", 2},
                 {8, "file_text_open_from_string", 1},
                 {29, "file_find_next", 0},
                 {38, "parameter_count", 0},
                 {41, "ini_open_from_string", 1},
                 {44, "ini_read_string", 3},
                 {55, "http_request", 4},
                 {58, "json_encode", 1},
                 {61, "json_parse", 1},
                 {62, "zip_unzip", 2},
                 {63, "load_csv", 1}};
    for (const auto& s : spots) {
        EXPECT_STREQ(rows[s.index].name, s.name);
        EXPECT_EQ(rows[s.index].argumentCount, s.args) << s.name;
    }

    // One file of each sort is left open on purpose. After the second InitFileFunctions both opens
    // give id 1 again, which proves that registration empties the two file tables; otherwise the
    // second opens would get id 2.
    EXPECT_EQ(Call("file_bin_open", {"a.bin", 1}).Real(), 1);
    EXPECT_EQ(Call("file_text_open_write", {"a.txt"}).Real(), 1);
    Builtin_ClearTable();
    InitFileFunctions();
    EXPECT_EQ(Call("file_bin_open", {"b.bin", 1}).Real(), 1);
    EXPECT_EQ(Call("file_text_open_write", {"b.txt"}).Real(), 1);
}

TEST_F(FileBuiltinsTest, ThirtyOneBinaryFilesAtOnceAndFreedIdsAreReused) {
    // Mode 1 creates the files, and ids are handed out upwards from 1. Slot 31 is the last one, so
    // the 32nd open raises a script error, or gives -1 when errors are suppressed.
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(Call("file_bin_open", {"f" + std::to_string(i), 1}).Real(), i);
    EXPECT_EQ(ErrorOf("file_bin_open", {"f32", 1}), "Cannot open another file (maximum exceeded).");
    EXPECT_EQ(Suppressed("file_bin_open", {"f32", 1}).Real(), -1);
    // With all the slots taken, closing 7 leaves exactly one free, so the next open can only get
    // 7.
    Call("file_bin_close", {7});
    EXPECT_EQ(Call("file_bin_open", {"again", 1}).Real(), 7);
    // The text table is its own.
    EXPECT_EQ(Call("file_text_open_write", {"t.txt"}).Real(), 1);
}

// Mode 0 opens for reading, 1 for writing and 2 for both. The three parts of the test go through
// them in the order 1, 0, 2, and the first two share one file on disk.
TEST_F(FileBuiltinsTest, BinaryFilesReadAndWriteBytesByMode) {
    const double out = Call("file_bin_open", {"dir/data.bin", 1}).Real();
    ASSERT_EQ(out, 1);
    // A value is cut to its low eight bits: 300 - 256 = 44, which is the comma in the expected
    // "AB,".
    for (int byte : {65, 66, 300}) Call("file_bin_write_byte", {out, byte});
    EXPECT_EQ(Call("file_bin_size", {out}).Real(), 3);
    EXPECT_EQ(Call("file_bin_position", {out}).Real(), 3);
    EXPECT_EQ(ErrorOf("file_bin_read_byte", {out}), "Error reading byte.");
    Call("file_bin_close", {out});
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("dir/data.bin")), "AB,");

    const double in = Call("file_bin_open", {"dir/data.bin", 0}).Real();
    Call("file_bin_write_byte", {in, 1});  // mode 0 writes nothing
    // The offset counts from the start of the file, so the read gives byte 1, 'B' or 66, and moves
    // the position to 2.
    Call("file_bin_seek", {in, 1});
    EXPECT_EQ(Call("file_bin_read_byte", {in}).Real(), 66);
    EXPECT_EQ(Call("file_bin_position", {in}).Real(), 2);
    // Rewrite empties the file and makes it writable although it was opened in mode 0. The same
    // write call that did nothing above now stores 90, and "Z" is the whole content.
    Call("file_bin_rewrite", {in});
    Call("file_bin_write_byte", {in, 90});
    Call("file_bin_close", {in});
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("dir/data.bin")), "Z");

    // The file exists only in the bundle. Mode 2 still reads its bytes, while the write ends up in
    // a copy in the save area and the bundled file stays "xy".
    Put(BundleFile("only.bin"), "xy");
    const double both = Call("file_bin_open", {"only.bin", 2}).Real();
    EXPECT_EQ(Call("file_bin_read_byte", {both}).Real(), 'x');
    EXPECT_EQ(Call("file_bin_read_byte", {both}).Real(), 'y');
    EXPECT_EQ(ErrorOf("file_bin_read_byte", {both}), "Error reading byte.");
    EXPECT_EQ(Suppressed("file_bin_read_byte", {both}).Real(), 0);
    // The two failed reads at the end did not move the position, so 'z' is written at offset 2 and
    // the result is "xyz".
    Call("file_bin_write_byte", {both, 'z'});
    Call("file_bin_close", {both});
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("only.bin")), "xyz");
    EXPECT_EQ(tessel_test::ReadFileText(BundleFile("only.bin")), "xy");
}

TEST_F(FileBuiltinsTest, BinaryMisuseAndFailedOpens) {
    // The ids mix numbers outside the table, such as 0, -1, 32 and 40, with slots in range that
    // hold no file, such as 3, 5 and 31. Both sorts must give the same message, which differs only
    // between rewrite, close and the other calls.
    const struct {
        const char* name;
        std::vector<V> args;
        const char* message;
    } cases[] = {
        {"file_bin_rewrite", {5}, "Trying to rewrite unopened file."},
        {"file_bin_close", {5}, "Trying to close unopened file."},
        {"file_bin_close", {0}, "Trying to close unopened file."},
        {"file_bin_position", {40}, "File is not opened."},
        {"file_bin_size", {-1}, "File is not opened."},
        {"file_bin_seek", {3, 0}, "File is not opened."},
        {"file_bin_read_byte", {31}, "File is not opened."},
        {"file_bin_write_byte", {32, 1}, "File is not opened."},
    };
    // ErrorOf takes an initializer list and cannot be given a stored vector, so the row goes
    // through CallArgs directly. The name is printed to tell which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(ScriptErrorOf([&] { CallArgs(c.name, c.args); }), c.message) << c.name;

    // A missing file is not a script error: the script gets -1 and the reason goes to the console
    // only.
    EXPECT_EQ(Call("file_bin_open", {"missing.bin", 0}).Real(), -1);
    EXPECT_NE(ConsoleText().find("Error opening binary file missing.bin\n"), std::string::npos);
    // Names the mapping refuses open nothing, and nothing is made outside the save area.
    EXPECT_EQ(Call("file_bin_open", {"../escape.bin", 1}).Real(), -1);
    // A single name of 3000 characters is far beyond the 255 bytes that common Linux file systems
    // accept, so the open must end in -1.
    EXPECT_EQ(Call("file_bin_open", {std::string(3000, 'n'), 1}).Real(), -1);
    // The leading folder hides the climb: "a/.." cancels out, and the second ".." then leaves the
    // game's folder. A check for names that merely start with ".." would miss it.
    EXPECT_EQ(Call("file_text_open_write", {"a/../../escape.txt"}).Real(), -1);
    EXPECT_EQ(Call("file_exists", {"../TestGame/x"}).Real(), 0);
    // The game's own folder is SaveArea("TestGame"), so this is the place beside it where
    // "../escape.bin" would have landed.
    EXPECT_FALSE(fs::exists(SaveArea("escape.bin")));
    EXPECT_FALSE(fs::exists(Home() + "/.config/escape.txt"));
}

TEST_F(FileBuiltinsTest, TextFilesReadByStringsLinesAndNumbers) {
    // The first line ends in CR LF and the last has no line end, so one file covers both ways a
    // line can stop.
    Put(SaveFile("lines.txt"), "A\r\nB");
    const double f = Call("file_text_open_read", {"lines.txt"}).Real();
    ASSERT_EQ(f, 1);
    EXPECT_EQ(Call("file_text_read_string", {f}).Text(), "A");
    EXPECT_EQ(Call("file_text_eoln", {f}).Real(), 1);
    EXPECT_EQ(Call("file_text_read_string", {f}).Text(), "");  // a line end is not passed
    // Reading a string stops in front of the line end, so only those two characters are left for
    // readln, which returns them and moves on to "B".
    EXPECT_EQ(Call("file_text_readln", {f}).Text(), "\r\n");
    EXPECT_EQ(Call("file_text_eof", {f}).Real(), 0);
    EXPECT_EQ(Call("file_text_read_string", {f}).Text(), "B");
    EXPECT_EQ(Call("file_text_eof", {f}).Real(), 1);
    // Reading a line at the end of the file gives an empty text and raises no error, so a script
    // has to ask file_text_eof to tell it from an empty line.
    EXPECT_EQ(Call("file_text_readln", {f}).Text(), "");
    Call("file_text_close", {f});

    // A text opened from a string is read with the same calls as a file. A lone LF ends a line too
    // and is returned as it stands, and a last line without one comes back bare.
    const double l = Call("file_text_open_from_string", {"one\ntwo"}).Real();
    EXPECT_EQ(Call("file_text_readln", {l}).Text(), "one\n");
    EXPECT_EQ(Call("file_text_readln", {l}).Text(), "two");
    Call("file_text_close", {l});

    const double s = Call("file_text_open_from_string", {"  3.5 rest\n-2e1x"}).Real();
    // Leading blanks are skipped and reading stops after the number, so the blank before "rest" is
    // still there for the next call.
    EXPECT_EQ(Call("file_text_read_real", {s}).Real(), 3.5);
    EXPECT_EQ(Call("file_text_read_string", {s}).Text(), " rest");
    Call("file_text_readln", {s});
    // "-2e1" is read with its exponent as -20 and the "x" stays unread. The next call finds no
    // number at that "x" and gives 0 instead of an error.
    EXPECT_EQ(Call("file_text_read_real", {s}).Real(), -20);
    EXPECT_EQ(Call("file_text_read_real", {s}).Real(), 0);
    Call("file_text_close", {s});

    // The three bytes in front are the UTF-8 byte order mark, which must not turn up in the text
    // that the script reads.
    Put(SaveFile("bom.txt"), "\xEF\xBB\xBFhi");
    const double b = Call("file_text_open_read", {"bom.txt"}).Real();
    EXPECT_EQ(Call("file_text_read_string", {b}).Text(), "hi");
}

TEST_F(FileBuiltinsTest, TextFilesWriteWithCrLfAndAppendAfterABundledCopy) {
    // The folder "sub" does not exist yet; opening for writing has to create it.
    const double f = Call("file_text_open_write", {"sub/out.txt"}).Real();
    // A number is written with one blank after it, which keeps numbers written in a row apart and
    // explains the blanks in "1.5 " and "1e+08 ".
    Call("file_text_write_real", {f, 1.5});
    Call("file_text_writeln", {f});
    // A lone LF is written as CR LF, but an existing CR LF must not grow a second CR: "a\nb\r\nc"
    // becomes "a\r\nb\r\nc".
    Call("file_text_write_string", {f, "a\nb\r\nc"});
    Call("file_text_write_real", {f, 100000000});
    Call("file_text_close", {f});
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("sub/out.txt")), "1.5 \r\na\r\nb\r\nc1e+08 ");

    // Appending starts from the bundled text: "old" is carried over to the save area first and
    // "new" is added to that copy, so the bundle keeps its content.
    Put(BundleFile("log.txt"), "old\r\n");
    const double a = Call("file_text_open_append", {"log.txt"}).Real();
    Call("file_text_write_string", {a, "new"});
    Call("file_text_close", {a});
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("log.txt")), "old\r\nnew");
    EXPECT_EQ(tessel_test::ReadFileText(BundleFile("log.txt")), "old\r\n");
}

TEST_F(FileBuiltinsTest, TextMisuseAndFailedOpens) {
    Put(SaveFile("r.txt"), "x");
    // The two ids let each call meet a file that is open, but in the wrong direction. Slots such
    // as 9 and 12 are in range and closed, while 0, 32 and 40 lie outside.
    const double r = Call("file_text_open_read", {"r.txt"}).Real();
    const double w = Call("file_text_open_write", {"w.txt"}).Real();
    const struct {
        const char* name;
        std::vector<V> args;
        const char* message;
    } cases[] = {
        {"file_text_write_string", {r, "x"}, "File not opened for writing."},
        {"file_text_write_real", {r, 1}, "File not opened for writing."},
        {"file_text_writeln", {9}, "File not opened for writing."},
        {"file_text_read_string", {w}, "File is not opened for reading."},
        {"file_text_read_real", {w}, "File is not opened for reading."},
        {"file_text_readln", {0}, "File is not opened for reading."},
        {"file_text_eof", {40}, "File is not opened for reading."},
        {"file_text_eoln", {w}, "File is not opened for reading."},
        {"file_text_close", {0}, "Trying to close text file that has not been opened."},
        {"file_text_close", {32}, "Trying to close text file that has not been opened."},
        {"file_text_close", {12}, ""},  // a closed slot in range is ignored
    };
    // ScriptErrorOf gives an empty text when nothing was raised, so the last row checks for
    // silence with the same comparison.
    for (const auto& c : cases)
        EXPECT_EQ(ScriptErrorOf([&] { CallArgs(c.name, c.args); }), c.message) << c.name;

    EXPECT_EQ(Call("file_text_open_read", {"nope.txt"}).Real(), -1);
    EXPECT_NE(ConsoleText().find("ERROR!!! :: Failed to open file: nope.txt\n"), std::string::npos);
    // A number in place of the text gives -1 and a console line. Unlike the misused ids above, it
    // raises no script error.
    EXPECT_EQ(Call("file_text_open_from_string", {5}).Real(), -1);
    EXPECT_NE(ConsoleText().find("ERROR!!! :: wrong type for filename\n"), std::string::npos);
}

// At game end the files open for writing reach the disk.
TEST_F(FileBuiltinsTest, CloseAllWritesBackOpenFiles) {
    const double t = Call("file_text_open_write", {"end.txt"}).Real();
    Call("file_text_write_string", {t, "kept"});
    const double b = Call("file_bin_open", {"end.bin", 1}).Real();
    Call("file_bin_write_byte", {b, 'k'});
    // Neither file was closed by the script, so what is found on disk below must have been written
    // by this call. Both ids are dead afterwards, and TearDown runs the call once more with these
    // files already closed.
    File_CloseAll();
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("end.txt")), "kept");
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("end.bin")), "k");
    EXPECT_EQ(ErrorOf("file_bin_close", {b}), "Trying to close unopened file.");
    EXPECT_EQ(ErrorOf("file_text_eof", {t}), "File is not opened for reading.");
}

TEST_F(FileBuiltinsTest, FilesAndDirectoriesInBothRoots) {
    Put(BundleFile("bundled.txt"), "b");
    Put(SaveFile("saved.txt"), "s");
    EXPECT_EQ(Call("file_exists", {"bundled.txt"}).Real(), 1);
    // The file was stored as "saved.txt", so the lookup must find it whatever the case of the name
    // in the script.
    EXPECT_EQ(Call("file_exists", {"Saved.TXT"}).Real(), 1);
    EXPECT_EQ(Call("file_exists", {"none.txt"}).Real(), 0);
    // Deleting reaches the save area only. A name found just in the bundle gives 0 and the file
    // stays.
    EXPECT_EQ(Call("file_delete", {"bundled.txt"}).Real(), 0);
    EXPECT_TRUE(fs::exists(BundleFile("bundled.txt")));
    EXPECT_EQ(Call("file_rename", {"saved.txt", "moved.txt"}).Real(), 1);
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("moved.txt")), "s");
    EXPECT_EQ(Call("file_delete", {"moved.txt"}).Real(), 1);
    EXPECT_FALSE(fs::exists(SaveFile("moved.txt")));

    // The letters repeat every 26 bytes, so a lost or doubled block shows up as a shift: 4096 =
    // 157 * 26 + 14, which moves the pattern by 14 letters.
    std::string big(10000, 0);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    Put(BundleFile("big.dat"), big);
    // Success is 0 here and failure -1, while file_rename and file_delete answer 1 for success.
    // The folder "copies" is made on the way.
    EXPECT_EQ(Call("file_copy", {"big.dat", "copies/big.dat"}).Real(), 0);
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("copies/big.dat")), big);
    EXPECT_EQ(Call("file_copy", {"missing.dat", "x.dat"}).Real(), -1);
    EXPECT_NE(ConsoleText().find("Unable to open source file missing.dat\n"), std::string::npos);
    EXPECT_EQ(Call("file_copy", {"big.dat", "../out.dat"}).Real(), -1);
    EXPECT_NE(ConsoleText().find("Unable to open destination file ../out.dat\n"), std::string::npos);

    EXPECT_EQ(Call("directory_exists", {"made/deep"}).Real(), 0);
    // One call creates both levels, and directory_exists then looks in the bundle as well as the
    // save area, as "levels" shows.
    EXPECT_EQ(Call("directory_create", {"made/deep"}).Real(), 1);
    EXPECT_EQ(Call("directory_exists", {"made/deep"}).Real(), 1);
    fs::create_directories(BundleFile("levels"));
    EXPECT_EQ(Call("directory_exists", {"levels"}).Real(), 1);
    EXPECT_EQ(Call("directory_create", {"../up"}).Real(), 0);
    // The call leaves the folder where it is, and file_attributes gives 0 even for an existing
    // file and a mask of 255. Scripts see no effect from either.
    Call("directory_destroy", {"made/deep"});
    EXPECT_TRUE(fs::is_directory(SaveFile("made/deep")));
    EXPECT_EQ(Call("file_attributes", {"bundled.txt", 255}).Real(), 0);
}

TEST_F(FileBuiltinsTest, NamesAreDissected) {
    // The file has to exist for the "here.txt" rows: a bare name gets the save folder as its path
    // only when it is found there, while "nowhere.txt" gives an empty text.
    Put(SaveFile("here.txt"), "");
    const std::string save_dir = SaveArea("TestGame") + "/";  // the prefix ends in "//"
    // Changing an extension cuts at the last dot of the whole text, even one in a folder name:
    // "dir.d/file" with ".x" becomes "dir.x". A name without a dot gets the extension added, with
    // a dot put in if it lacks one. filename_dir drops every slash at the cut, so "a//c.txt" gives
    // "a" and the save folder loses both of its slashes.
    const struct {
        const char* name;
        std::vector<V> args;
        std::string expected;
    } cases[] = {
        {"filename_change_ext", {"a.txt", ".png"}, "a.png"},
        {"filename_change_ext", {"README", "png"}, "README.png"},
        {"filename_change_ext", {"README", ".png"}, "README.png"},
        {"filename_change_ext", {"README", ""}, "README"},
        {"filename_change_ext", {"dir.d/file", ".x"}, "dir.x"},
        {"filename_ext", {"archive.tar.gz"}, ".gz"},
        {"filename_ext", {"noext"}, ""},
        {"filename_name", {"a/b\\c.txt"}, "c.txt"},
        {"filename_name", {"plain"}, "plain"},
        {"filename_name", {V::Undefined()}, ""},
        {"filename_drive", {"/x/y"}, "/x/y"},
        {"filename_path", {"a/b/c.txt"}, "a/b/"},
        {"filename_path", {""}, ""},
        {"filename_path", {"nowhere.txt"}, ""},
        {"filename_path", {"here.txt"}, save_dir},
        {"filename_dir", {"a/b/c.txt"}, "a/b"},
        {"filename_dir", {"a//c.txt"}, "a"},
        {"filename_dir", {"/c.txt"}, ""},
        {"filename_dir", {"nowhere.txt"}, ""},
        {"filename_dir", {"here.txt"}, save_dir.substr(0, save_dir.size() - 2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallArgs(c.name, c.args).Text(), c.expected) << c.name << " " << c.args[0].Text();
    // An undefined name is an error for these two, whereas filename_name turns it into an empty
    // text in the table above.
    EXPECT_EQ(ErrorOf("filename_path", {V::Undefined()}), "null string passed to filename_path");
    EXPECT_EQ(ErrorOf("filename_dir", {V::Undefined()}), "null string passed to filename_dir");
}

TEST_F(FileBuiltinsTest, TheSearchListsANameInBothRootsOnce) {
    // "lvl1.dat" lies in both roots and must be listed once, and "other.txt" must be held back by
    // the pattern.
    Put(BundleFile("lvl1.dat"), "b");
    Put(SaveFile("lvl1.dat"), "s");
    Put(SaveFile("lvl2.dat"), "s");
    Put(SaveFile("other.txt"), "s");
    std::vector<std::string> found;
    for (V name = Call("file_find_first", {"lvl*.dat", 0}); !name.Text().empty();
         name = Call("file_find_next"))
        found.push_back(name.Text());
    // The order of the search is not part of what is tested, so the names are sorted before the
    // comparison.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"lvl1.dat", "lvl2.dat"}));
    // An empty text marks the end and keeps coming, both after the last name and after the search
    // is closed, so a loop that asks once too often does no harm.
    EXPECT_EQ(Call("file_find_next").Text(), "");
    Call("file_find_close");
    EXPECT_EQ(Call("file_find_next").Text(), "");
    EXPECT_EQ(Call("file_find_first", {"*.none", 0}).Text(), "");
}

TEST_F(FileBuiltinsTest, ParametersAndEnvironment) {
    // The words are static so that the lambda below can use them without a capture; only a lambda
    // without captures converts to a plain function pointer.
    static const char* const kWords[] = {"-game", "game.unx"};
    Builtins_GetParameterCount = [] { return 2; };
    Builtins_GetParameter = [](int i) -> const char* { return i >= 0 && i < 2 ? kWords[i] : nullptr; };
    EXPECT_EQ(Call("parameter_count").Real(), 2);
    EXPECT_EQ(Call("parameter_string", {1}).Text(), "game.unx");
    EXPECT_EQ(Call("parameter_string", {2}).Text(), "");
    EXPECT_EQ(Call("parameter_string", {-1}).Text(), "");
    // These hooks outlive the test and FileFamilyTest::TearDown does not set them, so they are put
    // back to "no parameters" here.
    Builtins_GetParameterCount = [] { return 0; };
    Builtins_GetParameter = [](int) -> const char* { return nullptr; };

    setenv("TESSEL_FILE_TEST_VARIABLE", "value", 1);
    EXPECT_EQ(Call("environment_get_variable", {"TESSEL_FILE_TEST_VARIABLE"}).Text(), "value");
    unsetenv("TESSEL_FILE_TEST_VARIABLE");
    EXPECT_EQ(Call("environment_get_variable", {"TESSEL_FILE_TEST_VARIABLE"}).Text(), "");
}

// Archives built with libzip's writer; entries that would leave the destination are skipped.
TEST_F(FileBuiltinsTest, ZipUnzipKeepsEveryEntryUnderTheDestination) {
    // libzip writes the archive into this folder at zip_close and does not create missing folders,
    // so it must exist first.
    fs::create_directories(SaveArea("TestGame"));
    const std::string archive_path = SaveFile("pack.zip");
    int error = 0;
    zip_t* archive = zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    const std::string data = "payload";
    const auto add = [&](const char* name) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it only at
        // zip_close. "data" must therefore stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0) << name;
        return index;
    };
    add("../evil");
    add("/abs");
    ASSERT_GE(zip_dir_add(archive, "d", ZIP_FL_ENC_UTF_8), 0);
    add("d/f.txt");
    const zip_int64_t link = add("link");
    // For Unix entries the upper 16 bits of the attributes hold the file mode. 0120777 is a
    // symbolic link with full permissions, so the entry counts as a link although it was added
    // like a plain file.
    ASSERT_EQ(zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(link), 0, ZIP_OPSYS_UNIX,
                                               (0120777u << 16)),
              0);
    ASSERT_EQ(zip_close(archive), 0);

    // The result counts the archive's entries, not the files written: "../evil", "/abs", "d/",
    // "d/f.txt" and "link" make 5, though three of them are skipped.
    EXPECT_EQ(Call("zip_unzip", {"pack.zip", "out"}).Real(), 5);
    EXPECT_EQ(tessel_test::ReadFileText(SaveFile("out/d/f.txt")), data);
    EXPECT_FALSE(fs::exists(SaveFile("evil")));
    EXPECT_FALSE(fs::exists(SaveFile("out/link")));
    // An absolute name is skipped, not cut down to a relative one under the destination.
    EXPECT_FALSE(fs::exists(SaveFile("out/abs")));
    EXPECT_NE(ConsoleText().find("refused entry link: it is a symbolic link"), std::string::npos);

    // The same bytes are read from the bundle this time, yet the unpacked files must still land in
    // the save area.
    Put(BundleFile("shipped.zip"), tessel_test::ReadFileText(archive_path));
    EXPECT_EQ(Call("zip_unzip", {"shipped.zip", "from_bundle"}).Real(), 5);
    EXPECT_TRUE(fs::exists(SaveFile("from_bundle/d/f.txt")));
    EXPECT_EQ(Call("zip_unzip", {"absent.zip", "x"}).Real(), 0);
    EXPECT_EQ(Call("zip_unzip", {"../pack.zip", "x"}).Real(), 0);
}

TEST_F(FileBuiltinsTest, LoadCsvGivesAGridOfStrings) {
    // The quoted comma belongs to its cell, and the line end after the last row adds no third row,
    // so the grid is 2 by 2. Cells are asked for by column, then row.
    Put(SaveFile("table.csv"), "a,b\n1,\"x,y\"\n");
    const int id = static_cast<int>(Call("load_csv", {"table.csv"}).Real());
    ASSERT_GE(id, 0);
    int width = 0, height = 0;
    ASSERT_TRUE(DsGrid_GetSize(id, &width, &height));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_STREQ(DsGrid_GetCellText(id, 1, 1), "x,y");
    // The grid stays alive until it is destroyed by its id, so the caller of load_csv has to do
    // that.
    DsGrid_Destroy(id);
    // A file that is not there gives a plain -1, while an argument of the wrong type raises a
    // script error and gives -1 only when errors are suppressed.
    EXPECT_EQ(Call("load_csv", {"absent.csv"}).Real(), -1);
    EXPECT_EQ(ErrorOf("load_csv", {5}), "load_csv - parameter should be a filename");
    EXPECT_EQ(Suppressed("load_csv", {5}).Real(), -1);
}

}  // namespace
