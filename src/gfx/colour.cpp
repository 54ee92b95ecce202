/*
 * Converts between packed 32-bit colour words, bytes, unit floats and HSV, and refills the shared
 * cache of quad corner colours. The inline getter in the header compares an incoming alpha with
 * the cached one and calls the two alpha setters here only when it differs, so each setter must
 * store the alpha together with the words derived from it. Corner words for both the white and the
 * tinted path come from the same fill routine.
 */
#include "gfx/colour.h"

#include <algorithm>
#include <cmath>

bool g_CornerIdMode = false;

QuadColourCache g_QuadColourCache;

namespace {

// alpha × 255 truncated; a product that does not fit an int (NaN and infinities too) counts as
// negative.
int AlphaByte(float alpha) {
    const float scaled = alpha * 255.0f;
    // The range test is negated so that NaN, which fails both comparisons, also returns here; the
    // cast below is undefined for values an int cannot hold.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) return -1;
    return static_cast<int>(scaled);
}

// channel × 255 + 0.5 truncated to 0..255.
uint32_t ChannelByte(float channel) {
    // Adding 0.5 rounds to nearest: 0.5 gives 128, where the truncating Colour_UnitToByte gives
    // 127.
    const float scaled = channel * 255.0f + 0.5f;
    if (!(scaled >= 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(scaled);
}

}  // namespace

uint32_t Colour_MakeRGB(int red, int green, int blue) {
    return (static_cast<uint32_t>(red) & 0xFF) | (static_cast<uint32_t>(green) & 0xFF) << 8 |
           (static_cast<uint32_t>(blue) & 0xFF) << 16;
}

int Colour_UnitToByte(float x) {
    // Must come before the clamp, which passes NaN through to the cast.
    if (std::isnan(x)) return 0;
    return static_cast<int>(std::clamp(x, 0.0f, 1.0f) * 255.0f);
}

// The last argument becomes the top byte and needs no mask, since the shift drops its higher bits:
// 1, 2, 3, 4 gives 0x04010203.
uint32_t Colour_Pack(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (a & 0xFF) << 16 | (b & 0xFF) << 8 | (c & 0xFF) | d << 24;
}

uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alpha) {
    return (colour & 0xFFFFFFu) | alpha << 24;
}

// Only b and c are cut to a byte; bits of a above its low eight land in the top byte.
uint32_t Colour_PackBytes(uint32_t a, uint32_t b, uint32_t c) {
    return a << 16 | ((b << 8) & 0xFFFF) | (c & 0xFF);
}

// The first byte goes highest: 0x11, 0x22, 0x33 gives 0x00112233, with the top byte zero.
uint32_t Colour_FromBytes(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

void Colour_SwapRedBlue(uint32_t* w) {
    const uint32_t v = *w;
    *w = (v & 0xFF00FF00u) | (v & 0xFF) << 16 | ((v >> 16) & 0xFF);
}

void Colour_ClampComponents(float* a, float* b, float* c) {
    for (float* x : {a, b, c}) *x = std::clamp(*x, 0.0f, 255.0f);
}

void Colour_FillCornerIds(uint32_t* out, uint32_t c) {
    // Clears bits 0 and 16 to make room for the corner index, whose low bit goes to bit 0 and high
    // bit to bit 16. Red and blue each lose their lowest bit.
    const uint32_t base = c & 0xFFFEFFFEu;
    out[0] = base;
    out[1] = base + 1;
    out[2] = base | 0x10000u;
    out[3] = base | 0x10001u;
}

void Colour_SetWhiteAlpha(float alpha) {
    QuadColourCache& cache = g_QuadColourCache;
    cache.whiteAlpha = alpha;
    const int a = AlphaByte(alpha);
    // Alpha 0.5 gives a = 127 and the word 0x7FFFFFFF; values past either end saturate to opaque
    // or fully transparent white.
    const uint32_t c = a > 255 ? 0xFFFFFFFFu
                       : a < 0 ? 0x00FFFFFFu
                               : static_cast<uint32_t>(a) << 24 | 0xFFFFFFu;
    std::fill(cache.white, cache.white + 4, c);
    Colour_FillCornerIds(cache.whiteCorner, c);
}

void Colour_SetTintAlpha(float alpha) {
    g_QuadColourCache.tintAlpha = alpha;
    // The low 24 bits stay zero because the getter ORs the colour into them.
    g_QuadColourCache.tintAlphaBits = static_cast<uint32_t>(std::clamp(AlphaByte(alpha), 0, 255)) << 24;
}

void Colour_ToHSV(uint32_t colour, float* hue, float* saturation, float* value) {
    const float r = static_cast<float>(colour & 0xFF) / 255.0f;
    const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float delta = max - min;
    const float s = max == 0.0f ? 0.0f : delta / max;
    float h = 0.0f;
    // Greys and black keep hue 0, which also avoids dividing by a zero delta.
    if (s != 0.0f) {
        if (r == max)
            h = (g - b) * 60.0f / delta;
        else if (g == max)
            h = (b - r) * 60.0f / delta + 120.0f;
        else
            h = (r - g) * 60.0f / delta + 240.0f;
        // With red largest the angle runs from -60 to 60. Full red and blue without green gives
        // -60, so 300 degrees, stored as 212.5.
        if (h < 0.0f) h += 360.0f;
    }
    float outHue = h * 255.0f / 360.0f;
    if (!(outHue < 255.0f)) outHue = 255.0f;
    if (outHue < 0.0f) outHue = 0.0f;
    *hue = outHue;
    *saturation = std::clamp(s * 255.0f, 0.0f, 255.0f);
    *value = std::min(max * 255.0f, 255.0f);
}

uint32_t Colour_FromHSV(float hue, float saturation, float value) {
    const float s = saturation / 255.0f;
    const float v = value / 255.0f;
    float red = v, green = v, blue = v;
    if (s != 0.0f) {
        const float h = hue * 360.0f / 255.0f;
        // Hue 255 is 360 degrees and wraps to the first sector, the same red as hue 0.
        const float x = h == 360.0f ? 0.0f : h / 60.0f;
        // Sectors outside 0..4 (5, or a position no int holds) share the last case.
        const int i = x > -2147483648.0f && x < 2147483648.0f ? static_cast<int>(x) : 5;
        // Position within the sector, 0 to 1. Hue 212.5 gives x = 5 and f = 0, so q equals v and
        // the last case returns red and blue at full value.
        const float f = x - static_cast<float>(i);
        const float p = (1.0f - s) * v;
        const float q = (1.0f - s * f) * v;
        const float t = (1.0f - s * (1.0f - f)) * v;
        switch (i) {
            case 0:
                red = v, green = t, blue = p;
                break;
            case 1:
                red = q, green = v, blue = p;
                break;
            case 2:
                red = p, green = v, blue = t;
                break;
            case 3:
                red = p, green = q, blue = v;
                break;
            case 4:
                red = t, green = p, blue = v;
                break;
            default:
                red = v, green = p, blue = q;
                break;
        }
    }
    return ChannelByte(red) | ChannelByte(green) << 8 | ChannelByte(blue) << 16;
}

// Channels 100 and 200 with factor 0.25 give 125; factor 2 extrapolates to 300, which wraps to 44.
uint32_t Colour_Merge(uint32_t a, uint32_t b, float factor) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        // lrintf rounds ties to even; a result past any long is unspecified, never undefined.
        result |= (static_cast<uint32_t>(lrintf(cb * factor + ca * (1.0f - factor))) & 0xFFu) << shift;
    }
    return result;
}
