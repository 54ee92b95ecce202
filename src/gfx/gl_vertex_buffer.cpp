// Keeps vertices in a GL array buffer: init makes the buffer name, upload fills it, draw reads
// from it and destroy deletes it. The heap block behind `name` is the handle they share; while it
// is null, upload and draw do nothing. Upload and draw both leave array binding 0 behind them. The
// macro has to precede the GL headers, because it makes glext.h declare the buffer functions.
#define GL_GLEXT_PROTOTYPES 1
#include "gfx/gl_vertex_buffer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gfx/gl_backend.h"
#include "gfx/gl_draw.h"
#include "gfx/gl_texture.h"
#include "gfx/vertex_batch.h"
#include "gfx/vertex_format.h"

namespace {

void DropName(GLVertexBuffer* vb) {
    if (!vb->name) return;
    if (*vb->name != 0) glDeleteBuffers(1, vb->name);
    MemoryManager::Free(vb->name);
    vb->name = nullptr;
}

}  // namespace

bool GLVertexBuffer_Init(GLVertexBuffer* vb, int format, int vertexCount, int flags) {
    vb->format = format;
    if (const VertexFormat* f = VertexFormat_Find(format)) {
        vb->stride = static_cast<int>(f->stride);
    } else {
        DebugConsole().Output("Invalid vertex format: 0x%x\n", static_cast<unsigned>(format));
        vb->stride = 1;
    }
    vb->vertexCount = vertexCount;
    vb->flags = flags;
    vb->reserved = 0;
    if (!Graphics_Capabilities().vertexBufferObjects) return false;
    DropName(vb);
    vb->name = static_cast<uint32_t*>(MemoryManager::Alloc(sizeof(uint32_t), __FILE__, __LINE__, true));
    glGenBuffers(1, vb->name);
    return true;
}

void GLVertexBuffer_Upload(GLVertexBuffer* vb, const void* data, int64_t bytes) {
    if (!Graphics_Capabilities().vertexBufferObjects || !vb->name) return;
    glBindBuffer(GL_ARRAY_BUFFER, *vb->name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data,
                 (vb->flags & 2) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool GLVertexBuffer_IsValid(const GLVertexBuffer* vb) {
    // glIsBuffer turns true once a generated name has been bound, so a buffer fresh from init
    // doesn't count as valid until its first upload or draw.
    return Graphics_Capabilities().vertexBufferObjects && vb && vb->name && *vb->name != 0 &&
           glIsBuffer(*vb->name) == GL_TRUE;
}

void GLVertexBuffer_Destroy(GLVertexBuffer* vb) {
    if (vb) DropName(vb);
}

void GLVertexBuffer_Draw(int prim, int vertexCount, int format, GLTexture* texture,
                         const GLVertexBuffer* vb) {
    if (vertexCount <= 0 || !vb || !vb->name) return;
    // Batched vertices go out before the texture and the array binding change.
    Graphics_FlushBatch();
    SetTexture(Graphics_GetBaseTextureStage(), texture);
    glBindBuffer(GL_ARRAY_BUFFER, *vb->name);
    // With an array buffer bound, the null pointer means byte offset 0 inside it.
    Graphics_DrawArrays(prim, vertexCount, nullptr, format);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
