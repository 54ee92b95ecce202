/*
 * Builds a chunked file in two phases. While chunks are filled, each reference is written as a
 * zero u32 and noted in the chunk's fixup list, and texts and labels are registered with the
 * owning writer. Build then makes the string pool, gives each chunk its base offset, copies the
 * payloads and overwrites the placeholders with file offsets. Nothing is resolved before Build, so
 * chunks may refer to labels that are defined later. Writing the finished bytes to disk is a
 * separate step that knows nothing of chunks.
 */
#include "pack/game_data_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace pack {

void ByteWriter::U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::F32(float v) {
    uint32_t bits;
    // Copies the bit pattern rather than converting the value: 1.0f is 0x3F800000 and is stored as
    // 00 00 80 3F.
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
}

void ByteWriter::F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U64(bits);
}

void ByteWriter::Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

void ByteWriter::Align(size_t alignment) {
    // The outer modulo turns a full step into none: with alignment 4, size 6 gives (4 - 2) % 4 = 2
    // zeros, and size 8 gives 4 % 4 = 0.
    if (alignment > 1) Zeros((alignment - bytes_.size() % alignment) % alignment);
}

void ByteWriter::PatchU32(size_t position, uint32_t v) {
    if (position + 4 > bytes_.size()) throw std::out_of_range("patch past the end of the payload");
    for (int i = 0; i < 4; ++i) bytes_[position + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GameDataWriter::StringIndex(std::string_view text) {
    // A text already pooled keeps its first index, so repeats share one entry; the index is also
    // the text's place in strings_, which Build relies on.
    auto it = string_index_.find(text);
    if (it != string_index_.end()) return static_cast<uint32_t>(it->second);
    string_index_.emplace(std::string(text), strings_.size());
    strings_.emplace_back(text);
    return static_cast<uint32_t>(strings_.size() - 1);
}

void ChunkBuilder::String(std::string_view text) {
    // Pooling the text now is what lets Build look it up without checking for a miss.
    owner_->StringIndex(text);
    fixups_.push_back({Size(), std::string(text), true});
    U32(0);
}

void ChunkBuilder::Ref(const std::string& label) {
    // The label need not exist yet; a missing one is reported by Build.
    fixups_.push_back({Size(), label, false});
    U32(0);
}

void ChunkBuilder::Label(const std::string& label) {
    owner_->DefineLabel(label, this, Size());
}

void GameDataWriter::DefineLabel(const std::string& label, const ChunkBuilder* chunk, size_t position) {
    if (!labels_.emplace(label, LabelSite{chunk, position}).second)
        throw std::runtime_error("label '" + label + "' is defined twice");
}

static void CheckTag(const std::string& tag) {
    bool ok = tag.size() == 4;
    for (char c : tag) ok = ok && c > ' ' && c < 0x7f;
    if (!ok) throw std::runtime_error("chunk tag '" + tag + "' is not four ASCII characters");
}

ChunkBuilder& GameDataWriter::AddChunk(const std::string& tag) {
    CheckTag(tag);
    // Chunks are held by pointer so that the returned reference, and the chunk pointers kept in
    // labels, stay valid as the vector grows.
    chunks_.push_back(std::make_unique<ChunkBuilder>(*this, tag));
    return *chunks_.back();
}

void GameDataWriter::AddRawChunk(const std::string& tag, const std::vector<uint8_t>& payload) {
    ChunkBuilder& chunk = AddChunk(tag);
    // The bytes carry no fixups, so any file offsets inside them are written unchanged wherever
    // the chunk lands.
    chunk.Data() = payload;
}

void GameDataWriter::AddStringChunk() {
    if (string_chunk_) throw std::runtime_error("the string chunk is placed twice");
    string_chunk_ = &AddChunk("STRG");
}

std::vector<uint8_t> GameDataWriter::Build() const {
    // The string chunk's payload depends on every string in use, so it is made here, and its
    // entries' offsets within the payload are known before the layout.
    ByteWriter strings;
    std::vector<size_t> text_position(strings_.size());
    strings.U32(static_cast<uint32_t>(strings_.size()));
    const size_t table = strings.Size();
    strings.Zeros(4 * strings_.size());
    std::vector<size_t> entry_position(strings_.size());
    // An entry is length, text, zero byte and padding. With \"ab\" as the only string, the count
    // is at 0, the table at 4, the entry at 8, the text at 12, and the payload ends at 16.
    for (size_t i = 0; i < strings_.size(); ++i) {
        entry_position[i] = strings.Size();
        strings.U32(static_cast<uint32_t>(strings_[i].size()));
        text_position[i] = strings.Size();
        strings.Bytes(strings_[i]);
        strings.U8(0);
        strings.Align(4);
    }

    // The pool is the placed "STRG" chunk, or (null) one appended last.
    std::vector<const ChunkBuilder*> order;
    for (const auto& c : chunks_) order.push_back(c.get());
    const bool need_pool = !strings_.empty() || string_chunk_;
    // A null pointer stands for the appended pool; it equals pool_chunk, which is null too in that
    // case, so the lookups below need no special case.
    if (need_pool && !string_chunk_) order.push_back(nullptr);
    const ChunkBuilder* pool_chunk = string_chunk_;

    auto payload_of = [&](const ChunkBuilder* c) -> const std::vector<uint8_t>& {
        return c == pool_chunk ? strings.Data() : c->Data();
    };

    // Layout: payload offset of every chunk.
    std::map<const ChunkBuilder*, size_t> base;
    std::map<const ChunkBuilder*, size_t> filler;  // zero bytes of the "DAFL" chunk before it
    size_t offset = 8;
    for (const ChunkBuilder* c : order) {
        if (c && c->align_in_file_ && offset % 4 != 0) {
            // The filler's own 8-byte header keeps the remainder, so only its payload corrects it:
            // at offset 30 it holds 2 bytes, the chunk header starts at 40 and the payload at 48.
            filler[c] = 4 - offset % 4;
            offset += 8 + filler[c];
        }
        base[c] = offset + 8;
        offset += 8 + payload_of(c).size();
    }
    // Checked before anything is narrowed: every offset and length written below is at most this
    // total, so the casts to u32 lose nothing.
    if (offset > UINT32_MAX) throw std::runtime_error("game data larger than 4 GiB");

    // The string table holds the file offset of each entry.
    for (size_t i = 0; i < strings_.size(); ++i)
        strings.PatchU32(table + 4 * i, static_cast<uint32_t>(base[pool_chunk] + entry_position[i]));

    ByteWriter file;
    file.Data().reserve(offset);
    file.Bytes("FORM");
    file.U32(static_cast<uint32_t>(offset - 8));
    for (const ChunkBuilder* c : order) {
        if (auto pad = filler.find(c); pad != filler.end()) {
            file.Bytes("DAFL");
            file.U32(static_cast<uint32_t>(pad->second));
            file.Zeros(pad->second);
        }
        const auto& payload = payload_of(c);
        file.Bytes(c ? c->Tag() : std::string("STRG"));
        file.U32(static_cast<uint32_t>(payload.size()));
        const size_t start = file.Size();
        file.Bytes(payload.data(), payload.size());
        if (!c) continue;
        for (const auto& f : c->fixups_) {
            size_t target;
            if (f.is_string) {
                // String references point at the text itself, past the length field, while the
                // table above points at the entry's start.
                target = base[pool_chunk] + text_position[string_index_.find(f.target)->second];
            } else {
                auto it = labels_.find(f.target);
                if (it == labels_.end())
                    throw std::runtime_error("reference to undefined label '" + f.target + "'");
                target = base.at(it->second.chunk) + it->second.position;
            }
            file.PatchU32(start + f.position, static_cast<uint32_t>(target));
        }
    }
    return file.Data();
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    // The process id keeps two processes writing the same target from sharing a temporary file.
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // One call may write only part of the data, so the loop goes on from `done`; an
        // interrupted call is retried and a zero return counts as failure.
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = "cannot write " + temp + ": " + std::strerror(errno);
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents. The descriptor is closed even when the sync fails.
    const bool synced = fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!synced || !closed) {
        *error = "cannot flush " + temp + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        *error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace pack
