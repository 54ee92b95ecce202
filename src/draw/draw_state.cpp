/*
 * Holds the colour and alpha that drawing uses as two values kept in step. Setting a colour merges
 * in the stored alpha, and setting an alpha rewrites the top byte of the stored colour, so one can
 * change without losing the other.
 */
#include "draw/draw_state.h"

#include "draw/text.h"
#include "gfx/colour.h"
#include "gfx/graphics_core.h"
#include "gfx/texture_table.h"

bool Run_DrawEnabled = true;
uint32_t g_DrawColour = 0xFF000000u;
int g_DrawAlpha = 255;
uint32_t g_DefaultDrawColour = 0xFFFFFFFFu;

void Draw_SetColour(uint32_t colour) {
    g_DrawColour = Colour_WithAlpha(colour, static_cast<uint32_t>(g_DrawAlpha));
}

uint32_t Draw_GetColour() {
    return g_DrawColour;
}

void Draw_SetAlpha(float alpha) {
    g_DrawAlpha = Colour_UnitToByte(alpha);
    g_DrawColour = Colour_WithAlpha(g_DrawColour, static_cast<uint32_t>(g_DrawAlpha));
}

float Draw_GetAlpha() {
    // Converts the stored byte back, so the result is quantised: setting 0.5 stores 127 and reads
    // back as about 0.498.
    return static_cast<float>(g_DrawAlpha) / 255.0f;
}

int Draw_GetRed() {
    return static_cast<int>(g_DrawColour & 0xFF);
}

int Draw_GetGreen() {
    return static_cast<int>((g_DrawColour >> 8) & 0xFF);
}

int Draw_GetBlue() {
    return static_cast<int>((g_DrawColour >> 16) & 0xFF);
}

void Draw_SetColourBytes(int first, int second, int third) {
    Draw_SetColour(Colour_PackBytes(static_cast<uint32_t>(first), static_cast<uint32_t>(second),
                                    static_cast<uint32_t>(third)));
}

void Draw_SetColourBytes(int first, int second, int third, float alpha) {
    Draw_SetAlpha(alpha);
    Draw_SetColourBytes(first, second, third);
}

void Draw_ResetState(bool shutdown) {
    if (shutdown) Text_FreeDefaultFont();
    g_CurrentFont = -1;
    g_TextHAlign = 0;
    g_TextVAlign = 0;
    // Copied whole, so the top byte comes from the default colour and not from g_DrawAlpha.
    g_DrawColour = g_DefaultDrawColour;
    g_DrawAlpha = 255;
}

GLTexture* WhiteTexture() {
    return Graphics_WhiteTexture.entry ? Graphics_WhiteTexture.entry->texture : nullptr;
}
