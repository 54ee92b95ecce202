// The "3D.." built-ins: the render matrices and script matrices, the script matrix stack, the
// eight lights of the built-in lighting, the two flushes, and the registration of these with the
// render-state built-ins.
#pragma once

#include <cstdint>

#include "gfx/matrix.h"

// Separate from the render matrices: nothing drawn changes until a script hands the top to
// matrix_set. Slot 0 is the identity after registration, a clear and a pop below the bottom.
constexpr int kMatrixStackSlots = 51;
struct MatrixStack {
    Matrix4x4 slots[kMatrixStackSlots];
    int32_t depth;  // 0..50; the top is slots[depth]
};
extern MatrixStack g_MatrixStack;

constexpr int kLightCount = 8;
// Each field is one block of eight vectors, so a shader can take it as one uniform array.
struct LightTable {
    float direction[kLightCount][4];  // directional: the negated unit direction and 1
    float position[kLightCount][4];   // point: x, y, z, range
    float colour[kLightCount][4];     // red, green, blue from the colour word's bytes, and 1
    float enabled[kLightCount];
    int32_t type[kLightCount];  // 0 directional, 1 point
};
extern LightTable g_LightTable;
// 0xAABBGGRR; opaque white at start.
extern uint32_t g_AmbientLight;
extern bool g_LightingEnabled;

// Registers the 100 built-ins of the step in their fixed order and puts the identity into slot 0
// of the matrix stack.
void Init3DFunctions();
