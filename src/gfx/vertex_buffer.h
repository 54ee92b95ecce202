// Vertex buffers: script-built geometry, a block of vertices of one vertex format. A buffer is
// begun with a format, filled vertex by vertex by the writer built-ins (validating ones, or in
// release mode unchecked ones that write in call order), ended, then submitted into the batch in
// batch-sized pieces or frozen once into a GL buffer object and drawn from there. Main thread only.
#pragma once

#include <cstdint>

struct GLVertexBuffer;

struct VertexBuffer {
    // Owned (memory manager). A frozen buffer keeps its vertices so that a lost GL buffer can be
    // uploaded again with the same contents; writes stay refused.
    uint8_t* data = nullptr;
    uint32_t capacity = 0;          // bytes of data
    uint32_t writePosition = 0;     // after the builder ends: the content's size in bytes
    int32_t elementCounter = 0;     // elements written of the current vertex (unchecked writers)
    int32_t elementsPerVertex = 0;  // the building format's element count
    uint32_t writtenMask = 0;       // element bits written of the current vertex (validating writers)
    int32_t vertexCount = 0;
    bool frozen = false;
    int32_t buildingFormatId = -1;  // -1 while no vertex_begin is open
    uint32_t buildingStride = 0;
    int32_t contentFormatId = -1;        // -1 until the first finished content
    GLVertexBuffer* glBuffer = nullptr;  // owned; the frozen vertices on the GPU
};

// The largest block a buffer may have.
constexpr int64_t kVertexBufferMaxBytes = INT32_MAX;

// A new empty buffer with a cleared block of `capacity` bytes at the lowest free id (the table
// doubles from 32 slots); -1 for a size past kVertexBufferMaxBytes or a failed allocation.
int32_t VertexBuffer_Create(int64_t capacity);
// The buffer of an id, or null.
VertexBuffer* VertexBuffer_Get(int32_t id);
// Frees the buffer, its GL buffer and its slot; true.
bool VertexBuffer_Free(int32_t id);
// Uploads the content into a new GL buffer object and marks the buffer frozen: 0, or -1 (buffer
// left unfrozen) without vertex buffer objects.
int VertexBuffer_Freeze(VertexBuffer* buffer);
// Destroys every buffer's GL object (graphics shutdown); a frozen buffer is frozen again when next
// submitted.
void VertexBuffer_ReleaseAllGL();
// Binds the writers, vertex_submit and vertex_freeze to their validating handlers (on) or the
// unchecked ones.
void VertexBuffer_SetErrorChecking(bool on);
void VertexBuffer_RegisterFunctions();

// Vertices per batch piece of a large submission: 0 for a primitive that cannot be split.
int64_t VertexBuffer_SubmitPieceSize(int prim, uint32_t stride);

// Typed entries of compiled scripts. Begin and end check like their built-ins; the writers write
// in call order like the unchecked ones and ignore a buffer with no open vertex_begin.
void VertexBegin(int32_t buffer, int32_t format);
void VertexEnd(int32_t buffer);
void VertexDeleteBuffer(int32_t buffer);
void VertexPosition(int32_t buffer, float x, float y);
void VertexPosition3D(int32_t buffer, float x, float y, float z);
void VertexColour(int32_t buffer, uint32_t colour, double alpha);
void VertexArgb(int32_t buffer, uint32_t argb);
void VertexTexcoord(int32_t buffer, float u, float v);
void VertexNormal(int32_t buffer, float x, float y, float z);
void VertexFloat1(int32_t buffer, float a);
void VertexFloat2(int32_t buffer, float a, float b);
void VertexFloat3(int32_t buffer, float a, float b, float c);
void VertexFloat4(int32_t buffer, float a, float b, float c, float d);
void VertexUbyte4(int32_t buffer, uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3);
