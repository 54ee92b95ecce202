// Surfaces on a started graphics core: ids, creation and its failure, freeing and resizing, the
// target stack with what it saves and restores, the draw forms and pixels read back into bitmaps.
#include "gfx/surface.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>

#include "gfx/bitmap.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/graphics_view.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/hooks.h"
#include "gfx/render_target.h"
#include "gfx/texture_draw.h"
#include "room/window_mapping.h"
#include "support/script_error_catch.h"

namespace {

using gfx_test::GraphicsWindowTest;
using ::testing::HasSubstr;

// Red sits in the low byte and alpha in the top one, so a surface filled with colour 0x0000FF at
// alpha 1 reads back as this word.
constexpr uint32_t kRed = 0xFF0000FFu;

// A test may replace the GUI hook, name an application surface or stop at a failed ASSERT with
// targets still pushed. The teardown puts that state back so the next test starts level.
class SurfaceTest : public GraphicsWindowTest {
protected:
    // The leftover levels are popped before the base teardown runs, so the pops still have the
    // fixture's graphics state to restore.
    void TearDown() override {
        while (Surface_StackDepth() > 0) Surface_PopTarget();
        g_ApplicationSurface = kNoApplicationSurface;
        g_DrawingGUI = false;
        Room_SetGuiProjection = savedGuiProjection_;
        GraphicsWindowTest::TearDown();
    }

    // Taken when the fixture object is constructed, which is before any test body can replace the
    // hook. GoogleTest builds a new fixture for each test.
    void (*savedGuiProjection_)() = Room_SetGuiProjection;

    // Fills the surface with one colour by drawing into it.
    void Fill(int32_t surface, uint32_t colour) {
        // A single white texel takes on the draw colour unchanged, so the tint alone decides what
        // lands in the surface.
        const int white = SolidTexture(1, 1, 0xFFFFFFFFu);
        ASSERT_TRUE(Surface_PushTarget(0, surface));
        // The texture is 1 x 1, so the surface's size serves directly as the scale: a 64 x 64
        // surface is covered by scales of 64 and 64.
        Texture_DrawExt(white, colour, 0, 0, 0, 0, Surface_GetWidth(surface), Surface_GetHeight(surface), 0,
                        1);
        ASSERT_TRUE(Surface_PopTarget());
        // Flushed before the free, so that no batched vertices still refer to the white texture
        // when it goes.
        Graphics_FlushBatch();
        Texture_Free(white);
    }

    // Returns the four bytes of a pixel as one word, in memory order. The coordinates are not
    // checked, so x and y must lie inside the bitmap.
    static uint32_t BitmapPixel(TBitmap& bitmap, int x, int y) {
        uint8_t* row = nullptr;
        bitmap.Lock(y, &row, nullptr);
        uint32_t p = 0;
        // A byte copy needs no alignment of the row pointer, which a cast to a 32-bit pointer
        // would.
        std::memcpy(&p, row + 4 * x, 4);
        return p;
    }
};

TEST_F(SurfaceTest, IdsOnlyGrowAndRecordsNameRenderTargets) {
    const int32_t a = Surface_Create(16, 8, -1);
    const int32_t b = Surface_Create(16, 8, -1);
    const int32_t c = Surface_Create(16, 8, -1);
    ASSERT_GE(a, 0);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    // The middle id is freed, so reuse of the lowest free id would hand out b here. The next
    // creation has to give c + 1 instead.
    Surface_Free(b, false);
    EXPECT_FALSE(Surface_Exists(b));
    EXPECT_EQ(Surface_Create(4, 4, -1), c + 1) << "a freed id is never handed out again";

    const Surface* s = Surface_Find(a);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 16);
    EXPECT_EQ(Surface_GetWidth(a), 16);
    EXPECT_EQ(Surface_GetHeight(a), 8);
    // The surface record holds a texture id, not the texture itself, so the framebuffer and the
    // depth request are looked up through the texture table.
    const GLTexture* texture = Texture_GetGLTexture(Surface_GetTexture(a));
    ASSERT_NE(texture, nullptr);
    EXPECT_GE(texture->framebuffer, 0);
    EXPECT_FALSE(texture->depthRequested);
    EXPECT_EQ(Surface_GetWidth(c + 1000), -1);
    EXPECT_EQ(Surface_GetTexture(c + 1000), -1);

    // The plain form above leaves depthRequested false; the extended form with this last argument
    // sets it.
    const int32_t ext = Surface_CreateExt(8, 8, -1, 4);
    EXPECT_TRUE(Texture_GetGLTexture(Surface_GetTexture(ext))->depthRequested);

    // An existing id gets a new texture in place of its old one, which is freed.
    const int oldTexture = Surface_GetTexture(a);
    // Counted before the replacement: an unchanged count and the same texture id together show
    // that the old slot was given up before the new texture took one.
    const int slots = Texture_SlotCount();
    EXPECT_EQ(Surface_Create(32, 32, a), a);
    EXPECT_EQ(Surface_GetWidth(a), 32);
    EXPECT_EQ(Surface_GetTexture(a), oldTexture) << "the freed slot is taken again";
    EXPECT_EQ(Texture_SlotCount(), slots);
    // Passing an id replaces an existing surface. It cannot be used to choose the id of a new one.
    EXPECT_EQ(Surface_Create(8, 8, c + 1000), -1) << "no record for that id";
}

TEST_F(SurfaceTest, AFailedCreationRemovesTheRecordAndTheApplicationSurfaceReadsOneByOne) {
    // Created at 64 x 32 before it is named the application surface, so the 40 x 20 checked below
    // can come only from the second creation.
    const int32_t app = Surface_Create(64, 32, -1);
    g_ApplicationSurface = app;
    EXPECT_EQ(Surface_Create(40, 20, app), app);
    EXPECT_EQ(g_ApplicationWidth, 40);
    EXPECT_EQ(g_ApplicationHeight, 20);
    // A size of 0 by 0 makes the creation fail. The call names an existing record, and the failure
    // takes that record with it.
    EXPECT_EQ(Surface_Create(0, 0, app), -1);
    EXPECT_FALSE(Surface_Exists(app)) << "a record that existed before is removed too";
    // Other missing ids answer -1 for their width. The application surface's id is answered from
    // the runner's own size, which the failed creation left at 1 by 1.
    EXPECT_EQ(Surface_GetWidth(app), 1) << "the runner's size, without a record";
    EXPECT_EQ(Surface_GetHeight(app), 1);

    const int32_t kept = Surface_Create(8, 8, -1);
    g_ApplicationSurface = kept;
    Surface_Free(kept, false);
    EXPECT_TRUE(Surface_Exists(kept)) << "the application surface is freed only when forced";
    // Releasing drops the texture but keeps the record, so the id still exists while its texture
    // reads -1 and drawing it returns false.
    EXPECT_TRUE(Surface_ReleaseTexture(kept));
    EXPECT_EQ(Surface_GetTexture(kept), -1);
    EXPECT_EQ(g_ApplicationWidth, 1);
    EXPECT_FALSE(Surface_Draw(kept, 0, 0, 1)) << "nothing to draw without a texture";
    Surface_Free(kept, true);
    EXPECT_FALSE(Surface_Exists(kept));
    // With the record gone there is nothing to release, and the call says so by its result instead
    // of raising a script error.
    EXPECT_FALSE(Surface_ReleaseTexture(kept));
}

// A surface counts as in use both while it is the current target and while it waits on a lower
// level, so the refusal is tried in both states.
TEST_F(SurfaceTest, ResizingATargetIsRefusedAndKeepsItsTexture) {
    const int32_t s = Surface_Create(16, 16, -1);
    const int32_t other = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_PushTarget(0, s));
    // Remembered so that the refusal can be shown to come before any texture is replaced.
    const int texture = Surface_GetTexture(s);
    const char* message =
        "Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
        "surface "
        "stack.";
    EXPECT_THAT(ScriptErrorOf([&] { Surface_Resize(s, 32, 32); }), HasSubstr(message));
    EXPECT_EQ(Surface_GetTexture(s), texture);
    // Now s is no longer the current target and is known only from the level saved by this push.
    ASSERT_TRUE(Surface_PushTarget(0, other));
    EXPECT_TRUE(Surface_IsInUse(s)) << "saved on a level";
    EXPECT_THAT(ScriptErrorOf([&] { Surface_Resize(s, 32, 32); }), HasSubstr(message));
    ASSERT_TRUE(Surface_PopTarget());
    ASSERT_TRUE(Surface_PopTarget());
    EXPECT_FALSE(Surface_IsInUse(s));
    // Both levels are gone, so the same call that raised the error twice now succeeds and gives
    // the new size.
    EXPECT_TRUE(Surface_Resize(s, 32, 24));
    EXPECT_EQ(Surface_GetWidth(s), 32);
    EXPECT_EQ(Surface_GetHeight(s), 24);
}

TEST_F(SurfaceTest, TheStackHoldsSeventeenLevelsAndReportsMisuse) {
    // A slot number of 4 is refused through the return value alone, while a missing surface and an
    // unmatched pop raise script errors.
    EXPECT_FALSE(Surface_PushTarget(4, 0));
    EXPECT_THAT(ScriptErrorOf([] { Surface_PushTarget(0, 123456); }),
                HasSubstr("Trying to set a surface target that does not exist."));
    EXPECT_THAT(
        ScriptErrorOf([] { Surface_PopTarget(); }),
        HasSubstr("Unbalanced surface stack. you are trying to pop a surface that has not been set."));
    // Two surfaces take turns so that every push changes the target. Pushing the current one again
    // would add a level without a render target behind it.
    int32_t surfaces[2] = {Surface_Create(8, 8, -1), Surface_Create(8, 8, -1)};
    for (int i = 0; i < kSurfaceStackLevels; ++i) ASSERT_TRUE(Surface_PushTarget(0, surfaces[i % 2])) << i;
    EXPECT_EQ(Surface_StackDepth(), 17);
    // Slot 1 is tried as well: it would add no level, yet a full stack refuses it with the same
    // message.
    for (int slot : {0, 1})
        EXPECT_THAT(ScriptErrorOf([&] { Surface_PushTarget(slot, surfaces[0]); }),
                    HasSubstr("Surface stack is full - ensure surface_reset_target() is called for each "
                              "surface_set_target()."));
    EXPECT_EQ(Surface_StackDepth(), 17);
    while (Surface_StackDepth() > 0) ASSERT_TRUE(Surface_PopTarget());
    // The surface stack and the render target stack have to empty together; a render target left
    // over here would mean that some pop skipped its half.
    EXPECT_EQ(RenderTarget_Depth(), 0);
    EXPECT_EQ(Surface_GetTarget(), -1);
}

// The outer push does real work and the inner one repeats the same target, so the two pops restore
// different amounts of state.
TEST_F(SurfaceTest, PushAndPopSaveAndRestoreViewportViewAndCulling) {
    const int32_t s = Surface_Create(40, 30, -1);
    Graphics_SetViewport(10, 20, 100, 80);
    Graphics_SetViewArea(5, 6, 100, 80, 0);
    Graphics_CullingOff = 0;
    ASSERT_TRUE(Surface_PushTarget(0, s));
    EXPECT_EQ(Surface_GetTarget(), s);
    EXPECT_EQ(RenderTarget_Depth(), 1);
    int vx, vy, vw, vh;
    Graphics_GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vw, 40);
    EXPECT_EQ(vh, 30);
    EXPECT_EQ(g_ViewArea.width, 40);
    // The flip mode is -1 while a surface is the target and 1 on the window, as the last check of
    // this test shows.
    EXPECT_EQ(Graphics_GetYFlipMode(), -1);

    // The same surface again: a level without GPU work.
    ASSERT_TRUE(Surface_PushTarget(0, s));
    EXPECT_EQ(Surface_StackDepth(), 2);
    // The surface stack grew to 2 but the render target stack did not, since the target is already
    // bound.
    EXPECT_EQ(RenderTarget_Depth(), 1);
    // Both values are changed after the inner push to tell its pop apart: culling returns to the
    // saved 0, while the 2 x 2 viewport stays.
    Graphics_CullingOff = 1;
    Graphics_SetViewport(1, 1, 2, 2);
    ASSERT_TRUE(Surface_PopTarget());
    EXPECT_EQ(Graphics_CullingOff, 0) << "restored from the level";
    Graphics_GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vw, 2) << "no GPU work: viewport left alone";
    EXPECT_EQ(RenderTarget_Depth(), 1);

    // This pop belongs to the push that changed the target, so it brings back the window's
    // viewport and view area from before that push, whatever was set in between.
    ASSERT_TRUE(Surface_PopTarget());
    EXPECT_EQ(Graphics_CullingOff, 0);
    Graphics_GetViewport(&vx, &vy, &vw, &vh);
    EXPECT_EQ(vx, 10);
    EXPECT_EQ(vy, 20);
    EXPECT_EQ(vw, 100);
    EXPECT_EQ(vh, 80);
    EXPECT_EQ(g_ViewArea.x, 5);
    EXPECT_EQ(g_ViewArea.y, 6);
    EXPECT_EQ(RenderTarget_Depth(), 0);
    EXPECT_EQ(Graphics_GetYFlipMode(), 1);
}

// Slot 0 owns the level; a further slot attaches to the render target that is already on top.
// Freeing must keep the two cases apart.
TEST_F(SurfaceTest, ExtraSlotsAttachWithoutALevelAndAreDetachedWhenFreed) {
    if (RenderTarget_MaxColourAttachments() < 2) GTEST_SKIP() << "one colour attachment only";
    const int32_t main = Surface_Create(16, 16, -1);
    const int32_t extra = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_PushTarget(0, main));
    ASSERT_TRUE(Surface_PushTarget(1, extra));
    EXPECT_EQ(Surface_StackDepth(), 1);
    EXPECT_EQ(Surface_GetTargetExt(1), extra);
    // Asking for a slot with no target gives -1 rather than an error.
    EXPECT_EQ(Surface_GetTargetExt(7), -1);
    EXPECT_TRUE(Surface_PushTarget(1, extra)) << "already that slot's target";
    EXPECT_TRUE(Surface_IsInUse(extra));

    // Freeing the extra target must not pop the level that belongs to the main one.
    Surface_Free(extra, false);
    EXPECT_EQ(Surface_StackDepth(), 1);
    EXPECT_EQ(Surface_GetTarget(), main);
    EXPECT_EQ(Surface_GetTargetExt(1), -1);
    // The attachment itself must be cleared too, or the render target would still name a texture
    // that has been freed.
    EXPECT_EQ(RenderTarget_Top().colourSlots[1], 0);

    // Freeing the slot-0 target pops once.
    Surface_Free(main, false);
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(RenderTarget_Depth(), 0);
}

TEST_F(SurfaceTest, AFullRenderTargetStackLeavesTheSurfaceStackBalanced) {
    const int32_t s = Surface_Create(8, 8, -1);
    // The render target stack is filled directly, leaving the surface stack empty. The push below
    // therefore gets past the surface stack's own limit and fails at the second step.
    int pushed = 0;
    while (RenderTarget_Push()) ++pushed;
    // The message begins with a small letter, unlike the one for a full surface stack. The match
    // is case-sensitive, so it tells which of the two limits was hit.
    EXPECT_THAT(ScriptErrorOf([&] { Surface_PushTarget(0, s); }),
                HasSubstr("surface stack is full - ensure surface_reset_target() is called for each "
                          "surface_set_target()."));
    EXPECT_EQ(Surface_StackDepth(), 0) << "the level is undone";
    EXPECT_EQ(Surface_GetTarget(), -1);
    // The refused push added nothing, so exactly the counted ones are taken off again.
    for (int i = 0; i < pushed; ++i) RenderTarget_Pop();
}

TEST_F(SurfaceTest, TheLastPopDuringGuiDrawingSetsTheGuiProjection) {
    // The hook is a plain function pointer, so its lambda may not capture. A static counter can be
    // used without capturing, and is set to 0 again for repeated runs.
    static int calls = 0;
    calls = 0;
    Room_SetGuiProjection = [] { ++calls; };
    g_DrawingGUI = true;
    const int32_t s = Surface_Create(8, 8, -1);
    Graphics_SetViewport(0, 0, 100, 100);
    ASSERT_TRUE(Surface_PushTarget(0, s));
    ASSERT_TRUE(Surface_PopTarget());
    EXPECT_EQ(calls, 1);
    int vx, vy, vw, vh;
    Graphics_GetViewport(&vx, &vy, &vw, &vh);
    // The replacement hook just counts and sets no viewport, so the surface's width of 8 is still
    // there; restoring the saved one would have given 100.
    EXPECT_EQ(vw, 8) << "the GUI projection stands instead of the saved viewport";
}

TEST_F(SurfaceTest, DrawFormsConvertDegreesAndRefuseWhatCannotBeDrawn) {
    const int32_t s = Surface_Create(20, 10, -1);
    // Pending() is indexed from the start of the batch, so earlier vertices have to be gone before
    // the corners are checked.
    Graphics_FlushBatch();
    ASSERT_TRUE(Surface_DrawExt(s, 0xFFFFFF, 100, 100, 1, 1, 90, 1));
    // A quarter turn: the top-right corner (20, 0) goes to (100, 80).
    EXPECT_NEAR(Pending()[1].x, 100, 1e-3f);
    EXPECT_NEAR(Pending()[1].y, 80, 1e-3f);
    Graphics_FlushBatch();
    ASSERT_TRUE(Surface_DrawStretched(s, 0xFFFFFF, 0, 0, 40, 5, 1));
    // Vertex 2 is the bottom-right corner. The 20 x 10 surface is stretched by 2 across and 0.5
    // down, which puts it at (40, 5).
    EXPECT_NEAR(Pending()[2].x, 40, 1e-4f);
    EXPECT_NEAR(Pending()[2].y, 5, 1e-4f);
    Graphics_FlushBatch();
    EXPECT_FALSE(Surface_DrawStretched(s, 0xFFFFFF, 0, 0, 0, 5, 1));
    EXPECT_FALSE(Surface_DrawStretched(s, 0xFFFFFF, 0, 0, 5, -1, 1));
    EXPECT_TRUE(Surface_Draw(s, 1, 2, 1));
    EXPECT_TRUE(Surface_DrawGeneral(s, 1, 2, 3, 4, 0, 0, 5, 5, 0, 0, 1, 1, 45, 1));
    EXPECT_TRUE(Surface_DrawPart(s, 0xFFFFFF, 0, 0, 5, 5, 0, 0, 1, 1, 1));
    EXPECT_TRUE(Surface_DrawTiled(s, true, false, 0xFFFFFF, 0, 0, 1, 1, 0, 0, 50, 10, 1));
    Graphics_FlushBatch();
    EXPECT_FALSE(Surface_Draw(s + 100, 0, 0, 1));
    EXPECT_FALSE(Surface_DrawExt(s + 100, 0, 0, 0, 1, 1, 0, 1));
    // The part form raises a script error for a missing surface, where the two forms above return
    // false.
    EXPECT_THAT(ScriptErrorOf([&] { Surface_DrawPart(s + 100, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1); }),
                HasSubstr("Trying to use non-existing surface."));
}

TEST_F(SurfaceTest, PixelsDrawnIntoASurfaceAndThenRotatedOntoTheWindowLandWhereExpected) {
    const int32_t s = Surface_Create(32, 16, -1);
    Fill(s, 0x0000FF);  // red
    // The right half green.
    const int white = SolidTexture(1, 1, 0xFFFFFFFFu);
    ASSERT_TRUE(Surface_PushTarget(0, s));
    // The white texel is scaled to 16 x 16 from x = 16, covering the right half of the 32 x 16
    // surface and leaving the left half red.
    Texture_DrawExt(white, 0x00FF00, 0, 0, 16, 0, 16, 16, 0, 1);
    ASSERT_TRUE(Surface_PopTarget());
    Graphics_Clear(0, 0, 1, 1.0f);
    // A quarter turn at (100, 100): surface x runs up the window, surface y to the right.
    ASSERT_TRUE(Surface_DrawExt(s, 0xFFFFFF, 100, 100, 1, 1, 90, 1));
    Graphics_FlushBatch();
    // The point (4, 4) lands at (100 + 4, 100 - 4) and (24, 4) at (104, 76). A surface drawn
    // upside down or turned the other way would miss these pixels.
    EXPECT_EQ(Pixel(104, 96), 0x0000FFu) << "surface (4, 4): red";
    EXPECT_EQ(Pixel(104, 76), 0x00FF00u) << "surface (24, 4): green";
    EXPECT_EQ(Pixel(96, 96), 0u) << "left of the anchor: nothing";
    EXPECT_EQ(Pixel(104, 104), 0u) << "below the anchor: nothing";
}

TEST_F(SurfaceTest, BitmapsOfRectanglesPartlyOutsideAreZeroFilled) {
    const int32_t s = Surface_Create(64, 64, -1);
    Fill(s, 0x0000FF);
    auto inside = Surface_GetBitmap(s, 0, 0, 2, 2);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(BitmapPixel(*inside, 1, 1), kRed);
    // A rectangle wholly inside must not write the warning that the next one provokes.
    EXPECT_FALSE(Logged("Trying to grab data"));

    // The rectangle runs to 68 on a surface of 64, so 4 columns and 4 rows are real. The bitmap
    // keeps the full 8 x 8 size and the rest reads 0.
    auto edge = Surface_GetBitmap(s, 60, 60, 8, 8);
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(Logged("Trying to grab data from outside surface bounds: x = 60, y = 60, w = 8, h = 8\n"));
    EXPECT_EQ(edge->GetWidth(), 8);
    EXPECT_EQ(edge->GetHeight(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(BitmapPixel(*edge, x, y), x < 4 && y < 4 ? kRed : 0u) << x << ", " << y;

    // An empty rectangle and a missing surface both give a null bitmap.
    EXPECT_EQ(Surface_GetBitmap(s, 0, 0, 0, 4), nullptr);
    EXPECT_EQ(Surface_GetBitmap(s + 100, 0, 0, 4, 4), nullptr);
}

TEST_F(SurfaceTest, NoSurfaceSurvivesAGraphicsResetOrTheTableFreeAll) {
    const int32_t a = Surface_Create(8, 8, -1);
    const int32_t b = Surface_Create(8, 8, -1);
    // The reset happens with b still pushed, so both stacks must be emptied along with the
    // surfaces.
    ASSERT_TRUE(Surface_PushTarget(0, b));
    ASSERT_TRUE(Graphics_Reset());
    EXPECT_FALSE(Surface_Exists(a));
    EXPECT_FALSE(Surface_Exists(b));
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(RenderTarget_Depth(), 0);

    const int32_t c = Surface_Create(8, 8, -1);
    // Freeing the texture table takes the surface records with it, so no record is left naming a
    // slot that is gone.
    Texture_FreeAll();
    EXPECT_FALSE(Surface_Exists(c));
    EXPECT_EQ(Texture_SlotCount(), 0);
}

}  // namespace
