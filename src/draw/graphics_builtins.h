// The graphics family of built-in functions: the script face of drawing (colour and alpha, colour
// arithmetic, text, primitives, sprites, surfaces, resources, the display and the window, skeleton
// animation), and the typed entries that compiled scripts call instead of the handlers.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class CInstance;

// Enters the family's 254 names in their fixed order; the built-in ids follow it.
void Graphics_RegisterFunctions();

// How many entries the registration makes (the built-in ids it takes, in order).
constexpr int kGraphicsBuiltinCount = 254;

// The text form of any value as a right-sized block of the memory manager (the caller frees it
// with MemoryManager::Free), written into a buffer that starts at `start_size` bytes and grows.
char* Graphics_ValueToText(const RValue* value, int32_t start_size);

// Vector-sprite antialiasing, read by vector sprite drawing: the switch (off at start) and the
// level (0..1, 1 at start).
bool Graphics_SwfAntialiasing();
float Graphics_SwfAntialiasLevel();

// Typed entries: what the handlers of the same names do, with native values.
void DrawSetFont(int font);
void DrawSetHAlign(int alignment);
void DrawSetVAlign(int alignment);
// red + green × 256 + blue × 65536, wrapping in 32 bits: a component above 255 carries over.
int32_t MakeColourRGB(int32_t red, int32_t green, int32_t blue);
int32_t ColourGetRed(int32_t colour);
int32_t ColourGetGreen(int32_t colour);
int32_t ColourGetBlue(int32_t colour);

// The sprite forms for compiled code, `self` being the caller. A negative subimage takes the
// caller's image_index truncated toward zero (frame 0 without a caller); a sprite without a record
// reports "Unable to render sprite <index>".
void DrawSelf(CInstance* self);
void DrawSprite(CInstance* self, int32_t sprite, int32_t subimage, float x, float y);
// The colour is kept to its low 24 bits.
void DrawSpriteExt(CInstance* self, int32_t sprite, int32_t subimage, int32_t colour, float x, float y,
                   float xscale, float yscale, float angle, float alpha);
void DrawSpritePart(CInstance* self, int32_t sprite, int32_t subimage, float left, float top, float width,
                    float height, float x, float y);

// window_set_caption for compiled code: keeps a copy and sets the window title.
void WindowSetCaption(const char* caption);

// The text forms; sep and w as the `_ext` handlers take them (-1: the font's line height, no
// wrapping); colours 0xBBGGRR.
void DrawText(float x, float y, const char* text);
void DrawTextTransformed(float x, float y, const char* text, float xscale, float yscale, float angle);
void DrawTextColour(float x, float y, const char* text, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                    float alpha);
void DrawTextTransformedColour(float x, float y, const char* text, float xscale, float yscale, float angle,
                               int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha);
void DrawTextExtColour(float x, float y, const char* text, int32_t sep, int32_t w, int32_t c1, int32_t c2,
                       int32_t c3, int32_t c4, float alpha);
void DrawTextExtTransformedColour(float x, float y, const char* text, int32_t sep, int32_t w, float xscale,
                                  float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                                  float alpha);
