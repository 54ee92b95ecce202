/*
 * Checks step and path planning for one moving instance against real walls: the free test, a
 * straight step or path, and potential steps that turn to get round obstacles. Step functions move
 * the mover and return true once the goal is within reach, while path functions record their steps
 * in a CPath and put the mover back where it was. The turning rules live in the global
 * g_PotentialSettings, so the fixture restores its defaults around each test. Squares are centred
 * on their position and reach 16 pixels each way, which is where the distances below come from.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "collision_test_support.h"
#include "run/motion_planning.h"
#include "run/path.h"

namespace {

// The planners ask the real collision queries: walls are solid instances showing the 32 x 32
// square, as the mover does, entered in the collision index.
class MotionPlanningTest : public run_test::CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        Collision_RebuildTree(true);
        g_PotentialSettings = PotentialSettings{};
        mover_ = At(run_test::kPlain, 100, 100);
    }
    void TearDown() override {
        // A test may switch onSpot off, and the global outlives the fixture, so the defaults go
        // back before the next test.
        g_PotentialSettings = PotentialSettings{};
        CollisionTest::TearDown();
    }
    CInstance* Wall(float x, float y) { return At(run_test::kSolid, x, y); }
    CInstance* mover_ = nullptr;
    CPath path_;
};

TEST(DirectionToTest, ScreenAngles) {
    // Screen y grows downwards, so dy = -1 is up and gives 90. A zero vector has no direction and
    // yields 0.
    struct Case {
        float dx, dy, expected;
    } cases[] = {{1, 0, 0}, {0, -1, 90}, {-1, 0, 180}, {0, 1, 270}, {0, 0, 0}, {1, -1, 45}, {1, 1, 315}};
    for (const Case& c : cases)
        EXPECT_NEAR(DirectionTo(0, 0, c.dx, c.dy), c.expected, 1e-3) << c.dx << "," << c.dy;
}

TEST(PotentialSettingsTest, DefaultsAndRaisedValues) {
    const PotentialSettings d;
    EXPECT_EQ(d.maxRotation, 30);
    EXPECT_EQ(d.rotationStep, 10);
    EXPECT_EQ(d.ahead, 3);
    EXPECT_TRUE(d.onSpot);
    // Zeros are raised to 1: a rotation step of 0 would never advance a search over angles.
    Motion_PotentialSettings(false, 0, 0, 0);
    EXPECT_EQ(g_PotentialSettings.maxRotation, 1);
    EXPECT_EQ(g_PotentialSettings.rotationStep, 1);
    EXPECT_EQ(g_PotentialSettings.ahead, 1);
    EXPECT_FALSE(g_PotentialSettings.onSpot);
    // This test has no fixture to clean up after it, so it restores the global itself.
    g_PotentialSettings = PotentialSettings{};
}

TEST_F(MotionPlanningTest, FreeTestPicksTheQueryByTarget) {
    // The wall covers x 124 to 156. The mover at 120 would reach 136 and overlap, while at 60 it
    // ends at 76 and is clear.
    Wall(140, 100);
    EXPECT_FALSE(Motion_PlaceIsFree(mover_, kMPTargetAll, false, 120, 100));
    EXPECT_FALSE(Motion_PlaceIsFree(mover_, kMPTargetAll, true, 120, 100));
    EXPECT_FALSE(Motion_PlaceIsFree(mover_, run_test::kSolid, true, 120, 100));
    EXPECT_TRUE(Motion_PlaceIsFree(mover_, run_test::kSolid, true, 60, 100));
    // A plain instance blocks only when every instance counts or when it is the target.
    At(run_test::kPlain, 100, 160);
    EXPECT_TRUE(Motion_PlaceIsFree(mover_, kMPTargetAll, false, 100, 140));
    EXPECT_FALSE(Motion_PlaceIsFree(mover_, kMPTargetAll, true, 100, 140));
    EXPECT_TRUE(Motion_PlaceIsFree(mover_, run_test::kSolid, false, 100, 140));
    EXPECT_FALSE(Motion_PlaceIsFree(mover_, run_test::kPlain, false, 100, 140));
    // The queries ask about other positions, yet the mover must still stand where it was.
    EXPECT_EQ(mover_->m_x, 100);
    EXPECT_EQ(mover_->m_y, 100);
}

TEST_F(MotionPlanningTest, LinearStep) {
    // The goal is 3 away and the step is 5, so the mover lands on 103 exactly instead of
    // overshooting to 105. Asking again at the goal also counts as reached.
    EXPECT_TRUE(Motion_LinearStep(mover_, kMPTargetAll, false, 103, 100, 5));
    EXPECT_EQ(mover_->m_x, 103);
    EXPECT_TRUE(Motion_LinearStep(mover_, kMPTargetAll, false, 103, 100, 5));
    // The goal is 50 away, so one step of 5 goes up to y 95 and the result is false: moved, but
    // not there yet.
    EXPECT_FALSE(Motion_LinearStep(mover_, kMPTargetAll, false, 103, 50, 5));
    EXPECT_EQ(mover_->m_y, 95);
    EXPECT_NEAR(mover_->m_direction, 90, 1e-3);

    mover_->SetPosition(100, 100);
    mover_->SetDirection(180);
    // The wall starts at x 118 and the mover ends at 116, so a step of 4 would overlap. A blocked
    // step leaves both position and direction untouched.
    Wall(134, 100);
    EXPECT_FALSE(Motion_LinearStep(mover_, kMPTargetAll, false, 300, 100, 4));
    EXPECT_EQ(mover_->m_x, 100);
    EXPECT_EQ(mover_->m_direction, 180);
    // Within reach but blocked: reached, yet nothing moves.
    EXPECT_TRUE(Motion_LinearStep(mover_, kMPTargetAll, false, 104, 100, 5));
    EXPECT_EQ(mover_->m_x, 100);
}

TEST_F(MotionPlanningTest, LinearPathRecordsUpToTheObstacleAndRestores) {
    EXPECT_FALSE(Motion_LinearPath(mover_, nullptr, kMPTargetAll, false, 200, 100, 10));
    EXPECT_FALSE(Motion_LinearPath(mover_, &path_, kMPTargetAll, false, 200, 100, 0));
    ASSERT_TRUE(Motion_LinearPath(mover_, &path_, kMPTargetAll, false, 125, 100, 10));
    EXPECT_EQ(path_.GetNumberOfPoints(), 4);  // 100, 110, 120, 125
    EXPECT_EQ(path_.GetPoint(3).x, 125);
    EXPECT_FALSE(path_.GetClosed());

    mover_->SetDirection(33);
    // The wall starts at x 144. At 120 the mover ends at 136 and is free, but at 130 it would end
    // at 146, so 120 is the last point recorded.
    Wall(160, 100);
    EXPECT_FALSE(Motion_LinearPath(mover_, &path_, kMPTargetAll, false, 300, 100, 10));
    EXPECT_EQ(mover_->m_x, 100);
    EXPECT_EQ(mover_->m_y, 100);
    EXPECT_EQ(mover_->m_direction, 33);
    EXPECT_EQ(path_.GetPoint(path_.GetNumberOfPoints() - 1).x, 120);  // the last free step
}

TEST_F(MotionPlanningTest, PotentialTryDirectionLimitsTheTurnAndLooksAhead) {
    mover_->SetDirection(0);
    // A turn of 45 exceeds the maximum rotation of 30 and is refused with nothing in the way. A
    // turn of 20 passes, and -20 is stored wrapped as 340.
    EXPECT_FALSE(Motion_PotentialTryDirection(mover_, kMPTargetAll, false, 45, 4));
    EXPECT_TRUE(Motion_PotentialTryDirection(mover_, kMPTargetAll, false, -20, 4));
    EXPECT_NEAR(mover_->m_direction, 340, 1e-3);
    mover_->SetPosition(100, 100);
    mover_->SetDirection(0);
    // The wall starts at x 126. One step of 4 ends at 120, but three steps reach 112 + 16 = 128.
    Wall(142, 100);  // free one step ahead, blocked three steps ahead
    EXPECT_FALSE(Motion_PotentialTryDirection(mover_, kMPTargetAll, false, 0, 4));
    EXPECT_EQ(mover_->m_x, 100);
}

TEST_F(MotionPlanningTest, PotentialStepTurnsAroundAWallOrOnTheSpot) {
    EXPECT_TRUE(Motion_PotentialStep(mover_, kMPTargetAll, false, 103, 100, 5));
    EXPECT_EQ(mover_->m_x, 103);
    mover_->SetPosition(100, 100);
    mover_->SetDirection(0);
    Wall(140, 100);
    EXPECT_FALSE(Motion_PotentialStep(mover_, kMPTargetAll, false, 300, 100, 4));
    // Directions are stored from 0 to 360, so 340 is folded to -20 to measure a turn of 20 to
    // either side.
    const float turned =
        std::fabs(mover_->m_direction > 180 ? mover_->m_direction - 360 : mover_->m_direction);
    EXPECT_GT(turned, 0);
    EXPECT_LE(turned, 30);

    // Boxed in: nothing is free, so it turns on the spot by the maximum rotation.
    mover_->SetPosition(100, 100);
    mover_->SetDirection(0);
    Wall(100, 100);
    EXPECT_FALSE(Motion_PotentialStep(mover_, kMPTargetAll, false, 300, 100, 4));
    EXPECT_EQ(mover_->m_x, 100);
    EXPECT_EQ(mover_->m_direction, 30);
    g_PotentialSettings.onSpot = false;
    EXPECT_FALSE(Motion_PotentialStep(mover_, kMPTargetAll, false, 300, 100, 4));
    EXPECT_EQ(mover_->m_direction, 30);
}

TEST_F(MotionPlanningTest, PotentialPath) {
    // Bad arguments are refused before any planning: the given path and the mover stay as they were.
    path_.AddPoint(1, 2, 3);
    mover_->SetDirection(77);
    // A length factor below 1 is refused, since even the straight route would exceed the allowed
    // length.
    EXPECT_FALSE(Motion_PotentialPath(mover_, &path_, kMPTargetAll, false, 200, 100, 4, 0.5f));
    EXPECT_FALSE(Motion_PotentialPath(mover_, &path_, kMPTargetAll, false, 200, 100, 0, 2));
    EXPECT_FALSE(Motion_PotentialPath(mover_, nullptr, kMPTargetAll, false, 200, 100, 4, 2));
    ASSERT_EQ(path_.GetNumberOfPoints(), 1);
    EXPECT_EQ(path_.GetPoint(0).x, 1);
    EXPECT_EQ(path_.GetPoint(0).y, 2);
    EXPECT_EQ(mover_->m_x, 100);
    EXPECT_EQ(mover_->m_y, 100);
    EXPECT_EQ(mover_->m_direction, 77);

    ASSERT_TRUE(Motion_PotentialPath(mover_, &path_, kMPTargetAll, false, 200, 100, 10, 4));
    EXPECT_EQ(path_.GetPoint(path_.GetNumberOfPoints() - 1).x, 200);
    EXPECT_EQ(mover_->m_x, 100);
    EXPECT_EQ(mover_->m_direction, 77);

    // Boxed in and not turning: the length never changes, so the stall counter gives up.
    Wall(100, 100);
    g_PotentialSettings.onSpot = false;
    EXPECT_FALSE(Motion_PotentialPath(mover_, &path_, kMPTargetAll, false, 200, 100, 10, 4));
    // The start plus 101 stalled steps. The count also shows that the route from the successful
    // call was cleared first.
    EXPECT_EQ(path_.GetNumberOfPoints(), 1 + 101);
    EXPECT_EQ(mover_->m_direction, 77);
}

TEST_F(MotionPlanningTest, PotentialPathGivesUpBeyondDistanceTimesFactor) {
    // A wall straight ahead with a long detour: the route exceeds 1 x the straight distance.
    for (int y = -200; y <= 400; y += 32) Wall(160, static_cast<float>(y));
    EXPECT_FALSE(Motion_PotentialPath(mover_, &path_, kMPTargetAll, false, 300, 100, 8, 1));
    EXPECT_EQ(mover_->m_x, 100);
    // The straight distance is 200 and the factor 1. The step that breaks the limit is already
    // recorded, so the length ends above 200.
    EXPECT_GT(path_.GetLength(), 200);
}

}  // namespace
