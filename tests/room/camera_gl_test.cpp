// Cameras on a real 640 x 480 game window under Xvfb: what Apply sends, and markers drawn in the
// room landing on the pixels the camera predicts, on the window and inside a texture target.
#include <gtest/gtest.h>
// After the test framework: Xlib's macros would break its headers.
#include <GL/gl.h>
#include <dlfcn.h>

#include <cmath>
#include <vector>

#include "camera_test_support.h"
#include "draw/draw_state.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_view.h"
#include "gfx/render_target.h"
#include "gfx/vertex_batch.h"
#include "platform/linux_window.h"
#include "support/test_support.h"
#include "support/x_display.h"

// Last: Xlib's macros (DestroyAll among them) would break the headers above.
#include <GL/glx.h>

namespace {

using camera_test::Same;

// Draws small red squares through a camera into a real GL window or texture and reads the pixels
// back, so that the matrix maths is checked against what the driver draws. Predict computes the
// expected pixel from the camera's own matrices, Marker draws at the room point, and Pixel reads
// the result without its alpha. The order matters: the camera has to be applied before the marker
// is drawn, because the batch is flushed with the matrices current at that moment. Red is the
// lowest byte of the packed colour.
constexpr uint32_t kRed = 0x0000FFu;

class CameraGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        TESSEL_REQUIRE_DISPLAY();
        ASSERT_TRUE(tessel_test::KeepGLDriverLoaded());
        CreateDesktopWindow(640, 480);
        Graphics_ResetBatch();
        ASSERT_TRUE(GR_D3D_Init(nullptr, 640, 480, 0));
        // These tests run without a room, so the cameras depend on nothing but the values set on
        // them.
        Run_Room = nullptr;
    }
    void TearDown() override {
        // SetUp can end before there is a window, and then there is nothing to shut down.
        if (!Window_GetDisplay()) return;
        // A test that stops at a failed assertion can leave a batch or a pushed target behind.
        // Both are cleared while the graphics core is still up, and the window goes last because
        // the GL objects depend on its context.
        Graphics_ResetBatch();
        while (RenderTarget_Depth() > 0) RenderTarget_Pop();
        Graphics_Shutdown();
        Graphics_ShutdownBackEnd();
        Window_Destroy();
    }

    // A square of room units around (x, y) on the white texture, drawn at once.
    static void Marker(float x, float y, float half = 3) {
        // Two triangles of three vertices, 24 bytes per vertex. With the default half of 3 the
        // square is 6 units wide, so even when rotated it reaches less than 5 pixels from its
        // centre.
        auto* v =
            static_cast<TexturedVertex*>(Graphics_ReserveVertices(kPrimTriangleList, WhiteTexture(), 24, 6));
        const uint32_t c = 0xFF000000u | kRed;
        const float x1 = x - half, y1 = y - half, x2 = x + half, y2 = y + half;
        v[0] = {0, 0, c, x1, y1, 0};
        v[1] = {1, 0, c, x2, y1, 0};
        v[2] = {1, 1, c, x2, y2, 0};
        v[3] = {1, 1, c, x2, y2, 0};
        v[4] = {0, 1, c, x1, y2, 0};
        v[5] = {0, 0, c, x1, y1, 0};
        Graphics_FlushBatch();
    }

    // The window pixel (top-down) the camera puts a room point on.
    static void Predict(const CCamera& camera, float x, float y, int* px, int* py) {
        Matrix4x4 vp;
        const Matrix4x4 view = camera.GetViewMat(), projection = camera.GetTargetProjMat();
        Matrix_Multiply(vp, view, projection);
        // The point is a row vector with z = 0, so the third matrix row drops out and the fourth
        // holds the translation. After division by cw the range -1..1 becomes 0..640 across; y is
        // turned round because clip space points up while pixel rows count down.
        const float cx = x * vp.m[0][0] + y * vp.m[1][0] + vp.m[3][0];
        const float cy = x * vp.m[0][1] + y * vp.m[1][1] + vp.m[3][1];
        const float cw = x * vp.m[0][3] + y * vp.m[1][3] + vp.m[3][3];
        *px = static_cast<int>(std::floor((cx / cw + 1) / 2 * 640));
        *py = static_cast<int>(std::floor((1 - cy / cw) / 2 * 480));
    }

    static uint32_t Pixel(int x, int y) { return Graphics_GetPixel(x, y) & 0xFFFFFFu; }
};

TEST_F(CameraGLTest, ANewCameraSendsIdentitiesWithTheProjectionFlippedOnTheWindow) {
    CCamera camera;
    camera.Apply();
    Matrix4x4 view, projection;
    Graphics_GetMatrix(kMatrixView, &view);
    Graphics_GetMatrix(kMatrixProjection, &projection);
    EXPECT_TRUE(camera_test::IsIdentity(view));
    Matrix4x4 flip{};
    // Even an untouched camera has its y axis negated on the window, so the expected projection is
    // an identity with -1 in the second place.
    flip.m[0][0] = 1, flip.m[1][1] = -1, flip.m[2][2] = 1, flip.m[3][3] = 1;
    EXPECT_TRUE(Same(projection, flip));
}

TEST_F(CameraGLTest, MarkersLandWhereTheCameraPredicts) {
    struct Case {
        float viewX, viewY, angle, markerX, markerY;
    };
    const Case cases[] = {
        {100, 50, 0, 115, 65},    // plain scroll: window (15, 15)
        {0, 0, 90, 400, 100},     // a quarter turn
        {-30, 20, 30, 300, 300},  // some angle
    };
    for (const Case& c : cases) {
        Graphics_Clear(0xFF000000u, 0, 1, 1.0f);
        CCamera camera;
        camera.SetViewX(c.viewX), camera.SetViewY(c.viewY), camera.SetViewWidth(640),
            camera.SetViewHeight(480);
        camera.SetViewAngle(c.angle);
        camera.MarkViewDirty();
        camera.Apply();
        // A marker at a whole unit lies on a pixel edge, where rounding may pick either neighbour:
        // 115 - 100 = 15 could floor to 14. The half width of 3 covers both.
        Marker(c.markerX, c.markerY);
        int px = 0, py = 0;
        Predict(camera, c.markerX, c.markerY, &px, &py);
        ASSERT_TRUE(px > 4 && px < 636 && py > 4 && py < 476) << px << "," << py;
        EXPECT_EQ(Pixel(px, py), kRed) << c.angle << ": " << px << "," << py;
        // Eight pixels away the window must still be black, which rules out a marker that is far
        // too large or a window that is red all over.
        EXPECT_EQ(Pixel(px + 8, py), 0u) << c.angle;
        EXPECT_EQ(Pixel(px, py - 8), 0u) << c.angle;
    }
    // Without rotation the prediction is the plain offset.
    int px = 0, py = 0;
    CCamera camera;
    camera.SetViewX(100), camera.SetViewY(50), camera.SetViewWidth(640), camera.SetViewHeight(480);
    camera.RebuildAtViewCentre();
    // Half units keep the point away from pixel edges, so the floor is exact: 115.5 - 100 = 15.5
    // gives 15, and 65.5 - 50 = 15.5 gives 15.
    Predict(camera, 115.5f, 65.5f, &px, &py);
    EXPECT_EQ(px, 15);
    EXPECT_EQ(py, 15);
}

TEST_F(CameraGLTest, InsideATextureTargetTheRoomReadsBackUpright) {
    GLTexture* target = CreateBlankTexture(64, 64, 0, 2, 6);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, target));
    ASSERT_EQ(Graphics_GetYFlipMode(), -1);
    // The viewport is set to the texture's size, so that one room unit of the 64 x 64 view covers
    // one texel.
    Graphics_SetViewportBackEnd(0, 0, 64, 64);
    Graphics_Clear(0xFF000000u, 0, 1, 1.0f);
    CCamera camera;
    camera.SetViewX(200), camera.SetViewY(100), camera.SetViewWidth(64), camera.SetViewHeight(64);
    camera.MarkViewDirty();
    camera.Apply();
    Matrix4x4 projection;
    Graphics_GetMatrix(kMatrixProjection, &projection);
    EXPECT_TRUE(Same(projection, camera.GetProjMat())) << "no flip on a texture";
    Marker(215, 135);  // texel column 15, row 35 counted from the room's top
    // The target is popped before the texture is read, so it is no longer being drawn to.
    ASSERT_TRUE(RenderTarget_Pop());

    std::vector<uint8_t> texels(64 * 64 * 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(target->glName));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    auto red = [&](int column, int row) {
        const uint8_t* t = &texels[static_cast<size_t>(row * 64 + column) * 4];
        return t[0] == 0xFF && t[1] == 0 && t[2] == 0;
    };
    EXPECT_TRUE(red(15, 35));
    // An upside-down picture would put the marker in row 64 - 1 - 35 = 28. The square covers about
    // rows 32 to 37, so the two cases cannot be confused.
    EXPECT_FALSE(red(15, 64 - 1 - 35));
    EXPECT_FALSE(red(25, 35));
    FreeTexture(target);
}

}  // namespace
