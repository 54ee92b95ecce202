// The built-in variable registry: registration and its limit, reads and writes by id, the
// names file, and the value conventions the getters and setters share.
#include "core/builtin_variables.h"
#include "core/hooks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/console.h"
#include "core/hash.h"
#include "core/variable_names.h"
#include "support/script_error_catch.h"
#include "support/test_support.h"

namespace {

// "f0", "f1", ...: built with append, which GCC's restrict warning does not misread.
std::string Numbered(const char* prefix, int i) {
    return std::string(prefix).append(std::to_string(i));
}

// The accessors below share this value in place of a real engine variable, so a test can set what
// a read returns and see what a write stored.
double g_speed = 0;
int g_setterCalls = 0;

bool GetSpeed(CInstance*, int32_t, RValue* out) {
    BuiltinVar_OutReal(out, g_speed);
    return true;
}
bool SetSpeed(CInstance*, int32_t, RValue* value) {
    // The count lets a test prove that a refused write never reached the setter, which an
    // unchanged value alone would not show.
    ++g_setterCalls;
    g_speed = BuiltinVar_ReadReal(value);
    return true;
}
bool GetIndex(CInstance*, int32_t index, RValue* out) {
    // The getter returns the element number it would have read, which makes the index rule visible
    // in the result.
    BuiltinVar_OutReal(out, BuiltinVar_FixedIndex(index, 8));
    return true;
}

class BuiltinVariablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts from an empty registry, so its first registration gets id 0.
        BuiltinVar_Init();
        g_speed = 0;
        g_setterCalls = 0;
    }
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        BuiltinVar_Clear();
    }
};

TEST_F(BuiltinVariablesTest, RegistrationOrderGivesTheIds) {
    EXPECT_EQ(g_BuiltinVariables.count, 0) << "the families register nothing yet";
    char name[] = "room_speed";
    BuiltinVar_Register("x", GetSpeed, SetSpeed);
    // A null setter is what makes a variable read-only: its settable flag stays false and writes
    // to it are refused.
    BuiltinVar_Register("id", GetSpeed, nullptr);
    BuiltinVar_Register(name, GetSpeed, SetSpeed);
    // Changing the caller's buffer must not rename the entry. The lookups below still find
    // "room_speed" and do not find "Xoom_speed".
    name[0] = 'X';
    ASSERT_EQ(g_BuiltinVariables.count, 3);
    EXPECT_TRUE(g_BuiltinVariables.entries[0].settable);
    EXPECT_FALSE(g_BuiltinVariables.entries[1].settable);
    EXPECT_EQ(BuiltinVar_Find("x"), 0);
    EXPECT_EQ(BuiltinVar_Find("id"), 1);
    EXPECT_EQ(BuiltinVar_Find("room_speed"), 2);
    EXPECT_EQ(BuiltinVar_Find("Xoom_speed"), -1);
    EXPECT_EQ(BuiltinVar_Find("y"), -1);
    EXPECT_STREQ(BuiltinVar_GetName(2), "room_speed");
    // Three names are registered, so 3 is the first id past the end. It and -1 yield a printable
    // placeholder.
    EXPECT_STREQ(BuiltinVar_GetName(3), "<unknown built-in variable>");
    EXPECT_STREQ(BuiltinVar_GetName(-1), "<unknown built-in variable>");

    // This registration has another getter, yet lookups by name still lead to entry 0.
    BuiltinVar_Register("x", GetIndex, nullptr);
    EXPECT_EQ(BuiltinVar_Find("x"), 0) << "a name registered twice keeps its first id";
}

TEST_F(BuiltinVariablesTest, TheRegistryHolds500) {
    std::string console;
    static std::string* sink = &console;
    g_DebuggerConsoleOutput = [](const char* text) { *sink += text; };
    // Filling the registry to exactly 500 entries must print nothing; the message belongs to the
    // first registration beyond that.
    for (int i = 0; i < 500; ++i) BuiltinVar_Register(Numbered("v", i).c_str(), GetSpeed, nullptr);
    EXPECT_TRUE(console.empty()) << console;
    BuiltinVar_Register("v500", GetSpeed, nullptr);
    // A second refusal shows that the message is printed each time and that the count stays at
    // 500.
    BuiltinVar_Register("v501", GetSpeed, nullptr);
    EXPECT_EQ(g_BuiltinVariables.count, 500);
    EXPECT_EQ(console,
              "ShowMessage: INTERNAL ERROR: Adding too many variables\n"
              "ShowMessage: INTERNAL ERROR: Adding too many variables\n");
    EXPECT_EQ(BuiltinVar_Find("v500"), -1);
    EXPECT_EQ(BuiltinVar_Find("v499"), 499);
}

TEST_F(BuiltinVariablesTest, GetAndSetById) {
    BuiltinVar_Register("speed", GetSpeed, SetSpeed);
    BuiltinVar_Register("fps", GetSpeed, nullptr);
    g_speed = 4.5;

    RValue out;
    out.flags = 0;
    RValue_InitString(&out, "held before the read");  // released by the read
    EXPECT_TRUE(BuiltinVar_Get(nullptr, 0, static_cast<int32_t>(kArrayNoIndex), &out));
    EXPECT_EQ(out.Kind(), kValueNumber);
    EXPECT_EQ(out.real, 4.5);
    // Two variables are registered, so id 2 is just past the end.
    for (int32_t id : {-1, 2, 100000}) {
        // The output holds a number before each failed read, so finding it unset shows that the
        // read cleared it.
        out = RValue_Real(1);
        EXPECT_FALSE(BuiltinVar_Get(nullptr, id, static_cast<int32_t>(kArrayNoIndex), &out)) << id;
        EXPECT_EQ(out.Kind(), kValueUnset) << id;
    }

    RValue value = RValue_Real(7);
    // Id 1 is "fps", registered without a setter. The next two ids name no variable at all.
    EXPECT_FALSE(BuiltinVar_Set(nullptr, 1, static_cast<int32_t>(kArrayNoIndex), &value)) << "read-only";
    EXPECT_FALSE(BuiltinVar_Set(nullptr, 2, static_cast<int32_t>(kArrayNoIndex), &value));
    EXPECT_FALSE(BuiltinVar_Set(nullptr, -1, static_cast<int32_t>(kArrayNoIndex), &value));
    EXPECT_EQ(g_setterCalls, 0);
    EXPECT_EQ(g_speed, 4.5);
    // Only this write passes both checks, the id range and the setter, so the stored speed goes
    // from 4.5 to 7.
    EXPECT_TRUE(BuiltinVar_Set(nullptr, 0, static_cast<int32_t>(kArrayNoIndex), &value));
    EXPECT_EQ(g_speed, 7);
}

// Two names with one 31-bit hash: a lookup must not take one for the other.
TEST_F(BuiltinVariablesTest, ANameWithTheHashOfABuiltinIsNotThatBuiltin) {
    const char* builtin = "var_120";
    const char* user = "var_22307";
    // The test means nothing unless the two names really collide in the low 31 bits, so that is
    // asserted first.
    ASSERT_EQ(HashString(builtin) & 0x7FFFFFFFu, HashString(user) & 0x7FFFFFFFu);
    Variable_InitTables(0, 0);
    BuiltinVar_Register(builtin, GetSpeed, nullptr);
    EXPECT_EQ(BuiltinVar_Find(builtin), 0);
    EXPECT_EQ(BuiltinVar_Find(user), -1);
    // A built-in name resolves to its own id, here 0, and takes no user slot. The colliding name
    // must get a slot from kFirstUserVariableId upward, or the two variables would share one.
    EXPECT_EQ(Variable_FindOrAddSlot(builtin), 0);
    const int32_t slot = Variable_FindOrAddSlot(user);
    EXPECT_GE(slot, kFirstUserVariableId);
    EXPECT_STREQ(Variable_GetName(slot), user);
    // The user name added above is dropped again, so that later tests do not find it.
    Variable_InitTables(0, 0);
}

TEST_F(BuiltinVariablesTest, InitRecordsTheInstanceCountAndClearFreesEverything) {
    BuiltinVar_Register("stale", GetSpeed, nullptr);
    // Init on a registry in use discards the old entries and also their names from the lookup, not
    // just the count.
    BuiltinVar_Init();
    EXPECT_EQ(g_BuiltinVariables.count, 0);
    EXPECT_EQ(g_BuiltinVariables.instanceVarCount, 0);
    EXPECT_EQ(BuiltinVar_Find("stale"), -1);
    // The loop covers the whole array, past the count as well, so no old name pointer can remain
    // in an unused entry.
    for (const BuiltinVariable& entry : g_BuiltinVariables.entries) ASSERT_EQ(entry.name, nullptr);

    BuiltinVar_Register("kept", GetSpeed, nullptr);
    // The global flags are set up here so that the clear below has them to release; their length
    // must then be 0.
    Variable_InitGlobalFlags();
    BuiltinVar_Clear();
    EXPECT_EQ(g_BuiltinVariables.count, 0);
    EXPECT_EQ(g_BuiltinVariables.entries[0].name, nullptr);
    EXPECT_EQ(BuiltinVar_Find("kept"), -1);
    EXPECT_EQ(Variable_GlobalFlagsLength(), 0);
    // Registration works straight after a clear, without another Init, and numbering starts at 0
    // again.
    BuiltinVar_Register("after_clear", GetSpeed, nullptr);
    EXPECT_EQ(BuiltinVar_Find("after_clear"), 0);
}

// The names file is written to the current folder under a fixed name, so these tests run inside a
// temporary folder of their own.
class VariableNamesFileTest : public BuiltinVariablesTest {
protected:
    void SetUp() override {
        BuiltinVariablesTest::SetUp();
        // The old folder has to be read before the chdir, since TearDown needs it to find the way
        // back.
        old_cwd_ = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    }
    void TearDown() override {
        // The working folder belongs to the whole process, so it is restored for the tests that
        // follow.
        EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
        BuiltinVariablesTest::TearDown();
    }
    tessel_test::TempDir dir_;
    std::string old_cwd_;
};

TEST_F(VariableNamesFileTest, ListsEveryNameMarkingTheReadOnlyOnes) {
    BuiltinVar_Register("x", GetSpeed, SetSpeed);
    BuiltinVar_Register("id", GetSpeed, nullptr);
    BuiltinVar_Register("room_speed", GetSpeed, SetSpeed);
    BuiltinVar_WriteNames();
    // Names come in registration order, one per line, and the star marks "id", which has no
    // setter.
    EXPECT_EQ(tessel_test::ReadFileText(dir_.File("vnames.txt")), "x\nid*\nroom_speed\n");
}

TEST_F(VariableNamesFileTest, WritesNothingWhenTheFileCannotBeOpened) {
    BuiltinVar_Register("x", GetSpeed, SetSpeed);
    // A folder cannot be opened for writing whatever its permissions, so the open fails even when
    // the tests run as root.
    ASSERT_EQ(mkdir(dir_.File("vnames.txt").c_str(), 0755), 0);  // a folder where the file would go
    BuiltinVar_WriteNames();
    EXPECT_TRUE(std::filesystem::is_directory(dir_.File("vnames.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(dir_.File("vnames.txt")));
}

TEST(BuiltinVariableConventions, SettersReadTheirValues) {
    // Integers round to the nearest, and halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4
    // and -2.5 gives -2. Truth means greater than 0.5, so 0.5 itself is false, 0.6 is true and
    // every negative number is false.
    const struct {
        double in;
        int32_t integer;
        bool truth;
    } cases[] = {
        {2.5, 2, true},  {3.5, 4, true}, {-2.5, -2, false}, {2.6, 3, true},    {0.4, 0, false},
        {0.5, 0, false}, {0.6, 1, true}, {1.5, 2, true},    {-0.6, -1, false}, {-7, -7, false},
    };
    for (const auto& c : cases) {
        const RValue value = RValue_Real(c.in);
        EXPECT_EQ(BuiltinVar_ReadReal(&value), c.in);
        EXPECT_EQ(BuiltinVar_ReadInt(&value), c.integer) << c.in;
        EXPECT_EQ(BuiltinVar_ReadTruth(&value), c.truth) << c.in;
    }
    const RValue tenth = RValue_Real(0.1);
    EXPECT_EQ(BuiltinVar_ReadFloat(&tenth), 0.1f);
    // Widening the float back does not restore the double, because 0.1 has no exact binary form
    // and the float kept fewer digits.
    EXPECT_NE(static_cast<double>(BuiltinVar_ReadFloat(&tenth)), 0.1);

    RValue text;
    text.flags = 0;
    RValue_InitString(&text, "12.5");
    EXPECT_EQ(BuiltinVar_ReadReal(&text), 12.5);
    // The text is converted to 12.5 first and then rounded like a number, so the half goes to the
    // even 12.
    EXPECT_EQ(BuiltinVar_ReadInt(&text), 12);
    RValue_Free(&text);
    RValue_InitString(&text, "fast");
    // Text that is no number raises a script error instead of reading as 0. An unset value does
    // too, with its own message.
    EXPECT_EQ(ScriptErrorOf([&] { BuiltinVar_ReadReal(&text); }),
              "unable to convert string \"fast\" to number");
    RValue_Free(&text);
    const RValue unset = RValue_Unset();
    EXPECT_EQ(ScriptErrorOf([&] { BuiltinVar_ReadInt(&unset); }), "REAL argument is unset");
}

TEST(BuiltinVariableConventions, FixedSizeIndexRule) {
    // This is the smallest 32-bit integer, which is why the casts to int32_t in these tests lose
    // nothing.
    EXPECT_EQ(kArrayNoIndex, -2147483648LL);
    const struct {
        int32_t index;
        uint32_t element;
    } cases[] = {
        {0, 0}, {3, 3}, {7, 7}, {8, 0}, {9, 0}, {-1, 0}, {static_cast<int32_t>(kArrayNoIndex), 0},
    };
    // Indices 0 to 7 select their own element. Everything else, including 8, -1 and the no-index
    // value, falls back to element 0, so a read without an index gets the first element.
    for (const auto& c : cases) EXPECT_EQ(BuiltinVar_FixedIndex(c.index, 8), c.element) << c.index;

    RValue out = RValue_Real(0);
    ASSERT_TRUE(GetIndex(nullptr, 9, &out));
    EXPECT_EQ(out.real, 0) << "index 9 of an eight-element variable reads element 0";
    BuiltinVar_OutTruth(&out, true);
    // A truth value is stored as the number 1.0 and has no kind of its own here.
    EXPECT_EQ(out.Kind(), kValueNumber);
    EXPECT_EQ(out.real, 1.0);
}

}  // namespace
