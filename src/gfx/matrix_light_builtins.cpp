/*
 * Implements the script functions for matrices, the matrix stack, lights and flushing, and
 * registers them by name. Script matrices are flat arrays of 16 numbers: handlers turn them into
 * Matrix4x4, do the work in single precision and return a new array. Failed checks raise a runtime
 * error and return before any state changes. The stack lives wholly in g_MatrixStack, while light
 * and ambient settings are kept here for the getters and also passed on to the graphics backend.
 * Init3DFunctions must run before scripts use the stack, because it puts the identity in the
 * bottom slot.
 */
#include "gfx/matrix_light_builtins.h"

#include <cmath>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/conversions.h"
#include "core/real_array.h"
#include "core/ref_array.h"
#include "core/runtime_error.h"
#include "gfx/gl_backend.h"
#include "gfx/gpu_state.h"
#include "gfx/gpu_state_builtins.h"
#include "gfx/graphics_view.h"
#include "gfx/hooks.h"
#include "gfx/shader_manager.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"

// The depth is the index of the top slot, not a count: at depth 0 the stack counts as empty, yet
// slot 0 still holds a usable matrix.
MatrixStack g_MatrixStack;
LightTable g_LightTable;
// Until a script defines an ambient colour, the getter answers this value, 4294967295 as a number.
uint32_t g_AmbientLight = 0xFFFFFFFFu;
bool g_LightingEnabled = false;

namespace {

constexpr int kDebugEventTextures = 4;
// The highest valid slot index. A push writes slot depth + 1, so it must be refused once the depth
// has reached this.
constexpr int kMaxMatrixDepth = kMatrixStackSlots - 1;
// Degrees to radians with the sign turned, which reverses the sense of every angle given to
// matrix_build.
constexpr float kBuildAngleFactor = -0.017453292f;

Matrix4x4 Identity() {
    Matrix4x4 m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    return m;
}

// The element count of an array value: -1 for any other kind, 0 for an array without storage.
int ArrayLength(const RValue& value) {
    // The two results below 16 are kept apart so callers can report a wrong type and a wrong
    // length differently. An array without storage counts as length 0, which keeps ReadMatrix away
    // from a null m_items.
    if (value.kind != kValueArray) return -1;
    if (!value.arr || !value.arr->m_items) return 0;
    return value.arr->m_length;
}

// Only for a value whose ArrayLength is 16.
Matrix4x4 ReadMatrix(const RValue& value) {
    Matrix4x4 m;
    const RValue* items = value.arr->m_items;
    for (int i = 0; i < 16; ++i) {
        // Plain numbers are read directly and other kinds go through the conversion. The cast to
        // float then drops precision that a script double may carry.
        const double real = items[i].Kind() == kValueNumber ? items[i].real : RValue_ToReal(&items[i]);
        // Row by row: element 7 lands in row 1, column 3, and elements 12 to 14 are the
        // translation.
        m.m[i / 4][i % 4] = static_cast<float>(real);
    }
    return m;
}

// A matrix argument: false after raising `not_array` for another kind or `bad_length` for an array
// of other than 16 elements.
bool ReadMatrixArgument(const RValue& value, const char* not_array, const char* bad_length, Matrix4x4* m) {
    const int length = ArrayLength(value);
    if (length != 16) {
        // A negative length means the value was no array at all.
        Runtime_ErrorText(length < 0 ? not_array : bad_length);
        return false;
    }
    *m = ReadMatrix(value);
    return true;
}

void MatrixResult(RValue& result, const Matrix4x4& m) {
    double values[16];
    for (int i = 0; i < 16; ++i) values[i] = m.m[i / 4][i % 4];
    RValue_CreateRealArrayFrom(&result, 16, values);
}

void F_MatrixGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Cast to unsigned so that one comparison refuses negative types too: -1 becomes 4294967295.
    const uint32_t type = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    if (type > kMatrixWorld) {
        Runtime_ErrorText("Illegal matrix type");
        return;
    }
    Matrix4x4 m;
    Graphics_GetMatrix(static_cast<MatrixType>(type), &m);
    MatrixResult(result, m);
}

void F_MatrixSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const uint32_t type = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    if (type > kMatrixWorld) {
        Runtime_ErrorText("Illegal matrix type");
        return;
    }
    Matrix4x4 m;
    // Read in full before anything is touched, so a bad array leaves the current matrix in place.
    if (!ReadMatrixArgument(args[1], "Illegal argument type, expecting matrix", "Illegal matrix", &m)) return;
    // The cull bounds are the view area mapped back through the world matrix, so a new world
    // matrix puts them out of date.
    if (type == kMatrixWorld) Graphics_InvalidateViewBounds();
    Graphics_SetMatrix(static_cast<MatrixType>(type), &m);
}

void F_MatrixBuildIdentity(RValue& result, CInstance*, CInstance*, int, RValue*) {
    MatrixResult(result, Identity());
}

void F_MatrixBuild(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 9) {
        Runtime_ErrorText("Illegal argument count or type");
        return;
    }
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = Arg_GetFloat(args, i);
    // The arguments are position in v[0] to v[2], angles about x, y and z in v[3] to v[5], and
    // scale in v[6] to v[8].
    const float a = v[3] * kBuildAngleFactor, b = v[4] * kBuildAngleFactor, c = v[5] * kBuildAngleFactor;
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
    const float sc = std::sin(c), cc = std::cos(c);
    const float xs = v[6], ys = v[7], zs = v[8];
    Matrix4x4 m{};
    // The product, written out, of the rotations about y, then x, then z, then the scale, then the
    // translation. Each scale factor multiplies a whole column, so it stretches along the axes
    // after rotation, not the object's own. With no rotation, scale 2, 3, 1 and position 10, 20,
    // 0, the point (1, 1, 0) becomes (12, 23, 0).
    m.m[0][0] = (cb * cc - sa * sb * sc) * xs;
    m.m[0][1] = (sa * sb * cc + cb * sc) * ys;
    m.m[0][2] = -sb * ca * zs;
    // A z angle of 90 alone gives sc = -1 and cc = 0, so this element is 1 and m[0][1] is -1: the
    // point (1, 0, 0) turns to (0, -1, 0), the same sense as Matrix_BuildRotationZ.
    m.m[1][0] = -ca * sc * xs;
    m.m[1][1] = ca * cc * ys;
    m.m[1][2] = sa * zs;
    m.m[2][0] = (sb * cc + sa * cb * sc) * xs;
    m.m[2][1] = (sb * sc - sa * cb * cc) * ys;
    m.m[2][2] = ca * cb * zs;
    m.m[3][0] = v[0];
    m.m[3][1] = v[1];
    m.m[3][2] = v[2];
    m.m[3][3] = 1;
    MatrixResult(result, m);
}

void F_MatrixBuildLookAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = Arg_GetFloat(args, i);
    Matrix4x4 m;
    // Three consecutive triples: eye, target and up.
    Matrix_BuildLookAt(m, v, v + 3, v + 6);
    MatrixResult(result, m);
}

void F_MatrixBuildOrtho(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Matrix4x4 m;
    // No error is raised for a zero width or height here; the builder answers the identity.
    Matrix_BuildOrtho(m, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                      Arg_GetFloat(args, 3));
    MatrixResult(result, m);
}

void F_MatrixBuildPerspective(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float width = Arg_GetFloat(args, 0), height = Arg_GetFloat(args, 1);
    // Tested here because the builder would quietly return the identity. Equal near and far depths
    // are not tested and still give that identity.
    if (width == 0 || height == 0) {
        Runtime_ErrorText("matrix_build_projection_perspective() - can't have width or height of zero");
        return;
    }
    Matrix4x4 m;
    Matrix_BuildPerspective(m, width, height, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
    MatrixResult(result, m);
}

void F_MatrixBuildPerspectiveFov(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float fov = Arg_GetFloat(args, 0), aspect = Arg_GetFloat(args, 1);
    if (fov == 0 || aspect == 0) {
        Runtime_ErrorText("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
        return;
    }
    Matrix4x4 m;
    // Scripts give the angle in degrees. With 90 and an aspect of 2, the builder gets 1 / tan(45
    // degrees) = 1 for the y scale and 0.5 for the x scale.
    Matrix_BuildPerspectiveFov(m, fov * kDegreesToRadians, aspect, Arg_GetFloat(args, 2),
                               Arg_GetFloat(args, 3));
    MatrixResult(result, m);
}

void F_MatrixMultiply(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 2) {
        Runtime_Error("Illegal argument count expected 2 got %d", argc);
        return;
    }
    // Both kinds are checked before either length, so a non-array next to a short array is
    // reported as a type error.
    const int la = ArrayLength(args[0]), lb = ArrayLength(args[1]);
    if (la < 0 || lb < 0) {
        Runtime_ErrorText("Illegal argument type expected array");
        return;
    }
    if (la != 16 || lb != 16) {
        Runtime_ErrorText("Illegal matrix expected array with 16 elements");
        return;
    }
    // Both inputs are copied out, so a script may pass the same array twice, and the separate m
    // meets Matrix_Multiply's rule that the output is neither input.
    const Matrix4x4 a = ReadMatrix(args[0]), b = ReadMatrix(args[1]);
    Matrix4x4 m;
    Matrix_Multiply(m, a, b);
    MatrixResult(result, m);
}

void F_MatrixTransformVertex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The length is checked too: a shorter array would be read past its end.
    Matrix4x4 m;
    if (!ReadMatrixArgument(args[0], "Illegal argument type", "Illegal matrix", &m)) return;
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), z = Arg_GetFloat(args, 3);
    // The point is a row vector with an implied w of 1, which is why row 3 is added unscaled. The
    // resulting w is not computed and nothing is divided by it, so a projection matrix gives
    // undivided coordinates.
    RValue_CreateRealArray(&result, 3,
                           static_cast<double>(m.m[0][0] * x + m.m[1][0] * y + m.m[2][0] * z + m.m[3][0]),
                           static_cast<double>(m.m[0][1] * x + m.m[1][1] * y + m.m[2][1] * z + m.m[3][1]),
                           static_cast<double>(m.m[0][2] * x + m.m[1][2] * y + m.m[2][2] * z + m.m[3][2]));
}

void F_TextureFlush(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Real(0);
    // Batched drawing goes first, so it is submitted before the textures it may use are flushed.
    Graphics_FlushBatch();
    Texture_FlushAll(false);
    if (Debug_EventLogActive()) Debug_LogEvent(kDebugEventTextures, "Flushed all textures");
}

void F_DrawFlush(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Real(0);
    Graphics_FlushBatch();
}

void F_MatrixStackPush(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    MatrixStack& s = g_MatrixStack;
    if (s.depth >= kMaxMatrixDepth) {
        Runtime_ErrorText("matrix_stack_push() - stack is full");
        return;
    }
    // The argument is checked before the depth moves, so a refused push changes nothing.
    if (argc == 0) {
        // Without an argument the top is duplicated, so later changes to it can be undone by a
        // pop.
        s.slots[s.depth + 1] = s.slots[s.depth];
        ++s.depth;
        return;
    }
    Matrix4x4 pushed;
    if (!ReadMatrixArgument(args[0], "matrix_stack_push() - argument must be matrix",
                            "matrix_stack_push() - matrix not valid", &pushed))
        return;
    // The new matrix is applied first and the old top after it. Pushing a move of 5 along x over a
    // scale of 2 takes x = 1 to 6 and then to 12. The result goes to the next slot, so it does not
    // overlap either input.
    Matrix_Multiply(s.slots[s.depth + 1], pushed, s.slots[s.depth]);
    ++s.depth;
}

void F_MatrixStackPop(RValue&, CInstance*, CInstance*, int, RValue*) {
    MatrixStack& s = g_MatrixStack;
    // Popping an empty stack is no error, but it discards whatever matrix_stack_set stored in slot
    // 0 and puts the identity back.
    if (s.depth <= 0) {
        s.depth = 0;
        s.slots[0] = Identity();
        return;
    }
    --s.depth;
}

void F_MatrixStackSet(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        Runtime_ErrorText("matrix_stack_set() - expects matrix");
        return;
    }
    Matrix4x4 m;
    if (!ReadMatrixArgument(args[0], "matrix_stack_set() - expects matrix",
                            "matrix_stack_set() - Illegal matrix", &m))
        return;
    // Replaces the top outright; unlike a push, it is not combined with the slot below.
    g_MatrixStack.slots[g_MatrixStack.depth] = m;
}

void F_MatrixStackClear(RValue&, CInstance*, CInstance*, int, RValue*) {
    // The higher slots can keep their old contents, because a push writes its slot before the
    // depth reaches it.
    g_MatrixStack.depth = 0;
    g_MatrixStack.slots[0] = Identity();
}

void F_MatrixStackTop(RValue& result, CInstance*, CInstance*, int, RValue*) {
    MatrixResult(result, g_MatrixStack.slots[g_MatrixStack.depth]);
}

void F_MatrixStackIsEmpty(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Depends on the depth alone: after matrix_stack_set at depth 0 this still answers 1, though
    // the top may not be the identity.
    result = RValue_Real(g_MatrixStack.depth == 0 ? 1 : 0);
}

// The light index, or -1 after raising the error.
int LightIndex(const RValue* args) {
    // A negative index wraps to a large unsigned value and fails the same test.
    const uint32_t index = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    if (index >= kLightCount) {
        Runtime_ErrorText("Light index out of range - must be between 0 and 7 (inclusive)");
        return -1;
    }
    return static_cast<int>(index);
}

// Writes the script-readable copy of a light, where type 0 is directional and 1 is a point light.
// The enabled flag is left alone, so redefining a light does not switch it on or off.
void StoreLight(int index, int type, const float direction[4], const float position[4], uint32_t colour) {
    LightTable& t = g_LightTable;
    for (int i = 0; i < 4; ++i) {
        t.direction[index][i] = direction[i];
        t.position[index][i] = position[i];
    }
    // The lowest byte becomes component 0, so 0x0000FF gives 1, 0, 0. The top byte is ignored and
    // component 3 is set to 1.
    t.colour[index][0] = static_cast<float>(colour & 0xFF) / 255.0f;
    t.colour[index][1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    t.colour[index][2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    t.colour[index][3] = 1;
    t.type[index] = type;
}

void F_LightDefineAmbient(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_AmbientLight = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    Graphics_SetAmbientLight(g_AmbientLight);
}

void F_LightDefineDirection(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int index = LightIndex(args);
    if (index < 0) return;
    const float dx = Arg_GetFloat(args, 1), dy = Arg_GetFloat(args, 2), dz = Arg_GetFloat(args, 3);
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float ux = dx / length, uy = dy / length, uz = dz / length;
    const uint32_t colour = static_cast<uint32_t>(Arg_GetInt32(args, 4));
    // The table keeps the unit vector reversed, while the backend receives it as given: for (0, 0,
    // 2) the stored z is -1 and the passed z is 1.
    const float direction[4] = {-ux, -uy, -uz, 1};
    const float position[4] = {0, 0, 0, 0};
    StoreLight(index, 0, direction, position, colour);
    Graphics_DefineDirectionalLight(index, colour | 0xFF000000u, ux, uy, uz);
}

void F_LightDefinePoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int index = LightIndex(args);
    if (index < 0) return;
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), z = Arg_GetFloat(args, 3);
    const float range = Arg_GetFloat(args, 4);
    const uint32_t colour = static_cast<uint32_t>(Arg_GetInt32(args, 5));
    const float direction[4] = {0, 0, 0, 0};
    // The fourth element carries the range, which is how draw_light_get can return it.
    const float position[4] = {x, y, z, range};
    StoreLight(index, 1, direction, position, colour);
    Graphics_DefinePointLight(index, colour | 0xFF000000u, x, y, z, range);
}

void F_LightEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int index = LightIndex(args);
    if (index < 0) return;
    const bool enable = Arg_GetBool(args, 1);
    // Held as a float, and returned by draw_light_get as 1 or 0.
    g_LightTable.enabled[index] = enable ? 1.0f : 0.0f;
    Graphics_EnableLight(index, enable);
}

void F_SetLighting(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_LightingEnabled = Arg_GetBool(args, 0);
    GPU_SetLighting(g_LightingEnabled ? 1 : 0);
}

void F_LightGetAmbient(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Real(g_AmbientLight);
}

uint32_t ColourByte(float component, int shift) {
    // Truncates rather than rounds, so 0.5 becomes 127. The mask keeps the value from spilling
    // into the neighbouring bytes once shifted.
    return (static_cast<uint32_t>(component * 255.0f) & 0xFF) << shift;
}

void F_LightGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 1) {
        Runtime_ErrorText("draw_light_get() - wrong number of arguments - should take light index");
        return;
    }
    // LightIndex is not used here because its error text differs from this function's.
    const uint32_t index = static_cast<uint32_t>(Arg_GetInt32(args, 0));
    if (index >= kLightCount) {
        Runtime_ErrorText("draw_light_get() - light index out of range");
        return;
    }
    const LightTable& t = g_LightTable;
    // For a directional light this is the stored, reversed unit vector, not the one the script
    // passed; for a point light it is the position and range.
    const float* vector = t.type[index] == 0 ? t.direction[index] : t.position[index];
    const float* c = t.colour[index];
    const uint32_t colour =
        ColourByte(c[0], 0) | ColourByte(c[1], 8) | ColourByte(c[2], 16) | ColourByte(c[3], 24);
    // The order scripts rely on: enabled, type, the four vector elements, then the packed colour,
    // whose top byte is 255 for a defined light.
    RValue_CreateRealArray(&result, 7, static_cast<double>(t.enabled[index]),
                           static_cast<double>(t.type[index]), static_cast<double>(vector[0]),
                           static_cast<double>(vector[1]), static_cast<double>(vector[2]),
                           static_cast<double>(vector[3]), static_cast<double>(colour));
}

void F_GetLighting(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Real(g_LightingEnabled ? 1 : 0);
}

// Handlers that do not test argc index args directly, so the count must cover the highest index
// they read: F_MatrixTransformVertex reads args[0] to args[3] and is listed with 4.
constexpr BuiltinRow kMatrixBuiltins[] = {
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0},
    {"matrix_build", F_MatrixBuild, 9},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9},
    {"matrix_build_projection_ortho", F_MatrixBuildOrtho, 4},
    {"matrix_build_projection_perspective", F_MatrixBuildPerspective, 4},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov, 4},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4},
    {"draw_texture_flush", F_TextureFlush, 0},
    {"draw_flush", F_DrawFlush, 0},
    {"matrix_stack_push", F_MatrixStackPush, 0},
    {"matrix_stack_pop", F_MatrixStackPop, 0},
    {"matrix_stack_set", F_MatrixStackSet, 1},
    {"matrix_stack_clear", F_MatrixStackClear, 0},
    {"matrix_stack_top", F_MatrixStackTop, 0},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0},
};

constexpr BuiltinRow kLightBuiltins[] = {
    {"draw_light_define_ambient", F_LightDefineAmbient, 1},
    {"draw_light_define_direction", F_LightDefineDirection, 5},
    {"draw_light_define_point", F_LightDefinePoint, 6},
    {"draw_light_enable", F_LightEnable, 2},
    {"draw_set_lighting", F_SetLighting, 1},
    {"draw_light_get_ambient", F_LightGetAmbient, 0},
    {"draw_light_get", F_LightGet, 1},
    {"draw_get_lighting", F_GetLighting, 0},
};

}  // namespace

void Init3DFunctions() {
    for (const BuiltinRow& e : kMatrixBuiltins) Builtin_Register(e.name, e.handler, e.argumentCount);
    for (int i = 0; i < kBuiltinRowCount; ++i)
        Builtin_Register(kBuiltinRows[i].name, kBuiltinRows[i].handler, kBuiltinRows[i].argumentCount);
    for (const BuiltinRow& e : kLightBuiltins) Builtin_Register(e.name, e.handler, e.argumentCount);
    // Products with an all-zero bottom slot would be zero, so the identity must be in place before
    // the first push.
    g_MatrixStack.slots[0] = Identity();
}
