/*
 * Implements the script functions that select shaders, write their uniforms and bind textures to
 * stages. Selection is kept in g_PendingShader, with g_CurrentShader as the one last applied and
 * g_ShaderChangePending marking a difference still to be carried out. The uniform setters call
 * PrepareUpload first, so that queued vertices are drawn and the selected shader is bound before a
 * value changes. InitShaderFunctions registers the handlers from one table.
 */
#include "gfx/shader_builtins.h"

#include <vector>

#include "core/arg_access.h"
#include "core/array.h"
#include "core/builtin_table.h"
#include "core/runtime_error.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_texture.h"
#include "gfx/gpu_state_builtins.h"
#include "gfx/shader.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"

namespace {

// The shader an id names; null after raising "Illegal shader handle".
Shader* ShaderArgument(const RValue* args) {
    Shader* shader = Shader_Get(Arg_GetInt32(args, 0));
    if (!shader) Runtime_ErrorText("Illegal shader handle");
    return shader;
}

// Id -1 deselects without an error; an id with no record raises and leaves the selection as it
// was. Going back to the shader that is still current only cancels a pending change: with A
// current and B pending, asking for A clears the flag in Shader_SetPending and returns without
// applying anything.
void F_ShaderSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = Arg_GetInt32(args, 0);
    Shader* shader = nullptr;
    if (id != -1 && !(shader = ShaderArgument(args))) return;
    if (shader != g_PendingShader) {
        Shader_SetPending(shader);
        if (shader == g_CurrentShader) return;
    } else if (!g_ShaderChangePending) {
        return;
    }
    Shader_Apply();
}

void F_ShaderGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int id = Arg_GetInt32(args, 0);
    // Checked here because Shader_GetName answers an unknown id with a placeholder text instead of
    // an error.
    if (!Shader_Exists(id)) {
        Runtime_Error("Illegal shader index %d", id);
        return;
    }
    RValue_InitString(&result, Shader_GetName(id));
}

void F_ShaderReset(RValue&, CInstance*, CInstance*, int, RValue*) {
    // Vertices queued so far belong to the old selection and are drawn before it changes.
    Graphics_FlushBatch();
    if (g_PendingShader) {
        // With nothing current, the pending shader was not applied yet and dropping it is enough.
        // Otherwise Shader_Apply has to run to take the current one out of use.
        g_ShaderChangePending = g_CurrentShader != nullptr;
        g_PendingShader = nullptr;
        if (!g_CurrentShader) return;
    } else if (!g_ShaderChangePending) {
        return;
    }
    Shader_Apply();
}

void F_ShaderCurrent(RValue& result, CInstance*, CInstance*, int, RValue*) {
    int id = -1;
    // Looks for the selected shader, which may still be pending, and not for g_CurrentShader. The
    // table position is the id; with nothing selected the loop is skipped and -1 stays.
    for (int i = 0; g_PendingShader && i < g_ShaderTable.count; ++i)
        if (g_ShaderTable.items[i] == g_PendingShader) id = i;
    result = RValue_Real(id);
}

void F_ShaderGetUniform(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Set before the lookup, so an illegal handle leaves -1 as the result.
    result = RValue_Real(-1);
    if (Shader* shader = ShaderArgument(args))
        result = RValue_Real(Shader_GetUniform(shader, Arg_GetString(args, 1)));
}

void F_ShaderGetSamplerIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(-1);
    if (Shader* shader = ShaderArgument(args))
        result = RValue_Real(Shader_GetSamplerIndex(shader, Arg_GetString(args, 1)));
}

// Uniform values go to the shader selected now, not to the one a pending change replaces.
void PrepareUpload() {
    // GL uses the uniform values in force at the draw call, so vertices still in the batch would
    // pick up the new value if they were not drawn first.
    Graphics_FlushBatch();
    if (g_ShaderChangePending) Shader_Apply();
}

template <bool (*Set)(int, int, double, double, double, double)>
void F_SetUniformVector(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PrepareUpload();
    // Missing components stay 0, while the count handed on is argc - 1: a handle followed by two
    // values gives {a, b, 0, 0} and count 2.
    double v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i + 1 < argc; ++i) v[i] = Arg_GetReal(args, i + 1);
    Set(Arg_GetInt32(args, 0), argc - 1, v[0], v[1], v[2], v[3]);
}

// The elements of the array argument; null after raising for another kind of value, or for an
// array shorter than `minimum`.
const RValue* ArrayArgument(const RValue* args, int minimum, int* length) {
    const RValue& value = args[1];
    if (value.kind != kValueArray) {
        Runtime_ErrorText("Illegal argument type");
        return nullptr;
    }
    *length = value.arr && value.arr->m_items ? value.arr->m_length : 0;
    // A null array has length 0 and fails here, as the callers ask for at least 1 or 16. The
    // pointer returned below is the array's own storage, not a copy.
    if (*length < minimum) {
        Runtime_ErrorText("Illegal array count");
        return nullptr;
    }
    return value.arr->m_items;
}

void F_SetUniformIArray(RValue&, CInstance*, CInstance*, int, RValue* args) {
    PrepareUpload();
    int n = 0;
    const RValue* items = ArrayArgument(args, 1, &n);
    if (!items) return;
    std::vector<int> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) values[i] = Arg_GetInt32(items, i);
    Shader_SetUniformIArray(Arg_GetInt32(args, 0), n, values.data());
}

void F_SetUniformFArray(RValue&, CInstance*, CInstance*, int, RValue* args) {
    PrepareUpload();
    int n = 0;
    const RValue* items = ArrayArgument(args, 1, &n);
    if (!items) return;
    // Four zeros after the values; the count handed on is the element count alone.
    std::vector<float> values(static_cast<size_t>(n) + 4, 0.0f);
    for (int i = 0; i < n; ++i) values[i] = Arg_GetFloat(items, i);
    Shader_SetUniformFArray(Arg_GetInt32(args, 0), n, values.data());
}

void F_SetUniformMatrix(RValue&, CInstance*, CInstance*, int, RValue* args) {
    PrepareUpload();
    // The script passes only the handle; the data is the world matrix in force at the time of the
    // call.
    Matrix4x4 world;
    Graphics_GetMatrix(kMatrixWorld, &world);
    Shader_SetUniformMatrix(Arg_GetInt32(args, 0), 1, &world.m[0][0]);
}

void F_SetUniformMatrixArray(RValue&, CInstance*, CInstance*, int, RValue* args) {
    PrepareUpload();
    int n = 0;
    const RValue* items = ArrayArgument(args, 16, &n);
    if (!items) return;
    // Elements after the last whole matrix are ignored: 40 elements make 2 matrices, and 32 are
    // read.
    const int matrices = n / 16;
    std::vector<float> values(static_cast<size_t>(matrices) * 16);
    for (size_t i = 0; i < values.size(); ++i) values[i] = Arg_GetFloat(items, static_cast<int>(i));
    Shader_SetUniformMatrix(Arg_GetInt32(args, 0), matrices, values.data());
}

void F_ShaderIsCompiled(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue_Real(0);
    // Missing error text is what counts as compiled; Compile in shader_resources.cpp stores one
    // when a load fails without leaving its own.
    if (const Shader* shader = ShaderArgument(args)) result = RValue_Real(shader->errorText ? 0 : 1);
}

void F_ShadersAreSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Real(Graphics_ShadersSupported() ? 1 : 0);
}

void F_TextureSetStage(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Graphics_FlushBatch();
    const int stage = Arg_GetInt32(args, 0);
    // A texture id binds that texture, a value with neither id nor entry empties the stage, and an
    // entry without an id leaves the stage as it was.
    const TextureRef ref = Texture_Resolve(Arg_GetPtrOrInt(args, 1));
    if (ref.id >= 0)
        SetTexture(stage, Texture_GetGLTexture(ref.id));
    else if (!ref.entry)
        SetTexture(stage, nullptr);
}

// 1 / the GPU texture's size in double precision; 1 when the value names no texture.
template <bool Width>
void F_TexelSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const TextureRef ref = Texture_Resolve(Arg_GetPtrOrInt(args, 0));
    const GLTexture* texture = ref.id >= 0 ? Texture_GetGLTexture(ref.id) : nullptr;
    // A size of 0 also ends in the result 1, which avoids a division by zero; a width of 256 gives
    // 0.00390625.
    const int size = texture ? (Width ? texture->width : texture->height) : 0;
    result = RValue_Real(size > 0 ? 1.0 / size : 1.0);
}

// The count -1 goes with the two handlers that read argc; the other handlers ignore it and use
// fixed positions.
constexpr BuiltinRow kShaderBuiltins[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_get_name", F_ShaderGetName, 1},
    {"shader_reset", F_ShaderReset, 1},
    {"shader_current", F_ShaderCurrent, 0},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_set_uniform_i", F_SetUniformVector<Shader_SetUniformI>, -1},
    {"shader_set_uniform_i_array", F_SetUniformIArray, 2},
    {"shader_set_uniform_f", F_SetUniformVector<Shader_SetUniformF>, -1},
    {"shader_set_uniform_f_array", F_SetUniformFArray, 2},
    {"shader_set_uniform_matrix", F_SetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_SetUniformMatrixArray, 2},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TexelSize<true>, 1},
    {"texture_get_texel_height", F_TexelSize<false>, 1},
};

}  // namespace

void InitShaderFunctions() {
    for (const BuiltinRow& e : kShaderBuiltins) Builtin_Register(e.name, e.handler, e.argumentCount);
}
