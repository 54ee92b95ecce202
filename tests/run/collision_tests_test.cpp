/*
 * Checks the shape tests that decide whether instances collide: box, rotated rectangle, pixel mask
 * and skeleton polygon, against points, lines, rectangles, ellipses and each other. Most cases sit
 * just on either side of an edge, so a change from strict to inclusive comparison shows up. The
 * bool passed to the instance methods asks for the precise shape; without it only the box or
 * rotated rectangle counts. The last test calls the OrientedBox functions directly, with no
 * instances.
 */
#include <memory>

#include "collision_test_support.h"
#include "draw/skeleton_sprite.h"
#include "support/skeleton_fixture.h"

namespace {

using run_test::CollisionTest;
using run_test::kPlain;

class ShapeTest : public CollisionTest {
protected:
    // A 32 x 32 precise sprite whose mask holds only its left half.
    int32_t HalfMask() {
        half_ = Square(32, 32, 16, 16);
        half_.m_preciseMasks = true;
        // One byte per pixel, row after row. Columns 0..15 are set, so at x 100 the solid part is
        // 84..99 and the rest of the box is empty.
        std::vector<uint8_t> mask(32 * 32, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x) mask[static_cast<size_t>(y * 32 + x)] = 1;
        half_.m_masks = {mask};
        half_.m_masksReady = true;
        return Sprite_AddForTest(&half_);
    }
    CSprite half_;
};

TEST_F(ShapeTest, BoxesMeetByTheEdgeRuleOfTheMode) {
    struct Case {
        bool whole;
        float second_x;
        bool meet;
    } cases[] = {
        {false, 132, false},  // right 116 against left 116
        {false, 131.5f, true},
        {true, 132, false},  // inclusive right 115 against left 116
        {true, 131, true},   // a shared column
    };
    for (const Case& c : cases) {
        // The mode is set before the pair is made, so their boxes are worked out under it.
        CollisionCompatibilityMode = c.whole;
        CInstance* a = At(kPlain, 100, 100);
        CInstance* b = At(kPlain, c.second_x, 100);
        EXPECT_EQ(Collision_Instance(a, b, true), c.meet) << c.whole << " " << c.second_x;
        // The answer must not depend on which instance asks.
        EXPECT_EQ(Collision_Instance(b, a, true), c.meet);
    }
}

TEST_F(ShapeTest, NeverWithItselfTheDeletedOrWithoutASprite) {
    CInstance* a = At(kPlain, 100, 100);
    CInstance* b = At(kPlain, 101, 100);
    // Shows that the two do overlap, so each refusal below comes from its own condition.
    EXPECT_TRUE(Collision_Instance(a, b, true));
    EXPECT_FALSE(Collision_Instance(a, a, true));
    b->m_instanceFlags |= kInstanceDeleted;
    EXPECT_FALSE(Collision_Instance(a, b, true));
    // Made without a sprite, so it has no shape to hit even though it stands on the same spot as
    // a.
    CInstance* bare = Make(kPlain, 100700, 100, 100);
    EXPECT_FALSE(Collision_Instance(a, bare, true));
    EXPECT_FALSE(bare->CollisionPoint(false, 100, 100));
}

TEST_F(ShapeTest, PreciseMasksDecideWhereTheyAreAskedFor) {
    const int32_t half = HalfMask();
    CInstance* a = At(kPlain, 100, 100);
    a->SetSprite(half);
    CInstance* probe = At(kPlain, 140, 100);  // overlaps only a's empty right half
    EXPECT_FALSE(Collision_Instance(a, probe, true));
    // At 110 the probe covers 94..126 and reaches the solid columns 94..99.
    probe->SetPosition(110, 100);
    EXPECT_TRUE(Collision_Instance(a, probe, true));
    EXPECT_TRUE(a->CollisionRectangle(false, 110, 90, 114, 94));  // box only
    EXPECT_FALSE(a->CollisionRectangle(true, 110, 90, 114, 94));
    EXPECT_TRUE(a->CollisionRectangle(true, 90, 90, 94, 94));
    // x 85 is mask column 1, which is set; x 110 is column 26, which is not.
    EXPECT_TRUE(a->CollisionPoint(true, 85, 100));
    EXPECT_FALSE(a->CollisionPoint(true, 110, 100));
    // The line stays between x 105 and 115, inside the empty half, while the next one crosses the
    // whole sprite.
    EXPECT_FALSE(a->CollisionLine(true, 105, 85, 115, 115));
    EXPECT_TRUE(a->CollisionLine(true, 80, 100, 120, 100));
}

TEST_F(ShapeTest, PointsOnTheLeftAndTopEdgesAreInside) {
    for (bool whole : {false, true}) {
        CollisionCompatibilityMode = whole;
        CInstance* a = At(kPlain, 100, 100);
        // The right and bottom edges are outside once this allowance is added, while left and top
        // are inside. Two boxes side by side therefore do not both claim a point on their common
        // edge.
        const float e = EdgeAllowance();
        Compute_BoundingBox(a, false);
        EXPECT_TRUE(a->CollisionPoint(false, 84, 84));
        EXPECT_FALSE(a->CollisionPoint(false, a->m_bbox[2] + e, 100));
        EXPECT_FALSE(a->CollisionPoint(false, 100, a->m_bbox[3] + e));
        EXPECT_FALSE(a->CollisionPoint(false, 83.9f, 100));
    }
}

TEST_F(ShapeTest, RotatedRectanglesMissTheirBoundingBoxCorners) {
    CSprite turned = Square(32, 32, 16, 16);
    turned.m_rotatedRectangle = true;
    CInstance* a = At(kPlain, 100, 100);
    a->SetSprite(Sprite_AddForTest(&turned));
    a->SetImageAngle(45);
    Compute_BoundingBox(a, false);
    // Turned by 45 degrees, the half diagonal is about 22.6, so the box starts near 77.4 instead
    // of 84.
    EXPECT_LT(a->m_bbox[0], 80);
    EXPECT_TRUE(a->CollisionPoint(false, 100, 100));
    // About 20.6 from the centre on both axes. The turned square only reaches points whose two
    // offsets sum to at most 22.6.
    EXPECT_FALSE(a->CollisionPoint(false, a->m_bbox[0] + 2, a->m_bbox[1] + 2));
    EXPECT_FALSE(
        a->CollisionRectangle(false, a->m_bbox[0], a->m_bbox[1], a->m_bbox[0] + 3, a->m_bbox[1] + 3));
    EXPECT_TRUE(a->CollisionRectangle(false, 95, 95, 105, 105));
}

TEST_F(ShapeTest, EllipsesAndSegments) {
    CInstance* a = At(kPlain, 100, 100);  // box 84..116
    // Degenerate: tested as the rectangle.
    EXPECT_TRUE(a->CollisionEllipse(false, 100, 50, 100.2f, 150));
    // The ellipse's box covers the instance's top-left corner but the curve does not reach it.
    EXPECT_FALSE(a->CollisionEllipse(false, 50, 50, 86, 86));
    EXPECT_TRUE(a->CollisionEllipse(false, 60, 60, 100, 100));
    EXPECT_TRUE(a->CollisionEllipse(false, 70, 90, 90, 110));  // centre row within the box
    // A segment through the box's x range that passes above it.
    EXPECT_FALSE(a->CollisionLine(false, 70, 60, 130, 83));
    // The slope is 1, so the segment is at y 84 when x is 94 and enters through the top edge.
    EXPECT_TRUE(a->CollisionLine(false, 70, 60, 130, 120));
    // A vertical segment has no finite slope, so it needs to work without dividing by its width.
    EXPECT_TRUE(a->CollisionLine(false, 100, 0, 100, 200));
}

TEST_F(ShapeTest, SkeletonsCollideThroughTheirBoundingPolygons) {
    // A diamond reaching 10 from the instance position: its box is the instance's, its corners
    // are not solid.
    CSprite skeletal = Square(32, 32, 16, 16);
    skeletal.m_type = kSpriteSkeleton;
    skeletal.m_preciseMasks = true;
    skeletal.m_skeleton = std::make_unique<CSkeletonSprite>();
    // The numbers are x, y pairs: the top, right, bottom and left tips of the diamond.
    const tessel_test::SkeletonBody body = tessel_test::BoundsSkeletonBody({{0, -10, 10, 0, 0, 10, -10, 0}});
    body.LoadInto(*skeletal.m_skeleton);
    ASSERT_TRUE(skeletal.m_skeleton->IsValid());
    CInstance* a = At(kPlain, 100.4f, 100.6f);
    a->SetSprite(Sprite_AddForTest(&skeletal));
    ASSERT_NE(a->GetSkeletonInstance(), nullptr);
    EXPECT_TRUE(a->CollisionPoint(true, 95.3f, 96.7f));
    // 100.4 - 10 = 90.4 rounds to 90, and 100.6 + 10 = 110.6 rounds to 111.
    EXPECT_FLOAT_EQ(a->m_bbox[0], 90);  // the box came from the skeleton, rounded
    EXPECT_FLOAT_EQ(a->m_bbox[3], 111);
    EXPECT_FALSE(a->CollisionPoint(true, 108, 108)) << "inside the box, outside the diamond";
    EXPECT_TRUE(a->CollisionPoint(false, 108, 108));
    EXPECT_TRUE(a->CollisionLine(true, 80, 100, 120, 100));
    // Along this line x + y is 221, while the diamond's lower right side lies at about 211, so it
    // cuts only the corner of the box.
    EXPECT_FALSE(a->CollisionLine(true, 106, 115, 115, 106));
    EXPECT_TRUE(a->CollisionRectangle(true, 85, 95, 95, 105));
    EXPECT_FALSE(a->CollisionRectangle(true, 106, 106, 111, 111));
    EXPECT_TRUE(a->CollisionEllipse(true, 90.6f, 90.2f, 105.4f, 104.5f));
    EXPECT_FALSE(a->CollisionEllipse(true, 106, 106, 112, 112)) << "the box's corner only";
    CInstance* b = At(kPlain, 105, 105);
    EXPECT_TRUE(Collision_Instance(b, a, true));
    EXPECT_TRUE(Collision_Instance(a, b, true));
    // Puts b's top-left corner at (108.4, 108.6), within the box that ends at (110, 111) but
    // beyond the diamond.
    b->SetPosition(108.4f + 16, 108.6f + 16);  // overlaps only the box's corner
    EXPECT_FALSE(Collision_Instance(a, b, true)) << "the skeleton side answers";
    EXPECT_FALSE(Collision_Instance(b, a, true));
    b->SetPosition(500, 500);
    EXPECT_FALSE(Collision_Instance(a, b, true));
    // Two diamonds side by side: crossing edges collide.
    CInstance* c = At(kPlain, 115, 100.6f);
    // Uses the same sprite again, so both sides are polygons. The tips overlap from 105 to about
    // 110.4.
    c->SetSprite(skeletal.m_index);
    EXPECT_TRUE(Collision_Instance(a, c, true));
    // The left tip moves to 111, just past a's right tip at about 110.4.
    c->SetPosition(121, 100.6f);
    EXPECT_FALSE(Collision_Instance(a, c, true));
}

TEST_F(ShapeTest, SeparatingAxesKeepTouchingShapesApart) {
    // Four x values, then four y values, corner by corner around the box.
    const OrientedBox a{{0, 10, 10, 0}, {0, 0, 10, 10}};
    const OrientedBox touching{{10, 20, 20, 10}, {0, 0, 10, 10}};
    const OrientedBox inside{{5, 15, 15, 5}, {5, 5, 15, 15}};
    const OrientedBox diamond{{15, 20, 15, 10}, {5, 10, 15, 10}};  // touches a at (10, 10)
    // A shared edge is no overlap, because the projections must cross by more than zero.
    EXPECT_FALSE(OrientedBox_Overlaps(a, touching));
    EXPECT_TRUE(OrientedBox_Overlaps(a, inside));
    EXPECT_FALSE(OrientedBox_Overlaps(a, diamond));
    EXPECT_TRUE(OrientedBox_ContainsPoint(a, 5, 5));
    EXPECT_FALSE(OrientedBox_ContainsPoint(a, 0, 5));  // on the edge: not strictly inside
    // Radius 5.5 around x 15 reaches 9.5, inside the edge at 10; radius 5 ends exactly on it and
    // does not count.
    EXPECT_TRUE(OrientedBox_OverlapsEllipse(a, 15, 5, 5.5f, 2));
    EXPECT_FALSE(OrientedBox_OverlapsEllipse(a, 15, 5, 5, 2));
    EXPECT_FALSE(OrientedBox_OverlapsEllipse(a, 5, 14, 20, 4));  // touches the bottom edge
    EXPECT_TRUE(OrientedBox_OverlapsSegment(a, -5, 5, 15, 5));
    // On both x and y the ranges overlap at 8..10. Only the segment's own normal separates them: x
    // + y is 21 on it, and at most 20 in the box.
    EXPECT_FALSE(OrientedBox_OverlapsSegment(a, 8, 13, 13, 8));    // crosses only the corner region
    EXPECT_FALSE(OrientedBox_OverlapsSegment(a, 10, -5, 10, 15));  // along the right edge
}

}  // namespace
