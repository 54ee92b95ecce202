/*
 * Checks how an instance keeps its motion and its shape consistent. Speed components and direction
 * with speed are two views of one velocity, and setting either recomputes the other. Setters that
 * alter the shape or place mark the bounding box dirty and queue the instance as moved, until
 * Collision_ProcessMovedInstances settles it. The later tests follow image index, bounding box and
 * oriented box through changes of sprite, scale, angle and mode. Some write fields directly to
 * bypass the setters and then call the computation themselves.
 */
#include <cmath>

#include "collision_test_support.h"
#include "core/path_text.h"
#include "draw/nine_slice.h"
#include "support/skeleton_fixture.h"

namespace {

using run_test::CollisionTest;
using run_test::kPlain;
using run_test::kSolid;

class MotionTest : public CollisionTest {};

TEST_F(MotionTest, SpeedComponentsGiveDirectionAndSpeed) {
    // Direction runs counter-clockwise on a screen whose y grows downwards: (3, -4) points up and
    // right, giving atan2(4, 3) = 53.13 degrees and speed 5. No motion gives direction 0.
    struct Case {
        float h, v, direction, speed;
    } cases[] = {{0, 5, 270, 5}, {-3, 0, 180, 3},        {0, -2, 90, 2},
                 {0, 0, 0, 0},   {3, -4, 53.130104f, 5}, {1, 1, 315, std::sqrt(2.0f)}};
    for (const Case& c : cases) {
        CInstance* i = Loose(kPlain);
        // The fields are written directly so that SetVSpeed sees a real change, from c.v + 1 to
        // c.v, and has to recompute. SetHSpeed then gets the value already held, which must not
        // disturb the result.
        i->m_hspeed = c.h;
        i->m_vspeed = c.v + 1;
        i->SetVSpeed(c.v);
        i->SetHSpeed(c.h);
        EXPECT_FLOAT_EQ(i->m_direction, c.direction) << c.h << "," << c.v;
        EXPECT_FLOAT_EQ(i->m_speed, c.speed) << c.h << "," << c.v;
    }
}

TEST_F(MotionTest, DirectionWrapsAndComponentsSnapToWholeNumbers) {
    CInstance* i = Loose(kPlain);
    i->SetDirection(-90);
    EXPECT_EQ(i->m_direction, 270);
    i->SetDirection(720);
    EXPECT_EQ(i->m_direction, 0);
    // The speed is set while the direction is 0, so the later turns have to redistribute it: 5 at
    // 90 degrees becomes (0, -5).
    i->SetSpeed(5);
    i->SetDirection(90);
    EXPECT_EQ(i->m_hspeed, 0.0f);  // exactly, no residue of cos(90)
    EXPECT_EQ(i->m_vspeed, -5.0f);
    i->SetDirection(180);
    EXPECT_EQ(i->m_hspeed, -5.0f);
    EXPECT_EQ(i->m_vspeed, 0.0f);
}

TEST_F(MotionTest, MotionAddAddsAlongTheDirection) {
    CInstance* i = Loose(kPlain);
    // 2 to the right plus 2 upwards gives (2, -2), which points to 45.
    i->AddMotion(0, 2);
    i->AddMotion(90, 2);
    EXPECT_FLOAT_EQ(i->m_hspeed, 2.0f);  // motion_add keeps cos(90)'s residue
    EXPECT_FLOAT_EQ(i->m_vspeed, -2.0f);
    EXPECT_FLOAT_EQ(i->m_direction, 45);
}

TEST_F(MotionTest, FrictionStopsWithoutReversingAndGravityAccelerates) {
    CInstance* i = Loose(kPlain);
    // Friction 0.5 exceeds the speed 0.3, so the result is held at 0 and does not become -0.2.
    i->SetSpeed(0.3f);
    i->m_friction = 0.5f;
    i->ApplyFrictionAndGravity();
    EXPECT_EQ(i->m_speed, 0.0f);
    EXPECT_EQ(i->m_hspeed, 0.0f);
    i->ApplyFrictionAndGravity();  // friction never starts motion
    EXPECT_EQ(i->m_speed, 0.0f);
    i->SetSpeed(2);
    i->ApplyFrictionAndGravity();
    EXPECT_FLOAT_EQ(i->m_speed, 1.5f);

    CInstance* g = Loose(kPlain);
    // Gravity adds 1 downwards in each call, so the vertical speed reads 1, 2, 3 and the direction
    // settles at 270.
    g->m_gravity = 1;
    g->m_gravityDirection = 270;
    for (int step = 1; step <= 3; ++step) {
        g->ApplyFrictionAndGravity();
        EXPECT_EQ(g->m_vspeed, static_cast<float>(step));
    }
    EXPECT_EQ(g->m_direction, 270);
}

TEST_F(MotionTest, ChangesMarkTheBoxDirtyAndTheInstanceMovedUnlessUnchanged) {
    CInstance* i = At(kSolid, 100, 100);
    // Brings the instance back to a clean state, so that a mark seen after a change can only come
    // from that change.
    auto settle = [&] {
        Collision_ProcessMovedInstances();
        ASSERT_FALSE(i->m_instanceFlags & kInstanceBBoxDirty);
        ASSERT_FALSE(i->m_movedLink.Linked());
    };
    // The rows run in order on one instance and build on each other: "same angle" changes nothing
    // only because the row before it set 30. The direction row marks although the direction is
    // already 0 after the hspeed row, so that setter makes no exception for an unchanged value.
    struct Step {
        const char* what;
        void (*change)(CInstance*);
        bool marks;
    } steps[] = {
        {"same position", [](CInstance* x) { x->SetPosition(100, 100); }, false},
        {"position", [](CInstance* x) { x->SetPosition(101, 100); }, true},
        {"same xscale", [](CInstance* x) { x->SetImageXScale(1); }, false},
        {"xscale", [](CInstance* x) { x->SetImageXScale(2); }, true},
        {"yscale", [](CInstance* x) { x->SetImageYScale(2); }, true},
        {"angle", [](CInstance* x) { x->SetImageAngle(30); }, true},
        {"same angle", [](CInstance* x) { x->SetImageAngle(30); }, false},
        {"mask", [](CInstance* x) { x->SetMaskIndex(0); }, true},
        {"same mask", [](CInstance* x) { x->SetMaskIndex(0); }, false},
        {"same sprite", [](CInstance* x) { x->SetSprite(0); }, false},
        {"hspeed", [](CInstance* x) { x->SetHSpeed(1); }, true},
        {"direction", [](CInstance* x) { x->SetDirection(0); }, true},
    };
    for (const Step& s : steps) {
        settle();
        s.change(i);
        EXPECT_EQ((i->m_instanceFlags & kInstanceBBoxDirty) != 0, s.marks) << s.what;
        EXPECT_EQ(i->m_movedLink.Linked(), s.marks) << s.what;
    }
    // Scales of 2 and an angle of 30 are still in place from the table. The flag returns only once
    // both scales are 1 and the angle is 0.
    EXPECT_FALSE(i->m_instanceFlags & kInstanceSimpleTransform);
    i->SetImageXScale(1);
    i->SetImageYScale(1);
    i->SetImageAngle(0);
    EXPECT_TRUE(i->m_instanceFlags & kInstanceSimpleTransform);
    i->SetImageAngle(-400);
    EXPECT_EQ(i->m_angle, -400);  // stored unwrapped
}

TEST_F(MotionTest, SpriteChangeResetsTheImageOnlyForFewerFrames) {
    CSprite many = Square(8, 8, 0, 0), few = Square(8, 8, 0, 0);
    many.m_frameCount = 10;
    few.m_frameCount = 2;
    const int32_t m = Sprite_AddForTest(&many), f = Sprite_AddForTest(&few);
    CInstance* i = Loose(kPlain);
    EXPECT_EQ(i->GetImageNumber(), 0);
    i->SetSprite(m);
    i->m_imageIndex = 4.5f;
    EXPECT_EQ(i->GetImageNumber(), 10);
    // A second entry for the same 10-frame sprite has a new index but no fewer frames, so the
    // image index 4.5 survives. The 2-frame sprite then resets it.
    i->SetSprite(Sprite_AddForTest(&many));
    EXPECT_EQ(i->m_imageIndex, 4.5f);
    i->SetSprite(f);
    EXPECT_EQ(i->m_imageIndex, 0);
    i->m_imageIndex = 1.9f;
    i->SetSprite(-1);
    EXPECT_EQ(i->m_imageIndex, 0);  // no sprite: zero frames
    EXPECT_EQ(i->GetImageNumber(), 0);
}

TEST_F(MotionTest, SkeletonFrameCountChangesRescaleTheImageIndex) {
    // In layer mode a 1-second animation lasts the sprite's playback speed in frames.
    CSprite skeletal = Square(8, 8, 0, 0);
    skeletal.m_type = kSpriteSkeleton;
    skeletal.m_skeleton = std::make_unique<CSkeletonSprite>();
    const tessel_test::SkeletonBody body = tessel_test::SmallSkeletonBody();
    body.LoadInto(*skeletal.m_skeleton);
    ASSERT_TRUE(skeletal.m_skeleton->IsValid());
    GameDataV2 = true;
    skeletal.m_playbackSpeed = 10;
    CInstance* i = Loose(kPlain);
    i->SetSprite(Sprite_AddForTest(&skeletal));
    ASSERT_NE(i->GetSkeletonInstance(), nullptr);
    i->m_imageIndex = 5;
    i->m_skeleton->m_frame = 5;
    EXPECT_EQ(i->GetImageIndex(), 5);  // first read fills the cache
    // The animation grows from 10 to 20 frames, so index 5 becomes 10 and keeps its relative
    // place. The sprite itself is changed, and the instance notices on its next read.
    skeletal.m_playbackSpeed = 20;
    EXPECT_EQ(i->GetImageIndex(), 10);
    EXPECT_EQ(i->m_skeleton->m_frame, 10);
    // From 20 frames down to 3: 10 x 3 / 20 = 1.5.
    skeletal.m_playbackSpeed = 3;
    EXPECT_FLOAT_EQ(i->GetImageIndex(), 1.5f);
    EXPECT_EQ(i->m_skeleton->m_frame, 1);  // truncated
    GameDataV2 = false;
}

TEST_F(MotionTest, BoundingBoxFollowsSpriteOriginScaleAndMode) {
    // The square reaches 16 pixels each way from its position. In whole mode the right and bottom
    // edges name the last pixel covered, 115, otherwise the boundary, 116. Scale 2 gives 100 - 32
    // = 68 to 132, and a negative scale mirrors the square but still yields left below right.
    struct Case {
        bool whole;
        float xs, ys, angle;
        float box[4];
    } cases[] = {
        {true, 1, 1, 0, {84, 84, 115, 115}},   {false, 1, 1, 0, {84, 84, 116, 116}},
        {false, -1, 1, 0, {84, 84, 116, 116}}, {false, 2, 0.5f, 0, {68, 92, 132, 108}},
        {false, -2, 1, 0, {68, 84, 132, 116}}, {false, 1, 1, 90, {84, 84, 116, 116}},
        {true, 1, 1, 90, {84, 84, 115, 115}},
    };
    for (const Case& c : cases) {
        CollisionCompatibilityMode = c.whole;
        CInstance* i = At(kPlain, 100, 100);
        // Writing the fields bypasses the setters, so the call below is what brings the box up to
        // date.
        i->m_xScale = c.xs;
        i->m_yScale = c.ys;
        i->m_angle = c.angle;
        Compute_BoundingBox(i, false);
        for (int e = 0; e < 4; ++e)
            EXPECT_NEAR(i->m_bbox[e], c.box[e], 1e-4)
                << "edge " << e << " xs " << c.xs << " angle " << c.angle;
        EXPECT_FALSE(i->m_instanceFlags & kInstanceBBoxDirty);
    }
    // Here the box shrinks to a single point at the position (7, 9).
    CInstance* none = Make(kPlain, 100900, 7, 9);
    Compute_BoundingBox(none, false);
    EXPECT_EQ(none->m_bbox[0], 7);
    EXPECT_EQ(none->m_bbox[1], 9);
    EXPECT_EQ(none->m_bbox[2], 7);
    EXPECT_EQ(none->m_bbox[3], 9);
}

TEST_F(MotionTest, PreciseAndNineSliceSpritesShapeTheBox) {
    CSprite precise = Square(32, 32, 16, 16);
    precise.m_preciseMasks = true;
    CInstance* i = At(kPlain, 100, 100);
    i->SetSprite(Sprite_AddForTest(&precise));
    Compute_BoundingBox(i, false);
    EXPECT_TRUE(i->m_instanceFlags & kInstancePreciseBox);

    CSprite nine = Square(32, 32, 0, 0);
    auto* settings = new CNineSliceData();
    settings->m_enabled = true;
    settings->m_left = settings->m_right = settings->m_top = settings->m_bottom = 8;
    nine.SetNineSlice(settings);
    // Box edges inside the borders keep their distance to the frame's edges when it stretches.
    nine.m_bboxLeft = 4;
    nine.m_bboxRight = 27;
    nine.m_bboxTop = 2;
    nine.m_bboxBottom = 29;
    i->SetSprite(Sprite_AddForTest(&nine));
    i->SetImageXScale(2);
    Compute_BoundingBox(i, false);
    EXPECT_FALSE(i->m_instanceFlags & kInstancePreciseBox);
    EXPECT_EQ(i->m_bbox[0], 104);
    EXPECT_EQ(i->m_bbox[1], 102);
    EXPECT_EQ(i->m_bbox[2], 160);
    EXPECT_EQ(i->m_bbox[3], 130);
}

TEST_F(MotionTest, OrientedBoxRotatesAboutTheHalfPixelOffsetPosition) {
    CInstance* i = At(kPlain, 100, 100);
    OrientedBox flat = i->GetOrientedBox();
    // The centre is 100 - 0.5 = 99.5, so the corners lie at 99.5 - 16 = 83.5 and 99.5 + 16 =
    // 115.5. Corner 0 is top-left and corner 2 is opposite.
    EXPECT_FLOAT_EQ(flat.x[0], 83.5f);
    EXPECT_FLOAT_EQ(flat.y[0], 83.5f);
    EXPECT_FLOAT_EQ(flat.x[2], 115.5f);
    EXPECT_FLOAT_EQ(flat.y[2], 115.5f);
    i->m_angle = 90;  // counter-clockwise on screen: the top-left corner goes to the bottom-left
    OrientedBox turned = i->GetOrientedBox();
    EXPECT_NEAR(turned.x[0], 83.5f, 1e-4);
    EXPECT_NEAR(turned.y[0], 115.5f, 1e-4);
    EXPECT_NEAR(turned.x[1], 83.5f, 1e-4);
    EXPECT_NEAR(turned.y[1], 83.5f, 1e-4);
}

}  // namespace
