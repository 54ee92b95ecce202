// The graphics core on a real 640 x 480 game window under Xvfb: start-up, the frame bracket, the
// reset, the screen size, the viewport, the view area with its projection and the cull bounds, the
// drawing depth and the white texture, with pixels read back from the window.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros would break its headers.
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <cmath>
#include <limits>

#include "core/game_state.h"
#include "core/hooks.h"
#include "core/path_text.h"
#include "draw/draw_state.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/render_target.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace {

// Red sits in the low byte, as in GL_RGBA bytes read into a little-endian word. Alpha is left out
// to match Pixel, so drawing code adds 0xFF000000 itself.
constexpr uint32_t kRed = 0x0000FFu;

// The window's back buffer may hold no alpha: compare colours only.
uint32_t Pixel(int x, int y) {
    return Graphics_GetPixel(x, y) & 0xFFFFFFu;
}

// Opens a window for each test but does not start the graphics core; a test calls Start, or
// GR_D3D_Init directly, when it needs one.
class GraphicsCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        TESSEL_REQUIRE_DISPLAY();
        ASSERT_TRUE(tessel_test::KeepGLDriverLoaded());
        CreateDesktopWindow(640, 480);
        Graphics_ResetBatch();
    }

    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp was skipped or failed, so there may be no
        // display and nothing to undo.
        if (!Window_GetDisplay()) return;
        // A failed ASSERT can leave vertices pending or a render target pushed, so both are
        // dropped first. The core and the back end follow, and the window goes last because the
        // earlier steps still work on it.
        Graphics_ResetBatch();
        while (RenderTarget_Depth() > 0) RenderTarget_Pop();
        Graphics_Shutdown();
        Graphics_ShutdownBackEnd();
        Window_Destroy();
        // This global outlives the test, and the reset test sets it.
        GameDataV2 = false;
    }

    // A failed ASSERT returns from this helper only; the calling test is marked as failed but
    // carries on.
    static void Start() { ASSERT_TRUE(GR_D3D_Init(nullptr, 640, 480, 0)); }

    // A rectangle in room coordinates on the white texture, drawn at once.
    static void DrawRoomQuad(float x1, float y1, float x2, float y2, uint32_t colour) {
        // Reserves six vertices of 24 bytes: texture coordinates, colour, then position, six
        // four-byte fields each. The two triangles share the diagonal from (x1, y1) to (x2, y2).
        auto* v =
            static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, WhiteTexture(), 24, 6));
        const float z = g_GraphicsDepth;
        v[0] = {0, 0, colour, x1, y1, z};
        v[1] = {1, 0, colour, x2, y1, z};
        v[2] = {1, 1, colour, x2, y2, z};
        v[3] = {1, 1, colour, x2, y2, z};
        v[4] = {0, 1, colour, x1, y2, z};
        v[5] = {0, 0, colour, x1, y1, z};
        // Without the flush the quad would still be waiting in the batch when a test reads pixels
        // back.
        Graphics_FlushBatch();
    }

    static Matrix4x4 Get(MatrixType type) {
        Matrix4x4 m;
        Graphics_GetMatrix(type, &m);
        return m;
    }

    // With the default tolerance of 0 EXPECT_NEAR demands exact equality, which suits the cull
    // bounds because they are whole numbers.
    static void ExpectBounds(const ViewBounds& b, float l, float t, float r, float bottom,
                             float tolerance = 0) {
        EXPECT_NEAR(b.left, l, tolerance);
        EXPECT_NEAR(b.top, t, tolerance);
        EXPECT_NEAR(b.right, r, tolerance);
        EXPECT_NEAR(b.bottom, bottom, tolerance);
    }
};

TEST_F(GraphicsCoreTest, NothingRunsBeforeStartUp) {
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
    Graphics_SetViewport(1, 2, 3, 4);
    // Seeding with -1 shows that the getter really writes 0 and does not just leave its arguments
    // alone.
    int x = -1, y = -1, w = -1, h = -1;
    Graphics_GetViewport(&x, &y, &w, &h);
    EXPECT_EQ(w, 0) << "no viewport is recorded before start-up";
    EXPECT_EQ(Pixel(0, 0), 0u);
}

TEST_F(GraphicsCoreTest, StartUpSetsTheWholeWindowUp) {
    Start();
    int w = 0, h = 0;
    Graphics_GetScreenSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    int vx = -1, vy = -1, vw = 0, vh = 0;
    Graphics_GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vy, 0);
    EXPECT_EQ(vw, 640);
    EXPECT_EQ(vh, 480);
    EXPECT_EQ(g_ViewArea.width, 640);
    EXPECT_EQ(g_ViewArea.height, 480);
    // The bounds are the view area widened by 0.999 on each side: 0 - 0.999 and 640 + 0.999.
    ExpectBounds(g_ViewAreaBounds, -0.999f, -0.999f, 640.999f, 480.999f, 1e-4f);
    // The vertical scale is 2 / 480, or 1 / 240. It is negative because room y grows downwards
    // while clip space y grows upwards.
    EXPECT_FLOAT_EQ(Get(kMatrixProjection).m[1][1], -1.0f / 240);
    const Matrix4x4 world = Get(kMatrixWorld);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(world.m[r][c], r == c ? 1.0f : 0.0f);
    int tw = 0, th = 0;
    Graphics_GetTargetSize(&tw, &th);
    EXPECT_EQ(tw, 640);
    EXPECT_EQ(th, 480);

    ASSERT_TRUE(Texture_Exists(Graphics_WhiteTexture.id));
    ASSERT_EQ(Graphics_WhiteTexture.entry, Texture_GetEntry(Graphics_WhiteTexture.id));
    EXPECT_EQ(Graphics_WhiteTexture.entry->width, 1);
    EXPECT_EQ(Graphics_WhiteTexture.entry->height, 1);
    EXPECT_EQ(WhiteTexture(), Graphics_WhiteTexture.entry->texture);
    EXPECT_EQ(Pixel(320, 240), 0u) << "cleared to colour 0";
}

TEST_F(GraphicsCoreTest, StartUpClampsToTheDisplayAndToOnePixel) {
    // The request is larger than the display, so the display's size is what gets recorded; the
    // second start below tests the lower limit of one pixel.
    ASSERT_TRUE(GR_D3D_Init(nullptr, 100000, 100000, 0));
    int w = 0, h = 0;
    Graphics_GetScreenSize(&w, &h);
    EXPECT_EQ(w, Display_GetWidth());
    EXPECT_EQ(h, Display_GetHeight());
    Graphics_Shutdown();
    GR_D3D_Init(nullptr, 0, -5, 0);
    Graphics_GetScreenSize(&w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
}

TEST_F(GraphicsCoreTest, ARoomQuadCoversItsWindowPixelsWithYDown) {
    Start();
    ASSERT_TRUE(Start_Frame());
    DrawRoomQuad(10, 10, 20, 20, 0xFF000000u | kRed);
    // Edges at 10 and 20 cover pixels 10 to 19: a pixel counts when its centre is inside, so 19.5
    // is in and 20.5 is out.
    EXPECT_EQ(Pixel(10, 10), kRed);
    EXPECT_EQ(Pixel(19, 19), kRed);
    EXPECT_EQ(Pixel(15, 15), kRed);
    EXPECT_EQ(Pixel(9, 15), 0u);
    EXPECT_EQ(Pixel(20, 15), 0u);
    EXPECT_EQ(Pixel(15, 20), 0u);
    // GL counts rows from the bottom: the quad sits near the top of the window.
    uint32_t raw = 0;
    // Converts a row counted from the top into GL's count from the bottom: 480 - 1 - 15 is row
    // 464.
    glReadPixels(15, 480 - 1 - 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &raw);
    EXPECT_EQ(raw & 0xFFFFFFu, kRed);
    glReadPixels(15, 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &raw);
    EXPECT_EQ(raw & 0xFFFFFFu, 0u);
    EXPECT_TRUE(End_Frame(false));
}

TEST_F(GraphicsCoreTest, EndFrameTimesOnlyPresentedFrames) {
    Start();
    RequestedRoom = kRoomNone;
    // A marker value: the unpresented frame must leave it untouched, and the presented one must
    // replace it with a measured time below it.
    DebugOverlay_PresentTime = 123456789;
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(false));
    EXPECT_FALSE(PresentFrame);
    EXPECT_EQ(DebugOverlay_PresentTime, 123456789);
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
    EXPECT_TRUE(PresentFrame);
    EXPECT_GE(DebugOverlay_PresentTime, 0);
    EXPECT_LT(DebugOverlay_PresentTime, 123456789);
}

TEST_F(GraphicsCoreTest, ViewAreaBoundsAndProjectionSign) {
    Start();
    // An angle this small is treated as no rotation, so the bounds match those of angle 0.
    Graphics_SetViewArea(0, 0, 640, 480, 0.0005f);
    ExpectBounds(g_ViewAreaBounds, -0.999f, -0.999f, 640.999f, 480.999f, 1e-4f);
    Graphics_SetViewArea(0, 0, 640, 480, 90);
    // A quarter turn about the centre (320, 240) swaps the sides to 480 by 640, giving 320 - 240 =
    // 80 to 560 across and 240 - 320 = -80 to 560 down. The rotated bounds carry no 0.999 margin.
    ExpectBounds(g_ViewAreaBounds, 80, -80, 560, 560, 0.01f);
    EXPECT_EQ(g_ViewArea.angle, 90);
    Graphics_CalcViewAreaBounds(100, 100, 10, 10, 0);
    ExpectBounds(g_ViewAreaBounds, 99.001f, 99.001f, 110.999f, 110.999f, 1e-4f);
    EXPECT_EQ(g_ViewArea.x, 0) << "the bounds alone leave the area recorded";

    // The centre of the area lands in the middle of the window, its top-left corner at the top left.
    Graphics_SetViewArea(100, 50, 640, 480, 0);
    const Matrix4x4 m = Get(kMatrixWorldViewProjection);
    // Multiplies the point as a row vector with z 0 and w 1, so the translation comes from row 3
    // of the matrix.
    auto clip = [&m](float x, float y, int axis) {
        return x * m.m[0][axis] + y * m.m[1][axis] + m.m[3][axis];
    };
    // The centre is (100 + 320, 50 + 240), which must map to the clip space origin.
    EXPECT_NEAR(clip(420, 290, 0), 0, 1e-5f);
    EXPECT_NEAR(clip(420, 290, 1), 0, 1e-5f);
    EXPECT_NEAR(clip(100, 50, 0), -1, 1e-5f);
    EXPECT_NEAR(clip(100, 50, 1), 1, 1e-5f);

    GLTexture* target = CreateBlankTexture(64, 64, 0, 2, 6);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, target));
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    EXPECT_FLOAT_EQ(Get(kMatrixProjection).m[1][1], 1.0f / 240) << "upside down into a texture";
    ASSERT_TRUE(RenderTarget_Pop());
    // The view area is set again after the target changes back, because the sign of the projection
    // follows the target bound when the area is set.
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    EXPECT_FLOAT_EQ(Get(kMatrixProjection).m[1][1], -1.0f / 240);
    // Freed only after the pop, when it is no longer the current target.
    FreeTexture(target);
}

TEST_F(GraphicsCoreTest, CullBoundsFollowTheWorldOnlyAfterInvalidation) {
    Start();
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    Graphics_InvalidateViewBounds();
    Graphics_UpdateViewBounds();
    // -0.999 and 640.999 truncate toward zero.
    ExpectBounds(Graphics_GetCullBounds(), 0, 0, 640, 480);

    Matrix4x4 scale{};
    scale.m[0][0] = scale.m[1][1] = 2;
    scale.m[2][2] = scale.m[3][3] = 1;
    Graphics_SetMatrix(kMatrixWorld, &scale);
    // The world matrix now doubles everything, yet the update keeps the old bounds: it recomputes
    // only after they have been marked stale.
    Graphics_UpdateViewBounds();
    ExpectBounds(Graphics_GetCullBounds(), 0, 0, 640, 480);
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    Graphics_UpdateViewBounds();
    // Setting the view area leaves them too.
    ExpectBounds(Graphics_GetCullBounds(), 0, 0, 640, 480);
    Graphics_InvalidateViewBounds();
    Graphics_UpdateViewBounds();
    // The window corners go through the inverse of the world matrix: 640.999 / 2 = 320.4995 and
    // 480.999 / 2 = 240.4995, which truncate to 320 and 240.
    ExpectBounds(Graphics_GetCullBounds(), 0, 0, 320, 240);

    // A world matrix without an inverse maps the corners through itself.
    Matrix4x4 flat{};
    flat.m[0][0] = 1;
    flat.m[3][0] = 5;
    flat.m[3][1] = 7;
    Graphics_SetMatrix(kMatrixWorld, &flat);
    Graphics_InvalidateViewBounds();
    Graphics_UpdateViewBounds();
    // The corners map to x + 5 and a constant y of 7. So -0.999 becomes 4.001 and 640.999 becomes
    // 645.999, truncated to 4 and 645, while top and bottom coincide.
    ExpectBounds(Graphics_GetCullBounds(), 4, 7, 645, 7);

    // The texture-copy projection turns culling off and makes the bounds stale.
    Graphics_SetMatrix(kMatrixWorld, &scale);
    Graphics_CullingOff = 0;
    Graphics_SetProjectionOrtho(0, 0, 640, 480, 0);
    EXPECT_EQ(Graphics_CullingOff, 1);
    Graphics_UpdateViewBounds();
    // No explicit invalidation came before this update, so the bounds for the doubled world show
    // that the projection call marked them stale.
    ExpectBounds(Graphics_GetCullBounds(), 0, 0, 320, 240);
    EXPECT_FLOAT_EQ(Get(kMatrixProjection).m[1][1], -1.0f / 240);
    // The switch is global and would otherwise stay on for later tests.
    Graphics_CullingOff = 0;
}

TEST_F(GraphicsCoreTest, ScreenSizeClampsAndIgnoresAnUnchangedSize) {
    Start();
    // A size that really changes also resets the viewport and the view area to the full new size.
    Graphics_SetScreenSize(320, 200);
    int vx = 0, vy = 0, vw = 0, vh = 0;
    Graphics_GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vw, 320);
    EXPECT_EQ(vh, 200);
    EXPECT_EQ(g_ViewArea.width, 320);
    Graphics_SetScreenSize(100000, 100000);
    int w = 0, h = 0;
    Graphics_GetScreenSize(&w, &h);
    EXPECT_EQ(w, Display_GetWidth());
    EXPECT_EQ(h, Display_GetHeight());
    // Odd values in the viewport and view area act as markers: any rewrite by the next size call
    // would show.
    Graphics_SetViewport(1, 2, 3, 4);
    Graphics_SetViewArea(5, 6, 7, 8, 0);
    // One more than the display clamps back to the current size, so the comparison has to be made
    // after clamping.
    Graphics_SetScreenSize(w + 1, h + 1);
    Graphics_GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vw, 3) << "the same clamped size sets no viewport";
    EXPECT_EQ(g_ViewArea.x, 5) << "nor a view area";
    Graphics_SetScreenSize(0, -3);
    Graphics_GetScreenSize(&w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(g_ViewArea.width, 1);
}

TEST_F(GraphicsCoreTest, ResetAppliesThePendingSizeClearsAndReappliesTheGPUState) {
    // Runs the same reset under both values of GameDataV2, with a shutdown between the passes so
    // that each begins with a fresh start.
    for (bool layers : {false, true}) {
        GameDataV2 = layers;
        Start();
        ASSERT_TRUE(Start_Frame());
        DrawRoomQuad(0, 0, 640, 480, 0xFF000000u | kRed);
        ASSERT_EQ(Pixel(5, 5), kRed);
        // Left unflushed, so the reset has a pending request to carry over. It must arrive as 1 in
        // the applied record instead of falling back to a default.
        GPUState::SetRenderState(kRenderFogEnable, 1);
        g_NewWindowWidth = 320;
        g_NewWindowHeight = 240;
        EXPECT_TRUE(Graphics_Reset());
        // -1 means that no size is pending; the reset consumes the request so that it is not
        // applied twice.
        EXPECT_EQ(g_NewWindowWidth, -1);
        int w = 0, h = 0;
        Window_Size(&w, &h);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 240);
        EXPECT_EQ(Pixel(5, 5), 0u) << "cleared";
        EXPECT_EQ(GPUState::RenderDirtyMask(), 0u) << "everything applied, layers " << layers;
        EXPECT_EQ(GPUState::GetAppliedRenderState(kRenderFogEnable), 1u) << layers;
        // The state record is static, so fog is switched back off before the next pass.
        GPUState::SetRenderState(kRenderFogEnable, 0);
        End_Frame(false);
        Graphics_Shutdown();
    }
}

TEST_F(GraphicsCoreTest, ShutdownFreesTheWhiteTexture) {
    Start();
    // The id is copied first because the shutdown overwrites it with -1.
    const int id = Graphics_WhiteTexture.id;
    ASSERT_TRUE(Texture_Exists(id));
    Graphics_Shutdown();
    EXPECT_FALSE(Texture_Exists(id));
    EXPECT_EQ(Graphics_WhiteTexture.id, -1);
    EXPECT_EQ(Graphics_WhiteTexture.entry, nullptr);
    EXPECT_EQ(WhiteTexture(), nullptr);
    Start();
    EXPECT_TRUE(Texture_Exists(Graphics_WhiteTexture.id)) << "a new start makes it again";
}

TEST(GraphicsDepth, ClampsAndReachesTheCore) {
    // This test uses no window or fixture, so it installs the hooks itself before setting a depth.
    Graphics_InstallHooks();
    struct Case {
        float depth, stored;
    } cases[] = {
        {20000, 16000}, {-20000, -16000}, {12.5f, 12.5f}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    // Depths are limited to -16000 through 16000. NaN needs its own rule, since it compares false
    // with both limits and would slip through a plain clamp; it is stored as 0.
    for (const Case& c : cases) {
        Graphics_SetDepth(c.depth);
        EXPECT_EQ(g_GraphicsDepth, c.stored) << c.depth;
        EXPECT_EQ(Graphics_GetDepth(), c.stored) << c.depth;
    }
    // The depth is global and DrawRoomQuad uses it as z, so it is put back to 0 for whatever runs
    // next.
    Graphics_SetDepth(0);
}

}  // namespace
