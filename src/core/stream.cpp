/*
 * A byte stream over one memory block, either owned or borrowed as a view. Writes go through
 * WriteBuffer, which calls Reserve when the block is too short or is not the stream's own; typed
 * reads check Readable first and then decode at the position. The size is that of the whole block,
 * not of the bytes written, so after growth it includes unused room and the position marks where
 * the written data ends. ZDecompressStream combines these parts: it inflates a view of its own
 * bytes into a fresh stream and trims that at the end.
 */
#include "core/stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/console.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"

namespace {

// Sizes stay within a signed 32-bit integer, the type in which string and block lengths are
// stored.
constexpr int64_t kMaxStreamSize = std::numeric_limits<int32_t>::max();
constexpr size_t kInflateChunk = 16384;

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

voidpf InflateAlloc(voidpf, uInt items, uInt size) {
    // Multiplied in 64 bits, so that the product of two 32-bit counts cannot wrap.
    const uint64_t bytes = static_cast<uint64_t>(items) * size;
    return MemoryManager::Alloc(static_cast<size_t>(bytes), __FILE__, __LINE__, true);
}

void InflateFree(voidpf, voidpf block) {
    MemoryManager::Free(block);
}

// Inflates all of the view's bytes into `out`; true when the zlib stream ended.
bool Inflate(CStream& view, CStream& out) {
    // Zeroed, because inflateInit reads the input fields and the opaque pointer as well as the two
    // allocators.
    z_stream z{};
    z.zalloc = InflateAlloc;
    z.zfree = InflateFree;
    if (inflateInit(&z) != Z_OK) return false;
    uint8_t chunk[kInflateChunk];
    const uint8_t* input = view.GetData();
    int64_t left = view.GetSize();
    int status = Z_OK;
    bool ok = true;
    while (ok && status != Z_STREAM_END) {
        // Input is handed over in pieces, and only when the last piece is used up. Bytes after the
        // end of the zlib stream are ignored.
        if (z.avail_in == 0 && left > 0) {
            const int64_t n = std::min<int64_t>(left, kInflateChunk);
            z.next_in = const_cast<Bytef*>(input);
            z.avail_in = static_cast<uInt>(n);
            input += n;
            left -= n;
        }
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        // Z_NEED_DICT, Z_DATA_ERROR and Z_MEM_ERROR fail; so does Z_BUF_ERROR, which with room for
        // output means the input ran out.
        if (status != Z_OK && status != Z_STREAM_END) ok = false;
        const int64_t produced = static_cast<int64_t>(sizeof chunk - z.avail_out);
        // A short write means that the output reached the size limit or found no memory.
        if (produced > 0 && out.WriteBuffer(chunk, produced) != produced) ok = false;
        // All input taken and room left over, yet no end: the data was cut short.
        if (status == Z_OK && z.avail_in == 0 && left == 0 && z.avail_out > 0) ok = false;
    }
    inflateEnd(&z);
    return ok;
}

}  // namespace

// A size out of range or a failed allocation gives an empty stream, not an error; callers can tell
// by GetSize.
CStream::CStream(int64_t initial_size) {
    if (initial_size > 0 && initial_size <= kMaxStreamSize) {
        data_ = static_cast<uint8_t*>(
            MemoryManager::Alloc(static_cast<size_t>(initial_size), __FILE__, __LINE__, true));
        if (data_) size_ = initial_size;
    }
}

CStream::~CStream() {
    if (!external_) MemoryManager::Free(data_);
    data_ = nullptr;
    size_ = 0;
}

// The constructor is called with 0 so that no block is allocated that the borrowed pointer would
// replace. The caller deletes the view.
CStream* CStream::MakeView(uint8_t* data, int64_t size) {
    auto* view = new CStream(0);
    view->external_ = true;
    view->data_ = data;
    view->size_ = data ? size : 0;
    return view;
}

// The result is not checked against the block: the position may become negative or lie past the
// end. Reads then yield nothing, and writes refuse a negative position. For a size of 10, origin 2
// with offset -4 gives 6.
int64_t CStream::Seek(int64_t offset, int origin) {
    switch (origin) {
        case 0:
            position_ = offset;
            break;
        case 1:
            position_ += offset;
            break;
        case 2:
            position_ = size_ + offset;
            break;
        default:
            break;
    }
    return position_;
}

// Room for `needed` bytes from the start; a view gets a block of its own first.
bool CStream::Reserve(int64_t needed) {
    if (needed > kMaxStreamSize) return false;
    if (needed <= size_ && !external_) return true;
    // Doubling keeps the number of reallocations low when many small writes follow each other.
    // From 100 bytes, a need of 110 gives 200 and a need of 500 gives 500, with the size limit as
    // the cap.
    const int64_t grown = std::min(std::max(2 * size_, needed), kMaxStreamSize);
    uint8_t* block;
    if (external_) {
        block =
            static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(grown), __FILE__, __LINE__, true));
        if (block && size_ > 0) std::memcpy(block, data_, static_cast<size_t>(size_));
    } else {
        block = static_cast<uint8_t*>(
            MemoryManager::ReAlloc(data_, static_cast<size_t>(grown), __FILE__, __LINE__));
    }
    // The members change only after the allocation succeeded, so a failure leaves the stream as it
    // was.
    if (!block) return false;
    data_ = block;
    size_ = grown;
    external_ = false;
    return true;
}

bool CStream::Readable(int64_t width) const {
    // The width is compared with the bytes left instead of being added to the position, which
    // could overflow after a far seek.
    return position_ >= 0 && position_ < size_ && width <= size_ - position_;
}

int64_t CStream::WriteBuffer(const void* bytes, int64_t n) {
    // A position before the start (after a seek) has nowhere to write.
    if (!bytes || n < 1 || position_ < 0 || n > kMaxStreamSize - position_) return 0;
    const int64_t end = position_ + n;
    // A view is copied before its first write even when the bytes would fit, so the owner's bytes
    // are not modified.
    if ((end > size_ || external_) && !Reserve(std::max(end, size_))) return 0;
    std::memcpy(data_ + position_, bytes, static_cast<size_t>(n));
    position_ = end;
    return n;
}

int64_t CStream::ReadBuffer(void* destination, int64_t n) {
    if (!destination || n < 1 || position_ < 0 || position_ >= size_) return 0;
    const int64_t count = std::min(n, size_ - position_);
    std::memcpy(destination, data_ + position_, static_cast<size_t>(count));
    position_ += count;
    return count;
}

void CStream::WriteInteger(int32_t value) {
    uint8_t bytes[4];
    LE_WriteU32(bytes, static_cast<uint32_t>(value));
    WriteBuffer(bytes, sizeof bytes);
}

// Low word first: the value 1 is stored as a byte 1 followed by seven zero bytes.
void CStream::WriteInteger64(int64_t value) {
    uint8_t bytes[8];
    LE_WriteU32(bytes, static_cast<uint32_t>(static_cast<uint64_t>(value)));
    LE_WriteU32(bytes + 4, static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32));
    WriteBuffer(bytes, sizeof bytes);
}

void CStream::WriteDouble(double value) {
    // The bit pattern is copied, not converted, so every double keeps its exact bits.
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteInteger64(static_cast<int64_t>(bits));
}

int32_t CStream::ReadInteger() {
    if (!Readable(4)) return 0;
    const int32_t value = LE_ReadI32(data_ + position_);
    position_ += 4;
    return value;
}

int64_t CStream::ReadInteger64() {
    if (!Readable(8)) return 0;
    const int64_t value = LE_ReadI64(data_ + position_);
    position_ += 8;
    return value;
}

double CStream::ReadDouble() {
    if (!Readable(8)) return 0.0;
    const double value = LE_ReadF64(data_ + position_);
    position_ += 8;
    return value;
}

void CStream::WriteString(const char* text) {
    // Null and the empty text are stored alike, as length 0, and ReadString returns null for both.
    const size_t length = text ? std::strlen(text) : 0;
    if (length > static_cast<size_t>(kMaxStreamSize)) return;
    WriteInteger(static_cast<int32_t>(length));
    if (length > 0) WriteBuffer(text, static_cast<int64_t>(length));
}

char* CStream::ReadString() {
    if (!Readable(4)) return static_cast<char*>(MemoryManager::Alloc(1, __FILE__, __LINE__, true));
    const int32_t length = ReadInteger();
    if (length == 0) return nullptr;
    // The stored length comes from the data: never copy or allocate more than remains.
    const int64_t left = position_ < size_ ? size_ - position_ : 0;
    // With 7 bytes left, a stored length of 100 copies 7. A negative length becomes 0 and gives an
    // empty text, not null.
    const int64_t count = std::clamp<int64_t>(length, 0, left);
    char* text =
        static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(count) + 1, __FILE__, __LINE__, true));
    // No terminator is written here: the text relies on the extra byte of the block being handed
    // out as zero.
    if (text) ReadBuffer(text, count);
    return text;
}

CStream* CStream::ZDecompressStream() {
    const int32_t length = ReadInteger();
    // ReadInteger answers 0 when fewer than four bytes are left, so a missing length also ends
    // here.
    if (length <= 0 || position_ < 0 || length > size_ - position_) return nullptr;
    // The view points into this stream's block, so this stream must not grow or be freed until the
    // view is deleted.
    CStream* view = MakeView(data_ + position_, length);
    // Advanced before inflating, so the position is past the block even when its data turns out to
    // be bad.
    position_ += length;
    DebugConsole().Output("ZDecompressStream %d\n", length);
    auto* out = new CStream(0);
    const bool ok = Inflate(*view, *out);
    delete view;
    if (!ok) {
        delete out;
        return nullptr;
    }
    // The block grows by doubling; the result ends where the inflated bytes end.
    const int64_t inflated = out->position_;
    // For 20000 bytes written as 16384 and 3616, the block grew to 32768 and is cut to 20000. When
    // nothing was inflated both sides are 0, so no block is resized to 0.
    if (inflated < out->size_) {
        out->data_ = static_cast<uint8_t*>(
            MemoryManager::ReAlloc(out->data_, static_cast<size_t>(inflated), __FILE__, __LINE__));
        out->size_ = out->data_ ? inflated : 0;
    }
    out->position_ = 0;
    DebugConsole().Output("Done ZDecompressStream\n");
    return out;
}

char* CStream::ConvertToString() const {
    // Bytes past the block (after a seek beyond the size) were never written.
    const int64_t count = std::min(position_, size_);
    if (count < 1) return nullptr;
    static const char kDigits[] = "0123456789ABCDEF";
    char* text = static_cast<char*>(
        MemoryManager::Alloc(static_cast<size_t>(2 * count + 1), __FILE__, __LINE__, false));
    if (!text) return nullptr;
    // High half first: the byte 0x2F becomes "2F".
    for (int64_t i = 0; i < count; ++i) {
        text[2 * i] = kDigits[data_[i] >> 4];
        text[2 * i + 1] = kDigits[data_[i] & 15];
    }
    text[2 * count] = '\0';
    return text;
}

void CStream::ConvertFromString(const char* text) {
    if (!text || text[0] == '\0') return;
    int64_t pairs = 0;
    // The terminator is no hexadecimal digit, so the scan stops there and does not look past it.
    // "4A6" gives the single byte 0x4A, as the 6 has no partner.
    while (pairs < kMaxStreamSize && HexDigitValue(text[2 * pairs]) >= 0 &&
           HexDigitValue(text[2 * pairs + 1]) >= 0)
        ++pairs;
    // The old contents go before the new bytes are decoded, so the text must not lie in this
    // stream's own block. A text without a valid first pair still empties the stream.
    if (!external_) MemoryManager::Free(data_);
    data_ = pairs > 0 ? static_cast<uint8_t*>(
                            MemoryManager::Alloc(static_cast<size_t>(pairs), __FILE__, __LINE__, false))
                      : nullptr;
    external_ = false;
    size_ = data_ ? pairs : 0;
    position_ = 0;
    for (int64_t i = 0; i < size_; ++i)
        data_[i] = static_cast<uint8_t>(HexDigitValue(text[2 * i]) * 16 + HexDigitValue(text[2 * i + 1]));
}
