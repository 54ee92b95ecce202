#include "draw/draw_state.h"

#include "gfx/gl_texture.h"

namespace {
uint32_t g_Colour = 0xFFFFFFFFu;
}

GLTexture* WhiteTexture() {
    return Graphics_DefaultTexture();
}

void Draw_SetColour(uint32_t packed) {
    g_Colour = packed;
}

uint32_t Draw_GetColour() {
    return g_Colour;
}

float Draw_GetAlpha() {
    return static_cast<float>(g_Colour >> 24) / 255.0f;
}

std::vector<CapturedRectangle>& Draw_CapturedRectangles() {
    static std::vector<CapturedRectangle> captured;
    return captured;
}

void Draw_Rectangle(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, bool outline, float x1, float y1,
                    float x2, float y2) {
    Draw_CapturedRectangles().push_back({{c1, c2, c3, c4}, outline, x1, y1, x2, y2, Draw_GetAlpha()});
}
