// Test images written with the real image libraries.
#pragma once

#include <cstdint>
#include <vector>

namespace image_fixtures {

struct PngSpec {
    int width = 0;
    int height = 0;
    int colorType = 0;  // libpng colour type
    int bitDepth = 8;
    std::vector<uint8_t> samples;       // packed rows as libpng expects them (big-endian 16-bit)
    std::vector<uint8_t> palette;       // RGB triples for palette images
    std::vector<uint8_t> paletteAlpha;  // tRNS entries
};
std::vector<uint8_t> WritePng(const PngSpec& spec);

// components 1 (grey), 3 (RGB) or 4 (CMYK); quality 100.
std::vector<uint8_t> WriteJpeg(int width, int height, int components, const std::vector<uint8_t>& samples);
// The same file decoded with the library directly: width x height x components bytes.
std::vector<uint8_t> DecodeJpegReference(const std::vector<uint8_t>& file, int* components);

struct GifSpec {
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<uint8_t> globalMap;  // RGB triples (a power of two of them), empty for none
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> localMap;
    std::vector<uint8_t> indices;        // width x height
    std::vector<int> transparentBlocks;  // one graphics-control block per entry: index, or -1 for flag clear
};
std::vector<uint8_t> WriteGif(const GifSpec& spec);

}  // namespace image_fixtures
