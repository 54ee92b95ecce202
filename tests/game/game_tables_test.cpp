// The record the compiled game hands the runner before any game data is read: its counts, its
// three tables name by name against tests/game/code_tables.txt, the initial ids, the script
// functions and the frame chain.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "game_fixture.h"
#include "runner/code_linking.h"
#include "runner/hooks.h"

namespace {

using game_test::ReadTables;
using game_test::StartsWith;

std::vector<std::string> Names(GameCodeNameRecord** records) {
    std::vector<std::string> names;
    for (GameCodeNameRecord** r = records; r && *r; ++r) names.push_back((*r)->name);
    return names;
}

TEST(GameTables, TheGameFillsTheRecordInFieldOrderAndAllocatesNothing) {
    GameCodeInfo info;
    info.embeddedSize = 0xABCDu;  // not the game's to write: the data is not embedded
    const int64_t allocations = MemoryManager_GetAllocationCount();
    ASSERT_TRUE(GameCode_GetInfo(&info)) << "the game program installs its record";
    EXPECT_EQ(MemoryManager_GetAllocationCount(), allocations);
    EXPECT_EQ(info.embeddedData, nullptr);
    EXPECT_EQ(info.embeddedSize, 0xABCDu);
    EXPECT_EQ(info.globalNameCount, 145);
    EXPECT_EQ(info.instanceSlotCount, 145);
    EXPECT_EQ(info.scriptCount, 117);
    EXPECT_EQ(info.frameChain, &g_GameCodeFrameTop);
}

TEST(GameTables, TheTablesHoldTheNamesInTableOrder) {
    GameCodeInfo info;
    ASSERT_TRUE(GameCode_GetInfo(&info));
    const auto tables = ReadTables();
    ASSERT_EQ(tables.at("variables").size(), 177u);
    ASSERT_EQ(tables.at("functions").size(), 105u);
    ASSERT_EQ(tables.at("scripts").size(), 117u);
    EXPECT_EQ(Names(info.variables), tables.at("variables"));
    EXPECT_EQ(Names(info.functions), tables.at("functions"));
    std::vector<std::string> scripts;
    for (int i = 0; i < info.scriptCount; ++i) scripts.push_back(info.scripts[i].name);
    EXPECT_EQ(scripts, tables.at("scripts"));
    // The script table ends with an all-zero entry.
    const GameCodeScriptEntry& end = info.scripts[info.scriptCount];
    EXPECT_EQ(end.name, nullptr);
    EXPECT_EQ(end.function, nullptr);
    EXPECT_EQ(end.nameRecord, nullptr);
}

TEST(GameTables, InitialIdsAndScriptRecords) {
    if (game_test::GameLoadedInThisProcess())
        GTEST_SKIP() << "a game was loaded in this process: the ids are bound";
    GameCodeInfo info;
    ASSERT_TRUE(GameCode_GetInfo(&info));
    for (GameCodeNameRecord** v = info.variables; *v; ++v) EXPECT_EQ((*v)->id, -1) << (*v)->name;
    for (GameCodeNameRecord** f = info.functions; *f; ++f) EXPECT_EQ((*f)->id, 0) << (*f)->name;
    for (int i = 0; i < info.scriptCount; ++i) {
        const GameCodeScriptEntry& entry = info.scripts[i];
        EXPECT_NE(entry.function, nullptr) << entry.name;
        if (StartsWith(entry.name, "tsk_Script_")) {
            // Scripts carry their own record, named like the entry, for their script id.
            ASSERT_NE(entry.nameRecord, nullptr) << entry.name;
            EXPECT_STREQ(entry.nameRecord->name, entry.name);
            EXPECT_EQ(entry.nameRecord->id, 100000 + i) << entry.name;
        } else {
            EXPECT_EQ(entry.nameRecord, nullptr) << entry.name;
        }
    }
}

}  // namespace
