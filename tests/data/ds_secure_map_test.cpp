// Secure map files and buffers: the header derivation, the file layout, loading back on the same
// machine, and everything a damaged, foreign or hostile file or buffer must not get past.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base64.h"
#include "core/buffer.h"
#include "core/memory_manager.h"
#include "core/runner_options.h"
#include "core/save_area.h"
#include "core/sha1.h"
#include "data/buffer_table.h"
#include "data/ds_id_table.h"
#include "data/ds_ids.h"
#include "data/ds_secure_map.h"
#include "data/json.h"
#include "ds_builtins_fixture.h"
#include "platform/linux_os.h"
#include "support/test_support.h"

namespace {

using namespace data_test;

// Saves maps through the builtins into a temporary home folder, then loads, alters and reloads the
// bytes to pin down their layout: 80 hex characters of header, then Base64 of the JSON text and
// its zero byte. Setup points HOME, the display name and the machine identifier paths into that
// folder, and teardown puts these process-wide settings back. The header depends on the identifier
// file in force, so a saved file loads only while the same one is selected. Static helpers rebuild
// the expected content outside the save code, and the count of live maps shows that a refused load
// leaves nothing behind.
class SecureMapTest : public DsBuiltinsTest {
protected:
    void SetUp() override {
        DsBuiltinsTest::SetUp();
        home_ = std::make_unique<tessel_test::TempDir>();
        const char* old = std::getenv("HOME");
        had_home_ = old != nullptr;
        // The text is copied because the pointer from getenv may no longer be valid once setenv
        // has run.
        if (old) old_home_ = old;
        setenv("HOME", home_->Path().c_str(), 1);
        // HOME and the display name must both be set before the save folder is asked for, since
        // its path is built from them.
        Game_SetDisplayName("securegame");
        save_area_ = home_->Path() + "/.config/securegame/";
        Platform_GetSavePrePend();  // creates the folder
        tessel_test::WriteFileText(home_->File("machine-a"), "0f1e2d3c4b5a69788796a5b4c3d2e1f0\n");
        tessel_test::WriteFileText(home_->File("machine-b"), "another machine altogether\n");
        UseMachine("machine-a");
    }
    void TearDown() override {
        // The global has been pointing at an array inside this fixture. It must be moved back to
        // the standard paths before the fixture is destroyed.
        g_SecureMapIdPaths = kMachineIdPaths;
        g_SecureMapIdPathCount = 2;
        // One test switches this on; resetting it here covers that test even if it ends early.
        UnrestrictedFileAccess = false;
        Game_SetDisplayName("");
        if (had_home_)
            setenv("HOME", old_home_.c_str(), 1);
        else
            unsetenv("HOME");
        // The folder is deleted once HOME no longer names it.
        home_.reset();
        DsBuiltinsTest::TearDown();
    }

    void UseMachine(const std::string& file) {
        // The string is kept as a member because the array stores its raw character pointer, and
        // the global in turn points at the array. A local string would leave both dangling when
        // this returns.
        machine_path_ = home_->File(file);
        machine_paths_[0] = machine_path_.c_str();
        g_SecureMapIdPaths = machine_paths_;
        g_SecureMapIdPathCount = 1;
    }
    std::string SavedFile(const std::string& name) const { return save_area_ + name; }
    static std::string Header() {
        // The caller owns the returned text, so it is copied and then freed; null becomes an empty
        // string.
        char* header = DsMap_SecureHeader();
        std::string text = header ? header : "";
        MemoryManager::Free(header);
        return text;
    }
    static std::string JsonOf(double map) {
        // The text stays null when the map has no JSON form, and the marker keeps that apart from
        // an empty object.
        char* text = nullptr;
        Json_MapToText(static_cast<int>(map), &text);
        std::string json = text ? text : "<none>";
        MemoryManager::Free(text);
        return json;
    }
    static std::string Base64Of(const std::string& bytes) {
        // Every started group of 3 bytes gives 4 characters, and one more is reserved for the
        // terminator, which is dropped below. For 4 bytes: 4 * (6 / 3) + 1 = 9.
        std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
        Base64_Encode(bytes.data(), bytes.size(), out.data());
        out.pop_back();
        return out;
    }
    // A map holding a number, a string and a nested list.
    static double SampleMap() {
        const double map = Num("ds_map_create", {});
        Call("ds_map_add", {Real(map), String("score"), Real(1250)});
        Call("ds_map_add", {Real(map), String("name"), String("Vesper")});
        const double list = Num("ds_list_create", {});
        Call("ds_list_add", {Real(list), Real(1), String("two")});
        Call("ds_map_add_list", {Real(map), String("beats"), Real(list)});
        return map;
    }
    static int LiveMaps() {
        int count = 0;
        return DsMap_CountLive(&count);
    }

    std::string save_area_;

private:
    std::unique_ptr<tessel_test::TempDir> home_;
    std::string old_home_;
    // Tells an unset HOME from an empty one, so teardown knows whether to set the variable or
    // remove it.
    bool had_home_ = false;
    std::string machine_path_;
    const char* machine_paths_[1] = {nullptr};
};

// Gives one of the five 32-bit words of a SHA-1 digest as eight hex digits. The caller appends the
// zero byte, because the digests in the header cover the terminator as well.
std::string HexDigest(const std::string& bytes_with_zero, int word) {
    SHA1Context context;
    SHA1Reset(context);
    SHA1Input(context, bytes_with_zero.data(), static_cast<int>(bytes_with_zero.size()));
    SHA1Result(context);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", context.hash[word]);
    return hex;
}

TEST_F(SecureMapTest, TheHeaderInterleavesTheDigestsOfTheMixedIdentifierAndTheCode) {
    // Defaults: index 5, constants 0xA7 (even position) and 0x39 (odd position).
    struct Case {
        std::string identifier;
        // The code is printed with at least three characters, so 12 becomes "012".
        std::string k;  // the code text
        // The code goes in at the picked position, not at the selecting index: for "abc" the index
        // is 2, but the picked position is 0, which gives "198abc".
        std::string a;  // the identifier with the code inserted
    };
    const Case cases[] = {
        // M[5] = '5' (53) picks 53 % 16 = 5, odd: 53 ^ 0x39 = 12.
        {"0123456789abcdef", "012",
         "01234012"
         "56789abcdef"},
        // Index 5 modulo 3 is 2: 'c' (99) picks 99 % 3 = 0, even: 'a' (97) ^ 0xA7 = 198.
        {"abc", "198", "198abc"},
        // An empty identifier: position 0, its terminator 0 ^ 0xA7.
        {"", "167", "167"},
        // A selecting byte above 127: -16 % 7 = -2 gives position 5; (-16) ^ 0x39 = -55.
        {std::string("abcde\xF0g", 7), "-55", std::string("abcde-55\xF0g", 10)},
    };
    for (const Case& c : cases) {
        char header[kSecureMapHeaderLength + 1];
        // The length is passed apart from the text, so an empty identifier and bytes above 127 are
        // both allowed.
        ASSERT_TRUE(DsMap_SecureHeaderOf(c.identifier.data(), c.identifier.size(), header));
        std::string expected;
        // Each round adds 8 digits from the identifier digest, then 8 from the code digest; five
        // rounds fill the 80 characters.
        for (int i = 0; i < 5; ++i) expected += HexDigest(c.a + '\0', i) + HexDigest(c.k + '\0', i);
        EXPECT_EQ(header, expected) << c.identifier;
    }
    // The mixing values are settings: other values give another header.
    char before[kSecureMapHeaderLength + 1], after[kSecureMapHeaderLength + 1];
    DsMap_SecureHeaderOf("abc", 3, before);
    const int32_t saved = RunnerOptions.secureMapMixEven;
    // For "abc" the picked position is 0, which is even, so this is the constant that counts: 97 ^
    // 0x11 = 112 replaces 198 as the code. Changing the odd constant would not alter this header.
    RunnerOptions.secureMapMixEven = 0x11;
    DsMap_SecureHeaderOf("abc", 3, after);
    RunnerOptions.secureMapMixEven = saved;
    EXPECT_STRNE(before, after);
}

TEST_F(SecureMapTest, ASavedFileIsTheHeaderThenBase64OfTheJsonAndItsZeroByte) {
    const double map = SampleMap();
    EXPECT_EQ(Num("ds_map_secure_save", {Real(map), String("s.dat")}), 0);
    const std::string file = tessel_test::ReadFileText(SavedFile("s.dat"));
    const std::string json = JsonOf(map);
    // The +1 is the zero byte and the +2 rounds up to whole groups: 30 characters of JSON give 4 *
    // (33 / 3) = 44. The test stops here on a mismatch because the lines below cut the file at 80.
    ASSERT_EQ(file.size(), 80 + 4 * ((json.size() + 1 + 2) / 3));
    const std::string header = file.substr(0, 80);
    EXPECT_EQ(header, Header());
    // The digits are lower case throughout; a capital letter would fail here.
    EXPECT_EQ(header.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(file.substr(80), Base64Of(json + '\0'));

    // Nothing of the machine identifier is in the clear: neither its text nor its keyed hash.
    const std::string id_text = tessel_test::ReadFileText(SavedFile("../../machine-a"));
    char* device_id = Platform_GetDeviceID(g_SecureMapIdPaths, g_SecureMapIdPathCount);
    // Searching for the first 16 characters also catches a partial copy of the identifier.
    EXPECT_EQ(file.find(id_text.substr(0, 16)), std::string::npos);
    EXPECT_EQ(file.find(std::string(device_id).substr(0, 16)), std::string::npos);
    MemoryManager::Free(device_id);

    double loaded = -1;
    EXPECT_EQ(ConsoleOf([&] { loaded = Num("ds_map_secure_load", {String("s.dat")}); }), "");
    EXPECT_GE(loaded, 0);
    // The first map is still alive, so loading has to create another one; the contents are
    // therefore compared as JSON.
    EXPECT_NE(loaded, map);
    EXPECT_EQ(JsonOf(loaded), json);
}

TEST_F(SecureMapTest, ADestroyedMapSavesAnEmptyObjectThatLoadsAsANewEmptyMap) {
    const double map = Num("ds_map_create", {});
    // The number is kept after the map is gone, so the save below works with a dead index.
    Call("ds_map_destroy", {Real(map)});
    // The save still returns 0 and writes an empty object, so the result alone does not tell
    // whether the map existed.
    EXPECT_EQ(Num("ds_map_secure_save", {Real(map), String("gone.dat")}), 0);
    EXPECT_EQ(tessel_test::ReadFileText(SavedFile("gone.dat")).substr(80),
              Base64Of(std::string("{ }") + '\0'));
    const double loaded = Num("ds_map_secure_load", {String("gone.dat")});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Num("ds_map_size", {Real(loaded)}), 0);
}

TEST_F(SecureMapTest, DamagedForeignAndHostileFilesGiveMinusOneSilentlyAndNoMap) {
    const double map = SampleMap();
    Num("ds_map_secure_save", {Real(map), String("good.dat")});
    const std::string good = tessel_test::ReadFileText(SavedFile("good.dat"));
    const std::string header = Header();
    // Returns the name it wrote, which lets the table below create each file while its entry is
    // being built.
    auto write = [&](const std::string& name, const std::string& bytes) {
        tessel_test::WriteFileText(SavedFile(name), bytes);
        return name;
    };
    std::string changed = good;
    // The replacement is another hex digit, so length and alphabet stay correct and just the
    // comparison with this machine's header can reject the file.
    changed[37] = changed[37] == 'a' ? 'b' : 'a';
    struct Case {
        const char* what;
        std::string name;
    };
    // The entries fail at different stages: opening, the minimum length (79 bytes is one short),
    // the header, the decoding, the JSON itself, and the name. The array is valid JSON but not a
    // map, and the cut file keeps its header and half of its body.
    const std::vector<Case> cases = {
        {"missing file", "absent.dat"},
        {"shorter than the header", write("short.dat", good.substr(0, 79))},
        {"empty", write("empty.dat", "")},
        {"one header digit changed", write("changed.dat", changed)},
        {"header only", write("bare.dat", header)},
        {"body that is no JSON", write("nojson.dat", header + Base64Of(std::string("not json") + '\0'))},
        {"body that is a JSON array", write("array.dat", header + Base64Of(std::string("[1,2]") + '\0'))},
        {"body that is not Base64", write("noise.dat", header + "\x01\x02\xff{}")},
        {"cut JSON", write("cut.dat", good.substr(0, 80 + (good.size() - 80) / 2))},
        {"name climbing out", "../../good.dat"},
    };
    // Counted after the sample map was made, so a map that was begun and then abandoned by a
    // failed load would raise it.
    const int before = LiveMaps();
    for (const Case& c : cases) {
        // Starting at 0 makes sure that the -1 comes from the call.
        double loaded = 0;
        EXPECT_EQ(ConsoleOf([&] { loaded = Num("ds_map_secure_load", {String(c.name.c_str())}); }), "")
            << c.what;
        EXPECT_EQ(loaded, -1) << c.what;
        EXPECT_EQ(LiveMaps(), before) << c.what;
    }
    // Any one of the 80 header characters changed.
    for (size_t i = 0; i < 80; ++i) {
        std::string bytes = good;
        // The new character always differs from the old one, so every position is really put to
        // the test.
        bytes[i] = bytes[i] == '0' ? '1' : '0';
        write("digit.dat", bytes);
        EXPECT_EQ(Num("ds_map_secure_load", {String("digit.dat")}), -1) << i;
    }
    // Another machine.
    UseMachine("machine-b");
    EXPECT_EQ(Num("ds_map_secure_load", {String("good.dat")}), -1);
    UseMachine("machine-a");
    // The same bytes load again under the first identifier, which shows that the refusal came from
    // the identifier and not from a change to the file.
    EXPECT_GE(Num("ds_map_secure_load", {String("good.dat")}), 0);
}

TEST_F(SecureMapTest, SizesComeFromTheBytesReadAndAZeroByteEndsTheText) {
    const std::string header = Header();
    // The zero byte inside the decoded body ends the JSON text.
    tessel_test::WriteFileText(SavedFile("zero.dat"),
                               header + Base64Of(std::string("{ \"a\": 1 }\0{ \"b\": garbage", 26)));
    // The body was built with an explicit length of 26: ten characters of JSON, a zero, fourteen
    // more characters and the closing zero. Just the first ten may be parsed; reading on would
    // meet text that is not JSON.
    const double loaded = Num("ds_map_secure_load", {String("zero.dat")});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(JsonOf(loaded), "{ \"a\": 1.0 }");
    // Base64 without its zero byte and without padding still decodes inside its area.
    std::string body = Base64Of("{\"c\":2}");
    while (!body.empty() && body.back() == '=') body.pop_back();
    // Seven bytes encode to 12 characters, two of them padding, so 10 are written. The decoded
    // text brings no zero byte, so the loader has to end it itself.
    tessel_test::WriteFileText(SavedFile("nopad.dat"), header + body);
    const double nopad = Num("ds_map_secure_load", {String("nopad.dat")});
    ASSERT_GE(nopad, 0);
    EXPECT_EQ(Num("ds_map_find_value", {Real(nopad), String("c")}), 2);

    // Above 64 MiB: refused before it is read (a sparse file, so the test stays small).
    const std::string big = SavedFile("big.dat");
    // Header and body are valid, so the size is the only thing left to refuse.
    tessel_test::WriteFileText(big, header + Base64Of(std::string("{}") + '\0'));
    // Extending the file to one byte above the limit tests the boundary itself.
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(kSecureMapMaxFileSize) + 1), 0);
    EXPECT_EQ(Num("ds_map_secure_load", {String("big.dat")}), -1);
}

TEST_F(SecureMapTest, NamesOutsideTheSaveAreaAreRefused) {
    const double map = SampleMap();
    const std::string outside = std::string(Platform_GetSavePrePend()) + "../outside.dat";
    // Even with this flag on, the secure functions must keep to the save folder.
    UnrestrictedFileAccess = true;  // names would be used unchanged
    for (const std::string& name :
         {std::string("../../escape.dat"), outside, std::string("/tmp/secure-escape.dat")}) {
        // A refused save still returns 0, so the console line is the one sign of failure.
        EXPECT_EQ(ConsoleOf([&] {
                      EXPECT_EQ(Num("ds_map_secure_save", {Real(map), String(name.c_str())}), 0);
                  }),
                  "Failed to write file " + name + "\n");
        struct stat info;
        EXPECT_NE(stat(name.c_str(), &info), 0) << name;
        EXPECT_EQ(Num("ds_map_secure_load", {String(name.c_str())}), -1) << name;
    }
    struct stat info;
    // The loop looked up the relative name from the working directory; this looks at the place it
    // would reach from the save folder.
    EXPECT_NE(stat((save_area_ + "../../escape.dat").c_str(), &info), 0);
}

TEST_F(SecureMapTest, AFailedSaveKeepsTheOldFileAndNamesItOnTheConsole) {
    const double map = SampleMap();
    Num("ds_map_secure_save", {Real(map), String("keep.dat")});
    const std::string old = tessel_test::ReadFileText(SavedFile("keep.dat"));
    // A live map nested too deep has no JSON text: nothing is written in its place.
    const double deep = Num("ds_map_create", {});
    // Each new map is put inside the one before, forming a chain longer than the JSON depth limit.
    double inner = deep;
    for (int i = 0; i < kJsonMaxDepth + 4; ++i) {
        const double next = Num("ds_map_create", {});
        Call("ds_map_add_map", {Real(inner), String("n"), Real(next)});
        inner = next;
    }
    const std::string console = ConsoleOf([&] {
        EXPECT_EQ(Num("ds_map_secure_save", {Real(deep), String("keep.dat")}), 0);
    });
    EXPECT_NE(console.find("Failed to write file keep.dat\n"), std::string::npos) << console;
    // "Vesper" is a value in the sample map; saved content must not show up in the error output.
    EXPECT_EQ(console.find("Vesper"), std::string::npos);
    // Unchanged bytes mean that the old file was not emptied before the JSON text was known to
    // exist.
    EXPECT_EQ(tessel_test::ReadFileText(SavedFile("keep.dat")), old);
    // A write that cannot happen (a file stands where the folder should be) is reported the same way.
    tessel_test::WriteFileText(SavedFile("blocker"), "x");
    EXPECT_EQ(ConsoleOf([&] {
                  EXPECT_EQ(Num("ds_map_secure_save", {Real(map), String("blocker/s.dat")}), 0);
              }),
              "Failed to write file blocker/s.dat\n");
}

TEST_F(SecureMapTest, BuffersHoldTheSameContentAtTheirPosition) {
    const double map = SampleMap();
    Num("ds_map_secure_save", {Real(map), String("same.dat")});
    const std::string file = tessel_test::ReadFileText(SavedFile("same.dat"));

    // Four bytes are far too few for the content, so the save has to make the buffer grow.
    const int32_t id = Buffer_Create(4, kBufferKindGrow, 1);
    IBuffer* buffer = Buffer_Get(id);
    // Two leading bytes move the position to 2, which shows that saving starts there and not at 0.
    buffer->WriteBytes("AB", 1, 2);
    EXPECT_EQ(Num("ds_map_secure_save_buffer", {Real(map), Real(id)}), 0);
    ASSERT_EQ(buffer->used_size, static_cast<int32_t>(2 + file.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data) + 2, file.size()), file) << "no terminator";

    // Read from here, the header would begin with "AB" and cannot match.
    buffer->position = 0;
    EXPECT_EQ(Num("ds_map_secure_load_buffer", {Real(id)}), -1) << "the position is not at the header";
    buffer->position = 2;
    const double loaded = Num("ds_map_secure_load_buffer", {Real(id)});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(JsonOf(loaded), JsonOf(map));
    EXPECT_EQ(buffer->position, buffer->used_size) << "the read moved past the content";
    EXPECT_EQ(Num("ds_map_secure_load_buffer", {Real(id)}), -1) << "nothing left to read";
    // A position beyond the allocated bytes must be refused before any length is worked out from
    // it.
    buffer->position = buffer->size + 10;
    EXPECT_EQ(Num("ds_map_secure_load_buffer", {Real(id)}), -1);

    // Dead buffers: the load is silent, the save reports the index.
    std::string error = "unset";
    double result = 0;
    EXPECT_EQ(ConsoleOf([&] { error = Error("ds_map_secure_load_buffer", {Real(99)}); }), "");
    EXPECT_EQ(error, "");
    EXPECT_EQ(Error("ds_map_secure_save_buffer", {Real(map), Real(99)}), "Illegal Buffer Index 99");
    EXPECT_TRUE(RaisedSuppressed([&] { result = Num("ds_map_secure_save_buffer", {Real(map), Real(99)}); }));
    // A dead buffer gives -1, unlike a failed file save, which gives 0.
    EXPECT_EQ(result, -1);
    Buffer_Free(id);
}

}  // namespace
