// The id tables, the two common built-ins, the list lookup of other subsystems, the table
// accessors, shutdown of every container, and the CSV reader's grids.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/builtin_table.h"
#include "core/csv.h"
#include "core/hooks.h"
#include "core/path_text.h"
#include "data/ds_gc_proxy.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_lock.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "ds_tables_fixture.h"
#include "net/async_load.h"

namespace {

using namespace data_test;

using DsIdsTest = DsTablesTest;

TEST_F(DsIdsTest, TheLowestFreedIdIsReusedAndTheSlotsGrowBySixteen) {
    EXPECT_EQ(DsStack_Create(), 0);
    EXPECT_EQ(DsStack_Create(), 1);
    EXPECT_EQ(DsStack_Create(), 2);
    // Releasing an id does not delete the container, so a caller does both.
    delete DsStackTable().Get(1);
    DsStackTable().Release(1);
    EXPECT_EQ(DsStack_Create(), 1);
    EXPECT_EQ(DsStack_Create(), 3);

    CDS_Stack* first = DsStackTable().Get(0);
    // Ids 4 to 15 fill the first sixteen slots; the create after them needs slot 16 and doubles
    // the capacity from 16 to 32.
    for (int id = 4; id < 16; ++id) EXPECT_EQ(DsStack_Create(), id);
    EXPECT_EQ(DsStackTable().Capacity(), 16);
    EXPECT_EQ(DsStack_Create(), 16);
    EXPECT_EQ(DsStackTable().Capacity(), 32);
    // Growing must leave each live container under its old id.
    EXPECT_EQ(DsStackTable().Get(0), first);
    for (int id = 0; id < 16; ++id) EXPECT_NE(DsStackTable().Get(id), nullptr);

    // Kinds are independent: map 0 and list 0 both live.
    const int map = DsMap_CreateWithPairs(0);
    DsListTable().Add(new CDS_List);
    EXPECT_EQ(map, 0);
    EXPECT_TRUE(DsId_IsLive(kDsKindMap, 0));
    EXPECT_TRUE(DsId_IsLive(kDsKindList, 0));
}

// A table of its own, holding stand-in pointers it never dereferences.
class IdReuseTest : public ::testing::Test {
protected:
    void TearDown() override { table.Reset(); }
    static CDS_Stack* Token(int64_t n) {
        // Adding one keeps id 0 from giving a null pointer, which the table takes for a free slot:
        // 0 becomes 16, 10 becomes 176.
        return reinterpret_cast<CDS_Stack*>(static_cast<uintptr_t>(n + 1) * 16);
    }

    DsIdTable<CDS_Stack> table;
};

TEST_F(IdReuseTest, FreedIdsReturnLowestFirstAcrossWordAndLevelEdges) {
    for (int id = 0; id < 5000; ++id) ASSERT_EQ(table.Add(Token(id)), id);
    // 63 and 64 lie on either side of a multiple of 64, and 4096 is 64 times 64. They are freed
    // out of order and must come back in ascending order, followed by the new id 5000.
    for (int id : {4999, 4097, 64, 4096, 63, 0}) table.Release(id);
    for (int expected : {0, 63, 64, 4096, 4097, 4999, 5000}) EXPECT_EQ(table.Add(Token(expected)), expected);
    // An id reserved but not yet stored is still the lowest free one; storing null frees it again.
    table.Release(10);
    EXPECT_EQ(table.Reserve(), 10);
    EXPECT_EQ(table.Get(10), nullptr);
    EXPECT_EQ(table.Reserve(), 10);
    table.Store(10, Token(10));
    // With 10 stored, ids 0 to 5000 are all live, so the next one is new.
    EXPECT_EQ(table.Reserve(), 5001);
    EXPECT_EQ(table.Get(5001), nullptr);
    table.Store(300, nullptr);
    // 300 wins over 5001, which was reserved but never stored.
    EXPECT_EQ(table.Add(Token(300)), 300);
}

TEST_F(IdReuseTest, IdsMatchALowestNullSlotScan) {
    std::vector<bool> live;
    // The fixed seed makes each run take the same steps, so a failing step number can be
    // reproduced.
    std::mt19937 random(52);
    for (int step = 0; step < 40000; ++step) {
        // Mostly adds early on, then as many releases as adds, so frees scatter over 10 000 ids.
        const bool add = live.empty() || random() % 100 < (step < 10000 ? 90u : 50u);
        if (add) {
            // The model is a plain scan for the first dead entry; with 0 and 1 live and 2 dead it
            // expects 2.
            size_t expected = 0;
            while (expected < live.size() && live[expected]) ++expected;
            const int32_t id = table.Add(Token(static_cast<int64_t>(expected)));
            ASSERT_EQ(id, static_cast<int32_t>(expected)) << "step " << step;
            // No hole was found, so the id is new and the model grows by one entry.
            if (expected == live.size()) live.push_back(false);
            live[expected] = true;
        } else {
            // The model cannot be empty here, since an empty one forces an add. The id picked may
            // be free already, so releasing twice must change nothing.
            const size_t id = random() % live.size();
            table.Release(static_cast<int32_t>(id));
            live[id] = false;
        }
    }
    // The model never shrinks, so its length is one past the highest id ever given out, which is
    // what the table counts.
    EXPECT_EQ(table.Count(), static_cast<int32_t>(live.size()));
}

TEST_F(DsIdsTest, DsExistsAnswersSilentlyForDeadIdsAndUnknownKinds) {
    const int stack = DsStack_Create();
    const int grid = DsGrid_Create(2, 2);
    DsQueueTable().Add(new CDS_Queue);
    DsPriorityTable().Add(new CDS_Priority);
    auto exists = [](double id, double kind) {
        RValue result = Undefined();
        RValue args[2] = {Real(id), Real(kind)};
        F_DsExists(result, nullptr, nullptr, 2, args);
        EXPECT_EQ(result.Kind(), kValueNumber);
        return result.real;
    };
    EXPECT_EQ(exists(stack, kDsKindStack), 1);
    EXPECT_EQ(exists(grid, kDsKindGrid), 1);
    EXPECT_EQ(exists(0, kDsKindQueue), 1);
    EXPECT_EQ(exists(0, kDsKindPriority), 1);
    // Id 0 is live as a stack, a grid and a queue, but no map was created.
    EXPECT_EQ(exists(0, kDsKindMap), 0);
    EXPECT_EQ(exists(1, kDsKindStack), 0);
    EXPECT_EQ(exists(-1, kDsKindStack), 0);
    // The id is live as a stack, yet a kind that names no container still answers 0.
    for (double kind : {0.0, 7.0, -1.0}) EXPECT_EQ(exists(stack, kind), 0);
    DsGrid_Destroy(grid);
    EXPECT_EQ(exists(grid, kDsKindGrid), 0);
}

TEST_F(DsIdsTest, SetPrecisionTakesTheMagnitudeAndBothAreRegisteredFirst) {
    RValue result = Undefined();
    RValue arg = Real(-0.5);
    F_DsSetPrecision(result, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(DsPrecision, 0.5);
    EXPECT_EQ(result.Kind(), kValueUndefined);
    // The precision is global, so the 0.5 must not reach later tests.
    DS_SetPrecision(1e-8);

    // Starting from an empty table makes entries 0 and 1 the first two that the call below
    // registers.
    Builtin_ClearTable();
    InitDSFunctions();
    ASSERT_GE(g_BuiltinTable.count, 2);
    EXPECT_STREQ(g_BuiltinTable.entries[0].name, "ds_set_precision");
    EXPECT_EQ(g_BuiltinTable.entries[0].argumentCount, 1);
    EXPECT_STREQ(g_BuiltinTable.entries[1].name, "ds_exists");
    EXPECT_EQ(g_BuiltinTable.entries[1].argumentCount, 2);
    Builtin_ClearTable();
}

TEST_F(DsIdsTest, ListLookupReportsADeadIdAndTheCountsNeverFall) {
    const int32_t id = DsListTable().Add(new CDS_List);
    DsListTable().Add(new CDS_List);
    EXPECT_NE(DsList_Get(id), nullptr);
    DsList_Destroy(id);
    EXPECT_EQ(ErrorOf([&] { DsList_Get(id); }), "Data structure with index does not exist.");
    // A non-null start value shows that the lookup really returned null once its report was
    // suppressed; the pointer is never followed.
    CDS_List* list = reinterpret_cast<CDS_List*>(1);
    EXPECT_TRUE(RaisedSuppressed([&] { list = DsList_Get(id); }));
    EXPECT_EQ(list, nullptr);

    int count = -1;
    EXPECT_EQ(DsList_CountLive(&count), 1);
    // The return value counts live containers, the out parameter the slots used so far, so
    // destroying one of two lists gives 1 and 2.
    EXPECT_EQ(count, 2);
    DsStack_Create();
    DsStack_Create();
    delete DsStackTable().Get(0);
    DsStackTable().Release(0);
    EXPECT_EQ(DsStack_CountLive(&count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(DsStack_GetTable(&count)[0], nullptr);
    EXPECT_NE(DsStack_GetTable(&count)[1], nullptr);
    EXPECT_EQ(DsGrid_CountLive(&count), 0);
    EXPECT_EQ(count, 0);
    // A kind that never had a container has no slot array at all.
    EXPECT_EQ(DsGrid_GetTable(&count), nullptr);
    EXPECT_EQ(DsMap_CountLive(&count), 0);
    EXPECT_EQ(DsQueue_CountLive(&count), 0);
    EXPECT_EQ(DsPriority_CountLive(&count), 0);
    EXPECT_EQ(DsQueue_GetTable(&count), nullptr);
    EXPECT_EQ(DsPriority_GetTable(&count), nullptr);
}

TEST_F(DsIdsTest, DestroyAllEndsEveryContainerAndKeepsTheCounts) {
    // A map nesting a list, a freed map id, and one of every other kind.
    auto* nested = new CDS_List;
    const int32_t list_id = DsListTable().Add(nested);
    const int map_id = DsMap_CreateWithPairs(0);
    RValue mark = Real(list_id);
    // The mark lets the map destroy the list, so the shutdown must not delete that list a second
    // time.
    mark.kind |= kDsMarkList;
    DsMap_Get(map_id)->Add(Real(1), mark);
    // This frees id 1 and the next create takes it again, which is why the map count below is 2
    // and not 3.
    DsMap_Destroy(DsMap_CreateWithPairs(0));
    DsMap_CreateWithPairs(0);
    DsListTable().Add(new CDS_List);
    DsStack_Create();
    DsQueueTable().Add(new CDS_Queue);
    DsGrid_Create(3, 3);
    DsPriorityTable().Add(new CDS_Priority);
    AsyncLoadMapId = map_id;

    DS_DestroyAll();
    int count = 0;
    EXPECT_EQ(DsMap_CountLive(&count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(DsList_CountLive(&count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(DsStack_CountLive(&count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(DsQueue_CountLive(&count), 0);
    EXPECT_EQ(DsGrid_CountLive(&count), 0);
    EXPECT_EQ(DsPriority_CountLive(&count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(AsyncLoadMapId, -1);
}

TEST_F(DsIdsTest, TheCsvReaderFillsARealGrid) {
    // The final newline ends the second row and does not start a third; the empty field after the
    // comma still counts as a column.
    const char text[] = "a,b\n1,\n";
    const int id = CSV_LoadBlock(text, sizeof text - 1);
    ASSERT_GE(id, 0);
    CDS_Grid* grid = DsGridTable().Get(id);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Width(), 2);
    EXPECT_EQ(grid->Height(), 2);
    EXPECT_STREQ(RValue_StringText(grid->Cell(1, 0)), "b");
    // Column 0 of row 1: the column comes before the row.
    EXPECT_STREQ(DsGrid_GetCellText(id, 0, 1), "1");
    DsGrid_Destroy(id);
    EXPECT_EQ(DsGridTable().Get(id), nullptr);
}

}  // namespace
