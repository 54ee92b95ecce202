// Vertex buffers: script-built geometry, a block of vertices of one vertex format.
// Interim: the record, the id table and the three table operations only; the builder, the writers,
// submission, freezing and the vertex built-ins land with their own issue.
#pragma once

#include <cstdint>

struct VertexBuffer {
    uint8_t* data = nullptr;     // owned (memory manager); null once frozen
    uint32_t capacity = 0;       // bytes of data
    uint32_t writePosition = 0;  // after the builder ends: the content's size in bytes
    int32_t vertexCount = 0;
    bool frozen = false;
    int32_t buildingFormatId = -1;
    int32_t contentFormatId = -1;  // -1 until the first finished content
};

// A new empty buffer with a cleared block of `capacity` bytes at the lowest free id.
int32_t VertexBuffer_Create(uint32_t capacity);
// The buffer of an id, or null.
VertexBuffer* VertexBuffer_Get(int32_t id);
// Frees the buffer and its slot; true.
bool VertexBuffer_Free(int32_t id);
