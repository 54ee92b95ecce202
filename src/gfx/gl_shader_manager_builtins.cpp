// Keeps the ids of the built-in shader programs and picks the program for a draw.
// Graphics_GenerateBuiltinShaders fills the id tables through the program manager, and
// Graphics_SelectProgram uses them when no other program is current. It matches the vertex
// layout's attributes and the applied render state to an id, then uploads matrices, state and
// lights and enables the attribute arrays. The ids are manager indices, so they must be forgotten
// when the manager frees its records.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>

#include "gfx/gl_backend.h"
#include "gfx/gl_draw.h"
#include "gfx/shader_builtin_source.h"
#include "gfx/shader_manager.h"
#include "gfx/vertex_format.h"

namespace {

constexpr int kFamilyCount = 4;
int g_Textured[4] = {-1, -1, -1, -1};
int g_Unlit[4] = {-1, -1, -1, -1};
// Four fog and alpha-test variants for each of four light classes.
int g_Lit[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int g_Colour[4] = {-1, -1, -1, -1};

int* Family(int family) {
    switch (family) {
        case kBuiltinTextured:
            return g_Textured;
        case kBuiltinUnlitNormal:
            return g_Unlit;
        case kBuiltinLit:
            return g_Lit;
        default:
            return g_Colour;
    }
}

constexpr uint32_t kPosition = 1u << kUsagePosition;
constexpr uint32_t kColour = 1u << kUsageColour;
constexpr uint32_t kNormal = 1u << kUsageNormal;
constexpr uint32_t kTexCoord = 1u << kUsageTextureCoord;
constexpr uint32_t kAllFour = kPosition | kColour | kNormal | kTexCoord;

uint32_t AttributeSet(int layout, const VertexFormat** format) {
    *format = nullptr;
    // A registered format reports its own usages, cut down to the four the built-ins know. An id
    // that is not found gives an empty set, for which BuiltinFor has no program.
    if (layout & kVertexFormatIdBit) {
        *format = VertexFormat_Find(layout);
        return *format ? (*format)->usageMask & kAllFour : 0;
    }
    if (layout == 16) return kPosition | kColour;
    if (layout == 24) return kPosition | kColour | kTexCoord;
    return kAllFour;
}

int BuiltinFor(uint32_t set, const AppliedRenderState& state) {
    // Fog is bit 0 and alpha testing bit 1. With both on, the variant is 3; a lit draw of light
    // class 2 then uses g_Lit[3 + 4 * 2], entry 11.
    const int variant = (state.fog ? 1 : 0) | (state.alphaTest ? 2 : 0);
    if (set == kAllFour) {
        if (!state.lighting) return g_Unlit[variant];
        LightSlots slots;
        Graphics_BuildLightSlots(&slots);
        return g_Lit[variant + 4 * slots.lightClass];
    }
    // The set has to match exactly. Position with texture coordinates but no colour, for instance,
    // finds no built-in program.
    if (set == (kPosition | kColour | kTexCoord)) return g_Textured[variant];
    if (set == (kPosition | kColour)) return g_Colour[variant];
    return -1;
}

void UploadStateUniforms(const ShaderProgram& program, const AppliedRenderState& state) {
    if (state.fog) {
        // Written directly because ShaderManager_SetUniformI would flush the batch while the
        // program for a draw is still being chosen.
        if (program.uVSFogEnabled != -1) glUniform1i(program.uVSFogEnabled, 1);
        if (program.uPSFogEnabled != -1) glUniform1i(program.uPSFogEnabled, 1);
        const float range = state.fogEnd - state.fogStart;
        // Fog from 100 to 300 gives 1 / 200 = 0.005. An empty or reversed range uses 1 and so
        // avoids dividing by zero.
        const float rcpRange = range > 0.0f ? 1.0f / range : 1.0f;
        ShaderManager_SetUniformF(program.uFogStart, 1, 1, &state.fogStart);
        ShaderManager_SetUniformF(program.uRcpFogRange, 1, 1, &rcpRange);
        ShaderManager_SetUniformF(program.uFogColour, 4, 1, state.fogColour);
    }
    if (state.alphaTest) {
        if (program.uAlphaTestEnabled != -1) glUniform1i(program.uAlphaTestEnabled, 1);
        // Brings the 0 to 255 reference into the shader's 0 to 1 scale: 51 becomes 0.2.
        const float ref = static_cast<float>(state.alphaRef) / 255.0f;
        ShaderManager_SetUniformF(program.uAlphaRefValue, 1, 1, &ref);
    }
}

void UploadLights(const ShaderProgram& program) {
    LightSlots slots;
    Graphics_BuildLightSlots(&slots);
    ShaderManager_SetUniformF(program.uAmbientColour, 4, 1, slots.ambient);
    // The count is in vec4 elements. With no slots ShaderManager_SetUniformF writes nothing, so
    // the arrays keep their previous contents while the ambient colour is still sent.
    ShaderManager_SetUniformF(program.uDirLightsDir, 4, slots.slots, &slots.dirVector[0][0]);
    ShaderManager_SetUniformF(program.uDirLightsColour, 4, slots.slots, &slots.dirColour[0][0]);
    ShaderManager_SetUniformF(program.uPointLightsPosRange, 4, slots.slots, &slots.pointVector[0][0]);
    ShaderManager_SetUniformF(program.uPointLightsColour, 4, slots.slots, &slots.pointColour[0][0]);
}

// Unfilled slots hold -1, so the index passed in must be that of an existing program.
bool IsLit(int index) {
    for (int id : g_Lit)
        if (id == index) return true;
    return false;
}

}  // namespace

int Graphics_BuiltinProgram(BuiltinShaderFamily family, int variant) {
    // The family is checked before it is used to index kBuiltinVariantCount.
    if (family < 0 || family >= kFamilyCount || variant < 0 || variant >= kBuiltinVariantCount[family])
        return -1;
    return Family(family)[variant];
}

void Graphics_ForgetBuiltinShaders() {
    for (int family = 0; family < kFamilyCount; ++family)
        for (int v = 0; v < kBuiltinVariantCount[family]; ++v) Family(family)[v] = -1;
}

void Graphics_GenerateBuiltinShaders() {
    for (int family = 0; family < kFamilyCount; ++family) {
        int* ids = Family(family);
        // The first id stands for the whole family, so repeated calls do not build it twice. A
        // family whose first variant failed is attempted again.
        if (ids[0] != -1) continue;
        const auto f = static_cast<BuiltinShaderFamily>(family);
        for (int v = 0; v < kBuiltinVariantCount[family]; ++v) {
            const std::string vertex = Graphics_BuiltinShaderSource(f, v, false);
            const std::string fragment = Graphics_BuiltinShaderSource(f, v, true);
            ids[v] =
                ShaderManager_CreateProgram(vertex.c_str(), fragment.c_str(), nullptr, nullptr, 0, nullptr);
        }
    }
}

// Returns null if no built-in program fits or the one chosen is not linked; the caller then has
// nothing to draw with. Attributes enabled for the previous draw are cleared first, since the
// layout may differ.
ShaderProgram* Graphics_SelectProgram(int layout) {
    Graphics_ClearEnabledAttributes();
    const VertexFormat* format = nullptr;
    const uint32_t set = AttributeSet(layout, &format);
    const AppliedRenderState& state = Graphics_AppliedRenderState();

    ShaderProgram* program = ShaderManager_GetProgram(ShaderManager_CurrentIndex());
    bool builtin = false;
    int index = -1;
    if (!program) {
        index = BuiltinFor(set, state);
        program = ShaderManager_GetProgram(index);
        if (!program || program->program <= 0) return nullptr;
        builtin = true;
        // Has to come before the uploads below, which act on the bound program.
        ShaderManager_UseProgram(program->program);
        const int stamp = Graphics_GetMatrixStamp();
        // Matrices are sent again when the stamp has moved since this program last received them.
        // Each program keeps its own stamp, as uniform values belong to the program.
        if (program->matrixStamp != stamp && program->uMatrices != -1) {
            Matrix4x4 matrices[kMatrixCount];
            for (int m = 0; m < kMatrixCount; ++m)
                Graphics_GetMatrix(static_cast<MatrixType>(m), &matrices[m]);
            glUniformMatrix4fv(program->uMatrices, kMatrixCount, GL_FALSE, &matrices[0].m[0][0]);
        }
        program->matrixStamp = stamp;
    }

    UploadStateUniforms(*program, state);
    if (builtin && IsLit(index)) UploadLights(*program);

    if (format && program->attributeCount > 0) {
        for (int i = 0; i < program->attributeCount; ++i) {
            // GL gives no location to an attribute the linked program does not use, so there is
            // nothing to enable.
            if (program->attributeLocations[i] < 0) continue;
            for (int e = 0; e < format->elementCount; ++e) {
                // Both usage and usage index must agree, so a second colour attribute, index 1,
                // pairs with the format's second colour and not its first. An attribute without a
                // match stays disabled.
                if (format->elements[e].usage == static_cast<uint32_t>(program->attributeUsages[i]) &&
                    format->glElements[e].usageIndex == program->attributeUsageIndices[i]) {
                    Graphics_EnableAttribute(program->attributeLocations[i]);
                    break;
                }
            }
        }
    } else {
        // Without a declared attribute list or a registered format, the four fixed names serve,
        // one attribute for each usage. An array is enabled if the layout supplies it and the
        // program reads it.
        const int byUsage[4][2] = {{kUsagePosition, program->inPosition},
                                   {kUsageNormal, program->inNormal},
                                   {kUsageColour, program->inColour},
                                   {kUsageTextureCoord, program->inTextureCoord}};
        for (const auto& [usage, location] : byUsage)
            if ((set & (1u << usage)) && location >= 0) Graphics_EnableAttribute(location);
    }
    return program;
}
