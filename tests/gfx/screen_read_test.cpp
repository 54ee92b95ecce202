// Pixel read-back, upload and texture copy on a started graphics core: row order of each read path
// with one asymmetric image, clipping, and what the copy restores.
#include "gfx/screen_read.h"

#include <cstring>
#include <vector>

#include "gfx/graphics_window_fixture.h"
// After the fixture, which brings GL/gl.h.
#include <GL/glext.h>

#include "core/memory_manager.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_view.h"
#include "gfx/image_decode.h"
#include "gfx/matrix.h"
#include "gfx/surface.h"
#include "gfx/texture_draw.h"
#include "pack/chunk_writers.h"

namespace {

using gfx_test::GraphicsWindowTest;

// With a side of 4 the largest channel value is 40 * 3 + 1 = 121, which fits in a byte.
constexpr int kSide = 4;

// Every pixel different, so a flip or a shift in either direction shows: red = 40 x + 1,
// green = 40 y + 1, opaque.
uint32_t Asymmetric(int x, int y) {
    // Red is the low byte. Pixel (2, 1) has red 81 and green 41, which gives 0xFF002951.
    return 0xFF000000u | (static_cast<uint32_t>(40 * y + 1) << 8) | static_cast<uint32_t>(40 * x + 1);
}

// The width is that of the buffer that was read, not of the texture or window it came from. memcpy
// is used because a byte pointer need not be aligned for a 32-bit load.
uint32_t At(const uint8_t* pixels, int width, int x, int y) {
    uint32_t p = 0;
    std::memcpy(&p, pixels + 4 * (static_cast<size_t>(y) * width + x), 4);
    return p;
}

// Owns one buffer returned by a read function and frees it at the end of the scope, also when an
// ASSERT leaves the test early. It must not be copied, or both copies would free the same buffer.
struct Freed {
    uint8_t* p;
    ~Freed() { MemoryManager::Free(p); }
};

class ScreenReadTest : public GraphicsWindowTest {
protected:
    std::vector<uint8_t> AsymmetricPng() {
        std::vector<uint8_t> rgba(kSide * kSide * 4);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const uint32_t p = Asymmetric(x, y);
                std::memcpy(&rgba[4 * (y * kSide + x)], &p, 4);
            }
        return pack::EncodePng(kSide, kSide, rgba);
    }

    // Alpha is masked off, so only the colour has to survive each path. The ASSERT leaves just
    // this helper, and the calling test goes on with its next path.
    static void ExpectAsymmetric(const uint8_t* pixels, const char* path) {
        ASSERT_NE(pixels, nullptr) << path;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                EXPECT_EQ(At(pixels, kSide, x, y) & 0xFFFFFFu, Asymmetric(x, y) & 0xFFFFFFu)
                    << path << " at " << x << ", " << y;
    }
};

TEST_F(ScreenReadTest, EveryReadPathGivesTheImageInTheSameOrientation) {
    const std::vector<uint8_t> png = AsymmetricPng();
    const int page = Texture_CreateFromImageData(png.data(), png.size());
    GLTexture* texture = Texture_GetGLTexture(page);
    ASSERT_NE(texture, nullptr);

    // A page never drawn: its decoded pixels, and it stays not resident.
    Freed cpu{ReadTexturePixels(texture, 0, 0, kSide, kSide)};
    ExpectAsymmetric(cpu.p, "decoded page");
    // A negative glName means that no GL texture exists yet, so the read above must not have
    // uploaded the page.
    EXPECT_LT(texture->glName, 0);

    // After the upload the same call with the same arguments has to take the GL path and still
    // give equal pixels.
    PrefetchTexture(texture);
    ASSERT_GE(texture->glName, 0);
    Freed gpu{ReadTexturePixels(texture, 0, 0, kSide, kSide)};
    ExpectAsymmetric(gpu.p, "resident texture");
    EXPECT_EQ(RenderTarget_CurrentFramebuffer(), 0) << "the framebuffer bound last is bound again";

    const int32_t surface = Surface_Create(kSide, kSide, -1);
    // Drawing the page at (0, 0) fills the surface exactly, so the surface should now hold the
    // same image. A flip in the drawing or in either of the two reads below would show.
    ASSERT_TRUE(Surface_PushTarget(0, surface));
    ASSERT_TRUE(Texture_Draw(page, 0, 0, 1));
    ASSERT_TRUE(Surface_PopTarget());
    GLTexture* target = Texture_GetGLTexture(Surface_GetTexture(surface));
    Freed drawn{ReadSurfacePixels(target, 0, 0, kSide, kSide)};
    ExpectAsymmetric(drawn.p, "surface");
    Freed fromTexture{ReadTexturePixels(target, 0, 0, kSide, kSide)};
    ExpectAsymmetric(fromTexture.p, "surface as a texture");

    // Under a texture global scale the decoded full-size pixels stand for the resident ones.
    g_TextureGlobalScale = 2;
    Freed scaled{ReadTexturePixels(texture, 0, 0, kSide, kSide)};
    // Set back before the check, because the scale is global and the later steps draw and read the
    // same page.
    g_TextureGlobalScale = 1;
    ExpectAsymmetric(scaled.p, "decoded under a global scale");

    // A read through the scratch framebuffer binds the surface being drawn into again.
    const int32_t other = Surface_Create(kSide, kSide, -1);
    ASSERT_TRUE(Surface_PushTarget(0, other));
    const int bound = RenderTarget_CurrentFramebuffer();
    // The result is only 2 by 2 and starts at (1, 1), so its element (1, 1) is texture pixel (2,
    // 2), with red and green both 81.
    Freed during{ReadTexturePixels(texture, 1, 1, 2, 2)};
    GLint now = -1;
    // The binding is asked of GL directly, so it is the real state that is compared with the value
    // noted before the read.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &now);
    EXPECT_EQ(now, bound);
    EXPECT_EQ(At(during.p, 2, 1, 1) & 0xFFFFFFu, Asymmetric(2, 2) & 0xFFFFFFu);
    ASSERT_TRUE(Surface_PopTarget());

    Graphics_Clear(0, 0, 1, 1.0f);
    // Drawn away from the corner, so a read that ignored its x or y would miss the image.
    ASSERT_TRUE(Texture_Draw(page, 10, 20, 1));
    int w = kSide, h = kSide;
    Freed screen{ReadScreenPixels(10, 20, &w, &h)};
    ExpectAsymmetric(screen.p, "window");
}

TEST_F(ScreenReadTest, ScreenRowsComeTopDownAndOutsideTheWindowReadsZero) {
    const int white = SolidTexture(1, 1, 0xFFFFFFFFu);
    Graphics_Clear(0, 0, 1, 1.0f);
    Texture_DrawExt(white, 0x0000FF, 0, 0, 0, 0, 4, 1, 0, 1);  // row 0 red
    Texture_DrawExt(white, 0x00FF00, 0, 0, 0, 1, 4, 1, 0, 1);  // row 1 green
    // GL counts window rows from the bottom. A read of one row shows whether y is converted with
    // the right height, and the read of two rows below shows whether the rows are also put in
    // top-down order.
    int w = 2, h = 1;
    Freed one{ReadScreenPixels(0, 0, &w, &h)};
    ASSERT_NE(one.p, nullptr);
    EXPECT_EQ(At(one.p, 2, 1, 0) & 0xFFFFFFu, 0x0000FFu);
    // Only the height changes; w still holds 2 from the first read.
    h = 2;
    Freed two{ReadScreenPixels(0, 0, &w, &h)};
    EXPECT_EQ(At(two.p, 2, 0, 0) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(At(two.p, 2, 0, 1) & 0xFFFFFFu, 0x00FF00u);

    w = 4, h = 2;
    // The 4 by 2 rectangle starts at (-2, -1), so buffer element (2, 1) is window pixel (0, 0).
    // Columns 0 and 1 and the whole of row 0 lie outside and must be zero, alpha included.
    Freed clipped{ReadScreenPixels(-2, -1, &w, &h)};
    ASSERT_NE(clipped.p, nullptr);
    EXPECT_EQ(At(clipped.p, 4, 0, 1), 0u) << "left of the window";
    EXPECT_EQ(At(clipped.p, 4, 2, 0), 0u) << "above the window";
    EXPECT_EQ(At(clipped.p, 4, 2, 1) & 0xFFFFFFu, 0x0000FFu);
    // An empty rectangle gives a null result, not an empty buffer, and so does a null texture.
    w = 0;
    EXPECT_EQ(ReadScreenPixels(0, 0, &w, &h), nullptr);
    EXPECT_EQ(ReadTexturePixels(Texture_GetGLTexture(white), 0, 0, 0, 1), nullptr);
    EXPECT_EQ(ReadTexturePixels(nullptr, 0, 0, 1, 1), nullptr);
}

TEST_F(ScreenReadTest, WritesAreClippedToTheTexture) {
    // The texture starts as all zero, so each texel that a clipped write leaves alone still reads
    // as 0.
    std::vector<uint32_t> blank(100 * 100, 0);
    GLTexture* texture = CreateTextureFromRGBA(blank.data(), 100, 100, nullptr);
    std::vector<uint32_t> source(10 * 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) source[y * 10 + x] = 0xFF000000u | (y << 8) | x;
    // Cleared first, so the check after the write proves that the write itself set the flag.
    g_SamplerStages[Texture_GetActiveStage()].rebind = false;
    WriteTexturePixels(reinterpret_cast<const uint8_t*>(source.data()), texture, -2, -3, 10, 10);
    EXPECT_TRUE(g_SamplerStages[Texture_GetActiveStage()].rebind) << "the stage is marked for binding again";
    Freed read{ReadTexturePixels(texture, 0, 0, 10, 10)};
    ASSERT_NE(read.p, nullptr);
    // 7 rows of 8 at (0, 0), from source row 3 and column 2 on.
    EXPECT_EQ(At(read.p, 10, 0, 0), 0xFF000302u);
    // Texel (7, 0) comes from source column 9 and row 3, the last column that lands inside, so it
    // reads 0x09 in red and 0x03 in green.
    EXPECT_EQ(At(read.p, 10, 7, 0), 0xFF000309u);
    EXPECT_EQ(At(read.p, 10, 0, 6), 0xFF000902u);
    // Column 8 and row 7 are the first ones past the clipped rectangle.
    EXPECT_EQ(At(read.p, 10, 8, 0), 0u);
    EXPECT_EQ(At(read.p, 10, 0, 7), 0u);

    WriteTexturePixels(reinterpret_cast<const uint8_t*>(source.data()), texture, 50, 60, 10, 10);
    Freed whole{ReadTexturePixels(texture, 50, 60, 10, 10)};
    EXPECT_EQ(At(whole.p, 10, 9, 9), 0xFF000909u);
    // Here x = 100 is the first column past the right edge, and the next call has a width of 0.
    // Both have nothing to write and must simply return.
    WriteTexturePixels(reinterpret_cast<const uint8_t*>(source.data()), texture, 100, 0, 10, 10);
    WriteTexturePixels(reinterpret_cast<const uint8_t*>(source.data()), texture, 0, 0, 0, 10);
    FreeTexture(texture);
}

TEST_F(ScreenReadTest, CopiesDrawTheSourceRectangleAndRestoreTheState) {
    const std::vector<uint8_t> png = AsymmetricPng();
    const int page = Texture_CreateFromImageData(png.data(), png.size());
    GLTexture* source = Texture_GetGLTexture(page);
    const int32_t surface = Surface_Create(8, 8, -1);
    GLTexture* target = Texture_GetGLTexture(Surface_GetTexture(surface));
    ASSERT_TRUE(Surface_PushTarget(0, surface));
    // The surface is cleared first, because the checks beside the copied rectangle expect 0 there.
    Graphics_Clear(0, 0, 1, 1.0f);
    ASSERT_TRUE(Surface_PopTarget());

    // The viewport and view are given values of their own, so a copy that left its own behind
    // would be noticed below.
    Graphics_SetViewport(3, 4, 50, 60);
    Graphics_SetViewArea(1, 2, 50, 60, 0);
    Matrix4x4 view, projection, world;
    Graphics_GetMatrix(kMatrixView, &view);
    Graphics_GetMatrix(kMatrixProjection, &projection);
    Graphics_GetMatrix(kMatrixWorld, &world);

    // Source columns 1 to 2 and rows 1 to 3 go to target columns 1 to 2 and rows 2 to 4. Target
    // (1, 2) therefore gets source (1, 1), with red and green both 41.
    CopyTextureRegion(target, 1, 2, source, 1, 1, 2, 3);
    Freed pixels{ReadSurfacePixels(target, 0, 0, 8, 8)};
    ASSERT_NE(pixels.p, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(At(pixels.p, 8, 1 + x, 2 + y) & 0xFFFFFFu, Asymmetric(1 + x, 1 + y) & 0xFFFFFFu)
                << x << ", " << y;
    EXPECT_EQ(At(pixels.p, 8, 0, 0), 0u);
    // Column 3 is the first one to the right of the copied rectangle.
    EXPECT_EQ(At(pixels.p, 8, 3, 2), 0u);

    Matrix4x4 after;
    Graphics_GetMatrix(kMatrixView, &after);
    EXPECT_EQ(std::memcmp(&after, &view, sizeof after), 0);
    Graphics_GetMatrix(kMatrixProjection, &after);
    EXPECT_EQ(std::memcmp(&after, &projection, sizeof after), 0);
    Graphics_GetMatrix(kMatrixWorld, &after);
    EXPECT_EQ(std::memcmp(&after, &world, sizeof after), 0);
    EXPECT_EQ(Graphics_GetYFlipMode(), 1);
    EXPECT_EQ(RenderTarget_CurrentFramebuffer(), 0);
    // Only the width and height are compared with the viewport set above, not its origin.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 50);
    EXPECT_EQ(viewport[3], 60);

    // Nothing to draw: no division by a zero source size.
    GLTexture* empty = CreateBlankTexture(0, 0, 0, 0, 6);
    // The first call has a source texture of size 0 and the second a rectangle of width 0. Neither
    // result is read back; the calls only have to return.
    CopyTextureRegion(target, 0, 0, empty, 0, 0, 4, 4);
    CopyTextureRegion(target, 0, 0, source, 0, 0, 0, 4);
    FreeTexture(empty);
}

}  // namespace
