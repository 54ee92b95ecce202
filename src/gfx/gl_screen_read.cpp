#include <GL/gl.h>

#include <cstring>

#include "core/memory_manager.h"
#include "gfx/gl_backend.h"
#include "gfx/screen_read.h"
#include "gfx/vertex_batch.h"
#include "runner/linux_window.h"

uint8_t* ReadScreenPixels(int x, int y, int* width, int* height) {
    if (!Graphics_IsInitialised() || !width || !height || *width < 1 || *height < 1) return nullptr;
    const size_t rowBytes = static_cast<size_t>(*width) * 4;
    const size_t bytes = rowBytes * static_cast<size_t>(*height);
    Graphics_FlushBatch();
    auto* result = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    auto* rows = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    if (!result || !rows) {
        MemoryManager::Free(result);
        MemoryManager::Free(rows);
        return nullptr;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, Window_GetHeight() - y - *height, *width, *height, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    // GL gives the bottom row first.
    for (int row = 0; row < *height; ++row)
        std::memcpy(result + rowBytes * static_cast<size_t>(row),
                    rows + rowBytes * static_cast<size_t>(*height - 1 - row), rowBytes);
    MemoryManager::Free(rows);
    return result;
}
