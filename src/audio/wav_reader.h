// RIFF/WAVE images in memory become mixer buffers that play straight from the image.
#pragma once

#include <cstddef>
#include <cstdint>

// A mixer buffer whose data points into `bytes` (no copy, not owned: the bytes must outlive the
// buffer); 0 for an image that is not 8- or 16-bit PCM mono or stereo, or whose chunks reach past
// `length`.
uint32_t Wav_CreateMixerBuffer(const void* bytes, size_t length);
