// The variable-name tables: the lookups of both game-data layouts, slot ids for property names,
// names of ids, the asset lookup, the global-variable flags and the code locals of the function
// chunk (packed with the game-data writer and read back).
#include "core/variable_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/builtin_variables.h"
#include "core/game_data_reader.h"
#include "core/hooks.h"
#include "core/little_endian.h"
#include "pack/chunk_writers.h"
#include "pack/game_data_writer.h"

namespace {

// Getter that leaves the value untouched; these tests use only the names and indexes of built-ins.
bool GetNothing(CInstance*, int32_t, RValue*) {
    return true;
}

// Gives each test two built-in variables and empty name tables. The tables, the layout flag and
// the asset hook are global, so TearDown puts them back for the next test. The list of the old
// layout is not reset here, which is why tests on it count from the id they are given.
class VariableNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuiltinVar_Init();
        BuiltinVar_Register("x", GetNothing, nullptr);      // 0
        BuiltinVar_Register("speed", GetNothing, nullptr);  // 1
        Variable_InitTables(0, 0);
        NewChunkLayout = true;
    }
    void TearDown() override {
        NewChunkLayout = true;
        Asset_GetIndexByName = old_asset_;
        Variable_InitTables(0, 0);
        Variable_FreeCodeLocals();
        BuiltinVar_Clear();
    }

private:
    // Read when the fixture is constructed, before a test body can replace the hook, so TearDown
    // has the right one to restore.
    decltype(Asset_GetIndexByName) old_asset_ = Asset_GetIndexByName;
};

TEST_F(VariableNamesTest, InitTablesSizesTheListsAndStartsAFreshMap) {
    EXPECT_EQ(Variable_FindOrAddSlot("before"), 100000);
    // Initialising again drops the earlier names: "before" is no longer found and ids start over
    // at 100000, the id of entry 0 in the user list.
    Variable_InitTables(3, 5, 40);
    EXPECT_EQ(Variable_GlobalNames().capacity, 3);
    EXPECT_EQ(Variable_GlobalNames().count, 0);
    EXPECT_EQ(Variable_UserNames().capacity, 5);
    EXPECT_EQ(Variable_UserNames().count, 0);
    EXPECT_EQ(Variable_FindSlot("before"), -1);
    EXPECT_EQ(Variable_FindOrAddSlot("after"), 100000);
    Variable_InitTables(0, 0);
    EXPECT_EQ(Variable_UserNames().capacity, 0);
    EXPECT_EQ(Variable_UserNames().entries, nullptr);
}

TEST_F(VariableNamesTest, FindOrAddInstanceTriesGlobalsMapAndBuiltinsBeforeAdding) {
    EXPECT_EQ(Variable_AddGlobalName("score_total"), 0);
    EXPECT_EQ(Variable_AddGlobalName("lives_left"), 1);
    Variable_SetSlot("mapped", 100042);
    // One row for each step of the lookup. "lives_left" is entry 1 of the global names and "speed"
    // is built-in 1, so equal ids here come from different tables. "fresh" is added as entry 0, id
    // 100000 + 0, and the second request finds it rather than adding it again.
    const struct {
        const char* name;
        int32_t id;
    } cases[] = {
        {"lives_left", 1}, {"mapped", 100042}, {"speed", 1},
        {"fresh", 100000}, {"fresh", 100000},  {"later", 100001},
    };
    for (const auto& c : cases) EXPECT_EQ(Variable_FindOrAddInstance(c.name, 1, 1), c.id) << c.name;
    // Only "fresh" and "later" were added; names found in an earlier step take no entry in the
    // user list.
    EXPECT_EQ(Variable_UserNames().count, 2);
    EXPECT_STREQ(Variable_UserNames().entries[1], "later");
    EXPECT_EQ(Variable_FindSlot("later"), 100001);
    EXPECT_EQ(Variable_FindGlobal("score_total"), 0);
    EXPECT_EQ(Variable_FindGlobal("fresh"), -1);

    // The list grows by its step of 8.
    for (int i = 0; i < 7; ++i) Variable_FindOrAddInstance(("grow" + std::to_string(i)).c_str());
    // 2 names + 7 new ones = 9, one more than the first 8 entries hold, so the capacity goes to
    // 16.
    EXPECT_EQ(Variable_UserNames().count, 9);
    EXPECT_EQ(Variable_UserNames().capacity, 16);
}

TEST_F(VariableNamesTest, OldLayoutListAppendsAndFinds) {
    // The old layout's list outlives the other tables, so ids count from its current end.
    const int32_t a = Variable_FindOrAddName("old_a");
    ASSERT_GE(a, 100000);
    EXPECT_EQ(Variable_FindOrAdd("old_b"), a + 1) << "appended after a";
    EXPECT_EQ(Variable_FindOrAdd("old_b"), a + 1) << "listed: a and b";
    EXPECT_EQ(Variable_FindOrAdd("old_a"), a);
    EXPECT_EQ(Variable_FindOrAdd("speed"), 1) << "a built-in name gives its index";
    // The same name now has two ids: FindOrAdd answers with the built-in index, while
    // FindOrAddName goes straight to the list and appends it as the third name.
    EXPECT_EQ(Variable_FindOrAddName("speed"), a + 2) << "no built-in step";
    EXPECT_EQ(Variable_FindName("old_b"), a + 1);
    EXPECT_EQ(Variable_FindName("never_listed"), -1);
    EXPECT_EQ(Variable_FindName("never_listed"), -1) << "finding never adds";
    EXPECT_EQ(Variable_FindSlot("old_b"), -1) << "the name map is not touched";
}

TEST_F(VariableNamesTest, SlotsOfPropertyNames) {
    EXPECT_EQ(Variable_FindSlot("x"), -1) << "built-ins are not in the map";
    // The built-in index is used before a new id is given out, so "x" takes no user entry and
    // "member" still gets 100000.
    EXPECT_EQ(Variable_FindOrAddSlot("x"), 0);
    EXPECT_EQ(Variable_FindOrAddSlot("member"), 100000);
    EXPECT_EQ(Variable_FindOrAddSlot("member"), 100000);
    EXPECT_EQ(Variable_FindSlot("member"), 100000);

    // Compiled names placed at id 100003 leave entries 1 and 2 free; the next name takes entry 1.
    ASSERT_TRUE(Variable_SetUserName(100003, "compiled"));
    // The count covers the gap too: id 100003 is entry 3, so 4 entries are in use or skipped.
    EXPECT_EQ(Variable_UserNames().count, 4);
    EXPECT_STREQ(Variable_GlobalNames().entries[3], "compiled");
    EXPECT_STREQ(Variable_UserNames().entries[3], "compiled");
    EXPECT_EQ(Variable_FindSlot("compiled"), 100003);
    // Free entries are filled from the lowest up: 1, then 2. Entry 3 holds "compiled", so the
    // following name is appended as entry 4, id 100004.
    EXPECT_EQ(Variable_FindOrAddSlot("reuses"), 100001);
    EXPECT_EQ(Variable_FindOrAddSlot("reuses_too"), 100002);
    EXPECT_EQ(Variable_FindOrAddSlot("appended"), 100004);
    // User ids begin at 100000; 99999 would be entry -1 and is refused.
    EXPECT_FALSE(Variable_SetUserName(99999, "builtin_range"));

    Variable_SetSlot("member", 100777);
    EXPECT_EQ(Variable_FindSlot("member"), 100777) << "SetSlot replaces the id";
}

TEST_F(VariableNamesTest, FindIdLooksInTheMapForInstanceKinds) {
    Variable_SetSlot("hp", 100010);
    // Kinds 0, 1, 2 and 4 find "hp" in the name map. Kind 3 finds the built-in "speed" but not
    // "hp", and kind -6 does not reach the map either. A failed lookup gives -1 and adds nothing.
    const struct {
        const char* name;
        int32_t kind;
        int32_t id;
    } cases[] = {
        {"speed", 3, 1},   {"hp", 0, 100010}, {"hp", 1, 100010}, {"hp", 2, 100010},
        {"hp", 4, 100010}, {"hp", 3, -1},     {"hp", -6, -1},    {"nobody", 0, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Variable_FindId(c.name, c.kind), c.id) << c.name << " " << c.kind;
}

TEST_F(VariableNamesTest, NamesOfIds) {
    Variable_FindOrAddInstance("first_user");  // 100000
    Variable_SetSlot("far_away", 100500);
    const int32_t old_id = Variable_FindOrAddName("old_only");
    // Ids below 100000, negative ones included, are treated as built-ins and get that placeholder
    // when unregistered. From 100000 up the name comes from the user list or, as for 100500, from
    // the map alone.
    const struct {
        int32_t id;
        const char* name;
    } cases[] = {
        {0, "x"},
        {1, "speed"},
        {2, "<unknown built-in variable>"},
        {99999, "<unknown built-in variable>"},
        {-3, "<unknown built-in variable>"},
        {100000, "first_user"},
        {100500, "far_away"},
        {100501, "<unknown variable>"},
    };
    for (const auto& c : cases) EXPECT_STREQ(Variable_GetName(c.id), c.name) << c.id;
    // With the flag off, user ids are looked up in the old layout's list instead, so one id can
    // have a different name in each layout. The map still answers for ids that the list lacks.
    NewChunkLayout = false;
    EXPECT_STREQ(Variable_GetName(old_id), "old_only");
    EXPECT_STREQ(Variable_GetName(100500), "far_away");
    EXPECT_STREQ(Variable_GetName(old_id + 1000), "<unknown variable>");
}

TEST_F(VariableNamesTest, AssetIndexAsAReal) {
    RValue value;
    value.flags = 0;
    // Starts as a string so that the lookup has to replace a value of another kind, even when no
    // asset is found.
    RValue_InitString(&value, "released by the lookup");
    EXPECT_FALSE(Variable_GetAssetIndex("spr_player", &value));
    EXPECT_EQ(value.Kind(), kValueNumber);
    EXPECT_EQ(value.real, -1.0);
    // The lambda captures nothing, so it converts to the plain function pointer the hook needs.
    Asset_GetIndexByName = [](const char* name, int* kind) {
        if (std::strcmp(name, "spr_player") != 0) return -1;
        *kind = 1;
        return 12;
    };
    EXPECT_TRUE(Variable_GetAssetIndex("spr_player", &value));
    EXPECT_EQ(value.real, 12.0);
    // A miss still writes -1.0, so the 12 of the previous lookup does not remain in the value.
    EXPECT_FALSE(Variable_GetAssetIndex("snd_none", &value));
    EXPECT_EQ(value.real, -1.0);
}

TEST_F(VariableNamesTest, GlobalFlags) {
    Variable_InitGlobalFlags();
    EXPECT_EQ(Variable_GlobalFlagsLength(), 10000);
    // The 10000 flags stand for ids 100000 to 109999, all clear at the start.
    for (int32_t id : {100000, 105000, 109999}) EXPECT_FALSE(Variable_IsGlobalVar(id));
    // An id below 100000 has no flag: the call changes nothing and the array does not grow.
    Variable_SetGlobalFlag(99999);
    EXPECT_EQ(Variable_GlobalFlagsLength(), 10000);
    EXPECT_FALSE(Variable_IsGlobalVar(99999));
    Variable_SetGlobalFlag(100000 + 10500);
    // Index 10500 does not fit in 10000 flags, so the length is rounded up to 11000. Its last id
    // is 110999, which puts 111000 just outside.
    EXPECT_EQ(Variable_GlobalFlagsLength(), 11000);
    EXPECT_TRUE(Variable_IsGlobalVar(110500));
    EXPECT_FALSE(Variable_IsGlobalVar(110499));
    EXPECT_FALSE(Variable_IsGlobalVar(111000)) << "outside the array";
    EXPECT_FALSE(Variable_IsGlobalVar(-1));
    Variable_SetGlobalFlag(100000 + 2000000);  // far out: one growth to the next multiple of 1000
    // Index 2000000 needs at least 2000001 flags, so the length goes on to 2001000 rather than
    // stopping at 2000000.
    EXPECT_EQ(Variable_GlobalFlagsLength(), 2001000);
    EXPECT_TRUE(Variable_IsGlobalVar(2100000));
    EXPECT_TRUE(Variable_IsGlobalVar(110500)) << "kept through the growth";
    Variable_FreeGlobalFlags();
    EXPECT_EQ(Variable_GlobalFlagsLength(), 0);
    EXPECT_FALSE(Variable_IsGlobalVar(110500));
}

// A game file with a function chunk; the code-locals part starts after the function records.
struct PackedFunctions {
    std::vector<uint8_t> bytes;
    // Counted from the start of bytes, not from the start of the chunk, as Variable_LoadCodeLocals
    // takes it.
    uint32_t offset = 0;
    uint32_t length = 0;
};

// Builds a game file around one function chunk, then reads its chunk list back to find where the
// code-locals part lies. The part runs to the end of the chunk, so the size of the function
// records is added to the offset and taken off the length.
PackedFunctions Pack(const pack::FunctionChunkInfo& info) {
    pack::GameDataWriter writer;
    pack::WriteFunctionChunk(writer, info);
    PackedFunctions packed{writer.Build()};
    GameDataImage image(packed.bytes.data(), packed.bytes.size());
    std::vector<GameDataChunk> chunks;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(image.Chunks(&chunks, &error)) << error;
    for (const GameDataChunk& chunk : chunks) {
        if (std::strcmp(chunk.tag, "FUNC") != 0) continue;
        const uint32_t start = pack::FunctionChunkLocalsOffset(info);
        packed.offset = chunk.offset + start;
        packed.length = chunk.length - start;
    }
    // Still 0 when no FUNC chunk was found.
    EXPECT_NE(packed.offset, 0u);
    return packed;
}

// The first entry has no locals, and the second has an empty name between two real ones, which is
// read back as a null pointer.
pack::FunctionChunkInfo TwoCodeEntries() {
    pack::FunctionChunkInfo info;
    info.functions = {{"show_debug_message", 2, ""}, {"string", 0, ""}};
    info.code_locals = {{"obj_title_Create_0", {}}, {"script_spawn_enemy", {"lane", "", "beat"}}};
    return info;
}

TEST_F(VariableNamesTest, CodeLocalsRoundTrip) {
    const PackedFunctions packed = Pack(TwoCodeEntries());
    std::string error;
    ASSERT_TRUE(Variable_LoadCodeLocals(packed.bytes.data(), packed.bytes.size(), packed.offset,
                                        packed.length, &error))
        << error;
    const CodeLocalsTable& table = Variable_CodeLocals();
    ASSERT_EQ(table.count, 2);
    EXPECT_STREQ(table.entries[0].codeName, "obj_title_Create_0");
    EXPECT_EQ(table.entries[0].count, 0);
    EXPECT_STREQ(table.entries[1].codeName, "script_spawn_enemy");
    ASSERT_EQ(table.entries[1].count, 3);
    EXPECT_STREQ(table.entries[1].localNames[0], "lane");
    EXPECT_EQ(table.entries[1].localNames[1], nullptr) << "offset 0: no name";
    EXPECT_STREQ(table.entries[1].localNames[2], "beat");
    EXPECT_NE(static_cast<const void*>(table.entries[1].localNames[0]),
              static_cast<const void*>(packed.bytes.data()))
        << "names are copies";

    // A second load replaces the table.
    pack::FunctionChunkInfo one;
    one.code_locals = {{"script_other", {"only"}}};
    const PackedFunctions second = Pack(one);
    // The error string is optional: a null pointer is accepted.
    ASSERT_TRUE(Variable_LoadCodeLocals(second.bytes.data(), second.bytes.size(), second.offset,
                                        second.length, nullptr));
    ASSERT_EQ(Variable_CodeLocals().count, 1);
    EXPECT_STREQ(Variable_CodeLocals().entries[0].localNames[0], "only");
}

TEST_F(VariableNamesTest, BadCodeLocalsStopTheLoadAndKeepTheTable) {
    const PackedFunctions good = Pack(TwoCodeEntries());
    ASSERT_TRUE(
        Variable_LoadCodeLocals(good.bytes.data(), good.bytes.size(), good.offset, good.length, nullptr));

    // Positions of the words to patch. After the 4-byte entry count comes the first entry, 8 bytes
    // because it has no locals. Each entry starts with its local count and name offset, and each
    // 8-byte local record has its name offset in the second word.
    const uint32_t at = good.offset;             // entry count
    const uint32_t second = at + 4 + 8;          // the second entry's local count
    const uint32_t first_name = second + 8 + 4;  // the second entry's first local name
    const struct {
        const char* what;
        uint32_t patch_at;
        uint32_t value;
        uint32_t length;
        const char* message;
    } cases[] = {
        {"entry count", at, 1000, good.length,
         "FUNC: code-locals count runs past the end of the chunk at offset 0x"},
        {"local count", second, 50, good.length,
         "FUNC: local count runs past the end of the chunk at offset 0x"},
        {"name offset", first_name, 0xFFFFFF00u, good.length,
         "FUNC: local name outside the game data at offset 0x"},
        {"cut part", at + 4, 1, 20, "FUNC: code-locals entry past the end of the chunk at offset 0x"},
        {"no count", at, 2, 2, "FUNC: code-locals count past the end of the chunk at offset 0x"},
    };
    for (const auto& c : cases) {
        // Each case patches its own copy, so the faults do not add up.
        std::vector<uint8_t> bytes = good.bytes;
        LE_WriteU32(bytes.data() + c.patch_at, c.value);
        std::string error;
        EXPECT_FALSE(Variable_LoadCodeLocals(bytes.data(), bytes.size(), good.offset, c.length, &error))
            << c.what;
        // Compares only the beginning, since the message goes on with the offset.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.what << ": " << error;
        // The table loaded before the loop must survive each failure whole, down to its last name.
        ASSERT_EQ(Variable_CodeLocals().count, 2) << c.what;
        EXPECT_STREQ(Variable_CodeLocals().entries[1].localNames[2], "beat");
    }

    // A name running to the end of the image without its terminator.
    std::vector<uint8_t> bytes = good.bytes;
    // The name offset is inside the image, but no zero byte follows before the end, so a reader
    // checking only the offset would run past the buffer.
    bytes.back() = 'z';
    const uint32_t tail = static_cast<uint32_t>(bytes.size() - 1);
    LE_WriteU32(bytes.data() + first_name, tail);
    std::string error;
    EXPECT_FALSE(Variable_LoadCodeLocals(bytes.data(), bytes.size(), good.offset, good.length, &error));
    EXPECT_NE(error.find("local name outside the game data"), std::string::npos) << error;

    // A part that does not lie inside the image.
    EXPECT_FALSE(
        Variable_LoadCodeLocals(good.bytes.data(), good.bytes.size(), good.bytes.size() - 2, 8, &error));
    // The part starts 2 bytes before the end of the image and claims 8, so 6 of them lie outside.
    EXPECT_EQ(error.rfind("FUNC: ", 0), 0u) << error;
}

}  // namespace
