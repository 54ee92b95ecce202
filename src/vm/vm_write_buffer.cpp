/*
 * Appends little-endian 32-bit words to a growing heap block; floats, doubles and 64-bit integers
 * are cut into such words first. The word-sized Write asks Reserve for room and then checks the
 * room itself, because a failed allocation leaves the old block in place and the word is dropped
 * silently.
 */
#include "vm/vm_write_buffer.h"

#include <cstring>

#include "core/little_endian.h"
#include "core/memory_manager.h"

VMWriteBuffer::VMWriteBuffer(uint32_t capacity) {
    m_pBuffer =
        static_cast<uint8_t*>(MemoryManager::Alloc(capacity ? capacity : 4, __FILE__, __LINE__, true));
    m_capacity = m_pBuffer ? (capacity ? capacity : 4) : 0;
}

VMWriteBuffer::~VMWriteBuffer() {
    FreeDecoded();
    MemoryManager::Free(m_pBuffer);
    m_pBuffer = nullptr;
}

void VMWriteBuffer::Reserve(uint32_t bytes) {
    // Tables decoded before describe other bytes (and are keyed by the old pointer and length).
    if (m_pDecoded) FreeDecoded();
    const uint64_t need = static_cast<uint64_t>(m_size) + bytes;
    if (need <= m_capacity) return;
    // Capacity is 0 after a failed first allocation, and doubling 0 would loop forever. From 4, a
    // need of 10 gives 8, then 16.
    uint64_t capacity = m_capacity ? m_capacity : 4;
    while (capacity < need) capacity *= 2;
    // A need beyond 32 bits is still unmet after this clamp; the check in Write catches it.
    if (capacity > UINT32_MAX) capacity = UINT32_MAX;
    auto* grown = static_cast<uint8_t*>(
        MemoryManager::ReAlloc(m_pBuffer, static_cast<size_t>(capacity), __FILE__, __LINE__));
    if (!grown) return;
    m_pBuffer = grown;
    m_capacity = static_cast<uint32_t>(capacity);
}

void VMWriteBuffer::Write(uint32_t word) {
    Reserve(4);
    if (static_cast<uint64_t>(m_size) + 4 > m_capacity) return;
    LE_WriteU32(m_pBuffer + m_size, word);
    m_size += 4;
}

void VMWriteBuffer::Write(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Write(bits);
}

void VMWriteBuffer::Write(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Write(static_cast<int64_t>(bits));
}

void VMWriteBuffer::Write(int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    Write(static_cast<uint32_t>(bits));
    Write(static_cast<uint32_t>(bits >> 32));
}
