// Buffer objects: a block of bytes with a position, a kind that decides what happens at its end,
// and an alignment that typed reads and writes honour. The class lives in the core because the
// core's file handles and the saved game read and write through it; the buffer table and the
// buffer built-ins are the data module's.
#pragma once

#include <bit>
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

// x rotated right by n < 64: one instruction, and no masking of the count for the compiler to keep
// in a register beside it.
inline uint64_t Buffer_RotateRight(uint64_t x, uint32_t n) {
    if (n > 63) __builtin_unreachable();
    return (x >> n) | (x << (-n & 63));
}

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

private:
    // log2(alignment), and for values of 1, 2, 4 and 8 bytes one more than the highest aligned
    // position over the alignment at which a value fits (0: none, and always 0 while the wrap
    // offset puts the stream out of step with the block).
    uint32_t fast_shift_ = 0;
    uint32_t fast_limit_[4] = {};
    // For the same lengths, alignment - length when that is positive, else 0.
    uint32_t fast_skip_[4] = {};

protected:
    // Every case the inline paths leave: texts, half floats, booleans, other value kinds, growth
    // and wrapping.
    int32_t WriteSlow(int32_t type, const RValue& value);
    // A number by value: the caller's value never has its address taken on the inline path.
    int32_t WriteSlowReal(int32_t type, double real);
    int32_t ReadSlow(int32_t type, RValue* out);
    // The position aligned for a typed access of `length` bytes that fits without growing or
    // folding, or -1. A negative position, taken unsigned, lies far past any size.
    int64_t FastPlace(int32_t length) const {
        // The position rotated right by log2(alignment): aligned, it is the position over the
        // alignment; misaligned, the low bits land on top and it exceeds every limit. One compare
        // then settles both the alignment and the fit, and the position itself is the place.
        const uint64_t at = static_cast<uint32_t>(position);
        const int32_t index = std::countr_zero(static_cast<uint32_t>(length));
        if (Buffer_RotateRight(at, fast_shift_) < fast_limit_[index]) [[likely]]
            return static_cast<int64_t>(at);
        // Just past a value shorter than the alignment, the next aligned place lies alignment -
        // length bytes on: a run of such values tests that place the same way.
        const uint32_t skip = fast_skip_[index];
        if (Buffer_RotateRight(at + skip, fast_shift_) < fast_limit_[index])
            return static_cast<int64_t>(at + skip);
        return RoundedPlace(length);
    }
    // FastPlace for any other position: kept off the straight paths so a run of one type keeps the
    // rounding off the chain from one call's position to the next.
    int64_t RoundedPlace(int32_t length) const {
        const int64_t mask = int64_t{alignment} - 1;
        const int64_t place =
            ((int64_t{static_cast<uint32_t>(position)} + wrap_offset + mask) & ~mask) - wrap_offset;
        return place + length <= size ? place : -1;
    }
    // The inline paths' store and load of one value of sizeof(T) bytes; false when it does not fit.
    template <typename T>
    bool PutFast(T v) {
        const int64_t place = FastPlace(sizeof v);
        if (place < 0) [[unlikely]]
            return false;
        std::memcpy(data + place, &v, sizeof v);
        position = static_cast<int32_t>(place + int64_t{sizeof v});
        // A branch, not a max: rewriting a written range then stores nothing here.
        if (position > used_size) used_size = position;
        return true;
    }
    template <typename T>
    bool TakeFast(T* v) {
        // Read before the test: a loop of reads then keeps the block pointer in a register.
        const uint8_t* const bytes = data;
        const int64_t place = FastPlace(sizeof *v);
        if (place < 0) [[unlikely]]
            return false;
        std::memcpy(v, bytes + place, sizeof *v);
        position = static_cast<int32_t>(place + int64_t{sizeof *v});
        return true;
    }
    // Recomputes the fast-path fields from the size, alignment and wrap offset; every change of any
    // of them calls it.
    void RefitFastPath();
    // The largest size whose block of size + alignment bytes fits in 32 bits.
    int64_t MaxSize() const;
    // Moves the position to the next aligned place of the stream, folding a wrap buffer.
    void AlignPosition();
    void RaiseUsed(int64_t end);
};

// The number the inline read path stores over a value that holds nothing to release.
inline void Buffer_StoreNumber(RValue* out, uint32_t kind, uint64_t bits) {
    out->v64 = static_cast<int64_t>(bits);
    out->flags = 0;
    out->kind = kind;
}

// Real_ToInt64, as a plain cast where the compiler can show the value is in range: a small
// integer that went through a double then needs no conversion at all.
inline int64_t Buffer_Truncate(double x) {
    if (__builtin_constant_p(x >= -0x1p63 && x < 0x1p63) && x >= -0x1p63 && x < 0x1p63)
        return static_cast<int64_t>(x);
    return Real_ToInt64(x);
}

// One switch on the type, values built in registers: a typed access in a loop stays a handful of
// instructions. Everything else goes to the slow paths.
inline int32_t IBuffer::Write(int32_t type, const RValue& value) {
    if (value.Kind() != kValueNumber) return WriteSlow(type, value);
    const double real = value.real;
    bool written = false;
    switch (type) {
        case kBufferU8:
        case kBufferS8:
            written = PutFast(static_cast<uint8_t>(Buffer_Truncate(real)));
            break;
        case kBufferU16:
            written = PutFast(static_cast<uint16_t>(Buffer_Truncate(real)));
            break;
        case kBufferS16:
            written = PutFast(static_cast<uint16_t>(Buffer_Truncate(real)));
            break;
        case kBufferU32:
            written = PutFast(static_cast<uint32_t>(Buffer_Truncate(real)));
            break;
        case kBufferS32:
            written = PutFast(static_cast<int32_t>(static_cast<uint32_t>(Buffer_Truncate(real))));
            break;
        case kBufferF32:
            written = PutFast(static_cast<float>(real));
            break;
        case kBufferF64:
            written = PutFast(real);
            break;
        case kBufferU64:
            written = PutFast(Buffer_Truncate(real));
            break;
        default:
            break;
    }
    return written ? 0 : WriteSlowReal(type, real);
}

inline int32_t IBuffer::Read(int32_t type, RValue* out) {
    // One test for every type: a value that owns something is released by the slow path.
    if (RValue_IsManaged(out->kind)) [[unlikely]]
        return ReadSlow(type, out);
    switch (type) {
        case kBufferU8: {
            uint8_t v;
            if (!TakeFast(&v)) break;
            Buffer_StoreNumber(out, kValueInt32, v);
            return 0;
        }
        case kBufferS8: {
            int8_t v;
            if (!TakeFast(&v)) break;
            Buffer_StoreNumber(out, kValueInt32, static_cast<uint32_t>(int32_t{v}));
            return 0;
        }
        case kBufferU16: {
            uint16_t v;
            if (!TakeFast(&v)) break;
            Buffer_StoreNumber(out, kValueInt32, v);
            return 0;
        }
        case kBufferS16: {
            int16_t v;
            if (!TakeFast(&v)) break;
            Buffer_StoreNumber(out, kValueInt32, static_cast<uint32_t>(int32_t{v}));
            return 0;
        }
        case kBufferU32: {
            uint32_t v;
            if (!TakeFast(&v)) break;
            Buffer_StoreNumber(out, kValueInt64, v);
            return 0;
        }
        case kBufferS32: {
            int32_t v;
            if (!TakeFast(&v)) break;
            Buffer_StoreNumber(out, kValueInt32, static_cast<uint32_t>(v));
            return 0;
        }
        case kBufferF32: {
            float v;
            if (!TakeFast(&v)) break;
            Buffer_StoreNumber(out, kValueNumber, std::bit_cast<uint64_t>(double{v}));
            return 0;
        }
        case kBufferF64: {
            double v;
            if (!TakeFast(&v)) break;
            Buffer_StoreNumber(out, kValueNumber, std::bit_cast<uint64_t>(v));
            return 0;
        }
        case kBufferU64: {
            uint64_t v;
            if (!TakeFast(&v)) break;
            Buffer_StoreNumber(out, kValueInt64, v);
            return 0;
        }
        default:
            break;
    }
    return ReadSlow(type, out);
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
