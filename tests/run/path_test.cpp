/*
 * Checks paths at three levels: the geometry of a single path, the global list that holds paths by
 * index, and an instance moved along one step by step. Edits to a path's points, kind, closing or
 * precision show up at once in its curve points and length, and positions from 0 to 1 are read
 * from those. The drawing tests read back the shared vertex batch. The list tests build a PATH
 * chunk in memory and load it, and the following tests add a one-object game on top of that list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "core/runtime_error.h"
#include "draw/draw_state.h"
#include "gfx/graphics_core.h"
#include "gfx/vertex_batch.h"
#include "pack/path_chunk_writer.h"
#include "run/path.h"
#include "run_test_support.h"

namespace {

// Kind and precision are left alone, so a caller can set them before or after; closed, the
// straight outline is 40 long, open it is 30.
CPath* Square(CPath* p, bool closed = true) {
    p->SetClosed(closed);
    p->AddPoint(0, 0, 100);
    p->AddPoint(10, 0, 100);
    p->AddPoint(10, 10, 100);
    p->AddPoint(0, 10, 100);
    return p;
}

TEST(CPathTest, NewPathIsEmptyStraightClosedPrecision4) {
    CPath p;
    EXPECT_EQ(p.GetNumberOfPoints(), 0);
    EXPECT_EQ(p.GetKind(), 0);
    EXPECT_TRUE(p.GetClosed());
    EXPECT_EQ(p.GetPrecision(), 4);
    EXPECT_EQ(p.GetLength(), 0);
    // With no points there is nothing to interpolate, so the answer is the origin at speed 100,
    // which a follower can use without a special case.
    const PathCurvePoint at = p.GetPosition(0.5f);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
    EXPECT_EQ(at.speed, 100);
}

TEST(CPathTest, SettersStoreCheckedValuesAndStorageGrowsInSteps) {
    CPath p;
    // An unknown kind is refused and the old one stays, whereas precision is clamped into 0 to 8.
    p.SetKind(5);
    EXPECT_EQ(p.GetKind(), 0);
    p.SetKind(1);
    EXPECT_EQ(p.GetKind(), 1);
    p.SetPrecision(12);
    EXPECT_EQ(p.GetPrecision(), 8);
    p.SetPrecision(-3);
    EXPECT_EQ(p.GetPrecision(), 0);
    p.SetKind(0);
    p.AddPoint(1, 2, 3);
    EXPECT_EQ(p.GetPointCapacity(), 6);
    EXPECT_EQ(p.GetCurveCapacity(), 11);
    CPath copy;
    // Assign sizes the copy by the number of points, here 1, and not by the source's spare
    // capacity of 6.
    copy.Assign(&p);
    EXPECT_EQ(copy.GetPointCapacity(), 1);
}

// Out-of-range edits do nothing. With one point, index 5 and -1 are refused for inserting and
// index 1 for changing or deleting, so the count stays 1.
TEST(CPathTest, PointEditsIgnoreBadIndicesAndGiveTheDefaultPoint) {
    CPath p;
    p.AddPoint(1, 1, 100);
    p.InsertPoint(5, 9, 9, 9);
    p.InsertPoint(-1, 9, 9, 9);
    p.ChangePoint(1, 9, 9, 9);
    p.DeletePoint(1);
    EXPECT_EQ(p.GetNumberOfPoints(), 1);
    p.InsertPoint(0, 7, 8, 50);
    EXPECT_EQ(p.GetPoint(0).x, 7);
    EXPECT_EQ(p.GetPoint(1).x, 1);
    // The fallback point has speed 1, unlike the speed 100 that an empty path gives as a position.
    const PathPoint& d = p.GetPoint(7);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.speed, 1);
    p.DeletePoint(0);
    EXPECT_EQ(p.GetPoint(0).x, 1);
}

// Closing adds a fifth curve point equal to the first, giving four sides of 10. Once opened the
// length is 30, so position 0.5 lies 15 along: 10 across the first side and 5 up the second, at
// (10, 5).
TEST(CPathTest, StraightClosedSquareRepeatsItsFirstPoint) {
    CPath p;
    Square(&p);
    ASSERT_EQ(p.GetCurveCount(), 5);
    EXPECT_EQ(p.GetCurvePoint(4).x, 0);
    EXPECT_EQ(p.GetCurvePoint(4).y, 0);
    EXPECT_FLOAT_EQ(p.GetLength(), 40);
    p.SetClosed(false);
    EXPECT_FLOAT_EQ(p.GetLength(), 30);
    EXPECT_FLOAT_EQ(p.GetX(0.5f), 10);
    EXPECT_FLOAT_EQ(p.GetY(0.5f), 5);
}

TEST(CPathTest, SmoothCurves) {
    CPath two;
    two.SetKind(1);
    two.SetClosed(false);
    two.AddPoint(0, 0, 100);
    two.AddPoint(30, 40, 100);
    // Two points leave nothing to bend, so the curve is the plain line, of length 50 from legs of
    // 30 and 40.
    EXPECT_EQ(two.GetCurveCount(), 2);
    EXPECT_FLOAT_EQ(two.GetLength(), 50);

    CPath one;
    one.SetKind(1);
    one.SetClosed(false);
    one.AddPoint(5, 5, 100);
    // A lone point yields two curve points in the same place, hence a length of 0.
    EXPECT_EQ(one.GetCurveCount(), 2);
    EXPECT_EQ(one.GetLength(), 0);

    CPath flat;
    flat.SetKind(1);
    flat.SetClosed(false);
    // Precision 0 adds nothing between the ends, so the middle point vanishes from the curve and
    // curve point 1 is already the last one.
    flat.SetPrecision(0);
    flat.AddPoint(0, 0, 100);
    flat.AddPoint(50, 50, 100);
    flat.AddPoint(100, 0, 100);
    ASSERT_EQ(flat.GetCurveCount(), 2);
    EXPECT_EQ(flat.GetCurvePoint(1).x, 100);

    // Legs of 4 pixels or less are not split whatever the precision: one midpoint per piece.
    CPath tight;
    tight.SetKind(1);
    tight.SetClosed(false);
    tight.SetPrecision(8);
    tight.AddPoint(0, 0, 100);
    tight.AddPoint(2, 0, 100);
    tight.AddPoint(4, 2, 100);
    EXPECT_EQ(tight.GetCurveCount(), 3);

    // A long piece is split to the depth: 2^precision - 1 points.
    CPath wide;
    wide.SetKind(1);
    wide.SetClosed(false);
    wide.SetPrecision(3);
    wide.AddPoint(0, 0, 100);
    wide.AddPoint(400, 0, 100);
    wide.AddPoint(400, 400, 100);
    EXPECT_EQ(wide.GetCurveCount(), 2 + 7);
    EXPECT_EQ(wide.GetCurvePoint(wide.GetCurveCount() - 1).y, 400);

    CPath closed;
    closed.SetKind(1);
    Square(&closed);
    // The count depends on the splitting, so only a lower bound is tested; what must hold exactly
    // is that the curve ends where it began.
    const int32_t n = closed.GetCurveCount();
    ASSERT_GT(n, 4);
    EXPECT_EQ(closed.GetCurvePoint(n - 1).x, closed.GetCurvePoint(0).x);
    EXPECT_EQ(closed.GetCurvePoint(n - 1).y, closed.GetCurvePoint(0).y);
}

// A closed smooth curve gets no separate end points, so when precision 0 yields no split points
// either, nothing is left. Four control points then behave like an empty path: length 0 and speed
// 100.
TEST(CPathTest, ClosedSmoothPathWithoutPrecisionIsEmpty) {
    CPath p;
    p.SetKind(1);
    p.SetPrecision(0);
    Square(&p);
    EXPECT_EQ(p.GetCurveCount(), 0);
    EXPECT_EQ(p.GetLength(), 0);
    EXPECT_EQ(p.GetPosition(0.3f).speed, 100);
}

// Positions outside 0 to 1 give the ends. Halfway, the speed is midway between 100 and 50, so 75.
// The repeated last point must not disturb a position just before the end, since interpolating
// over a length of 0 would divide by zero.
TEST(CPathTest, PositionClampsAndInterpolatesSpeed) {
    CPath p;
    p.SetClosed(false);
    p.AddPoint(0, 0, 100);
    p.AddPoint(10, 0, 50);
    p.AddPoint(10, 0, 50);  // a zero-length last segment
    EXPECT_EQ(p.GetX(-1), 0);
    EXPECT_EQ(p.GetX(2), 10);
    EXPECT_FLOAT_EQ(p.GetSpeed(0.5f), 75);
    EXPECT_FLOAT_EQ(p.GetX(0.999f), 9.99f);
}

// The box runs from (0, 0) to (10, 20), so its centre is (5, 10). Mirror takes x from 0 to 10 and
// Flip takes y from 0 to 20. Scale then stretches the distances from the centre: x = 5 + 5 * 2 =
// 15 and y = 10 + 10 * 0.5 = 15.
TEST(CPathTest, TransformsAboutTheBoxCentre) {
    CPath p;
    p.SetClosed(false);
    p.AddPoint(0, 0, 100);
    p.AddPoint(10, 20, 100);
    p.Mirror();
    EXPECT_EQ(p.GetPoint(0).x, 10);
    p.Flip();
    EXPECT_EQ(p.GetPoint(0).y, 20);
    p.Scale(2, 0.5f);
    EXPECT_EQ(p.GetPoint(0).x, 15);
    EXPECT_EQ(p.GetPoint(0).y, 15);
    CPath r;
    r.AddPoint(-10, 0, 100);
    r.AddPoint(10, 0, 100);
    r.Rotate(90);  // (x cos a + y sin a, y cos a - x sin a): (10, 0) goes to (0, -10)
    EXPECT_NEAR(r.GetPoint(1).x, 0, 1e-5);
    EXPECT_NEAR(r.GetPoint(1).y, -10, 1e-5);
    // The point at (0, -10) was the last one and now comes first, which the next checks rely on.
    r.Reverse();
    EXPECT_NEAR(r.GetPoint(0).y, -10, 1e-5);
    r.Shift(1, 1);
    EXPECT_NEAR(r.GetPoint(0).x, 1, 1e-5);
    CPath empty;
    r.Append(&empty);
    r.Append(nullptr);
    EXPECT_EQ(r.GetNumberOfPoints(), 2);
    // Appending a path to itself must add just the two points it had at the start, although source
    // and target grow together.
    r.Append(&r);
    EXPECT_EQ(r.GetNumberOfPoints(), 4);
}

// The batch, depth and draw state are globals, so they are put back around each test to keep one
// drawing out of the next.
class PathDrawTest : public ::testing::Test {
protected:
    void SetUp() override { Graphics_ResetBatch(); }
    void TearDown() override {
        Graphics_ResetBatch();
        Graphics_SetDepth(0);
        Draw_ResetState();
    }
    // Returns a copy, so the vertices outlive a later reset of the batch. The storage is raw
    // bytes, and reading it as ColourVertex holds only for batches drawn in that format.
    static std::vector<ColourVertex> Drawn() {
        const auto* v = reinterpret_cast<const ColourVertex*>(g_VertexBatch.storage);
        return g_VertexBatch.used > 0 ? std::vector<ColourVertex>(v, v + g_VertexBatch.used)
                                      : std::vector<ColourVertex>();
    }
};

// The number of segments is the length divided by 4, with halves going to the even neighbour: 2
// gives 0.5 and so 0, 6 gives 1.5 and so 2, 10 gives 2.5 and so 2, 14 gives 3.5 and so 4. An open
// path has one vertex per segment and a closed one has one more, so 6 closed gives 3.
TEST_F(PathDrawTest, SegmentCountRoundsHalvesToEven) {
    struct Case {
        float length;
        bool closed;
        int vertices;
    } cases[] = {{2, false, 0}, {6, false, 2}, {10, false, 2}, {14, false, 4}, {6, true, 3}};
    for (const Case& c : cases) {
        Graphics_ResetBatch();
        CPath p;
        p.SetClosed(false);
        p.AddPoint(0, 0, 100);
        p.AddPoint(c.length, 0, 100);
        if (c.closed) {
            p.SetClosed(true);
            p.ChangePoint(1, c.length / 2, 0, 100);  // there and back: the same length
        }
        p.Draw(true, 0, 0);
        EXPECT_EQ(static_cast<int>(Drawn().size()), c.vertices) << c.length << " closed " << c.closed;
        if (c.vertices) {
            EXPECT_EQ(g_VertexBatch.primitive, kPrimLineStrip);
            EXPECT_EQ(g_VertexBatch.layout, 16);
            EXPECT_EQ(g_VertexBatch.texture, WhiteTexture());
        }
    }
}

// The length of 40 makes 10 steps of 4, so vertex 3 is 12 to the right of the start. With false as
// the first argument the path is moved so that its first point falls on (5, 7). Alpha 0.5 becomes
// 127, or 0x7F, as 127.5 loses its fraction, and sits above the colour bits.
TEST_F(PathDrawTest, VerticesCarryOffsetDepthAndColour) {
    CPath p;
    p.SetClosed(false);
    p.AddPoint(100, 100, 100);
    p.AddPoint(140, 100, 100);  // 10 segments
    Graphics_SetDepth(-20);
    Draw_SetAlpha(0.5f);
    Draw_SetColour(0xFF0000u);
    p.Draw(false, 5, 7);
    const std::vector<ColourVertex> v = Drawn();
    ASSERT_EQ(v.size(), 10u);
    EXPECT_FLOAT_EQ(v[0].x, 5);
    EXPECT_FLOAT_EQ(v[0].y, 7);
    EXPECT_FLOAT_EQ(v[3].x, 5 + 12);
    EXPECT_EQ(v[3].z, -20);
    EXPECT_EQ(v[3].colour, 0x7FFF0000u);
}

// The bytes stay in the fixture so that a test can damage them after Load and read them again with
// LoadBytes. Both return an empty string for success and otherwise the error text.
class PathListTest : public run_test::RunTest {
protected:
    void TearDown() override {
        // The path list is global and would carry its indices into the next test.
        Path_FreeAll();
        run_test::RunTest::TearDown();
    }
    std::string Load(const std::vector<pack::PathRecord>& paths) {
        pack::GameDataWriter writer;
        pack::WritePathChunk(writer, paths);
        bytes_ = writer.Build();
        return LoadBytes();
    }
    std::string LoadBytes() {
        if (!tessel_test::FindChunk(bytes_, "PATH", &chunk_)) return "no PATH chunk";
        GameDataImage image(bytes_.data(), bytes_.size());
        std::string error;
        return Path_Load(image, chunk_, &error) ? "" : error;
    }
    std::vector<uint8_t> bytes_;
    GameDataChunk chunk_{};
};

// A hole keeps its index, so pCurve stays at 2 and the count is 3 with only 2 defined. Names are
// matched with case.
TEST_F(PathListTest, ChunkRoundTripWithHoles) {
    pack::PathRecord straight;
    straight.name = "pSquare";
    straight.closed = true;
    straight.points = {{0, 0, 100}, {10, 0, 100}, {10, 10, 50}, {0, 10, 100}};
    pack::PathRecord hole;
    hole.empty = true;
    pack::PathRecord smooth;
    smooth.name = "pCurve";
    smooth.kind = 1;
    smooth.precision = 12;
    smooth.points = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}};
    ASSERT_EQ(Load({straight, hole, smooth}), "");
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_EQ(Path_CountDefined(), 2);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_GetName(1), "<undefined>");
    EXPECT_EQ(Path_Find("pCurve"), 2);
    EXPECT_EQ(Path_Find("pcurve"), -1);
    EXPECT_FLOAT_EQ(Path_Get(0)->GetLength(), 40);
    EXPECT_TRUE(Path_Get(0)->GetClosed());
    EXPECT_EQ(Path_Get(0)->GetPoint(2).speed, 50);
    EXPECT_EQ(Path_Get(2)->GetKind(), 1);
    EXPECT_EQ(Path_Get(2)->GetPrecision(), 12);  // a record's precision is taken as it is
    EXPECT_FALSE(Path_Get(2)->GetClosed());
}

TEST_F(PathListTest, BadChunksStopTheLoadNamingTheOffset) {
    pack::PathRecord p;
    p.name = "p";
    p.points = {{0, 0, 100}, {1, 1, 100}};
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, uint32_t)> corrupt;
    } cases[] = {
        {"count", [](std::vector<uint8_t>& b, uint32_t at) { LE_WriteU32(b.data() + at, 0x40000000u); }},
        {"record", [](std::vector<uint8_t>& b, uint32_t at) { LE_WriteU32(b.data() + at + 4, 0xFFFFFFF0u); }},
        {"points",
         [](std::vector<uint8_t>& b, uint32_t at) {
             // The chunk starts with the count, followed by record offsets measured from the start
             // of the whole image, not of the chunk.
             const uint32_t record = LE_ReadU32(b.data() + at + 4);
             LE_WriteU32(b.data() + record + 16, 0x20000000u);
         }},
        {"name",
         [](std::vector<uint8_t>& b, uint32_t at) {
             const uint32_t record = LE_ReadU32(b.data() + at + 4);
             LE_WriteU32(b.data() + record, 0xFFFFFF00u);
         }},
    };
    for (const Case& c : cases) {
        // Each case needs undamaged bytes again. The good load also leaves one path in the list,
        // so the final count of 0 shows that a failed load drops the earlier paths too.
        ASSERT_EQ(Load({p}), "");
        c.corrupt(bytes_, chunk_.offset);
        const std::string error = LoadBytes();
        EXPECT_EQ(error.rfind("PATH: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find("at offset 0x"), std::string::npos) << c.what;
        EXPECT_EQ(Path_Count(), 0) << c.what;
    }
}

// A deleted index is not handed out again: after deleting 1, the next Add gives 2. New and
// duplicated paths are named after their own index, and a hole can't be duplicated or used as a
// source.
TEST_F(PathListTest, AddDeleteDuplicateAndAssign) {
    EXPECT_EQ(Path_Add(), 0);
    EXPECT_EQ(Path_Add(), 1);
    EXPECT_STREQ(Path_GetName(1), "__newpath1");
    Path_Get(0)->AddPoint(3, 4, 100);
    EXPECT_TRUE(Path_Delete(1));
    EXPECT_FALSE(Path_Delete(1));
    EXPECT_STREQ(Path_GetName(1), "<undefined>");
    EXPECT_EQ(Path_Add(), 2);
    EXPECT_EQ(Path_Duplicate(0), 3);
    EXPECT_EQ(Path_Get(3)->GetPoint(0).x, 3);
    EXPECT_STREQ(Path_GetName(3), "__newpath3");
    EXPECT_EQ(Path_Duplicate(1), -1);
    EXPECT_FALSE(Path_Assign(0, 1));
    EXPECT_FALSE(Path_Assign(9, 0));
    // Assigning into the hole at 1 brings that index back to life.
    EXPECT_TRUE(Path_Assign(1, 0));
    EXPECT_EQ(Path_Get(1)->GetNumberOfPoints(), 1);
    // Suppression lets the test carry on after an error and read the flag. Assigning a path to
    // itself is an error that must leave its points alone.
    g_RuntimeErrorsSuppressed = true;
    EXPECT_FALSE(Path_Assign(0, 0));
    EXPECT_TRUE(g_RuntimeErrorFlag);
    EXPECT_EQ(Path_Get(0)->GetNumberOfPoints(), 1);
    // Cleared so that the next check can only be met by drawing the missing path 7.
    g_RuntimeErrorFlag = false;
    Path_DrawIndex(7, 0, 0, false);
    EXPECT_TRUE(g_RuntimeErrorFlag);
}

// Finding the twelfth name at index 11 shows that entries and names survive the list's growth.
TEST_F(PathListTest, AddGrowsByHalfOrEleven) {
    for (int i = 0; i < 12; ++i) Path_Add();
    EXPECT_EQ(Path_Count(), 12);
    EXPECT_EQ(Path_Find("__newpath11"), 11);
}

// Following a path.
class PathFollowTest : public PathListTest {
protected:
    void SetUp() override {
        PathListTest::SetUp();
        ASSERT_EQ(run_test::LoadObjects({run_test::Object("oMover")}), "");
        line_ = Path_Add();
        Path_Get(line_)->SetClosed(false);
        Path_Get(line_)->AddPoint(0, 0, 100);
        Path_Get(line_)->AddPoint(100, 0, 100);
        mover_ = Make(0, 100001, 50, 50);
    }
    int32_t line_ = -1;
    CInstance* mover_ = nullptr;
};

TEST_F(PathFollowTest, StartRefusesMissingOrEmptyPaths) {
    mover_->StartPath(42, true, 0, 4, 1, 0);
    EXPECT_EQ(mover_->GetPathState()->pathIndex, -1);
    const int32_t empty = Path_Add();
    mover_->StartPath(empty, true, 0, 4, 1, 0);
    EXPECT_EQ(mover_->GetPathState()->pathIndex, -1);
    // A negative scale is refused like a missing or empty path; further down, index -1 ends a path
    // already under way.
    mover_->StartPath(line_, true, 0, 4, -1, 0);
    EXPECT_EQ(mover_->GetPathState()->pathIndex, -1);
    mover_->StartPath(line_, true, 0, 4, 1, 0);
    EXPECT_EQ(mover_->GetPathState()->pathIndex, line_);
    mover_->StartPath(-1, true, 0, 4, 1, 0);
    EXPECT_EQ(mover_->GetPathState()->pathIndex, -1);
}

// Passing false moves the mover onto the path's own coordinates. Speed -5 starts it at position 1,
// x = 100, and being there already does not count as reaching an end.
TEST_F(PathFollowTest, AbsoluteStartWithNegativeSpeedBeginsAtTheEnd) {
    mover_->StartPath(line_, false, 0, -5, 1, 0);
    EXPECT_EQ(mover_->m_x, 100);
    EXPECT_EQ(mover_->m_y, 0);
    EXPECT_EQ(mover_->GetPathState()->pathPosition, 1);
    EXPECT_FALSE(mover_->AdvancePath());
    EXPECT_FLOAT_EQ(mover_->m_x, 95);
}

// Steps of 30 reach 30, 60, 90 and then the end, which is clamped to 100, so the mover rests at 50
// + 100 = 150. The last two calls have no path and report nothing. Ordinary speed stays 0 or the
// mover would be moved twice.
TEST_F(PathFollowTest, StopActionEndsExactlyOnceAtTheEnd) {
    mover_->StartPath(line_, true, 0, 30, 1, 0);
    int ends = 0;
    for (int i = 0; i < 6; ++i) {
        ends += mover_->AdvancePath() ? 1 : 0;
        EXPECT_EQ(mover_->m_speed, 0);
        EXPECT_EQ(mover_->m_hspeed, 0);
        EXPECT_EQ(mover_->m_vspeed, 0);
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(mover_->GetPathState()->pathIndex, -1);
    EXPECT_EQ(mover_->m_x, 150);
    EXPECT_EQ(mover_->m_y, 50);
    EXPECT_EQ(mover_->m_direction, 0);
}

TEST_F(PathFollowTest, RestartContinueAndReverse) {
    // Restart goes back to the start and drops the excess: 60 + 60 passes 100, yet x is 0 and not
    // 20.
    mover_->StartPath(line_, false, 1, 60, 1, 0);
    mover_->AdvancePath();
    EXPECT_TRUE(mover_->AdvancePath());
    EXPECT_EQ(mover_->m_x, 0);

    mover_->StartPath(line_, false, 2, 60, 1, 0);
    mover_->AdvancePath();
    EXPECT_TRUE(mover_->AdvancePath());
    EXPECT_EQ(mover_->GetPathState()->pathPosition, 0);
    EXPECT_FLOAT_EQ(mover_->m_x, 100);
    mover_->AdvancePath();
    EXPECT_FLOAT_EQ(mover_->m_x, 160);  // the next lap starts where this one ended

    // Reversing ends on the second and fourth steps, and two changes of sign leave the speed
    // positive.
    mover_->StartPath(line_, false, 3, 60, 1, 0);
    int ends = 0;
    for (int i = 0; i < 5; ++i) ends += mover_->AdvancePath() ? 1 : 0;
    EXPECT_EQ(ends, 2);
    EXPECT_GT(mover_->GetPathState()->pathSpeed, 0);

    // An end action outside the known ones acts as a stop, even when the first step overshoots the
    // whole path.
    mover_->StartPath(line_, false, 9, 200, 1, 0);
    EXPECT_TRUE(mover_->AdvancePath());
    EXPECT_EQ(mover_->GetPathState()->pathIndex, -1);
    EXPECT_EQ(mover_->m_x, 100);
}

// A point speed of 50 halves the step from 10 to 5, so x goes from 50 to 55.
TEST_F(PathFollowTest, SpeedFactorScaleAndOrientation) {
    Path_Get(line_)->ChangePoint(0, 0, 0, 50);
    Path_Get(line_)->ChangePoint(1, 100, 0, 50);
    mover_->StartPath(line_, true, 0, 10, 1, 0);
    mover_->AdvancePath();
    EXPECT_FLOAT_EQ(mover_->m_x, 55);

    Path_Get(line_)->ChangePoint(0, 0, 0, 100);
    Path_Get(line_)->ChangePoint(1, 100, 0, 100);
    mover_->SetPosition(0, 0);
    // Speed is in pixels of the scaled path: 10 out of 100 * 2 is position 0.05. Orientation 90
    // turns the line upwards, where y decreases.
    mover_->StartPath(line_, true, 0, 10, 2, 90);
    mover_->AdvancePath();
    EXPECT_FLOAT_EQ(mover_->GetPathState()->pathPosition, 0.05f);
    EXPECT_NEAR(mover_->m_x, 0, 1e-4);
    EXPECT_NEAR(mover_->m_y, -10, 1e-4);  // 5 % of a shape twice the size, turned up
    EXPECT_NEAR(mover_->m_direction, 90, 1e-3);
}

TEST_F(PathFollowTest, ScaleZeroAndVanishingPathsStaySane) {
    mover_->StartPath(line_, true, 0, 10, 1, 0);
    // Set directly in the state, past StartPath. The scaled length is now 0, and dividing the step
    // by it would turn the position into NaN.
    mover_->GetPathState()->pathScale = 0;
    EXPECT_FALSE(mover_->AdvancePath());
    EXPECT_EQ(mover_->m_x, 50);
    EXPECT_EQ(mover_->m_y, 50);
    EXPECT_FALSE(std::isnan(mover_->m_x));

    mover_->GetPathState()->pathScale = 1;
    mover_->AdvancePath();
    // The path disappears while it is being followed; the next step must neither move the mover
    // nor report an end.
    Path_Delete(line_);
    const float x = mover_->m_x;
    EXPECT_FALSE(mover_->AdvancePath());
    EXPECT_EQ(mover_->m_x, x);
}

}  // namespace
