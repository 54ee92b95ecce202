// The debug overlay's markers, frame end and drawing, on a real window under Xvfb with a stepped
// overlay clock, so that frames last exactly the stepped time.

#include "gfx/graphics_window_fixture.h"
// After the fixture: it brings in the test framework before Xlib.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/game_header.h"
#include "gfx/gl_backend.h"
#include "gfx/gpu_state.h"
#include "gfx/matrix.h"
#include "gfx/overlay_flags.h"
#include "input/io_state.h"
#include "input/io_x11.h"
#include "run/run_frame.h"
#include "vm/debug_overlay.h"

namespace {

// The tests drive the overlay through its own entry points while DebugOverlay_Clock returns g_now,
// so overlay time moves only when a test or a helper adds to this number of microseconds. The
// marker tests compare the recorded starts, ends, count and depth. The drawing tests end frames on
// a cleared window, then read back pixels, the recorded text calls or the pending vertices. The
// control tests feed mouse releases through the input layer, run a frame on each and compare
// overlayFlags and the tap index. Clock, flags and rate are globals, so the fixtures save them in
// SetUp and put them back in TearDown.
int64_t g_now = 0;

// Needs no window: it derives straight from the test framework's class and keeps overlayFlags at
// 0, so its checks rest on the marker records and the rate alone.
class OverlayMarkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_clock_ = DebugOverlay_Clock;
        DebugOverlay_Clock = [] { return g_now; };
        // Restarting at a fixed time lets the tests state absolute times: a root begun before any
        // step starts at 1000000.
        g_now = 1000000;
        saved_flags_ = overlayFlags;
        saved_fps_ = currentFps;
        overlayFlags = 0;
        VMOverlay_Init();
        DebugOverlay_RecordedCalls().clear();
    }
    void TearDown() override {
        // A test may finish with a frame still started, as the one that begins a marker without a
        // frame does. It is ended here while the stepped clock is still installed, so the next
        // test finds no frame in progress.
        if (DebugOverlay_FrameStarted()) VMOverlay_EndFrame();
        DebugOverlay_Clock = saved_clock_;
        overlayFlags = saved_flags_;
        currentFps = saved_fps_;
        Run_WaitingForDebugger = false;
        DebugOverlay_RecordedCalls().clear();
    }
    // The step is added before the marker begins, so it is the time since the previous event and
    // not part of the new marker.
    static void Begin(const char* label, int64_t step = 0) {
        g_now += step;
        VMOverlay_BeginMarker(0xff123456u, label);
    }
    // The step is added before the marker ends, so it does count towards the length of the marker
    // being closed.
    static void End(int64_t step = 0) {
        g_now += step;
        VMOverlay_EndMarker();
    }

    int64_t (*saved_clock_)() = nullptr;
    uint32_t saved_flags_ = 0;
    float saved_fps_ = 0;
};

TEST_F(OverlayMarkerTest, AFrameKeepsItsMarkersInBeginOrderUnderTheRoot) {
    VMOverlay_BeginFrame();
    Begin("Update", 100);
    Begin("Inner", 50);
    End(25);
    End(25);
    g_now += 800;
    // Read before the frame ends so that the check below is on the difference; the counter's own
    // starting value does not matter.
    const int32_t frames = DebugOverlay_FrameCounter();
    VMOverlay_EndFrame();
    ASSERT_EQ(DebugOverlay_MarkerCount(), 3);
    const OverlayMarker* m = DebugOverlay_Markers();
    struct Row {
        const char* label;
        int64_t start, end;
    };
    // Traced from 1000000: Update begins after 100, Inner 50 later at 1000150. The first end, 25
    // on, closes Inner at 1000175 and the second closes Update at 1000200. The last 800 bring the
    // root to 1001000.
    const Row rows[] = {
        {"Total", 1000000, 1001000}, {"Update", 1000100, 1000200}, {"Inner", 1000150, 1000175}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(m[i].label, rows[i].label);
        EXPECT_EQ(m[i].start, rows[i].start) << rows[i].label;
        EXPECT_EQ(m[i].end, rows[i].end) << rows[i].label;
    }
    EXPECT_EQ(m[0].colour, kOverlayRootColour);
    EXPECT_FLOAT_EQ(currentFps, 1000.0f) << "1,000,000 / 1000 microseconds";
    EXPECT_EQ(DebugOverlay_FrameCounter(), frames + 1);
    EXPECT_FALSE(DebugOverlay_FrameStarted());
}

TEST_F(OverlayMarkerTest, MarkersLeftOpenAllEndWithTheFrame) {
    VMOverlay_BeginFrame();
    Begin("Left open", 10);
    Begin("Also open", 10);
    // 10 + 10 + 980 makes a frame of 1000 microseconds. The two markers have no end of their own,
    // so they must take the frame's end time, as the root does.
    g_now += 980;
    VMOverlay_EndFrame();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(DebugOverlay_Markers()[i].end, 1001000) << i;
    EXPECT_EQ(DebugOverlay_Depth(), 0);
    EXPECT_FLOAT_EQ(currentFps, 1000.0f);
}

TEST_F(OverlayMarkerTest, BeginsPastTheLimitAreRefusedAndTheirEndsCountedOff) {
    VMOverlay_BeginFrame();
    // The root already holds one record, so these 1099 begins ask for more than the array has.
    // Those past the limit add neither a record nor depth, yet each still gets an end below.
    for (int i = 1; i < 1100; ++i) Begin("deep", 1);
    EXPECT_EQ(DebugOverlay_MarkerCount(), kOverlayMarkerCount);
    EXPECT_EQ(DebugOverlay_Depth(), kOverlayMarkerCount);
    for (int i = 1; i < 1100; ++i) End(1);
    EXPECT_EQ(DebugOverlay_Depth(), 1) << "every end paired with its own begin: the root stays open";
    // The innermost record was the 1023rd begin; it was ended by the 1023rd end from the outside in.
    const OverlayMarker& innermost = DebugOverlay_Markers()[kOverlayMarkerCount - 1];
    // With 1023 begins recorded under the root, 76 of the 1099 are refused. The first 76 ends are
    // used up on those, and the 77th closes the innermost record. From its begin that is 76 steps
    // of refused begins plus 77 steps of ends: 153, or 1 + 2 * 76. Were refused begins not
    // counted, the first end would close it and give 77.
    EXPECT_EQ(innermost.end - innermost.start, 1 + 2 * (1099 - (kOverlayMarkerCount - 1))) << innermost.start;
}

TEST_F(OverlayMarkerTest, WithoutAStartedFrameBeginAndEndStartOneAndAnEndAtDepthZeroDoesNothing) {
    EXPECT_FALSE(DebugOverlay_FrameStarted());
    // An end with no frame starts one, which records the root, and then closes that root: one
    // marker and depth 0.
    VMOverlay_EndMarker();
    EXPECT_TRUE(DebugOverlay_FrameStarted());
    EXPECT_EQ(DebugOverlay_MarkerCount(), 1);
    EXPECT_EQ(DebugOverlay_Depth(), 0) << "the end closed the root it began";
    g_now += 7;
    VMOverlay_EndMarker();
    // The second end comes 7 microseconds later at depth 0. Had it touched the root again, the end
    // would read 1000007.
    EXPECT_EQ(DebugOverlay_Markers()[0].end, 1000000) << "nothing open: nothing changes";
    VMOverlay_EndFrame();

    // The frame was ended just above, so this begin has to start a new one: the root takes index 0
    // and the marker itself index 1. TearDown ends the frame.
    VMOverlay_BeginMarker(0xff00ff00u, "IO&Hobb");
    EXPECT_EQ(DebugOverlay_MarkerCount(), 2);
    EXPECT_STREQ(DebugOverlay_Markers()[0].label, "Total");
}

TEST_F(OverlayMarkerTest, AClockThatDidNotAdvanceKeepsTheLastRate) {
    // The rate is 1,000,000 divided by the frame's length, and here that length is 0. The value
    // set beforehand must survive instead of a division by zero.
    currentFps = 59.0f;
    VMOverlay_BeginFrame();
    VMOverlay_EndFrame();
    EXPECT_FLOAT_EQ(currentFps, 59.0f);
}

// Adds the stepped clock to the window fixture. Unlike the marker fixture it leaves overlayFlags
// as they are, so a test that draws whole frames sets the flags it needs first.
class OverlayDrawTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        saved_clock_ = DebugOverlay_Clock;
        DebugOverlay_Clock = [] { return g_now; };
        g_now = 5000000;
        saved_flags_ = overlayFlags;
        saved_fps_ = currentFps;
        VMOverlay_Init();
        // The recorded text calls pile up in one global list, so it is emptied before a test
        // counts them.
        DebugOverlay_RecordedCalls().clear();
    }
    void TearDown() override {
        DebugOverlay_Clock = saved_clock_;
        overlayFlags = saved_flags_;
        currentFps = saved_fps_;
        Run_WaitingForDebugger = false;
        DebugOverlay_RecordedCalls().clear();
        // The base class goes last here as it went first in SetUp, so the overlay's globals are
        // put back while the window is still up.
        GraphicsWindowTest::TearDown();
    }
    // One frame of `micros` with only the root marker, on a cleared window.
    void Frame(int64_t micros, uint32_t clear = 0xff000000u) {
        Graphics_Clear(clear, 0, 3, 1.0f);
        VMOverlay_BeginFrame();
        // The clock moves between begin and end, so the root marker, and with it the frame, lasts
        // exactly `micros`.
        g_now += micros;
        VMOverlay_EndFrame();
    }
    // Returns a copy, which stays as it was when later frames add calls or the list is cleared.
    std::vector<DebugOverlayCall> Texts() const { return DebugOverlay_RecordedCalls(); }

    int64_t (*saved_clock_)() = nullptr;
    uint32_t saved_flags_ = 0;
    float saved_fps_ = 0;
};

TEST_F(OverlayDrawTest, AFrameWithOnlyTheRootShowsOneDarkBlueBarAndTheTicks) {
    overlayFlags = kDebugOverlayFrameRate;
    currentFps = 30.0f;
    // Half the bar span: the bar covers half the width.
    Frame(33333);
    const int w = kWidth;
    // Pixel values carry red in the low byte and blue in the high one, as the yellow 0x00ffff of
    // the memory bar shows, so 0x800000 is blue at half strength. The probes keep a few pixels
    // from the bar's end, where rounding decides the column.
    EXPECT_EQ(Pixel(w / 2 - 20, 17), 0x800000u) << std::hex << Pixel(w / 2 - 20, 17);
    EXPECT_EQ(Pixel(w / 2 - 3, 19), 0x800000u);
    EXPECT_EQ(Pixel(w / 2 + 3, 19), 0u) << "past the frame's end";
    EXPECT_EQ(Pixel(w / 4, 25), 0u) << "the bar row ends at 20";
    // A tick at 3q, past the rate text; a line on a pixel edge lands in the column either side.
    EXPECT_TRUE(Pixel(3 * w / 4 - 1, 9) == 0xffffffu || Pixel(3 * w / 4, 9) == 0xffffffu);
    EXPECT_EQ(Pixel(3 * w / 4 + 5, 9), 0u) << "no tick between the stops";

    const std::vector<DebugOverlayCall> calls = Texts();
    ASSERT_FALSE(calls.empty());
    // Only the first eight characters are compared, up to the bracket. The text is drawn before
    // the frame's end stores the new rate, so it shows the 30 set above.
    EXPECT_EQ(calls[0].text.substr(0, 8), "30fps\t\t(") << "the previous frame's rate";
    EXPECT_EQ(calls[0].colour, 0xffffffffu);
    EXPECT_EQ(calls[0].outline, 0xff000000u);
    // 1,000,000 / 33333 is about 30.0003, hence the tolerance.
    EXPECT_NEAR(currentFps, 30.0f, 0.01f);
}

TEST_F(OverlayDrawTest, NoBarsWhileTheRunWaitsForTheDebugger) {
    overlayFlags = kDebugOverlayFrameRate;
    Run_WaitingForDebugger = true;
    Frame(33333);
    // A frame of this length would fill half the width at this height, so a black pixel an eighth
    // of the way across means that the bar was left out.
    EXPECT_EQ(Pixel(kWidth / 8, 18), 0u);
    EXPECT_EQ(Texts().size(), 1u) << "the rate text still shows";
}

TEST_F(OverlayDrawTest, TheHeaderBandItsTextsAndTheMenu) {
    struct Case {
        uint32_t flags;
        std::vector<std::string> texts;
    };
    // The menu entries appear only together with the header: the menu flag alone yields no text at
    // all. Each entry shows its own flag, so with audio set and the frame rate clear the menu
    // reads OFF and ON.
    const Case cases[] = {
        {kDebugOverlayHeader, {"Hobbworks Runner v1.0(999)[r32908] ", "CLOSE"}},
        {kDebugOverlayHeader | kDebugOverlayMenu | kDebugOverlayAudio,
         {"Hobbworks Runner v1.0(999)[r32908] ", "CLOSE", "FPS : OFF", "AUDIO : ON"}},
        {kDebugOverlayMenu, {}},
    };
    g_GameHeader.headerFormat = 0;
    for (const Case& c : cases) {
        DebugOverlay_RecordedCalls().clear();
        overlayFlags = c.flags;
        // Cleared to white, because the band is found by how far it darkens what lies under it.
        Frame(16666, 0xffffffffu);
        std::vector<std::string> texts;
        for (const DebugOverlayCall& call : Texts()) {
            texts.push_back(call.text);
            EXPECT_EQ(call.colour, 0xffffffffu) << call.text;
            if (call.text == "CLOSE") {
                EXPECT_EQ(call.x, kWidth - 80);
                EXPECT_EQ(call.y, 80);
            }
        }
        EXPECT_EQ(texts, c.texts) << c.flags;
        // A quarter-opaque white shows through the band; without the band the window stays white.
        const uint32_t inside = Pixel(kWidth / 2, 90), below = Pixel(kWidth / 2, 110);
        if (c.flags & kDebugOverlayHeader) {
            // A quarter of 255 is 63.75, which is 0x3f when truncated; the tolerance of 2 allows
            // for rounding in the blend.
            EXPECT_NEAR(static_cast<int>(inside & 0xff), 0x3f, 2) << std::hex << inside;
        } else {
            EXPECT_EQ(inside, 0xffffffu);
        }
        EXPECT_EQ(below, 0xffffffu) << "the band ends at 100";
    }
}

TEST_F(OverlayDrawTest, TheGlyphDrawerMeasuresMovesAndHandsBackWhatItDidNotWrite) {
    // The advances are 7 for '!', 11 for '0' and 13 for '@': 31 for the three, and 18 when the
    // count stops after two.
    EXPECT_EQ(DebugOverlay_TextWidth("!0@", 3), 31);
    EXPECT_EQ(DebugOverlay_TextWidth("!0@", 2), 18) << "at most the given count";
    EXPECT_EQ(DebugOverlay_LineHeight(), 15);
    struct Case {
        const char* text;
        float x;
        int width;
        int quads;
    };
    // The width is how far the pen travels from the starting x, so a tab's share depends on where
    // it starts. The quads are the glyphs actually drawn, which may be fewer than the characters.
    const Case cases[] = {
        {"\t!", 0.0f, 7, 1},          // a tab on a stop does not move
        {"\t!", 1.0f, 63 + 7, 1},     // from 1 to the next stop at 64
        {"\t!", 64.9f, 7, 1},         // x truncated first: 64 is a stop
        {" !", 0.0f, 14, 1},          // a space advances by 7 and draws nothing
        {"!\x01\x89!", 0.0f, 14, 2},  // 1 and 137 neither draw nor move
        {"", 5.0f, 0, 0},
    };
    ASSERT_TRUE(DebugOverlay_SetupRender());
    for (const Case& c : cases) {
        // The batch is flushed before the count is taken, so the difference afterwards belongs to
        // this text alone.
        Graphics_FlushBatch();
        const int before = PendingCount();
        EXPECT_EQ(DebugOverlay_DrawText(0xffffffffu, c.text, 100, c.x, 3.5f, 1, 1), c.width) << c.text;
        // Each glyph is two triangles of three vertices. Characters that only move the pen, or do
        // nothing, must add none.
        EXPECT_EQ(PendingCount() - before, 6 * c.quads) << c.text;
        // Without a quad there is no vertex at index `before` to look at.
        if (c.quads == 0) continue;
        const TexturedVertex& first = Pending()[before];
        EXPECT_FLOAT_EQ(first.z, 0.7f);
        EXPECT_FLOAT_EQ(first.y, 3.0f) << "y truncated";
        EXPECT_FLOAT_EQ(first.u, 7 / 256.0f) << "'!' sits at (7, 2) in the font";
        EXPECT_FLOAT_EQ(first.v, 2 / 128.0f);
        // Vertex 4 lies on the glyph's far side: u runs from 7 to 14, the 7 pixels of '!', and y
        // from 3 to 16, as a glyph is 13 high.
        EXPECT_FLOAT_EQ(Pending()[before + 4].u, 14 / 256.0f);
        EXPECT_FLOAT_EQ(Pending()[before + 4].y, 3.0f + 13.0f);
    }
    // The scale applies to the advance as well: 2 * (7 + 11) = 36, with '@' cut off by the count.
    EXPECT_EQ(DebugOverlay_DrawText(0xffffffffu, "!0@", 2, 0, 0, 2, 1), 36) << "x scale 2, two glyphs";
    DebugOverlay_RestoreRender();
}

TEST_F(OverlayDrawTest, OutlinedTextShowsOnTheWindow) {
    Graphics_Clear(0xff000000u, 0, 3, 1.0f);
    ASSERT_TRUE(DebugOverlay_SetupRender());
    // Two '@' of 13 make 26, and the outline adds one pixel on either side.
    EXPECT_EQ(DebugOverlay_PrintOutlined(20, 40, 0xffffffffu, 0xff0000ffu, "%s", "@@"), 26 + 2);
    DebugOverlay_RestoreRender();
    // The font is smoothed: count lit pixels, and the brightest of them for the white glyphs.
    int lit = 0, outside = 0;
    uint32_t brightest = 0;
    for (int y = 30; y < 70; ++y)
        for (int x = 10; x < 60; ++x) {
            const uint32_t p = Pixel(x, y);
            // The text starts at (20, 40) and is 26 by 13. With a pixel of outline around it, it
            // spans x 19 to 47 and y 39 to 54; anything lit beyond that counts as outside.
            const bool inside = x >= 19 && x <= 47 && y >= 39 && y <= 54;
            if (!inside && p != 0) ++outside;
            if (p == 0) continue;
            ++lit;
            // The smallest of the three channels tells the glyphs from their outline: the outline
            // has a single colour channel, so its minimum is 0, while white raises all three. The
            // last shift needs no mask because Pixel returns nothing above bit 23.
            const uint32_t low = std::min({p & 0xffu, (p >> 8) & 0xffu, p >> 16});
            brightest = std::max(brightest, low);
        }
    EXPECT_GT(lit, 100) << "two '@' glyphs with their outlines";
    EXPECT_GT(brightest, 0x60u) << "white shows in the glyphs";
    EXPECT_EQ(outside, 0);
}

TEST_F(OverlayDrawTest, WrappedTextBreaksAtSpacesAndLineBreaksWithinTheWidth) {
    // '@' is 13 wide and a space 7: three five-'@' words fit the 252 pixels, a fourth does not.
    const std::string five = "@@@@@", twenty(20, '@');
    struct Line {
        std::string text;
        float x, y;
    };
    struct Case {
        const char* what;
        int32_t x;
        std::string text;
        std::vector<Line> lines;
    };
    // Three words take 15 * 13 + 2 * 7 = 209 pixels; a fourth with its space would make 281, over
    // the 252. The twenty '@' are 260 wide and do not fit even alone. The space at a break is
    // dropped from both lines, and each line moves down by the line height of 15. Centred lines
    // are placed one by one: (kWidth + 1 - width) / 2 in whole pixels.
    const Case cases[] = {
        {"a word that does not fit starts a line",
         5,
         five + " " + five + " " + five + " " + five + "\nab",
         {{five + " " + five + " " + five, 5, 30}, {five, 5, 45}, {"ab", 5, 60}}},
        {"a word wider than the window keeps a line of its own",
         0,
         "a " + twenty + " b",
         {{"a", 0, 30}, {twenty, 0, 45}, {"b", 0, 60}}},
        {"an empty line still advances", 0, "a\n\nb", {{"a", 0, 30}, {"", 0, 45}, {"b", 0, 60}}},
        {"the centring x centres each line",
         kOverlayCentreX,
         five + "\n@",
         {{five, (kWidth + 1 - 65) / 2, 30}, {"@", (kWidth + 1 - 13) / 2, 45}}},
    };
    ASSERT_TRUE(DebugOverlay_SetupRender());
    for (const Case& c : cases) {
        DebugOverlay_RecordedCalls().clear();
        // The return value is the number of lines, including empty ones, which are also recorded
        // as calls with empty text. The "%s" keeps the text itself from being read as a format.
        EXPECT_EQ(DebugOverlay_PrintWrapped(c.x, 30, 0xffffffffu, 0xff000000u, "%s", c.text.c_str()),
                  static_cast<int>(c.lines.size()))
            << c.what;
        const std::vector<DebugOverlayCall> calls = Texts();
        // Stops the test on a mismatch, since the loop below indexes both lists with the same i.
        ASSERT_EQ(calls.size(), c.lines.size()) << c.what;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].text, c.lines[i].text) << c.what << " line " << i;
            EXPECT_EQ(calls[i].x, c.lines[i].x) << c.what << " line " << i;
            EXPECT_EQ(calls[i].y, c.lines[i].y) << c.what << " line " << i;
        }
    }
    DebugOverlay_RestoreRender();
}

TEST_F(OverlayDrawTest, TheMemoryBarSpanStartsAt24MiBAndTriples) {
    constexpr int64_t kMiB = int64_t{1} << 20;
    // The span has to stay above the total, so exactly 24 MiB already moves on to 72. For 100 MiB,
    // 72 is too small as well and the next tripling gives 216.
    const std::pair<int64_t, int64_t> spans[] = {
        {0, 24 * kMiB}, {24 * kMiB - 1, 24 * kMiB}, {24 * kMiB, 72 * kMiB}, {100 * kMiB, 216 * kMiB}};
    for (const auto& [total, span] : spans) EXPECT_EQ(DebugOverlay_MemorySpan(total), span) << total;

    // 8 MiB used and 8 free of a 24 MiB span: a third green, a third yellow, a third grey.
    Graphics_Clear(0xff000000u, 0, 3, 1.0f);
    ASSERT_TRUE(DebugOverlay_SetupRender());
    // The bar is 240 wide, so 8 of 24 MiB is 80 pixels: used from 0 to 80, free to 160, and the
    // rest of the span to 240. The samples sit in the middle of each part, and the one at 248 lies
    // past the end.
    DebugOverlay_DrawMemoryBar(0, 50, 240, 10, 8 * kMiB, 8 * kMiB);
    DebugOverlay_RestoreRender();
    struct Sample {
        int x;
        uint32_t pixel;
    };
    const Sample samples[] = {{40, 0x00ff00u}, {120, 0x00ffffu}, {200, 0x808080u}, {248, 0u}};
    for (const Sample& s : samples)
        EXPECT_EQ(Pixel(s.x, 55), s.pixel) << s.x << " " << std::hex << Pixel(s.x, 55);
    EXPECT_EQ(Pixel(40, 62), 0u) << "the bar is 10 high";
}

// The offsets go in the last row, the layout for row vectors multiplied from the left.
Matrix4x4 Translation(float x, float y, float z) {
    Matrix4x4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

void ExpectMatrix(MatrixType type, const Matrix4x4& want, const char* what) {
    Matrix4x4 got;
    Graphics_GetMatrix(type, &got);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(got.m[r][c], want.m[r][c]) << what << " [" << r << "][" << c << "]";
}

// A frame left in the state a game might leave it in: z test, culling, lighting, fog and alpha
// test on, blending off, and a room's matrices. The overlay draws in window pixels regardless and
// hands every state and matrix back unchanged.
TEST_F(OverlayDrawTest, TheRenderSetUpDrawsInWindowPixelsAndGivesEverythingBack) {
    // The first five are the opposite of what the overlay needs, so a state it forgot to set or to
    // hand back would show. The alpha test is not one it sets and must stay on throughout.
    const std::pair<int, uint32_t> game_states[] = {
        {kRenderZTestEnable, 1}, {kRenderCullMode, 2},    {kRenderLightingEnable, 1},
        {kRenderFogEnable, 1},   {kRenderBlendEnable, 0}, {kRenderAlphaTestEnable, 1},
    };
    for (const auto& [state, value] : game_states) GPUState::SetRenderState(state, value);
    const Matrix4x4 world = Translation(3, 4, 0), view = Translation(-100, -50, 10);
    Matrix4x4 projection;
    Matrix_BuildOrtho(projection, 512, -384, 1, 32000);
    Graphics_SetMatrices(&world, &view, &projection);
    // A copy by value, taken once the game's states are in place; the comparison after the restore
    // runs against it.
    const GPUStateSnapshot before = GPUState::current;
    const int depth = GPUState::StackDepth();

    Graphics_Clear(0xff000000u, 0, 3, 1.0f);
    ASSERT_TRUE(DebugOverlay_SetupRender());
    // The set-up saves the game's states by pushing one level, which the restore must pop again.
    EXPECT_EQ(GPUState::StackDepth(), depth + 1);
    for (int state : {kRenderZTestEnable, kRenderCullMode, kRenderLightingEnable, kRenderFogEnable})
        EXPECT_EQ(GPUState::GetRenderState(state), 0u) << state;
    EXPECT_EQ(GPUState::GetRenderState(kRenderBlendEnable), 1u);
    EXPECT_EQ(GPUState::GetRenderState(kRenderAlphaTestEnable), 1u) << "states it does not own are left";
    ExpectMatrix(kMatrixWorld, Translation(0, 0, 0), "world");
    // Shifts the window's centre to the origin, with a small offset of 1 / size on each axis. At z
    // 16000 the drawing lies about midway through the 1 to 32000 range of the projection.
    ExpectMatrix(kMatrixView, Translation(-kWidth / 2 - 1.0f / kWidth, -kHeight / 2 + 1.0f / kHeight, 16000),
                 "view");
    Matrix4x4 window;
    Matrix_BuildOrtho(window, kWidth, -kHeight, 1, 32000);
    ExpectMatrix(kMatrixProjection, window, "projection");
    // Covers x 10 to 50 and y 30 to 40. The three probes below read one pixel inside, one under
    // the lower edge and one past the right edge.
    DebugOverlay_FillRect(10, 30, 50, 40, 0xff00ff00u);
    DebugOverlay_RestoreRender();

    EXPECT_EQ(Pixel(30, 35), 0x00ff00u) << "the rectangle lands at window pixels";
    EXPECT_EQ(Pixel(30, 42), 0u);
    EXPECT_EQ(Pixel(52, 35), 0u);
    EXPECT_EQ(GPUState::StackDepth(), depth);
    // Compares every render state and not just the six set above, so one that drawing changed on
    // the way would be found too.
    for (int i = 0; i < kRenderStateCount; ++i) EXPECT_EQ(GPUState::current.render[i], before.render[i]) << i;
    for (int i = 0; i < kSamplerStateCount; ++i)
        EXPECT_EQ(GPUState::current.sampler[i], before.sampler[i]) << i;
    ExpectMatrix(kMatrixWorld, world, "world after");
    ExpectMatrix(kMatrixView, view, "view after");
    ExpectMatrix(kMatrixProjection, projection, "projection after");

    // The bars of a full frame still sit at y 10 to 20 from the left edge.
    overlayFlags = kDebugOverlayFrameRate;
    // Here the frame's end does its own set-up and restore, with the game's states and matrices
    // still in force; the bar must land where it does in a plain frame.
    Frame(33333);
    EXPECT_EQ(Pixel(kWidth / 2 - 20, 17), 0x800000u) << std::hex << Pixel(kWidth / 2 - 20, 17);
    EXPECT_EQ(Pixel(kWidth / 2 + 3, 19), 0u);
    for (const auto& [state, value] : game_states) EXPECT_EQ(GPUState::GetRenderState(state), value) << state;
    // The render states are global, so the ones this test set are dropped before the next test.
    GPUState::Reset();
}

class OverlayControlsTest : public OverlayDrawTest {
protected:
    void SetUp() override {
        OverlayDrawTest::SetUp();
        // Without a room the overlay's units are the render size: one window pixel each here.
        Window_SetRenderSize(g_ClientWidth, g_ClientHeight);
        // Clicks are computed from kWidth, so they would miss their targets on a window of another
        // size. A failure here keeps the test body from running.
        ASSERT_EQ(g_ClientWidth, kWidth);
        IO_Update();  // the first poll seeds the pending input from the step's
    }
    // A release of the left button at window pixel (x, y), then a frame.
    void Release(int x, int y) {
        IO_WindowMouseX = x;
        IO_WindowMouseY = y;
        // Press and release are both queued before one update, so the frame that follows meets a
        // finished click at the position set above.
        IO_X11ButtonDown(1);
        IO_X11ButtonUp(1);
        IO_Update();
        Frame(16666);
        // A second update moves past the release, so the next frame does not act on it again.
        IO_Update();
    }
    // The taps fall on a grid of ten by ten cells, and half a cell is added to aim at the middle,
    // away from any rounding at the borders. Multiplying before dividing keeps the column's start
    // exact to the pixel.
    void Tap(const OverlayTapCell& cell) {
        Release(cell.column * kWidth / 10 + kWidth / 20, cell.row * kHeight / 10 + kHeight / 20);
    }
};

TEST_F(OverlayControlsTest, TheCloseBoxAndTheMenuEntries) {
    struct Case {
        const char* what;
        uint32_t before;
        int x, y;
        uint32_t after;
    };
    const uint32_t header = kDebugOverlayHeader, menu = kDebugOverlayMenu;
    const uint32_t fps = kDebugOverlayFrameRate, audio = kDebugOverlayAudio;
    // The cases probe both sides of each edge. CLOSE clears header and menu but leaves the bars'
    // flag. The FPS entry answers at both (11, 11) and (73, 25), y 28 falls in the gap, and y 31
    // already belongs to AUDIO.
    const Case cases[] = {
        {"CLOSE hides the header and its menu", header | menu | fps, kWidth - 50, 88, fps},
        {"the close box's left edge is outside", header | menu, kWidth - 80, 88, header | menu},
        {"the close box ends at y 95", header | menu, kWidth - 50, 96, header | menu},
        {"FPS toggles the bars", header | menu | fps, 11, 11, header | menu},
        {"and back on", header | menu, 73, 25, header | menu | fps},
        {"AUDIO toggles the mixer display", header | menu, 40, 31, header | menu | audio},
        {"between the entries nothing", header | menu, 40, 28, header | menu},
    };
    for (const Case& c : cases) {
        // Set afresh for each case, so no case depends on what the click before it did.
        overlayFlags = c.before;
        Release(c.x, c.y);
        EXPECT_EQ(overlayFlags, c.after) << c.what;
    }
}

TEST_F(OverlayControlsTest, TheTapSequencesShowTheHeaderThenTheMenu) {
    overlayFlags = 0;
    for (int i = 0; i < kOverlayHeaderTapCount; ++i) {
        // Each correct tap moves the index on by one, and the header stays hidden until the last.
        // Completing the sequence sets the flag and returns the index to 0.
        EXPECT_EQ(DebugOverlay_TapIndex(), i);
        EXPECT_FALSE(overlayFlags & kDebugOverlayHeader) << i;
        Tap(kOverlayHeaderTaps[i]);
    }
    EXPECT_TRUE(overlayFlags & kDebugOverlayHeader);
    EXPECT_EQ(DebugOverlay_TapIndex(), 0);

    // With the header showing, taps are matched against the menu's sequence instead.
    Tap(kOverlayMenuTaps[0]);
    Tap(kOverlayMenuTaps[1]);
    EXPECT_EQ(DebugOverlay_TapIndex(), 2);
    Release(kWidth / 2, kHeight + 40);  // off the grid
    EXPECT_EQ(DebugOverlay_TapIndex(), 2) << "a release off the grid leaves the sequence";
    Tap({9, 0, 0});  // a wrong cell
    EXPECT_EQ(DebugOverlay_TapIndex(), 0);
    // The wrong cell threw away the two taps made so far, so the sequence has to be entered from
    // its first cell.
    for (const OverlayTapCell& cell : kOverlayMenuTaps) Tap(cell);
    EXPECT_TRUE(overlayFlags & kDebugOverlayMenu);
}

}  // namespace
