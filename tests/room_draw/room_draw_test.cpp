// One frame's drawing on a real 320 x 240 window: the application surface, the order of the draw
// events and clears, views with their ports and surfaces, the copy into the window, the GUI
// projection and the cursor.
#include <gtest/gtest.h>

#include <cstring>

#include "core/runtime_error.h"
#include "draw/draw_state.h"
#include "gfx/bitmap.h"
#include "gfx/gpu_state.h"
#include "input/io_state.h"
#include "room_draw_fixture.h"

namespace {

using namespace room_draw_test;

// A filled rectangle in the current view, drawn at once.
void Quad(float x1, float y1, float x2, float y2, uint32_t colour) {
    // Two triangles, v[0] to v[2] and v[3] to v[5], share the diagonal from (x1, y1) to (x2, y2),
    // so those two corners occur twice. 24 is the size of a vertex in bytes and 6 the number
    // reserved.
    auto* v =
        static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, WhiteTexture(), 24, 6));
    const uint32_t c = 0xFF000000u | colour;
    v[0] = {0, 0, c, x1, y1, 0};
    v[1] = {1, 0, c, x2, y1, 0};
    v[2] = {1, 1, c, x2, y2, 0};
    v[3] = {1, 1, c, x2, y2, 0};
    v[4] = {0, 1, c, x1, y2, 0};
    v[5] = {0, 0, c, x1, y1, 0};
    // The flush draws the rectangle under the view in force at the call. The GUI test relies on
    // this, as it changes the GUI size between two rectangles.
    Graphics_FlushBatch();
}

// Reads one pixel of a surface, without its alpha. If there is no bitmap the result is 0xDEAD,
// which is none of the colours the tests compare with, so the expectation fails instead of a null
// pointer being read.
uint32_t SurfacePixel(int32_t surface, int x, int y) {
    auto bitmap = Surface_GetBitmap(surface, x, y, 1, 1);
    if (!bitmap) return 0xDEAD;
    uint8_t* row = nullptr;
    bitmap->Lock(0, &row, nullptr);
    uint32_t p = 0;
    std::memcpy(&p, row, 4);
    return p & 0xFFFFFFu;
}

class DrawRoomTest : public RoomDrawTest {
protected:
    void SetUp() override {
        RoomDrawTest::SetUp();
        GameDataV2 = false;  // a room without layers draws through the view area
    }
};

TEST_F(DrawRoomTest, AFrameRunsItsEventsInOrderAndShowsTheRoomThroughTheApplicationSurface) {
    // The subtypes are not in numeric order: 76 and 77 are Pre-Draw and Post-Draw, and 64 is a GUI
    // event. One object handles all eight, so the log gives the sequence of the whole frame.
    LoadObjects({{76, 72, 0, 73, 77, 74, 64, 75}});
    room_.CreateInstance(0, 0, 0);
    DrawRoom();
    EXPECT_EQ(Joined(), "a76 a72 a0 a73 a77 a74 a64 a75")
        << "without layers the Draw event is the legacy pass's";
    ASSERT_TRUE(Surface_Exists(g_ApplicationSurface));
    EXPECT_EQ(Surface_GetWidth(g_ApplicationSurface), kWidth);
    EXPECT_EQ(Window_GetRenderWidth(), kWidth);
    EXPECT_EQ(Pixel(10, 10), kRed) << "the room colour, copied into the window";
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), kRed);
    EXPECT_EQ(View_CurrentIndex, 0);
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_FALSE(g_DrawingGUI);
}

TEST_F(DrawRoomTest, TheWindowIsClearedOnceBeforeTheFirstPreDrawHandlerOrElseBeforePostDraw) {
    struct Case {
        const char* what;
        bool preDrawHandler;
        const char* expected;
    };
    // Pre-Draw reads the window, then paints it blue; Post-Draw reads it again.
    const Case cases[] = {
        {"with a Pre-Draw handler", true, "a76 pre:green a77 post:blue"},
        {"without one the clear waits for the surface to be popped", false, "a77 post:green"},
    };
    // The room colour is switched off so that it cannot be mistaken for the window clear. Green is
    // the colour of that clear; blue marks what was in the window before it.
    room_.m_showColour = false;
    room_.m_clearDisplayBuffer = true;
    g_GameOptions.windowColour = 0x00FF00;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object_FreeAll();
        LoadObjects({c.preDrawHandler ? std::vector<int>{76, 77} : std::vector<int>{77}});
        CInstance* instance = room_.CreateInstance(0, 0, 0);
        Log().clear();
        EventAction() = [](CInstance*, int subtype) {
            const uint32_t p = Pixel(5, 5);
            const char* name = p == kGreen ? "green" : p == kBlue ? "blue" : "other";
            Log().push_back(std::string(subtype == 76 ? "pre:" : "post:") + name);
            // If this blue is still there at Post-Draw, no second clear came in between; green
            // would mean that one did.
            if (subtype == 76) Graphics_Clear(0xFF000000u | kBlue, 0, 1, 1.0f);
        };
        // The window starts blue, so green at the first probe has to come from a clear within this
        // frame.
        Graphics_Clear(0xFF000000u | kBlue, 0, 1, 1.0f);
        DrawRoom();
        EXPECT_EQ(Joined(), c.expected);
        // The instance has to go before the next pass frees the objects it was made from.
        room_.RemoveInstance(instance, true);
    }
}

TEST_F(DrawRoomTest, EachVisibleViewDrawsIntoItsPortScaledToTheApplicationSurface) {
    LoadObjects({{72}});
    room_.CreateInstance(0, 0, 0);
    room_.m_viewsEnabled = true;
    for (int i : {0, 1}) {
        RoomView& view = *room_.m_views[i];
        view.visible = true;
        view.viewWidth = 160, view.viewHeight = 240;
        // Side by side the two ports span 160 x 120 and the application surface is 320 x 240,
        // hence a scale of 2. Port 0 then covers x from 0 to 159 and port 1 from 160 to 319, both
        // over the full height.
        view.portX = 80 * i, view.portWidth = 80, view.portHeight = 120;
    }
    EventAction() = [](CInstance*, int) {
        // The clear is confined to the current port: view 1's blue leaves view 0's green alone,
        // which is what the probes on both sides of x = 160 check.
        Graphics_Clear(0xFF000000u | (View_CurrentIndex == 0 ? kGreen : kBlue), 0, 1, 1.0f);
    };
    DrawRoom();
    EXPECT_FLOAT_EQ(g_PortScaleX, 2.0f) << "kept for the next step's mouse mapping";
    EXPECT_EQ(Pixel(5, 5), kGreen);
    EXPECT_EQ(Pixel(159, 239), kGreen);
    EXPECT_EQ(Pixel(160, 5), kBlue);
    EXPECT_EQ(Pixel(319, 239), kBlue);
    int x = 0, y = 0, w = 0, h = 0;
    Graphics_GetViewport(&x, &y, &w, &h);
    EXPECT_EQ(w, kWidth) << "the frame ends with the whole window";
}

TEST_F(DrawRoomTest, AViewWithItsOwnSurfaceDrawsIntoItAndAStaleSurfaceIdDrawsIntoThePort) {
    LoadObjects({{72}});
    room_.CreateInstance(0, 0, 0);
    room_.m_viewsEnabled = true;
    const int32_t own = Surface_Create(32, 16, -1);
    for (int i : {0, 1}) {
        RoomView& view = *room_.m_views[i];
        view.visible = true;
        view.portX = 160 * i, view.portWidth = 160, view.portHeight = 240;
    }
    room_.m_views[0]->surfaceId = own;
    room_.m_views[1]->surfaceId = 4242;  // names no surface
    room_.m_clearViewBackground = true;
    g_GameOptions.windowColour = 0x00FF00;
    int viewport[2][4] = {};
    // EventAction is a plain function pointer, so the lambda cannot capture anything. It reaches
    // the local array through this static pointer, which is set anew before the frame.
    static int(*seen)[4] = nullptr;
    seen = viewport;
    EventAction() = [](CInstance*, int) {
        int* v = seen[View_CurrentIndex];
        Graphics_GetViewport(&v[0], &v[1], &v[2], &v[3]);
        Graphics_Clear(0xFF000000u | kBlue, 0, 1, 1.0f);
    };
    DrawRoom();
    // (31, 15) is the last pixel of the 32 x 16 surface, so the clear filled all of it; the
    // viewport was the surface's size and not the 160 x 240 of the port.
    EXPECT_EQ(SurfacePixel(own, 31, 15), kBlue);
    EXPECT_EQ(viewport[0][2], 32);
    EXPECT_EQ(viewport[0][3], 16);
    EXPECT_EQ(viewport[1][0], 160);
    EXPECT_EQ(viewport[1][2], 160);
    EXPECT_EQ(Pixel(10, 10), kGreen) << "view 0's port keeps the view background";
    EXPECT_EQ(Pixel(200, 10), kBlue);
    EXPECT_EQ(Surface_StackDepth(), 0);
}

TEST_F(DrawRoomTest, ASurfaceLeftSetAfterPostDrawIsAnErrorAndTheFrameStopsThere) {
    LoadObjects({{77, 64}});
    room_.CreateInstance(0, 0, 0);
    static int32_t left = -1;
    left = Surface_Create(8, 8, -1);
    EventAction() = [](CInstance*, int subtype) {
        // This push has no matching pop. The frame notices once Post-Draw is over and throws, so
        // the GUI event, subtype 64, is not reached although the object handles it.
        if (subtype == 77) Surface_PushTarget(0, left);
    };
    std::string message;
    try {
        DrawRoom();
    } catch (const HbTSKException& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    EXPECT_EQ(Joined(), "a77") << "no GUI events that frame";
    EXPECT_FALSE(g_DrawingGUI);
    EXPECT_FLOAT_EQ(g_PortScaleX, 1.0f);
    Surface_PopTarget();
}

TEST_F(DrawRoomTest, TheApplicationSurfaceFollowsItsFlagsAndAPendingResize) {
    DrawRoom();
    const int32_t first = g_ApplicationSurface;
    ASSERT_TRUE(Surface_Exists(first));

    ApplicationSurface_RequestResize(100, 50);
    EXPECT_EQ(Surface_GetWidth(first), kWidth) << "applied at the next frame";
    DrawRoom();
    EXPECT_EQ(g_ApplicationSurface, first);
    EXPECT_EQ(Surface_GetWidth(first), 100);
    EXPECT_EQ(Surface_GetHeight(first), 50);
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), kRed) << "stretched over the window";

    ApplicationSurface_SetEnabled(false);
    // With a black window colour, red in the window has to come from the room's drawing and not
    // from the window clear.
    g_GameOptions.windowColour = 0;
    DrawRoom();
    EXPECT_EQ(g_ApplicationSurface, kNoApplicationSurface);
    EXPECT_FALSE(Surface_Exists(first));
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), kRed) << "the room is drawn straight into the window";
    EXPECT_EQ(g_ApplicationWidth, kWidth);

    // No new resize is requested: the 100 x 50 is remembered even though g_ApplicationWidth went
    // back to 320 while the surface was off.
    ApplicationSurface_SetEnabled(true);
    DrawRoom();
    ASSERT_TRUE(Surface_Exists(g_ApplicationSurface));
    EXPECT_EQ(Surface_GetWidth(g_ApplicationSurface), 100) << "back at the size it had";
    EXPECT_EQ(Surface_GetHeight(g_ApplicationSurface), 50);
}

TEST_F(DrawRoomTest, KeepingTheAspectRatioLetterboxesTheCopy) {
    struct Case {
        const char* what;
        int surfaceW, surfaceH;
        int inside[2], bar[2];
    };
    // The smaller of the two ratios scales the copy. For 100 x 100 they are 3.2 and 2.4, giving
    // 240 x 240 with bars 40 wide: x = 60 is inside, x = 20 in a bar. For 320 x 120 they are 1 and
    // 2, so the size stays and the bars are 60 high: y = 100 is inside, y = 40 in a bar.
    const Case cases[] = {
        {"square surface: bars left and right", 100, 100, {60, 120}, {20, 120}},
        {"wide surface: bars above and below", 320, 120, {160, 100}, {160, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t s = Surface_Create(c.surfaceW, c.surfaceH, -1);
        g_ApplicationSurface = s;
        g_ApplicationWidth = c.surfaceW, g_ApplicationHeight = c.surfaceH;
        ASSERT_TRUE(Surface_PushTarget(0, s));
        Graphics_Clear(0xFF000000u | kRed, 0, 1, 1.0f);
        Surface_PopTarget();
        // The copy leaves the bars unpainted, so this blue shows through there.
        Graphics_Clear(0xFF000000u | kBlue, 0, 1, 1.0f);
        GPUState::SetRenderState(kRenderBlendEnable, 1);
        EXPECT_TRUE(Room_DrawApplicationSurface(s, 0, 0, kWidth, kHeight, true, true));
        EXPECT_EQ(Pixel(c.inside[0], c.inside[1]), kRed);
        EXPECT_EQ(Pixel(c.bar[0], c.bar[1]), kBlue);
        EXPECT_EQ(GPUState::GetAppliedRenderState(kRenderBlendEnable), 1u) << "states come back";
        Surface_Free(s, true);
    }
    // Nothing to copy: no texture, or no size.
    EXPECT_FALSE(Room_DrawApplicationSurface(g_ApplicationSurface, 0, 0, kWidth, kHeight, true, true));
    // The check above passed the id of the surface freed in the loop's last pass. This surface
    // does exist, so the width of 0 set below is what makes the copy refuse.
    const int32_t empty = Surface_Create(8, 8, -1);
    g_ApplicationSurface = empty;
    g_ApplicationWidth = 0;
    EXPECT_FALSE(Room_DrawApplicationSurface(empty, 0, 0, kWidth, kHeight, true, true));
}

TEST_F(DrawRoomTest, TheGuiEventsDrawInGuiCoordinatesAndASizeSetInsideTakesEffectAtOnce) {
    LoadObjects({{64}});
    room_.CreateInstance(0, 0, 0);
    // A GUI of 160 x 120 over a 320 x 240 window is scaled by 2. Once the handler unsets the size,
    // the GUI follows the application surface and the scale is 1.
    g_GuiSettings.width = 160;
    g_GuiSettings.height = 120;
    static ViewBounds bounds;
    EventAction() = [](CInstance*, int) {
        bounds = g_ViewAreaBounds;
        Quad(10, 10, 20, 20, kGreen);  // window (20, 20)-(40, 40)
        Display_SetGuiSize(-1, -1);
        Quad(100, 100, 110, 110, kBlue);  // window pixels now
    };
    DrawRoom();
    EXPECT_FLOAT_EQ(bounds.left, 0);
    EXPECT_FLOAT_EQ(bounds.right, 160);
    EXPECT_FLOAT_EQ(bounds.bottom, 120);
    EXPECT_EQ(Pixel(30, 30), kGreen);
    // (15, 15) would be green if the first rectangle had not been scaled by 2, and (205, 205)
    // would be blue if the second still had been.
    EXPECT_EQ(Pixel(15, 15), kRed);
    EXPECT_EQ(Pixel(105, 105), kBlue);
    EXPECT_EQ(Pixel(205, 205), kRed);
}

TEST_F(DrawRoomTest, TheGuiViewScalesOffsetsAndInvertsAsItsSettingsSay) {
    // The test works on the size globals alone and draws nothing. They no longer match the real
    // window from here on, so the old values are kept for the end.
    const int32_t saved[] = {g_ClientWidth, g_ClientHeight, DeviceWidth, DeviceHeight};
    g_ClientWidth = DeviceWidth = 1280;
    g_ClientHeight = DeviceHeight = 720;
    g_ApplicationSurface = 1;
    g_ApplicationWidth = 1280, g_ApplicationHeight = 720;
    struct Case {
        const char* what;
        GuiSettings settings;
        float scaleX, scaleY, offsetX, offsetY;
        float windowX, windowY, guiX, guiY;  // a window point and where it lands in the GUI
    };
    // Scale is surface over GUI size, 1280 / 640 = 2, or the given scale when maximised. Offsets
    // start at minus half the surface, and given ones are added: -640 + 100 = -540 and -360 + 40 =
    // -320. The way back undoes both: window (300, 100) becomes (300 - 100) / 2 = 100 and (100 -
    // 40) / 2 = 30. With a scale of 0 the coordinate passes through undivided, so 5 stays 5.
    const Case cases[] = {
        {"640 x 360 GUI",
         {640, 360, false, 1, 1, kGuiOffsetNotGiven, kGuiOffsetNotGiven},
         2,
         2,
         -640,
         -360,
         640,
         360,
         320,
         180},
        {"an unset size follows the surface",
         {-1, -1, false, 1, 1, kGuiOffsetNotGiven, kGuiOffsetNotGiven},
         1,
         1,
         -640,
         -360,
         100,
         50,
         100,
         50},
        {"a size of 0 counts as unset",
         {0, 0, false, 1, 1, kGuiOffsetNotGiven, kGuiOffsetNotGiven},
         1,
         1,
         -640,
         -360,
         100,
         50,
         100,
         50},
        {"maximised, offsets not given",
         {-1, -1, true, 3, 2, kGuiOffsetNotGiven, kGuiOffsetNotGiven},
         3,
         2,
         -640,
         -360,
         300,
         100,
         100,
         50},
        {"maximised with offsets", {-1, -1, true, 2, 2, 100, 40}, 2, 2, -540, -320, 300, 100, 100, 30},
        {"a maximise scale of 0 divides nothing",
         {-1, -1, true, 0, 2, kGuiOffsetNotGiven, kGuiOffsetNotGiven},
         0,
         2,
         -640,
         -360,
         5,
         100,
         5,
         50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_GuiSettings = c.settings;
        const GuiView gui = Room_ComputeGuiView();
        EXPECT_FLOAT_EQ(gui.scaleX, c.scaleX);
        EXPECT_FLOAT_EQ(gui.scaleY, c.scaleY);
        EXPECT_FLOAT_EQ(gui.offsetX, c.offsetX);
        EXPECT_FLOAT_EQ(gui.offsetY, c.offsetY);
        // Points are row vectors here: the translation is in row 3, and each result sums down a
        // column of the matrix.
        const auto& m = gui.inverse.m;
        EXPECT_FLOAT_EQ(c.windowX * m[0][0] + c.windowY * m[1][0] + m[3][0], c.guiX);
        EXPECT_FLOAT_EQ(c.windowX * m[0][1] + c.windowY * m[1][1] + m[3][1], c.guiY);
    }
    g_GuiSettings = GuiSettings{640, 360};
    Room_ApplyGuiView();
    EXPECT_FLOAT_EQ(g_ViewAreaBounds.left, 0);
    EXPECT_FLOAT_EQ(g_ViewAreaBounds.top, 0);
    EXPECT_FLOAT_EQ(g_ViewAreaBounds.right, 640);
    EXPECT_FLOAT_EQ(g_ViewAreaBounds.bottom, 360);
    // The id 1 was never created by this test and the sizes were invented, so both are put back
    // before TearDown works with the real window. The checks above are EXPECTs, so a failed one
    // still gets here.
    g_ApplicationSurface = kNoApplicationSurface;
    g_ClientWidth = saved[0], g_ClientHeight = saved[1], DeviceWidth = saved[2], DeviceHeight = saved[3];
}

TEST_F(DrawRoomTest, TheCursorSpriteIsDrawnAtTheMouseInWindowPixelsWithoutCulling) {
    FrameSprite cursor;
    g_RunState.cursorSprite = cursor.index;
    // A GUI a quarter of the window: its bounds end well left of and above the mouse, so only a
    // draw without culling shows the cursor there.
    g_GuiSettings.width = kWidth / 2;
    g_GuiSettings.height = kHeight / 2;
    IO_SetRawMouse(0, 250, 200);
    g_CursorFrame = 5;
    // The frame counter wraps at the sprite's four frames and moves on by one per drawn frame: 5 %
    // 4 = 1, then 6 % 4 = 2. Drawing comes before the step, or the first pass would show frame 2.
    for (int frame : {1, 2}) {  // frames 5 and 6 of four
        SCOPED_TRACE(frame);
        DrawRoom();
        Graphics_FlushBatch();
        EXPECT_EQ(FrameAt(250, 200), frame);
        // The 8 x 8 sprite covers x from 250 to 257 and y from 200 to 207; the three probes after
        // this one lie one pixel outside it.
        EXPECT_EQ(FrameAt(257, 207), frame);
        EXPECT_EQ(FrameAt(249, 200), -1);
        EXPECT_EQ(FrameAt(250, 199), -1);
        EXPECT_EQ(FrameAt(258, 207), -1);
    }
    EXPECT_EQ(Graphics_CullingOff, 0);
    // The cursor's view is the last one set.
    Matrix4x4 view;
    Graphics_GetMatrix(kMatrixView, &view);
    // The offsets are minus half the window, -160 and -120, and the scale is 1, so the cursor is
    // placed in window pixels whatever the GUI size.
    EXPECT_FLOAT_EQ(view.m[3][0], -kWidth * 0.5f);
    EXPECT_FLOAT_EQ(view.m[3][1], -kHeight * 0.5f);
    EXPECT_FLOAT_EQ(view.m[3][2], 16000);
    EXPECT_FLOAT_EQ(view.m[0][0], 1);
}

}  // namespace
