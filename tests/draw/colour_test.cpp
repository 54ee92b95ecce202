// The draw colour and alpha, the packing helpers, the corner colours of textured quads and the HSV
// and merge conversions: pure CPU, no display.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "draw/draw_state.h"
#include "draw/text.h"
#include "gfx/colour.h"

namespace {

// Casting a NaN or an infinity to an int is undefined in C++, so the results expected for these
// inputs have to come from explicit handling in the conversions.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class DrawStateTest : public ::testing::Test {
protected:
    // The default colour goes back first because Draw_ResetState copies it into the draw colour.
    // In the other order, a default changed by a test would stay behind as the current colour.
    void TearDown() override {
        g_DefaultDrawColour = 0xFFFFFFFFu;
        Draw_ResetState();
        g_CornerIdMode = false;
    }
};

// Each test runs in its own process, so this sees the values the program starts with.
TEST_F(DrawStateTest, StartsOpaqueBlackWithAWhiteDefault) {
    EXPECT_EQ(g_DrawColour, 0xFF000000u);
    EXPECT_EQ(g_DrawAlpha, 255);
    EXPECT_EQ(g_DefaultDrawColour, 0xFFFFFFFFu);
    EXPECT_FALSE(g_CornerIdMode);
    EXPECT_EQ(g_CurrentFont, -1);
    const uint32_t* q = Colour_GetQuadColours(0xFFFFFF, 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], 0xFFFFFFFFu);
}

// Alpha is scaled by 255 and cut, not rounded: 0.5 gives 127.5 and is stored as 127. Out-of-range
// input is clamped, and NaN counts as 0.
TEST_F(DrawStateTest, AlphaClampsAndTruncates) {
    struct Case {
        float alpha;
        int stored;
    } cases[] = {{0.5f, 127}, {2.0f, 255}, {-1.0f, 0},  {1.0f, 255},
                 {0.0f, 0},   {kNaN, 0},   {kInf, 255}, {-kInf, 0}};
    for (const Case& c : cases) {
        Draw_SetColour(0x123456);
        Draw_SetAlpha(c.alpha);
        EXPECT_EQ(g_DrawAlpha, c.stored) << c.alpha;
        EXPECT_EQ(g_DrawColour, static_cast<uint32_t>(c.stored) << 24 | 0x123456u) << c.alpha;
        // The getter divides the stored byte, so the precision lost on the way in stays lost: 0.5
        // reads back as 127/255, about 0.498.
        EXPECT_FLOAT_EQ(Draw_GetAlpha(), static_cast<float>(c.stored) / 255.0f) << c.alpha;
    }
}

TEST_F(DrawStateTest, ColourKeepsTheAlphaByte) {
    Draw_SetAlpha(0.5f);
    // The top byte 0xAB is dropped, and the 0x7F left by the alpha of 0.5 stays. Red is the low
    // byte, so 0x123456 has red 0x56 and blue 0x12.
    Draw_SetColour(0xAB123456u);
    EXPECT_EQ(Draw_GetColour(), 0x7F123456u);
    EXPECT_EQ(Draw_GetRed(), 0x56);
    EXPECT_EQ(Draw_GetGreen(), 0x34);
    EXPECT_EQ(Draw_GetBlue(), 0x12);
    // The first byte lands in bits 16 to 23. The three-argument form leaves alpha alone, while the
    // fourth argument is clamped like Draw_SetAlpha's, so 2.0 is stored as 255.
    Draw_SetColourBytes(0x01, 0x02, 0x03);
    EXPECT_EQ(g_DrawColour, 0x7F010203u);
    Draw_SetColourBytes(0x0A, 0x0B, 0x0C, 2.0f);
    EXPECT_EQ(g_DrawColour, 0xFF0A0B0Cu);
    EXPECT_EQ(g_DrawAlpha, 255);
}

TEST_F(DrawStateTest, ResetRestoresTheDefaultWithItsTopByte) {
    g_DefaultDrawColour = 0x40FF8000u;
    g_CurrentFont = 3;
    g_TextHAlign = 2;
    g_TextVAlign = 1;
    Draw_SetAlpha(0.25f);
    Draw_SetColour(0x00FF00);
    for (bool shutdown : {false, true}) {
        Draw_ResetState(shutdown);
        // The default word is copied whole, so its top byte 0x40 disagrees with the alpha of 255
        // after a reset. Draw_SetAlpha, in contrast, keeps the two equal.
        EXPECT_EQ(g_DrawColour, 0x40FF8000u);
        EXPECT_EQ(g_DrawAlpha, 255);
        EXPECT_EQ(g_CurrentFont, -1);
        EXPECT_EQ(g_TextHAlign, 0);
        EXPECT_EQ(g_TextVAlign, 0);
    }
    EXPECT_EQ(g_DefaultFont, nullptr);
}

TEST(ColourPacking, FunctionsOfTheTable) {
    // Components are masked to their low 8 bits, not clamped: 0x112 becomes 0x12 and -1 becomes
    // 0xFF. Red goes into the low byte here, whereas Colour_Pack puts its first argument in bits
    // 16 to 23.
    EXPECT_EQ(Colour_MakeRGB(0x112, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(Colour_MakeRGB(-1, 0, 0), 0x0000FFu);
    EXPECT_EQ(Colour_Pack(0x11, 0x22, 0x33, 0x44), 0x44112233u);
    EXPECT_EQ(Colour_Pack(0x111, 0x122, 0x133, 0x80), 0x80112233u);
    EXPECT_EQ(Colour_WithAlpha(0x12345678u, 0x80), 0x80345678u);
    EXPECT_EQ(Colour_PackBytes(0x11, 0x2233, 0x144), 0x113344u);
    const uint8_t bytes[3] = {0xAA, 0xBB, 0xCC};
    EXPECT_EQ(Colour_FromBytes(bytes), 0xAABBCCu);
    float a = -3, b = 300, c = 12.5f;
    Colour_ClampComponents(&a, &b, &c);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 255.0f);
    EXPECT_EQ(c, 12.5f);
}

// The multiplication is cut, so 0.999 * 255 = 254.745 gives 254, and 255 needs an input of 1.0 or
// more.
TEST(ColourPacking, UnitToByteClampsTruncatesAndTakesNaNAsZero) {
    struct Case {
        float x;
        int byte;
    } cases[] = {{0.5f, 127},   {1.0f, 255}, {1.5f, 255}, {-0.5f, 0},
                 {0.999f, 254}, {kNaN, 0},   {kInf, 255}, {-kInf, 0}};
    for (const Case& c : cases) EXPECT_EQ(Colour_UnitToByte(c.x), c.byte) << c.x;
}

TEST(ColourPacking, SwapRedBlueKeepsGreenAndAlpha) {
    uint32_t w = 0x80112233u;
    Colour_SwapRedBlue(&w);
    EXPECT_EQ(w, 0x80332211u);
    // Red and blue are both 0xFF, so a correct swap returns the same word and a stray shifted bit
    // would show.
    w = 0x00FF00FFu;
    Colour_SwapRedBlue(&w);
    EXPECT_EQ(w, 0x00FF00FFu) << "the old green never reaches the alpha byte";
}

class QuadColoursTest : public ::testing::Test {
protected:
    // The words for white are cached by alpha between calls, so asking for opaque white puts the
    // cache back to its starting state.
    void TearDown() override {
        g_CornerIdMode = false;
        Colour_GetQuadColours(0xFFFFFF, 1.0f);
    }
    static void Expect(const uint32_t* q, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
        EXPECT_EQ(q[0], c0);
        EXPECT_EQ(q[1], c1);
        EXPECT_EQ(q[2], c2);
        EXPECT_EQ(q[3], c3);
    }
};

TEST_F(QuadColoursTest, WhiteComesFromTheCacheWithOrWithoutCornerIds) {
    Expect(Colour_GetQuadColours(0xFFFFFF, 1.0f), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    g_CornerIdMode = true;
    // The top byte of the colour is ignored, so 0x12FFFFFF still counts as white. A corner's
    // number replaces two colour bits: its low bit goes into bit 0 and its high bit into bit 16.
    Expect(Colour_GetQuadColours(0x12FFFFFFu, 1.0f), 0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu);
    g_CornerIdMode = false;
    const uint32_t* half = Colour_GetQuadColours(0xFFFFFF, 0.5f);
    Expect(half, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu);
    // Within 0.0001 of the cached alpha the old words come back, not recomputed.
    const uint32_t* again = Colour_GetQuadColours(0xFFFFFF, 0.50009f);
    EXPECT_EQ(again, half);
    Expect(again, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu);
    Expect(Colour_GetQuadColours(0xFFFFFF, 0.6f), 0x99FFFFFFu, 0x99FFFFFFu, 0x99FFFFFFu, 0x99FFFFFFu);
}

TEST_F(QuadColoursTest, TintedColoursCarryClampedAlphaAndCornerIds) {
    g_CornerIdMode = true;
    const uint32_t* q = Colour_GetQuadColours(0x0000FF, 0.5f);
    // Corner 2 is binary 10: bit 16 is set and bit 0 cleared, which turns 0x0000FF into 0x0100FE.
    Expect(q, 0x7F0000FEu, 0x7F0000FFu, 0x7F0100FEu, 0x7F0100FFu);
    g_CornerIdMode = false;
    EXPECT_EQ(Colour_GetQuadColours(0xAB123456u, 2.0f)[2], 0xFF123456u);
    EXPECT_EQ(Colour_GetQuadColours(0x123456, -1.0f)[0], 0x00123456u);
}

TEST_F(QuadColoursTest, AlphasNoIntHoldsCountAsNegative) {
    for (float alpha : {kNaN, kInf, -kInf, 1e30f}) {
        EXPECT_EQ(Colour_GetQuadColours(0x123456, alpha)[0], 0x00123456u) << alpha;
        // This puts a known alpha in the cache before each odd one. A comparison with NaN is
        // false, so NaN does not count as a change and the old 0x3F words (0.25 * 255 cut to 63)
        // come back, while the infinities and 1e30 are recomputed with alpha 0.
        Colour_GetQuadColours(0xFFFFFF, 0.25f);
        EXPECT_EQ(Colour_GetQuadColours(0xFFFFFF, alpha)[3], std::isnan(alpha) ? 0x3FFFFFFFu : 0x00FFFFFFu)
            << alpha;
    }
}

// A full turn of hue is 255, so each of the six sectors is 42.5 wide: yellow is at 42.5, green at
// 85 and blue at 170. Greys give hue and saturation 0.
TEST(ColourHSV, ToHSVOnA255Scale) {
    struct Case {
        uint32_t colour;
        float h, s, v;
    } cases[] = {{0x0000FF, 0, 255, 255},     {0x00FF00, 85, 255, 255}, {0xFF0000, 170, 255, 255},
                 {0x00FFFF, 42.5f, 255, 255}, {0x808080, 0, 0, 128},    {0x000000, 0, 0, 0},
                 {0xFF00FF, 212.5f, 255, 255}};
    for (const Case& c : cases) {
        // Starting at -1, which no case expects, makes an output that was not written fail the
        // comparison.
        float h = -1, s = -1, v = -1;
        Colour_ToHSV(c.colour, &h, &s, &v);
        EXPECT_FLOAT_EQ(h, c.h) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(s, c.s) << std::hex << c.colour;
        EXPECT_FLOAT_EQ(v, c.v) << std::hex << c.colour;
    }
}

TEST(ColourHSV, FromHSVWithHue255AsSectorZero) {
    struct Case {
        float h, s, v;
        uint32_t colour;
    } cases[] = {{255, 255, 255, 0x0000FF}, {0, 0, 128, 0x808080},       {85, 255, 255, 0x00FF00},
                 {170, 255, 255, 0xFF0000}, {42.5f, 255, 255, 0x00FFFF}, {0, 255, 0, 0x000000}};
    for (const Case& c : cases) EXPECT_EQ(Colour_FromHSV(c.h, c.s, c.v), c.colour) << c.h << " " << c.s;
    // Sectors past 5 and positions no int holds take the last case: (V, p, q).
    EXPECT_EQ(Colour_FromHSV(400, 255, 255), 0x9600FFu);
    EXPECT_EQ(Colour_FromHSV(kNaN, 255, 255), 0x0000FFu);
    EXPECT_EQ(Colour_FromHSV(1e30f, 255, 255), 0x0000FFu);
}

TEST(ColourMerge, RoundsTiesToEvenAndWraps) {
    EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5f), 0x808080u);
    EXPECT_EQ(Colour_Merge(0x123456, 0xABCDEF, 0.0f), 0x123456u);
    EXPECT_EQ(Colour_Merge(0x123456, 0xABCDEF, 1.0f), 0xABCDEFu);
    // Each channel is mixed by itself: red is 255 * 0.75 = 191.25, rounded to 0xBF, and green is
    // 255 * 0.25 = 63.75, rounded to 0x40.
    EXPECT_EQ(Colour_Merge(0xFF0000FFu, 0x00FF00, 0.25f), 0x0040BFu) << "no alpha in the result";
    EXPECT_EQ(Colour_Merge(0x000001, 0x000002, 0.5f), 0x000002u) << "1.5 rounds to 2";
    EXPECT_EQ(Colour_Merge(0x000003, 0x000002, 0.5f), 0x000002u) << "2.5 rounds to 2";
    EXPECT_EQ(Colour_Merge(0x000000, 0x0000FF, 2.0f), 0x0000FEu) << "510 keeps its low 8 bits";
}

}  // namespace
