// Turns a primitive number, a vertex layout and a vertex address into one glDrawArrays call.
// Program selection comes first, because the program supplies the attribute locations that the
// pointers are set for. Attribute arrays are recorded through Graphics_EnableAttribute and
// switched off at the end of the draw, so the enabled list spans exactly one draw. The counters at
// the end cover only draws that reached the driver.
#define GL_GLEXT_PROTOTYPES 1
#include "gfx/gl_draw.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cstdint>

#include "gfx/gl_texture.h"
#include "gfx/shader_manager.h"
#include "gfx/vertex_format.h"

namespace {

// A program enables at most one array per attribute it declares; GL 2.1 guarantees 16.
constexpr int kMaxEnabled = 16;
// Only the first g_EnabledCount entries are valid; they are the arrays the end of the draw has to
// disable.
int g_Enabled[kMaxEnabled];
int g_EnabledCount = 0;

int g_DrawCalls = 0;
int g_LastDrawVertices = 0;
int64_t g_DrawNanoseconds = 0;

// Primitive numbers run from 1 to 6; any other value is drawn as a triangle list.
GLenum PrimitiveToGL(int prim) {
    switch (prim) {
        case 1:
            return GL_POINTS;
        case 2:
            return GL_LINES;
        case 3:
            return GL_LINE_STRIP;
        case 4:
            return GL_TRIANGLES;
        case 5:
            return GL_TRIANGLE_STRIP;
        case 6:
            return GL_TRIANGLE_FAN;
        default:
            return GL_TRIANGLES;
    }
}

void Pointer(int location, int components, GLenum type, bool normalised, int stride, const uint8_t* base,
             int offset) {
    // A negative location means the program has no such attribute. Cast to GLuint, -1 would become
    // a huge index that GL rejects.
    if (location < 0) return;
    // With a null base this address is simply the byte offset into the bound array buffer.
    glVertexAttribPointer(static_cast<GLuint>(location), components, type, normalised ? GL_TRUE : GL_FALSE,
                          stride, base + offset);
}

void ElementPointer(int location, const VertexFormat& format, int element, const uint8_t* base) {
    const VertexFormatGLElement& gl = format.glElements[element];
    Pointer(location, gl.components, static_cast<GLenum>(gl.glType), gl.normalised != 0,
            static_cast<int>(format.stride), base, static_cast<int>(format.elements[element].offset));
}

// Usages without a built-in attribute give -1, which Pointer skips, so a format may carry elements
// the program does not read.
int LocationForUsage(const ShaderProgram& program, uint32_t usage) {
    switch (usage) {
        case kUsagePosition:
            return program.inPosition;
        case kUsageColour:
            return program.inColour;
        case kUsageNormal:
            return program.inNormal;
        case kUsageTextureCoord:
            return program.inTextureCoord;
        default:
            return -1;
    }
}

}  // namespace

void Graphics_ClearEnabledAttributes() {
    g_EnabledCount = 0;
}

void Graphics_EnableAttribute(int location) {
    // The count check keeps g_Enabled in bounds. A refused location is not enabled either, so no
    // array is ever switched on here without being recorded for disabling.
    if (location < 0 || g_EnabledCount == kMaxEnabled) return;
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    g_Enabled[g_EnabledCount++] = location;
}

void Graphics_SetFormatAttributes(const ShaderProgram& program, const VertexFormat& format,
                                  const void* vertices) {
    const auto* base = static_cast<const uint8_t*>(vertices);
    if (!format.glElements) return;
    if (program.attributeCount > 0) {
        // A shader that declares its attributes: each takes the element of its usage and usage index.
        for (int i = 0; i < program.attributeCount; ++i) {
            for (int e = 0; e < format.elementCount; ++e) {
                // Usage and usage index must both match: with two texture-coordinate elements of
                // index 0 and 1, an attribute asking for index 1 takes the second, not the first
                // found.
                if (format.elements[e].usage == static_cast<uint32_t>(program.attributeUsages[i]) &&
                    format.glElements[e].usageIndex == program.attributeUsageIndices[i]) {
                    ElementPointer(program.attributeLocations[i], format, e, base);
                    break;
                }
            }
        }
        // The matching by usage alone below is only for programs that declare no attributes.
        return;
    }
    // Last to first, so the first element of a usage is the one left set.
    for (int e = format.elementCount - 1; e >= 0; --e)
        ElementPointer(LocationForUsage(program, format.elements[e].usage), format, e, base);
}

void Graphics_DrawArrays(int prim, int count, const void* vertices, int layout) {
    const GLenum mode = PrimitiveToGL(prim);
    // A null program skips the pointers and the draw, but the clean-up of enabled arrays at the
    // end still runs.
    const ShaderProgram* program = Graphics_SelectProgram(layout);
    if (program) {
        const auto* base = static_cast<const uint8_t*>(vertices);
        if (layout & kVertexFormatIdBit) {
            if (const VertexFormat* format = VertexFormat_Find(layout))
                Graphics_SetFormatAttributes(*program, *format, base);
        } else if (layout == 16) {
            // 16 bytes a vertex: position in bytes 0 to 11, then four colour bytes that are
            // normalised from 0..255 to 0..1.
            Pointer(program->inPosition, 3, GL_FLOAT, false, 16, base, 0);
            Pointer(program->inColour, 4, GL_UNSIGNED_BYTE, true, 16, base, 12);
        } else if (layout == 24) {
            // 24 bytes with the position last: texture coordinate 8 bytes, colour 4, position 12.
            Pointer(program->inPosition, 3, GL_FLOAT, false, 24, base, 12);
            Pointer(program->inColour, 4, GL_UNSIGNED_BYTE, true, 24, base, 8);
            Pointer(program->inTextureCoord, 2, GL_FLOAT, false, 24, base, 0);
        } else {
            // Every remaining layout value is read as 36 bytes: position 12, normal 12, colour 4,
            // texture coordinate 8.
            Pointer(program->inPosition, 3, GL_FLOAT, false, 36, base, 0);
            Pointer(program->inNormal, 3, GL_FLOAT, false, 36, base, 12);
            Pointer(program->inColour, 4, GL_UNSIGNED_BYTE, true, 36, base, 24);
            Pointer(program->inTextureCoord, 2, GL_FLOAT, false, 36, base, 28);
        }

        // An upload may have left another texture bound on a stage the program samples.
        for (int stage = 0; stage < program->samplerCount && stage < kSamplerStages; ++stage) {
            // Stages that are not marked keep their binding, which saves a bind per draw. The mark
            // is cleared only after the recorded texture is bound again.
            if (!g_SamplerStages[stage].rebind) continue;
            SetTexture(stage, g_SamplerStages[stage].texture, true);
            g_SamplerStages[stage].rebind = false;
        }

        // The clock brackets glDrawArrays alone, so program selection and pointer set-up do not
        // count as driver time.
        const auto start = std::chrono::steady_clock::now();
        glDrawArrays(mode, 0, count);
        g_DrawNanoseconds +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                .count();
        ++g_DrawCalls;
        g_LastDrawVertices = count;
    }
    // An array left enabled would keep its old pointer, and the next draw could read vertices that
    // are no longer there.
    for (int i = 0; i < g_EnabledCount; ++i) glDisableVertexAttribArray(static_cast<GLuint>(g_Enabled[i]));
    g_EnabledCount = 0;
}

int Graphics_GetDrawCallCount() {
    return g_DrawCalls;
}
int Graphics_GetLastDrawVertexCount() {
    return g_LastDrawVertices;
}
int64_t Graphics_GetDrawCallNanoseconds() {
    return g_DrawNanoseconds;
}
// Clears the count and the time; the vertex count of the last draw stays readable.
void Graphics_ResetDrawCallCount() {
    g_DrawCalls = 0;
    g_DrawNanoseconds = 0;
}
