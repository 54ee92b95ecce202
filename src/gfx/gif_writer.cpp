#include "gfx/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/arg_access.h"
#include "core/buffer.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "gfx/hooks.h"
#include "gfx/screen_read.h"
#include "gfx/surface.h"
#include "gfx/texture_table.h"

namespace {

constexpr int kMaxGifSide = 65535;
constexpr int kOutputInitialSize = 16384;

// Quantiser settings.
constexpr int kCycles = 100;
constexpr int kSampleFactor = 30;
constexpr int kInitialRadiusBias = 32 << 6;
constexpr int kRadiusBiasShift = 6;
constexpr int kRadiusDecrease = 30;
constexpr int kInitialAlpha = 1 << 10;
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = 1.0;
constexpr int kSmallestFrame = 502;

struct GifPaletteTable {
    GifRGB entries[256] = {};
    constexpr GifPaletteTable() {
        for (int r = 0; r < 8; ++r)
            for (int g = 0; g < 8; ++g)
                for (int b = 0; b < 4; ++b)
                    entries[r * 32 + g * 4 + b] = {static_cast<uint8_t>((2 * r + 1) * 255 / 16),
                                                   static_cast<uint8_t>((2 * g + 1) * 255 / 16),
                                                   static_cast<uint8_t>((2 * b + 1) * 255 / 8)};
    }
};
constexpr GifPaletteTable kFixedPalette;

// The open encoders by id; a null slot is free. Capacity grows 1, 2, 4, ...
GifFileType** g_Recordings = nullptr;
int32_t g_RecordingCapacity = 0;

struct RecordingInfo {
    int32_t bufferId;
    int backgroundIndex;
    int32_t frames = 0;
};

int32_t BufferIdOf(const GifFileType* gif) {
    return static_cast<const RecordingInfo*>(gif->UserData)->bufferId;
}

// giflib's output: appends to the recording's buffer; what did not fit makes giflib fail. giflib
// writes blocks of at most 256 bytes, and a growing buffer grows to the exact end, copying all it
// holds: the room is doubled ahead instead, and the finished file trimmed once.
int WriteToBuffer(GifFileType* gif, const GifByteType* bytes, int length) {
    IBuffer* buffer = Gfx_BufferGet(BufferIdOf(gif));
    if (!buffer || length <= 0) return 0;
    const int64_t end = int64_t{std::max(buffer->position, 0)} + length;
    if (end > buffer->size) {
        const int32_t keep = buffer->position;
        const int64_t largest = INT32_MAX - buffer->alignment;
        buffer->Resize(static_cast<int32_t>(std::min(std::max(end, int64_t{buffer->size} * 2), largest)));
        buffer->position = keep;
    }
    return buffer->WriteBytes(bytes, 1, length);
}

void TrimToFile(int32_t bufferId) {
    IBuffer* buffer = Gfx_BufferGet(bufferId);
    if (!buffer || buffer->used_size >= buffer->size) return;
    const int32_t keep = buffer->position;
    buffer->Resize(buffer->used_size);
    buffer->position = std::min(keep, buffer->size);
}

GifFileType* RecordingOf(int32_t id) {
    if (id < 0 || id >= g_RecordingCapacity) return nullptr;
    return g_Recordings[id];
}

int32_t TakeFreeSlot() {
    for (int32_t i = 0; i < g_RecordingCapacity; ++i)
        if (!g_Recordings[i]) return i;
    const int32_t old = g_RecordingCapacity;
    const int32_t grown = old == 0 ? 1 : old * 2;
    g_Recordings = static_cast<GifFileType**>(MemoryManager::ReAlloc(
        g_Recordings, sizeof(GifFileType*) * static_cast<size_t>(grown), __FILE__, __LINE__));
    for (int32_t i = old; i < grown; ++i) g_Recordings[i] = nullptr;
    g_RecordingCapacity = grown;
    return old;
}

ColorMapObject* MakeColourMap(const GifRGB* table) {
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (!map) return nullptr;
    for (int i = 0; i < 256; ++i) map->Colors[i] = {table[i].red, table[i].green, table[i].blue};
    return map;
}

// Closes the encoder, which writes the trailer, and empties the slot; the buffer id or -1.
int32_t FinishRecording(int32_t id) {
    GifFileType* gif = RecordingOf(id);
    if (!gif) return -1;
    auto* info = static_cast<RecordingInfo*>(gif->UserData);
    const int32_t buffer = info->bufferId;
    int error = 0;
    EGifCloseFile(gif, &error);
    delete info;
    g_Recordings[id] = nullptr;
    TrimToFile(buffer);
    return buffer;
}

double Channel(uint32_t word, int shift) {
    return static_cast<double>((word >> shift) & 0xFF);
}

// Four neurons at a time: lane k of a step holds neuron i + k. Built twice, for AVX2 and for the
// baseline, where each step becomes two SSE2 halves; the lanes do the same IEEE operations either
// way, so both give the same network.
// Rows are 32-byte aligned and the steps start at neuron 4, but nothing here relies on it.
using Lanes = double __attribute__((vector_size(32), aligned(8)));
using LaneMask = int64_t __attribute__((vector_size(32)));

// The neuron of 3..255 closest to the colour once each neuron's bias is taken off; updates the
// frequencies and biases on the way.
__attribute__((target_clones("avx2", "default"))) int Contest(NeuQuantState* s, double c0, double c1,
                                                              double c2) {
    double* frequency = s->frequency;
    double* bias = s->bias;
    // Neuron 3 starts both searches; neurons 4..255 follow in fours.
    const int first = kNeuQuantReserved;
    const double firstDistance = std::fabs(s->network[0][first] - c0) + std::fabs(s->network[1][first] - c1) +
                                 std::fabs(s->network[2][first] - c2);
    const double firstBiased = firstDistance - bias[first];
    Lanes bestDistance = {firstDistance, firstDistance, firstDistance, firstDistance};
    Lanes bestBiasDistance = {firstBiased, firstBiased, firstBiased, firstBiased};
    LaneMask best = {first, first, first, first}, bestBiased = best;
    frequency[first] -= kBeta * frequency[first];
    bias[first] += kBetaGamma * frequency[first];

    const Lanes v0 = {c0, c0, c0, c0}, v1 = {c1, c1, c1, c1}, v2 = {c2, c2, c2, c2};
    const LaneMask noSign = {INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX};
    LaneMask index = {first + 1, first + 2, first + 3, first + 4};
    static_assert((kNeuQuantNetSize - first - 1) % 4 == 0, "neurons 4..255 come in fours");
    for (int i = first + 1; i < kNeuQuantNetSize; i += 4, index += 4) {
        const LaneMask d0 =
            reinterpret_cast<LaneMask>(*reinterpret_cast<const Lanes*>(s->network[0] + i) - v0);
        const LaneMask d1 =
            reinterpret_cast<LaneMask>(*reinterpret_cast<const Lanes*>(s->network[1] + i) - v1);
        const LaneMask d2 =
            reinterpret_cast<LaneMask>(*reinterpret_cast<const Lanes*>(s->network[2] + i) - v2);
        // Clearing the sign bit is the absolute value.
        const Lanes distance = reinterpret_cast<Lanes>(d0 & noSign) + reinterpret_cast<Lanes>(d1 & noSign) +
                               reinterpret_cast<Lanes>(d2 & noSign);
        const Lanes oldBias = *reinterpret_cast<const Lanes*>(bias + i);
        const Lanes biased = distance - oldBias;
        const LaneMask closer = distance < bestDistance;
        bestDistance = closer ? distance : bestDistance;
        best = closer ? index : best;
        const LaneMask closerBiased = biased < bestBiasDistance;
        bestBiasDistance = closerBiased ? biased : bestBiasDistance;
        bestBiased = closerBiased ? index : bestBiased;
        const Lanes f = *reinterpret_cast<const Lanes*>(frequency + i);
        const Lanes decayed = f - kBeta * f;
        *reinterpret_cast<Lanes*>(frequency + i) = decayed;
        *reinterpret_cast<Lanes*>(bias + i) = oldBias + kBetaGamma * decayed;
    }
    // The lane with the smallest value, the smallest neuron on a tie: the first neuron wins overall.
    int winner = 0, chosen = 0;
    for (int k = 1; k < 4; ++k) {
        if (bestDistance[k] < bestDistance[winner] ||
            (bestDistance[k] == bestDistance[winner] && best[k] < best[winner]))
            winner = k;
        if (bestBiasDistance[k] < bestBiasDistance[chosen] ||
            (bestBiasDistance[k] == bestBiasDistance[chosen] && bestBiased[k] < bestBiased[chosen]))
            chosen = k;
    }
    frequency[best[winner]] += kBeta;
    bias[best[winner]] -= kBetaGamma;
    return static_cast<int>(bestBiased[chosen]);
}

void MoveNeuron(NeuQuantState* s, int i, double factor, double c0, double c1, double c2) {
    s->network[0][i] -= factor * (s->network[0][i] - c0);
    s->network[1][i] -= factor * (s->network[1][i] - c1);
    s->network[2][i] -= factor * (s->network[2][i] - c2);
}

// The neighbours' factors change only with alpha and the radius: the q-th pair's factor, worked
// out once per decay step instead of once per sample.
void NeighbourFactors(double alpha, int radius, double* factor) {
    const int radiusSquared = radius * radius;
    for (int q = 0; q + 1 < radius; ++q) factor[q] = alpha * (radiusSquared - q * q) / radiusSquared;
}

// Neurons j + 1 + q and j - 1 - q move by the q-th factor; each channel is one row of the network.
void AlterNeighbours(NeuQuantState* s, const double* factor, int radius, int j, double c0, double c1,
                     double c2) {
    const int lower = std::max(j - radius, kNeuQuantReserved - 1);
    const int upper = std::min(j + radius, kNeuQuantNetSize);
    const double colour[3] = {c0, c1, c2};
    for (int c = 0; c < 3; ++c) {
        double* row = s->network[c];
        const double target = colour[c];
        for (int i = j + 1; i < upper; ++i) row[i] -= factor[i - j - 1] * (row[i] - target);
        for (int i = j - 1; i > lower; --i) row[i] -= factor[j - 1 - i] * (row[i] - target);
    }
}

int RadiusOf(int biasedRadius) {
    const int radius = biasedRadius >> kRadiusBiasShift;
    return radius <= 1 ? 0 : radius;
}

}  // namespace

const GifRGB* GifWriter_FixedPalette() {
    return kFixedPalette.entries;
}

void NeuQuant_Setup(NeuQuantState* s, const uint32_t* pixels, int64_t count) {
    std::memset(s, 0, sizeof *s);
    s->pixels = pixels;
    s->pixelCount = count;
    for (int c = 0; c < 3; ++c) {
        s->network[c][1] = 255.0;
        for (int i = kNeuQuantReserved; i < kNeuQuantNetSize; ++i)
            s->network[c][i] = 255.0 * (i - kNeuQuantReserved) / 253.0;
    }
    for (int i = 0; i < kNeuQuantNetSize; ++i) s->frequency[i] = 1.0 / kNeuQuantNetSize;
    if (count <= kSmallestFrame) Runtime_ErrorText("Gif too small");
}

void NeuQuant_Learn(NeuQuantState* s) {
    const int64_t n = s->pixelCount;
    const int64_t samples = n / kSampleFactor;
    if (samples <= 0) return;
    // Frames below 3000 pixels would give a step of 0 samples: decay after every sample then.
    const int64_t delta = std::max<int64_t>(1, samples / kCycles);
    int alpha = kInitialAlpha;
    int biasedRadius = kInitialRadiusBias;
    int radius = RadiusOf(biasedRadius);
    double factor[kInitialRadiusBias >> kRadiusBiasShift];
    double a = static_cast<double>(alpha) / kInitialAlpha;
    NeighbourFactors(a, radius, factor);
    int64_t step = 503;
    if (n % 499 != 0)
        step = 499;
    else if (n % 491 != 0)
        step = 491;
    else if (n % 487 != 0)
        step = 487;

    int64_t position = 0;
    for (int64_t i = 0; i < samples;) {
        const uint32_t word = s->pixels[position];
        const double c0 = Channel(word, 16), c1 = Channel(word, 8), c2 = Channel(word, 0);
        if (i == 0) {
            s->network[0][2] = c0;
            s->network[1][2] = c1;
            s->network[2][2] = c2;
        }
        bool reserved = false;
        for (int k = 0; k < kNeuQuantReserved && !reserved; ++k)
            reserved = s->network[0][k] == c0 && s->network[1][k] == c1 && s->network[2][k] == c2;
        if (!reserved) {
            const int j = Contest(s, c0, c1, c2);
            MoveNeuron(s, j, a, c0, c1, c2);
            if (radius > 0) AlterNeighbours(s, factor, radius, j, c0, c1, c2);
        }
        position += step;
        while (position >= n) position -= n;
        ++i;
        if (i % delta == 0) {
            alpha -= alpha / (kSampleFactor + (kSampleFactor - 1) / 3);
            biasedRadius -= biasedRadius / kRadiusDecrease;
            radius = RadiusOf(biasedRadius);
            a = static_cast<double>(alpha) / kInitialAlpha;
            NeighbourFactors(a, radius, factor);
        }
    }
}

void NeuQuant_Fix(NeuQuantState* s) {
    for (int i = 0; i < kNeuQuantNetSize; ++i) {
        for (int c = 0; c < 3; ++c) {
            const double rounded = std::floor(s->network[c][i] + 0.5);
            s->colourMap[i][c] = static_cast<int32_t>(std::clamp(rounded, 0.0, 255.0));
        }
        s->colourMap[i][3] = i;
    }
}

void NeuQuant_BuildIndex(NeuQuantState* s) {
    int previous = 0, start = 0;
    for (int i = 0; i < kNeuQuantNetSize; ++i) {
        int smallest = i;
        for (int j = i + 1; j < kNeuQuantNetSize; ++j)
            if (s->colourMap[j][1] < s->colourMap[smallest][1]) smallest = j;
        if (smallest != i)
            for (int c = 0; c < 4; ++c) std::swap(s->colourMap[i][c], s->colourMap[smallest][c]);
        const int value = s->colourMap[i][1];
        if (value != previous) {
            s->greenIndex[previous] = (start + i) >> 1;
            for (int g = previous + 1; g < value; ++g) s->greenIndex[g] = i;
            previous = value;
            start = i;
        }
    }
    s->greenIndex[previous] = (start + kNeuQuantNetSize - 1) >> 1;
    for (int g = previous + 1; g < 256; ++g) s->greenIndex[g] = kNeuQuantNetSize - 1;
    for (int i = 0; i < kNeuQuantNetSize; ++i)
        for (int c = 0; c < 3; ++c) s->sortedChannels[c][i] = static_cast<int16_t>(s->colourMap[i][c]);
}

// The walk from the green index (one step up, then one down, keeping the first entry strictly
// closer than the best so far) stops early only where no entry beyond could be strictly closer.
// Its answer is therefore the closest entry of the whole map, ties going to the entry the walk
// reaches first: up step k is the walk's (2k)th visit, down step k its (2k + 1)th. Both are
// found over all 256 entries without branches, sixteen at a time: first the smallest distance,
// then the smallest visit among the entries at that distance.
__attribute__((target_clones("avx2", "default"))) int NeuQuant_Search(const NeuQuantState* s, int c0, int c1,
                                                                      int c2) {
    using Shorts = int16_t __attribute__((vector_size(32), aligned(2)));
    constexpr int kLanes = 16, kSteps = kNeuQuantNetSize / kLanes;
    const Shorts none = Shorts{} + INT16_MAX;
    const Shorts v0 = Shorts{} + static_cast<int16_t>(c0), v1 = Shorts{} + static_cast<int16_t>(c1 & 0xFF),
                 v2 = Shorts{} + static_cast<int16_t>(c2);
    // Distances run to 3 * 255, visits to 2 * 255: both fit 16 bits.
    Shorts distance[kSteps];
    Shorts nearest = none;
    for (int k = 0; k < kSteps; ++k) {
        Shorts d0 = *reinterpret_cast<const Shorts*>(s->sortedChannels[0] + k * kLanes) - v0;
        Shorts d1 = *reinterpret_cast<const Shorts*>(s->sortedChannels[1] + k * kLanes) - v1;
        Shorts d2 = *reinterpret_cast<const Shorts*>(s->sortedChannels[2] + k * kLanes) - v2;
        d0 = d0 < 0 ? -d0 : d0;
        d1 = d1 < 0 ? -d1 : d1;
        d2 = d2 < 0 ? -d2 : d2;
        distance[k] = d0 + d1 + d2;
        nearest = distance[k] < nearest ? distance[k] : nearest;
    }
    // Read the lanes out only here: subscripting an accumulator keeps it in memory in the loop.
    int16_t lanes[kLanes];
    std::memcpy(lanes, &nearest, sizeof lanes);
    const Shorts smallest = Shorts{} + *std::min_element(lanes, lanes + kLanes);

    const int start = s->greenIndex[c1 & 0xFF];
    Shorts offset =
        Shorts{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15} - static_cast<int16_t>(start);
    Shorts first = none;
    for (int k = 0; k < kSteps; ++k, offset += kLanes) {
        const Shorts visit = offset < 0 ? -2 * offset - 1 : 2 * offset;
        const Shorts candidate = distance[k] == smallest ? visit : none;
        first = candidate < first ? candidate : first;
    }
    std::memcpy(lanes, &first, sizeof lanes);
    const int visit = *std::min_element(lanes, lanes + kLanes);
    return visit % 2 == 0 ? start + visit / 2 : start - (visit + 1) / 2;
}

void GifWriter_MapPixels(const NeuQuantState* state, const uint32_t* words, size_t count, uint8_t* raster) {
    // Frames repeat few colours: a direct-mapped cache of the search's answers. A key holds the
    // colour with bit 24 set, so an empty slot (0) never matches.
    constexpr uint32_t kCacheBits = 14;
    auto* keys = static_cast<uint32_t*>(
        MemoryManager::Alloc(sizeof(uint32_t) << kCacheBits, __FILE__, __LINE__, true));
    auto* answers =
        static_cast<uint8_t*>(MemoryManager::Alloc(size_t{1} << kCacheBits, __FILE__, __LINE__, false));
    // Runs of one colour skip the cache; no colour word is all ones, so the first pixel looks up.
    uint32_t last = UINT32_MAX;
    uint8_t answer = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t colour = words[i] & 0xFFFFFFu;
        if (colour != last) {
            last = colour;
            const uint32_t slot = (colour * 2654435761u) >> (32 - kCacheBits);
            if (keys[slot] != (colour | 0x1000000u)) {
                keys[slot] = colour | 0x1000000u;
                answers[slot] = static_cast<uint8_t>(NeuQuant_Search(state, static_cast<int>(colour >> 16),
                                                                     static_cast<int>((colour >> 8) & 0xFF),
                                                                     static_cast<int>(colour & 0xFF)));
            }
            answer = answers[slot];
        }
        raster[i] = answer;
    }
    MemoryManager::Free(keys);
    MemoryManager::Free(answers);
}

GifFrameImage::~GifFrameImage() {
    MemoryManager::Free(raster);
}

bool GifWriter_BuildFrame(GifFrameImage* frame, int width, int height, const uint8_t* surfacePixels,
                          int surfaceWidth, int surfaceHeight, int xOffset, int yOffset, bool quantise,
                          int backgroundIndex) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    MemoryManager::Free(frame->raster);
    frame->raster = static_cast<uint8_t*>(MemoryManager::Alloc(count, __FILE__, __LINE__, false));
    if (!frame->raster) return false;
    frame->width = width;
    frame->height = height;

    // The frame's columns and rows that come from the surface.
    const int64_t x0 = std::clamp<int64_t>(-int64_t{xOffset}, 0, width);
    const int64_t x1 = std::clamp<int64_t>(int64_t{surfaceWidth} - xOffset, x0, width);
    const int64_t y0 = std::clamp<int64_t>(-int64_t{yOffset}, 0, height);
    const int64_t y1 = std::clamp<int64_t>(int64_t{surfaceHeight} - yOffset, y0, height);
    const bool covered = x0 == 0 && x1 == width && y0 == 0 && y1 == height;
    auto sourceRow = [&](int64_t y) {
        return surfacePixels + (static_cast<size_t>(y + yOffset) * static_cast<size_t>(surfaceWidth) +
                                static_cast<size_t>(x0 + xOffset)) *
                                   4;
    };

    if (!quantise) {
        std::memcpy(frame->table, kFixedPalette.entries, sizeof frame->table);
        if (!covered) std::memset(frame->raster, backgroundIndex, count);
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* p = sourceRow(y);
            uint8_t* out = frame->raster + static_cast<size_t>(y) * static_cast<size_t>(width);
            // The top three bits of red and green and the top two of blue, straight from the
            // pixel word (red in bits 0-7): GifWriter_FixedIndex without a multiply.
            for (int64_t x = x0; x < x1; ++x, p += 4) {
                uint32_t word;
                std::memcpy(&word, p, sizeof word);
                out[x] =
                    static_cast<uint8_t>((word & 0xE0u) | ((word >> 11) & 0x1Cu) | ((word >> 22) & 0x03u));
            }
        }
        return true;
    }

    // Outside the surface the words stay 0: black with alpha 0. A covered frame overwrites them all.
    auto* words = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, !covered));
    if (!words) return false;
    for (int64_t y = y0; y < y1; ++y)
        std::memcpy(words + static_cast<size_t>(y) * static_cast<size_t>(width) + x0, sourceRow(y),
                    static_cast<size_t>(x1 - x0) * 4);
    auto* state =
        static_cast<NeuQuantState*>(MemoryManager::Alloc(sizeof(NeuQuantState), __FILE__, __LINE__, false));
    if (!state) {
        MemoryManager::Free(words);
        return false;
    }
    // The setup may raise "Gif too small": nothing is held across it that the unwinding would leak.
    struct Held {
        uint32_t* words;
        NeuQuantState* state;
        ~Held() {
            MemoryManager::Free(words);
            MemoryManager::Free(state);
        }
    } held{words, state};
    NeuQuant_Setup(state, words, static_cast<int64_t>(count));
    NeuQuant_Learn(state);
    NeuQuant_Fix(state);
    NeuQuant_BuildIndex(state);
    for (int i = 0; i < 256; ++i)
        frame->table[i] = {static_cast<uint8_t>(state->colourMap[i][2]),
                           static_cast<uint8_t>(state->colourMap[i][1]),
                           static_cast<uint8_t>(state->colourMap[i][0])};
    GifWriter_MapPixels(state, words, count, frame->raster);
    return true;
}

bool GifWriter_AppendFrame(int32_t id, const GifFrameImage& frame, int delay) {
    GifFileType* gif = RecordingOf(id);
    if (!gif || !frame.raster || frame.width != gif->SWidth || frame.height != gif->SHeight) return false;
    delay = std::clamp(delay, 0, 0xFFFF);
    static const GifByteType kLoopName[11] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoopForever[3] = {1, 0, 0};
    // Disposal 0, no user input, no transparent colour.
    const GifByteType control[4] = {0, static_cast<GifByteType>(delay & 0xFF),
                                    static_cast<GifByteType>(delay >> 8), 0xFF};
    ColorMapObject* map = MakeColourMap(frame.table);
    if (!map) return false;
    bool ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
              EGifPutExtensionBlock(gif, sizeof kLoopName, kLoopName) == GIF_OK &&
              EGifPutExtensionBlock(gif, sizeof kLoopForever, kLoopForever) == GIF_OK &&
              EGifPutExtensionTrailer(gif) == GIF_OK &&
              EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof control, control) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, false, map) == GIF_OK;
    // The compressor carries on across calls, so rows go in as few calls as an int length allows.
    const int rowsPerCall = std::max(1, INT_MAX / frame.width);
    for (int y = 0; ok && y < frame.height; y += rowsPerCall) {
        const int rows = std::min(rowsPerCall, frame.height - y);
        ok = EGifPutLine(gif, frame.raster + static_cast<size_t>(y) * static_cast<size_t>(frame.width),
                         rows * frame.width) == GIF_OK;
    }
    GifFreeMapObject(map);
    if (ok) ++static_cast<RecordingInfo*>(gif->UserData)->frames;
    return ok;
}

bool GifWriter_GetRecording(int32_t id, int* width, int* height, int* backgroundIndex) {
    const GifFileType* gif = RecordingOf(id);
    if (!gif) return false;
    if (width) *width = gif->SWidth;
    if (height) *height = gif->SHeight;
    if (backgroundIndex) *backgroundIndex = static_cast<const RecordingInfo*>(gif->UserData)->backgroundIndex;
    return true;
}

bool GifWriter_GetProgress(int32_t id, int32_t* frames, int64_t* bytes) {
    const GifFileType* gif = RecordingOf(id);
    if (!gif) return false;
    const auto* info = static_cast<const RecordingInfo*>(gif->UserData);
    const IBuffer* buffer = Gfx_BufferGet(info->bufferId);
    if (frames) *frames = info->frames;
    if (bytes) *bytes = buffer ? buffer->used_size : 0;
    return true;
}

void GifWriter_FreeAll() {
    for (int32_t i = 0; i < g_RecordingCapacity; ++i) {
        const int32_t buffer = FinishRecording(i);
        if (buffer >= 0) Gfx_BufferFree(buffer);
    }
    MemoryManager::Free(g_Recordings);
    g_Recordings = nullptr;
    g_RecordingCapacity = 0;
}

void F_GifOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    if (argc < 2) {
        Runtime_ErrorText("gif_open: must specify dimensions for gif");
        return;
    }
    const int32_t width = Arg_GetInt32(args, 0);
    const int32_t height = Arg_GetInt32(args, 1);
    // The sizes go into 16-bit fields of the file.
    if (width < 1 || height < 1 || width > kMaxGifSide || height > kMaxGifSide) return;
    int background = 0;
    if (argc >= 3) {
        const uint32_t colour = static_cast<uint32_t>(Arg_GetInt32(args, 2));
        background = GifWriter_FixedIndex(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    }

    const int32_t slot = TakeFreeSlot();
    const int32_t buffer = Gfx_BufferCreate(kOutputInitialSize, kBufferKindGrow, 1);
    if (buffer < 0) return;
    auto* info = new RecordingInfo{buffer, background};
    int error = 0;
    GifFileType* gif = EGifOpen(info, WriteToBuffer, &error);
    ColorMapObject* palette = gif ? MakeColourMap(kFixedPalette.entries) : nullptr;
    if (gif) EGifSetGifVersion(gif, true);
    if (!gif || !palette || EGifPutScreenDesc(gif, width, height, 8, background, palette) != GIF_OK) {
        if (gif) EGifCloseFile(gif, &error);
        GifFreeMapObject(palette);
        delete info;
        Gfx_BufferFree(buffer);
        return;
    }
    GifFreeMapObject(palette);
    g_Recordings[slot] = gif;
    result = RValue_Real(slot);
}

void F_GifAddSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_Real(-1);
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t surface = Arg_GetInt32(args, 1);
    const int32_t delay = Arg_GetInt32(args, 2);
    int width = 0, height = 0, background = 0;
    if (!GifWriter_GetRecording(id, &width, &height, &background) || !Surface_Exists(surface)) return;
    int xOffset = 0, yOffset = 0;
    if (argc >= 5) {
        xOffset = Arg_GetInt32(args, 3);
        yOffset = Arg_GetInt32(args, 4);
    }
    const bool quantise = argc < 6 || Arg_GetInt32(args, 5) != 0;

    const int surfaceWidth = Surface_GetWidth(surface);
    const int surfaceHeight = Surface_GetHeight(surface);
    uint8_t* pixels = ReadSurfacePixels(Texture_GetGLTexture(Surface_GetTexture(surface)), 0, 0, surfaceWidth,
                                        surfaceHeight);
    result = RValue_Real(0);
    if (!pixels) return;
    struct Freed {
        uint8_t* p;
        ~Freed() { MemoryManager::Free(p); }
    } freed{pixels};
    GifFrameImage frame;
    if (!GifWriter_BuildFrame(&frame, width, height, pixels, surfaceWidth, surfaceHeight, xOffset, yOffset,
                              quantise, background))
        return;
    GifWriter_AppendFrame(id, frame, delay);
}

void F_GifSaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(FinishRecording(Arg_GetInt32(args, 0)));
}

// Saves the recording's buffer as buffer_save does, then deletes it as buffer_delete does.
void F_GifSave(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    const int32_t id = FinishRecording(Arg_GetInt32(args, 0));
    if (id < 0) return;
    if (IBuffer* buffer = Gfx_BufferGet(id)) {
        buffer->Save(Arg_GetString(args, 1), 0, -1);
        if (buffer->reference_count > 0)
            Runtime_Error("Cannot delete buffer, it's in use by %d others", buffer->reference_count);
        else
            Gfx_BufferFree(id);
    }
    result = RValue_Real(0);
}
