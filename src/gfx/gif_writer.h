// Animated GIF recordings made from surfaces: a table of open encoders indexed by the id scripts
// hold, frames built from a surface's pixels with the fixed 3-3-2 palette or with a palette the
// NeuQuant quantiser learns for the frame, and the finished file handed over as a buffer or saved
// into the save area. Each frame is encoded into the recording's output buffer as it is added, so
// a recording holds compressed bytes only. Main thread only. The quantiser's learning and colour
// search are built for AVX2 and for the baseline, picked at load time; both do the same IEEE and
// integer operations, so a frame's bytes do not depend on the machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/object_base.h"

struct GifRGB {
    uint8_t red, green, blue;
};

// Entry r * 32 + g * 4 + b holds the middle of its cell: red and green (i + 0.5) * 255 / 8, blue
// (b + 0.5) * 255 / 4.
const GifRGB* GifWriter_FixedPalette();
inline int GifWriter_FixedIndex(int red, int green, int blue) {
    return (red * 8 / 256) * 32 + (green * 8 / 256) * 4 + blue * 4 / 256;
}

constexpr int kNeuQuantNetSize = 256;
// Neurons 0 (black), 1 (white) and 2 (the frame's first sampled colour) never take part in the
// contest.
constexpr int kNeuQuantReserved = 3;

// One quantised frame's working record. Channels are in the pixel word's order: bits 16-23, 8-15
// and 0-7, which for RGBA pixels is blue, green, red.
struct NeuQuantState {
    // network[channel][neuron]: channel-major, so the contest runs over whole rows.
    alignas(32) double network[3][kNeuQuantNetSize];
    alignas(32) double frequency[kNeuQuantNetSize];
    alignas(32) double bias[kNeuQuantNetSize];
    // The three channels and the neuron the entry came from; sorted by green once indexed.
    int32_t colourMap[kNeuQuantNetSize][4];
    int32_t greenIndex[kNeuQuantNetSize];
    // The sorted colour map's channels, channel-major, for the search.
    alignas(32) int16_t sortedChannels[3][kNeuQuantNetSize];
    const uint32_t* pixels;
    int64_t pixelCount;
};

// The start network over the pixels (the caller keeps them). 502 pixels or fewer raise
// "Gif too small"; should that return, the state is still usable.
void NeuQuant_Setup(NeuQuantState* state, const uint32_t* pixels, int64_t count);
// One pass over every 30th pixel in a prime stride; below 30 pixels nothing is learnt.
void NeuQuant_Learn(NeuQuantState* state);
// Rounds the network into the colour map and sorts it into the green index.
void NeuQuant_Fix(NeuQuantState* state);
void NeuQuant_BuildIndex(NeuQuantState* state);
// The colour-map position closest to the colour (channels as in the network).
int NeuQuant_Search(const NeuQuantState* state, int c0, int c1, int c2);

// Each pixel word's colour-map position (the search's answer), into `raster`.
void GifWriter_MapPixels(const NeuQuantState* state, const uint32_t* words, size_t count, uint8_t* raster);

// A frame of the recording's screen size: one palette index per pixel, rows top down, and its
// colour table.
struct GifFrameImage {
    int width = 0, height = 0;
    uint8_t* raster = nullptr;  // width x height bytes from the memory manager
    GifRGB table[256];
    GifFrameImage() = default;
    GifFrameImage(const GifFrameImage&) = delete;
    GifFrameImage& operator=(const GifFrameImage&) = delete;
    ~GifFrameImage();
};

// Builds the frame from a surface's RGBA pixels (rows top down): frame pixel (x, y) is surface
// pixel (x + xOffset, y + yOffset) where that lies inside the surface. With the fixed palette
// other pixels keep the background index; quantised, they are black. False when the raster could
// not be allocated.
bool GifWriter_BuildFrame(GifFrameImage* frame, int width, int height, const uint8_t* surfacePixels,
                          int surfaceWidth, int surfaceHeight, int xOffset, int yOffset, bool quantise,
                          int backgroundIndex);
// Appends the frame with its loop and graphics-control blocks (delay in hundredths of a second,
// clamped to 16 bits) to an open recording; false for a bad id or an encoder failure.
bool GifWriter_AppendFrame(int32_t gif, const GifFrameImage& frame, int delay);
// The open recording's screen size and background index; false for a bad id.
bool GifWriter_GetRecording(int32_t gif, int* width, int* height, int* backgroundIndex);
// The open recording's frames so far and the bytes encoded so far; false for a bad id.
bool GifWriter_GetProgress(int32_t gif, int32_t* frames, int64_t* bytes);

// Shutdown: closes every open recording and frees its buffer; the table starts empty again.
void GifWriter_FreeAll();

void F_GifOpen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GifAddSurface(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GifSaveBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GifSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
