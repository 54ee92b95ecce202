// The image entry points shared by the libFuzzer targets and the replay test of the normal build:
// each takes hostile bytes and must come back without a crash, a hang or a read outside them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Every decoder over the bytes: PNG (header and pixels, with and without halving), the QOI pages,
// JPEG and GIF.
void DecodeImages(const uint8_t* data, size_t size);
// The sprite image path: the bytes recognised by their first bytes and built into frames, as a
// file or a download reaches CSprite. Answers whether an image was loaded.
bool LoadSpriteImage(const uint8_t* data, size_t size);

}  // namespace fuzz
