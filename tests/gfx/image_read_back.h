// Independent readers for the files the engine writes: libpng's simplified read API, giflib's
// whole-file reader over a byte block, and ImageMagick's identify and convert.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gfx_test {

struct ReadImage {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top down
};

// The PNG decoded to 8-bit RGBA by libpng's simplified API.
ReadImage ReadPngFile(const std::string& path);
// The header's bit depth, colour type and interlace method (bytes 24, 25 and 28 of the file).
struct PngHeader {
    int bitDepth = -1, colourType = -1, interlace = -1;
};
PngHeader ReadPngHeader(const std::string& path);

// Standard output of a shell command; `ok` false when it did not exit with 0.
std::string RunCommand(const std::string& command, bool* ok);
// ImageMagick's view of the file: "width height" from identify, and the pixels as raw RGBA.
std::string IdentifySize(const std::string& path);
std::vector<uint8_t> ConvertToRgba(const std::string& path, int frame = 0);

inline uint32_t PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return rgba[i] | (rgba[i + 1] << 8) | (rgba[i + 2] << 16) | (static_cast<uint32_t>(rgba[i + 3]) << 24);
}

}  // namespace gfx_test
