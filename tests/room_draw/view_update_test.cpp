// The cache of ready cameras, the per-frame view update and the render size of a room.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/hooks.h"
#include "room_draw_fixture.h"

namespace {

using namespace room_draw_test;

// Checks how a camera is set up for a view rectangle, how views move and fill the window records
// once per frame, and what render size follows from the room and its ports. The first tests call
// View_SetupCamera directly and watch the cache through its statistics, slot stamps and slot
// cameras. The later ones arrange the room's views and run Room_UpdateViews or
// Room_UpdateWindowSize. Cache stamps come from the global drawn frame count, which is why it
// starts at 0 for each test and is set by hand where age matters.
class ViewUpdateTest : public RoomDrawTest {
protected:
    void SetUp() override {
        RoomDrawTest::SetUp();
        g_DrawnFrameCount = 0;
    }
    // A slot that has not been filled reads -1, which the perspective test uses to show that
    // nothing was stored.
    static int32_t Stamp(int slot) { return ViewCameraCache_SlotStamp(slot); }
};

TEST_F(ViewUpdateTest, TheSameRectangleTwiceInAFrameBuildsTheMatricesOnce) {
    CCamera* camera = CCameraManager::CreateCamera();
    View_SetupCamera(camera, 10, 20, 300, 200, 0);
    const Matrix4x4 built = camera->GetViewMat();
    // Spoils the camera on purpose. The second setup must bring x back to 10 from the cached copy,
    // which would fail if the cache merely pointed at this camera.
    camera->SetViewX(999);  // the cached copy is not the camera
    View_SetupCamera(camera, 10, 20, 300, 200, 0);
    EXPECT_EQ(ViewCameraCache_GetStats().misses, 1u);
    EXPECT_EQ(ViewCameraCache_GetStats().hits, 1u);
    EXPECT_FLOAT_EQ(camera->GetViewX(), 10);
    // A byte comparison is right here: a hit copies the matrices, so not even the last digit may
    // differ.
    EXPECT_EQ(std::memcmp(&built, &camera->m_view, sizeof built), 0);
    EXPECT_NEAR(g_ViewArea.x, 10, 0.01f) << "a hit still applies the camera";
}

TEST_F(ViewUpdateTest, MatchesAreWithinTheToleranceInEveryComponent) {
    CCamera* camera = CCameraManager::CreateCamera();
    View_SetupCamera(camera, 100, 100, 100, 100, 100);
    struct Case {
        const char* what;
        float x, y, w, h, angle;
        bool hit;
    };
    // Near 100, floats lie about 0.0000076 apart, so the first row is really off by that one step.
    // The other rows are off by about 0.0001 in one component each, which shows that each of the
    // five is compared and that the tolerance lies between the two figures.
    const Case cases[] = {
        {"0.000005 off in all five", 100.000005f, 99.999995f, 100.000005f, 99.999995f, 100.000005f, true},
        {"0.0001 off in x", 100.0001f, 100, 100, 100, 100, false},
        {"0.0001 off in y", 100, 100.0001f, 100, 100, 100, false},
        {"0.0001 off in width", 100, 100, 100.0001f, 100, 100, false},
        {"0.0001 off in height", 100, 100, 100, 100.0001f, 100, false},
        {"0.0001 off in the angle", 100, 100, 100, 100, 100.0001f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ViewCameraCache_Find(c.x, c.y, c.w, c.h, c.angle) != nullptr, c.hit);
    }
}

TEST_F(ViewUpdateTest, AFullCacheReplacesTheOldestStampAndNeverAStampFromTheFuture) {
    CCamera* camera = CCameraManager::CreateCamera();
    // Slots 0..15 stamped 10, 11, ... except slots 3 and 9, both at 5; slot 0 at 50 (the future).
    for (int i = 0; i < kViewCameraCacheSlots; ++i) {
        // The x of each rectangle is its index, so no two match and each setup fills another slot.
        g_DrawnFrameCount = (i == 3 || i == 9) ? 5 : i == 0 ? 50 : 10 + i;
        View_SetupCamera(camera, static_cast<float>(i), 0, 64, 64, 0);
    }
    // At frame 30 the stamps 10 to 25 are all older than now, and 5 is the oldest. Slot 0, at 50,
    // is ahead of the count; an age taken as an unsigned difference would make it look the oldest.
    g_DrawnFrameCount = 30;
    View_SetupCamera(camera, 500, 0, 64, 64, 0);
    EXPECT_EQ(Stamp(3), 30) << "the lowest index of the oldest";
    EXPECT_FLOAT_EQ(ViewCameraCache_SlotCamera(3)->GetViewX(), 500);
    EXPECT_EQ(Stamp(9), 5);
    // Slot 3 now carries stamp 30, so slot 9 is the one left at 5 and goes next.
    View_SetupCamera(camera, 600, 0, 64, 64, 0);
    EXPECT_EQ(Stamp(9), 30);
    EXPECT_EQ(Stamp(0), 50) << "a stamp beyond the frame count is never chosen";
    // A hit restamps, and the cache outlives the room.
    Run_Room = nullptr;
    g_DrawnFrameCount = 31;
    // Finds the rectangle put in slot 3 above, with no room set, and moves its stamp from 30 to
    // 31.
    EXPECT_NE(ViewCameraCache_Find(500, 0, 64, 64, 0), nullptr);
    EXPECT_EQ(Stamp(3), 31);
    // The fixture expects its room to be current again when it tears down.
    Run_Room = &room_;
}

TEST_F(ViewUpdateTest, APerspectiveCameraBypassesTheCache) {
    CCamera* camera = CCameraManager::CreateCamera();
    Matrix4x4 perspective;
    Matrix_BuildPerspective(perspective, 1, -1, 1, 100);
    camera->SetProjMat(perspective);
    // The rest depends on the camera counting as perspective, so the test stops here if the matrix
    // is not recognised.
    ASSERT_FALSE(camera->IsOrthographic());
    View_SetupCamera(camera, 100, 50, 200, 100, 0);
    EXPECT_EQ(ViewCameraCache_GetStats().misses + ViewCameraCache_GetStats().hits, 0u);
    EXPECT_EQ(Stamp(0), -1);
    float x = 0, y = 0, z = 0;
    camera->GetPosition(&x, &y, &z);
    // The eye is over the middle of the rectangle: 100 + 200 / 2 = 200 and 50 + 100 / 2 = 100.
    EXPECT_NEAR(x, 200, 0.01f);
    EXPECT_NEAR(y, 100, 0.01f);
    EXPECT_NEAR(z, -200, 0.01f) << "the eye stands back by the width";
    Matrix4x4 expected;
    // The projection is rebuilt from the rectangle, -100 / 200 = -0.5, and the final 100 given
    // above has become 32000.
    Matrix_BuildPerspective(expected, 1, -0.5f, 1, 32000);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(camera->m_projection.m[r][c], expected.m[r][c]);
    EXPECT_FLOAT_EQ(g_ViewArea.x, 100);
    EXPECT_FLOAT_EQ(g_ViewArea.width, 200);
    // The right bound is the far edge plus 0.999: 100 + 200 + 0.999.
    EXPECT_NEAR(g_ViewAreaBounds.right, 300.999f, 0.01f);
}

TEST_F(ViewUpdateTest, LayerModeUpdatesEveryVisibleViewsCameraAsThatView) {
    for (int i : {1, 4}) {
        CCamera* camera = CCameraManager::CreateCamera();
        camera->SetUpdateScript(RValue_Real(kScript));
        room_.m_views[i]->visible = true;
        room_.m_views[i]->cameraId = camera->GetID();
    }
    room_.m_views[2]->visible = true;
    room_.m_views[2]->cameraId = 12345;  // names no camera: skipped
    room_.m_viewsEnabled = true;
    CCameraManager::RoomStart();
    // A leftover index, to show that the update ends with the current view back at 0.
    View_CurrentIndex = 7;
    Room_UpdateViews();
    // View 2 sits between the two good views, so the entry for view 4 shows that an unknown camera
    // id skips its own view and does not end the loop.
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_NE(Log()[0].find(" v1 "), std::string::npos) << Log()[0];
    EXPECT_NE(Log()[1].find(" v4 "), std::string::npos) << Log()[1];
    EXPECT_EQ(View_CurrentIndex, 0);
    CCameraManager::RoomEnd();
}

TEST_F(ViewUpdateTest, ALegacyViewFollowsItsObjectWithinBordersSpeedsAndTheRoom) {
    GameDataV2 = false;
    LoadObjects({{}, {}});
    room_.m_width = 2000;
    room_.m_height = 1000;
    room_.m_viewsEnabled = true;
    RoomView& view = *room_.m_views[0];
    struct Case {
        const char* what;
        float instanceX, instanceY;
        float viewX, viewY, viewWidth, viewHeight;
        int32_t borderH, speedH;
        bool deactivated;
        float expectX, expectY;
    };
    // Past the right border the view moves until the instance is one border from its edge: 700 +
    // 32 - 640 = 92. At x 1990 that gives 1382, held to 2000 - 640 = 1360. The right edge has the
    // last word, so a 2200 wide view ends at 2000 - 2200 = -200. In the first row 1000.7 counts as
    // 1000, and 1000 - 320 = 680.
    const Case cases[] = {
        {"a border of half the width centres", 1000.7f, 500, 0, 200, 640, 480, 320, -1, false, 680, 200},
        {"inside the borders the view stays", 300, 400, 0, 200, 640, 480, 32, -1, false, 0, 200},
        {"past the right border", 700, 400, 0, 200, 640, 480, 32, -1, false, 92, 200},
        {"stops at the room's right edge", 1990, 400, 1000, 200, 640, 480, 32, -1, false, 1360, 200},
        {"wider than the room ends at a negative x", 100, 400, 0, 200, 2200, 480, 32, -1, false, -200, 200},
        {"hspeed 0 freezes", 1000, 400, 0, 200, 640, 480, 32, 0, false, 0, 200},
        {"hspeed 5 moves five", 1000, 400, 0, 200, 640, 480, 32, 5, false, 5, 200},
        {"near the bottom", 300, 990, 0, 200, 640, 480, 32, -1, false, 0, 520},
        {"a deactivated instance leaves the view", 1000, 900, 7, 200, 640, 480, 32, -1, true, 7, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* instance = room_.CreateInstance(1, c.instanceX, c.instanceY);
        if (c.deactivated) instance->SetDeactivated(true);
        // Resets the fields that a case does not name, so nothing carries over from the row
        // before.
        view = RoomView{};
        view.visible = true;
        view.viewX = c.viewX, view.viewY = c.viewY, view.viewWidth = c.viewWidth,
        view.viewHeight = c.viewHeight;
        view.borderH = c.borderH, view.speedH = c.speedH;
        view.objectFollowed = 1;
        Room_UpdateViews();
        EXPECT_FLOAT_EQ(view.viewX, c.expectX);
        EXPECT_FLOAT_EQ(view.viewY, c.expectY);
        // By instance id as well.
        view.viewX = c.viewX, view.viewY = c.viewY;
        // The position was put back first because the update above has already moved the view;
        // with hspeed 5, a second step from there would end at 10.
        view.objectFollowed = instance->m_id;
        Room_UpdateViews();
        EXPECT_FLOAT_EQ(view.viewX, c.expectX);
        // The next case follows object 1 again and must find its own instance, not this one.
        room_.RemoveInstance(instance, true);
    }
}

TEST_F(ViewUpdateTest, TheWindowRecordsAndPortScalesFollowTheVisibleViews) {
    g_ApplicationWidth = 1280;
    g_ApplicationHeight = 480;
    room_.m_viewsEnabled = true;
    *room_.m_views[0] = RoomView{};
    room_.m_views[0]->visible = true;
    room_.m_views[0]->portWidth = 320, room_.m_views[0]->portHeight = 240;
    *room_.m_views[5] = *room_.m_views[0];
    // The second port stands to the right of the first, so together they span 640 by 240. That
    // gives scales of 1280 / 640 = 2 and 480 / 240 = 2.
    room_.m_views[5]->portX = 320;
    room_.m_views[5]->surfaceId = 3;
    // Plants a record for a view that is not visible; the count of 2 below holds only if the
    // update drops it.
    Window_SetViewRecord(2, -1, -1, 0, 0, 1, 1, 0, 0, 1, 1, 0);
    Room_UpdateViews();
    EXPECT_FLOAT_EQ(g_PortScaleX, 2.0f);
    EXPECT_FLOAT_EQ(g_PortScaleY, 2.0f);
    EXPECT_EQ(Window_ActiveViewRecordCount(), 2);
    EXPECT_FLOAT_EQ(Window_GetViewRecord(5)->portX, 320);
    EXPECT_EQ(Window_GetViewRecord(5)->surfaceId, 3);

    // No view visible: nothing in use, and the factors stay usable for the mouse mapping.
    room_.m_views[0]->visible = room_.m_views[5]->visible = false;
    Room_UpdateViews();
    EXPECT_EQ(Window_ActiveViewRecordCount(), 0);
    EXPECT_FLOAT_EQ(g_PortScaleX, 1.0f);
    EXPECT_FLOAT_EQ(g_PortScaleY, 1.0f);

    // Views disabled: the records are cleared every frame, the factors kept.
    room_.m_views[0]->visible = true;
    Room_UpdateViews();
    room_.m_viewsEnabled = false;
    // A value the update would not work out by itself here, so finding 3 afterwards shows that the
    // factor was left alone.
    g_PortScaleX = 3.0f;
    Room_UpdateViews();
    EXPECT_EQ(Window_ActiveViewRecordCount(), 0);
    EXPECT_FLOAT_EQ(g_PortScaleX, 3.0f);
}

TEST_F(ViewUpdateTest, TheRenderSizeIsTheRoomOrTheExtentOfTheVisiblePorts) {
    struct Case {
        const char* what;
        bool viewsEnabled;
        bool view3Visible;
        int width, height;
    };
    // The size reaches from 0 to the far edge of the port, 100 + 4 by 50 + 4, and not just over
    // the 4 by 4 port. With no visible view it falls to 8 by 8. View 3 stays visible in the last
    // row to show that disabled views are ignored.
    const Case cases[] = {
        {"only view 3 at (100, 50, 4, 4)", true, true, 104, 54},
        {"no view visible", true, false, 8, 8},
        {"views disabled: the room", false, true, 300, 200},
    };
    room_.m_width = 300;
    room_.m_height = 200;
    *room_.m_views[3] = RoomView{};
    room_.m_views[3]->portX = 100, room_.m_views[3]->portY = 50;
    room_.m_views[3]->portWidth = room_.m_views[3]->portHeight = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room_.m_viewsEnabled = c.viewsEnabled;
        room_.m_views[3]->visible = c.view3Visible;
        Room_UpdateWindowSize();
        int w = 0, h = 0;
        Graphics_GetScreenSize(&w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    // Clamped to the display.
    room_.m_viewsEnabled = false;
    room_.m_width = Display_GetWidth() + 500;
    Room_UpdateWindowSize();
    int w = 0, h = 0;
    Graphics_GetScreenSize(&w, &h);
    EXPECT_EQ(w, Display_GetWidth());

    // A script can set any port: an edge past 32 bits is the widest size there is, not a wrap.
    room_.m_viewsEnabled = true;
    room_.m_views[3]->visible = true;
    // The far edge, INT32_MAX - 2 + 100, does not fit in 32 bits. Wrapped round it would be
    // negative, and the display clamp would not catch it.
    room_.m_views[3]->portX = room_.m_views[3]->portY = INT32_MAX - 2;
    room_.m_views[3]->portWidth = room_.m_views[3]->portHeight = 100;
    Room_UpdateWindowSize();
    Graphics_GetScreenSize(&w, &h);
    EXPECT_EQ(w, Display_GetWidth());
    EXPECT_EQ(h, Display_GetHeight());
}

}  // namespace
