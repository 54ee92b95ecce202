// A growable bytecode buffer for code built in memory (the debugger's watch code): the only code
// that may carry type-7 operands. Its length is what has been written.
#pragma once

#include <cstdint>

#include "core/vm_buffer.h"

class VMWriteBuffer : public VMBuffer {
public:
    // Allocates `capacity` bytes at once; the write position is their start.
    explicit VMWriteBuffer(uint32_t capacity);
    // Releases the decoded tables first, then the bytes.
    ~VMWriteBuffer() override;

    // Doubles the capacity until `bytes` fit after the write position, keeping what was written.
    void Reserve(uint32_t bytes);
    void Write(uint32_t word);
    void Write(int32_t value) { Write(static_cast<uint32_t>(value)); }
    void Write(float value);
    void Write(bool value) { Write(static_cast<uint32_t>(value ? 1 : 0)); }
    // Two words, low word first.
    void Write(double value);
    void Write(int64_t value);

    uint32_t Capacity() const { return m_capacity; }

private:
    uint32_t m_capacity = 0;
};
