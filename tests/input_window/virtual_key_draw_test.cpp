// Shown virtual keys drawn into a real window: two white triangles per key at depth 0.5, at the
// key's GUI rectangle scaled to the window, and the pixels they leave.
#include "gfx/graphics_window_fixture.h"

#include <vector>

#include "gfx/graphics_core.h"
#include "input/hooks.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "room/room_draw.h"
#include "room/room_install.h"
#include "vm/vm_install.h"

namespace {

// Draws virtual keys through IO_DrawVirtualKeys into a real window and checks both the vertices
// batched and the pixels left behind. The fixture wraps the Input_EndWindowDraw hook: the wrapper
// copies the pending batch into Drawn, then calls the saved hook. Drawn holds the latest capture
// until the next one replaces it, so a draw that never reaches the hook leaves it unchanged.
constexpr uint32_t kWhite = 0xFFFFFFu;

std::vector<TexturedVertex>& Drawn() {
    static std::vector<TexturedVertex> vertices;
    return vertices;
}

class VirtualKeyDraw : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Graphics_InstallHooks();
        Room_InstallHooks();
        VM_InstallHooks();
        // What reaches the batch, copied before the real end of window-space drawing flushes it.
        restore_ = Input_EndWindowDraw;
        // The hook is a plain function pointer, so this lambda cannot capture the fixture; it
        // reaches the vertex copy and the saved hook through function-local statics instead.
        Input_EndWindowDraw = [] {
            Drawn().assign(Pending(), Pending() + PendingCount());
            Restore()();
        };
        Restore() = restore_;
        Drawn().clear();
        g_GuiSettings = GuiSettings{};
        IO_Init();
    }
    void TearDown() override {
        // restore_ is still null when SetUp returned early, and the hook was not replaced in that
        // case.
        if (restore_) Input_EndWindowDraw = restore_;
        g_GuiSettings = GuiSettings{};
        IO_End();
        GraphicsWindowTest::TearDown();
    }

    static void (*&Restore())() {
        static void (*restore)() = nullptr;
        return restore;
    }

    // Fills a free record with both the size and the derived right and bottom edges. In flags, 1
    // marks the key active and 2 shown, so 3 is needed for it to be drawn.
    static VirtualKeyRecord& Key(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t flags) {
        VirtualKeyRecord* k = IO_FindFreeVirtualKey();
        k->x = x;
        k->y = y;
        k->width = w;
        k->height = h;
        k->right = x + w;
        k->bottom = y + h;
        k->keyCode = 65;
        k->flags = flags;
        return *k;
    }

    void (*restore_)() = nullptr;
};

TEST_F(VirtualKeyDraw, ShownKeysAreWhiteQuadsAtTheirScaledRectangles) {
    Key(100, 100, 20, 10, 1);  // active, hidden
    Key(10, 20, 30, 40, 3);    // active, shown
    struct Case {
        int32_t guiW, guiH;  // -1: the client size
        float scale;
    };
    // The second case halves the GUI size, so the key at 10..40 by 20..60 lands on window pixels
    // 20..80 by 40..120.
    for (const Case c : {Case{-1, -1, 1.0f}, Case{kWidth / 2, kHeight / 2, 2.0f}}) {
        SCOPED_TRACE(c.scale);
        g_GuiSettings.width = c.guiW;
        g_GuiSettings.height = c.guiH;
        // Clearing to colour 0 removes the previous case's quad and gives the outside pixels their
        // expected value.
        Graphics_Clear(0, 0, 1, 1.0f);
        IO_DrawVirtualKeys();
        ASSERT_EQ(Drawn().size(), 6u) << "one shown key; the hidden one is not drawn";
        const float x0 = 10 * c.scale, y0 = 20 * c.scale, x1 = 40 * c.scale, y1 = 60 * c.scale;
        // Top left, top right, bottom right, then bottom right, bottom left, top left: two
        // triangles sharing a diagonal.
        const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}};
        for (int i = 0; i < 6; ++i) {
            const TexturedVertex& v = Drawn()[i];
            EXPECT_FLOAT_EQ(v.x, corners[i][0]) << i;
            EXPECT_FLOAT_EQ(v.y, corners[i][1]) << i;
            EXPECT_FLOAT_EQ(v.z, 0.5f) << i;
            EXPECT_EQ(v.colour, 0xFFFFFFFFu) << i;
            EXPECT_EQ(v.u, 0.0f);
            EXPECT_EQ(v.v, 0.0f);
        }
        const int cx = static_cast<int>((x0 + x1) / 2), cy = static_cast<int>((y0 + y1) / 2);
        EXPECT_EQ(Pixel(cx, cy), kWhite);
        EXPECT_EQ(Pixel(static_cast<int>(x0) + 1, static_cast<int>(y0) + 1), kWhite) << "top left inside";
        EXPECT_EQ(Pixel(static_cast<int>(x1) + 2, cy), 0u) << "right of the key";
        EXPECT_EQ(Pixel(cx, static_cast<int>(y1) + 2), 0u) << "below the key";
        EXPECT_EQ(Pixel(110, 105), 0u) << "the hidden key";
    }
}

TEST_F(VirtualKeyDraw, NothingIsDrawnWithoutShownKeysOrWithAZeroGuiSize) {
    Key(10, 20, 30, 40, 1);
    IO_DrawVirtualKeys();
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(PendingCount(), 0);
    IO_VirtualKeys()[0].flags = 3;
    g_GuiSettings.width = 0;
    IO_DrawVirtualKeys();
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(PendingCount(), 0);
    // Going back to -1, the client size, draws the same key, which shows that the zero width alone
    // held it back.
    g_GuiSettings.width = -1;
    IO_DrawVirtualKeys();
    EXPECT_EQ(Drawn().size(), 6u);
}

}  // namespace
