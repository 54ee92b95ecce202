/*
 * Moves bytes through a circular block. Write and Read each take the lock, cut the request to what
 * fits or is stored, copy in up to two pieces around the end of the block and advance their own
 * offset. Init must succeed before any transfer or query, because the offsets wrap by a modulo
 * with size.
 */
#include "core/ring_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/memory_manager.h"
#include "core/mutex.h"

namespace {

// Adding size keeps the sum from going negative: with size 8, read 6 and write 2, (8 + 2 - 6) % 8
// = 4.
int64_t ReadAvailable(const RingBuffer& ring) {
    return (ring.size + ring.write - ring.read) % ring.size;
}
// With those same offsets (8 + 6 - 2 - 1) % 8 = 3, and 4 + 3 = size - 1.
int64_t WriteAvailable(const RingBuffer& ring) {
    return (ring.size + ring.read - ring.write - 1) % ring.size;
}

}  // namespace

bool RingBuffer::Init(int64_t bytes) {
    // The offsets are 32-bit.
    if (bytes < 2 || bytes > INT32_MAX) return false;
    data = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(bytes), __FILE__, __LINE__, true));
    if (!data) return false;
    size = bytes;
    read = write = 0;
    lock = new Mutex("HbRingBufferMutex");
    return true;
}

void RingBuffer::Free() {
    if (data) MemoryManager::Free(data);
    data = nullptr;
    delete lock;
    lock = nullptr;
    size = 0;
    read = write = 0;
}

int64_t RingBuffer::GetReadAvailable() {
    MutexGuard guard(lock);
    return ReadAvailable(*this);
}

int64_t RingBuffer::GetWriteAvailable() {
    MutexGuard guard(lock);
    return WriteAvailable(*this);
}

int64_t RingBuffer::Write(const void* source, int64_t length) {
    MutexGuard guard(lock);
    const int64_t n = std::min(WriteAvailable(*this), std::max<int64_t>(length, 0));
    if (n == 0) return 0;
    const int64_t first = std::min(n, size - write);
    std::memcpy(data + write, source, static_cast<size_t>(first));
    std::memcpy(data, static_cast<const uint8_t*>(source) + first, static_cast<size_t>(n - first));
    write = static_cast<uint32_t>((write + n) % size);
    return n;
}

int64_t RingBuffer::Read(void* destination, int64_t length) {
    MutexGuard guard(lock);
    const int64_t n = std::min(ReadAvailable(*this), std::max<int64_t>(length, 0));
    if (n == 0) return 0;
    const int64_t first = std::min(n, size - read);
    std::memcpy(destination, data + read, static_cast<size_t>(first));
    std::memcpy(static_cast<uint8_t*>(destination) + first, data, static_cast<size_t>(n - first));
    read = static_cast<uint32_t>((read + n) % size);
    return n;
}
