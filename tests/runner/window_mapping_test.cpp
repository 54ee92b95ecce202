// Window, application-surface and room coordinates through the views of the last frame.
#include "room/window_mapping.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/game_header.h"
#include "core/path_text.h"
#include "input/io_state.h"
#include "platform/linux_window.h"

namespace {

// The room-size hook set in SetUp captures nothing, so it reads the room from these globals. They
// outlast a single test: SetUp clears g_haveRoom but leaves the sizes, which mean something only
// after Room() has run.
int32_t g_roomW = 0, g_roomH = 0;
bool g_haveRoom = false;
// Filled by the camera test and copied out by its matrix hook, which cannot capture a local array.
float g_inverse[16];

// The views, sizes, flags and hooks are process-wide, so the fixture puts them into a known state
// before each test and detaches its hooks afterwards.
class WindowMapping : public ::testing::Test {
protected:
    void SetUp() override {
        saved_flags_ = g_WindowFlags;
        g_WindowFlags = 0;
        GameDataV2 = false;
        // The record counts and the lowest-candidate checks need a start with no active view.
        Window_InitViews();
        g_ApplicationWidth = 400;
        g_ApplicationHeight = 200;
        // The window equals the 400 x 200 surface, so by default one window pixel is one surface
        // pixel and no bars appear.
        SetWindow(400, 200);
        g_haveRoom = false;
        Window_CurrentRoomSize = [](int32_t* w, int32_t* h) {
            *w = g_roomW;
            *h = g_roomH;
            return g_haveRoom;
        };
        Window_RoomViewVisible = [](int) { return true; };
        Window_CameraMatrices = nullptr;
    }
    void TearDown() override {
        g_WindowFlags = saved_flags_;
        GameDataV2 = false;
        Window_CurrentRoomSize = nullptr;
        Window_RoomViewVisible = nullptr;
        Window_CameraMatrices = nullptr;
        Window_InitViews();
        SetWindow(0, 0);
    }
    // Device and client size move together here. The zero-size test breaks the pair on purpose by
    // changing g_ClientWidth alone.
    static void SetWindow(int w, int h) {
        DeviceWidth = g_ClientWidth = w;
        DeviceHeight = g_ClientHeight = h;
    }
    static void Room(int w, int h) {
        g_haveRoom = true;
        g_roomW = w;
        g_roomH = h;
    }

private:
    uint32_t saved_flags_ = 0;
};

TEST_F(WindowMapping, LetterboxFollowsTheKeepAspectFlagAndTheSurface) {
    g_WindowFlags = 0x10;
    // The scale is the smaller of 300/400 and 300/200, which is 0.75. The surface becomes 300 x
    // 150, leaving (300 - 150) / 2 = 75 above and below.
    SetWindow(300, 300);  // 2:1 surface in a square window
    int32_t left = -1, top = -1;
    Window_GetLetterbox(&left, &top);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 75);
    WindowRect rect = Window_GetAppSurfaceRect();
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 75);
    EXPECT_EQ(rect.right, 300);
    EXPECT_EQ(rect.bottom, 225);

    // Height limits the scale to 1, so the picture is 400 wide and each bar is (1000 - 400) / 2 =
    // 300.
    SetWindow(1000, 200);  // relatively wider: bars left and right
    Window_GetLetterbox(&left, &top);
    EXPECT_EQ(left, 300);
    EXPECT_EQ(top, 0);
    rect = Window_GetAppSurfaceRect();
    EXPECT_EQ(rect.left, 300);
    EXPECT_EQ(rect.right, 700);
    EXPECT_EQ(rect.bottom, 200);

    // With the surface off the rectangle is the whole window, even though the keep-aspect flag is
    // still set. TearDown does not touch this switch, so the test turns it back on itself.
    g_ApplicationSurfaceEnabled = false;
    Window_GetLetterbox(&left, &top);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    rect = Window_GetAppSurfaceRect();
    EXPECT_EQ(rect.right, 1000);
    g_ApplicationSurfaceEnabled = true;
    g_WindowFlags = 0;
    Window_GetLetterbox(&left, &top);
    EXPECT_EQ(left, 0);
}

TEST_F(WindowMapping, RecordsAreCountedOnceAndOnlyInRange) {
    // Setting index 0 twice counts one record, 31 is the last index accepted, and 32 and -1 are
    // ignored, which leaves 2.
    Window_SetViewRecord(0, -1, -1, 0, 0, 10, 10, 0, 0, 10, 10, 0);
    Window_SetViewRecord(0, -1, -1, 0, 0, 10, 10, 0, 0, 10, 10, 0);
    Window_SetViewRecord(31, -1, -1, 0, 0, 10, 10, 0, 0, 10, 10, 0);
    Window_SetViewRecord(32, -1, -1, 0, 0, 10, 10, 0, 0, 10, 10, 0);
    Window_SetViewRecord(-1, -1, -1, 0, 0, 10, 10, 0, 0, 10, 10, 0);
    EXPECT_EQ(Window_ActiveViewRecordCount(), 2);
    Window_ClearViewRecord(0);
    // The second clear finds the record already inactive and must not lower the count again.
    Window_ClearViewRecord(0);
    EXPECT_EQ(Window_ActiveViewRecordCount(), 1);
}

TEST_F(WindowMapping, OneRecordMapsThroughPortAndView) {
    // Port (100, 50) 200 x 100 showing room (1000, 2000) 400 x 200.
    Window_SetViewRecord(2, -1, -1, 100, 50, 200, 100, 1000, 2000, 400, 200, 0);
    int32_t rx = -7, ry = -7;
    // x is (150 - 100) / 200 of the port, a quarter of 400 added to 1000. y is (60 - 50) / 100, a
    // tenth of 200 added to 2000.
    ASSERT_TRUE(Window_WindowToRoomInView(2, 150, 60, &rx, &ry));
    EXPECT_EQ(rx, 1100);
    EXPECT_EQ(ry, 2020);
    int32_t sx = 0, sy = 0;
    Window_RoomToScreenInView(2, 1100.f, 2020.f, &sx, &sy);
    EXPECT_EQ(sx, 150);
    EXPECT_EQ(sy, 60);

    // Nothing is written for a bad index, an inactive record or an empty port.
    Window_SetViewRecord(3, -1, -1, 0, 0, 0, 100, 0, 0, 10, 10, 0);
    // The outputs return to -7 on each pass, so a write made for one index cannot hide behind the
    // next.
    for (int index : {32, 5, 3}) {
        rx = ry = -7;
        EXPECT_FALSE(Window_WindowToRoomInView(index, 150, 60, &rx, &ry)) << index;
        EXPECT_EQ(rx, -7);
        EXPECT_EQ(ry, -7);
    }
    // With no usable record the room point itself is the answer, rounded to the nearest integer:
    // 2.6 gives 3 and 3.4 gives 3.
    Window_RoomToScreenInView(40, 2.6f, 3.4f, &sx, &sy);
    EXPECT_EQ(sx, 3);
    EXPECT_EQ(sy, 3);
}

TEST_F(WindowMapping, AZeroSizedClientWritesNothingAndFallsBackToTheWindowPoint) {
    Window_SetViewRecord(0, -1, -1, 0, 0, 400, 200, 0, 0, 400, 200, 0);
    Room(800, 400);
    g_ClientWidth = 0;
    int32_t rx = -7, ry = -7;
    EXPECT_FALSE(Window_WindowToRoomInView(0, 10, 20, &rx, &ry));
    EXPECT_EQ(rx, -7);
    // The per-view call reports failure, while this one must still deliver a point, so it hands
    // back the window position.
    Window_WindowToRoom(10, 20, &rx, &ry);
    EXPECT_EQ(rx, 10);
    EXPECT_EQ(ry, 20);
    Window_ClearViewRecord(0);
    Window_WindowToRoom(10, 20, &rx, &ry);  // the room-size proportion would divide by 0
    EXPECT_EQ(rx, 10);
    EXPECT_EQ(ry, 20);
}

TEST_F(WindowMapping, ARotatedViewMapsItsPortCentreToItsViewCentre) {
    Window_SetViewRecord(0, -1, -1, 0, 0, 400, 200, 100, 100, 200, 100, 90);
    int32_t rx = 0, ry = 0;
    // The port centre (200, 100) maps to the view centre (100 + 200 / 2, 100 + 100 / 2). Rotation
    // turns about that point and leaves it fixed.
    ASSERT_TRUE(Window_WindowToRoomInView(0, 200, 100, &rx, &ry));
    EXPECT_EQ(rx, 200);
    EXPECT_EQ(ry, 150);
    // A point right of the centre in the window lies below it in the room.
    ASSERT_TRUE(Window_WindowToRoomInView(0, 300, 100, &rx, &ry));
    // The 100 pixels to the right shrink by 200/400 to 50 room units, and the 90 degree turn moves
    // them from x to y: 150 + 50 = 200.
    EXPECT_EQ(rx, 200);
    EXPECT_EQ(ry, 200);
    int32_t sx = 0, sy = 0;
    Window_RoomToScreenInView(0, 200.f, 150.f, &sx, &sy);
    EXPECT_EQ(sx, 200);
    EXPECT_EQ(sy, 100);
}

TEST_F(WindowMapping, CameraViewsMapThroughTheInverseMatrix) {
    GameDataV2 = true;
    // Inverse view-projection of a 400 x 200 camera at the origin: room = (n + 1) / 2 × size.
    std::memset(g_inverse, 0, sizeof g_inverse);
    g_inverse[0] = 200;
    g_inverse[5] = 100;
    g_inverse[12] = 200;
    g_inverse[13] = 100;
    g_inverse[15] = 1;
    Window_CameraMatrices = [](int32_t camera, float* v, float* inverse) {
        // Camera 4 is the one camera this hook knows. For any other it returns false and leaves
        // both matrices unwritten.
        if (camera != 4) return false;
        std::memset(v, 0, 16 * sizeof(float));
        // The forward matrix undoes g_inverse: n = x / 200 - 1 and n = y / 100 - 1.
        v[0] = 1.f / 200;
        v[5] = 1.f / 100;
        v[12] = -1;
        v[13] = -1;
        v[15] = 1;
        std::memcpy(inverse, g_inverse, sizeof g_inverse);
        return true;
    };
    Window_SetViewRecord(0, -1, 4, 0, 0, 400, 200, 0, 0, 400, 200, 0);
    int32_t rx = 0, ry = 0;
    // Window x 100 of 400 is n = -0.5, and 200 * -0.5 + 200 = 100. Likewise y 50 of 200 is -0.5
    // and gives 50, so y is not flipped.
    ASSERT_TRUE(Window_WindowToRoomInView(0, 100, 50, &rx, &ry));
    EXPECT_EQ(rx, 100);
    EXPECT_EQ(ry, 50);
    int32_t sx = 0, sy = 0;
    // Room x 300 gives n = 0.5, three quarters of the way across the 400 pixel port.
    Window_RoomToScreenInView(0, 300.f, 150.f, &sx, &sy);
    EXPECT_EQ(sx, 300);
    EXPECT_EQ(sy, 150);
    // Without its camera the port-space point is the answer.
    Window_SetViewRecord(1, -1, 9, 0, 0, 400, 200, 0, 0, 400, 200, 0);
    ASSERT_TRUE(Window_WindowToRoomInView(1, 30, 40, &rx, &ry));
    EXPECT_EQ(rx, 30);
    EXPECT_EQ(ry, 40);
}

TEST_F(WindowMapping, TheHigherIndexWinsAndMissesUseTheLowestCandidate) {
    EXPECT_EQ(Window_FindViewAtPoint(10, 10), -1);  // no room
    int32_t rx = 0, ry = 0;
    Window_WindowToRoom(10, 10, &rx, &ry);
    EXPECT_EQ(rx, 10);
    Room(800, 400);
    EXPECT_EQ(Window_FindViewAtPoint(10, 10), -1);  // no candidate
    // 100 * 800 / 400 = 200 and 50 * 400 / 200 = 100.
    Window_WindowToRoom(100, 50, &rx, &ry);         // room-size proportion
    EXPECT_EQ(rx, 200);
    EXPECT_EQ(ry, 100);

    // Two views over the whole surface; 5 shows room (1000, 0), 1 shows room (0, 0).
    Window_SetViewRecord(1, -1, -1, 0, 0, 400, 200, 0, 0, 400, 200, 0);
    Window_SetViewRecord(5, -1, -1, 0, 0, 400, 200, 1000, 0, 400, 200, 0);
    Window_SetViewRecord(7, 3, -1, 0, 0, 400, 200, 5000, 0, 400, 200, 0);  // draws to a surface
    // View 7 has the highest index but is no candidate, because it draws to surface 3.
    EXPECT_EQ(Window_FindViewAtPoint(0, 0), 5);                            // left/top inclusive
    Window_WindowToRoom(0, 0, &rx, &ry);
    EXPECT_EQ(rx, 1000);
    // Right edge excluded: the point maps to 1400, outside view 5 and outside view 1.
    EXPECT_EQ(Window_FindViewAtPoint(400, 10), -1);
    Window_WindowToRoom(400, 10, &rx, &ry);
    EXPECT_EQ(rx, 400);  // through the lowest candidate, view 1

    // Hiding view 5 lets the point fall through to the next lower view that contains it.
    Window_RoomViewVisible = [](int index) { return index != 5; };
    EXPECT_EQ(Window_FindViewAtPoint(0, 0), 1);
}

TEST_F(WindowMapping, MouseDevicesAreMappedAndOthersReadZero) {
    IO_SetRawMouse(3, 100, 50);
    EXPECT_EQ(Window_GetMouseRoomX(3), 100);  // no room: the raw position
    Room(800, 400);
    EXPECT_EQ(Window_GetMouseRoomX(3), 200);
    EXPECT_EQ(Window_GetMouseRoomY(3), 100);
    IO_SetRawMouse(10, 5, 5);
    // Device 10 reads 0 although a raw position was just set for it, and so does the negative
    // index.
    EXPECT_EQ(Window_GetMouseRoomX(10), 0);
    EXPECT_EQ(Window_GetMouseRoomY(-1), 0);
    // The per-view getters and Window_GetRawMouseY read device 0.
    IO_SetRawMouse(0, 150, 60);
    Window_SetViewRecord(2, -1, -1, 100, 50, 200, 100, 1000, 2000, 400, 200, 0);
    EXPECT_EQ(Window_GetViewMouseX(2), 1100);
    EXPECT_EQ(Window_GetViewMouseY(2), 2020);
    EXPECT_EQ(Window_GetViewMouseX(6), 150);  // nothing maps: the raw position
    EXPECT_EQ(Window_GetRawMouseY(), 60);
    // Raw positions survive TearDown, so they are put back to zero for later tests.
    IO_SetRawMouse(0, 0, 0);
    IO_SetRawMouse(3, 0, 0);
}

TEST_F(WindowMapping, ColourPackings) {
    // Only the top byte is replaced; the lower 24 bits stay.
    EXPECT_EQ(Colour_WithAlpha(0x12345678u, 0x80), 0x80345678u);
    // Each channel is 127.5, which comes out as 128 (0x80).
    EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5f), 0x808080u);
    // The low byte is 255 * 0.75 = 191 (0xBF), the middle one 255 * 0.25 = 63.75, rounded to 64
    // (0x40). The top byte of the input is dropped.
    EXPECT_EQ(Colour_Merge(0xFF0000FFu, 0x00FF00, 0.25f), 0x0040BFu);
}

}  // namespace
