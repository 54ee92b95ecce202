/*
 * Shrinks 32-bit pixel images into caller-supplied buffers by averaging each 8-bit channel on its
 * own. HalfTextureRGBA finds its source blocks with fixed-point steps, MipChain_NextLevel by
 * doubling the destination index.
 */
#include "gfx/texture_resample.h"

namespace {

// Channels are summed separately so a carry cannot spill into the next one; halves round down, so
// 255 and 0 give 127.
inline uint32_t Average2(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
        out |= (sum >> 1) << shift;
    }
    return out;
}

inline uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Red and blue, then green and alpha, two channels at a time: each sum fits in 10 bits.
    const uint32_t rb = (a & 0x00FF00FF) + (b & 0x00FF00FF) + (c & 0x00FF00FF) + (d & 0x00FF00FF);
    const uint32_t ga =
        ((a >> 8) & 0x00FF00FF) + ((b >> 8) & 0x00FF00FF) + ((c >> 8) & 0x00FF00FF) + ((d >> 8) & 0x00FF00FF);
    // Four channels of 255 sum to 1020, and 1020 >> 2 is 255. The mask removes the upper channel's
    // low bits that the shift pushes down.
    return ((rb >> 2) & 0x00FF00FF) | (((ga >> 2) & 0x00FF00FF) << 8);
}

}  // namespace

void HalfTextureRGBA(int newWidth, int newHeight, uint32_t* dst, int width, int height, const uint32_t* src) {
    if (newWidth <= 0 || newHeight <= 0 || width <= 0 || height <= 0) return;
    // Shrinking 5 to 2 gives 163840, or 2.5 in 16.16, so x = 1 reads from column 2. The 64-bit
    // product matters from width 32768 on.
    const int64_t stepX = static_cast<int64_t>(width) * 65536 / newWidth;
    const int64_t stepY = static_cast<int64_t>(height) * 65536 / newHeight;
    for (int y = 0; y < newHeight; ++y) {
        const int sy = static_cast<int>((y * stepY) >> 16);
        const int sy1 = sy + 1 < height ? sy + 1 : height - 1;
        const uint32_t* row0 = src + static_cast<int64_t>(sy) * width;
        const uint32_t* row1 = src + static_cast<int64_t>(sy1) * width;
        uint32_t* out = dst + static_cast<int64_t>(y) * newWidth;
        for (int x = 0; x < newWidth; ++x) {
            const int sx = static_cast<int>((x * stepX) >> 16);
            const int sx1 = sx + 1 < width ? sx + 1 : width - 1;
            out[x] = Average4(row0[sx], row0[sx1], row1[sx], row1[sx1]);
        }
    }
}

void MipChain_NextLevel(const uint32_t* src, int width, int height, uint32_t* dst) {
    const int w = MipLevelSize(width);
    const int h = MipLevelSize(height);
    if (width == 1 || height == 1) {
        // A single row or column: neighbouring pairs along it.
        const int count = width == 1 ? h : w;
        const int available = width == 1 ? height : width;
        for (int i = 0; i < count; ++i) {
            const int a = 2 * i;
            // A 1 x 1 source pairs its pixel with itself. For five pixels the count is 2, so the
            // pairs are 0-1 and 2-3 and the fifth is not read.
            const int b = a + 1 < available ? a + 1 : a;
            dst[i] = Average2(src[a], src[b]);
        }
        return;
    }
    // Both sides are at least 2 here, so no clamp is needed; an odd last row or column is left
    // out.
    for (int y = 0; y < h; ++y) {
        const uint32_t* row0 = src + static_cast<int64_t>(2 * y) * width;
        const uint32_t* row1 = row0 + width;
        for (int x = 0; x < w; ++x) {
            dst[static_cast<int64_t>(y) * w + x] =
                Average4(row0[2 * x], row0[2 * x + 1], row1[2 * x], row1[2 * x + 1]);
        }
    }
}
