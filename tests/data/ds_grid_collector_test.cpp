// A struct held only by a grid cell across real collections: kept while the cell holds it, freed
// once the cell is overwritten.
#include <gtest/gtest.h>

#include "core/builtin_table.h"
#include "core/gc_collector.h"
#include "core/gc_test_support.h"
#include "core/gc_thread.h"
#include "data/data_install.h"
#include "data/ds_builtins.h"
#include "data/ds_grid.h"
#include "data/ds_id_table.h"
#include "data/ds_ids.h"

namespace {

// Runs real collections against a struct held by one grid cell. The fixture installs the data
// hooks after the base set-up and empties the containers both before and after a test, so nothing
// left in a cell reaches another test. The test stores the struct through the built-in, collects
// three times while a weak reference reports whether it lives, then overwrites the cell and
// collects once more.
class GridCollectorTest : public gc_test::CollectorTest {
protected:
    void SetUp() override {
        CollectorTest::SetUp();
        Data_InstallHooks();
        Reset();
    }
    void TearDown() override {
        Reset();
        CollectorTest::TearDown();
    }
    static void Reset() {
        DS_DestroyAll();
        DsGridTable().Reset();
    }
    static void Set(double grid, double x, double y, const RValue& value) {
        RValue args[4] = {RValue_Real(grid), RValue_Real(x), RValue_Real(y), value};
        RValue result = RValue_Undefined();
        F_DsGridSet(result, nullptr, nullptr, 4, args);
    }
    static void Collect() {
        // The order matters: start the collection, wait until its thread is idle, then process the
        // free lists, so that the weak reference can be checked straight afterwards.
        GC_Collect(4);
        GC_WaitForThreadIdle();
        GC_ProcessFreeLists();
    }
};

TEST_F(GridCollectorTest, AStructInACellLivesUntilTheCellIsOverwritten) {
    RValue args[2] = {RValue_Real(3), RValue_Real(3)};
    RValue created = RValue_Undefined();
    F_DsGridCreate(created, nullptr, nullptr, 2, args);
    const double grid = created.real;
    HbObjectBase* obj = gc_test::NewStruct();
    CWeakRef* watch = gc_test::Watch(obj);
    RValue value = RValue_Undefined();
    value.kind = kValueStruct;
    value.obj = obj;
    Set(grid, 1, 2, value);

    for (int i = 0; i < 3; ++i) {
        Collect();
        ASSERT_TRUE(gc_test::Alive(watch)) << "collection " << i;
    }
    RValue out = RValue_Undefined();
    DsGrid_GetValue(&out, static_cast<int>(grid), 1, 2);
    EXPECT_EQ(out.obj, obj);
    // The value read out is released before the cell is overwritten.
    RValue_Free(&out);

    Set(grid, 1, 2, RValue_Real(0));
    Collect();
    EXPECT_FALSE(gc_test::Alive(watch)) << "nothing holds the struct any more";
}

}  // namespace
