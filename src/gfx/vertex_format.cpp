#include "gfx/vertex_format.h"

#include <algorithm>
#include <vector>

#include "core/memory_manager.h"

namespace {

// Registered formats in the order they were finished.
std::vector<VertexFormat*>& Registry() {
    static std::vector<VertexFormat*> registry;
    return registry;
}

int32_t g_RegistryCounter = 0;

}  // namespace

VertexFormat* VertexFormat_Find(int id) {
    for (VertexFormat* format : Registry())
        if (format->id == id) return format;
    return nullptr;
}

VertexFormat* VertexFormat_Register(VertexFormat* format) {
    format->id = kVertexFormatIdBit | g_RegistryCounter++;
    Registry().push_back(format);
    return format;
}

void VertexFormat_Delete(VertexFormat* format) {
    if (!format) return;
    auto& registry = Registry();
    registry.erase(std::remove(registry.begin(), registry.end(), format), registry.end());
    VertexFormat_FreeGLElements(format);
    MemoryManager::Free(format->elements);
    delete format;
}
