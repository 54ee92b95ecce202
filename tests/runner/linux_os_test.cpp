// The Linux platform layer run for real: xdg-open with a recording BROWSER, lsb_release and
// stand-in commands through popen, a German locale built with localedef, machine-id files of the
// test's own, glob and iconv over a temporary bundle and save area, and the GL strings of Mesa.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builtins/file_builtins.h"
#include "builtins/platform_builtins.h"
#include "core/console.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/save_area.h"
#include "data/ds_map.h"
#include "input/io_state.h"
#include "input/io_x11.h"
#include "platform/linux_os.h"
#include "platform/linux_window.h"
#include "room/window_mapping.h"
#include "support/gl_context.h"
#include "support/test_support.h"

namespace {

using tessel_test::ReadFileText;
using tessel_test::TempDir;
using tessel_test::WriteFileText;

// The text is a static inside a function so that the console hook, a lambda without captures, can
// reach it. It outlives each test, which is why SetUp clears it.
std::string& Captured() {
    static std::string text;
    return text;
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // A null value removes the variable for the scope. The old value is copied into a string
    // because the pointer from getenv may not survive the setenv that follows.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // had_ keeps "was unset" apart from "was empty", so a variable that did not exist is removed
    // again and not left as an empty string.
    ~ScopedEnv() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

// The mode must include the execute bits, or the script could not be started as a program. The
// file lives in the given folder and goes away with it.
std::string WriteScript(const TempDir& dir, const std::string& name, const std::string& body) {
    std::string path = dir.File(name);
    WriteFileText(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

// Takes over a string allocated by the runtime: it is copied, then handed back to MemoryManager,
// so the caller's pointer is dead afterwards. Null reads as an empty string.
std::string TakeText(char* text) {
    std::string copy = text ? text : "";
    MemoryManager::Free(text);
    return copy;
}

class LinuxOsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Captured().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Captured() += text; };
    }
    // Tests point these globals at the c_str() of their own local strings, which are gone once the
    // test body returns. The defaults must be back before anything else reads them.
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        g_OpenURLProgram = "/usr/bin/xdg-open";
        g_OSVersionCommand = "lsb_release -r";
    }
    TempDir dir_;
};

// The opener runs in a grandchild left to init. Here the test process adopts orphans instead, so
// every process a call started is its child once the call has returned: it can wait for their
// ends and see that no other process was started.
class OpenURLTest : public LinuxOsTest {
protected:
    // Adoption of orphans is a setting of the whole process, so TearDown turns it off again for
    // the tests that follow.
    void SetUp() override {
        LinuxOsTest::SetUp();
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    void TearDown() override {
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        LinuxOsTest::TearDown();
    }

    // Waits for the end of the one process the last call started; its exit status.
    static int WaitForOpener(pid_t* pid = nullptr) {
        int status = 0;
        pid_t ended;
        // A signal can interrupt the wait before a child has ended. That shows as -1 with EINTR
        // and is retried; any other failure leaves the loop and fails the check below.
        while ((ended = waitpid(-1, &status, 0)) < 0 && errno == EINTR) {
        }
        EXPECT_GT(ended, 0) << "no process was started";
        if (pid) *pid = ended;
        // With the one process reaped, any child still present means that the call started more
        // than it should.
        EXPECT_TRUE(NoChildLeft());
        // Death by a signal is reported the way a shell does it, as 128 plus the signal number:
        // 137 for SIGKILL (9). It cannot be mistaken for the 0 or 127 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // True when this process has no child at all, running or ended; reaps nothing.
    static bool NoChildLeft() {
        siginfo_t info{};
        // With WNOHANG a running child makes the call return 0, and WNOWAIT leaves an ended one to
        // be reaped later. Only a process without children gets -1 and ECHILD.
        return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
    }
};

TEST_F(OpenURLTest, HandsTheAddressToXdgOpenAndLeavesNoChild) {
    const std::string out = dir_.File("opened");
    ScopedEnv browser("BROWSER",
                      WriteScript(dir_, "browser", "printf '%s' \"$1\" > '" + out + "'\n").c_str());
    // The "&" would end a command if the address went through a shell unquoted, so the recorded
    // text must match to the last character.
    const char* url = "https://example.com/play?level=2&score=9";
    EXPECT_TRUE(Platform_OpenURL(url));
    // The intermediate child has been waited for: what is left is xdg-open, which starts the browser.
    EXPECT_EQ(WaitForOpener(), 0);
    // Read only after the wait, because the script may not have written the file before then.
    EXPECT_EQ(ReadFileText(out), url);
}

TEST_F(OpenURLTest, StartsTheProgramWithTheAddressAsItsOnlyArgument) {
    const std::string out = dir_.File("args");
    // printf repeats its format for each argument, so the file holds the script's process id, its
    // argument count and its arguments, each followed by "|".
    const std::string program =
        WriteScript(dir_, "opener", "printf '%s|' \"$$\" \"$#\" \"$@\" > '" + out + "'\n");
    g_OpenURLProgram = program.c_str();
    struct Case {
        const char* url;
    } cases[] = {{"HTTP://EXAMPLE.COM/a b"}, {"mailto:band@example.com"}, {"Https://x.org/;rm -rf ~"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Platform_OpenURL(c.url)) << c.url;
        pid_t opener = 0;
        EXPECT_EQ(WaitForOpener(&opener), 0) << c.url;
        EXPECT_EQ(ReadFileText(out), std::to_string(opener) + "|1|" + c.url + "|") << c.url;
    }
}

TEST_F(OpenURLTest, RefusesEverythingButWebAndMailAddressesAndStartsNothing) {
    const std::string out = dir_.File("args");
    const std::string program = WriteScript(dir_, "opener", "printf '%s' \"$1\" > '" + out + "'\n");
    g_OpenURLProgram = program.c_str();
    // Local paths, an option, another scheme, a web scheme with one slash, an empty text and null.
    // The opener is valid here, so a refusal can only come from the check of the address.
    const char* refused[] = {"file:///etc/passwd",
                             "/usr/share/applications/x.desktop",
                             "--help",
                             "javascript:alert(1)",
                             "http:/missing-slash",
                             "",
                             nullptr};
    for (const char* url : refused) {
        Captured().clear();
        EXPECT_FALSE(Platform_OpenURL(url)) << (url ? url : "null");
        EXPECT_NE(Captured().find("url_open: refused"), std::string::npos) << (url ? url : "null");
        // A started opener would be a child now, running or ended.
        EXPECT_TRUE(NoChildLeft()) << (url ? url : "null");
    }
    struct stat info;
    // The script creates this file as soon as it runs, so its absence covers the whole list at
    // once.
    EXPECT_NE(stat(out.c_str(), &info), 0);
}

TEST_F(OpenURLTest, AMissingProgramIsAFailureOnTheDebugConsole) {
    // One program is given by path and the other is looked up on PATH; both must end in the same
    // message.
    for (const char* program : {"/nonexistent/opener", "no-such-opener-on-path"}) {
        SCOPED_TRACE(program);
        Captured().clear();
        g_OpenURLProgram = program;
        // The call returns false although a process was created, so the failure to run the program
        // has to travel back from that process to the caller.
        EXPECT_FALSE(Platform_OpenURL("https://example.com"));
        EXPECT_EQ(Captured(),
                  std::string("url_open: cannot start \"") + program + "\": No such file or directory\n");
        // The process that could not run the program ends at once.
        EXPECT_EQ(WaitForOpener(), 127);
    }
    // A file that is there but cannot be run is no opener either.
    const std::string plain = dir_.File("plain");
    // Written without the chmod that WriteScript does, so the file exists but has no execute bit,
    // and the error changes from "No such file" to "Permission denied".
    WriteFileText(plain, "not a program\n");
    g_OpenURLProgram = plain.c_str();
    Captured().clear();
    EXPECT_FALSE(Platform_OpenURL("https://example.com"));
    EXPECT_NE(Captured().find("Permission denied"), std::string::npos) << Captured();
    EXPECT_EQ(WaitForOpener(), 127);
}

TEST_F(LinuxOsTest, OSVersionReadsTheNumberOfTheLastLine) {
    struct Case {
        const char* output;
        double version;
    } cases[] = {
        {"Release:\t22.04\n", 22.04},
        {"No LSB modules are available.\nRelease:\t12\n", 12.0},
        {"Release:\t11.7", 11.7},
        {"", 0.0},
    };
    // cat plays the stored text back through the runtime's own command path. In the second case
    // the notice on the first line must be skipped and 12 taken from the last; a missing line feed
    // does no harm, and empty output gives 0.
    for (const Case& c : cases) {
        WriteFileText(dir_.File("output"), c.output);
        const std::string command = "cat '" + dir_.File("output") + "'";
        g_OSVersionCommand = command.c_str();
        EXPECT_DOUBLE_EQ(Platform_GetOSVersion(), c.version) << c.output;
    }
    // The shell still starts, but the command prints nothing, so this ends like the empty output
    // above.
    g_OSVersionCommand = "/nonexistent/lsb_release -r 2>/dev/null";
    EXPECT_EQ(Platform_GetOSVersion(), 0.0);
}

TEST_F(LinuxOsTest, OSVersionOfThisMachineComesFromLsbRelease) {
    // The -s form prints the bare number, which lets the test get the expected value without the
    // parsing it checks. lsb_release has to be installed, or the read below fails the test.
    FILE* pipe = popen("lsb_release -rs 2>/dev/null", "r");
    ASSERT_NE(pipe, nullptr);
    char line[64] = "";
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    EXPECT_DOUBLE_EQ(Platform_GetOSVersion(), std::strtod(line, nullptr));
}

// A German locale built once for the suite, found through LOCPATH.
class LocaleTest : public LinuxOsTest {
protected:
    static void SetUpTestSuite() {
        // The compiled locale is stored under its own name in this folder, because LOCPATH is
        // searched for a folder called like the locale.
        locales_ = new TempDir();
        const std::string command =
            "localedef -i de_DE -f ISO-8859-1 '" + locales_->File("de_DE.ISO-8859-1") + "' >/dev/null 2>&1";
        // The result is only stored here, and the test that needs the locale asserts it, so a
        // missing localedef shows as a plain failure there.
        built_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        delete locales_;
        locales_ = nullptr;
    }
    static TempDir* locales_;
    static bool built_;
};
TempDir* LocaleTest::locales_ = nullptr;
bool LocaleTest::built_ = false;

TEST_F(LocaleTest, LanguageIsTheStartOfTheLocaleNameAndTheProcessLocaleStays) {
    ASSERT_TRUE(built_);
    // With a null name setlocale only reports the current setting. The answer is copied because a
    // later call may overwrite its storage.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ScopedEnv path("LOCPATH", locales_->Path().c_str());
    // LC_ALL and the variables of single categories outrank LANG, so a value from the machine's
    // own environment could hide the one set below.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv numeric("LC_NUMERIC", nullptr);
    {
        ScopedEnv lang("LANG", "de_DE.ISO-8859-1");
        EXPECT_STREQ(Platform_GetLanguage(), "de");
        EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
        // Numbers keep their '.' after the question.
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", 1.5);
        // German writes a decimal comma. If the process locale had been switched, this would print
        // "1,50", and strtod would stop at the point and return 22.
        EXPECT_STREQ(text, "1.50");
        EXPECT_DOUBLE_EQ(std::strtod("22.04", nullptr), 22.04);
    }
    // Locales that name no language give the default.
    for (const char* none : {"C", "POSIX", "C.UTF-8"}) {
        ScopedEnv lang("LANG", none);
        EXPECT_STREQ(Platform_GetLanguage(), "en") << none;
    }
    EXPECT_STREQ(Platform_GetRegion(), "us");
}

TEST_F(LinuxOsTest, DeviceIdIsAKeyedHashOfTheFirstFileThatOpens) {
    const std::string with_lf = dir_.File("with-lf"), without_lf = dir_.File("without-lf");
    WriteFileText(with_lf, "abc\n");
    WriteFileText(without_lf, "abc");
    const std::string missing = dir_.File("missing");

    const char* first[] = {with_lf.c_str(), without_lf.c_str()};
    // Both files can be opened, so the result also shows that the order of the list decides and
    // the second file plays no part.
    const std::string id = TakeText(Platform_GetDeviceID(first, 2));
    // HMAC-SHA1 of "abc\n" under the runtime's key: the raw identifier never shows.
    EXPECT_EQ(id, "953fb7fd3d170572d8a6592fa58d11f0243c09f1");

    const char* fallback[] = {missing.c_str(), without_lf.c_str()};
    const std::string other = TakeText(Platform_GetDeviceID(fallback, 2));
    // 40 characters are the 20 bytes of a SHA-1 digest in hex. The missing first path is passed
    // over without an error.
    EXPECT_EQ(other.size(), 40u);
    EXPECT_NE(other, id) << "the line feed is part of the identifier";

    const char* none[] = {missing.c_str(), missing.c_str()};
    // When no file opens, the caller gets a fixed text instead of null, and it is still an
    // allocated string that must be freed.
    EXPECT_EQ(TakeText(Platform_GetDeviceID(none, 2)), "NOT YET SUPPORTED");
}

TEST_F(LinuxOsTest, DeviceIdReadsAtMost256Bytes) {
    const std::string longer = dir_.File("long"), exact = dir_.File("exact");
    // The tail starts at byte 257. Equal ids for both files show that nothing after the first 256
    // bytes enters the hash.
    WriteFileText(longer, std::string(256, 'f') + "tail that is ignored");
    WriteFileText(exact, std::string(256, 'f'));
    const char* a[] = {longer.c_str()};
    const char* b[] = {exact.c_str()};
    EXPECT_EQ(TakeText(Platform_GetDeviceID(a, 1)), TakeText(Platform_GetDeviceID(b, 1)));
    // This machine's identifier never reaches the caller as it is stored.
    const std::string machine = TakeText(Platform_GetDeviceID());
    // Both outcomes are allowed because the machine running the test may have no identifier file.
    EXPECT_TRUE(machine.size() == 40 || machine == "NOT YET SUPPORTED") << machine;
    EXPECT_EQ(ReadFileText("/etc/machine-id").find(machine), std::string::npos);
}

// A bundle folder and a save area of their own.
class FindFilesTest : public tessel_test::SaveAreaTest {
protected:
    // The bundle is found relative to the working directory, so the test moves into a folder of
    // its own. The old directory is kept so that TearDown can leave the folder before it is
    // deleted.
    void SetUp() override {
        SaveAreaTest::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd_ = cwd;
        ASSERT_EQ(chdir(work_.Path().c_str()), 0);
        mkdir("assets", 0755);
        Game_SetDisplayName("findgame");
        save_ = Platform_GetSavePrePend();
        // The tests append file names straight to save_. Were it empty, those files would land in
        // the working directory.
        ASSERT_FALSE(save_.empty());
    }
    void TearDown() override {
        Game_SetDisplayName("");
        EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
        SaveAreaTest::TearDown();
    }
    TempDir work_;
    std::string old_cwd_;
    std::string save_;
};

TEST_F(FindFilesTest, BundleMatchesComeFirstThenNewSaveAreaMatches) {
    WriteFileText("assets/b.txt", "x");
    WriteFileText("assets/a.dat", "x");
    WriteFileText(save_ + "b.txt", "x");
    WriteFileText(save_ + "c.txt", "x");
    FileFindList list;
    // The first pattern is for the bundle, the second for the save area. The bundle gives b.txt;
    // the save area matches b.txt and c.txt, but b.txt is already listed, so two names remain.
    // a.dat fits neither pattern.
    Platform_FindFiles(&list, "b*.txt", "*.txt");
    ASSERT_EQ(list.names.size(), 2u);
    EXPECT_EQ(list.names[0], "b.txt");
    EXPECT_EQ(list.names[1], "c.txt");

    FileFindList none;
    Platform_FindFiles(&none, "*.nothing", "*.nothing");
    EXPECT_TRUE(none.names.empty());
    // Patterns stay inside their folders.
    Platform_FindFiles(&none, "../*", "../../*");
    EXPECT_TRUE(none.names.empty());
}

TEST_F(FindFilesTest, WithoutASaveAreaOnlyTheBundleIsSearched) {
    WriteFileText("assets/a.txt", "x");
    // A trap in the working directory: if the missing save area were treated as an empty prefix,
    // "*.txt" would match this file.
    WriteFileText("stray.txt", "x");
    Game_SetDisplayName("");
    FileFindList list;
    Platform_FindFiles(&list, "*.txt", "*.txt");
    EXPECT_EQ(list.names, std::vector<std::string>{"a.txt"});
}

TEST_F(FindFilesTest, NamesAreConvertedFromTheLocaleCharacterSet) {
    // 0xE9 is "é" in ISO-8859-1. The same letter in UTF-8 is the two bytes C3 A9, which the
    // converted cases below expect.
    WriteFileText(save_ + "caf\xe9.txt", "x");
    struct Case {
        const char* lang;
        const char* name;
    } cases[] = {
        {"de_DE.ISO-8859-1", "caf\xc3\xa9.txt"},
        {"de_DE.ISO-8859-1@euro", "caf\xc3\xa9.txt"},
        {nullptr, "caf\xe9.txt"},              // UTF-8: an invalid sequence stays as it is
        {"xx_XX.NO-SUCH-SET", "caf\xe9.txt"},  // unknown character set likewise
    };
    // In the second case the "@euro" part must be cut off before the character set is looked up,
    // since it is not part of the set's name.
    for (const Case& c : cases) {
        ScopedEnv lang("LANG", c.lang);
        FileFindList list;
        Platform_FindFiles(&list, "*.txt", "*.txt");
        ASSERT_EQ(list.names.size(), 1u) << (c.lang ? c.lang : "unset");
        EXPECT_EQ(list.names[0], c.name) << (c.lang ? c.lang : "unset");
    }
}

TEST(FileFindSeamTest, AddNameSkipsDotsAndDuplicates) {
    FileFindList list;
    // The cast gives all elements one type; a bare nullptr in the list would not compile. Both dot
    // entries, the null and the second "a" are dropped, and the rest keep the order in which they
    // came.
    for (const char* name : {".", "..", "a", "b", "a", static_cast<const char*>(nullptr)})
        FileFind_AddName(&list, name);
    EXPECT_EQ(list.names, (std::vector<std::string>{"a", "b"}));
}

TEST_F(LinuxOsTest, FixedServicesAnswerTheirValues) {
    // The device size is global state, so it is saved here and put back right after the two size
    // checks.
    const int32_t width = DeviceWidth, height = DeviceHeight;
    DeviceWidth = 640;
    DeviceHeight = 360;
    EXPECT_EQ(Platform_GetWindowWidth(), 640.0);
    EXPECT_EQ(Platform_GetWindowHeight(), 360.0);
    DeviceWidth = width;
    DeviceHeight = height;
    EXPECT_EQ(Platform_GetFileAttributes("anything"), 0);
    EXPECT_EQ(Platform_GetDeviceType(), -1);
    EXPECT_EQ(Platform_GetOrientation(), 0);
    EXPECT_TRUE(Platform_IsNetworkConnected());
    EXPECT_EQ(Platform_GetCPUDetails(), 0);
    EXPECT_EQ(Platform_ShopLeaveRating(), 0.0);
    EXPECT_EQ(Platform_GetDPIX(), Platform_GetDPIX());
}

TEST_F(LinuxOsTest, DeviceMouseBuiltinsReadDeviceAndButtonAsNumbers) {
    IO_Init();
    IO_Update();
    // The right button (2) of device 0: held for a step, then let go.
    RValue args[2] = {RValue_Real(0.0), RValue_Real(2.0)};
    struct Case {
        BuiltinHandler handler;
        double held, released;
    } cases[] = {{F_DeviceMouseCheckButton, 1.0, 0.0},
                 {F_DeviceMouseCheckButtonPressed, 0.0, 0.0},
                 {F_DeviceMouseCheckButtonReleased, 0.0, 1.0}};
    // The first update after the press makes the button count as pressed, the second leaves it
    // merely held. That is why the held column expects 0 from the "pressed" handler.
    IO_X11ButtonDown(2);
    IO_Update();
    IO_Update();
    for (const Case& c : cases) {
        RValue result = RValue_Undefined();
        c.handler(result, nullptr, nullptr, 2, args);
        EXPECT_EQ(result.Kind(), kValueNumber);
        EXPECT_EQ(result.real, c.held);
    }
    // Device 0, button 1 is not held; read the other way round it would be device 1's "no button
    // held", which is 1.
    RValue other_order[2] = {RValue_Real(0.0), RValue_Real(1.0)};
    // Replaced by each handler call from here on, down to the position checks at the end.
    RValue result = RValue_Undefined();
    F_DeviceMouseCheckButton(result, nullptr, nullptr, 2, other_order);
    EXPECT_EQ(result.real, 0.0);
    // Only the first value matters: the position handlers further down get an argument count of 1
    // and read it as device 2.
    RValue swapped[2] = {RValue_Real(2.0), RValue_Real(0.0)};
    IO_X11ButtonUp(2);
    // A single update this time, because the release is reported for just that step. A second one
    // would clear it, as it did for the press.
    IO_Update();
    for (const Case& c : cases) {
        c.handler(result, nullptr, nullptr, 2, args);
        EXPECT_EQ(result.real, c.released);
    }
    IO_End();

    // The device's position in the room comes from the window and view mapping.
    IO_SetRawMouse(2, 20, 200);
    F_DeviceMouseX(result, nullptr, nullptr, 1, swapped);
    // Compared with the mapping function instead of a fixed number, so the check holds for
    // whatever window and view are set up.
    EXPECT_EQ(result.real, Window_GetMouseRoomX(2));
    F_DeviceMouseY(result, nullptr, nullptr, 1, swapped);
    EXPECT_EQ(result.real, Window_GetMouseRoomY(2));
    // The raw position is shared state, so device 2 goes back to the origin for later tests.
    IO_SetRawMouse(2, 0, 0);
}

TEST_F(LinuxOsTest, WindowHandleIsThePointerOfTheWindowIdAndOthersKeepThePresetResult) {
    RValue result = RValue_Undefined();
    F_WindowHandle(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.Kind(), kValuePtr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(result.ptr), Window_GetGameWindow());
    EXPECT_NE(Captured().find("Window is " + std::to_string(Window_GetGameWindow()) + "\n"),
              std::string::npos);
    for (BuiltinHandler handler :
         {F_WindowDevice, F_ClipboardHasText, F_ClipboardGetText, F_ClipboardSetText}) {
        // The 7 stands for whatever the caller had in the result. A handler that wrote anything,
        // even undefined, would change the kind or the value.
        RValue preset = RValue_Real(7.0);
        handler(preset, nullptr, nullptr, 0, nullptr);
        EXPECT_EQ(preset.Kind(), kValueNumber);
        EXPECT_EQ(preset.real, 7.0);
    }
}

TEST_F(LinuxOsTest, OSInfoMapHoldsTheDriverStrings) {
    TESSEL_REQUIRE_DISPLAY();
    // The context must exist before the map is filled and stay alive until the comparison, because
    // glGetString needs a current context in both places.
    tessel_test::GlContext context(8, 8);
    ASSERT_TRUE(context.Ok()) << context.Error();
    const int id = Platform_AddOSInfo();
    CDS_Map* map = DsMap_Get(id);
    ASSERT_NE(map, nullptr);
    struct Case {
        const char* key;
        GLenum name;
    } cases[] = {{"gl_vendor_string", GL_VENDOR},
                 {"gl_renderer_string", GL_RENDERER},
                 {"gl_version_string", GL_VERSION}};
    for (const Case& c : cases) {
        RValue key;
        RValue_InitString(&key, c.key);
        DsMapEntry* entry = map->Find(key);
        // The key was only needed for the search. The entry belongs to the map and stays usable
        // until DsMap_Destroy, so the map goes last.
        RValue_Free(&key);
        ASSERT_NE(entry, nullptr) << c.key;
        const char* expected = reinterpret_cast<const char*>(glGetString(c.name));
        ASSERT_NE(expected, nullptr);
        EXPECT_STREQ(RValue_StringText(&entry->value), expected) << c.key;
        // Rules out a match between two empty strings.
        EXPECT_GT(std::strlen(expected), 0u);
    }
    DsMap_Destroy(id);
}

}  // namespace
