// Vertex formats: the element layout of one vertex of a script-built vertex buffer, and its GL
// attribute description. Finished formats live in a registry keyed by id (bit 24 set); scripts
// build them with the vertex_format_* built-ins. Main thread only.
#pragma once

#include <cstdint>

constexpr int kVertexFormatIdBit = 0x1000000;
// Element bits are one word wide.
constexpr int kVertexFormatMaxElements = 32;

enum VertexUsage : int {
    kUsagePosition = 1,
    kUsageColour = 2,
    kUsageNormal = 3,
    kUsageTextureCoord = 4,
};

enum VertexElementType : int {
    kVertexFloat1 = 1,
    kVertexFloat2 = 2,
    kVertexFloat3 = 3,
    kVertexFloat4 = 4,
    kVertexColour = 5,
    kVertexUbyte4 = 6,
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
    VertexFormatElement* elements = nullptr;      // memory manager, grown one element at a time
    VertexFormatGLElement* glElements = nullptr;  // one per element, built when the format is finished
    uint32_t allElementsMask = 0;
    uint32_t stride = 0;
    uint32_t usageMask = 0;
};

// Bytes of an element type; 0 outside 1..6.
uint32_t VertexFormat_TypeSize(uint32_t type);

// Appends an element after the existing ones and updates stride and masks.
void VertexFormat_AddElement(VertexFormat* format, uint32_t type, uint32_t usage, uint32_t bit);

// The registered format with this id, or null. A one-entry cache answers repeated look-ups of the
// same id with one compare.
VertexFormat* VertexFormat_Find(int id);
bool VertexFormat_Exists(int id);
// Gives a finished format the next id and enters it in the registry, which then owns it (allocate
// it with new).
VertexFormat* VertexFormat_Register(VertexFormat* format);
// Removes the format from the registry and frees it with its elements and GL description.
void VertexFormat_Delete(VertexFormat* format);

// Reverses the bytes of every 4-byte component of `count` vertices at `offset` in `data`. With a
// size (>= 0) the count is cut to what the block holds; with `wrap` vertices are addressed modulo
// the size. Nothing for a wrapping block without a size.
void VertexFormat_SwapEndian(const VertexFormat* format, uint8_t* data, int64_t count, int64_t offset,
                             int64_t size, bool wrap);

// Flushes the batch and frees every registered format; `reset` also drops the format being built.
void VertexFormat_FreeAll(bool reset = false);

// vertex_format_begin, the add built-ins, vertex_format_end and vertex_format_delete.
void VertexFormat_RegisterFunctions();

void VertexFormat_BuildGLElements(VertexFormat* format);
void VertexFormat_FreeGLElements(VertexFormat* format);
