// Skeleton bounds and hit tests over skeletons whose bounding-box attachments are laid out in code:
// the rounded box, the polygons the built-ins read, every shape test from one table of poses,
// and the slots found under a point in a real ds_list.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/data_install.h"
#include "data/ds_ids.h"
#include "data/ds_list.h"
#include "data/ds_services.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "run_test_support.h"
#include "support/skeleton_fixture.h"

namespace {

// x, y, xscale, yscale, angle at frame 0.
struct At {
    // With these defaults, a row that gives {} puts the 10 by 10 square over 100 to 110 on both
    // axes.
    float x = 100, y = 100, xs = 1, ys = 1, angle = 0;
};

class SkeletonHitTest : public run_test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        Data_InstallHooks();
    }
    // The instances are locals of the tests and are gone before the data they use is freed here.
    // The sprites were not put in the sprite table, so they can be destroyed before it is cleared.
    void TearDown() override {
        for (auto& s : sprites_) s->m_skeleton->Free();
        sprites_.clear();
        Sprite_ClearForTest();
        RunTest::TearDown();
    }
    // Builds a skeleton sprite with one bounding box per polygon. The pointer returned is not
    // owned by the caller: the sprite stays in sprites_ until TearDown.
    const CSprite* Sprite(const std::vector<std::vector<float>>& polygons) {
        auto sprite = std::make_unique<CSprite>();
        sprite->m_type = kSpriteSkeleton;
        sprite->m_frameCount = 0x7FFFFFFF;
        sprite->m_skeleton = std::make_unique<CSkeletonSprite>();
        bodies_.push_back(tessel_test::BoundsSkeletonBody(polygons));
        bodies_.back().LoadInto(*sprite->m_skeleton);
        EXPECT_TRUE(sprite->m_skeleton->IsValid());
        sprites_.push_back(std::move(sprite));
        return sprites_.back().get();
    }
    // The caller owns the instance but not its sprite, which lives longer in sprites_.
    std::unique_ptr<CSkeletonInstance> Instance(const std::vector<std::vector<float>>& polygons) {
        return std::make_unique<CSkeletonInstance>(Sprite(polygons));
    }
    // The order the hit tests read: frame, x, y, xscale, yscale, angle. The frame is 0 throughout.
    static std::vector<float> Pose(const At& at) { return {0, at.x, at.y, at.xs, at.ys, at.angle}; }

    std::vector<tessel_test::SkeletonBody> bodies_;
    std::vector<std::unique_ptr<CSprite>> sprites_;
};

const std::vector<float> kSquare = {0, 0, 10, 0, 10, 10, 0, 10};
const std::vector<float> kCorner = {0, 6, 4, 6, 4, 10, 0, 10};  // the square's lower-left corner

TEST_F(SkeletonHitTest, BoxesAndPolygonsOfTheCurrentPose) {
    // The second polygon lies inside the first, so it adds to the count but leaves the extent
    // alone.
    auto s = Instance({{-3.7f, 2.2f, 10.4f, 2.2f, 10.4f, 20.5f, -3.7f, 20.5f}, kCorner});
    float box[4] = {};
    ASSERT_TRUE(s->GetBoundingBox(box, 0, 0, 0, 1, 1, 0));
    // The four values fit adding 0.5 and dropping the fraction towards zero: -3.7 becomes -3.2 and
    // then -3, 10.4 becomes 10.9 and then 10, and 20.5 becomes 21. Rounding to the nearest would
    // give -4 on the left.
    EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{-3, 2, 10, 21}));
    float l = 0, t = 0, r = 0, b = 0;
    // Takes no pose and gives the unrounded extent of the one set by GetBoundingBox above.
    ASSERT_TRUE(s->GetMinMax(&l, &t, &r, &b));
    EXPECT_FLOAT_EQ(l, -3.7f);
    EXPECT_FLOAT_EQ(b, 20.5f);
    EXPECT_EQ(s->GetNumBounds(), 2);
    const char* name = nullptr;
    int32_t count = 0;
    // Valid indices run from 0 to GetNumBounds() - 1, so -1 and 2 are both refused.
    EXPECT_FALSE(s->GetBounds(-1, &name, &count, nullptr));
    EXPECT_FALSE(s->GetBounds(2, &name, &count, nullptr));
    // A null points pointer asks for the name and count alone, so a caller can size its buffer
    // first.
    ASSERT_TRUE(s->GetBounds(1, &name, &count, nullptr));
    EXPECT_STREQ(name, "box1");
    ASSERT_EQ(count, 4);
    float points[8] = {};
    float guard[2] = {-1, -1};
    // The name and count may be null in turn. The 4 is a number of vertices, which needs room for
    // eight floats.
    ASSERT_TRUE(s->GetBounds(1, nullptr, nullptr, points, 4));
    EXPECT_EQ(std::vector<float>(points, points + 8), kCorner);
    EXPECT_EQ(guard[0], -1);

    // Without bounding boxes there is no box: the caller keeps its own.
    auto bare = Instance({});
    float kept[4] = {1, 2, 3, 4};
    EXPECT_FALSE(bare->GetBoundingBox(kept, 0, 50, 50, 1, 1, 0));
    EXPECT_EQ(kept[0], 1);
    EXPECT_FALSE(bare->GetMinMax(&l, &t, &r, &b));
    EXPECT_EQ(bare->GetNumBounds(), 0);
}

TEST_F(SkeletonHitTest, ShapeTestsOverOneTableOfPoses) {
    // The shapes do not share one rule for containment: a line, rectangle or skeleton wholly
    // inside a polygon misses, while a point or an ellipse inside it hits.
    enum Kind { kPoint, kLine, kRect, kEllipse, kSkeleton };
    struct Case {
        const char* name;
        std::vector<std::vector<float>> polygons;
        At at;
        Kind kind;
        std::vector<float> args;  // point, segment, rectangle or ellipse box; the other's polygon and x, y
        bool hit;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"point inside", {kSquare}, {}, kPoint, {105, 105}, true},
        {"point on an edge", {kSquare}, {}, kPoint, {100, 105}, false},
        {"point outside", {kSquare}, {}, kPoint, {95, 105}, false},
        {"point in a turned square", {kSquare}, {100, 100, 1, 1, 90}, kPoint, {105, 95}, true},
        {"line crossing", {kSquare}, {}, kLine, {90, 105, 120, 105}, true},
        {"line wholly inside", {kSquare}, {}, kLine, {102, 102, 108, 108}, false},
        {"line beside", {kSquare}, {}, kLine, {90, 90, 120, 95}, false},
        {"rectangle around a small polygon", {kCorner}, {}, kRect, {90, 90, 130, 115}, false},
        {"rectangle edge crossing", {kCorner}, {}, kRect, {95, 107, 120, 120}, true},
        {"rectangle diagonal crossing", {kSquare}, {}, kRect, {95, 95, 115, 115}, true},
        {"rectangle inside the polygon", {kSquare}, {}, kRect, {102, 102, 108, 108}, false},
        {"ellipse over a corner", {kSquare}, {}, kEllipse, {104, 104, 120, 120}, true},
        {"ellipse box only", {kSquare}, {}, kEllipse, {108, 108, 130, 130}, false},
        {"wide flat ellipse", {kSquare}, {}, kEllipse, {20, 104, 120, 106}, true},
        {"wide flat ellipse past the square", {kSquare}, {}, kEllipse, {-80, 104, 99, 106}, false},
        {"flat ellipse of no height", {kSquare}, {}, kEllipse, {90, 105, 120, 105}, false},
        {"ellipse of no width", {kSquare}, {}, kEllipse, {105, 90, 105, 120}, false},
        {"ellipse not finite", {kSquare}, {}, kEllipse, {90, 90, inf, 120}, false},
        {"ellipse over a scaled square",
         {kSquare},
         {100, 100, 2, 2, 0},
         kEllipse,
         {110, 110, 118, 118},
         true},
        {"ellipse at a pose not finite",
         {kSquare},
         {inf, 100, 1, 1, 0},
         kEllipse,
         {104, 104, 120, 120},
         false},
        {"skeletons with crossing edges", {kSquare}, {}, kSkeleton, {105, 105}, true},
        {"a skeleton wholly inside the other",
         {{-20, -20, 30, -20, 30, 30, -20, 30}},
         {},
         kSkeleton,
         {100, 100},
         false},
        {"skeletons apart", {kSquare}, {}, kSkeleton, {130, 100}, false},
        {"no bounding boxes: point", {}, {}, kPoint, {100, 100}, false},
        {"no bounding boxes: line", {}, {}, kLine, {0, 0, 200, 200}, false},
        {"no bounding boxes: ellipse", {}, {}, kEllipse, {0, 0, 200, 200}, false},
        {"no bounding boxes: skeleton", {}, {}, kSkeleton, {100, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new instance for each row, so no pose or state carries over from the row before.
        auto s = Instance(c.polygons);
        const std::vector<float> pose = Pose(c.at);
        const std::vector<float>& a = c.args;
        bool hit = false;
        switch (c.kind) {
            case kPoint:
                // A point exactly on an edge does not count. Turning the square by 90 degrees
                // moves it to x 100 to 110 and y 90 to 100, so (105, 95) lies inside it.
                hit = s->CollisionPoint(pose.data(), a[0], a[1]);
                break;
            case kLine:
                // The segment has to cross an edge. The one from (102, 102) to (108, 108) stays
                // inside the square and misses.
                hit = s->CollisionLine(pose.data(), a[0], a[1], a[2], a[3]);
                break;
            case kRect:
                // Besides its edges, the rectangle's diagonal from the first corner to the second
                // is tested, which finds the square inside 95 to 115. Around the small polygon
                // that diagonal runs from y 96.25 to 98.75 over x 100 to 104, clear of y 106 to
                // 110. The other diagonal would cross it at y 108.75 but does not count.
                hit = s->CollisionRectangle(pose.data(), a[0], a[1], a[2], a[3]);
                break;
            case kEllipse:
                // The ellipse's box comes first and the pose second. For the box 108 to 130 the
                // centre is 119 and the radius 11, so the corner (110, 110) gives 2 * (9 / 11)^2 =
                // 1.34, above 1, and misses. For 104 to 120 the same corner gives 2 * (2 / 8)^2 =
                // 0.125 and hits. A box without width or height, or a value that is not finite,
                // gives false.
                hit = s->CollisionEllipse(a.data(), pose.data());
                break;
            case kSkeleton: {
                auto other = Instance({kSquare});
                // Only x and y come from the row; scale and angle keep their defaults.
                const std::vector<float> other_pose = Pose({a[0], a[1]});
                hit = s->CollisionSkeleton(other.get(), pose.data(), other_pose.data());
                // Swapping the two skeletons and their poses must not change the answer.
                EXPECT_EQ(other->CollisionSkeleton(s.get(), other_pose.data(), pose.data()),
                          c.hit && !c.polygons.empty())
                    << "either way round";
                break;
            }
        }
        EXPECT_EQ(hit, c.hit);
    }
}

// The mask is 8 wide and solid in columns 0 to 3, so a case turns on where those columns land. At
// x = 106 they cover 106 to 110 and hit; at x = 96 they cover 96 to 100 and the empty half lies
// over the square.
TEST_F(SkeletonHitTest, SpriteMasksThroughTheirOriginScaleAndAngle) {
    // 8 x 8, only the left four columns solid.
    CSprite mask;
    mask.m_frameCount = 1;
    mask.m_width = mask.m_height = 8;
    mask.m_preciseMasks = true;
    // One byte for each pixel, row by row, so pixel (x, y) is at y * 8 + x.
    std::vector<uint8_t> bits(64, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) bits[static_cast<size_t>(y * 8 + x)] = 1;
    mask.m_masks = {bits};
    mask.m_masksReady = true;
    struct Case {
        const char* name;
        float x, y, xs, angle;
        bool hit;
    };
    // Mirroring runs leftwards from x: from 110 the solid columns cover 106 to 110, and from 99
    // they cover 95 to 99. Half a turn at (99, 108) moves them from x 99 to 103 to x 95 to 99, off
    // the square.
    const Case cases[] = {
        {"solid half over the square", 106, 100, 1, 0, true},
        {"empty half over the square", 96, 100, 1, 0, false},
        {"mirrored: the solid half lies left of it", 99, 100, -1, 0, false},
        {"mirrored from its right", 110, 100, -1, 0, true},
        {"unturned just left of it", 99, 108, 1, 0, true},
        {"turned half a circle there", 99, 108, 1, 180, false},
    };
    auto s = Instance({kSquare});
    const std::vector<float> pose = Pose({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box is the mask's span, whichever way it is mirrored, widened by 8 at both sides and
        // above. It overlaps the square in each case, so a miss comes from the mask's pixels and
        // not from the box.
        const float box[4] = {std::min(c.x, c.x + 8 * c.xs) - 8, c.y - 8, std::max(c.x, c.x + 8 * c.xs) + 8,
                              c.y + 8};
        EXPECT_EQ(s->CollisionSprite(&mask, box, 0, pose.data(), c.x, c.y, c.xs, 1, c.angle), c.hit);
    }
    // The box covers the whole square, yet without a sprite there is nothing to hit.
    EXPECT_FALSE(s->CollisionSprite(nullptr, std::vector<float>{0, 0, 200, 200}.data(), 0, pose.data(), 106,
                                    100, 1, 1, 0));
    mask.m_masks.clear();  // no per-image masks: the whole sprite is solid
    // At x = 96 the empty half lay over the square and missed above. With the masks gone its
    // columns count as solid, so the same place now hits.
    EXPECT_TRUE(s->CollisionSprite(&mask, std::vector<float>{88, 92, 112, 116}.data(), 0, pose.data(), 96,
                                   100, 1, 1, 0));
}

TEST_F(SkeletonHitTest, SlotsUnderAPointListTheLastDrawnFirst) {
    const CSprite* s = Sprite({kSquare, {5, 5, 20, 5, 20, 20, 5, 20}});
    const int list = DsList_Create();
    // An entry already in the list shows that the search empties it before adding: the size below
    // is 2 and not 3.
    Skeleton_ListAddString(list, "stale");
    const float pose[6] = {0, 100, 100, 1, 1, 0};
    // A static call that works from a sprite and a pose without an instance. The point is (7, 7)
    // in the skeleton's own space, inside both squares.
    CSkeletonInstance::FindSlotsAtPoint(s, nullptr, nullptr, nullptr, list, pose, 107, 107);
    ASSERT_EQ(DsList_Size(list), 2);
    EXPECT_STREQ(RValue_StringText(DsList_Get(list)->Get(0)), "b1");
    EXPECT_STREQ(RValue_StringText(DsList_Get(list)->Get(1)), "b0");
    // At (2, 2) just the first square is hit, since the second begins at 5.
    CSkeletonInstance::FindSlotsAtPoint(s, nullptr, nullptr, nullptr, list, pose, 102, 102);
    ASSERT_EQ(DsList_Size(list), 1);
    EXPECT_STREQ(RValue_StringText(DsList_Get(list)->Get(0)), "b0");
    // A search that finds nothing still empties the list, so no names from the search before
    // remain.
    CSkeletonInstance::FindSlotsAtPoint(s, nullptr, nullptr, nullptr, list, pose, 50, 50);
    EXPECT_EQ(DsList_Size(list), 0);
    DsList_Destroy(list);
}

}  // namespace
