// The buffer operations over whole ranges: files, Base64, digests, copies, surface pixels and zlib
// streams.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/base64.h"
#include "core/buffer.h"
#include "core/console.h"
#include "core/crc32.h"
#include "core/hooks.h"
#include "core/md5.h"
#include "core/memory_manager.h"
#include "core/save_area.h"
#include "core/sha1.h"

namespace {

// Lengths from files and decoders arrive as size_t but buffer offsets and sizes are int32_t, so
// anything above this bound is refused before it is narrowed.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Upper bound in bytes for one Decompress result, 268435456 until Buffer_SetDecompressLimit
// changes it.
int32_t g_DecompressLimit = 256 * 1024 * 1024;

// A range of the used part: the offset clamped into it, a negative count meaning all of it.
void UsedRange(const IBuffer& buffer, int32_t offset, int32_t count, int32_t* start, int32_t* length) {
    *start = 0;
    *length = 0;
    // Leaves with length 0 for an empty buffer; otherwise the clamp below would get an upper bound
    // of -1 under its lower bound of 0, which std::clamp does not allow. With 10 bytes used,
    // offset 8 and count 5 give start 8 and length 2.
    if (buffer.used_size <= 0) return;
    *start = std::clamp(offset, 0, buffer.used_size - 1);
    *length = std::min(count < 0 ? buffer.used_size : count, buffer.used_size - *start);
}

// Calls visit(bytes, length) for each contiguous piece of a digest range over the whole size.
template <typename Visit>
void ForEachPiece(const IBuffer& buffer, int32_t offset, int32_t count, Visit visit) {
    // 64-bit, so the sums and the remainder below cannot overflow for any int32_t offset or count.
    const int64_t size = buffer.size;
    if (size <= 0 || !buffer.data) return;
    int64_t left = count < 0 ? size : count;
    int64_t place = 0;
    if (buffer.kind == kBufferKindWrap) {
        // The second remainder brings negative offsets back into the buffer: with size 10, offset
        // -3 gives (-3 + 10) % 10 = 7. A count of 5 from there visits bytes 7 to 9, then 0 and 1.
        place = ((offset % size) + size) % size;
    } else {
        place = std::clamp<int64_t>(offset, 0, size - 1);
        // Only a wrap buffer may run past its end. Cutting the count here makes the loop below
        // visit one piece for the other kinds.
        left = std::min(left, size - place);
    }
    // A wrap count larger than the size goes round again, so the same bytes are visited more than
    // once.
    while (left > 0) {
        const int64_t piece = std::min(left, size - place);
        visit(buffer.data + place, static_cast<int32_t>(piece));
        left -= piece;
        place = 0;
    }
}

void AssignHex(RValue* out, const uint8_t* bytes, int count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Room for the 40 digits of a 20-byte digest and the terminator; a larger count would overrun
    // it.
    char text[41];
    for (int i = 0; i < count; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    text[2 * count] = 0;
    RValue_AssignString(out, text);
}

// The whole file from the save area, else the bundle; null when it is in neither.
char* ReadGameFile(const char* name, size_t* length) {
    // The save area is asked first, so a saved file hides a bundled one of the same name. The
    // caller frees the block through MemoryManager.
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, length);
    if (LoadSave_BundleFileExists(name)) return LoadSave_ReadBundleFile(name, length);
    return nullptr;
}

void InflateFailed(int code, const char* message) {
    DebugConsole().Output("inflate failed with error:%d %s\n", code, message ? message : "");
}

}  // namespace

void Buffer_SetDecompressLimit(int32_t bytes) {
    // At least 1, because Decompress uses the limit as a block size and needs a positive one.
    g_DecompressLimit = std::max(bytes, 1);
}

int32_t Buffer_GetDecompressLimit() {
    return g_DecompressLimit;
}

bool IBuffer::Load(const char* name, int32_t source_offset, int32_t count, int32_t destination_offset) {
    // Web addresses are not loaded here. The prefixes are compared case by case, in lower case
    // only.
    if (!name || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0)
        return false;
    size_t length = 0;
    char* bytes = ReadGameFile(name, &length);
    if (!bytes) return false;
    if (length > static_cast<size_t>(kInt32Max)) {
        MemoryManager::Free(bytes);
        return false;
    }
    // The whole file is the source, and source_offset and count choose the part of it to take.
    // This buffer's own kind decides whether the destination grows or wraps; the final false says
    // that the source does not wrap.
    Buffer_CopyFromMemory(this, bytes, static_cast<int32_t>(length), source_offset, count, destination_offset,
                          kind == kBufferKindGrow, kind == kBufferKindWrap, false);
    MemoryManager::Free(bytes);
    // True means the file was read. It does not say how many of its bytes found room in the
    // buffer.
    return true;
}

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t count) {
    int32_t start = 0;
    int32_t length = 0;
    UsedRange(*this, offset, count, &start, &length);
    // Four characters for each started group of three bytes, plus the terminator: 5 bytes give 4 *
    // (7 / 3) + 1 = 9. An empty range still gets one byte.
    const size_t text_length = 4 * ((static_cast<size_t>(length) + 2) / 3) + 1;
    auto* text = static_cast<char*>(MemoryManager::Alloc(text_length, __FILE__, __LINE__, false));
    if (!text) return;
    Base64_Encode(length > 0 ? data + start : nullptr, static_cast<size_t>(length), text);
    RValue_AssignString(out, text);
    MemoryManager::Free(text);
}

bool IBuffer::Base64Decode(const char* text, int32_t destination_offset, int32_t count) {
    if (!text) return false;
    // This sizes the block before decoding; the number of bytes really produced comes from
    // Base64_Decode below and may be smaller.
    const size_t room = Base64_DecodedLength(text);
    if (room == 0 || room > static_cast<size_t>(kInt32Max)) return false;
    auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(room, __FILE__, __LINE__, false));
    if (!bytes) return false;
    const size_t decoded = Base64_Decode(text, room, bytes, false);
    if (decoded > 0) {
        // Copies by the decoded count, not by room, so bytes of the block that were not written
        // never reach the buffer.
        Buffer_CopyFromMemory(this, bytes, static_cast<int32_t>(decoded), 0, count, destination_offset,
                              kind == kBufferKindGrow, kind == kBufferKindWrap, false);
    }
    MemoryManager::Free(bytes);
    return decoded > 0;
}

void IBuffer::MD5(RValue* out, int32_t offset, int32_t count) {
    // An empty buffer leaves out as it was, whereas SHA1 and CRC32 still assign a result computed
    // over no bytes.
    if (size <= 0) return;
    MD5Context context;
    MD5Init(context);
    // The context carries over from piece to piece, so a wrapped range hashes as if its bytes lay
    // in one run.
    ForEachPiece(*this, offset, count, [&](const uint8_t* bytes, int32_t length) {
        MD5Update(context, bytes, static_cast<uint32_t>(length));
    });
    MD5Final(context);
    AssignHex(out, context.digest, 16);
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t count) {
    SHA1Context context;
    SHA1Reset(context);
    ForEachPiece(*this, offset, count,
                 [&](const uint8_t* bytes, int32_t length) { SHA1Input(context, bytes, length); });
    SHA1Result(context);
    uint8_t digest[20];
    for (int word = 0; word < 5; ++word) {
        // Writes each hash word most significant byte first, whatever the byte order of the
        // machine: 0x67452301 becomes 67 45 23 01.
        for (int i = 0; i < 4; ++i)
            digest[4 * word + i] = static_cast<uint8_t>(context.hash[word] >> (24 - 8 * i));
    }
    AssignHex(out, digest, 20);
}

void IBuffer::CRC32(RValue* out, int32_t offset, int32_t count) {
    // The running value starts with all bits set and is stored without a final inversion here, so
    // an empty buffer gives 4294967295.
    uint32_t crc = 0xFFFFFFFFu;
    ForEachPiece(*this, offset, count,
                 [&](const uint8_t* bytes, int32_t length) { crc = CRC32_Continue(crc, bytes, length); });
    // The old value is released first because the assignment below overwrites it. A double holds
    // each 32-bit number exactly.
    RValue_Free(out);
    *out = RValue_Real(crc);
}

void IBuffer::Copy(int32_t source_offset, int32_t count, IBuffer* destination, int32_t destination_offset) {
    if (!destination || !data) return;
    // The source range is taken from the full size, not from the used part as in Compress. Growing
    // and wrapping on the write side follow the destination's kind, wrapping on the read side this
    // buffer's.
    Buffer_CopyFromMemory(destination, data, size, source_offset, count, destination_offset,
                          destination->kind == kBufferKindGrow, destination->kind == kBufferKindWrap,
                          kind == kBufferKindWrap);
}

uint8_t* IBuffer::Compress(int32_t offset, int32_t count, int32_t* out_length) {
    int32_t start = 0;
    int32_t length = 0;
    UsedRange(*this, offset, count, &start, &length);
    // Null stands for an empty range as well as for failure, and out_length is written only on
    // success.
    if (length <= 0) return nullptr;
    // zlib's own bound covers the small inputs that length + 1% + 12 does not.
    const uLong capacity =
        std::max<uLong>(compressBound(static_cast<uLong>(length)), uLong(length) + uLong(length) / 100 + 12);
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
    if (!block) return nullptr;
    // compress2 reads this as the room available and replaces it with the compressed size.
    uLongf produced = capacity;
    if (compress2(block, &produced, data + start, static_cast<uLong>(length), Z_DEFAULT_COMPRESSION) !=
            Z_OK ||
        produced > static_cast<uLongf>(kInt32Max)) {
        MemoryManager::Free(block);
        return nullptr;
    }
    // Gives back the unused tail. When the smaller block cannot be had, the full-size one is kept,
    // so this step cannot fail the call.
    if (void* trimmed = MemoryManager::ReAlloc(block, produced, __FILE__, __LINE__))
        block = static_cast<uint8_t*>(trimmed);
    *out_length = static_cast<int32_t>(produced);
    // The caller owns the block and frees it through MemoryManager.
    return block;
}

uint8_t* IBuffer::Decompress(int32_t* out_length) {
    *out_length = 0;
    if (!data || used_size <= 0) return nullptr;
    // Zeroed members make zlib use its own allocator, and inflateInit reads them, so they must be
    // set before it.
    z_stream stream{};
    const int init = inflateInit(&stream);
    if (init != Z_OK) {
        DebugConsole().Output("inflateInit failed with error:%d\n", init);
        return nullptr;
    }
    // 64-bit, so that four times the input and twice the capacity cannot overflow below. An input
    // of 1000 bytes starts with 8192 bytes of room, one of 10000 with 40000, unless the limit is
    // lower.
    const int64_t limit = g_DecompressLimit;
    // Room for four times the input covers most streams in one block; pages never written cost
    // nothing, while each growth copies everything inflated so far.
    int64_t capacity = std::min<int64_t>(std::max<int64_t>(4 * int64_t{used_size}, 8192), limit);
    auto* block =
        static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, false));
    if (!block) {
        inflateEnd(&stream);
        return nullptr;
    }
    stream.next_in = data;
    stream.avail_in = static_cast<uInt>(used_size);
    int64_t total = 0;
    for (;;) {
        // Set anew in each round because ReAlloc may have moved the block. The input side is left
        // alone, so inflate goes on where it stopped.
        stream.next_out = block + total;
        stream.avail_out = static_cast<uInt>(capacity - total);
        int result = inflate(&stream, Z_NO_FLUSH);
        total = capacity - stream.avail_out;
        // All input taken, room left and no stream end: the input ended before the stream did.
        if (result == Z_OK && stream.avail_out > 0) result = Z_BUF_ERROR;
        if (result == Z_STREAM_END) break;
        // A full block is no error, even when zlib reports Z_BUF_ERROR for it. If the input was in
        // fact cut short, the next round has room left and fails then.
        const bool full = stream.avail_out == 0 && (result == Z_OK || result == Z_BUF_ERROR);
        if (!full) {
            InflateFailed(result, stream.msg);
            inflateEnd(&stream);
            MemoryManager::Free(block);
            return nullptr;
        }
        if (capacity >= limit) {
            // At the limit: the stream may still end without another output byte.
            uint8_t spare = 0;
            // One spare byte lets zlib read the stream's trailer after the last output byte. A
            // stream of exactly the limit ends with the spare unused and is accepted; one byte
            // more fills it and is refused.
            stream.next_out = &spare;
            stream.avail_out = 1;
            const int last = inflate(&stream, Z_NO_FLUSH);
            if (last == Z_STREAM_END && stream.avail_out == 1) break;
            DebugConsole().Output("inflate failed with error:%d output larger than %d bytes\n", Z_BUF_ERROR,
                                  g_DecompressLimit);
            inflateEnd(&stream);
            MemoryManager::Free(block);
            return nullptr;
        }
        // Doubling keeps the number of copies low, and the limit caps the last step: under a limit
        // of 20000, 8192 grows to 16384 and then to 20000.
        const int64_t grown = std::min(2 * capacity, limit);
        void* larger = MemoryManager::ReAlloc(block, static_cast<size_t>(grown), __FILE__, __LINE__);
        // A failed ReAlloc leaves the old block in place, so it still has to be freed here.
        if (!larger) {
            inflateEnd(&stream);
            MemoryManager::Free(block);
            return nullptr;
        }
        block = static_cast<uint8_t*>(larger);
        capacity = grown;
    }
    inflateEnd(&stream);
    *out_length = static_cast<int32_t>(total);
    // A stream that inflates to nothing returns a block with length 0, so callers tell failure by
    // the null pointer and not by the length. The block is theirs to free.
    return block;
}

namespace {

// The size of a surface that exists and has at least one pixel.
bool SurfaceSize(int32_t surface, int32_t* width, int32_t* height) {
    // The size is asked only of a surface that exists; on false the outputs are not to be used.
    if (!BufferSurface_Exists(surface)) return false;
    *width = BufferSurface_GetWidth(surface);
    *height = BufferSurface_GetHeight(surface);
    return *width > 0 && *height > 0;
}

}  // namespace

void IBuffer::GetSurface(int32_t surface) {
    int32_t width = 0, height = 0;
    // A row is passed to WriteBlock as an int32_t byte count, so four bytes per pixel must fit in
    // one.
    if (!SurfaceSize(surface, &width, &height) || int64_t{width} * 4 > kInt32Max) return;
    uint8_t* pixels = BufferSurface_ReadPixels(surface);
    if (!pixels) return;
    const int32_t row = width * 4;
    // Row by row, so a buffer that cannot hold them all keeps the rows that fit.
    for (int32_t y = 0; y < height; ++y)
        if (WriteBlock(kBufferU8, pixels + static_cast<size_t>(row) * y, row) != 0) break;
    // The pixel block belongs to this function and is freed whether all rows were written or the
    // loop stopped early.
    MemoryManager::Free(pixels);
}

void IBuffer::SetSurface(int32_t surface, int32_t offset) {
    int32_t width = 0, height = 0;
    if (!SurfaceSize(surface, &width, &height) || offset < 0 || offset > size) return;
    // All or nothing, unlike GetSurface, since the hook reads width x height pixels with no length
    // to stop it. Dividing the room by 4 avoids multiplying a large pixel count: a 16 x 16 surface
    // needs 256 pixels, so 1000 bytes (250) are refused and 1024 accepted.
    if (int64_t{width} * height > (int64_t{size} - offset) / 4) return;
    BufferSurface_WritePixels(surface, data + offset);
}
