// Checked access to the game-data image: the chunk walk and every read of an offset, a length or
// a string that a chunk reader makes. Nothing read from the file is trusted: each read is checked
// against what holds it, and the first failure is kept as "<TAG>: <what> at offset 0x…".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GameDataChunk {
    char tag[5];      // four letters and a terminator
    uint32_t offset;  // file offset of the payload
    uint32_t length;  // payload length
};

class GameDataImage {
public:
    GameDataImage(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

    // "FORM" with a length word that matches the image's size.
    bool IsForm() const;

    // The chunks in file order. False (with `error` set) when a chunk runs past the end.
    bool Chunks(std::vector<GameDataChunk>* chunks, std::string* error) const;

    // The zero-terminated text at a file offset, or null for offset 0, an offset outside the
    // image or text that runs to the end of the image unterminated.
    const char* String(uint32_t offset) const;

private:
    const uint8_t* data_;
    size_t size_;
};

// True when `count` entries of `entry_size` bytes each fit in `bytes`. Every count a reader takes
// from the file passes this (or ChunkReader::Count) before it sizes anything, so a huge count is
// refused instead of allocated.
constexpr bool CountFits(uint64_t count, uint64_t entry_size, uint64_t bytes) {
    return entry_size == 0 || count <= bytes / entry_size;
}

// A cursor over one chunk's payload with checked little-endian reads. After the first failed read
// every later read fails too and yields 0, so a reader can check Ok() once at the end.
class ChunkReader;

// The signed entry count that starts a list chunk (n, then n record offsets), read from the
// reader's position. False with `error` set ("<TAG>: entry count <n> is negative" or "... runs
// past the end of the chunk", at the chunk's offset) when it cannot be read or cannot hold.
bool ReadEntryCount(ChunkReader& r, const GameDataChunk& chunk, int32_t* count, std::string* error);

// A list chunk of u32 values: u32 n, then n values. False with `error` set when the count runs past
// the chunk.
bool ReadU32List(const GameDataImage& image, const GameDataChunk& chunk, std::vector<uint32_t>* list,
                 std::string* error);

// "<TAG>: <what> at offset 0x…" for a file offset inside or after the chunk.
std::string ChunkErrorAt(const GameDataChunk& chunk, uint64_t offset, const char* what);

class ChunkReader {
public:
    ChunkReader(const GameDataImage& image, const GameDataChunk& chunk);

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64();
    float F32();
    // A string offset, checked against the image; `what` names the field in the error.
    const char* String(const char* what);

    // A u32 count of entries of `entry_size` bytes each that follow inside the chunk; 0 with
    // "<what> runs past the end of the chunk" when they cannot fit.
    uint32_t Count(uint32_t entry_size, const char* what);
    // The same check for a count already read (a signed count below 0 never fits).
    bool CheckCount(int64_t count, uint32_t entry_size, const char* what);

    void Skip(uint32_t count);
    // Moves to a payload position (0 is the first payload byte).
    void Seek(uint32_t position);
    uint32_t Position() const { return position_; }
    // The position as an offset from the start of the file.
    uint32_t FileOffset() const { return chunk_.offset + position_; }
    const GameDataChunk& Chunk() const { return chunk_; }
    uint32_t Remaining() const { return ok_ ? chunk_.length - position_ : 0; }

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    // Records a reader's own failure at the current file offset.
    void Fail(const std::string& what);

private:
    bool Take(uint32_t count, const char* what);

    const GameDataImage& image_;
    GameDataChunk chunk_;
    uint32_t position_ = 0;
    bool ok_ = true;
    std::string error_;
};
