// Writer of game-data files: "FORM", the u32 length of the rest, then chunks of a four-letter
// tag, a u32 payload length and the payload. Strings are u32 file offsets of zero-terminated
// text; they are pooled and laid out in a "STRG" chunk. Offsets between chunks (lists of records,
// image data) are written as references to labels and fixed up when the file is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

// Little-endian byte sink with back-patching.
class ByteWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v);
    void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
    void F32(float v);
    void F64(double v);
    void Bytes(const void* data, size_t size);
    void Bytes(std::string_view text) { Bytes(text.data(), text.size()); }
    void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    // Pads with zero bytes to a multiple of `alignment` (relative to the start of this writer).
    void Align(size_t alignment);

    void PatchU32(size_t position, uint32_t v);
    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Data() const { return bytes_; }
    std::vector<uint8_t>& Data() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

class GameDataWriter;

// One chunk's payload. Besides plain values it takes string and label references, which
// become file offsets when the file is built.
class ChunkBuilder : public ByteWriter {
public:
    ChunkBuilder(GameDataWriter& owner, std::string tag) : owner_(&owner), tag_(std::move(tag)) {}

    const std::string& Tag() const { return tag_; }

    // u32 file offset of the pooled zero-terminated text; an empty optional text writes 0.
    void String(std::string_view text);
    void NullString() { U32(0); }
    // u32 file offset of the label (defined anywhere in the file).
    void Ref(const std::string& label);
    // Marks the current payload position as a label other chunks can refer to.
    void Label(const std::string& label);
    // The payload is to start on a multiple of 4 from the start of the file, so Align(4) inside
    // it aligns from the file start too: the layout puts an ignored "DAFL" filler chunk before
    // it when needed.
    void AlignPayloadInFile() { align_in_file_ = true; }

private:
    friend class GameDataWriter;
    struct Fixup {
        size_t position;
        std::string target;  // label name or string text
        bool is_string;
    };
    GameDataWriter* owner_;
    std::string tag_;
    std::vector<Fixup> fixups_;
    bool align_in_file_ = false;
};

class GameDataWriter {
public:
    GameDataWriter() = default;
    GameDataWriter(const GameDataWriter&) = delete;
    GameDataWriter& operator=(const GameDataWriter&) = delete;

    // Appends a chunk; chunks are laid out in the order they were added. The tag must be four
    // ASCII characters.
    ChunkBuilder& AddChunk(const std::string& tag);
    // Appends a chunk holding the given bytes as they are.
    void AddRawChunk(const std::string& tag, const std::vector<uint8_t>& payload);

    // The index of the text's entry in the string table, pooling it (bytecode's string operands).
    uint32_t StringIndex(std::string_view text);

    // Places the string pool where this is called (as a "STRG" chunk). Without it the pool
    // goes last.
    void AddStringChunk();

    // Lays out the file and resolves every reference. Throws std::runtime_error on a bad tag or
    // an undefined label.
    std::vector<uint8_t> Build() const;

private:
    friend class ChunkBuilder;
    void DefineLabel(const std::string& label, const ChunkBuilder* chunk, size_t position);

    struct LabelSite {
        const ChunkBuilder* chunk;
        size_t position;
    };
    std::vector<std::unique_ptr<ChunkBuilder>> chunks_;
    std::map<std::string, LabelSite> labels_;
    std::vector<std::string> strings_;  // in first-use order
    std::map<std::string, size_t, std::less<>> string_index_;
    const ChunkBuilder* string_chunk_ = nullptr;
};

// Writes bytes to `path` through a temporary file in the same folder, renamed over the target, so
// a failed write never leaves a half-written file. Returns false and sets `error` on failure.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace pack
