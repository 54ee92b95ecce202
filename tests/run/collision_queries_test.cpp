/*
 * Runs the instance queries and the move functions over small scenes of 32 x 32 squares. An
 * instance placed at x 100 covers 84..116, and the expected results follow from sums of that kind.
 * A query that takes a list puts its hits there and returns null; without one it returns a single
 * hit. The index is rebuilt before each test body, and instances placed afterwards are found
 * without another rebuild. Tests that switch the room, the instance kind or the list flags put
 * them back before they end, because teardown works on the same state.
 */
#include <cmath>
#include <limits>

#include "collision_test_support.h"
#include "data/ds_list.h"
#include "run/collision_queries.h"

namespace {

using run_test::kPlain;
using run_test::kSolid;
using run_test::kWithEvents;

// NaN compares false with every number, itself included, so a range check written to reject bad
// values can let it pass.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class QueryTest : public run_test::CollisionTest {
protected:
    void SetUp() override {
        // The base goes first: it loads the objects and resets the sprites, and the index is then
        // built over that state.
        CollisionTest::SetUp();
        Collision_RebuildTree(true);
    }
    // Keeps the order of the list, so a caller can check the order of visits or sort the result
    // when that order does not matter.
    static std::vector<CInstance*> Items(const CDS_List& list) {
        std::vector<CInstance*> out;
        for (int32_t i = 0; i < list.Size(); ++i) {
            EXPECT_EQ(list.Get(i)->kind, kValuePtr);
            out.push_back(static_cast<CInstance*>(list.Get(i)->ptr));
        }
        return out;
    }
    // Raises "current self is not an instance" from the operation.
    template <typename Operation>
    static void ExpectNotAnInstance(Operation operation) {
        // The operation runs twice. With errors suppressed it returns normally and sets only the
        // flag, so an expectation inside the lambda can check the fallback value.
        g_RuntimeErrorsSuppressed = true;
        g_RuntimeErrorFlag = false;
        operation();
        EXPECT_TRUE(g_RuntimeErrorFlag);
        // With suppression off the same call has to throw, so ADD_FAILURE is reached only when it
        // returned.
        g_RuntimeErrorsSuppressed = false;
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const HbTSKException& e) {
            EXPECT_NE(std::string(e.Message()).find("current self is not an instance"), std::string::npos);
        }
    }
};

// Boxes in x: self 84..116, other 124..156, wall 284..316. The target may be an object index, an
// instance id or -3 for every object.
TEST_F(QueryTest, RectangleAndLineFindTheTargetThroughTheIndex) {
    CInstance* self = At(kPlain, 100, 100);
    CInstance* other = At(kPlain, 140, 100);
    CInstance* wall = At(kSolid, 300, 100);
    // The second flag leaves self out. The rectangle 80..90 meets only self, so nothing remains.
    EXPECT_EQ(Instance_CollisionRectangle(self, kPlain, false, true, nullptr, 80, 80, 90, 90), nullptr);
    // With self allowed the same area finds it, even though the corners are given in reverse
    // order.
    EXPECT_EQ(Instance_CollisionRectangle(self, kPlain, false, false, nullptr, 90, 90, 80, 80), self);
    EXPECT_EQ(Instance_CollisionRectangle(self, kPlain, false, true, nullptr, 90, 90, 150, 110), other);
    EXPECT_EQ(Instance_CollisionRectangle(self, kSolid, false, true, nullptr, 90, 90, 150, 110), nullptr);
    EXPECT_EQ(Instance_CollisionRectangle(self, -3, false, true, nullptr, 290, 90, 295, 95), wall);
    // Naming self as the target does not override the flag that leaves self out.
    EXPECT_EQ(Instance_CollisionRectangle(self, self->m_id, false, true, nullptr, 0, 0, 1000, 1000), nullptr);
    EXPECT_EQ(Instance_CollisionRectangle(self, other->m_id, false, true, nullptr, 0, 0, 1000, 1000), other);
    // 77 is neither a loaded object index nor the id of an instance, which gives no hit rather
    // than an error.
    EXPECT_EQ(Instance_CollisionRectangle(self, 77, false, false, nullptr, 0, 0, 1000, 1000), nullptr);
    // A segment given from its larger x end.
    EXPECT_EQ(Instance_CollisionLine(self, kSolid, false, true, nullptr, 400, 100, 0, 100), wall);
    // The segment runs along y 0, above the wall's top edge at 84.
    EXPECT_EQ(Instance_CollisionLine(self, kSolid, false, true, nullptr, 0, 0, 400, 0), nullptr);
    CDS_List list;
    EXPECT_EQ(Instance_CollisionLine(self, -3, false, false, &list, 0, 100, 400, 100), nullptr);
    std::vector<CInstance*> found = Items(list);
    // The order of hits from the index is not part of what is checked here, so both sides are
    // sorted.
    std::sort(found.begin(), found.end());
    std::vector<CInstance*> all{self, other, wall};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(found, all);
}

TEST_F(QueryTest, DerivedObjectsCountAsTheirParentAndDeadOnesNever) {
    // Drops the fixture's three objects, so here index 0 is the base and 1 its child; kSolid and
    // kPlain do not apply. The index is rebuilt after the swap.
    Object_FreeAll();
    ASSERT_EQ(run_test::LoadObjects({run_test::Object("oBase"), run_test::Object("oChild", 0)}), "");
    Collision_RebuildTree(true);
    CInstance* child = At(1, 100, 100);
    CInstance* dead = At(1, 100, 100);
    // It stands exactly where the live child does, so only this flag can keep it out of the
    // results.
    dead->m_instanceFlags |= kInstanceFlagDeactivated;
    CDS_List list;
    Instance_CollisionRectangle(nullptr, 0, false, false, &list, 90, 90, 110, 110);
    EXPECT_EQ(Items(list), (std::vector<CInstance*>{child}));
    EXPECT_EQ(Instance_CollisionPoint(nullptr, 0, true, false, nullptr, 100, 100), child);
    // Two instances of the child were made. The base counts the live one as its own, and the
    // deactivated one is left out of both counts.
    EXPECT_EQ(Instance_Number(0), 1);
    EXPECT_EQ(Instance_Number(1), 1);
}

TEST_F(QueryTest, PointCircleAndPositionWalkTheCandidates) {
    CInstance* self = At(kPlain, 100, 100);
    CInstance* other = At(kPlain, 120, 100);
    EXPECT_EQ(Instance_CollisionPoint(self, self->m_id, false, true, nullptr, 100, 100), nullptr);
    EXPECT_EQ(Instance_CollisionPoint(self, self->m_id, false, false, nullptr, 100, 100), self);
    // The point lies in both boxes, 84..116 and 104..136; with self left out the other one
    // answers.
    EXPECT_EQ(Instance_CollisionPoint(self, kPlain, false, true, nullptr, 110, 100), other);
    EXPECT_EQ(Instance_CollisionPoint(self, -3, false, false, nullptr, 500, 500), nullptr);
    // collision_circle's ellipse: radius 10 around (150, 100) reaches other's right edge at 136.
    EXPECT_EQ(Instance_CollisionEllipse(self, kPlain, false, true, nullptr, 140, 90, 160, 110), nullptr);
    // The ellipse spans 125..145 and so reaches into 104..136, but stays clear of self, which ends
    // at 116.
    EXPECT_EQ(Instance_CollisionEllipse(self, kPlain, false, true, nullptr, 125, 90, 145, 110), other);
    CDS_List list;
    EXPECT_EQ(Instance_Position(-3, &list, 110, 100), nullptr);
    // Not sorted, so this also pins the order: self was made first and is listed first.
    // Instance_Position takes no self argument and leaves nobody out.
    EXPECT_EQ(Items(list), (std::vector<CInstance*>{self, other}));
    EXPECT_EQ(Instance_Position(kSolid, nullptr, 110, 100), nullptr);
}

TEST_F(QueryTest, NonFiniteCoordinatesFindNothing) {
    CInstance* self = At(kPlain, 100, 100);
    At(kPlain, 120, 100);
    for (float bad : {kNaN, std::numeric_limits<float>::infinity()}) {
        // With finite numbers this rectangle would cover both instances, so the empty result comes
        // from the bad coordinate alone.
        EXPECT_EQ(Instance_CollisionRectangle(self, -3, true, false, nullptr, bad, 0, 200, 200), nullptr);
        EXPECT_EQ(Instance_CollisionLine(self, -3, true, false, nullptr, 0, bad, 200, 200), nullptr);
        EXPECT_EQ(Instance_CollisionPoint(self, -3, true, false, nullptr, bad, 100), nullptr);
        EXPECT_EQ(Instance_Place(self, kPlain, nullptr, bad, 100), nullptr);
        // A place that cannot be tested counts as free, in line with the other queries finding
        // nothing.
        EXPECT_TRUE(Instance_PlaceFree(self, bad, bad));
    }
    EXPECT_EQ(Instance_Nearest(-3, kNaN, 0), nullptr);
    Instance_MoveContact(self, true, 0, kNaN);
    // Only solid instances block when the flag is false, so overlapping the plain neighbour at 120
    // does not start a move.
    Instance_MoveOutside(self, false, kNaN, 5);  // already outside
    EXPECT_EQ(self->m_x, 100);
}

TEST_F(QueryTest, PlaceTestsMoveSelfOnlyForTheTest) {
    CInstance* self = At(kPlain, 100, 100);
    CInstance* other = At(kPlain, 200, 100);
    CInstance* wall = At(kSolid, 300, 100);
    EXPECT_EQ(Instance_Place(self, kPlain, nullptr, 200, 100), other);
    // A copy of the box, since the calls below try self at other positions and must leave the box
    // as it was.
    const std::vector<float> box(self->m_bbox, self->m_bbox + 4);
    EXPECT_EQ(Instance_Place(self, kPlain, nullptr, 100, 100), nullptr);  // never self
    // At 190 self would cover 174..206, which meets 184..216.
    EXPECT_EQ(Instance_Place(self, other->m_id, nullptr, 190, 100), other);
    EXPECT_EQ(self->m_x, 100);
    EXPECT_EQ(std::vector<float>(self->m_bbox, self->m_bbox + 4), box);
    // Self is still queued as moved; losing the link here would let the index miss the pending
    // update.
    EXPECT_TRUE(self->m_movedLink.Linked());
    EXPECT_TRUE(Instance_PlaceMeeting(self, -3, 290, 100));
    EXPECT_FALSE(Instance_PlaceMeeting(self, kSolid, 200, 100));
    // place_free sees solid instances only; place_empty every instance of the target.
    EXPECT_TRUE(Instance_PlaceFree(self, 200, 100));
    EXPECT_FALSE(Instance_PlaceFree(self, 300, 100));
    EXPECT_FALSE(Instance_PlaceEmpty(self, -3, 200, 100));
    EXPECT_TRUE(Instance_PlaceEmpty(self, kSolid, 200, 100));
    EXPECT_FALSE(Instance_PlaceEmpty(self, other->m_id, 200, 100));
    // No object or instance answers to 55, so there is nothing that could occupy the place.
    EXPECT_TRUE(Instance_PlaceEmpty(self, 55, 200, 100));
    EXPECT_TRUE(Instance_PlaceEmpty(self, -3, 600, 100));
    EXPECT_EQ(self->m_x, 100);
    // The index still holds every instance where it is.
    Collision_ProcessMovedInstances();
    // Had a trial position leaked into the index, self would be listed near 200 or 300 instead of
    // here.
    EXPECT_EQ(Found(99, 99, 101, 101), (std::vector<CInstance*>{self}));
    (void)wall;
}

TEST_F(QueryTest, NoRoomAndNoSelfInstance) {
    CInstance* self = At(kPlain, 100, 100);
    At(kPlain, 100, 100);
    CInstance* notself = Loose(kPlain, 100900);
    // Turns a real instance into something the functions must refuse; the kind is put back below,
    // before teardown.
    notself->m_kind = kObjectStruct;
    // Each fallback value means that nothing is there: null, not meeting, empty and free.
    ExpectNotAnInstance([&] { EXPECT_EQ(Instance_Place(notself, -3, nullptr, 0, 0), nullptr); });
    ExpectNotAnInstance([&] { EXPECT_FALSE(Instance_PlaceMeeting(notself, -3, 0, 0)); });
    ExpectNotAnInstance([&] { EXPECT_TRUE(Instance_PlaceEmpty(notself, -3, 0, 0)); });
    ExpectNotAnInstance([&] { EXPECT_TRUE(Instance_PlaceFree(notself, 0, 0)); });
    ExpectNotAnInstance([&] { Instance_MoveSnap(notself, 8, 8); });
    ExpectNotAnInstance([&] { Instance_MoveContact(notself, true, 0, 10); });
    ExpectNotAnInstance([&] { Instance_MoveOutside(notself, true, 0, 10); });
    ExpectNotAnInstance([&] { Instance_MoveBounce(notself, true, true); });
    notself->m_kind = kObjectInstance;

    Run_Room = nullptr;
    // Two instances cover this point, so only the missing room explains the empty result.
    EXPECT_EQ(Instance_CollisionPoint(self, -3, false, false, nullptr, 100, 100), nullptr);
    EXPECT_EQ(Instance_CollisionRectangle(self, -3, false, false, nullptr, 0, 0, 200, 200), nullptr);
    EXPECT_EQ(Instance_Place(self, -3, nullptr, 100, 100), nullptr);
    EXPECT_TRUE(Instance_PlaceEmpty(self, -3, 100, 100));
    EXPECT_EQ(Instance_Number(-3), 0);
    EXPECT_EQ(Instance_Nearest(-3, 0, 0), nullptr);
    Run_Room = &room_;
}

TEST_F(QueryTest, PlaceFreeBeforeAnyIndexExists) {
    // The pointer is cleared as well, because the fixture's TearDown deletes it again and deleting
    // null does nothing.
    delete g_CollisionTree;
    g_CollisionTree = nullptr;
    CInstance* self = Loose(kPlain, 100950);
    self->SetSprite(squareIndex_);
    EXPECT_TRUE(Instance_PlaceFree(self, 10, 10));
    CInstance* wall = At(kSolid, 10, 10);  // entered on demand
    // The same call as before the wall was made, now blocked with no explicit rebuild in between.
    EXPECT_FALSE(Instance_PlaceFree(self, 10, 10));
    (void)wall;
}

TEST_F(QueryTest, NumberCountsLiveInstancesAndTheQueuedOnes) {
    CInstance* a = At(kPlain, 0, 0);
    CInstance* b = At(kPlain, 0, 0);
    CInstance* changing = At(kPlain, 0, 0);
    CInstance* wall = At(kSolid, 0, 0);
    // An instance marked as changing its object drops out of the count by object index, yet -3
    // still counts it.
    changing->m_instanceFlags |= kInstanceObjectChange;
    EXPECT_EQ(Instance_Number(kPlain), 2);
    EXPECT_EQ(Instance_Number(-3), 4);
    Run_ObjectChangeQueue().AddOnce(changing, 4);  // still kPlain by index: it counts
    EXPECT_EQ(Instance_Number(kPlain), 3);
    b->m_instanceFlags |= kInstanceInDeactivatedList;
    b->m_instanceFlags |= kInstanceFlagDeactivated;
    // Leaves a, plus changing through its queue; b is out because it is deactivated.
    EXPECT_EQ(Instance_Number(kPlain), 2);
    Run_ActivationQueue().AddOnce(b, 4);
    b->m_instanceFlags &= ~kInstanceFlagDeactivated;
    // The sum is a, changing from its queue, and b twice, which makes 4.
    EXPECT_EQ(Instance_Number(kPlain), 4);  // b counted in the list and as an activation
    EXPECT_EQ(Instance_Number(a->m_id), 1);
    a->m_instanceFlags |= kInstanceDeleted;
    EXPECT_EQ(Instance_Number(a->m_id), 0);
    EXPECT_EQ(Instance_Number(100999), 0);
    EXPECT_EQ(Instance_Number(wall->m_objectIndex), 1);
    // Back to flags that match the lists the instances are really in, for their destruction.
    Run_FreeQueues();
    // Teardown relies on these flags to tell which list holds an instance, so the ones set by hand
    // are cleared.
    b->m_instanceFlags &= ~kInstanceInDeactivatedList;
    changing->m_instanceFlags &= ~kInstanceObjectChange;
}

TEST_F(QueryTest, NearestAndFurthestByPositionFirstVisitedWinningTies) {
    CInstance* left = At(kPlain, 90, 0);
    CInstance* right = At(kPlain, 110, 0);
    CInstance* far = At(kSolid, 500, 0);
    // Both plain instances are 10 away from 100. A later one has to be strictly better to win, so
    // the first made is kept, for nearest and furthest alike.
    EXPECT_EQ(Instance_Nearest(kPlain, 100, 0), left);
    EXPECT_EQ(Instance_Furthest(kPlain, 100, 0), left);
    // From 105 the distances are 5 to the right one and 15 to the left one.
    EXPECT_EQ(Instance_Nearest(-3, 105, 0), right);
    EXPECT_EQ(Instance_Furthest(-3, 100, 0), far);
    // An instance id is not a valid target here, although the instance exists.
    EXPECT_EQ(Instance_Nearest(left->m_id, 0, 0), nullptr);
    EXPECT_EQ(Instance_Nearest(kWithEvents, 0, 0), nullptr);
}

TEST_F(QueryTest, SnapAndTowardsPoint) {
    CInstance* self = At(kPlain, 24, 40);
    // Halves go to the even multiple: 24 / 16 and 40 / 16 both end at 2 * 16 = 32, where rounding
    // up would put y at 48.
    Instance_MoveSnap(self, 16, 16);  // 1.5 and 2.5 both round to 2
    EXPECT_EQ(self->m_x, 32);
    EXPECT_EQ(self->m_y, 32);
    // A step of zero or less leaves the position alone instead of dividing by it.
    Instance_MoveSnap(self, 0, -5);
    EXPECT_EQ(self->m_x, 32);
    Instance_MoveTowardsPoint(self, 32, 132, 4);
    // The point is straight below. Since y grows downwards and angles run counter-clockwise, down
    // is 270 and vspeed is positive.
    EXPECT_FLOAT_EQ(self->m_direction, 270);
    EXPECT_FLOAT_EQ(self->m_speed, 4);
    EXPECT_NEAR(self->m_vspeed, 4, 1e-5);
}

TEST_F(QueryTest, ContactAndOutsideMoves) {
    CInstance* wall = At(kSolid, 200, 100);  // box 184..216
    CInstance* self = At(kPlain, 100, 100);
    // Self's right edge is at 116 and the wall begins at 184, so there are 68 pixels to go: 100 +
    // 68 = 168.
    Instance_MoveContact(self, false, 0, 0);
    EXPECT_FLOAT_EQ(self->m_x, 168);  // box right edge touching 184
    Instance_MoveContact(self, false, 0, 0);
    EXPECT_FLOAT_EQ(self->m_x, 168);
    self->SetPosition(100, 100);
    // The limit of 10 is reached long before the wall.
    Instance_MoveContact(self, false, 0, 10);
    EXPECT_FLOAT_EQ(self->m_x, 110);
    // Already overlapping: no move at all.
    self->SetPosition(190, 100);
    // Self covers 174..206 and overlaps the wall. Moving left would free it, but a contact move
    // does not begin from an overlap.
    Instance_MoveContact(self, false, 180, 0);
    EXPECT_FLOAT_EQ(self->m_x, 190);
    // Out to the right, then a direction that leads nowhere stops after maxdist steps.
    Instance_MoveOutside(self, false, 0, 100);
    // Self is clear once its left edge reaches 216, so x ends at 216 + 16 = 232.
    EXPECT_FLOAT_EQ(self->m_x, 232);
    self->SetPosition(200, 100);
    // Going up, 32 steps would be needed to get clear; the limit of 3 ends the move at 97, still
    // overlapping.
    Instance_MoveOutside(self, false, 90, 3);
    EXPECT_NEAR(self->m_y, 97, 1e-4);
    // Nothing blocks with maxdist 0: 1000 steps.
    self->SetPosition(0, 1000);
    Instance_MoveContact(self, true, 270, 0);
    // The tolerance is wider because a thousand small float steps add up their rounding errors.
    EXPECT_NEAR(self->m_y, 2000, 1e-2);
    (void)wall;
}

TEST_F(QueryTest, SimpleBounceFlipsByWhichAxisIsBlocked) {
    CInstance* wall = At(kSolid, 200, 100);
    // Self's right edge is at 183.5, half a pixel short of the wall: free where it stands, blocked
    // after a step of 4.
    CInstance* self = At(kPlain, 167.5f, 100);
    struct Case {
        float h, v;
        bool h_negative, v_negative;
    } cases[] = {
        {4, 2, true, false},  // against the vertical wall: hspeed only
        {4, 0, true, false},
        {-4, 2, true, false},  // moving away: unchanged
    };
    for (const Case& c : cases) {
        self->m_hspeed = c.h;
        self->m_vspeed = c.v;
        Instance_MoveBounce(self, false, false);
        // The sign bit is compared rather than the value, since it also tells -0 from 0.
        EXPECT_EQ(std::signbit(self->m_hspeed), c.h_negative) << c.h << " " << c.v;
        EXPECT_EQ(std::signbit(self->m_vspeed), c.v_negative) << c.h << " " << c.v;
        EXPECT_EQ(std::fabs(self->m_hspeed), std::fabs(c.h));
    }
    // Boxed in on both axes: both flip, a zero becoming -0.
    CInstance* floor = At(kSolid, 167.5f, 132);
    // The floor spans 116..148 in y, directly under self's bottom edge at 116, so any step down is
    // blocked.
    self->m_hspeed = 4;
    self->m_vspeed = 0.0f;
    Instance_MoveBounce(self, false, false);
    EXPECT_TRUE(std::signbit(self->m_hspeed));
    EXPECT_FALSE(std::signbit(self->m_vspeed));  // vspeed 0 moves nowhere: free
    // The first bounce left hspeed at -4, so both speeds are set again to head into the wall and
    // the floor.
    self->m_hspeed = 4;
    self->m_vspeed = 4;
    Instance_MoveBounce(self, false, false);
    EXPECT_EQ(self->m_hspeed, -4);
    EXPECT_EQ(self->m_vspeed, -4);
    (void)wall;
    (void)floor;
}

TEST_F(QueryTest, AdvancedBounceTurnsAroundHeadOn) {
    At(kSolid, 200, 100);
    CInstance* self = At(kPlain, 167.5f, 100);
    self->SetDirection(0);
    self->SetSpeed(4);
    // The first flag selects the advanced bounce, which changes the direction as a whole: 0 into a
    // vertical wall becomes 180.
    Instance_MoveBounce(self, true, false);
    EXPECT_NEAR(self->m_direction, 180, 1e-3);
    // Free all around: nothing changes.
    self->SetPosition(600, 600);
    self->SetDirection(30);
    // The second flag lets every instance block, not just solid ones, and there is still nothing
    // near (600, 600).
    Instance_MoveBounce(self, true, true);
    EXPECT_NEAR(self->m_direction, 30, 1e-3);
}

}  // namespace
