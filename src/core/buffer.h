// Buffer objects: a block of bytes with a position, a kind that decides what happens at its end,
// and an alignment that typed reads and writes honour. The class lives in the core because the
// core's file handles and the saved game read and write through it; the buffer table and the
// buffer built-ins are the data module's.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/conversions.h"
#include "core/rvalue.h"

constexpr int32_t kBufferKindFixed = 0;
constexpr int32_t kBufferKindGrow = 1;
constexpr int32_t kBufferKindWrap = 2;
constexpr int32_t kBufferKindFast = 3;
constexpr int32_t kBufferKindVertex = 4;

// Data types of the typed operations; all multi-byte values are little-endian.
enum BufferType : int32_t {
    kBufferU8 = 1,
    kBufferS8 = 2,
    kBufferU16 = 3,
    kBufferS16 = 4,
    kBufferU32 = 5,
    kBufferS32 = 6,
    kBufferF16 = 7,
    kBufferF32 = 8,
    kBufferF64 = 9,
    kBufferBool = 10,
    kBufferString = 11,  // zero-terminated text
    kBufferU64 = 12,
    kBufferText = 13,  // text without terminator
};

// Bytes of a data type: 0 for the two text types and for unknown codes.
int32_t Buffer_SizeOf(int32_t type);
// The stored alignment of a requested one: 1 below 2, else the next power of two.
int32_t Buffer_RoundAlignment(int32_t requested);
// binary16 conversions: rounding to nearest with ties away from zero; reading is exact.
uint16_t Buffer_FloatToHalf(float value);
float Buffer_HalfToFloat(uint16_t half);

class IBuffer {
public:
    // A cleared block of size + alignment bytes; data is its first aligned address. A size whose
    // block does not fit in 32 bits gives an empty buffer.
    IBuffer(int32_t size, int32_t kind, int32_t alignment);
    // The empty buffer of loads and decodes: size 0, alignment 1, growing, no block.
    IBuffer();
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Over existing memory without copying; the buffer frees it only when `owns` is set.
    void InitFromMemory(void* memory, int32_t size, int32_t kind, int32_t alignment, bool owns);

    // 0 written; -1 unknown data type or no text in the value; -2 does not fit. A number of a
    // fixed-size type that fits goes through the inline path below.
    virtual int32_t Write(int32_t type, const RValue& value);
    // Raw bytes as buffer_u8 at the position: 0; -4 another data type; -2 does not fit.
    virtual int32_t WriteBlock(int32_t type, const void* source, int32_t length);
    // 0 read; -1 failed (out is -3.0 when out of range, 0 for an unknown data type).
    virtual int32_t Read(int32_t type, RValue* out);
    // Base 0 start, 1 relative, 2 end; any other base changes nothing. Returns the position.
    virtual int32_t Seek(int32_t base, int32_t offset);
    // Offset-based access; nothing happens outside the buffer and the position does not move.
    virtual void Peek(int32_t offset, int32_t type, RValue* out);
    virtual void Poke(int32_t offset, int32_t type, const RValue& value);
    // Writes bytes [offset, offset + count) of the used part (count -1: all of it) as the whole
    // save-area file `name`; true when the file was written.
    virtual bool Save(const char* name, int32_t offset, int32_t count);
    // Reads the whole file (save area, else bundle) and copies bytes [source offset, + count) of it
    // (count -1: the rest) in at the destination offset. False for URLs, missing files and files
    // longer than 2^31 - 1 bytes.
    virtual bool Load(const char* name, int32_t source_offset, int32_t count, int32_t destination_offset);
    // The used range [offset, offset + count) (count -1: all) as Base64 text in *out.
    virtual void Base64Encode(RValue* out, int32_t offset, int32_t count);
    // Decodes the text and copies count bytes of it (-1: all) in at the offset; false when it
    // decodes to nothing.
    virtual bool Base64Decode(const char* text, int32_t destination_offset, int32_t count);
    // Digests of [offset, offset + count) of the whole size (count -1: the size), folding round in
    // a wrap buffer. MD5 leaves *out untouched for a buffer of size 0.
    virtual void MD5(RValue* out, int32_t offset, int32_t count);
    virtual void SHA1(RValue* out, int32_t offset, int32_t count);
    virtual void CRC32(RValue* out, int32_t offset, int32_t count);
    // Keeps min(old, new) bytes and zeroes the rest; a position at or past the new end becomes 0.
    // A negative size, or one whose block does not fit in 32 bits, is refused. Returns the size.
    virtual int32_t Resize(int32_t new_size);
    // Copies [source offset, + count) of this buffer (count -1: all) into the destination.
    virtual void Copy(int32_t source_offset, int32_t count, IBuffer* destination, int32_t destination_offset);
    // Repeats the value over [offset, offset + count) (count -1: the size), each copy on a multiple
    // of the alignment from the block's start, zeroing the gaps between copies.
    virtual void Fill(int32_t offset, int32_t count, int32_t type, const RValue& value);
    // Writes the surface's pixels (R, G, B, A bytes, row after row) at the position.
    virtual void GetSurface(int32_t surface);
    // Writes width x height pixels from the offset into the surface's texture.
    virtual void SetSurface(int32_t surface, int32_t offset);
    // A zlib stream of the used range (count -1: all): a memory-manager block the caller frees, or
    // null for an empty range or a zlib failure.
    virtual uint8_t* Compress(int32_t offset, int32_t count, int32_t* out_length);
    // The inflated used part as a memory-manager block, or null (the reason on the debug console).
    virtual uint8_t* Decompress(int32_t* out_length);

    // The text as a zero-terminated string at the position (null: the text "\x04"); Write's result.
    int32_t WriteString(const char* text);
    // The zero-terminated string at the position as a new copy the caller frees, or null.
    char* ReadString();
    // Raw bytes at the position without alignment, advancing; returns the bytes moved.
    int32_t WriteBytes(const void* source, int32_t element_size, int32_t count);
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
    int32_t wrap_offset = 0;
    RValue scratch = RValue_Real(0);
    bool owns_block = true;
    int32_t reference_count = 0;
    // Freed while held: destroyed by the release that brings the reference count to 0.
    bool free_when_released = false;

protected:
    // Every case the inline paths leave: texts, half floats, booleans, other value kinds, growth
    // and wrapping.
    int32_t WriteSlow(int32_t type, const RValue& value);
    int32_t ReadSlow(int32_t type, RValue* out);
    // The position aligned for a typed access of `length` bytes that fits without growing or
    // folding, or -1.
    int64_t FastPlace(int32_t length) const {
        int64_t place = position;
        if (alignment > 1) {
            const int64_t mask = alignment - 1;
            place = ((place + wrap_offset + mask) & ~mask) - wrap_offset;
        }
        return place >= 0 && place + length <= size ? place : -1;
    }
    // The largest size whose block of size + alignment bytes fits in 32 bits.
    int64_t MaxSize() const;
    // Moves the position to the next aligned place of the stream, folding a wrap buffer.
    void AlignPosition();
    void RaiseUsed(int64_t end);
};

// Bytes of the types the inline paths handle (numbers stored as integers or binary32/64), else 0.
inline int32_t Buffer_FastSize(int32_t type) {
    switch (type) {
        case kBufferU8:
        case kBufferS8:
            return 1;
        case kBufferU16:
        case kBufferS16:
            return 2;
        case kBufferU32:
        case kBufferS32:
        case kBufferF32:
            return 4;
        case kBufferF64:
        case kBufferU64:
            return 8;
        default:
            return 0;
    }
}

inline int32_t IBuffer::Write(int32_t type, const RValue& value) {
    const int32_t length = Buffer_FastSize(type);
    const int64_t place = length && value.Kind() == kValueNumber ? FastPlace(length) : -1;
    if (place < 0) return WriteSlow(type, value);
    uint8_t* at = data + place;
    const double real = value.real;
    switch (type) {
        case kBufferU8:
        case kBufferS8:
            *at = static_cast<uint8_t>(Real_ToInt32(real));
            break;
        case kBufferU16: {
            const auto v = static_cast<uint16_t>(static_cast<uint32_t>(Real_ToInt64(real)));
            std::memcpy(at, &v, 2);
            break;
        }
        case kBufferS16: {
            const auto v = static_cast<uint16_t>(Real_ToInt32(real));
            std::memcpy(at, &v, 2);
            break;
        }
        case kBufferU32: {
            const auto v = static_cast<uint32_t>(Real_ToInt64(real));
            std::memcpy(at, &v, 4);
            break;
        }
        case kBufferS32: {
            const int32_t v = Real_ToInt32(real);
            std::memcpy(at, &v, 4);
            break;
        }
        case kBufferF32: {
            const auto v = static_cast<float>(real);
            std::memcpy(at, &v, 4);
            break;
        }
        case kBufferF64:
            std::memcpy(at, &real, 8);
            break;
        default: {
            const int64_t v = Real_ToInt64(real);
            std::memcpy(at, &v, 8);
            break;
        }
    }
    position = static_cast<int32_t>(place + length);
    if (position > used_size) used_size = position;
    return 0;
}

inline int32_t IBuffer::Read(int32_t type, RValue* out) {
    const int32_t length = Buffer_FastSize(type);
    const int64_t place = length ? FastPlace(length) : -1;
    if (place < 0) return ReadSlow(type, out);
    const uint8_t* at = data + place;
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = kValueInt32;
    switch (type) {
        case kBufferU8:
            value.v32 = *at;
            break;
        case kBufferS8:
            value.v32 = static_cast<int8_t>(*at);
            break;
        case kBufferU16:
        case kBufferS16: {
            uint16_t v;
            std::memcpy(&v, at, 2);
            value.v32 = type == kBufferU16 ? int32_t{v} : int32_t{static_cast<int16_t>(v)};
            break;
        }
        case kBufferS32:
            std::memcpy(&value.v32, at, 4);
            break;
        case kBufferU32: {
            uint32_t v;
            std::memcpy(&v, at, 4);
            value.v64 = v;
            value.kind = kValueInt64;
            break;
        }
        case kBufferF32: {
            float v;
            std::memcpy(&v, at, 4);
            value = RValue_Real(v);
            break;
        }
        case kBufferF64: {
            double v;
            std::memcpy(&v, at, 8);
            value = RValue_Real(v);
            break;
        }
        default:
            std::memcpy(&value.v64, at, 8);
            value.kind = kValueInt64;
            break;
    }
    *out = value;
    position = static_cast<int32_t>(place + length);
    return 0;
}

class Buffer_Standard final : public IBuffer {
public:
    using IBuffer::IBuffer;
};

// Byte access only: never aligns, grows or wraps, and reads give reals.
class Buffer_Fast : public IBuffer {
public:
    using IBuffer::IBuffer;
    int32_t Write(int32_t type, const RValue& value) override;
    int32_t Read(int32_t type, RValue* out) override;
    void Peek(int32_t offset, int32_t type, RValue* out) override;
    void Poke(int32_t offset, int32_t type, const RValue& value) override;
};

// The most bytes Decompress produces (256 MiB unless lowered); more is refused as a damaged stream.
void Buffer_SetDecompressLimit(int32_t bytes);
int32_t Buffer_GetDecompressLimit();

// Copies bytes from plain memory into the buffer at an offset (the position is not used). Returns
// the offset after the last byte written (folded in a wrapping destination), or -1.
int32_t Buffer_CopyFromMemory(IBuffer* buffer, const void* source, int32_t source_length,
                              int32_t source_offset, int32_t count, int32_t destination_offset, bool grow,
                              bool destination_wraps, bool source_wraps);
// The same between two plain blocks, without growing; -1 for a null pointer or a size below 1.
int32_t Buffer_CopyMemoryToMemory(void* destination, int32_t destination_size, const void* source,
                                  int32_t source_size, int32_t source_offset, int32_t count,
                                  int32_t destination_offset, bool destination_wraps, bool source_wraps);
