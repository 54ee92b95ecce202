// CPU resampling of 32-bit RGBA pixels: halving pages and the levels of a mip chain.
#pragma once

#include <cstdint>

// Resamples `src` (width x height) to newWidth x newHeight with 16.16 source steps; each pixel is
// the per-channel average of a 2 x 2 source block (clamped at the last row and column). `dst` may
// equal `src` when the image shrinks.
void HalfTextureRGBA(int newWidth, int newHeight, uint32_t* dst, int width, int height, const uint32_t* src);

// The size of the next mip level: each side halves, 1 stays 1.
inline int MipLevelSize(int size) {
    return size > 1 ? size / 2 : 1;
}

// Writes the next mip level of `src` (width x height) into `dst` (MipLevelSize of each side): pairs
// are averaged when the source is one pixel wide or high, else 2 x 2 blocks, truncating.
void MipChain_NextLevel(const uint32_t* src, int width, int height, uint32_t* dst);
