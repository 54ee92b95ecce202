// Mapping strings, mapping texts and the database: parsing (bounded by the text, whatever it holds),
// lookup by GUID, the text of a mapping and the start-up order of the three sources.
#include "input/gamepad_mapping.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "core/memory_manager.h"
#include "core/save_area.h"
#include "support/test_support.h"

namespace {

// The platform field stands last and in mixed case here on purpose: writing the mapping back moves
// it right behind the name and spells it in lower case, so the round trip below isn't a plain
// copy.
const char kExample[] =
    "03000000341200007856000001000000,Example Pad,a:b0,b:b1,leftx:a0,lefty:a1,dpup:h0.1,platform:Linux";

// Owns one parsed mapping for the length of a test. The pointer is null when the text doesn't
// parse, which delete accepts, but Slot() dereferences it, so a test checks mapping first.
struct Owned {
    GamepadMapping* mapping;
    explicit Owned(const char* text) : mapping(GamepadMapping_Parse(text)) {}
    ~Owned() { delete mapping; }
    const MappingSlot& Slot(int slot) const { return mapping->slots[slot]; }
};

// Google Test permits one stdout capture at a time, so run must not start a capture of its own.
std::string Captured(const std::function<void()>& run) {
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

// The buffer from ToString belongs to the caller and goes back through MemoryManager::Free, not
// delete or free. It is copied first because the text is gone afterwards.
std::string TextOf(const GamepadMapping* mapping) {
    char* text = mapping->ToString();
    std::string copy = text;
    MemoryManager::Free(text);
    return copy;
}

// These are non-fatal checks, so a wrong slot reports all its differing fields at once. Fields
// that a kind doesn't use hold -1, such as hatMask for a button.
void ExpectSlot(const MappingSlot& slot, int kind, int index, int hatMask, int flags) {
    EXPECT_EQ(slot.kind, kind);
    EXPECT_EQ(slot.index, index);
    EXPECT_EQ(slot.hatMask, hatMask);
    EXPECT_EQ(slot.flags, flags);
}

// The binary form of the GUID in kExample: bytes are printed in order, two hex digits each, so
// 0x34, 0x12 becomes "3412".
uint8_t kGuid[16] = {0x03, 0, 0, 0, 0x34, 0x12, 0, 0, 0x78, 0x56, 0, 0, 0x01, 0, 0, 0};

TEST(GamepadMapping, ExampleLineFillsItsSlotsAndPlatform) {
    Owned m(kExample);
    ASSERT_NE(m.mapping, nullptr);
    EXPECT_STREQ(m.mapping->guid, "03000000341200007856000001000000");
    EXPECT_STREQ(m.mapping->name, "Example Pad");
    EXPECT_EQ(m.mapping->platform, 6);
    EXPECT_EQ(m.mapping->inDatabase, 0);
    ExpectSlot(m.Slot(0), kMappingButton, 0, -1, 0);
    ExpectSlot(m.Slot(1), kMappingButton, 1, -1, 0);
    ExpectSlot(m.Slot(16), kMappingAxis, 0, -1, 0);
    ExpectSlot(m.Slot(17), kMappingAxis, 1, -1, 0);
    // In h0.1 the number before the dot is the hat and the one after it the direction bit, so
    // index is 0 and hatMask is 1.
    ExpectSlot(m.Slot(12), kMappingHat, 0, 1, 0);
    ExpectSlot(m.Slot(13), kMappingUnset, -1, -1, 0);
    // Fields come out in slot order, not in the order they were read: dpup (12) precedes leftx
    // (16) although the source has it last of the two. A comma also follows the last field.
    EXPECT_EQ(
        TextOf(m.mapping),
        "03000000341200007856000001000000,Example Pad,platform:linux,a:b0,b:b1,dpup:h0.1,leftx:a0,lefty:a1,");
}

// The first comma ends the GUID and the second ends the name, so "guid,name" fails while
// "guid,name," is a complete mapping without fields. With no platform given, it takes the running
// one.
TEST(GamepadMapping, StringsWithoutTwoCommasDoNotParse) {
    EXPECT_EQ(GamepadMapping_Parse("nocomma"), nullptr);
    EXPECT_EQ(GamepadMapping_Parse("guid,name"), nullptr);
    EXPECT_EQ(GamepadMapping_Parse(""), nullptr);
    EXPECT_EQ(GamepadMapping_Parse(nullptr), nullptr);
    Owned bare("guid,name,");
    ASSERT_NE(bare.mapping, nullptr);
    for (const MappingSlot& slot : bare.mapping->slots) EXPECT_EQ(slot.kind, kMappingUnset);
    EXPECT_EQ(TextOf(bare.mapping), "guid,name,platform:linux,");
}

// One field "<key>:<value>" after "g,n," and what it leaves in the key's slot.
struct ValueCase {
    // May hold several fields, while the expectations describe a single slot. To check two slots
    // of one text, list it twice, as the nocolon text is.
    const char* fields;
    int slot;
    int kind, index, hatMask, flags;
    const char* logged;  // console text, "" for none
};

class MappingValues : public testing::TestWithParam<ValueCase> {};

// A value that can't be parsed is logged but doesn't fail the mapping, so the result must be
// non-null in each case, also in those that expect a message.
TEST_P(MappingValues, ParseIntoTheSlot) {
    const ValueCase& c = GetParam();
    const std::string line = std::string("g,n,") + c.fields;
    GamepadMapping* mapping = nullptr;
    const std::string out = Captured([&] { mapping = GamepadMapping_Parse(line.c_str()); });
    ASSERT_NE(mapping, nullptr);
    ExpectSlot(mapping->slots[c.slot], c.kind, c.index, c.hatMask, c.flags);
    EXPECT_EQ(out, c.logged);
    delete mapping;
}

// The flags add up from the marks: + is 1, - is 2 and ~ is 4, so -a0~ gives 6. A sign is kept even
// when nothing usable follows it. Numbers too large for an int stop at 2147483647. The mask
// 999999999 fits a mask read from the fourth character of the value: of the eleven nines after h,
// the first two are passed over and nine remain before the dot.
INSTANTIATE_TEST_SUITE_P(
    Values, MappingValues,
    testing::Values(
        ValueCase{"leftx:-a0~", 16, kMappingAxis, 0, -1, 6, ""},
        ValueCase{"leftx:a12~", 16, kMappingAxis, 12, -1, 0, ""},
        ValueCase{"lefttrigger:+a5", 6, kMappingAxis, 5, -1, 1, ""},
        ValueCase{"dpleft:h0.4", 14, kMappingHat, 0, 4, 0, ""},
        ValueCase{"dpdown:x3", 13, kMappingUnset, -1, -1, 0, "Unable to parse gamepad mapping value - x3"},
        ValueCase{"A:b7", 0, kMappingButton, 7, -1, 0, ""},               // keys ignore case
        ValueCase{"a:b1,a:b9", 0, kMappingButton, 9, -1, 0, ""},          // a later key wins
        ValueCase{"a:b1,a:", 0, kMappingButton, 1, -1, 0, ""},            // an empty value is ignored
        ValueCase{"a:b0,nocolon,b:b1", 1, kMappingUnset, -1, -1, 0, ""},  // parsing ends
        ValueCase{"a:b0,nocolon,b:b1", 0, kMappingButton, 0, -1, 0, ""},
        ValueCase{"unknown:b3,x:b2", 2, kMappingButton, 2, -1, 0, ""},
        // Truncated and garbage values stay inside their text.
        ValueCase{"a:a", 0, kMappingAxis, 0, -1, 0, ""}, ValueCase{"a:h", 0, kMappingHat, 0, 0, 0, ""},
        ValueCase{"a:h0", 0, kMappingHat, 0, 0, 0, ""}, ValueCase{"a:h0.", 0, kMappingHat, 0, 0, 0, ""},
        ValueCase{"a:+", 0, kMappingUnset, -1, -1, 1, "Unable to parse gamepad mapping value - +"},
        ValueCase{"a:-", 0, kMappingUnset, -1, -1, 2, "Unable to parse gamepad mapping value - -"},
        ValueCase{"a:b99999999999999999999", 0, kMappingButton, 2147483647, -1, 0, ""},
        ValueCase{"a:h99999999999.99999999999", 0, kMappingHat, 2147483647, 999999999, 0, ""},
        ValueCase{"a:h1.99999999999", 0, kMappingHat, 1, 2147483647, 0, ""},
        ValueCase{"a:a7", 0, kMappingAxis, 7, -1, 0, ""}));

// An unknown name and an empty one both give platform 0. An empty platform value therefore differs
// from an absent field, which gives the running platform. The writer uses its own spelling,
// whatever case was read.
TEST(GamepadMapping, PlatformNamesIgnoreCase) {
    const struct {
        const char* value;
        int platform;
        const char* written;
    } cases[] = {{"Windows", 0, "Windows"}, {"MAC OS X", 1, "Mac OS X"}, {"linux", 6, "linux"},
                 {"Android", 4, "android"}, {"beos", 0, "Windows"},      {"", 0, "Windows"}};
    for (const auto& c : cases) {
        Owned m((std::string("g,n,platform:") + c.value).c_str());
        ASSERT_NE(m.mapping, nullptr);
        EXPECT_EQ(m.mapping->platform, c.platform) << c.value;
        EXPECT_EQ(TextOf(m.mapping), std::string("g,n,platform:") + c.written + ",") << c.value;
    }
}

TEST(GamepadMapping, LengthFormReadsNoFurtherThanItsLength) {
    // The bytes after the length would make a full value; only "a:h" is the string.
    const char text[] = "g,n,a:h3.4";
    // Seven characters end just after the h of "g,n,a:h". Reading on would give hat 3 with mask 4,
    // so the zeros expected below prove that the length was respected.
    GamepadMapping* m = GamepadMapping_Parse(text, 7);
    ASSERT_NE(m, nullptr);
    ExpectSlot(m->slots[0], kMappingHat, 0, 0, 0);
    delete m;
}

// Covers the line ends: \n, \r\n and a lone \r, which separates "2,two," from "nocomma". The last
// line has no line end and must still be added, so the mappings 1, 2 and 4 make three.
TEST(GamepadMappingText, LinesCommentsAndUnparsableLines) {
    const std::string text = "\r\n# comment\n1,one,a:b0\r\n\r\n2,two,\rnocomma\n3,onecomma\n\n4,four,b:b1";
    int added = 0;
    const std::string out = Captured([&] { added = GamepadMapping_AddFromText(text.data(), text.size()); });
    EXPECT_EQ(added, 3);
    EXPECT_EQ(out,
              "Unable to parse mapping string - \n"
              "Unable to parse mapping string - nocomma\n"
              "Unable to parse mapping string - 3,onecomma\n");
    // Newest first, each owned by the database.
    GamepadMapping* head = GamepadMapping_Database();
    // The database lives as long as the process and may still hold mappings from earlier tests.
    // Only the three newest entries are checked, and nothing is assumed about what follows them.
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->guid, "4");
    EXPECT_EQ(head->inDatabase, 1);
    ASSERT_NE(head->next, nullptr);
    EXPECT_STREQ(head->next->guid, "2");
    EXPECT_STREQ(head->next->next->guid, "1");
    // Null text adds nothing even though the length claims ten bytes.
    EXPECT_EQ(GamepadMapping_AddFromText(nullptr, 10), 0);
}

TEST(GamepadMappingText, GarbageTextNeverReadsOutside) {
    // Bytes of every value, cut at every length, through both parsers.
    std::string noise;
    // 37 is odd, so multiplying by it modulo 256 visits each byte value exactly once, in scattered
    // order: 11, 48, 85 and so on.
    for (int i = 0; i < 256; ++i) noise += static_cast<char>((i * 37 + 11) & 0xff);
    // Values broken off right after their kind or sign, with the last one ending exactly where the
    // buffer does.
    noise += "g,n,a:h,b:+,x:a,y:h0,leftx:-a";
    for (size_t length = 0; length <= noise.size(); length += 7) {
        // Takes the tail, so a non-empty piece always ends in the cut-off "-a" or a part of it,
        // where a parser is most tempted to read on.
        const std::string piece = noise.substr(noise.size() - length);
        testing::internal::CaptureStdout();
        GamepadMapping_AddFromText(piece.data(), piece.size());
        // The result may be null or a mapping, and both are fine to delete. Nothing is asserted: a
        // stray read would show as a crash or in a memory checker.
        delete GamepadMapping_Parse(piece.data(), piece.size());
        testing::internal::GetCapturedStdout();
    }
}

TEST(GamepadMappingDatabase, FindMatchesUpperCaseGuidsNewestFirstOnThisPlatform) {
    // 32 hex digits and the terminating zero.
    char text[33];
    GamepadMapping_GuidText(kGuid, text);
    EXPECT_STREQ(text, "03000000341200007856000001000000");
    const std::string lines =
        "03000000341200007856000001000000,older,a:b0,platform:Linux\n"
        "03000000341200007856000001000000,windows one,a:b0,platform:Windows\n"
        "03000000341200007856000001000000,NEWER,a:b3\n";  // no platform: the running one
    // Each added line goes to the front, so the last line of the text is the first that the search
    // meets.
    GamepadMapping_AddFromText(lines.data(), lines.size());
    GamepadMapping* found = GamepadMapping_Find(kGuid);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "NEWER");
    const std::string upper = "0300000034120000ABCD000001000000,upper,a:b0\n";
    GamepadMapping_AddFromText(upper.data(), upper.size());
    uint8_t guid[16];
    std::memcpy(guid, kGuid, sizeof guid);
    // Bytes 8 and 9 are characters 16 to 19 of the text, where "ABCD" now stands in place of
    // "7856".
    guid[8] = 0xab;
    guid[9] = 0xcd;
    EXPECT_STREQ(GamepadMapping_Find(guid)->name, "upper");
    const uint8_t unknown[16] = {9, 9, 9};
    EXPECT_EQ(GamepadMapping_Find(unknown), nullptr);
}

// The mapping is found before the clearing and not after it, and adding the same line again
// returns 1, so clearing leaves no trace that would block a repeated GUID.
TEST(GamepadMappingDatabase, ClearingLeavesItEmptyAndReadyForMore) {
    const std::string line = "03000000341200007856000001000000,pad,a:b0\n";
    GamepadMapping_AddFromText(line.data(), line.size());
    ASSERT_NE(GamepadMapping_Find(kGuid), nullptr);
    GamepadMapping_ClearDatabaseForTest();
    EXPECT_EQ(GamepadMapping_Database(), nullptr);
    EXPECT_EQ(GamepadMapping_Find(kGuid), nullptr);
    EXPECT_EQ(GamepadMapping_AddFromText(line.data(), line.size()), 1);
    EXPECT_STREQ(GamepadMapping_Find(kGuid)->name, "pad");
}

TEST(GamepadMappingDatabase, BuiltInTextParsesWholeWithTheTestPad) {
    std::string text = kGamepadBuiltinMappings;
    // Equal sizes show that the length leaves out the terminating zero and that no zero byte cuts
    // the text short.
    EXPECT_EQ(text.size(), kGamepadBuiltinMappingsLength);
    EXPECT_EQ(text.rfind("# Windows - DINPUT\n# Linux\n", 0), 0u);
    int lines = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) ++lines;
    int added = 0;
    const std::string out = Captured(
        [&] { added = GamepadMapping_AddFromText(kGamepadBuiltinMappings, kGamepadBuiltinMappingsLength); });
    EXPECT_EQ(out.find("Unable to parse"), std::string::npos) << out;
    // Each line ends in \n, and the two heading lines checked above are comments. All the others
    // must become mappings.
    EXPECT_EQ(added, lines - 2);
    // Walks just the entries added here, counting added down, because older ones from other tests
    // may be for other platforms.
    for (GamepadMapping* m = GamepadMapping_Database(); m && added > 0; m = m->next, --added) {
        EXPECT_EQ(m->platform, 6) << m->name;
    }
    GamepadMapping* pad = GamepadMapping_Find(kGuid);
    ASSERT_NE(pad, nullptr);
    EXPECT_STREQ(pad->name, "Test Pad");
}

// Runs the start-up load with a private working directory as the bundle and the base class's save
// area, so that each of the sources can be supplied or left out.
class GamepadMappingStartUp : public tessel_test::SaveAreaTest {
protected:
    void SetUp() override {
        SaveAreaTest::SetUp();
        ASSERT_EQ(::chdir(bundle_root_.Path().c_str()), 0);
        Game_SetDisplayName("MappingStartUp");
        ::unsetenv("SDL_GAMECONTROLLERCONFIG");
    }
    void TearDown() override {
        ::unsetenv("SDL_GAMECONTROLLERCONFIG");
        Game_SetDisplayName("");
        // Leaves the temporary directory before bundle_root_ is destroyed, which happens after
        // TearDown.
        ASSERT_EQ(::chdir(old_dir_.c_str()), 0);
        SaveAreaTest::TearDown();
    }
    // All sources use this one GUID and differ only in the name, so the name found tells which
    // source won.
    static std::string Line(const char* name) {
        return std::string("03000000341200007856000001000000,") + name + ",a:b0\n";
    }
    static std::string FoundName() {
        GamepadMapping* m = GamepadMapping_Find(kGuid);
        return m ? m->name : "<none>";
    }
    void WriteBundle(const std::string& text) {
        ::mkdir(bundle_root_.File("assets").c_str(), 0755);
        tessel_test::WriteFileText(bundle_root_.File("assets/gamecontrollerdb.txt"), text);
    }
    void WriteSave(const std::string& text) {
        // A failed ASSERT returns from this helper only; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(LoadSave_WriteFile("gamecontrollerdb.txt", text.data(), text.size()));
    }

private:
    tessel_test::TempDir bundle_root_;
    // Read when the fixture is constructed, thus before SetUp changes the directory.
    std::string old_dir_ = std::filesystem::current_path().string();
};

// Nothing is removed between the loads, so each step adds a stronger source while the weaker ones
// are still there to be chosen by mistake.
TEST_F(GamepadMappingStartUp, EnvironmentBeatsFileBeatsBuiltInText) {
    GamepadMapping_LoadDatabase();
    EXPECT_EQ(FoundName(), "Test Pad");
    WriteBundle(Line("bundled"));
    GamepadMapping_LoadDatabase();
    EXPECT_EQ(FoundName(), "bundled");
    WriteSave(Line("saved"));
    GamepadMapping_LoadDatabase();
    EXPECT_EQ(FoundName(), "saved");  // the save area first, the bundle not read
    ::setenv("SDL_GAMECONTROLLERCONFIG", Line("from the environment").c_str(), 1);
    GamepadMapping_LoadDatabase();
    EXPECT_EQ(FoundName(), "from the environment");
}

// The same "nocomma" is reported when it stands in a mapping text, but not when it comes from the
// environment. Other output is allowed. A missing file counts as zero mappings, not as an error.
TEST_F(GamepadMappingStartUp, UnparsableEnvironmentIsIgnoredSilently) {
    ::setenv("SDL_GAMECONTROLLERCONFIG", "nocomma", 1);
    const std::string out = Captured(GamepadMapping_LoadDatabase);
    EXPECT_EQ(out.find("Unable to parse"), std::string::npos) << out;
    EXPECT_EQ(GamepadMapping_AddFromFile("missing.txt"), 0);
}

}  // namespace
