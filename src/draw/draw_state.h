// Drawing state the run loop reads and the primitives it draws through (interim: the white
// texture is the back end's default texture, the colour a plain packed value and rectangles are
// captured for tests, until the sprites-and-drawing issue brings the real primitives).
#pragma once

#include <cstdint>
#include <vector>

struct GLTexture;

// The 1 x 1 white texture untextured primitives are drawn with.
GLTexture* WhiteTexture();

// The packed drawing colour: 0xBBGGRR in the low 24 bits, the drawing alpha in the top byte.
void Draw_SetColour(uint32_t packed);
uint32_t Draw_GetColour();
float Draw_GetAlpha();

// A rectangle in the four corner colours with the current drawing alpha at the current depth.
void Draw_Rectangle(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, bool outline, float x1, float y1,
                    float x2, float y2);

// What Draw_Rectangle was asked to draw, for tests of its callers.
struct CapturedRectangle {
    uint32_t colour[4];
    bool outline;
    float x1, y1, x2, y2;
    float alpha;
};
std::vector<CapturedRectangle>& Draw_CapturedRectangles();
