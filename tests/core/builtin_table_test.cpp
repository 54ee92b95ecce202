// The built-in function table: registration, growth, lookups by name across scripts, extension
// functions and built-ins, and the argument counts of every callable id.
#include "core/builtin_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/console.h"
#include "core/hooks.h"
#include "core/script.h"

namespace {

// "f0", "f1", ...: built with append, which GCC's restrict warning does not misread.
std::string Numbered(const char* prefix, int i) {
    return std::string(prefix).append(std::to_string(i));
}

// Both bodies are empty because no test in these files calls them. Only their distinct addresses
// matter, which show whose pointer an entry holds.
void HandlerA(RValue&, CInstance*, CInstance*, int, RValue*) {}
void HandlerB(RValue&, CInstance*, CInstance*, int, RValue*) {}

std::string g_console;
int g_hookCalls = 0;

class BuiltinTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_console.clear();
        g_hookCalls = 0;
        // The lambda captures nothing and appends to a global, so a test can read afterwards what
        // the table printed.
        g_DebuggerConsoleOutput = [](const char* text) { g_console += text; };
    }
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Script_Find = old_script_;
        Extension_FindFunctionId = old_extension_;
        Extension_GetArgumentCount = old_count_;
        // SetUp does not empty the table, so this call is what lets the next test count on its
        // first registration getting id 0.
        Builtin_ClearTable();
    }

private:
    // These initializers run when the fixture is constructed, before SetUp and the test body, so
    // they hold the hooks as they were before a test replaced them. GoogleTest constructs a new
    // fixture for each test.
    decltype(Script_Find) old_script_ = Script_Find;
    decltype(Extension_FindFunctionId) old_extension_ = Extension_FindFunctionId;
    decltype(Extension_GetArgumentCount) old_count_ = Extension_GetArgumentCount;
};

TEST_F(BuiltinTableTest, RegisterCopiesTheNameAndFillsTheEntry) {
    char name[] = "point_distance";
    ASSERT_TRUE(Builtin_Register(name, HandlerA, 4));
    name[0] = 'X';  // the table keeps its own copy
    BuiltinFunction* entry = nullptr;
    BuiltinHandler handler = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(Builtin_GetById(0, &entry, &handler, &count));
    EXPECT_STREQ(entry->name, "point_distance");
    EXPECT_EQ(entry->reserved, -1);
    EXPECT_EQ(handler, &HandlerA);
    EXPECT_EQ(count, 4);
    int32_t id = 7;
    EXPECT_TRUE(Builtin_FindId("point_distance", &id));
    EXPECT_EQ(id, 0);
}

TEST_F(BuiltinTableTest, AFullTableGrowsBy500AndIdsStay) {
    // The argument count equals the id, so the later check of entry 499 also shows that growth
    // carried the counts over.
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(Builtin_Register(Numbered("f", i).c_str(), HandlerA, i));
    EXPECT_EQ(g_BuiltinTable.capacity, 500);
    ASSERT_TRUE(Builtin_Register("f500", HandlerB, -1));
    EXPECT_EQ(g_BuiltinTable.capacity, 1000);
    EXPECT_EQ(g_BuiltinTable.count, 501);
    // Ids 0 and 499 are the ends of the first block of 500, and 500 is the first entry that needed
    // the growth.
    for (int i : {0, 1, 499, 500}) {
        int32_t id = -1;
        ASSERT_TRUE(Builtin_FindId(Numbered("f", i).c_str(), &id));
        EXPECT_EQ(id, i);
        EXPECT_STREQ(g_BuiltinTable.entries[i].name, Numbered("f", i).c_str());
    }
    EXPECT_EQ(Builtin_GetArgCount(499), 499);
    // Here -1 is the registered count handed back. An id outside the table gives -100 instead.
    EXPECT_EQ(Builtin_GetArgCount(500), -1);
}

TEST_F(BuiltinTableTest, ASecondEntryOfOneNameIsNeverReached) {
    // This takes id 0, so finding "twice" at id 1 cannot be mistaken for a lookup that just
    // answers with the first entry.
    Builtin_Register("other", HandlerA, 0);
    Builtin_Register("twice", HandlerA, 1);
    Builtin_Register("twice", HandlerA, 2);
    int32_t id = -1;
    ASSERT_TRUE(Builtin_FindId("twice", &id));
    EXPECT_EQ(id, 1);
    // Replacement goes by name and stops at the first match: entry 1 changes, while entry 2 of the
    // same name keeps HandlerA.
    Builtin_ReplaceHandler("twice", HandlerB);
    EXPECT_EQ(g_BuiltinTable.entries[1].handler, &HandlerB);
    EXPECT_EQ(g_BuiltinTable.entries[2].handler, &HandlerA);
    Builtin_ReplaceHandler("nobody", HandlerB);
    EXPECT_EQ(g_BuiltinTable.entries[0].handler, &HandlerA);
}

TEST_F(BuiltinTableTest, FindIdTriesScriptsThenExtensionsThenBuiltins) {
    Builtin_Register("first", HandlerA, 0);
    Builtin_Register("shared", HandlerA, 0);
    Script_Find = [](const char* name) {
        ++g_hookCalls;
        // The hook answers with a script index, and the lookup adds 100000 to it: 3 becomes
        // 100003. An answer of -1 passes the search on.
        return std::strcmp(name, "shared") == 0 ? 3 : -1;
    };
    Extension_FindFunctionId = [](const char* name) {
        ++g_hookCalls;
        // "shared" is known to all three sources, as script 3, extension function 7 and built-in
        // 1. Getting 100003 therefore proves that scripts win. "Speak" is known only here and
        // becomes 500007.
        return std::strcmp(name, "shared") == 0 || std::strcmp(name, "Speak") == 0 ? 7 : -1;
    };
    const struct {
        const char* name;
        bool found;
        int32_t id;
    } cases[] = {
        {"shared", true, 100003},  // a script named like a built-in gets the script id
        {"Speak", true, 500007},  {"first", true, 0}, {"missing", false, -1}, {"shared_not", false, -1},
    };
    for (const auto& c : cases) {
        // The odd starting value shows that a failed lookup writes -1 and does not leave the
        // output as it was.
        int32_t id = 12345;
        EXPECT_EQ(Builtin_FindId(c.name, &id), c.found) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }

    // The loop above ran the hooks, so the count restarts before the names that must not reach
    // them.
    g_hookCalls = 0;
    for (const char* nothing : {"", static_cast<const char*>(nullptr)}) {
        int32_t id = 12345;
        EXPECT_FALSE(Builtin_FindId(nothing, &id));
        EXPECT_EQ(id, -1);
    }
    EXPECT_EQ(g_hookCalls, 0) << "an empty name is not searched for";
}

TEST_F(BuiltinTableTest, GetByIdOutsideTheTableLeavesTheOutputs) {
    Builtin_Register("only", HandlerA, 2);
    // With one entry, id 1 is the first past the end. The other two are a negative id and one far
    // beyond the table.
    for (int32_t id : {1, -1, 100000}) {
        BuiltinFunction marker{};
        // Each output starts with a recognisable value, so any write by the failed call would
        // show. A caller must look at the return value before using them.
        BuiltinFunction* entry = &marker;
        BuiltinHandler handler = HandlerB;
        int32_t count = 99;
        EXPECT_FALSE(Builtin_GetById(id, &entry, &handler, &count));
        EXPECT_EQ(entry, &marker);
        EXPECT_EQ(handler, &HandlerB);
        EXPECT_EQ(count, 99);
    }
}

TEST_F(BuiltinTableTest, ArgumentCountsOfEveryIdRange) {
    Builtin_Register("two", HandlerA, 2);
    Builtin_Register("any", HandlerA, -1);
    EXPECT_EQ(Builtin_GetArgCount(500003), -100) << "no extension installed";
    // The hook receives the id less 500000, so 500003 asks for index 3 and gets 5, while 500004
    // asks for index 4 and gets -100.
    Extension_GetArgumentCount = [](int index) { return index == 3 ? 5 : -100; };
    const struct {
        int32_t id;
        int32_t count;
    } cases[] = {
        {0, 2}, {1, -1}, {2, -100}, {-5, -100}, {250000, -1}, {100000, -1}, {500003, 5}, {500004, -100},
    };
    // Ids 2 and -5 name no built-in and give -100. The ids 100000 and 250000 give -1 although no
    // script was loaded.
    for (const auto& c : cases) EXPECT_EQ(Builtin_GetArgCount(c.id), c.count) << c.id;
}

TEST_F(BuiltinTableTest, NamesThatDoNotFitAreRefusedNotCut) {
    // With its terminator this name takes 64 bytes, the longest that is accepted.
    const std::string fits(63, 'a');
    // A different letter keeps a shortened copy of this name from matching the accepted one in the
    // last lookup.
    const std::string too_long(64, 'b');
    EXPECT_TRUE(Builtin_Register(fits.c_str(), HandlerA, 0));
    EXPECT_FALSE(Builtin_Register(too_long.c_str(), HandlerA, 0));
    EXPECT_FALSE(Builtin_Register(nullptr, HandlerA, 0));
    EXPECT_EQ(g_BuiltinTable.count, 1);
    EXPECT_STREQ(g_BuiltinTable.entries[0].name, fits.c_str());
    EXPECT_NE(g_console.find(too_long), std::string::npos) << g_console;
    int32_t id = 0;
    EXPECT_FALSE(Builtin_FindId(too_long.c_str(), &id));
    EXPECT_FALSE(Builtin_FindId(too_long.substr(0, 63).c_str(), &id)) << "nothing was bound under a cut name";
}

TEST_F(BuiltinTableTest, ClearTableEmptiesIt) {
    Builtin_Register("gone", HandlerA, 1);
    // TearDown clears again after this, so clearing an already empty table has to work.
    Builtin_ClearTable();
    EXPECT_EQ(g_BuiltinTable.entries, nullptr);
    EXPECT_EQ(g_BuiltinTable.count, 0);
    EXPECT_EQ(g_BuiltinTable.capacity, 0);
    int32_t id = 0;
    EXPECT_FALSE(Builtin_FindId("gone", &id));
    EXPECT_EQ(Builtin_GetArgCount(0), -100);
}

}  // namespace
