/*
 * Exercises the path, directory, environment and temporary name helpers against a real file
 * system. Helpers that return text hand over an allocated copy, so the tests pass such results
 * through Take, which frees them. Directory tests use relative paths in the fixture's working
 * directory. The temporary name tests also depend on TMPDIR and on the seed of the random
 * generator, which they set themselves.
 */
#include "core/file_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/memory_manager.h"
#include "core/random.h"
#include "save_area_fixture.h"

namespace {

namespace fs = std::filesystem;

// Takes a returned copy and frees it.
std::string Take(char* text) {
    // Null becomes a marker text, so that a missing result cannot be mistaken for an empty one.
    if (!text) return "<null>";
    std::string copy = text;
    MemoryManager::Free(text);
    return copy;
}

class CreateDirectories : public tessel_test::GameFilesTest {
protected:
    // The path is edited in place, so the call gets a private, writable copy. Reading it back
    // through c_str stops at the first zero byte and thus shows a shortened path, although the
    // size of the string object has not changed.
    static bool Create(const std::string& path, std::string* after = nullptr) {
        std::string text = path;
        const bool ok = Path_CreateDirectories(text.data());
        if (after) *after = text.c_str();
        return ok;
    }
};

TEST_F(CreateDirectories, RelativePathWithTrailingSlash) {
    // Fixes the permissions that the new directories get: 0777 without the bits in 002 is 0775.
    // The old mask is put back right after the call, because it belongs to the whole process.
    const mode_t old_mask = umask(002);
    std::string after;
    EXPECT_TRUE(Create("saves/slot1/", &after));
    umask(old_mask);
    EXPECT_EQ(after, "saves/slot1");
    for (const char* dir : {"saves", "saves/slot1"}) {
        struct stat info;
        ASSERT_EQ(stat(dir, &info), 0) << dir;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << dir;
        EXPECT_EQ(info.st_mode & 0777, 0775u) << dir;
    }
}

TEST_F(CreateDirectories, Cases) {
    tessel_test::WriteFileText("plain", "x");
    EXPECT_TRUE(Create("ab"));  // short paths are created like any other
    EXPECT_TRUE(fs::is_directory("ab"));
    EXPECT_TRUE(Create("q/"));
    EXPECT_TRUE(fs::is_directory("q"));
    EXPECT_TRUE(Create("/"));
    EXPECT_TRUE(Create("ab"));  // exists already
    EXPECT_TRUE(Create(WorkDir() + "/abs/deep/er"));
    EXPECT_TRUE(fs::is_directory(WorkDir() + "/abs/deep/er"));
    EXPECT_FALSE(Create("plain"));  // a file of that name
    // Fails because a plain file stands where a directory is needed on the way down.
    EXPECT_FALSE(Create("plain/below"));
    EXPECT_FALSE(Create(""));
    EXPECT_FALSE(Path_CreateDirectories(nullptr));

    // The last part is taken as a file name and is not created. A path without a directory part
    // has nothing to create and succeeds.
    EXPECT_TRUE(Path_CreateParentDirectories("one/two/file.txt"));
    EXPECT_TRUE(fs::is_directory("one/two"));
    EXPECT_FALSE(fs::exists("one/two/file.txt"));
    EXPECT_TRUE(Path_CreateParentDirectories("file.txt"));
    EXPECT_TRUE(Path_DirectoryExists("one"));
    EXPECT_FALSE(Path_DirectoryExists("plain"));
    EXPECT_FALSE(Path_DirectoryExists(nullptr));
}

TEST(PathParts, Splitting) {
    // Either kind of slash separates, and the last one decides. A path that ends in a separator
    // therefore has an empty name.
    EXPECT_EQ(Take(Path_ExtractName("dir/sub\\file.txt")), "file.txt");
    EXPECT_EQ(Take(Path_ExtractName("dir\\sub/")), "");
    EXPECT_EQ(Take(Path_ExtractName("file")), "file");
    EXPECT_EQ(Take(Path_ExtractExtension("a.b.c")), ".c");
    EXPECT_EQ(Take(Path_ExtractExtension("noext")), "");
    EXPECT_EQ(Take(Path_ExtractDrive("/x/y")), "/x/y");

    // A separator at index 0 is not reported. An index at or far beyond the end of the string
    // gives false too, so it has to be checked against the length before the character is read.
    EXPECT_FALSE(Path_IsSeparatorAt("/a/b", 0));
    EXPECT_TRUE(Path_IsSeparatorAt("/a/b", 2));
    EXPECT_TRUE(Path_IsSeparatorAt("a\\b", 1));
    EXPECT_FALSE(Path_IsSeparatorAt("a/", 2));
    EXPECT_FALSE(Path_IsSeparatorAt("a/b", 1 << 20));

    char one[] = "/";
    char two[] = "a/";
    char back[] = "dir\\";
    char none[] = "dir";
    // A lone slash is kept, since removing it would turn the root into an empty path.
    EXPECT_STREQ(Path_RemoveTrailingSeparator(one), "/");
    EXPECT_STREQ(Path_RemoveTrailingSeparator(two), "a");
    EXPECT_STREQ(Path_RemoveTrailingSeparator(back), "dir");
    EXPECT_STREQ(Path_RemoveTrailingSeparator(none), "dir");
}

TEST(Environment, GetEnv) {
    setenv("TESSEL_TEST_EMPTY", "", 1);
    setenv("TESSEL_TEST_VALUE", "v", 1);
    unsetenv("TESSEL_TEST_UNSET");
    EXPECT_EQ(Take(Platform_GetEnv("TESSEL_TEST_VALUE")), "v");
    // A variable that is set but empty gives an empty copy, while one that is not set gives null.
    EXPECT_EQ(Take(Platform_GetEnv("TESSEL_TEST_EMPTY")), "");
    EXPECT_EQ(Platform_GetEnv("TESSEL_TEST_UNSET"), nullptr);
    unsetenv("TESSEL_TEST_EMPTY");
    unsetenv("TESSEL_TEST_VALUE");
    Platform_RemoveDirectory("/");
    Platform_Init();
    Platform_Shutdown();
    EXPECT_TRUE(fs::exists("/"));
}

// Puts TMPDIR back as it was.
class TempNames : public tessel_test::GameFilesTest {
protected:
    // Remembers whether the variable existed as well as its value, because an empty variable and a
    // missing one have to be restored differently. The text is copied at once, as later setenv
    // calls may invalidate the pointer from getenv.
    void SetUp() override {
        GameFilesTest::SetUp();
        const char* old = std::getenv("TMPDIR");
        had_ = old != nullptr;
        if (old) saved_ = old;
    }
    void TearDown() override {
        if (had_)
            setenv("TMPDIR", saved_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        GameFilesTest::TearDown();
    }

private:
    bool had_ = false;
    std::string saved_;
};

TEST_F(TempNames, DirectoryIsTmpdirElseTheLibraryDefault) {
    setenv("TMPDIR", "/var/tmp/here", 1);
    EXPECT_EQ(Take(Temp_GetDirectory()), "/var/tmp/here");
    // An empty TMPDIR counts as unset.
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(Take(Temp_GetDirectory()), P_tmpdir);
    unsetenv("TMPDIR");
    EXPECT_EQ(Take(Temp_GetDirectory()), P_tmpdir);

    setenv("TMPDIR", "/t", 1);
    const std::string name = Take(Temp_UniqueName(".png"));
    // Guarantees at least one character between "/t/a" and ".png", so that the conversion to a
    // number below has something to read.
    ASSERT_GT(name.size(), std::strlen("/t/a.png"));
    EXPECT_EQ(name.rfind("/t/a", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".png");
    // Drops 4 characters at each end. A name such as "/t/a123.png" has 11 characters, which leaves
    // the 3 digits from index 4.
    const std::string digits = name.substr(4, name.size() - 8);
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << name;
    EXPECT_LT(std::stoi(digits), 100000);
}

TEST_F(TempNames, UniqueNameSkipsNamesThatExist) {
    // The same seed gives the same draws: the first name is taken, so the second draw is used.
    setenv("TMPDIR", "/t", 1);
    Random_Seed(7);
    const std::string first = Take(Temp_UniqueName(""));
    // The file is placed in the save area under that name and not in a real /t, so that is where
    // the name has to be found as taken.
    Put(SaveFile(first), "taken");
    // Seeding again makes the first draw repeat the taken name. Without this the names would
    // probably differ by chance and the test would show nothing.
    Random_Seed(7);
    const std::string second = Take(Temp_UniqueName(""));
    EXPECT_NE(second, first);
}

}  // namespace
