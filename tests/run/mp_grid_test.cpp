/*
 * Checks the planning grid: creating grids by id, forbidding cells by hand, by rectangle or from
 * instances, finding routes into a CPath, drawing, and copying to a data grid. A cell holds 0 when
 * free and -1 when forbidden, and a search must leave nothing else behind. Callers pass room
 * coordinates, which are turned into cells by the grid's origin and cell size. The grids live in a
 * global table that is emptied after each test, which is why tests can expect ids to start at 0.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "collision_test_support.h"
#include "core/runtime_error.h"
#include "data/ds_grid.h"
#include "data/ds_id_table.h"
#include "draw/draw_state.h"
#include "gfx/vertex_batch.h"
#include "run/mp_grid.h"
#include "run/path.h"

namespace {

class MPGridTest : public run_test::CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        // Refused calls raise runtime errors. With these suppressed the test carries on and reads
        // g_RuntimeErrorFlag instead.
        g_RuntimeErrorsSuppressed = true;
        Graphics_ResetBatch();
    }
    void TearDown() override {
        // Freed slots are reused, so grids left over would shift the ids that the next test
        // expects.
        MPGrid_FreeAll();
        Graphics_ResetBatch();
        Draw_ResetState();
        CollisionTest::TearDown();
    }
    // Every cell is 0 or -1.
    static bool OnlyFreeOrForbidden(int32_t id) {
        // The id must name an existing grid, because the pointer is used directly.
        const CGrid* g = MPGrid_Get(id);
        for (int32_t i = 0; i < g->m_cellCount; ++i)
            if (g->m_cells[i] != 0 && g->m_cells[i] != -1) return false;
        return true;
    }
    CPath path_;
};

TEST_F(MPGridTest, CreateReusesSlotsAndCellsAreBoundChecked) {
    EXPECT_EQ(MPGrid_Create(0, 0, 4, 3, 10, 10), 0);
    EXPECT_EQ(MPGrid_Create(0, 0, 4, 3, 10, 10), 1);
    MPGrid_Destroy(0);
    int32_t length = 0;
    EXPECT_EQ(MPGrid_Count(&length), 1);
    // The length counts slots, including the one just freed, while the count covers live grids.
    // The next create takes slot 0 again.
    EXPECT_EQ(length, 2);
    EXPECT_EQ(MPGrid_Create(0, 0, 4, 3, 10, 10), 0);
    MPGrid_AddCell(0, 3, 2);
    EXPECT_EQ(MPGrid_Get(0)->m_cells[3 * 3 + 2], -1);  // column-major
    // Both cells lie outside the 4 x 3 grid. Column 4 would be index 4 x 3 + 0 = 12, one past the
    // last, and row -1 would be index -1, so the calls must write nothing.
    MPGrid_AddCell(0, 4, 0);
    MPGrid_AddCell(0, 0, -1);
    // Outside the grid, or with no grid at all, a cell reads as forbidden, so a caller cannot
    // mistake it for free.
    EXPECT_EQ(MPGrid_GetCell(0, 4, 0), -1);
    EXPECT_EQ(MPGrid_GetCell(7, 0, 0), -1);
    EXPECT_EQ(MPGrid_GetCell(0, 0, 0), 0);
    MPGrid_ClearCell(0, 3, 2);
    EXPECT_EQ(MPGrid_GetCell(0, 3, 2), 0);
    MPGrid_AddRectangle(0, 0, 0, 1000, 1000);
    MPGrid_ClearAll(0);
    EXPECT_EQ(MPGrid_GetCell(0, 2, 2), 0);
}

TEST_F(MPGridTest, CreateRefusesBadSizes) {
    struct Case {
        // 65536 x 65536 is 2^32, which becomes 0 in 32 bits, so the product has to be checked as
        // well as each size.
        int32_t h, v, w, ht;
    } bad[] = {{-1, 5, 8, 8}, {5, -1, 8, 8}, {65536, 65536, 8, 8}, {5, 5, 0, 8}, {5, 5, 8, -2}};
    for (const Case& c : bad) {
        g_RuntimeErrorFlag = false;
        EXPECT_EQ(MPGrid_Create(0, 0, c.h, c.v, c.w, c.ht), -1);
        EXPECT_TRUE(g_RuntimeErrorFlag);
    }
    int32_t length = 0;
    EXPECT_EQ(MPGrid_Count(&length), 0);
    // Zero columns is a valid size. Such a grid has no cells, so filling it does nothing and a
    // search fails.
    const int32_t empty = MPGrid_Create(0, 0, 0, 5, 8, 8);
    EXPECT_EQ(empty, 0);
    MPGrid_AddRectangle(empty, 0, 0, 100, 100);
    EXPECT_FALSE(MPGrid_FindPath(empty, &path_, 1, 1, 2, 2, false));
}

TEST_F(MPGridTest, RectanglesTruncateClampAndTakeCornersInEitherOrder) {
    const int32_t a = MPGrid_Create(100, 100, 10, 10, 10, 10);
    const int32_t b = MPGrid_Create(100, 100, 10, 10, 10, 10);
    // Relative to the origin, x 15 to 34 gives columns 1 to 3 and y 25 to 44 gives rows 2 to 4,
    // both ends included.
    MPGrid_AddRectangle(a, 115, 125, 134, 144);
    MPGrid_AddRectangle(b, 134, 144, 115, 125);
    for (int32_t h = 0; h < 10; ++h)
        for (int32_t v = 0; v < 10; ++v) {
            EXPECT_EQ(MPGrid_GetCell(a, h, v), MPGrid_GetCell(b, h, v));
            EXPECT_EQ(MPGrid_GetCell(a, h, v), (h >= 1 && h <= 3 && v >= 2 && v <= 4) ? -1 : 0);
        }
    MPGrid_ClearAll(a);
    MPGrid_AddRectangle(a, 91, 91, 95, 95);  // less than one cell above-left still reaches cell 0
    EXPECT_EQ(MPGrid_GetCell(a, 0, 0), -1);
    MPGrid_ClearAll(a);
    // Coordinates near the int32 limits neither overflow nor wrap into the grid.
    MPGrid_AddRectangle(a, INT32_MIN, INT32_MIN, INT32_MIN + 5, INT32_MIN + 5);
    MPGrid_AddRectangle(a, INT32_MAX - 5, INT32_MAX - 5, INT32_MAX, INT32_MAX);
    EXPECT_TRUE(OnlyFreeOrForbidden(a));
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(MPGrid_Get(a)->m_cells[i], 0);
    // Corners far outside on both sides are clamped to the grid, so it fills up to the last cell.
    MPGrid_AddRectangle(a, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_EQ(MPGrid_GetCell(a, 9, 9), -1);
}

TEST_F(MPGridTest, AddInstanceForbidsItsBox) {
    const int32_t g = MPGrid_Create(0, 0, 10, 10, 16, 16);
    // Pixels 32 to 63 fall in cells 2 and 3. An edge at 64 would divide to 4 and could take in a
    // further column.
    CollisionCompatibilityMode = true;  // whole pixels: the box is 32..63
    CInstance* wall = At(run_test::kSolid, 48, 48);
    MPGrid_AddInstance(g, wall, false);
    EXPECT_EQ(MPGrid_GetCell(g, 2, 2), -1);
    EXPECT_EQ(MPGrid_GetCell(g, 3, 3), -1);
    EXPECT_EQ(MPGrid_GetCell(g, 1, 2), 0);
    EXPECT_EQ(MPGrid_GetCell(g, 4, 3), 0);

    MPGrid_ClearAll(g);
    wall->SetImageAngle(45);  // the box grows; only cells the rotated square meets are forbidden
    MPGrid_AddInstance(g, wall, true);
    // Turned by 45 degrees, the square reaches about 22.6 from 48, so its box meets cells 1 to 4.
    // A corner cell such as (1, 1) meets the box but not the square.
    int32_t precise = 0;
    for (int32_t i = 0; i < 100; ++i) precise += MPGrid_Get(g)->m_cells[i] == -1;
    MPGrid_ClearAll(g);
    MPGrid_AddInstance(g, wall, false);
    int32_t coarse = 0;
    for (int32_t i = 0; i < 100; ++i) coarse += MPGrid_Get(g)->m_cells[i] == -1;
    EXPECT_LE(precise, coarse);
    EXPECT_GT(precise, 0);

    MPGrid_ClearAll(g);
    // Converting NaN or infinity to an integer is undefined in C++. Such a box must leave the grid
    // as it was, all 0.
    wall->SetPosition(std::numeric_limits<float>::quiet_NaN(), 48);
    MPGrid_AddInstance(g, wall, false);
    wall->SetPosition(std::numeric_limits<float>::infinity(), 48);
    MPGrid_AddInstance(g, wall, false);
    EXPECT_TRUE(OnlyFreeOrForbidden(g));
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(MPGrid_Get(g)->m_cells[i], 0);
}

TEST_F(MPGridTest, AddInstancesSkipsDeactivatedAndDeleted) {
    const int32_t g = MPGrid_Create(0, 0, 10, 10, 16, 16);
    At(run_test::kSolid, 16, 16);
    // Each skipped instance covers the cell probed for it below: this one spans 84 to 116, which
    // includes cell 6, and the deleted one spans 124 to 156, which includes column 8.
    CInstance* off = At(run_test::kSolid, 100, 100);
    off->m_instanceFlags |= kInstanceFlagDeactivated;
    CInstance* gone = At(run_test::kSolid, 140, 16);
    gone->m_instanceFlags |= kInstanceDeleted;
    MPGrid_AddInstances(g, run_test::kSolid, false);
    EXPECT_EQ(MPGrid_GetCell(g, 0, 0), -1);
    EXPECT_EQ(MPGrid_GetCell(g, 6, 6), 0);
    EXPECT_EQ(MPGrid_GetCell(g, 8, 0), 0);
}

TEST_F(MPGridTest, FindPathFailuresLeaveThePathAlone) {
    const int32_t g = MPGrid_Create(0, 0, 5, 5, 10, 10);
    path_.AddPoint(7, 7, 100);
    MPGrid_AddCell(g, 4, 4);
    EXPECT_FALSE(MPGrid_FindPath(g, nullptr, 5, 5, 25, 25, false));
    EXPECT_FALSE(MPGrid_FindPath(g, &path_, 5, 5, 45, 45, false));  // forbidden goal
    EXPECT_FALSE(MPGrid_FindPath(g, &path_, 5, 5, 50, 5, false));   // outside
    // Division alone would truncate -1 / 10 to column 0, so a negative offset has to be caught
    // separately.
    EXPECT_FALSE(MPGrid_FindPath(g, &path_, -1, 5, 5, 5, false));   // outside
    EXPECT_FALSE(MPGrid_FindPath(9, &path_, 5, 5, 15, 5, false));   // no grid
    MPGrid_AddRectangle(g, 20, 0, 29, 49);                          // a wall across
    EXPECT_FALSE(MPGrid_FindPath(g, &path_, 5, 5, 45, 5, true));
    // The path still holds its own single point, so a failed search neither clears it nor adds a
    // partial route.
    EXPECT_EQ(path_.GetNumberOfPoints(), 1);
    EXPECT_EQ(path_.GetPoint(0).x, 7);
    EXPECT_TRUE(OnlyFreeOrForbidden(g));
}

TEST_F(MPGridTest, SameCellGivesStartAndGoal) {
    const int32_t g = MPGrid_Create(0, 0, 5, 5, 10, 10);
    // Both points lie in cell (0, 0). The route uses the given coordinates, not the cell centre
    // (5, 5).
    ASSERT_TRUE(MPGrid_FindPath(g, &path_, 2, 3, 7, 8, false));
    ASSERT_EQ(path_.GetNumberOfPoints(), 2);
    EXPECT_EQ(path_.GetPoint(0).x, 2);
    EXPECT_EQ(path_.GetPoint(1).y, 8);
    EXPECT_FALSE(path_.GetClosed());
    EXPECT_EQ(path_.GetKind(), 0);
}

TEST_F(MPGridTest, OrthogonalRouteAroundAWallFollowsCellCentres) {
    // Column 1 forbidden in rows 0..3: the route goes down, under it and back up.
    const int32_t g = MPGrid_Create(0, 0, 3, 5, 10, 10);
    MPGrid_AddRectangle(g, 10, 0, 19, 39);
    ASSERT_TRUE(MPGrid_FindPath(g, &path_, 5, 5, 25, 5, false));
    const float expected[][2] = {{5, 5},   {5, 15},  {5, 25},  {5, 35},  {5, 45}, {15, 45},
                                 {25, 45}, {25, 35}, {25, 25}, {25, 15}, {25, 5}};
    // Four moves down, two across and four up make ten, plus the start.
    ASSERT_EQ(path_.GetNumberOfPoints(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(path_.GetPoint(i).x, expected[i][0]) << i;
        EXPECT_EQ(path_.GetPoint(i).y, expected[i][1]) << i;
        EXPECT_EQ(path_.GetPoint(i).speed, 100);
    }
    EXPECT_TRUE(OnlyFreeOrForbidden(g));
}

TEST_F(MPGridTest, DiagonalsNeverCutACorner) {
    // Forbidden (1, 0) and (0, 1) touch at a corner: (0, 0) cannot reach (1, 1) diagonally.
    const int32_t g = MPGrid_Create(0, 0, 2, 2, 10, 10);
    MPGrid_AddCell(g, 1, 0);
    MPGrid_AddCell(g, 0, 1);
    EXPECT_FALSE(MPGrid_FindPath(g, &path_, 5, 5, 15, 15, true));
    // With nothing forbidden, two diagonal moves lead from (0, 0) to (2, 2).
    const int32_t open = MPGrid_Create(0, 0, 3, 3, 10, 10);
    ASSERT_TRUE(MPGrid_FindPath(open, &path_, 5, 5, 25, 25, true));
    ASSERT_EQ(path_.GetNumberOfPoints(), 3);  // start, the centre cell, goal
    EXPECT_EQ(path_.GetPoint(1).x, 15);
    EXPECT_EQ(path_.GetPoint(1).y, 15);
}

TEST_F(MPGridTest, LongRouteCoversEveryCellOnTheWay) {
    const int32_t g = MPGrid_Create(0, 0, 200, 200, 2, 2);
    ASSERT_TRUE(MPGrid_FindPath(g, &path_, 1, 1, 399, 399, false));
    // The route makes 199 + 199 = 398 moves through 399 cells. The first and last give way to the
    // exact start and goal, leaving 397 centres.
    EXPECT_EQ(path_.GetNumberOfPoints(), 397 + 2);
    EXPECT_TRUE(OnlyFreeOrForbidden(g));
}

TEST_F(MPGridTest, DrawFillsEachCell) {
    // Each cell is a filled rectangle of its own; the last one is still in the batch.
    const int32_t g = MPGrid_Create(10, 20, 2, 1, 8, 4);
    MPGrid_AddCell(g, 1, 0);
    Draw_SetAlpha(0.5f);
    // Taken before drawing, because the second cell pushes the first one out and raises the count
    // by one.
    const int batches = g_VertexBatch.batchCount;
    MPGrid_Draw(g);
    EXPECT_EQ(g_VertexBatch.batchCount, batches + 1) << "the first cell went out";
    ASSERT_EQ(g_VertexBatch.primitive, kPrimTriangleFan);
    ASSERT_EQ(g_VertexBatch.used, 5);
    const auto* v = reinterpret_cast<const TexturedVertex*>(g_VertexBatch.storage);
    // The top byte is alpha, 0.5 x 255 cut to 127 or 0x7F, and the lowest byte is red.
    EXPECT_EQ(v[0].colour, 0x7F0000FFu) << "a forbidden cell in red";
    EXPECT_EQ(v[0].x, 18);
    EXPECT_EQ(v[0].y, 20);
    // The cell starts at (18, 20) and measures 8 x 4, and the far corner is drawn 1.01 beyond
    // that: 18 + 8 + 1.01 = 27.01.
    EXPECT_FLOAT_EQ(v[2].x, 27.01f);
    EXPECT_FLOAT_EQ(v[2].y, 25.01f);

    // Empties the batch so that the next cell is again found at the start of the storage. The
    // alpha of 0.5 stays set.
    Graphics_ResetBatch();
    MPGrid_Draw(MPGrid_Create(0, 0, 1, 1, 8, 4));
    ASSERT_EQ(g_VertexBatch.used, 5);
    EXPECT_EQ(reinterpret_cast<const TexturedVertex*>(g_VertexBatch.storage)[0].colour, 0x7F008000u)
        << "a free cell in green";
}

TEST_F(MPGridTest, ToDsGridChecksIdsAndSizes) {
    const int32_t g = MPGrid_Create(0, 0, 10, 10, 4, 4);
    MPGrid_AddCell(g, 2, 7);
    auto* small = new CDS_Grid(10, 9);
    auto* same = new CDS_Grid(10, 10);
    const int32_t smallId = DsGridTable().Add(small);
    const int32_t sameId = DsGridTable().Add(same);

    MPGrid_ToDsGrid(g, smallId);
    EXPECT_TRUE(g_RuntimeErrorFlag);
    // The flag is cleared by hand, otherwise the error from the size mismatch would hide a missing
    // one for the unknown id.
    g_RuntimeErrorFlag = false;
    MPGrid_ToDsGrid(g, 999);
    EXPECT_TRUE(g_RuntimeErrorFlag);
    g_RuntimeErrorFlag = false;
    MPGrid_ToDsGrid(g, sameId);
    EXPECT_FALSE(g_RuntimeErrorFlag);
    // Column and row keep their order in the copy. The mirrored cell (7, 2) is read too, to catch
    // a transposed copy.
    EXPECT_EQ(RValue_NumericPayload(same->Cell(2, 7)), -1);
    EXPECT_EQ(RValue_NumericPayload(same->Cell(7, 2)), 0);

    // The ids are released before the grids are deleted, so the table never points to freed
    // memory.
    DsGridTable().Release(smallId);
    DsGridTable().Release(sameId);
    delete small;
    delete same;
}

}  // namespace
