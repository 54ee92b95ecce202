/*
 * Emulates stdio files on a memory buffer. LoadSave_fopen fills the buffer from a stored file or
 * starts it empty, the other calls move its position or its bytes, and LoadSave_fclose is the one
 * place that stores anything. Changes are therefore lost if a writing handle is never closed.
 * Calls given a null handle return a harmless result instead of failing.
 */
#include "core/load_save_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "core/buffer.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/save_area.h"

namespace {

// Longer than any number text a file built-in writes; a longer run of digits is parsed in parts.
constexpr size_t kNumberScratch = 512;

bool HasLetter(const char* mode, char letter) {
    return std::strchr(mode, letter) != nullptr;
}

// The file's bytes in a growing buffer of exactly their size, or null when it is in neither place.
IBuffer* ReadWhole(const char* name, bool text_mode) {
    size_t size = 0;
    char* bytes = LoadSave_ReadBundleFile(name, &size);
    // The save area is asked only when the bundle has no such file, so a bundled file hides a
    // saved one of the same name.
    if (!bytes) bytes = LoadSave_ReadSaveFile(name, &size);
    if (!bytes) return nullptr;
    IBuffer* buffer = nullptr;
    // A buffer holds fewer than 2^31 bytes.
    if (size < static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        buffer = new Buffer_Standard(static_cast<int32_t>(size), kBufferKindGrow, 1);
        if (buffer->size == static_cast<int32_t>(size)) {
            if (size > 0) std::memcpy(buffer->data, bytes, size);
            // The memcpy bypasses the buffer's own write calls, so the used size is set by hand.
            // LoadSave_fclose saves only that many bytes.
            buffer->used_size = buffer->size;
            const auto* b = buffer->data;
            // The mark is skipped, not removed: the text starts at position 3, and a write-back
            // keeps the mark.
            if (text_mode && size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) buffer->position = 3;
        } else {
            delete buffer;
            buffer = nullptr;
        }
    }
    MemoryManager::Free(bytes);
    return buffer;
}

char* CopyName(const char* name) {
    const size_t length = std::strlen(name);
    // The block is asked for zeroed, which supplies the terminator that the memcpy leaves out.
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    if (copy) std::memcpy(copy, name, length);
    return copy;
}

}  // namespace

LoadSaveFile* LoadSave_fopen(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    const bool text_mode = HasLetter(mode, 't');
    const bool append = HasLetter(mode, 'a');
    const bool writes = append || HasLetter(mode, 'w') || HasLetter(mode, '+');
    IBuffer* buffer = nullptr;
    if (HasLetter(mode, 'r') || append) {
        buffer = ReadWhole(name, text_mode);
        // Replaces the position ReadWhole chose, including one just past a byte-order mark.
        if (buffer && append) buffer->position = buffer->size;
    }
    // Reached with "w", which never reads, and with "r+" or "a" when the file was not found; these
    // start empty, while plain "r" fails.
    if (!buffer) {
        if (!writes) return nullptr;
        buffer = new Buffer_Standard(0, kBufferKindGrow, 1);
    }
    auto* file = new LoadSaveFile{buffer, text_mode, nullptr, false};
    if (writes) {
        buffer->used_size = std::max(buffer->used_size, std::min(buffer->position, buffer->size));
        file->name = CopyName(name);
        file->write_back = true;
    }
    return file;
}

bool LoadSave_fclose(LoadSaveFile* file) {
    if (!file) return false;
    bool ok = true;
    // Runs even if nothing was written through the handle, so opening with "w" and closing at once
    // saves zero bytes.
    if (file->write_back && file->name) {
        ok = file->buffer->Save(file->name, 0, file->buffer->used_size);
        if (!ok) DebugConsole().Output("Failed to write file %s\n", file->name);
    }
    MemoryManager::Free(file->name);
    delete file->buffer;
    delete file;
    return ok;
}

int32_t LoadSave_ftell(LoadSaveFile* file) {
    return file ? file->buffer->position : 0;
}

int32_t LoadSave_fseek(LoadSaveFile* file, int32_t offset, int32_t origin) {
    if (!file) return 0;
    if (origin >= 0 && origin <= 2) file->buffer->Seek(origin, offset);
    return file->buffer->position;
}

bool LoadSave_feof(LoadSaveFile* file) {
    // A null handle counts as ended, so a loop that reads until the end stops.
    return !file || file->buffer->position >= file->buffer->size;
}

bool LoadSave_IsEndOfLine(LoadSaveFile* file) {
    uint8_t byte;
    // The end test comes first because it also catches a null handle before the buffer is touched.
    if (LoadSave_feof(file) || !file->buffer->PeekU8(file->buffer->position, &byte)) return true;
    return byte == '\r' || byte == '\n';
}

// 0xFF can also be a real byte of the file; only LoadSave_feof, asked before the read, tells the
// two apart.
uint8_t LoadSave_fgetc(LoadSaveFile* file) {
    if (!file) return 0xFF;
    uint8_t byte;
    if (file->buffer->ReadU8(&byte)) return byte;
    // Past the end the position keeps moving, so the end stays the end.
    file->buffer->Seek(1, 1);
    return 0xFF;
}

int32_t LoadSave_ReadReal(LoadSaveFile* file, double* value) {
    if (value) *value = 0.0;
    if (!file) return 0;
    IBuffer& buffer = *file->buffer;
    uint8_t byte;
    while (buffer.PeekU8(buffer.position, &byte) && std::isspace(byte)) buffer.Seek(1, 1);
    if (buffer.position >= buffer.size) return 0;
    // strtod needs a terminator; the buffer's bytes have none of their own, so parse a copy.
    char scratch[kNumberScratch];
    // Takes at most 511 bytes, leaving one for the terminator.
    const size_t count =
        std::min<size_t>(sizeof scratch - 1, static_cast<size_t>(buffer.size - buffer.position));
    std::memcpy(scratch, buffer.data + buffer.position, count);
    scratch[count] = '\0';
    char* end = scratch;
    const double parsed = std::strtod(scratch, &end);
    const auto used = static_cast<int32_t>(end - scratch);
    // White space skipped above stays skipped even when no number follows.
    if (used == 0) return 0;
    if (value) *value = parsed;
    // For "  12.5abc" the loop has skipped 2 spaces and strtod stops at "a", so this moves on by 4
    // and returns 4; the spaces are not counted.
    buffer.Seek(1, used);
    return used;
}

int32_t LoadSave_fread(void* destination, int32_t size, int32_t count, LoadSaveFile* file) {
    return file ? file->buffer->ReadBytes(destination, size, count) : 0;
}

int32_t LoadSave_fwrite(const void* source, int32_t size, int32_t count, LoadSaveFile* file) {
    return file ? file->buffer->WriteBytes(source, size, count) : 0;
}

int32_t LoadSave_WriteString(LoadSaveFile* file, const char* text) {
    if (!file || !text || text[0] == '\0') return 0;
    std::string out;
    out.reserve(std::strlen(text) + 16);
    for (const char* p = text; *p; ++p) {
        // The test for the first character keeps p[-1] inside the text. "a\nb\r\n" becomes
        // "a\r\nb\r\n", 6 bytes. Only this text is looked at, not what an earlier call wrote.
        if (*p == '\n' && (p == text || p[-1] != '\r')) out.push_back('\r');
        out.push_back(*p);
    }
    // Checked after the conversion, which can double the length, because WriteBytes takes a 32-bit
    // count.
    if (out.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return 0;
    return file->buffer->WriteBytes(out.data(), 1, static_cast<int32_t>(out.size()));
}
