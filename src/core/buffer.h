// Buffer objects: a block of bytes with a size, a position and a used size (the high-water mark
// of writes). Interim: only what the buffer-backed file handles need, with the data module's
// names; the data module's buffer work extends this class (typed reads and writes, the other
// kinds, the range operations) rather than adding a second one.
#pragma once

#include <cstdint>

constexpr int32_t kBufferKindGrow = 1;

class IBuffer {
public:
    // A cleared block of size + alignment bytes (alignment 1 here), position and used size 0.
    IBuffer(int32_t size, int32_t kind, int32_t alignment);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Base 0: position = max(0, offset); 1: max(0, position + offset); 2: size - min(size, max(0,
    // offset)); any other base changes nothing. Returns the position.
    virtual int32_t Seek(int32_t base, int32_t offset);
    // Writes bytes [offset, offset + count) of the used part (count -1: all of it) as the whole
    // save-area file `name`; true when the file was written.
    virtual bool Save(const char* name, int32_t offset, int32_t count);
    // Resizes the block, keeping min(old, new) bytes and zeroing the rest; a position at or past
    // the new end becomes 0. A negative size is refused. Returns the size.
    virtual int32_t Resize(int32_t new_size);

    // element_size x count raw bytes at the position, advancing; a grow buffer grows to exactly
    // what it needs, other kinds write only what fits. Returns the bytes written.
    int32_t WriteBytes(const void* source, int32_t element_size, int32_t count);
    // element_size x count raw bytes from the position, at most up to the size, advancing.
    int32_t ReadBytes(void* destination, int32_t element_size, int32_t count);
    // The unsigned byte at the position, advancing; false at or past the size.
    bool ReadU8(uint8_t* out);
    // The unsigned byte at an offset without moving; false outside the buffer.
    bool PeekU8(int32_t offset, uint8_t* out) const;

    uint8_t* block = nullptr;
    int32_t allocated_size = 0;
    uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t alignment = 1;
    int32_t kind = kBufferKindGrow;
    int32_t position = 0;
    int32_t used_size = 0;
    bool owns_block = true;
};

class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
};
