/*
 * Checks how names given by a game turn into real paths, and how whole files are read, written,
 * replaced and deleted through them. Save names are placed under a prefix built from HOME and the
 * game's display name, bundle names under "assets/", and both mappings lower ASCII letters and
 * refuse names that climb out. The file calls go through the same mappings, so tests pass
 * mixed-case names and then look for the lower-case file on disk. The fixture gives each test its
 * own HOME and working directory and resets the unrestricted flag, while entries added to the
 * writable list stay for the whole run.
 */
#include "core/save_area.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/file_support.h"
#include "core/memory_manager.h"
#include "save_area_fixture.h"
#include "support/waiting.h"

namespace {

using tessel_test::ReadFileText;

// Bytes outside A to Z are left alone, so multi-byte UTF-8 characters stay whole. It builds
// expected names from temporary paths, which may contain capitals.
std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

class SaveAreaMapping : public tessel_test::GameFilesTest {
protected:
    static std::string SavePath(const char* name, int* result = nullptr) {
        // The buffer starts uninitialised and is returned as a string whatever the result, so the
        // mapping has to terminate it on refusal as well. Refused names come back as "" with -1.
        char out[LoadSave_PathBufferSize];
        const int r = LoadSave_GetSaveFilePath(out, name);
        if (result) *result = r;
        return out;
    }
    static std::string BundlePath(const char* name, int* result = nullptr) {
        char out[LoadSave_PathBufferSize];
        const int r = LoadSave_GetBundleFilePath(out, name);
        if (result) *result = r;
        return out;
    }
    // Unique per test, since the writable list lives for the whole run.
    std::string UniqueName(const std::string& leaf) const { return WorkDir() + "/" + leaf; }
};

TEST_F(SaveAreaMapping, PrefixIsBuiltCreatedLoggedAndKept) {
    // The permissions of a new folder depend on the process mask. With 002, a request for 0777
    // gives the 0775 checked below. The old mask is put back at once because it applies to the
    // whole process.
    const mode_t old_mask = umask(002);
    ::testing::internal::CaptureStdout();
    // Output is captured around this call because the line is logged when the prefix is first
    // built. The result is copied into a string, so the later comparison uses the text as it was
    // now.
    const std::string prefix = Platform_GetSavePrePend();
    const std::string log = ::testing::internal::GetCapturedStdout();
    umask(old_mask);

    EXPECT_EQ(prefix, Home() + "/.config/TestGame//");
    EXPECT_NE(log.find("SavePrePend " + prefix + " \n"), std::string::npos) << log;
    struct stat info;
    ASSERT_EQ(stat((Home() + "/.config/TestGame").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0775u);

    // Kept: another HOME later changes nothing.
    tessel_test::TempDir other;
    setenv("HOME", other.Path().c_str(), 1);
    EXPECT_EQ(Platform_GetSavePrePend(), prefix);
    EXPECT_STREQ(Platform_GetBundlePrefix(), "assets/");
}

TEST_F(SaveAreaMapping, EmptyPrefixIsNeverKept) {
    // Two ways to get no prefix: first a HOME without a game name, then a name without HOME.
    // Neither empty answer may be remembered, or the last call could not succeed.
    Game_SetDisplayName("");
    EXPECT_STREQ(Platform_GetSavePrePend(), "");
    unsetenv("HOME");
    Game_SetDisplayName("TestGame");
    EXPECT_STREQ(Platform_GetSavePrePend(), "");
    // The header arrives and HOME is back: the next call builds the real prefix.
    setenv("HOME", Home().c_str(), 1);
    EXPECT_EQ(Platform_GetSavePrePend(), Prefix());
}

TEST_F(SaveAreaMapping, SaveNames) {
    const std::string p = Prefix();
    struct Case {
        std::string name;
        std::string expected;
    };
    // A leading "assets/" or save prefix is taken off, backslashes become slashes, ASCII letters
    // are lowered and the prefix goes in front. An absolute name gets the same treatment, so
    // "/home/u/Other.png" ends up below the save folder after a run of slashes, which the file
    // system reads as one.
    const Case cases[] = {
        {"Save.INI", p + "save.ini"},
        {"assets/Save.INI", p + "save.ini"},
        {p + "Save.INI", p + "save.ini"},
        {"Slots\\Slot1\\Game.DAT", p + "slots/slot1/game.dat"},
        {"Été.TXT", p + "Été.txt"},                      // only ASCII letters are lowered
        {"/home/u/Other.png", p + "/home/u/other.png"},  // absolute names stay inside
        {"..hidden/a..b", p + "..hidden/a..b"},          // dots that are no parent component
    };
    for (const Case& c : cases) {
        int result = -2;
        EXPECT_EQ(SavePath(c.name.c_str(), &result), c.expected) << c.name;
        EXPECT_EQ(result, 0) << c.name;
    }
}

TEST_F(SaveAreaMapping, NamesThatWouldLeaveTheSaveAreaOrBundleAreRefused) {
    // As many characters as the buffer has bytes, so the name could not fit even without a prefix,
    // because the terminator needs one more.
    const std::string long_name(LoadSave_PathBufferSize, 'a');
    // A parent component is refused wherever it stands, with either kind of slash, and also when
    // it shows up only after "assets/" or the save prefix has been taken off.
    const std::string refused[] = {"../../.bashrc", "a/../../x",       "saves\\..\\..\\x", "..",
                                   "assets/../x",   Prefix() + "../x", long_name};
    for (const std::string& name : refused) {
        int result = 0;
        EXPECT_EQ(SavePath(name.c_str(), &result), "") << name;
        EXPECT_EQ(result, -1) << name;
        EXPECT_EQ(BundlePath(name.c_str(), &result), "") << name;
        EXPECT_EQ(result, -1) << name;
        // The refusal must also reach the calls built on the mapping: nothing is written and
        // nothing is read.
        EXPECT_FALSE(LoadSave_WriteFile(name.c_str(), "x", 1)) << name;
        EXPECT_EQ(LoadSave_ReadSaveFile(name.c_str(), nullptr), nullptr) << name;
    }
    // From HOME/.config/TestGame, the first refused name would climb two folders and land exactly
    // here.
    EXPECT_FALSE(std::filesystem::exists(Home() + "/.bashrc"));
    int result = 0;
    EXPECT_EQ(SavePath(nullptr, &result), "");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(BundlePath(nullptr, &result), "");
    EXPECT_EQ(result, -1);
}

TEST_F(SaveAreaMapping, WritablePathsAndTheUnrestrictedFlagUseNamesUnchanged) {
    const std::string picked = UniqueName("Export.PNG");
    // A listed path comes back as given, capitals included. Its neighbour in the same folder is
    // not on the list, so it is lowered and put under the save prefix.
    LoadSave_PathListAdd(&g_WritablePaths, picked.c_str(), false);
    EXPECT_EQ(SavePath(picked.c_str()), picked);
    const std::string other = UniqueName("Other.png");
    EXPECT_EQ(SavePath(other.c_str()), Prefix() + AsciiLower(other));

    UnrestrictedFileAccess = true;
    // Backslashes are still turned into slashes in this mode, but case is kept and parent
    // components pass.
    EXPECT_EQ(SavePath("Dir\\..\\Up.TXT"), "Dir/../Up.TXT");
    EXPECT_EQ(SavePath("Save.INI"), "Save.INI");
    EXPECT_EQ(SavePath((Prefix() + "Save.INI").c_str()), Prefix() + "save.ini");  // still mapped
}

TEST_F(SaveAreaMapping, WithoutHomeNamesAreRelativeToTheCurrentDirectory) {
    unsetenv("HOME");
    Game_SetDisplayName("TestGame");
    const std::string picked = UniqueName("Export.PNG");
    LoadSave_PathListAdd(&g_WritablePaths, picked.c_str(), false);
    // With an empty prefix, what remains is the lowered name by itself, which the system resolves
    // against the current directory.
    EXPECT_EQ(SavePath("Save.INI"), "save.ini");
    EXPECT_EQ(SavePath("assets/Save.INI"), "save.ini");
    // The writable list gives no exemption without a prefix: the listed path is lowered like any
    // other name.
    EXPECT_EQ(SavePath(picked.c_str()), AsciiLower(picked));
    int result = 0;
    EXPECT_EQ(SavePath("../x", &result), "");
    EXPECT_EQ(result, -1);

    // The fixture has changed into WorkDir, so the relative result lands there, and the missing
    // folder is created under its lowered name.
    ASSERT_TRUE(LoadSave_WriteFile("Dir/Save.INI", "k=v", 3));
    EXPECT_EQ(ReadFileText(WorkDir() + "/dir/save.ini"), "k=v");
}

TEST_F(SaveAreaMapping, BundleNames) {
    EXPECT_EQ(BundlePath("data\\levels\\One.txt"), "assets/data/levels/one.txt");
    EXPECT_EQ(BundlePath("assets/Splash.PNG"), "assets/splash.png");
    // The leading slash is kept after "assets/", so an absolute name still stays inside the
    // bundle.
    EXPECT_EQ(BundlePath("/abs/A.txt"), "assets//abs/a.txt");
}

TEST(PathList, ExactAndPrefixEntries) {
    // A list of the test's own, separate from g_WritablePaths. A null head is a valid empty list
    // that matches nothing.
    PathListEntry* list = nullptr;
    EXPECT_FALSE(LoadSave_PathListMatch(list, "/a"));
    LoadSave_PathListAdd(&list, "/home/u/pic.png", false);
    LoadSave_PathListAdd(&list, "/tmp/Ü/", true);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->prefix);  // pushed at the head
    EXPECT_STREQ(list->path, "/tmp/Ü/");

    EXPECT_TRUE(LoadSave_PathListMatch(list, "/home/u/pic.png"));
    EXPECT_FALSE(LoadSave_PathListMatch(list, "/home/u/pic.png.bak"));  // exact means exact
    EXPECT_TRUE(LoadSave_PathListMatch(list, "/tmp/Ü/x/y"));
    EXPECT_TRUE(LoadSave_PathListMatch(list, "/tmp/Ü/"));
    // The stored prefix ends in a slash, so the folder name without one is too short to match.
    EXPECT_FALSE(LoadSave_PathListMatch(list, "/tmp/Ü"));
    EXPECT_FALSE(LoadSave_PathListMatch(list, "/tmp/U/x"));
    EXPECT_FALSE(LoadSave_PathListMatch(list, nullptr));

    EXPECT_TRUE(LoadSave_PathListMatchPrefix(list, "/tmp/Ü/z"));
    // This lookup considers prefix entries only, so the exact entry is not found even though the
    // text is identical.
    EXPECT_FALSE(LoadSave_PathListMatchPrefix(list, "/home/u/pic.png"));

    while (list) {
        // Read before the entry is freed. The path and the entry are separate blocks, so both are
        // given back.
        PathListEntry* next = list->next;
        MemoryManager::Free(list->path);
        MemoryManager::Free(list);
        list = next;
    }
}

class WholeFiles : public tessel_test::GameFilesTest {};

TEST_F(WholeFiles, ReadGivesTheBytesAndAZeroByte) {
    // The explicit length keeps the zero in the middle, where a plain literal would end after
    // "ab".
    Put(SaveFile("notes.txt"), std::string("ab\0c", 4));
    size_t size = 99;
    char* block = LoadSave_ReadSaveFile("Notes.TXT", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 4u);
    // Five bytes are compared: the four from the file and the terminator added behind them, which
    // the reported size does not count.
    EXPECT_EQ(std::string(block, 5), std::string("ab\0c\0", 5));
    MemoryManager::Free(block);

    Put(SaveFile("empty.dat"), "");
    block = LoadSave_ReadSaveFile("empty.dat", &size);
    // An empty file gives a block holding just the zero byte, while a missing one gives null. Both
    // report size 0, so the pointer tells them apart.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(block[0], '\0');
    MemoryManager::Free(block);

    size = 99;
    EXPECT_EQ(LoadSave_ReadSaveFile("missing.txt", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(LoadSave_ReadFile(nullptr, &size), nullptr);
    // A directory opens but is no file.
    std::filesystem::create_directories(SaveFile("folder"));
    EXPECT_EQ(LoadSave_ReadSaveFile("folder", &size), nullptr);
}

// A file that shrinks while it is read: another thread cuts it to its first line as soon as the
// reader has opened it, so the read can find fewer bytes than the size it was told. Where the cut
// lands is the scheduler's choice, so the test reads until a read comes up short, and checks every
// read on the way.
TEST_F(WholeFiles, ShortReadReportsWhatWasRead) {
    const std::string path = SaveFile("shrinking.dat");
    Put(path, "");
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The watch is added after the test's own open above, so the events it delivers come from the
    // reader.
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
    const std::string kept = "first line\n";
    // 8 MiB takes long enough to read for a cut to land in the middle. The first 11 bytes are the
    // line that every cut keeps.
    std::string full(8 << 20, 'x');
    full.replace(0, kept.size(), kept);

    std::atomic<bool> done{false};
    std::atomic<int> cuts{0};
    std::thread cutter([&] {
        char events[4096];
        while (!done) {
            pollfd ready{watch, POLLIN, 0};
            // The 10 ms limit lets the loop notice done when no event comes. Reading the events
            // clears them, so one open does not cause cuts without end.
            if (poll(&ready, 1, 10) <= 0 || read(watch, events, sizeof events) <= 0) continue;
            if (ftruncate(fd, static_cast<off_t>(kept.size())) == 0) ++cuts;
        }
    });
    int reads = 0;
    bool came_up_short = false;
    EXPECT_TRUE(tessel_test::WaitUntil([&] {
        ++reads;
        // Each attempt writes the full file again through the open descriptor, since the last cut
        // left 11 bytes. If that write falls short, the attempt is given up and repeated.
        if (pwrite(fd, full.data(), full.size(), 0) != static_cast<ssize_t>(full.size())) return false;
        // Sampled before the read opens the file, so the cut caused by that open is certain to
        // raise the count above it.
        const int cuts_before = cuts;
        ::testing::internal::CaptureStdout();
        size_t size = 0;
        char* block = LoadSave_ReadFile(path.c_str(), &size);
        const std::string out = ::testing::internal::GetCapturedStdout();
        // This read's cut is made before the next read's file is written.
        EXPECT_TRUE(tessel_test::WaitUntil([&] { return cuts > cuts_before; }));
        if (!block) {
            ADD_FAILURE() << "read " << reads << " gave nothing";
            return true;
        }
        // The block holds the size the file had when it was measured, and a zero byte.
        const int block_size = MemoryManager::GetBlockSize(block);
        // The block is one byte larger than the measured size. A cut before measuring gives 11 and
        // 11, which is not short; a cut during the read gives 8388608 told and fewer found.
        const size_t told = block_size > 0 ? static_cast<size_t>(block_size) - 1 : size;
        const bool short_read = size < told;
        EXPECT_EQ(out.find("read underflow detected") != std::string::npos, short_read) << "read " << reads;
        // The cut keeps the first line; what the read found past it depends on when the cut came.
        EXPECT_EQ(std::string(block, std::min(size, kept.size())), kept.substr(0, size)) << "read " << reads;
        if (short_read) {
            EXPECT_GT(size, 0u);
            EXPECT_LE(std::strlen(block), size);
            // Whatever was not read reads as zero, up to the end of the block.
            EXPECT_EQ(std::count(block + size, block + told + 1, '\0'),
                      static_cast<ptrdiff_t>(told + 1 - size));
            came_up_short = true;
        }
        MemoryManager::Free(block);
        // Also stops at the first failed check, so a broken read is not repeated over and over.
        return came_up_short || ::testing::Test::HasFailure();
    })) << "no read came up short in "
        << reads << " reads";
    // Must be set before the join, or the thread would loop forever. The descriptors are closed
    // after the join because the thread uses both.
    done = true;
    cutter.join();
    close(watch);
    close(fd);
    EXPECT_TRUE(came_up_short);
}

TEST_F(WholeFiles, ExistsDeleteAndBothPlaces) {
    Put(BundleFile("shipped.txt"), "b");
    Put(SaveFile("saved.txt"), "s");
    // Each file exists in one place only, so every lookup has one name it must find and one it
    // must not.
    EXPECT_TRUE(LoadSave_BundleFileExists("Shipped.txt"));
    EXPECT_FALSE(LoadSave_SaveFileExists("Shipped.txt"));
    EXPECT_TRUE(LoadSave_SaveFileExists("SAVED.txt"));
    EXPECT_FALSE(LoadSave_BundleFileExists("saved.txt"));
    EXPECT_TRUE(File_ExistsAnywhere("shipped.txt"));
    EXPECT_TRUE(File_ExistsAnywhere("saved.txt"));
    EXPECT_FALSE(File_ExistsAnywhere("neither.txt"));

    size_t size = 0;
    char* block = LoadSave_ReadBundleFile("assets/SHIPPED.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "b");
    MemoryManager::Free(block);

    EXPECT_TRUE(LoadSave_DeleteFile("Saved.txt"));
    EXPECT_FALSE(LoadSave_SaveFileExists("saved.txt"));
    EXPECT_FALSE(LoadSave_DeleteFile("saved.txt"));
    EXPECT_FALSE(LoadSave_DeleteFile("shipped.txt"));  // the bundle is never touched
    EXPECT_TRUE(std::filesystem::exists(BundleFile("shipped.txt")));
}

TEST_F(WholeFiles, WriteCreatesParentsAndReplacesTheWholeFile) {
    ASSERT_TRUE(LoadSave_WriteFile("Saves/Slot1/Game.dat", "first version", 13));
    EXPECT_EQ(ReadFileText(SaveFile("saves/slot1/game.dat")), "first version");
    // The new text is shorter than the old, so any tail of "first version" left behind would show.
    ASSERT_TRUE(LoadSave_WriteFile("saves/slot1/game.dat", "v2", 2));
    EXPECT_EQ(ReadFileText(SaveFile("saves/slot1/game.dat")), "v2");
    // Null data is accepted with size 0, and refused below with size 1.
    ASSERT_TRUE(LoadSave_WriteFile("empty.dat", nullptr, 0));
    EXPECT_EQ(ReadFileText(SaveFile("empty.dat")), "");
    EXPECT_FALSE(LoadSave_WriteFile(nullptr, "x", 1));
    EXPECT_FALSE(LoadSave_WriteFile("x.dat", nullptr, 1));
    // Nothing but the files themselves is left behind.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(SaveFile("saves/slot1")))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"game.dat"});
}

TEST_F(WholeFiles, AFailedWriteLeavesTheOldFileAndReportsFailure) {
    const std::string old_text = "hiscore=1200\n";
    Put(SaveFile("hiscore.dat"), old_text);
    const std::string big(1 << 20, 'x');
    // The limit is lowered in a child process because an ordinary process cannot raise its hard
    // limit again, and later tests need to write larger files.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file-size limit makes the write fail for real once 4096 bytes are written.
        std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, writing past the limit returns an error instead of killing the
        // child, so the failure path really runs.
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = LoadSave_WriteFile("hiscore.dat", big.data(), big.size());
        // Leaves without running destructors or the test framework's exit work, which belong to
        // the parent. Status 0 means the write reported failure, as wanted.
        _exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
    EXPECT_EQ(ReadFileText(SaveFile("hiscore.dat")), old_text);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(SaveArea("TestGame")))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"hiscore.dat"});
}

TEST_F(WholeFiles, AReplacedFileKeepsItsPermissions) {
    Put(SaveFile("save.ini"), "a");
    // Stricter than a new file would normally get, so a replacement that did not carry the old
    // mode over would show.
    ASSERT_EQ(chmod(SaveFile("save.ini").c_str(), 0600), 0);
    ASSERT_TRUE(LoadSave_WriteFile("save.ini", "b", 1));
    struct stat info;
    ASSERT_EQ(stat(SaveFile("save.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
