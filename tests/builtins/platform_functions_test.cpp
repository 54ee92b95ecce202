// The platform family through the built-in table: constants, URLs with a recording opener, hashes
// and Base64 over real save-area and bundle files, the GUI layer, virtual keys, the pause event
// and the other platforms' stub names.
#include "builtins/platform_functions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtin_test_values.h"
#include "builtins/platform_stubs.h"
#include "core/console.h"
#include "core/error_checking.h"
#include "core/hooks.h"
#include "core/ref_array.h"
#include "core/save_area.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "gfx/surface.h"
#include "input/io_state.h"
#include "net/async_load.h"
#include "platform/linux_os.h"
#include "room/room_draw.h"
#include "support/script_error_catch.h"
#include "support/test_support.h"
#include "support/waiting.h"

namespace {

using tessel_test::ReadFileText;
using tessel_test::TempDir;
using tessel_test::WriteFileText;

// Calls platform built-ins by name and checks the returned value, the script error or the console
// text gathered in this string. SetUp moves into a temporary folder whose assets folder stands for
// the bundle, takes the save area's path and registers the family, so a test can put a file in
// either place. A few functions are also called directly where a script has no way in, such as
// pause registration and cloud completion. Input, GUI and pause state are global, so the order of
// calls within a test matters and TearDown resets what the fixture owns.
std::string g_console;

// Gives each test its own working folder, save area and freshly filled table. save_ is used as a
// plain prefix, so file names are appended to it without a separator.
class PlatformFunctionsTest : public tessel_test::SaveAreaTest {
protected:
    void SetUp() override {
        SaveAreaTest::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd_ = cwd;
        ASSERT_EQ(chdir(work_.Path().c_str()), 0);
        mkdir("assets", 0755);
        // The display name is set before the save path is read, so save_ is the path in force
        // while the test runs.
        Game_SetDisplayName("platformgame");
        save_ = Platform_GetSavePrePend();
        g_console.clear();
        // Appends instead of replacing, so several writes made by one call read as one text. A
        // test that checks the output of a single call clears the string first.
        g_DebuggerConsoleOutput = [](const char* text) { g_console += text; };
        // The order of these two calls fixes the ids that the last test checks: the family's own
        // names start at 0 and the Win8 names come after the first step.
        InitHobbFunctions();
        InitWin8Functions();
        // Cleared a second time so that text printed during registration cannot reach a test's
        // first comparison.
        g_console.clear();
    }
    void TearDown() override {
        Builtin_ClearTable();
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        // One test points this at the buffer of a local string, which is gone by now, so the
        // pointer must be replaced before anything else opens a URL.
        g_OpenURLProgram = "/usr/bin/xdg-open";
        PauseEvent_Reset();
        g_GuiSettings = GuiSettings{};
        Game_SetDisplayName("");
        // Leaves the temporary folder while it still exists; work_ is destroyed after TearDown has
        // returned.
        EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
        SaveAreaTest::TearDown();
    }

    // Runs a table of calls with non-fatal checks, so one wrong answer does not hide the rows
    // after it. The message names the function and both values, because the rows share one source
    // line.
    static void ExpectCalls(const std::vector<CallCase>& cases) {
        for (const CallCase& c : cases) {
            const V got = CallArgs(c.name, c.args);
            EXPECT_TRUE(SameValue(got, c.expected)) << c.name << " gave " << ::testing::PrintToString(got)
                                                    << ", expected " << ::testing::PrintToString(c.expected);
        }
    }

    TempDir work_;
    std::string old_cwd_;
    std::string save_;
};

TEST_F(PlatformFunctionsTest, PlatformQueriesAnswerThisPlatformsConstants) {
    EXPECT_EQ(Hobb_GetPlatform(), 6);
    EXPECT_EQ(OS_GetPlatformType(), 6.0);
    // Mouse devices 10 and -1 do not exist, and the two groups of functions answer differently:
    // the raw position gives 0, while the GUI position gives undefined.
    ExpectCalls({
        {"Hobb_GetPlatform", {}, 6},
        {"Hobb_GetDevice", {}, -1},
        {"Hobb_GetCPUDetails", {}, 0},
        {"os_get_region", {}, "us"},
        {"os_get_config", {}, "Default"},
        {"Hobb_GetConfig", {}, "Default"},
        {"window_has_focus", {}, 1},
        {"code_is_compiled", {}, 1},
        {"url_get_domain", {0}, "localhost"},
        {"display_get_dpi_x", {}, 96},
        {"display_get_dpi_y", {}, 96},
        {"video_status", {3}, 0},
        {"os_request_permission", {"camera"}, 0},
        {"os_is_network_connected", {}, 1},
        {"device_get_tilt_x", {}, 0},
        {"device_is_keypad_open", {}, 0},
        {"extension_stubfunc_real", {}, 0},
        {"extension_stubfunc_string", {}, ""},
        {"device_mouse_raw_x", {10}, 0},
        {"device_mouse_raw_y", {-1}, 0},
        {"device_mouse_x_to_gui", {10}, V::Undefined()},
        {"device_mouse_y_to_gui", {-1}, V::Undefined()},
    });
    // The timer moves between runs, so only its sign can be checked.
    EXPECT_GE(Call("get_timer").Real(), 0.0);
}

TEST_F(PlatformFunctionsTest, OsInfoIsAMapWithTheGlStringsTheHashedDeviceIdAndIs64bit) {
    const V id = Call("os_get_info");
    ASSERT_TRUE(id.IsNumber());
    // The lock is held for as long as the raw map pointer and the entries found through it are in
    // use.
    DsLockScope lock;
    CDS_Map* map = DsMap_Get(static_cast<int>(id.Real()));
    ASSERT_NE(map, nullptr);
    // The key is a temporary string value and is freed before the return. The returned entry
    // belongs to the map, not to the key, so it stays usable.
    auto find = [map](const char* key) {
        RValue name;
        RValue_InitString(&name, key);
        const DsMapEntry* entry = map->Find(name);
        RValue_Free(&name);
        return entry;
    };
    for (const char* key : {"gl_vendor_string", "gl_renderer_string", "gl_version_string"}) {
        ASSERT_NE(find(key), nullptr) << key;
        EXPECT_EQ(find(key)->value.Kind(), kValueString) << key;
    }
    ASSERT_NE(find("is64bit"), nullptr);
    EXPECT_EQ(find("is64bit")->value.real, 1.0);
    // The device id is optional, so its absence is accepted. When present it must be 40 lower-case
    // hex digits, the length of a SHA-1 digest, and must not appear in the system's own identifier
    // file.
    if (const DsMapEntry* udid = find("udid")) {
        const std::string text = RValue_StringText(&udid->value);
        EXPECT_EQ(text.size(), 40u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(ReadFileText("/etc/machine-id").find(text), std::string::npos)
            << "never the raw identifier";
    }
    // os_get_info hands a new map to its caller, so the test destroys it as a script would have
    // to.
    DsMap_Destroy(static_cast<int>(id.Real()));
}

TEST_F(PlatformFunctionsTest, HashesGiveTheStandardDigestsInLowerCaseHex) {
    // The unicode variants hash two-byte units, low byte first and without a terminator, so "abc"
    // is six bytes and the empty text gives the same digest as the utf8 variant. U+1F600 is split
    // into 0xF600 and 0x0001, which are not the surrogate pair UTF-16 would use, so its digest
    // differs from one made over real UTF-16 text.
    ExpectCalls({
        {"md5_string_utf8", {""}, "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5_string_utf8", {"a"}, "0cc175b9c0f1b6a831c399e269772661"},
        {"md5_string_utf8", {"abc"}, "900150983cd24fb0d6963f7d28e17f72"},
        {"md5_string_utf8", {"message digest"}, "f96b697d7cb7938d525a2f31aaf161d0"},
        {"sha1_string_utf8", {""}, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"sha1_string_utf8", {"abc"}, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1_string_utf8",
         {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"},
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        // 61 00 62 00 63 00
        {"md5_string_unicode", {"abc"}, "ce1473cf80c6b3fda8e3dfc006adc315"},
        {"sha1_string_unicode", {"abc"}, "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        // U+00E9 is one unit, E9 00
        {"sha1_string_unicode", {"\xC3\xA9"}, "29cb44b6fba6968e58a7088a126fedc445f76645"},
        // U+1F600 is two units, its low 16 bits first: 41 00 00 F6 01 00
        {"md5_string_unicode", {"A\xF0\x9F\x98\x80"}, "d40909c7bfa7150b45e2f25435b1bb81"},
        {"md5_string_unicode", {""}, "d41d8cd98f00b204e9800998ecf8427e"},
    });
}

TEST_F(PlatformFunctionsTest, FileHashesReadTheSaveAreaThenTheBundleAndGiveNothingForAMissingFile) {
    WriteFileText(save_ + "saved.txt", "file body");
    std::string bundle;
    // 500 times 11 characters is 5500 bytes: two full blocks of 2048 and a last one of 1404. This
    // covers both the loop over blocks and a partial end.
    for (int i = 0; i < 500; ++i) bundle += "bundle body";  // more than one 2048-byte block
    WriteFileText("assets/bundled.txt", bundle);
    // The two copies of both.txt differ, and the save copy has the same body as saved.txt. The
    // digest therefore tells which copy was read: it must equal that of saved.txt.
    WriteFileText("assets/both.txt", "bundle copy");
    WriteFileText(save_ + "both.txt", "file body");
    ExpectCalls({
        {"md5_file", {"saved.txt"}, "c63eceea886927f78a294d09eadfd64c"},
        {"sha1_file", {"saved.txt"}, "26cab9eb8b2b4f54d2354e549615fb0dcb5403c7"},
        {"md5_file", {"bundled.txt"}, "39b2a75712e56a425ff559913d84a6d4"},
        {"md5_file", {"both.txt"}, "c63eceea886927f78a294d09eadfd64c"},
        {"md5_file", {"missing.txt"}, ""},
        {"sha1_file", {"missing.txt"}, ""},
    });
    // A folder of that name opens but cannot be read: no digest of nothing.
    mkdir((save_ + "folder").c_str(), 0755);
    // The digest of zero bytes would be d41d8cd9..., a plausible but wrong answer, so a failed
    // read has to give an empty string just as a missing file does.
    EXPECT_EQ(Call("md5_file", {"folder"}).Text(), "");
}

TEST_F(PlatformFunctionsTest, Base64RoundTripsAndDecodingStopsAtTheFirstForeignCharacter) {
    // The lengths 0 to 3 cover each padding case: "a" needs two padding characters, "ab" one and
    // "abc" none. The last text adds bytes above 127.
    for (const char* text : {"", "a", "ab", "abc", "Vespertune at 130 bpm", "\xE2\x82\xAC and more"}) {
        const V encoded = Call("base64_encode", {text});
        EXPECT_EQ(Call("base64_decode", {encoded}).Text(), text) << text;
    }
    // "QUJD" is "ABC" and "REVG" would be "DEF", so a result of "ABC" shows that decoding ended at
    // the foreign character and did not skip it. A space counts as foreign, and padding ends the
    // text too: "QQ==QUJD" gives just "A".
    ExpectCalls({
        {"base64_encode", {"abc"}, "YWJj"},
        {"base64_encode", {"ab"}, "YWI="},
        {"base64_decode", {"QUJD!REVG"}, "ABC"},
        {"base64_decode", {"QUJD REVG"}, "ABC"},
        {"base64_decode", {"QQ==QUJD"}, "A"},
        {"base64_decode", {"!"}, ""},
    });
}

TEST_F(PlatformFunctionsTest, UrlOpenChecksItsArgumentsAndRefusesWhatNeedsNoOpener) {
    const std::string missing =
        "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
        "included "
        "file.";
    // No recording opener is installed in this test, so each row has to be refused before any
    // program is started. A single letter before the colon is read as a drive, the file scheme is
    // matched in any case, and a line break or space rules out an otherwise well-formed address.
    // Text with a leading dash is refused because an opener could take it for an option.
    struct Case {
        const char* name;
        std::vector<V> args;
        std::string error;
    } cases[] = {
        {"url_open", {}, "Illegal argument count"},
        {"url_open", {"http://a", "b"}, "Illegal argument count"},
        {"url_open_ext", {}, "Illegal argument count"},
        {"url_open", {5}, "Illegal argument type"},
        {"url_open", {"no-such-file.txt"}, missing},
        {"url_open", {"C:\\games\\x.txt"}, missing},  // a drive letter: a file name
        {"url_open", {"FILE:/x"}, "file URI protocol not support."},
        {"url_open", {"file:///etc/passwd"}, "file URI protocol not support."},
        {"url_open", {"-help"}, missing},
        {"url_open", {"--browser=x:y"}, missing},
        {"url_open", {"http://a\nb"}, missing},
        {"url_open", {"ht tp://x"}, missing},
        {"url_open", {"a;b://x"}, missing},
        {"url_open", {":x"}, missing},
        {"url_open_full", {"FiLe:/a", 1, 2}, "file URI protocol not support."},
    };
    for (const Case& c : cases) {
        // ScriptErrorOf turns the raised error into text, so the rows can run in one loop and a
        // call that raises nothing shows up as an empty string.
        const std::string error = ScriptErrorOf([&] { CallArgs(c.name, c.args); });
        EXPECT_EQ(error, c.error) << c.name << " " << (c.args.empty() ? "" : c.args[0].Text());
    }
}

TEST_F(PlatformFunctionsTest, UrlOpenHandsAWebAddressToTheOpenerAndAFileUrlIsRefusedByIt) {
    const std::string out = work_.File("args");
    const std::string program = work_.File("opener");
    // The script writes its argument count and then each argument, all followed by a bar. It
    // writes to a temporary name and renames it, so the file the test waits for is complete as
    // soon as it exists.
    WriteFileText(program, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + out + ".tmp'\nmv '" + out +
                               ".tmp' '" + out + "'\n");
    chmod(program.c_str(), 0755);
    // Keeps a pointer into program, which therefore has to live until the last call that may start
    // the opener.
    g_OpenURLProgram = program.c_str();
    const char* url = "https://example.com/score?a=1&b=2";
    EXPECT_EQ(Call("url_open", {url}).Real(), 0.0);
    // The opener runs as a separate process and url_open does not wait for it, so the test has to
    // poll for the result.
    ASSERT_TRUE(tessel_test::WaitUntil([&] { return access(out.c_str(), F_OK) == 0; }));
    // The leading "1" proves that the whole address arrived as one argument; a shell would have
    // split it at the "&".
    EXPECT_EQ(ReadFileText(out), std::string("1|") + url + "|");

    // A saved file becomes a file URL, which the opener never receives.
    WriteFileText(save_ + "notes.txt", "x");
    g_console.clear();
    // The refusal is a console message and not a script error, and the call still returns 0. The
    // message holds the full file URL, which shows how the saved file's name was turned into an
    // address.
    EXPECT_EQ(Call("url_open", {"notes.txt"}).Real(), 0.0);
    EXPECT_NE(g_console.find("url_open: refused \"file://" + save_ + "notes.txt\""), std::string::npos)
        << g_console;

    // A path that does not fit the URL's 1024 bytes is refused whole, never cut.
    std::string deep;
    for (int i = 0; i < 5; ++i) {
        deep += std::string(200, 'd' + i) + "/";
        mkdir((save_ + deep).c_str(), 0755);
    }
    WriteFileText(save_ + deep + "far.txt", "x");
    g_console.clear();
    EXPECT_EQ(Call("url_open", {deep + "far.txt"}).Real(), 0.0);
    EXPECT_NE(g_console.find("is too long"), std::string::npos) << g_console;
    // A shortened URL would have been passed on and refused there, leaving this message; its
    // absence shows that the length check came first.
    EXPECT_EQ(g_console.find("url_open: refused"), std::string::npos) << "nothing reached the opener";
}

TEST_F(PlatformFunctionsTest, GuiSizeAndMaximiseAndTheWindowToGuiMapping) {
    // While no GUI size is set, the application's size is the answer, so these two values decide
    // the first result and the ones after maximising.
    g_ApplicationWidth = 640;
    g_ApplicationHeight = 360;
    EXPECT_EQ(Call("display_get_gui_width").Real(), 640);
    EXPECT_EQ(Call("display_set_gui_size", {320, 240}).Real(), 0);
    EXPECT_EQ(Call("display_get_gui_width").Real(), 320);
    EXPECT_EQ(Call("display_get_gui_height").Real(), 240);
    EXPECT_FALSE(g_GuiSettings.maximise);

    // Maximising drops the 320 by 240 set above, and the size follows the application again.
    // Without arguments the scale is 1 and the offsets hold a marker, which is different from an
    // offset of 0.
    Call("display_set_gui_maximise");
    EXPECT_EQ(Call("display_get_gui_width").Real(), 640);
    EXPECT_EQ(Call("display_get_gui_height").Real(), 360);
    EXPECT_TRUE(g_GuiSettings.maximise);
    EXPECT_EQ(g_GuiSettings.scaleX, 1.0f);
    EXPECT_EQ(g_GuiSettings.offsetX, kGuiOffsetNotGiven);
    // The other spelling is registered as well. Two arguments set the scales and leave the offsets
    // marked as not given; all four are needed to set both.
    Call("display_set_gui_maximize", {2, 3});
    EXPECT_EQ(g_GuiSettings.scaleX, 2.0f);
    EXPECT_EQ(g_GuiSettings.scaleY, 3.0f);
    EXPECT_EQ(g_GuiSettings.offsetY, kGuiOffsetNotGiven);
    CallArgs("display_set_gui_maximise", {2, 3, 10, 20});
    EXPECT_EQ(g_GuiSettings.offsetX, 10.0);
    EXPECT_EQ(g_GuiSettings.offsetY, 20.0);

    const Matrix4x4 saved = g_GuiInverseMatrix;
    // The mapping is x * row 0 + y * row 1 + row 3. For the point (10, 4) that gives 5 + 8 + 7 =
    // 20 and 2.5 + 12 - 1 = 13.5. The 100s sit in cells that must not count, so using one of them
    // would give a clearly wrong result.
    Matrix4x4 m{};
    m.m[0][0] = 0.5f;
    m.m[0][1] = 0.25f;
    m.m[1][0] = 2.0f;
    m.m[1][1] = 3.0f;
    m.m[3][0] = 7.0f;
    m.m[3][1] = -1.0f;
    m.m[2][0] = 100.0f;  // rows 2 and columns 2, 3 play no part
    m.m[0][3] = 100.0f;
    g_GuiInverseMatrix = m;
    float gx = 0, gy = 0;
    Display_WindowToGUI(10, 4, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, 10 * 0.5f + 4 * 2.0f + 7.0f);
    EXPECT_FLOAT_EQ(gy, 10 * 0.25f + 4 * 3.0f - 1.0f);
    IO_Init();
    IO_SetRawMouse(3, 10, 4);
    // The built-ins read the state of the current step, so the raw position has to be copied over
    // before device 3 reports it.
    IO_StepCopy();
    EXPECT_EQ(Call("device_mouse_raw_x", {3}).Real(), 10);
    EXPECT_EQ(Call("device_mouse_x_to_gui", {3}).Real(), 20);
    EXPECT_EQ(Call("device_mouse_y_to_gui", {3}).Real(), 13);  // 13.5 rounded down
    IO_End();
    // TearDown resets the GUI settings but not this matrix, so the test puts it back itself.
    g_GuiInverseMatrix = saved;
}

TEST_F(PlatformFunctionsTest, ApplicationPositionIsAFourElementArray) {
    const V position = Call("application_get_position");
    ASSERT_EQ(position.Raw().Kind(), kValueArray);
    EXPECT_EQ(position.Raw().arr->Length(), 4);
    // TearDown does not touch these two switches. Going off and then on checks both directions and
    // leaves them enabled for later tests.
    Call("application_surface_enable", {0});
    EXPECT_EQ(Call("application_surface_is_enabled").Real(), 0);
    Call("application_surface_enable", {1});
    EXPECT_EQ(Call("application_surface_is_enabled").Real(), 1);
    Call("application_surface_draw_enable", {0});
    EXPECT_FALSE(g_ApplicationSurfaceDraw);
    Call("application_surface_draw_enable", {1});
    EXPECT_TRUE(g_ApplicationSurfaceDraw);
}

TEST_F(PlatformFunctionsTest, VirtualKeysTakeTheFirstFreeRecordAndCheckTheirHandles) {
    IO_Init();
    EXPECT_EQ(Call("virtual_key_add", {10, 20, 30, 40, 65}).Real(), 1);
    // Handles count from 1 and records from 0, so handle 1 is record 0. The reference stays bound
    // to that record, and the later calls are seen through it. The rectangle is stored by its
    // edges: 10 + 30 gives right 40 and 20 + 40 gives bottom 60.
    const VirtualKeyRecord& first = IO_VirtualKeys()[0];
    EXPECT_EQ(first.right, 40);
    EXPECT_EQ(first.bottom, 60);
    EXPECT_EQ(first.keyCode, 65);
    EXPECT_EQ(first.flags, 1);
    Call("virtual_key_show", {1});
    // Bit 1 marks the record as taken and bit 2 as shown, so showing turns 1 into 3 and hiding
    // brings it back to 1 without freeing the record.
    EXPECT_EQ(first.flags, 3);
    Call("Hobb_HideVirtualKey", {1});
    EXPECT_EQ(first.flags, 1);
    // Takes the remaining records in order. After the last one a further add answers -1 instead of
    // replacing a key.
    for (int i = 2; i <= kVirtualKeyCount; ++i) ASSERT_EQ(Call("virtual_key_add", {0, 0, 1, 1, 0}).Real(), i);
    EXPECT_EQ(Call("virtual_key_add", {0, 0, 1, 1, 0}).Real(), -1);
    // Freeing a record in the middle shows that the search starts from the front: the next add
    // gets 5 again. It goes through the Hobb name, which shares the same records.
    Call("virtual_key_delete", {5});
    EXPECT_EQ(Call("Hobb_AddVirtualKey", {0, 0, 1, 1, 0}).Real(), 5);
    // The values lie just below the first handle, below zero and past the last record. Show, hide
    // and delete must all refuse them before indexing the array.
    for (double handle : {0.0, -1.0, 129.0}) {
        for (const char* name : {"virtual_key_show", "virtual_key_hide", "virtual_key_delete"}) {
            EXPECT_EQ(ScriptErrorOf([&] { Call(name, {handle}); }), "Illegal virtual key handle")
                << name << " " << handle;
        }
    }
    IO_End();
}

TEST_F(PlatformFunctionsTest, APauseLastsFromTheUpdateAfterItsRegistrationToTheNextUpdate) {
    // An update without a registration must neither pause nor print, so the messages below can
    // come only from the registration.
    PauseEvent_Update();
    EXPECT_EQ(Call("os_is_paused").Real(), 0);
    EXPECT_EQ(g_console, "");
    PauseEvent_Register();
    EXPECT_EQ(Call("os_is_paused").Real(), 0);  // not before the frame's input stage
    // Registering just leaves a mark; the first update turns it into the paused state and the
    // second one ends it, so a script sees the pause for one frame.
    PauseEvent_Update();
    EXPECT_EQ(g_console, "Pause event has been registered for this frame\n");
    EXPECT_EQ(Call("os_is_paused").Real(), 1);
    PauseEvent_Update();
    EXPECT_EQ(g_console,
              "Pause event has been registered for this frame\nPause event has been unregistered\n");
    EXPECT_EQ(Call("os_is_paused").Real(), 0);
    const std::string before = g_console;
    PauseEvent_Update();
    EXPECT_EQ(g_console, before) << "nothing more without a new registration";
}

TEST_F(PlatformFunctionsTest, AnalyticsPairsReleaseModeAndCloudChecks) {
    // The arguments after the event name are read as pairs of a string and a number. A last string
    // with nothing after it is accepted, as "j" is here, but a pair in the wrong order or with a
    // second string in place of the number raises the error.
    EXPECT_EQ(ScriptErrorOf([] { Call("analytics_event_ext", {"e", "k", 1, "j"}); }), "");
    EXPECT_EQ(ScriptErrorOf([] { Call("analytics_event_ext", {"e"}); }), "");
    EXPECT_EQ(ScriptErrorOf([] {
                  Call("analytics_event_ext", {"e", 1, "k"});
              }),
              "malformed analytics parameter must be string, number pair");
    EXPECT_EQ(ScriptErrorOf([] {
                  Call("analytics_event_ext", {"e", "k", 1, "j", "x"});
              }),
              "malformed analytics parameter must be string, number pair");

    // The value is inverted: release mode 1 switches error checking off. Ending with 0 leaves
    // checking on for the tests that follow.
    Call("tsk_release_mode", {1});
    EXPECT_FALSE(ErrorChecking);
    Call("tsk_release_mode", {0});
    EXPECT_TRUE(ErrorChecking);

    const std::vector<std::pair<std::vector<V>, std::string>> cloud = {
        {{"a"}, "Illegal argument count"},
        {{"a", "b", "c"}, "Illegal argument count"},
        {{1, 2}, "Illegal argument type"},
    };
    // Both save functions check the count first and then the types, with the same messages, so one
    // table serves the two.
    for (const char* name : {"cloud_file_save", "cloud_string_save"}) {
        for (const auto& [args, error] : cloud)
            EXPECT_EQ(ScriptErrorOf([&] { CallArgs(name, args); }), error) << name;
    }
    // Read before the calls, since the answers are compared with the counter as it stood and the
    // counter must not have moved.
    const int32_t id = g_AsyncRequestId;
    EXPECT_EQ(Call("cloud_string_save", {"text", 1}).Real(), id);
    EXPECT_EQ(Call("cloud_synchronise").Real(), id);
    EXPECT_EQ(g_AsyncRequestId, id) << "the counter does not advance";
    g_console.clear();
    // A file that cannot be opened is reported on the console and answered with 0, not raised as a
    // script error, so the script goes on.
    EXPECT_EQ(Call("cloud_file_save", {"absent.txt", "d"}).Real(), 0);
    EXPECT_EQ(g_console, "ERROR!!! :: Failed to open file: absent.txt\n");
    WriteFileText(save_ + "present.txt", "x");
    EXPECT_EQ(Call("cloud_file_save", {"present.txt", "d"}).Real(), id);
}

TEST_F(PlatformFunctionsTest, CloudCompletionPrintsTheBytesByTheirLengthAndClampsTheSplit) {
    // The array has no terminator, so code that treated it as a C string would run past its end.
    // The printed text and both map strings have to be bounded by the length 7.
    const uint8_t bytes[] = {'d', 'e', 's', 'c', 'r', 'e', 's'};  // no zero byte at the end
    int32_t map_id = -1;
    // The offset 4 splits the seven bytes: the first four become the description "desc" and the
    // rest the result "res". The second field is 0 here, which puts the rest under "resultString";
    // the -1 further down uses "errorString".
    EXPECT_EQ(CloudFuncAsync({4, 0, 4, bytes, 7}, &map_id), 67);
    EXPECT_NE(g_console.find("nDownloadBufferSize: 7. nDownloadOffset: 4. Buffer: descres.\n"),
              std::string::npos)
        << g_console;
    {
        // The block ends the lock's scope before the map is destroyed below, and the map pointer
        // goes out of use with it.
        DsLockScope lock;
        CDS_Map* map = DsMap_Get(map_id);
        ASSERT_NE(map, nullptr);
        auto text = [map](const char* key) {
            RValue name;
            RValue_InitString(&name, key);
            const DsMapEntry* entry = map->Find(name);
            RValue_Free(&name);
            // A missing key gives a marker text instead of a null pointer, so the comparison fails
            // with a readable message.
            return entry ? std::string(RValue_StringText(&entry->value)) : std::string("<absent>");
        };
        EXPECT_EQ(text("description"), "desc");
        EXPECT_EQ(text("resultString"), "res");
    }
    DsMap_Destroy(map_id);
    g_console.clear();
    // The offset 99 lies past the seven bytes and is brought down to 7. The description then takes
    // all the bytes and the second part is empty, which is why the error string is "" although the
    // entry exists.
    EXPECT_EQ(CloudFuncAsync({5, -1, 99, bytes, 7}, &map_id), 67);
    EXPECT_NE(g_console.find("nDownloadOffset: 7."), std::string::npos) << g_console;
    {
        DsLockScope lock;
        CDS_Map* map = DsMap_Get(map_id);
        ASSERT_NE(map, nullptr);
        RValue name;
        RValue_InitString(&name, "errorString");
        const DsMapEntry* entry = map->Find(name);
        RValue_Free(&name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(std::string(RValue_StringText(&entry->value)), "");
    }
    DsMap_Destroy(map_id);
}

// Every name of the other platforms is callable with its registered count and answers its value.
TEST_F(PlatformFunctionsTest, StubNamesAreRegisteredInOrderWithTheirCountsAndFixedAnswers) {
    // One row for each stub list: the fixed answer its functions give and the text they print. The
    // counts are written out here, so a name dropped from a list is noticed even though the loop
    // below walks that same list.
    struct Group {
        PlatformStubList list;
        int count;
        double answer;
        const char* printed;
    } groups[] = {
        {PlatformStub_ZeroNames(), 44, 0, ""},
        {PlatformStub_MinusOneNames(), 362, -1, ""},
        {Win8Stub_Names(), 33, 0, "Windows8 functionality not supported\n"},
        {UwpStub_Names(), 21, 0, "Windows UWP functionality not supported\n"},
    };
    // The family's own 89 names come first, then the stub lists in this order.
    int32_t expected_id = 89;
    for (const Group& group : groups) {
        ASSERT_EQ(group.list.count, group.count);
        // Other names stand between the second list and the Win8 names, so the expected id is
        // taken from the first Win8 name. It may lie further on but never before the ids already
        // counted.
        if (group.list.rows == Win8Stub_Names().rows) {
            // The runtime helpers end the "Hobb.." step; the Win8 names follow them.
            int32_t first = -1;
            ASSERT_TRUE(Builtin_FindId(group.list.rows[0].name, &first));
            EXPECT_GE(first, expected_id);
            expected_id = first;
        }
        for (int i = 0; i < group.list.count; ++i) {
            const PlatformStubRow& row = group.list.rows[i];
            int32_t id = -1;
            // Such a name never got an id, so the loop moves on without advancing expected_id;
            // counting it would shift each later comparison by one.
            if (std::strlen(row.name) >= kBuiltinNameSize) {
                // The table's names hold 63 characters; a longer one is refused, never cut.
                EXPECT_FALSE(Builtin_FindId(row.name, &id)) << row.name;
                continue;
            }
            ASSERT_TRUE(Builtin_FindId(row.name, &id)) << row.name;
            // The post-increment demands consecutive ids within a list, so a name registered twice
            // or out of place fails at its own row.
            EXPECT_EQ(id, expected_id++) << row.name;
            EXPECT_EQ(Builtin_GetArgCount(id), row.argumentCount) << row.name;
            // A negative count fixes no number of arguments, so two are passed in that case. The
            // value 1 will do for each, because the stubs' answers do not depend on it.
            std::vector<V> args(row.argumentCount < 0 ? 2 : row.argumentCount, V(1));
            g_console.clear();
            EXPECT_EQ(CallArgs(row.name, args).Real(), group.answer) << row.name;
            EXPECT_EQ(g_console, group.printed) << row.name;
        }
    }
    // The loop takes its names from the lists themselves. These calls pin a few names by hand, so
    // a row that moved to the wrong list would give the wrong answer here.
    ExpectCalls({
        {"achievement_login", {}, 0},
        {"switch_get_operation_mode", {}, -1},
        {"video_open", {"x"}, -1},
        {"uwp_was_terminated", {}, -1},
        {"winphone_tile_cycle_images", {1, 2, 3}, 0},
    });
    // Checks both ends of the family's own block: the first name has id 0 and the last 88, which
    // is where the 89 above comes from.
    int32_t id = -1;
    ASSERT_TRUE(Builtin_FindId("nimbo_input_playback", &id));
    EXPECT_EQ(id, 88);
    ASSERT_TRUE(Builtin_FindId("Hobb_AddVirtualKey", &id));
    EXPECT_EQ(id, 0);
}

}  // namespace
