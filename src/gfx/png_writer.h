// The still-image encoder: RGBA pixel blocks (rows top down, four bytes a pixel in the order red,
// green, blue, alpha) written as PNG files into the save area. Screenshots, saved surfaces and
// saved sprite frames end here. Main thread only.
#pragma once

#include <cstdint>

// Maps the name into the save area, creates its missing folders and writes an 8-bit RGBA,
// non-interlaced PNG. The file reaches the disk under a temporary name that replaces the old file
// only once every byte is written, so a failure leaves no cut file and keeps an earlier one. True
// only when the file is on disk; false (without a message) for a name the save area refuses, and
// with the failing stage's line on the debug console for a library error. The caller keeps the
// pixels.
bool write_png_file(const char* file_name, const uint8_t* pixels, int width, int height);
