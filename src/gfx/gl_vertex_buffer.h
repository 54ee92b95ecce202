// A frozen vertex buffer's GL side: an array buffer holding its vertices, uploaded once and drawn
// straight from GPU memory. Main thread only.
#pragma once

#include <cstdint>

struct GLTexture;

struct GLVertexBuffer {
    int flags = 0;             // bit 1: contents change often
    uint32_t* name = nullptr;  // the GL buffer name, in a block of its own; null without a buffer
    int format = 0;            // vertex format id
    int stride = 0;
    int vertexCount = 0;
    int reserved = 0;
};

// Stores format, stride, count and flags, and makes a new GL buffer (dropping an old one); false
// without vertex buffer objects.
bool GLVertexBuffer_Init(GLVertexBuffer* vb, int format, int vertexCount, int flags);
void GLVertexBuffer_Upload(GLVertexBuffer* vb, const void* data, int64_t bytes);
// Vertex buffer objects are available and the GL buffer still exists.
bool GLVertexBuffer_IsValid(const GLVertexBuffer* vb);
void GLVertexBuffer_Destroy(GLVertexBuffer* vb);
// Flushes the batch and draws the buffer's first `vertexCount` vertices; nothing for no vertices or
// no GL buffer.
void GLVertexBuffer_Draw(int prim, int vertexCount, int format, GLTexture* texture, const GLVertexBuffer* vb);
