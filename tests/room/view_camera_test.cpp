// Cameras wired into the layers below them, on a real 640 x 480 window under Xvfb: the surface
// target stack saving and restoring the active camera in layer mode, the page tiler's camera check
// and the window's view-to-room mapping through a camera.
#include "room/view_camera.h"
#include "room/room_install.h"

#include <gtest/gtest.h>

#include "camera_test_support.h"
#include "core/path_text.h"
#include "draw/draw_state.h"
#include "gfx/gl_backend.h"
#include "gfx/graphics_view.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/hooks.h"
#include "gfx/matrix.h"
#include "gfx/render_target.h"
#include "gfx/surface.h"
#include "gfx/texture_draw.h"
#include "gfx/vertex_batch.h"
#include "room/window_mapping.h"

namespace {

using camera_test::Same;

// Red sits in the lowest byte. Marker ORs full alpha on top of it, and the pixel checks mask with
// 0xFFFFFF so that alpha takes no part in the comparison.
constexpr uint32_t kRed = 0x0000FFu;

// Gives each test two cameras: a default one, registered with the room code, and a view camera
// placed at room (100, 50). No camera is made active here, so a test that needs one activates it
// itself.
class ViewCameraTest : public camera_test::CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        TESSEL_REQUIRE_DISPLAY();
        ASSERT_TRUE(tessel_test::KeepGLDriverLoaded());
        CreateDesktopWindow(640, 480);
        Graphics_ResetBatch();
        ASSERT_TRUE(GR_D3D_Init(nullptr, 640, 480, 0));
        // Fills the hook pointers that the surface stack, the tiler and the window call through.
        // Without it those layers would not reach the cameras at all.
        Room_InstallHooks();
        // Turns layer mode on. The pushes in these tests switch to the default camera only while
        // this flag is set.
        GameDataV2 = true;
        CCamera* fallback = CCameraManager::CreateCamera();
        Room_SetDefaultCameraID(fallback->GetID());
        defaultCamera_ = fallback;
        viewCamera_ = CCameraManager::CreateCamera();
        viewCamera_->SetViewX(100), viewCamera_->SetViewY(50);
        // The view is as large as the window, so one room unit covers one pixel and a pixel is
        // simply the room position minus (100, 50).
        viewCamera_->SetViewWidth(640), viewCamera_->SetViewHeight(480);
        viewCamera_->RebuildAtViewCentre();
    }
    void TearDown() override {
        GameDataV2 = false;
        // Stubs go in before the stack is unwound, so the pops below no longer save or restore
        // cameras. The hooks are globals and would otherwise stay installed for later tests.
        Surface_SaveActiveCamera = [](SurfaceCameraState*) { return false; };
        Surface_RestoreActiveCamera = [](const SurfaceCameraState&) { return false; };
        Surface_SetupDefaultCamera = [](float, float, float, float, float) { return false; };
        TiledDraw_ActiveCamera = [](bool*) { return false; };
        Window_CameraMatrices = nullptr;
        // TearDown also runs when SetUp stopped early, for instance without a display, and then
        // there is no graphics state to release.
        if (Window_GetDisplay()) {
            while (Surface_StackDepth() > 0) Surface_PopTarget();
            // Surfaces are freed only once the loop above has emptied the target stack, so none is
            // still bound as a target.
            Surface_FreeAll();
            Graphics_ResetBatch();
            while (RenderTarget_Depth() > 0) RenderTarget_Pop();
            Graphics_Shutdown();
            Graphics_ShutdownBackEnd();
            Window_Destroy();
        }
        CameraTest::TearDown();
    }

    static void ExpectViewArea(float x, float y, float width, float height) {
        EXPECT_NEAR(g_ViewArea.x, x, 0.01f);
        EXPECT_NEAR(g_ViewArea.y, y, 0.01f);
        EXPECT_NEAR(g_ViewArea.width, width, 0.01f);
        EXPECT_NEAR(g_ViewArea.height, height, 0.01f);
    }

    // A red square of room units around (x, y), drawn at once.
    static void Marker(float x, float y) {
        // Two triangles of three vertices at 24 bytes each. Around (115, 65) they span x 112 to
        // 118 and y 62 to 68.
        auto* v =
            static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, WhiteTexture(), 24, 6));
        const uint32_t c = 0xFF000000u | kRed;
        const float x1 = x - 3, y1 = y - 3, x2 = x + 3, y2 = y + 3;
        v[0] = {0, 0, c, x1, y1, 0};
        v[1] = {1, 0, c, x2, y1, 0};
        v[2] = {1, 1, c, x2, y2, 0};
        v[3] = {1, 1, c, x2, y2, 0};
        v[4] = {0, 1, c, x1, y2, 0};
        v[5] = {0, 0, c, x1, y1, 0};
        // Submits the vertices now, so that a pixel read straight afterwards sees them.
        Graphics_FlushBatch();
    }

    CCamera* defaultCamera_ = nullptr;
    // Owned by CCameraManager, which also destroys it. A test that destroys it early must clear
    // this pointer.
    CCamera* viewCamera_ = nullptr;
};

TEST_F(ViewCameraTest, TheSurfaceStackSavesAndRestoresTheActiveCameraInLayerMode) {
    CCameraManager::SetActiveCamera(viewCamera_->GetID());
    viewCamera_->Apply();
    // Copies, not references, so the comparison after the pops is against the state from before
    // the pushes.
    const Matrix4x4 view = viewCamera_->GetViewMat(), projection = viewCamera_->GetProjMat();
    const int32_t outer = Surface_Create(64, 32, -1), inner = Surface_Create(16, 16, -1);

    ASSERT_TRUE(Surface_PushTarget(0, outer));
    EXPECT_EQ(CCameraManager::GetActiveCamera(), defaultCamera_) << "the target is seen whole";
    EXPECT_EQ(defaultCamera_->GetViewWidth(), 64);
    EXPECT_EQ(defaultCamera_->GetViewHeight(), 32);
    ExpectViewArea(0, 0, 64, 32);

    ASSERT_TRUE(Surface_PushTarget(0, inner));
    ExpectViewArea(0, 0, 16, 16);
    // The default camera serves both levels, so restoring which camera is active is not enough:
    // its 64 x 32 setup has to come back after the 16 x 16 one.
    ASSERT_TRUE(Surface_PopTarget());
    EXPECT_EQ(CCameraManager::GetActiveCamera(), defaultCamera_);
    ExpectViewArea(0, 0, 64, 32);

    ASSERT_TRUE(Surface_PopTarget());
    EXPECT_EQ(CCameraManager::GetActiveCamera(), viewCamera_);
    EXPECT_TRUE(Same(viewCamera_->GetViewMat(), view));
    EXPECT_TRUE(Same(viewCamera_->GetProjMat(), projection));
    EXPECT_EQ(viewCamera_->GetViewX(), 100);
    ExpectViewArea(100, 50, 640, 480);
    Matrix4x4 sent;
    Graphics_GetMatrix(kMatrixProjection, &sent);
    EXPECT_TRUE(Same(sent, viewCamera_->GetTargetProjMat())) << "flipped again for the window";

    // Drawing goes on through the view camera: room (115, 65) is window pixel (15, 15).
    Graphics_Clear(0xFF000000u, 0, 1, 1.0f);
    Marker(115, 65);
    EXPECT_EQ(Graphics_GetPixel(15, 15) & 0xFFFFFFu, kRed);
    // Fifteen pixels right of the marker's centre, well outside its half width of 3, so the clear
    // colour must remain.
    EXPECT_EQ(Graphics_GetPixel(30, 15) & 0xFFFFFFu, 0u);
}

TEST_F(ViewCameraTest, WhatThePushFoundIsWhatThePopLeaves) {
    const int32_t s = Surface_Create(64, 32, -1);
    struct Case {
        const char* what;
        bool layerMode;
        bool viewCameraActive;
        bool destroyWhilePushed;
        bool noDefaultCamera;
    };
    // Every row runs on the same fixture and the same surface, so each must leave the stack empty
    // for the next.
    const Case cases[] = {
        {"layer mode, no camera active", true, false, false, false},
        {"layer mode without a default camera", true, false, false, true},
        {"without layers", false, true, false, false},
        // Last: the view camera is gone afterwards.
        {"layer mode, the camera destroyed while pushed", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameDataV2 = c.layerMode;
        // An id of -1 stands for no camera, both here and in the call below.
        Room_SetDefaultCameraID(c.noDefaultCamera ? -1 : defaultCamera_->GetID());
        CCameraManager::SetActiveCamera(c.viewCameraActive ? viewCamera_->GetID() : -1);
        CCamera* const before = CCameraManager::GetActiveCamera();
        // An area that matches neither the 64 x 32 target nor the view camera's own 640 x 480, so
        // the check after the pop can only succeed if this very area was saved.
        Graphics_SetViewArea(5, 6, 100, 80, 0);

        ASSERT_TRUE(Surface_PushTarget(0, s));
        ExpectViewArea(0, 0, 64, 32);
        // The push swaps cameras only with layer mode on and a default camera to swap to.
        // Otherwise the active camera stays, even though the view area still changes to the
        // target's.
        EXPECT_EQ(CCameraManager::GetActiveCamera(),
                  c.layerMode && !c.noDefaultCamera ? defaultCamera_ : before);
        if (c.destroyWhilePushed) {
            CCameraManager::DestroyCamera(viewCamera_->GetID());
            viewCamera_ = nullptr;
        }
        ASSERT_TRUE(Surface_PopTarget());
        // True only for the last row. The saved camera no longer exists, so the pop must leave
        // none active and fall back to the saved view area. Here `before` points at a destroyed
        // camera and is not compared.
        if (c.layerMode && c.viewCameraActive) {
            EXPECT_EQ(CCameraManager::GetActiveCamera(), nullptr);
            ExpectViewArea(5, 6, 100, 80);
        } else {
            EXPECT_EQ(CCameraManager::GetActiveCamera(), before);
            ExpectViewArea(5, 6, 100, 80);
        }
    }
}

TEST_F(ViewCameraTest, ThePageTilerSeesTheActiveCamerasProjection) {
    ASSERT_NE(TiledDraw_ActiveCamera, nullptr);
    bool orthographic = false;
    EXPECT_FALSE(TiledDraw_ActiveCamera(&orthographic)) << "no camera active";

    CCameraManager::SetActiveCamera(viewCamera_->GetID());
    // The return value tells whether a camera is active, and the out parameter tells which kind of
    // projection it has.
    ASSERT_TRUE(TiledDraw_ActiveCamera(&orthographic));
    EXPECT_TRUE(orthographic);

    Matrix4x4 perspective;
    // The ratio 1 to 0.75 is that of 640 x 480, and the negative height flips the y axis.
    Matrix_BuildPerspective(perspective, 1, -0.75f, 1, 32000);
    viewCamera_->SetProjMat(perspective);
    ASSERT_TRUE(TiledDraw_ActiveCamera(&orthographic));
    EXPECT_FALSE(orthographic);
}

TEST_F(ViewCameraTest, TheWindowMapsPointsThroughTheViewsCamera) {
    ASSERT_NE(Window_CameraMatrices, nullptr);
    float forward[16], inverse[16];
    EXPECT_FALSE(Window_CameraMatrices(99, forward, inverse));

    // A stale camera is rebuilt before its matrices are read.
    viewCamera_->SetViewX(200);
    viewCamera_->MarkViewDirty();
    ASSERT_TRUE(Window_CameraMatrices(viewCamera_->GetID(), forward, inverse));
    // Reading false after the call shows that the rebuild took place inside it.
    EXPECT_FALSE(viewCamera_->IsViewBased());
    const Matrix4x4 expected = viewCamera_->GetInvViewProjMat();
    // The flat array is laid out row by row: k = 6 is m[1][2].
    for (int k = 0; k < 16; ++k) EXPECT_EQ(inverse[k], expected.m[k / 4][k % 4]) << k;

    Window_InitViews();
    g_ApplicationWidth = 640;
    g_ApplicationHeight = 480;
    // The port is the whole window and the view starts at (200, 50), in step with the moved
    // camera. Room (215, 65) therefore lands on (215 - 200, 65 - 50) = (15, 15).
    Window_SetViewRecord(0, -1, viewCamera_->GetID(), 0, 0, 640, 480, 200, 50, 640, 480, 0);
    int32_t sx = 0, sy = 0;
    Window_RoomToScreenInView(0, 215, 65, &sx, &sy);
    EXPECT_EQ(sx, 15);
    EXPECT_EQ(sy, 15);
    int32_t rx = 0, ry = 0;
    // The way back must give the starting point exactly, since the results are whole numbers and
    // rounding could lose a unit.
    ASSERT_TRUE(Window_WindowToRoomInView(0, 15, 15, &rx, &ry));
    EXPECT_EQ(rx, 215);
    EXPECT_EQ(ry, 65);
    // Clears the record, which holds the id of a camera that does not outlive this test.
    Window_InitViews();
}

}  // namespace
