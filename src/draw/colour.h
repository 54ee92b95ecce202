// Colour words and their conversions: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31. The
// packing helpers the drawers build vertex colours with, the four corner colours of a textured quad
// (with the corner-id encoding for shaders), and HSV and merge for the colour built-ins. Pure CPU.
#pragma once

#include <cstdint>

// Set by shader_enable_corner_id: textured-quad corners carry their index in bits 0 and 16.
extern bool g_CornerIdMode;

uint32_t Colour_MakeRGB(int red, int green, int blue);
// 0..1 to 0..255, truncated; NaN gives 0.
int Colour_UnitToByte(float x);
uint32_t Colour_Pack(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
// The low 24 bits of `colour` under the alpha byte.
uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alpha);
uint32_t Colour_PackBytes(uint32_t a, uint32_t b, uint32_t c);
uint32_t Colour_FromBytes(const uint8_t* p);
// Exchanges red and blue in place; the alpha byte stays.
void Colour_SwapRedBlue(uint32_t* w);
void Colour_ClampComponents(float* a, float* b, float* c);

// The four corner colours of a textured quad drawn in `colour` (low 24 bits) with `alpha` (0..1).
// The words stay valid until the next call. Untinted quads come from a cache.
const uint32_t* Colour_GetQuadColours(uint32_t colour, float alpha);

// Hue, saturation and value on a 0..255 scale.
void Colour_ToHSV(uint32_t colour, float* hue, float* saturation, float* value);
uint32_t Colour_FromHSV(float hue, float saturation, float value);
// Per channel b × factor + a × (1 − factor), rounded to even and wrapped to 8 bits; no alpha.
uint32_t Colour_Merge(uint32_t a, uint32_t b, float factor);
