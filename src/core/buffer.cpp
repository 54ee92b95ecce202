/*
 * Implements byte buffers with a moving position: fixed, growing or wrapping round at the end.
 * Typed reads and writes align the position first and then turn values into raw bytes or back,
 * while peeks, pokes and byte copies take the place as given. used_size records how far data has
 * reached, and Save goes by it instead of by size. A wrapping buffer also keeps wrap_offset, which
 * carries the alignment of the endless stream across folds. The fast-path limits derive from size,
 * alignment and wrap_offset, so RefitFastPath has to follow a change to these.
 */
#include "core/buffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/conversions.h"
#include "core/memory_manager.h"
#include "core/save_area.h"

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// The byte count of element_size x count, or -1 when either is negative or it does not fit.
int64_t ByteCount(int32_t element_size, int32_t count) {
    // The product is formed in 64 bits, so it cannot overflow before the test: 65536 x 65536 gives
    // 4294967296 and is turned down, while a count of zero gives a valid 0.
    if (element_size < 0 || count < 0) return -1;
    const int64_t bytes = static_cast<int64_t>(element_size) * count;
    return bytes <= kInt32Max ? bytes : -1;
}

// x mod m in [0, m) for m > 0.
int64_t Modulo(int64_t x, int64_t m) {
    // The % operator rounds toward zero, so -3 % 10 is -3; adding 10 gives 7, the place three
    // bytes before the end.
    const int64_t r = x % m;
    return r < 0 ? r + m : r;
}

// A cleared block of size + alignment bytes and its first aligned address.
bool AllocateBlock(int64_t size, int32_t alignment, uint8_t** block, uint8_t** data) {
    // The extra alignment bytes pay for moving the start up to an aligned address, which takes at
    // most alignment - 1 of them. The sum must fit an int32, since allocated_size holds it.
    const int64_t total = size + alignment;
    if (size < 0 || total > kInt32Max) return false;
    *block =
        static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(total), __FILE__, __LINE__, true));
    if (!*block) return false;
    // Masking works only for a power of two, which Buffer_RoundAlignment provides. Address 0x1003
    // with alignment 16 rounds up to 0x1010, so data starts 13 bytes into the block; the block
    // pointer, not data, is the one to free.
    const auto address = reinterpret_cast<uintptr_t>(*block);
    const auto mask = static_cast<uintptr_t>(alignment - 1);
    *data = *block + (((address + mask) & ~mask) - address);
    return true;
}

// The bytes a value is stored as for a fixed-size data type; false for the texts and unknown codes.
bool EncodeValue(int32_t type, const RValue& value, uint8_t* bytes) {
    // Integers keep just their low bits, so an int32 of 300 is stored in one byte as 44. The wider
    // types are copied in the byte order of the machine.
    switch (type) {
        case kBufferU8:
        case kBufferS8:
            bytes[0] = static_cast<uint8_t>(RValue_ToInt32(&value));
            return true;
        case kBufferU16: {
            const auto v = static_cast<uint16_t>(static_cast<uint32_t>(RValue_ToInt64(&value)));
            std::memcpy(bytes, &v, 2);
            return true;
        }
        case kBufferS16: {
            const auto v = static_cast<uint16_t>(RValue_ToInt32(&value));
            std::memcpy(bytes, &v, 2);
            return true;
        }
        case kBufferU32: {
            // Going through int64 lets values from 2147483648 to 4294967295 pass, which an int32
            // could not hold.
            const auto v = static_cast<uint32_t>(RValue_ToInt64(&value));
            std::memcpy(bytes, &v, 4);
            return true;
        }
        case kBufferS32: {
            const int32_t v = RValue_ToInt32(&value);
            std::memcpy(bytes, &v, 4);
            return true;
        }
        case kBufferF16: {
            const uint16_t v = Buffer_FloatToHalf(static_cast<float>(RValue_ToReal(&value)));
            std::memcpy(bytes, &v, 2);
            return true;
        }
        case kBufferF32: {
            const auto v = static_cast<float>(RValue_ToReal(&value));
            std::memcpy(bytes, &v, 4);
            return true;
        }
        case kBufferF64: {
            const double v = RValue_ToReal(&value);
            std::memcpy(bytes, &v, 8);
            return true;
        }
        case kBufferBool:
            bytes[0] = RValue_ToBool(&value) ? 1 : 0;
            return true;
        case kBufferU64: {
            const int64_t v = RValue_ToInt64(&value);
            std::memcpy(bytes, &v, 8);
            return true;
        }
        default:
            return false;
    }
}

void SetInt32(RValue* out, int32_t v) {
    RValue value;
    value.v64 = 0;
    value.v32 = v;
    value.flags = 0;
    value.kind = kValueInt32;
    *out = value;
}

void SetInt64(RValue* out, int64_t v) {
    RValue value;
    value.v64 = v;
    value.flags = 0;
    value.kind = kValueInt64;
    *out = value;
}

// The value of the stored bytes of a fixed-size data type.
void DecodeValue(int32_t type, const uint8_t* bytes, RValue* out) {
    switch (type) {
        case kBufferU8:
        case kBufferBool:
            // A bool is given back as the stored byte itself, so a byte of 5 put there by another
            // type reads as 5, not 1.
            SetInt32(out, bytes[0]);
            break;
        case kBufferS8:
            // The signed cast extends the sign: the byte 0xFF reads as -1 here and as 255 for the
            // unsigned type.
            SetInt32(out, static_cast<int8_t>(bytes[0]));
            break;
        case kBufferU16:
        case kBufferS16: {
            uint16_t v;
            std::memcpy(&v, bytes, 2);
            SetInt32(out, type == kBufferU16 ? int32_t{v} : int32_t{static_cast<int16_t>(v)});
            break;
        }
        case kBufferU32: {
            uint32_t v;
            std::memcpy(&v, bytes, 4);
            // An int64 result, because the upper half of the unsigned 32-bit range does not fit an
            // int32.
            SetInt64(out, v);
            break;
        }
        case kBufferS32: {
            int32_t v;
            std::memcpy(&v, bytes, 4);
            SetInt32(out, v);
            break;
        }
        case kBufferF16: {
            uint16_t v;
            std::memcpy(&v, bytes, 2);
            *out = RValue_Real(Buffer_HalfToFloat(v));
            break;
        }
        case kBufferF32: {
            float v;
            std::memcpy(&v, bytes, 4);
            *out = RValue_Real(v);
            break;
        }
        case kBufferF64: {
            double v;
            std::memcpy(&v, bytes, 8);
            *out = RValue_Real(v);
            break;
        }
        case kBufferU64: {
            int64_t v;
            std::memcpy(&v, bytes, 8);
            // The bits are kept as they are, so a stored value of 2^63 or more comes out negative.
            SetInt64(out, v);
            break;
        }
        default:
            *out = RValue_Real(0);
            break;
    }
}

// The text of the bytes from offset up to the first 0 or the end; its length in *length.
void ReadText(const uint8_t* data, int32_t size, int32_t offset, RValue* out, int32_t* length) {
    if (size - offset <= 0) {
        *length = 0;
        RValue_AssignString(out, "");
        return;
    }
    const auto* start = data + offset;
    // The search is limited to the bytes left, so a text without a zero ends with the buffer. The
    // length leaves the zero out: the bytes 'a', 'b', 0, 'c' give "ab" and 2.
    const auto* end = static_cast<const uint8_t*>(std::memchr(start, 0, static_cast<size_t>(size - offset)));
    *length = end ? static_cast<int32_t>(end - start) : size - offset;
    // The copy supplies the closing zero that the buffer's own bytes may lack.
    const std::string text(reinterpret_cast<const char*>(start), static_cast<size_t>(*length));
    RValue_AssignString(out, text.c_str());
}

// The text a value carries, or null when it is not a string.
const char* ValueText(const RValue& value) {
    // Numbers are not turned into text here; the callers take null as a reason to write nothing.
    return value.Kind() == kValueString ? RValue_StringText(&value) : nullptr;
}

}  // namespace

int32_t Buffer_SizeOf(int32_t type) {
    // Indexed by the type code. The result 0 covers both the texts, whose length depends on the
    // value, and unknown codes, so callers must sort out the texts themselves.
    static constexpr int32_t kSizes[13] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8};
    return type >= 1 && type <= 12 ? kSizes[type] : 0;
}

int32_t Buffer_RoundAlignment(int32_t requested) {
    if (requested < 2) return 1;
    // Rounds up to a power of two, 5 becoming 8, as the masks and shifts elsewhere need. The cap
    // at 2^30 matters because the next power, 2^31, does not fit an int32.
    return static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(std::min(requested, 1 << 30))));
}

// Moves the exponent from a bias of 127 to one of 15 and cuts the mantissa from 23 bits to 10. For
// 1.0 the exponent 127 becomes 15 and the result is 0x3C00.
uint16_t Buffer_FloatToHalf(float value) {
    const auto bits = std::bit_cast<uint32_t>(value);
    const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF);
    uint32_t mantissa = bits & 0x7FFFFF;
    // Infinity stays infinity, while any NaN becomes the one pattern 0x7E00 plus the sign, losing
    // its other mantissa bits.
    if (exponent == 255) return sign | (mantissa ? 0x7E00 : 0x7C00);
    int32_t half_exponent = exponent - 127 + 15;
    if (half_exponent >= 1) {
        // Bit 12 is the highest one the shift by 13 drops, so this rounds halves up in magnitude.
        // A carry out of the mantissa has to raise the exponent: 65520 has mantissa 0x7FF000,
        // which becomes 0x801000, and its exponent goes from 30 to 31, giving infinity.
        if (mantissa & 0x1000) mantissa += 0x2000;
        if (mantissa & 0x800000) {
            mantissa = 0;
            ++half_exponent;
        }
        if (half_exponent >= 31) return sign | 0x7C00;
        return static_cast<uint16_t>(sign | (half_exponent << 10) | (mantissa >> 13));
    }
    if (exponent < 102) return sign;
    // A value below the normal half range has no implied leading one in the result, so that bit is
    // made explicit and shifted down with the rest. For 2^-15 the exponent is 112 and 0x800000
    // shifted by 14 gives 0x200.
    uint32_t significand = mantissa | 0x800000;
    if (significand & 0x1000) significand += 0x2000;
    return static_cast<uint16_t>(sign | (significand >> (126 - exponent)));
}

float Buffer_HalfToFloat(uint16_t half) {
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    const uint32_t exponent = (half >> 10) & 0x1F;
    const uint32_t mantissa = half & 0x3FF;
    if (exponent == 0) {
        // With exponent 0 the mantissa counts steps of 2^-24, so 0x200 gives 2^-15. Negating the
        // magnitude keeps the sign of zero: 0x8000 becomes -0.0.
        const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        return sign ? -magnitude : magnitude;
    }
    // The largest exponent maps to the largest one of a float and the mantissa goes along, so
    // infinity and NaN stay what they were.
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7F800000 | (mantissa << 13));
    return std::bit_cast<float>(sign | ((exponent - 15 + 127) << 23) | (mantissa << 13));
}

IBuffer::IBuffer(int32_t initial_size, int32_t buffer_kind, int32_t requested_alignment)
    : alignment(Buffer_RoundAlignment(requested_alignment)), kind(buffer_kind) {
    // A negative size counts as 0. If the wanted size cannot be had, an empty buffer with a small
    // block is tried, and only if that fails too does the constructor leave before setting the
    // sizes.
    int32_t wanted = std::max(initial_size, 0);
    if (!AllocateBlock(wanted, alignment, &block, &data)) {
        wanted = 0;
        if (!AllocateBlock(0, alignment, &block, &data)) return;
    }
    size = wanted;
    allocated_size = wanted + alignment;
    RefitFastPath();
}

IBuffer::IBuffer() = default;

IBuffer::~IBuffer() {
    // Memory handed in without ownership is left to whoever provided it.
    if (owns_block) MemoryManager::Free(block);
    RValue_Free(&scratch);
    block = data = nullptr;
    size = allocated_size = used_size = 0;
}

void IBuffer::InitFromMemory(void* memory, int32_t memory_size, int32_t buffer_kind,
                             int32_t requested_alignment, bool owns) {
    if (owns_block) MemoryManager::Free(block);
    alignment = Buffer_RoundAlignment(requested_alignment);
    // The memory is used in place, without moving data up to an aligned address, so the alignment
    // applies to positions counted from its start. Null memory gives a buffer of size 0.
    block = data = static_cast<uint8_t*>(memory);
    size = memory ? std::max(memory_size, 0) : 0;
    allocated_size = size + alignment;
    kind = buffer_kind;
    owns_block = owns;
    position = used_size = wrap_offset = 0;
    RefitFastPath();
}

void IBuffer::RefitFastPath() {
    fast_shift_ = static_cast<uint32_t>(std::countr_zero(static_cast<uint32_t>(alignment)));
    // A stream folded out of step with the block aligns on other places: those all round.
    const bool in_step = wrap_offset % alignment == 0;
    for (int32_t i = 0; i < 4; ++i) {
        // Index i stands for elements of 1, 2, 4 and 8 bytes, and the limit counts the aligned
        // places where one fits whole. With size 10 and alignment 4, a 4-byte element has last = 6
        // and a limit of 2, for places 0 and 4. A limit of 0 leaves no place at all.
        const int64_t last = in_step ? int64_t{size} - (int64_t{1} << i) : -1;
        fast_limit_[i] =
            last < 0 ? 0 : static_cast<uint32_t>((static_cast<uint64_t>(last) >> fast_shift_) + 1);
        // The padding from the end of an element to the next aligned place: 3 after one byte at
        // alignment 4, and 0 once the element is at least as long as the alignment.
        fast_skip_[i] = static_cast<uint32_t>(std::max(alignment - (1 << i), 0));
    }
}

int64_t IBuffer::MaxSize() const {
    // Leaves room for the alignment bytes, so that size + alignment still fits an int32.
    return kInt32Max - alignment;
}

void IBuffer::RaiseUsed(int64_t end) {
    // The mark rises to `end` but never beyond the size; a smaller end leaves it alone.
    used_size = static_cast<int32_t>(std::min<int64_t>(size, std::max<int64_t>(used_size, end)));
}

void IBuffer::AlignPosition() {
    if (alignment > 1) {
        const int64_t mask = alignment - 1;
        // What gets aligned is the place in the stream, so wrap_offset is added before rounding
        // and taken off after it. The 64-bit sum is capped before it goes back into the int32
        // position.
        const int64_t aligned = ((int64_t{position} + wrap_offset + mask) & ~mask) - wrap_offset;
        position = static_cast<int32_t>(std::min(aligned, kInt32Max));
    }
    if (kind == kBufferKindWrap && size > 0 && position >= size) {
        // Each fold of the size moves the stream's alignment by size mod alignment.
        const int64_t folds = position / size;
        // With size 10 and alignment 4, position 9 aligns to 12, which is one fold: wrap_offset
        // becomes 2 and the position 2, and 2 + 2 is again a multiple of 4. Reducing both factors
        // first keeps the product within 64 bits.
        wrap_offset =
            static_cast<int32_t>((wrap_offset + (folds % alignment) * (size % alignment)) % alignment);
        position = static_cast<int32_t>(position - folds * size);
        RefitFastPath();
    }
}

int32_t IBuffer::WriteSlow(int32_t type, const RValue& value) {
    // Aligning comes before the checks, so even a write that fails may have moved the position.
    AlignPosition();
    // The place is tested before the type, so -2 (no room) wins over -1 (unknown type, or a text
    // type given something other than a string).
    if (position < 0 || (position >= size && kind != kBufferKindGrow)) return -2;
    if (type < 1 || type > 13) return -1;
    uint8_t bytes[8];
    const uint8_t* source = bytes;
    int64_t length = Buffer_SizeOf(type);
    if (type == kBufferString || type == kBufferText) {
        const char* text = ValueText(value);
        if (!text) return -1;
        source = reinterpret_cast<const uint8_t*>(text);
        length = static_cast<int64_t>(std::strlen(text)) + (type == kBufferString ? 1 : 0);
    } else {
        EncodeValue(type, value, bytes);
    }
    const int64_t end = int64_t{position} + length;
    if (end > size) {
        if (kind == kBufferKindWrap) {
            // Goes byte by byte because the value may cross the end, and a text longer than the
            // buffer may cross it several times, overwriting its own start. Each crossing marks
            // the whole buffer as used and shifts the stream's alignment by the size.
            for (int64_t i = 0; i < length; ++i) {
                data[position++] = source[i];
                if (position == size) {
                    used_size = size;
                    wrap_offset = (wrap_offset + size) % alignment;
                    position = 0;
                }
            }
            RefitFastPath();
            RaiseUsed(position);
            return 0;
        }
        if (kind != kBufferKindGrow || end > MaxSize()) return -2;
        // Doubling in 64 bits cannot overflow: size 10 with an end of 35 goes to 20 and then 40.
        // The result is capped at MaxSize, which `end` has already been checked against.
        int64_t grown = size > 0 ? size : 4;
        while (grown < end) grown *= 2;
        // Resize sets a position at or past the new size to 0. An empty text at place 8 in a
        // buffer of size 4 grows it to exactly 8, so the place must be put back.
        const int32_t keep = position;
        Resize(static_cast<int32_t>(std::min(grown, MaxSize())));
        position = keep;
        // A failed Resize changes nothing, so comparing the size is how failure is noticed.
        if (size < end) return -2;
    }
    if (length > 0) std::memcpy(data + position, source, static_cast<size_t>(length));
    position = static_cast<int32_t>(end);
    RaiseUsed(position);
    return 0;
}

int32_t IBuffer::WriteSlowReal(int32_t type, double real) {
    return WriteSlow(type, RValue_Real(real));
}

int32_t IBuffer::WriteBlock(int32_t type, const void* source, int32_t length) {
    // Raw blocks go in as unsigned bytes only, and without aligning the position.
    if (type != kBufferU8) return -4;
    if (!source || length < 0 || position < 0) return -2;
    const int64_t end = int64_t{position} + length;
    if (end > size) {
        // The block is written whole or not at all; a wrapping buffer does not fold here but
        // returns -2 like a fixed one.
        if (kind != kBufferKindGrow || end > MaxSize()) return -2;
        Resize(static_cast<int32_t>(std::min(std::max(2 * int64_t{size}, end), MaxSize())));
        if (size < end) return -2;
    }
    if (length > 0) std::memcpy(data + position, source, static_cast<size_t>(length));
    position = static_cast<int32_t>(end);
    RaiseUsed(position);
    return 0;
}

int32_t IBuffer::ReadSlow(int32_t type, RValue* out) {
    *out = RValue_Real(0);
    AlignPosition();
    // A place outside the buffer yields the value -3.0 along with the result -1; an unknown type,
    // further down, also returns -1 but leaves the value at 0.
    if (position < 0 || position >= size) {
        *out = RValue_Real(-3.0);
        return -1;
    }
    if (type == kBufferString || type == kBufferText) {
        int32_t length = 0;
        ReadText(data, size, position, out, &length);
        // The extra 1 steps over the closing zero, which the length does not include.
        position = static_cast<int32_t>(std::min(int64_t{position} + length + 1, kInt32Max));
        return 0;
    }
    const int32_t length = Buffer_SizeOf(type);
    if (length == 0) return -1;
    uint8_t bytes[8];
    if (int64_t{position} + length > size) {
        if (kind != kBufferKindWrap) {
            *out = RValue_Real(-3.0);
            return -1;
        }
        // An element cut by the end is put together from both sides, with wrap_offset moved on
        // just as the write does, so reads and writes align alike.
        for (int32_t i = 0; i < length; ++i) {
            bytes[i] = data[position++];
            if (position == size) {
                wrap_offset = (wrap_offset + size) % alignment;
                position = 0;
            }
        }
        RefitFastPath();
    } else {
        std::memcpy(bytes, data + position, static_cast<size_t>(length));
        position += length;
    }
    DecodeValue(type, bytes, out);
    return 0;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
    switch (base) {
        case 0:
            // The position may lie past the end, since only negative offsets are corrected; later
            // operations check it against the size.
            position = std::max(0, offset);
            wrap_offset = 0;
            break;
        case 1: {
            int64_t p = int64_t{position} + offset;
            if (kind == kBufferKindWrap) {
                if (size <= 0) {
                    p = 0;
                } else if (p < 0) {
                    // The number of folds is rounded up so that the place ends in range. With size
                    // 10, position 2 and offset -5, p is -3, one fold is needed and p becomes 7.
                    // The step is the size taken backward modulo the alignment, which undoes the
                    // shift of a forward fold.
                    const int64_t folds = (-p + size - 1) / size;
                    const int64_t step = (alignment - size % alignment) % alignment;
                    wrap_offset =
                        static_cast<int32_t>((wrap_offset + (folds % alignment) * step) % alignment);
                    p += folds * size;
                } else if (p >= size) {
                    const int64_t folds = p / size;
                    wrap_offset = static_cast<int32_t>(
                        (wrap_offset + (folds % alignment) * (size % alignment)) % alignment);
                    p -= folds * size;
                }
            }
            position = static_cast<int32_t>(std::clamp<int64_t>(p, 0, kInt32Max));
            break;
        }
        case 2:
            // Counts backward from the end: offset 3 in a buffer of size 10 gives 7, and offsets
            // beyond the size stop at 0.
            position = size - std::min(size, std::max(0, offset));
            wrap_offset = 0;
            break;
        default:
            break;
    }
    // Needed because the cases above may have changed wrap_offset.
    RefitFastPath();
    return position;
}

void IBuffer::Peek(int32_t offset, int32_t type, RValue* out) {
    // A place that is turned down leaves *out untouched, so the caller should give it a value
    // beforehand.
    if (offset < 0) return;
    if (kind == kBufferKindWrap) {
        if (size <= 0) return;
        offset = static_cast<int32_t>(offset % size);
    } else if (int64_t{offset} > int64_t{size} - Buffer_SizeOf(type)) {
        return;
    }
    if (type == kBufferString || type == kBufferText) {
        int32_t length = 0;
        ReadText(data, size, offset, out, &length);
        return;
    }
    const int32_t length = Buffer_SizeOf(type);
    if (length == 0) {
        *out = RValue_Real(0);
        return;
    }
    uint8_t bytes[8];
    // Only a wrapping buffer can fold here; for the other kinds the check above made sure the
    // whole element fits, which also means that size is not 0.
    for (int32_t i = 0; i < length; ++i) bytes[i] = data[(int64_t{offset} + i) % size];
    DecodeValue(type, bytes, out);
}

void IBuffer::Poke(int32_t offset, int32_t type, const RValue& value) {
    if (offset < 0 || type < 1 || type > 13) return;
    uint8_t bytes[8];
    const uint8_t* source = bytes;
    int64_t length = Buffer_SizeOf(type);
    if (type == kBufferString || type == kBufferText) {
        const char* text = ValueText(value);
        if (!text) return;
        source = reinterpret_cast<const uint8_t*>(text);
        length = static_cast<int64_t>(std::strlen(text)) + (type == kBufferString ? 1 : 0);
    } else {
        EncodeValue(type, value, bytes);
    }
    if (kind == kBufferKindWrap) {
        if (size <= 0) return;
        // Poking folds the offset but leaves position and wrap_offset alone.
        offset = static_cast<int32_t>(offset % size);
        RaiseUsed(int64_t{offset} + length);
        for (int64_t i = 0; i < length; ++i) data[(offset + i) % size] = source[i];
        return;
    }
    // A poke never grows the buffer: a value that does not fit whole is not written at all.
    if (int64_t{offset} + length > size) return;
    RaiseUsed(int64_t{offset} + length);
    if (length > 0) std::memcpy(data + offset, source, static_cast<size_t>(length));
}

bool IBuffer::Save(const char* name, int32_t offset, int32_t count) {
    int32_t start = 0;
    int32_t length = 0;
    // Only bytes up to used_size are saved. With 100 used, offset 90 and count 20, 10 bytes go
    // out; an offset past the end is drawn back to the last used byte. An empty buffer is still
    // passed on, as a write of 0 bytes.
    if (used_size > 0) {
        start = std::clamp(offset, 0, used_size - 1);
        length = count < 0 ? used_size : count;
        length = std::min(length, used_size - start);
    }
    return LoadSave_WriteFile(name, length > 0 ? data + start : nullptr, static_cast<size_t>(length));
}

int32_t IBuffer::Resize(int32_t new_size) {
    uint8_t* grown_block = nullptr;
    uint8_t* grown_data = nullptr;
    // The new block is obtained before anything is given up, so on failure the buffer stays as it
    // was and the old size is returned. Bytes beyond the old contents read zero, since the block
    // comes cleared.
    if (!AllocateBlock(new_size, alignment, &grown_block, &grown_data)) return size;
    if (data && size > 0) std::memcpy(grown_data, data, static_cast<size_t>(std::min(size, new_size)));
    if (owns_block) MemoryManager::Free(block);
    block = grown_block;
    data = grown_data;
    allocated_size = new_size + alignment;
    size = new_size;
    // The contents now live in a block of the buffer's own, even if they were in borrowed memory
    // before.
    owns_block = true;
    if (position >= size) {
        position = 0;
        wrap_offset = 0;
    }
    RefitFastPath();
    RaiseUsed(position);
    used_size = std::min(used_size, size);
    return size;
}

int32_t IBuffer::WriteString(const char* text) {
    // A null text is stored as the single character 0x04, and ReadString gives it back as that
    // text, not as null.
    RValue_AssignString(&scratch, text ? text : "\x04");
    const int32_t result = Write(kBufferString, scratch);
    RValue_Free(&scratch);
    // Leaves scratch without the string just freed, so that the next use or the destructor does
    // not free it again.
    RValue_MakeUndefined(&scratch);
    return result;
}

char* IBuffer::ReadString() {
    const bool read = Read(kBufferString, &scratch) == 0;
    // The copy has to be made before scratch is freed, as the text belongs to it. Null means that
    // the read failed.
    char* copy = read ? String_Duplicate(RValue_StringText(&scratch)) : nullptr;
    RValue_Free(&scratch);
    RValue_MakeUndefined(&scratch);
    return copy;
}

int32_t IBuffer::WriteBytes(const void* source, int32_t element_size, int32_t count) {
    if (!source) return 0;
    int64_t length = ByteCount(element_size, count);
    if (length < 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(source);
    if (kind == kBufferKindWrap) {
        if (size <= 0) return 0;
        // Brings the position into the buffer first, so each piece below has at least one byte of
        // room and the loop moves on.
        position = static_cast<int32_t>(Modulo(position, size));
        for (int64_t done = 0; done < length;) {
            const int64_t piece = std::min<int64_t>(length - done, size - position);
            std::memcpy(data + position, bytes + done, static_cast<size_t>(piece));
            done += piece;
            position += static_cast<int32_t>(piece);
            // The mark must be raised before the position folds to 0, or a write that reaches the
            // end would not count as used.
            RaiseUsed(position);
            if (position == size) position = 0;
        }
        RaiseUsed(position);
        return static_cast<int32_t>(length);
    }
    if (position < 0) position = 0;
    const int64_t end = int64_t{position} + length;
    if (end > size) {
        if (kind == kBufferKindGrow) {
            if (end > MaxSize()) return 0;
            const int32_t keep = position;
            // Grows to exactly the end needed, without the doubling of typed writes, so many small
            // appends reallocate each time.
            Resize(static_cast<int32_t>(end));
            position = keep;
            if (size < end) return 0;
        } else {
            // Buffers that cannot grow take as many bytes as fit, and the return value tells how
            // many: 8 bytes at place 6 of 10 store 4.
            length = std::max<int64_t>(0, size - int64_t{position});
        }
    }
    if (length > 0) std::memcpy(data + position, bytes, static_cast<size_t>(length));
    position += static_cast<int32_t>(length);
    RaiseUsed(position);
    return static_cast<int32_t>(length);
}

int32_t IBuffer::ReadBytes(void* destination, int32_t element_size, int32_t count) {
    if (!destination) return 0;
    const int64_t wanted = ByteCount(element_size, count);
    if (wanted <= 0 || size <= 0) return 0;
    auto* bytes = static_cast<uint8_t*>(destination);
    if (kind == kBufferKindWrap) {
        position = static_cast<int32_t>(Modulo(position, size));
        // A request longer than the buffer goes round and repeats its contents, so a wrapping
        // buffer always delivers the full count.
        for (int64_t done = 0; done < wanted;) {
            const int64_t piece = std::min<int64_t>(wanted - done, size - position);
            std::memcpy(bytes + done, data + position, static_cast<size_t>(piece));
            done += piece;
            position += static_cast<int32_t>(piece);
            if (position == size) position = 0;
        }
        return static_cast<int32_t>(wanted);
    }
    if (position < 0) position = 0;
    if (position >= size) return 0;
    // Other kinds stop at the end, so the result may be less than was asked for.
    const int32_t length = static_cast<int32_t>(std::min<int64_t>(wanted, size - position));
    std::memcpy(bytes, data + position, static_cast<size_t>(length));
    position += length;
    return length;
}

bool IBuffer::ReadU8(uint8_t* out) {
    // Takes the next byte without aligning or folding; at the end it returns false and leaves *out
    // unchanged.
    if (position < 0 || position >= size) return false;
    *out = data[position++];
    return true;
}

bool IBuffer::PeekU8(int32_t offset, uint8_t* out) const {
    if (offset < 0 || offset >= size) return false;
    *out = data[offset];
    return true;
}

int32_t Buffer_Fast::Write(int32_t type, const RValue& value) {
    // Handles unsigned bytes only and neither aligns, grows nor folds: another type gives -4 and a
    // place outside the buffer -2.
    if (type != kBufferU8) return -4;
    if (position < 0 || position >= size) return -2;
    if (position >= used_size) used_size = position + 1;
    data[position++] = static_cast<uint8_t>(RValue_ToInt32(&value));
    return 0;
}

int32_t Buffer_Fast::Read(int32_t type, RValue* out) {
    *out = RValue_Real(0);
    if (type != kBufferU8) return -4;
    if (position < 0 || position >= size) return -2;
    *out = RValue_Real(data[position++]);
    return 0;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, RValue* out) {
    *out = RValue_Real(0);
    // The value is already 0 at this point, so a refused peek reads as 0 here, whereas
    // IBuffer::Peek leaves the value alone.
    if (offset < 0 || type != kBufferU8 || offset >= size) return;
    *out = RValue_Real(data[offset]);
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, const RValue& value) {
    if (offset < 0 || type != kBufferU8 || offset >= size) return;
    if (offset >= used_size) used_size = offset + 1;
    data[offset] = static_cast<uint8_t>(RValue_ToInt32(&value));
}

namespace {

struct CopyTarget {
    uint8_t* data;
    int32_t size;
    IBuffer* buffer;  // null for plain memory, which has no used size
};

// Copies count bytes from the source range into the target at an offset already checked.
int32_t CopyPieces(const CopyTarget& target, int64_t destination, bool wraps, const uint8_t* source,
                   int32_t source_length, int64_t source_offset, int64_t count) {
    while (count > 0) {
        // A piece ends where the count, the source or the target ends first. The callers see to it
        // that both sizes are above 0 and that the offsets lie inside, since an empty piece would
        // never use up the count.
        const int64_t piece = std::min({count, source_length - source_offset, target.size - destination});
        std::memcpy(target.data + destination, source + source_offset, static_cast<size_t>(piece));
        count -= piece;
        source_offset += piece;
        // Only a wrapping source comes back here with bytes still to copy; otherwise SourceRange
        // has cut the count to what is left.
        if (source_offset == source_length) source_offset = 0;
        destination += piece;
        if (target.buffer) {
            IBuffer& b = *target.buffer;
            b.used_size =
                static_cast<int32_t>(std::min<int64_t>(b.size, std::max<int64_t>(b.used_size, destination)));
        }
        if (destination == target.size) {
            // The result is the place after the last byte: the target's size when a copy stops at
            // the end, or 0 when a wrapping one ends exactly there.
            if (!wraps) break;
            destination = 0;
        }
    }
    return static_cast<int32_t>(destination);
}

// Source range: a wrapping source runs on past its end; otherwise offset and count are clamped.
void SourceRange(int32_t source_length, int32_t source_offset, int32_t count, bool source_wraps,
                 int64_t* offset, int64_t* length) {
    *length = count < 0 ? source_length : count;
    if (source_wraps) {
        *offset = Modulo(source_offset, source_length);
    } else {
        *offset = std::clamp(source_offset, 0, source_length - 1);
        *length = std::min<int64_t>(*length, source_length - *offset);
    }
}

// Destination for a non-growing copy: the offset, or -1; shortens the count when it does not wrap.
int64_t FixedDestination(int32_t size, int32_t destination_offset, bool wraps, int64_t* count) {
    if (size < 1) return -1;
    if (wraps) return Modulo(destination_offset, size);
    // A negative offset becomes 0 without skipping any source bytes, while one at or past the end
    // is refused.
    const int64_t destination = std::max(0, destination_offset);
    if (destination >= size) return -1;
    *count = std::min<int64_t>(*count, size - destination);
    return destination;
}

}  // namespace

int32_t Buffer_CopyFromMemory(IBuffer* buffer, const void* source, int32_t source_length,
                              int32_t source_offset, int32_t count, int32_t destination_offset, bool grow,
                              bool destination_wraps, bool source_wraps) {
    if (!buffer || !source || source_length < 1) return -1;
    int64_t offset = 0;
    int64_t length = 0;
    SourceRange(source_length, source_offset, count, source_wraps, &offset, &length);
    int64_t destination = 0;
    bool wraps = destination_wraps;
    // Growing applies only if the caller asks for it and the buffer is of the growing kind; the
    // wrap request is then ignored, as room is made for the whole count.
    if (grow && buffer->kind == kBufferKindGrow) {
        wraps = false;
        destination = std::max(0, destination_offset);
        const int64_t end = destination + length;
        if (end > buffer->size) {
            if (end > int64_t{std::numeric_limits<int32_t>::max()} - buffer->alignment) return -1;
            buffer->Resize(static_cast<int32_t>(end));
            if (buffer->size < end) return -1;
        }
        if (length == 0) return static_cast<int32_t>(destination);
    } else {
        destination = FixedDestination(buffer->size, destination_offset, wraps, &length);
        if (destination < 0) return -1;
    }
    // The target is put together only now because Resize may have replaced both data and size.
    return CopyPieces({buffer->data, buffer->size, buffer}, destination, wraps,
                      static_cast<const uint8_t*>(source), source_length, offset, length);
}

int32_t Buffer_CopyMemoryToMemory(void* destination, int32_t destination_size, const void* source,
                                  int32_t source_size, int32_t source_offset, int32_t count,
                                  int32_t destination_offset, bool destination_wraps, bool source_wraps) {
    if (!destination || !source || destination_size < 1 || source_size < 1) return -1;
    int64_t offset = 0;
    int64_t length = 0;
    SourceRange(source_size, source_offset, count, source_wraps, &offset, &length);
    const int64_t start = FixedDestination(destination_size, destination_offset, destination_wraps, &length);
    if (start < 0) return -1;
    // With no buffer in the target, CopyPieces has no used size to raise.
    return CopyPieces({static_cast<uint8_t*>(destination), destination_size, nullptr}, start,
                      destination_wraps, static_cast<const uint8_t*>(source), source_size, offset, length);
}

void IBuffer::Fill(int32_t offset, int32_t count, int32_t type, const RValue& value) {
    if (size <= 0 || !data || type < 1 || type > 13) return;
    uint8_t bytes[8];
    const uint8_t* element = bytes;
    int64_t element_length = Buffer_SizeOf(type);
    if (type == kBufferString || type == kBufferText) {
        const char* text = ValueText(value);
        if (!text) return;
        element = reinterpret_cast<const uint8_t*>(text);
        element_length = static_cast<int64_t>(std::strlen(text)) + (type == kBufferString ? 1 : 0);
    } else {
        EncodeValue(type, value, bytes);
    }
    // An empty text has nothing to repeat.
    if (element_length == 0) return;
    const bool wraps = kind == kBufferKindWrap;
    // The count is in bytes, not elements, and a negative one stands for the whole size.
    int64_t left = count < 0 ? size : count;
    int64_t place = offset;
    if (wraps) {
        place = Modulo(offset, size);
    } else {
        if (offset < 0 || offset >= size) return;
        left = std::min<int64_t>(left, size - int64_t{offset});
    }
    int64_t highest = 0;
    // Writes n bytes (from `source`, or zeros) at the place, folding round in a wrap buffer.
    auto put = [&](const uint8_t* source, int64_t n) {
        for (int64_t done = 0; done < n;) {
            const int64_t piece = std::min(n - done, size - place);
            if (source) {
                std::memcpy(data + place, source + done, static_cast<size_t>(piece));
            } else {
                std::memset(data + place, 0, static_cast<size_t>(piece));
            }
            done += piece;
            place += piece;
            // Noted before the place folds to 0, so that reaching the end counts as using the
            // whole buffer.
            highest = std::max(highest, place);
            if (place == size) place = 0;
        }
    };
    while (left > 0) {
        const int64_t misalignment = place % alignment;
        // Elements start at aligned places only, and gaps as well as a tail too short for an
        // element become zeros. The byte 7 at alignment 4 with a count of 6 gives 7, 0, 0, 0, 7,
        // 0.
        if (misalignment == 0 && element_length <= left) {
            put(element, element_length);
            left -= element_length;
        } else {
            const int64_t gap = std::min(left, alignment - misalignment);
            put(nullptr, gap);
            left -= gap;
        }
    }
    RaiseUsed(highest);
}
