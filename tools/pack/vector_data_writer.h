// Vector sprite data blocks (the body of a vector "SPRT" entry after its texture list, and whole
// ".hbs" files) from a description in code. Versions 4 to 8 lay out what the loader reads: items,
// shapes, fills, subshapes with their fringes, bitmaps of every kind with data, alpha and palette,
// frames, elements and run-length masks. Counts are written from the vectors, so tests that need
// a broken block edit the bytes afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace pack {

// A, C, TX, B, D, TY: x' = a x + c y + tx, y' = b x + d y + ty.
struct VectorMatrixDesc {
    float a = 1, c = 0, tx = 0, b = 0, d = 1, ty = 0;
};

struct VectorFillDesc {
    int32_t kind = 1;  // 1 solid, 2 gradient, 3 bitmap, anything else writes the kind alone
    uint32_t colour = 0xFFFFFFFF;
    int32_t gradientType = 0;  // 0 linear, 1 radial
    int32_t pageEntry = -1;    // gradients, version 8 on
    std::vector<std::pair<int32_t, uint32_t>> stops;
    int32_t mode = 1;  // bitmaps
    int32_t bitmapId = 0;
    VectorMatrixDesc matrix;
};

struct VectorSubshapeDesc {
    int32_t word0 = 0, fill = 0, line = -1;
    std::vector<float> points;  // x, y pairs
    std::vector<uint32_t> pairs;
    std::vector<uint32_t> triangles;  // index words as written
    std::vector<float> strokePoints;
    std::vector<uint32_t> strokeTriangles;
    std::vector<uint32_t> fillFringeEdges;  // version 5 on
    std::vector<float> fillFringeOffsets;
    std::vector<uint32_t> strokeFringeEdges;  // version 6 on
    std::vector<float> strokeFringeOffsets;
};

struct VectorShapeDesc {
    std::vector<VectorFillDesc> fills;
    std::vector<uint32_t> strokeColours;
    std::vector<VectorSubshapeDesc> subshapes;
};

struct VectorItemDesc {
    int32_t kind = 1;  // 1 shape, 2 bitmap, anything else an empty item
    int32_t id = 0;
    std::array<int32_t, 4> words{};
    std::vector<VectorShapeDesc> shapes;
    // Bitmaps.
    int32_t bitmapKind = 6;
    int32_t width = 0, height = 0;
    int32_t pageEntry = -1;                     // version 8 on
    std::vector<uint8_t> data, alpha, palette;  // up to version 7
};

struct VectorElementDesc {
    int32_t drawn = 1, item = 0, depth = 1, clipDepth = 0;
    std::array<int32_t, 4> mult{256, 256, 256, 256};
    std::array<int32_t, 4> add{};
    float left = 0, right = 0, top = 0, bottom = 0;  // 1/20 pixel
    VectorMatrixDesc matrix;
};

struct VectorFrameDesc {
    float left = 0, right = 0, top = 0, bottom = 0;  // 1/20 pixel
    std::vector<VectorElementDesc> elements;
};

struct VectorDataDesc {
    int32_t version = 8;  // 4 writes a head of 0 unless there are tables
    std::vector<uint8_t> tables;
    std::vector<VectorItemDesc> items;
    int32_t word0 = 0;
    float left = 0, right = 0, top = 0, bottom = 0;  // 1/20 pixel
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<VectorFrameDesc> frames;
    std::vector<std::vector<uint8_t>> masks;  // each width x height bytes of 0 and 1
};

std::vector<uint8_t> WriteVectorData(const VectorDataDesc& desc);
// One mask's run-length code: runs of up to 128 equal bytes, value in the top bit.
std::vector<uint8_t> PackVectorMask(const std::vector<uint8_t>& mask);

}  // namespace pack
