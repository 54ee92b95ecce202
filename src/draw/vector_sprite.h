// Vector sprites: shapes an asset tool has already turned into triangles, read once from a vector
// data block (a "SPRT" body or a ".hbs" file), with their bitmaps and gradients as textures, and
// replayed frame by frame into the vertex batch. Coordinates are in 1/20 pixel. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/matrix.h"

struct GLTexture;

enum VectorItemKind : int32_t { kVectorItemEmpty = 0, kVectorItemShape = 1, kVectorItemBitmap = 2 };
enum VectorFillKind : int32_t { kVectorFillSolid = 1, kVectorFillGradient = 2, kVectorFillBitmap = 3 };

struct VectorGradientStop {
    int32_t ratio;  // 0..255
    uint32_t colour;
};

struct VectorFillStyle {
    int32_t kind = 0;
    uint32_t colour = 0;  // solid
    // Gradient: 0 linear, 1 radial. Bitmap: the mode.
    int32_t type = 0;
    int32_t mode = 0;
    int32_t pageEntry = -1;  // gradient, from version 8
    Matrix4x4 matrix{};
    std::vector<VectorGradientStop> stops;
    int32_t textureId = -1;
    GLTexture* texture = nullptr;
    int32_t bitmapId = 0;
    int32_t bitmapItem = -1;  // the first earlier item with that id
};

struct VectorSubshape {
    int32_t word0 = 0, fillIndex = -1, lineIndex = -1;
    std::vector<float> points;  // x, y pairs
    std::vector<uint16_t> pairs;
    std::vector<uint16_t> triangles;
    std::vector<float> strokePoints;
    std::vector<uint16_t> strokeTriangles;
    std::vector<uint16_t> fillFringeEdges;
    std::vector<float> fillFringeOffsets;
    std::vector<uint16_t> strokeFringeEdges;
    std::vector<float> strokeFringeOffsets;
};

struct VectorShape {
    std::vector<std::unique_ptr<VectorFillStyle>> fills;  // null for an absent fill
    std::vector<uint32_t> strokeColours;
    std::vector<VectorSubshape> subshapes;
};

struct VectorItem {
    int32_t kind = kVectorItemEmpty;
    int32_t id = 0;
    // Shape items.
    int32_t words[4] = {};
    std::vector<VectorShape> shapes;
    // Bitmap items.
    int32_t textureId = -1;
    GLTexture* texture = nullptr;
    int32_t pageEntry = -1;
    int32_t width = 0, height = 0;
};

struct VectorElement {
    int32_t drawn = 0, itemIndex = 0, depth = 0, clipDepth = 0;
    int32_t mult[4] = {256, 256, 256, 256};
    int32_t add[4] = {};
    int32_t add2[4] = {};  // the fringe's add: 0, green, blue, alpha
    float left = 0, right = 0, top = 0, bottom = 0;
    Matrix4x4 matrix{};
};

struct VectorFrame {
    std::vector<VectorElement> elements;
    float left = 0, right = 0, top = 0, bottom = 0;
};

struct VectorFrameData {
    std::vector<VectorFrame> frames;
    int32_t word0 = 0;
    float left = 0, right = 0, top = 0, bottom = 0;  // pixels
    int32_t frameCount = 0;
};

// Where a refused block broke: what, and the offset from the block's start.
struct VectorDataError {
    std::string what;
    uint64_t offset = 0;
};

// Largest mask side, and the most mask bytes one sprite may hold.
constexpr int32_t kVectorMaxMaskSide = 16384;
constexpr uint64_t kVectorMaxMaskBytes = uint64_t{256} << 20;
// Largest side of a palette or raw bitmap.
constexpr int32_t kVectorMaxBitmapSide = 16384;
// Points one subshape may transform.
constexpr int32_t kVectorMaxPoints = 65536;

// Frees the item's textures (and a shape's gradient textures).
void VectorItem_FreeTextures(VectorItem* item);
// Gives a bitmap item its texture. Kinds: 0 JPEG after the shared tables, 1 JPEG, 2 JPEG with a
// zlib alpha block, 3 PNG, 4 GIF, 5 and 8 palette bytes (rows padded to 4), 6, 7 and 9 raw pixels.
// An image that does not decode, or another kind, leaves the item without texture. Data that
// contradicts itself (short rows, palette indices past the palette, too little alpha) gives
// what is wrong, and no texture; null otherwise.
const char* VectorBitmap_Decode(VectorItem* item, int32_t kind, int32_t width, int32_t height,
                                const uint8_t* data, size_t n, const uint8_t* alpha, size_t e,
                                const uint8_t* palette, size_t t, const uint8_t* tables,
                                size_t tables_length);
void VectorGradient_CreateTexture(VectorFillStyle* fill);
uint32_t VectorGradient_Sample(const VectorFillStyle* fill, int32_t position);
