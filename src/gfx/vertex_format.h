// Vertex formats: the element layout of one vertex of a script-built vertex buffer, and its GL
// attribute description. Format ids have bit 24 set.
// Interim: the record, its GL description and a plain registry (`VertexFormat_Register`, `Find`,
// `Delete`); the look-up cache, the format builder and the built-ins land with their own issue.
#pragma once

#include <cstdint>

constexpr int kVertexFormatIdBit = 0x1000000;

enum VertexUsage : int {
    kUsagePosition = 1,
    kUsageColour = 2,
    kUsageNormal = 3,
    kUsageTextureCoord = 4,
};

struct VertexFormatElement {
    uint32_t offset;  // bytes from the start of the vertex
    uint32_t type;    // 1..4 float1..float4, 5 colour, 6 ubyte4
    uint32_t usage;
    uint32_t bit;
};

// How GL reads one element.
struct VertexFormatGLElement {
    int glType;
    int components;
    uint8_t normalised;
    int usageIndex;  // how many earlier elements share the usage
};

struct VertexFormat {
    int32_t id = 0;
    int32_t elementCount = 0;
    VertexFormatElement* elements = nullptr;
    VertexFormatGLElement* glElements = nullptr;  // one per element, built when the format is finished
    uint32_t allElementsMask = 0;
    uint32_t stride = 0;
    uint32_t usageMask = 0;
};

// The registered format with this id, or null.
VertexFormat* VertexFormat_Find(int id);
// Gives a finished format the next id and enters it in the registry, which then owns it.
VertexFormat* VertexFormat_Register(VertexFormat* format);
// Removes the format from the registry and frees it with its element array.
void VertexFormat_Delete(VertexFormat* format);

void VertexFormat_BuildGLElements(VertexFormat* format);
void VertexFormat_FreeGLElements(VertexFormat* format);
