#include "gfx/vertex_buffer.h"

#include <vector>

#include "core/memory_manager.h"

namespace {

// Slots by id; an empty slot is null. Grows by doubling, 32 slots the first time.
std::vector<VertexBuffer*>& Table() {
    static std::vector<VertexBuffer*> table;
    return table;
}

}  // namespace

int32_t VertexBuffer_Create(uint32_t capacity) {
    auto& table = Table();
    size_t id = 0;
    while (id < table.size() && table[id]) ++id;
    if (id == table.size()) table.resize(table.empty() ? 32 : table.size() * 2, nullptr);
    auto* buffer = new VertexBuffer;
    buffer->data = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, true));
    buffer->capacity = buffer->data ? capacity : 0;
    table[id] = buffer;
    return static_cast<int32_t>(id);
}

VertexBuffer* VertexBuffer_Get(int32_t id) {
    const auto& table = Table();
    return id >= 0 && static_cast<size_t>(id) < table.size() ? table[static_cast<size_t>(id)] : nullptr;
}

bool VertexBuffer_Free(int32_t id) {
    VertexBuffer* buffer = VertexBuffer_Get(id);
    if (buffer) {
        MemoryManager::Free(buffer->data);
        delete buffer;
        Table()[static_cast<size_t>(id)] = nullptr;
    }
    return true;
}
