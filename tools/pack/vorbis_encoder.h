// Ogg Vorbis files from 16-bit samples, for test sounds and synthesised game sounds.
#pragma once

#include <cstdint>
#include <vector>

namespace pack {

// Encodes `frames` frames of interleaved samples (`channels` per frame) at `rate` Hz with
// variable bit rate `quality` (-0.1 to 1.0). Empty on an encoder failure.
std::vector<uint8_t> EncodeVorbis(const int16_t* samples, int64_t frames, int channels, int rate,
                                  float quality = 0.4f);

}  // namespace pack
