/*
 * Walks the chunks of a game-data image and reads single fields out of one chunk with bounds
 * checks. GameDataImage finds the chunks, and a ChunkReader then moves a cursor through the
 * payload of one of them. Its reads go through Take, which tests the range before a byte is
 * touched, and Fail keeps the first error and stops later reads. Strings are the exception to the
 * chunk's bounds: the field lies in the chunk, but its offset refers to the whole image.
 */
#include "core/game_data_reader.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/little_endian.h"

// The sum is made in 64 bits because a length of 0xFFFFFFFF plus 8 would wrap to 7 in 32 bits.
bool GameDataImage::IsForm() const {
    return size_ >= 8 && std::memcmp(data_, "FORM", 4) == 0 &&
           static_cast<uint64_t>(LE_ReadU32(data_ + 4)) + 8 == size_;
}

// Starts behind the 8-byte FORM header and does not test it; that is IsForm's part. After a
// failure the list still holds the chunks found before the bad one.
bool GameDataImage::Chunks(std::vector<GameDataChunk>* chunks, std::string* error) const {
    chunks->clear();
    size_t at = 8;
    while (at < size_) {
        if (size_ - at < 8) {
            char text[96];
            std::snprintf(text, sizeof text, "FORM: chunk header cut short at offset 0x%zx", at);
            *error = text;
            return false;
        }
        GameDataChunk chunk;
        std::memcpy(chunk.tag, data_ + at, 4);
        chunk.tag[4] = '\0';
        chunk.length = LE_ReadU32(data_ + at + 4);
        chunk.offset = static_cast<uint32_t>(at + 8);
        // Subtracting avoids an overflow, and the header test above keeps the result from going
        // below 0. In a 40-byte image with a header at 8, a length of 24 passes and 25 is refused.
        if (chunk.length > size_ - at - 8) {
            char text[128];
            std::snprintf(text, sizeof text, "%s: length %u runs past the end of the file at offset 0x%zx",
                          chunk.tag, chunk.length, at + 4);
            *error = text;
            return false;
        }
        chunks->push_back(chunk);
        // The next header follows the payload with no padding. Even an empty chunk advances by 8,
        // so the loop ends.
        at += 8 + static_cast<size_t>(chunk.length);
    }
    return true;
}

// The result points into the image and is valid only as long as the image's bytes are.
const char* GameDataImage::String(uint32_t offset) const {
    if (offset == 0 || offset >= size_) return nullptr;
    const void* end = std::memchr(data_ + offset, 0, size_ - offset);
    return end ? reinterpret_cast<const char*>(data_ + offset) : nullptr;
}

ChunkReader::ChunkReader(const GameDataImage& image, const GameDataChunk& chunk)
    : image_(image), chunk_(chunk) {}

void ChunkReader::Fail(const std::string& what) {
    if (!ok_) return;
    ok_ = false;
    char text[64];
    std::snprintf(text, sizeof text, " at offset 0x%x", chunk_.offset + position_);
    error_ = std::string(chunk_.tag) + ": " + what + text;
}

// Only checks; the caller moves the position. The subtraction relies on position_ never exceeding
// the chunk's length: at position 8 of 10, a count of 2 passes and 4 fails.
bool ChunkReader::Take(uint32_t count, const char* what) {
    if (!ok_) return false;
    if (count > chunk_.length - position_) {
        Fail(std::string(what) + " past the end of the chunk");
        return false;
    }
    return true;
}

uint8_t ChunkReader::U8() {
    if (!Take(1, "byte")) return 0;
    return image_.Data()[chunk_.offset + position_++];
}

uint16_t ChunkReader::U16() {
    if (!Take(2, "16-bit value")) return 0;
    uint16_t v = LE_ReadU16(image_.Data() + chunk_.offset + position_);
    position_ += 2;
    return v;
}

uint32_t ChunkReader::U32() {
    if (!Take(4, "32-bit value")) return 0;
    uint32_t v = LE_ReadU32(image_.Data() + chunk_.offset + position_);
    position_ += 4;
    return v;
}

uint64_t ChunkReader::U64() {
    if (!Take(8, "64-bit value")) return 0;
    uint64_t v = LE_ReadU64(image_.Data() + chunk_.offset + position_);
    position_ += 8;
    return v;
}

float ChunkReader::F32() {
    uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

const char* ChunkReader::String(const char* what) {
    const uint32_t at = position_;
    uint32_t offset = U32();
    // Offset 0 gives null without an error, so a caller tells it from a bad string by Ok().
    if (!ok_ || offset == 0) return nullptr;
    const char* text = image_.String(offset);
    if (!text) {
        // Moves back so that the error names the offset of the field, not of the bytes behind it.
        position_ = at;
        char detail[64];
        std::snprintf(detail, sizeof detail, " (string offset 0x%x is not a string of the file)", offset);
        Fail(std::string(what) + detail);
    }
    return text;
}

uint32_t ChunkReader::Count(uint32_t entry_size, const char* what) {
    const uint32_t at = position_;
    const uint32_t count = U32();
    if (!ok_) return 0;
    const uint32_t after = position_;
    position_ = at;
    if (!CheckCount(count, entry_size, what)) return 0;
    position_ = after;
    return count;
}

// The 64-bit parameter holds unsigned counts and negative signed ones alike; the sign is tested
// before the cast would turn -1 into a huge count. With 10 bytes remaining and 4-byte entries, 2
// fit and 3 are refused.
bool ChunkReader::CheckCount(int64_t count, uint32_t entry_size, const char* what) {
    if (!ok_) return false;
    if (count >= 0 && CountFits(static_cast<uint64_t>(count), entry_size, Remaining())) return true;
    Fail(std::string(what) + (count < 0 ? " is negative" : " runs past the end of the chunk"));
    return false;
}

void ChunkReader::Skip(uint32_t count) {
    if (Take(count, "field")) position_ += count;
}

void ChunkReader::Seek(uint32_t position) {
    if (!ok_) return;
    // The position just behind the last byte is allowed; nothing remains there, so the next read
    // fails.
    if (position > chunk_.length) {
        Fail("position past the end of the chunk");
        return;
    }
    position_ = position;
}

bool ReadEntryCount(ChunkReader& r, const GameDataChunk& chunk, int32_t* count, std::string* error) {
    *count = r.I32();
    if (!r.Ok()) {
        *error = r.Error();
        return false;
    }
    // The count word is already consumed: a 12-byte payload read from its start leaves 8 bytes,
    // enough for 2 offsets but not 3. A refusal here leaves the reader's Ok() true, so callers
    // must go by the return value.
    if (*count >= 0 && CountFits(static_cast<uint64_t>(*count), 4, r.Remaining())) return true;
    char text[120];
    std::snprintf(text, sizeof text, "%.4s: entry count %" PRId32 " %s at offset 0x%" PRIx32, chunk.tag,
                  *count, *count < 0 ? "is negative" : "runs past the end of the chunk", chunk.offset);
    *error = text;
    return false;
}

bool ReadU32List(const GameDataImage& image, const GameDataChunk& chunk, std::vector<uint32_t>* list,
                 std::string* error) {
    ChunkReader r(image, chunk);
    const uint32_t count = r.Count(4, "count");
    // Collected apart, so the caller's list stays unchanged on failure.
    std::vector<uint32_t> entries;
    for (uint32_t i = 0; r.Ok() && i < count; ++i) entries.push_back(r.U32());
    if (!r.Ok()) {
        *error = r.Error();
        return false;
    }
    *list = std::move(entries);
    return true;
}

std::string ChunkErrorAt(const GameDataChunk& chunk, uint64_t offset, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "%.4s: %s at offset 0x%llx", chunk.tag, what,
                  static_cast<unsigned long long>(offset));
    return text;
}
