/*
 * Translates a vertex format's elements into GL component types and counts, in a parallel heap
 * array that the format points to. Building frees the previous array first, so it can be repeated;
 * a format without elements ends up with a null array.
 */
#include <GL/gl.h>

#include "core/memory_manager.h"
#include "gfx/vertex_format.h"

void VertexFormat_BuildGLElements(VertexFormat* format) {
    if (!format) return;
    VertexFormat_FreeGLElements(format);
    if (format->elementCount <= 0) return;
    const size_t bytes = sizeof(VertexFormatGLElement) * static_cast<size_t>(format->elementCount);
    format->glElements =
        static_cast<VertexFormatGLElement*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    for (int i = 0; i < format->elementCount; ++i) {
        const VertexFormatElement& element = format->elements[i];
        VertexFormatGLElement& gl = format->glElements[i];
        switch (element.type) {
            case 1:
            case 2:
            case 3:
            case 4:
                // Types 1 to 4 double as the number of floats: type 3 gives three.
                gl = {GL_FLOAT, static_cast<int>(element.type), 0, 0};
                break;
            case 5:
                gl = {GL_UNSIGNED_BYTE, 4, 1, 0};
                break;
            case 6:
                gl = {GL_UNSIGNED_BYTE, 4, 0, 0};
                break;
            default:
                gl = {GL_FLOAT, 4, 0, 0};
                break;
        }
        // Counts the earlier elements of the same usage: usages 7, 9, 7 get indices 0, 0, 1.
        for (int j = 0; j < i; ++j)
            if (format->elements[j].usage == element.usage) ++gl.usageIndex;
    }
}

void VertexFormat_FreeGLElements(VertexFormat* format) {
    if (!format) return;
    MemoryManager::Free(format->glElements);
    format->glElements = nullptr;
}
