#include "core/buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/memory_manager.h"
#include "core/save_area.h"

namespace {

constexpr int64_t kMaxBufferSize = std::numeric_limits<int32_t>::max() - 1;

// The byte count of element_size x count, or -1 when either is negative or it does not fit.
int64_t ByteCount(int32_t element_size, int32_t count) {
    if (element_size < 0 || count < 0) return -1;
    const int64_t bytes = static_cast<int64_t>(element_size) * count;
    return bytes <= kMaxBufferSize ? bytes : -1;
}

}  // namespace

IBuffer::IBuffer(int32_t initial_size, int32_t buffer_kind, int32_t) : kind(buffer_kind) {
    if (initial_size < 0 || initial_size > kMaxBufferSize) initial_size = 0;
    block = static_cast<uint8_t*>(
        MemoryManager::Alloc(static_cast<size_t>(initial_size) + 1, __FILE__, __LINE__, true));
    if (!block) return;
    allocated_size = initial_size + 1;
    data = block;
    size = initial_size;
}

IBuffer::~IBuffer() {
    if (owns_block) MemoryManager::Free(block);
    block = data = nullptr;
    size = allocated_size = used_size = 0;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
    switch (base) {
        case 0:
            position = std::max(0, offset);
            break;
        case 1:
            position =
                static_cast<int32_t>(std::clamp<int64_t>(int64_t{position} + offset, 0, kMaxBufferSize));
            break;
        case 2:
            position = size - std::min(size, std::max(0, offset));
            break;
        default:
            break;
    }
    return position;
}

bool IBuffer::Save(const char* name, int32_t offset, int32_t count) {
    int32_t start = 0;
    int32_t length = 0;
    if (used_size > 0) {
        start = std::clamp(offset, 0, used_size - 1);
        length = count < 0 ? used_size : count;
        length = std::min(length, used_size - start);
    }
    return LoadSave_WriteFile(name, length > 0 ? data + start : nullptr, static_cast<size_t>(length));
}

int32_t IBuffer::Resize(int32_t new_size) {
    if (new_size < 0 || new_size > kMaxBufferSize) return size;
    auto* grown = static_cast<uint8_t*>(
        MemoryManager::Alloc(static_cast<size_t>(new_size) + 1, __FILE__, __LINE__, true));
    if (!grown) return size;
    if (data) std::memcpy(grown, data, static_cast<size_t>(std::min(size, new_size)));
    if (owns_block) MemoryManager::Free(block);
    block = data = grown;
    allocated_size = new_size + 1;
    size = new_size;
    owns_block = true;
    if (position >= size) position = 0;
    used_size = std::min(size, std::max(used_size, position));
    return size;
}

int32_t IBuffer::WriteBytes(const void* source, int32_t element_size, int32_t count) {
    if (!source) return 0;
    int64_t length = ByteCount(element_size, count);
    if (length < 0) return 0;
    const int64_t end = int64_t{position} + length;
    if (end > size) {
        if (kind == kBufferKindGrow) {
            if (end > kMaxBufferSize) return 0;
            const int32_t keep = position;
            Resize(static_cast<int32_t>(end));
            position = keep;
            if (size < end) return 0;
        } else {
            length = std::max<int64_t>(0, size - int64_t{position});
        }
    }
    if (length > 0) std::memcpy(data + position, source, static_cast<size_t>(length));
    position += static_cast<int32_t>(length);
    used_size = std::min(size, std::max(used_size, position));
    return static_cast<int32_t>(length);
}

int32_t IBuffer::ReadBytes(void* destination, int32_t element_size, int32_t count) {
    if (!destination) return 0;
    const int64_t wanted = ByteCount(element_size, count);
    if (wanted <= 0 || position >= size) return 0;
    const int32_t length = static_cast<int32_t>(std::min<int64_t>(wanted, size - position));
    std::memcpy(destination, data + position, static_cast<size_t>(length));
    position += length;
    return length;
}

bool IBuffer::ReadU8(uint8_t* out) {
    if (position < 0 || position >= size) return false;
    *out = data[position++];
    return true;
}

bool IBuffer::PeekU8(int32_t offset, uint8_t* out) const {
    if (offset < 0 || offset >= size) return false;
    *out = data[offset];
    return true;
}
