// The draw colour and alpha that primitives, text and untinted sprites are drawn with, and the
// reset that restores them when a run ends. Main thread only.
#pragma once

#include <cstdint>

struct GLTexture;

// draw_enable_drawevent: off, the run loop's Draw stage removes deleted instances but draws nothing.
extern bool Run_DrawEnabled;

// The colour word (0xAABBGGRR); its top byte normally holds g_DrawAlpha.
extern uint32_t g_DrawColour;
// 0..255.
extern int g_DrawAlpha;
// What the reset restores, top byte included ("@@DrawColour" sets it with g_DrawColour).
extern uint32_t g_DefaultDrawColour;

// The low 24 bits of `colour` under the current alpha.
void Draw_SetColour(uint32_t colour);
// The whole word; callers that hand it to scripts mask it.
uint32_t Draw_GetColour();
// Clamped to 0..1 (NaN counts as 0) and truncated × 255.
void Draw_SetAlpha(float alpha);
float Draw_GetAlpha();
int Draw_GetRed();
int Draw_GetGreen();
int Draw_GetBlue();
// `first` into bits 16-23, `second` 8-15, `third` 0-7, under the current alpha.
void Draw_SetColourBytes(int first, int second, int third);
void Draw_SetColourBytes(int first, int second, int third, float alpha);

// Font -1, both text alignments 0, g_DrawColour = g_DefaultDrawColour, g_DrawAlpha 255. The
// shutdown form first destroys the built-in default font.
void Draw_ResetState(bool shutdown = false);

// The 1 x 1 white texture untextured primitives are drawn with (null before graphics start).
GLTexture* WhiteTexture();
