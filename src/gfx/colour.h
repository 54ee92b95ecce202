// Colour words and their conversions: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31. The
// packing helpers the drawers build vertex colours with, the four corner colours of a textured quad
// (with the corner-id encoding for shaders), and HSV and merge for the colour built-ins. Pure CPU.
#pragma once

#include <cmath>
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

// What Colour_GetQuadColours answers from: the untinted quads of the last white alpha, plain and
// with corner ids, the result record of every other colour, and the alpha byte (bits 24-31) of the
// last tinted alpha (NaN never matches, so it is worked out each time).
struct QuadColourCache {
    float whiteAlpha = 1.0f;
    uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t whiteCorner[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
    uint32_t result[4] = {};
    float tintAlpha = 1.0f;
    uint32_t tintAlphaBits = 0xFF000000u;
};
extern QuadColourCache g_QuadColourCache;
// The slow halves of Colour_GetQuadColours: a new white alpha, and a tint in corner-id mode.
void Colour_SetWhiteAlpha(float alpha);
void Colour_SetTintAlpha(float alpha);
void Colour_FillCornerIds(uint32_t* out, uint32_t colour);

// The four corner colours of a textured quad drawn in `colour` (low 24 bits) with `alpha` (0..1).
// The words stay valid until the next call. Untinted quads come from a cache. Inline: every quad
// drawn asks.
inline const uint32_t* Colour_GetQuadColours(uint32_t colour, float alpha) {
    QuadColourCache& cache = g_QuadColourCache;
    if ((colour & 0xFFFFFFu) == 0xFFFFFFu) {
        if (std::fabs(alpha - cache.whiteAlpha) > 0.0001f) Colour_SetWhiteAlpha(alpha);
        return g_CornerIdMode ? cache.whiteCorner : cache.white;
    }
    // Tinted sprites of one frame nearly always share an alpha: keep its byte, so a tint costs an
    // exact compare and four stores.
    if (!(alpha == cache.tintAlpha)) Colour_SetTintAlpha(alpha);
    const uint32_t c = cache.tintAlphaBits | (colour & 0xFFFFFFu);
    if (g_CornerIdMode) {
        Colour_FillCornerIds(cache.result, c);
    } else {
        cache.result[0] = cache.result[1] = cache.result[2] = cache.result[3] = c;
    }
    return cache.result;
}

// Hue, saturation and value on a 0..255 scale.
void Colour_ToHSV(uint32_t colour, float* hue, float* saturation, float* value);
uint32_t Colour_FromHSV(float hue, float saturation, float value);
// Per channel b × factor + a × (1 − factor), rounded to even and wrapped to 8 bits; no alpha.
uint32_t Colour_Merge(uint32_t a, uint32_t b, float factor);
