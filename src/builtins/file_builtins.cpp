/*
 * Implements the script functions for binary and text files, directories, searches and file names,
 * and registers them together with the ini, http and json rows. Scripts hold small integer ids
 * that index two global slot tables; an open call fills a slot, later calls look it up and check
 * its state, and a close call empties it. Names are first mapped to a path in the writable save
 * area or the read-only bundle, the save area winning when both have the file. InitFileFunctions
 * must run before scripts do, and File_CloseAll releases the slots at the end.
 */
#include "builtins/file_builtins.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builtins/hooks.h"
#include "builtins/http_builtins.h"
#include "builtins/ini_builtins.h"
#include "builtins/platform_builtins.h"
#include "core/arg_access.h"
#include "core/buffer.h"
#include "core/builtin_table.h"
#include "core/console.h"
#include "core/csv.h"
#include "core/file_support.h"
#include "core/load_save_file.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/save_area.h"
#include "data/json.h"
#include "run/game_commands.h"

// The id a script gets is the index into these tables. Binary and text files are numbered
// separately, so id 1 can name one of each at the same time. Index 0 is never handed out.
OpenBinaryFile g_BinaryFiles[kFileSlotCount];
OpenTextFile g_TextFiles[kFileSlotCount];
FileFindList FileFind_List;

namespace {

void SetReal(RValue& result, double value) {
    // Handlers often store a fallback and then the real answer, so whatever the result already
    // holds is released before it is overwritten.
    RValue_Free(&result);
    result = RValue_Real(value);
}

void SetText(RValue& result, const char* text) {
    // Null becomes the empty string, so callers can pass on a missing text without testing it.
    RValue_AssignString(&result, text ? text : "");
}

void SetText(RValue& result, const std::string& text) {
    RValue_AssignString(&result, text.c_str(), text.size());
}

// The argument's text when it is a string, else null (the name built-ins' "null argument").
const char* TextOrNull(const RValue* args, int index) {
    if (args[index].Kind() != kValueString || !args[index].str) return nullptr;
    return args[index].str->m_text;
}

char* CopyText(const char* text) {
    const size_t length = std::strlen(text);
    // Taken from MemoryManager because slot paths are released with MemoryManager::Free; the extra
    // byte holds the terminator, which the copy below includes.
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// A mapped name with its buffer held by value, so there is nothing to free. The text may be used
// only when ok is true.
struct MappedPath {
    char text[LoadSave_PathBufferSize];
    bool ok;
};

MappedPath SavePath(const char* name) {
    MappedPath path;
    // Success needs both a zero return and a non-empty text; the call runs first, so the text is
    // looked at only after it has been filled.
    path.ok = LoadSave_GetSaveFilePath(path.text, name) == 0 && path.text[0];
    return path;
}

MappedPath BundlePath(const char* name) {
    MappedPath path;
    path.ok = LoadSave_GetBundleFilePath(path.text, name) == 0 && path.text[0];
    return path;
}

// Where a name is opened: the save area when it is there, else the bundle when it is there, else
// the save area (where a new file goes).
MappedPath OpenPath(const char* name) {
    // The bundle is chosen only when the save area lacks the file, so a saved copy hides the
    // bundled one of the same name.
    if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) return BundlePath(name);
    return SavePath(name);
}

// The slot of an id, or null when it is outside 1 .. 31.
template <typename Slot>
Slot* SlotOf(Slot* table, int32_t id) {
    // The range test comes before the address is formed, so ids taken straight from a script, such
    // as 0, -1 or kFileSlotCount, give null instead of reaching outside the table.
    return id >= 1 && id < kFileSlotCount ? &table[id] : nullptr;
}

// Gives null both for an id out of range and for a slot that is not in use; the callers choose the
// error text.
OpenBinaryFile* OpenBinary(const RValue* args) {
    OpenBinaryFile* slot = SlotOf(g_BinaryFiles, Arg_GetInt32(args, 0));
    return slot && slot->used ? slot : nullptr;
}

void CloseBinary(OpenBinaryFile& slot) {
    // The handle is closed before the slot is marked unused, and both pointers are cleared so that
    // a later open or shutdown does not release them twice.
    if (slot.handle) LoadSave_fclose(slot.handle);
    slot.handle = nullptr;
    MemoryManager::Free(slot.path);
    slot.path = nullptr;
    slot.used = false;
}

void CloseText(OpenTextFile& slot) {
    // Closing a slot that is already closed only sets the state again, so file_text_close may be
    // called twice with the same id without an error.
    if (slot.state == kTextFileReading || slot.state == kTextFileWriting) {
        MemoryManager::Free(slot.path);
        slot.path = nullptr;
        if (slot.handle) LoadSave_fclose(slot.handle);
        slot.handle = nullptr;
    }
    slot.state = kTextFileClosed;
}

// The first free text slot, its old path freed; raises when there is none.
int32_t FreeTextSlot() {
    // Returns the lowest free index and does not reserve it: the slot stays closed until the
    // caller stores a state in it. A caller that fails afterwards has nothing to undo.
    for (int32_t i = 1; i < kFileSlotCount; ++i) {
        if (g_TextFiles[i].state != kTextFileClosed) continue;
        MemoryManager::Free(g_TextFiles[i].path);
        g_TextFiles[i].path = nullptr;
        return i;
    }
    Runtime_ErrorText("Cannot open another file (maximum exceeded).");
    return -1;
}

// The state must match exactly, so a file opened for writing is not found by the read functions,
// nor the reverse.
OpenTextFile* TextIn(const RValue* args, int32_t state) {
    OpenTextFile* slot = SlotOf(g_TextFiles, Arg_GetInt32(args, 0));
    return slot && slot->state == state ? slot : nullptr;
}

// Raises the error itself and returns null, so the read handlers only have to stop.
OpenTextFile* ReadingFile(const RValue* args) {
    OpenTextFile* slot = TextIn(args, kTextFileReading);
    if (!slot) Runtime_ErrorText("File is not opened for reading.");
    return slot;
}

OpenTextFile* WritingFile(const RValue* args) {
    OpenTextFile* slot = TextIn(args, kTextFileWriting);
    if (!slot) Runtime_ErrorText("File not opened for writing.");
    return slot;
}

void ReportOpenFailure(const char* name) {
    DebugConsole().Output("ERROR!!! :: Failed to open file: %s\n", name);
}

// Opens a text file in a free slot; -1 (with the console line) when the open fails.
int32_t OpenTextSlot(const char* path, const char* mode, int32_t state) {
    // The slot is found before the file is opened. With a full table, a write call thus neither
    // truncates the file nor leaves an open handle without an owner.
    const int32_t slot = FreeTextSlot();
    if (slot < 0) return -1;
    LoadSaveFile* handle = LoadSave_fopen(path, mode);
    if (!handle) {
        ReportOpenFailure(path);
        return -1;
    }
    // The slot now owns both the copied path and the handle; CloseText releases them.
    g_TextFiles[slot] = {CopyText(path), handle, state};
    return slot;
}

// The bytes from the position of a reading file up to (not including) the first byte of `stops`,
// or the end; the position is not moved.
std::string PeekUntil(const LoadSaveFile* file, const char* stops, bool include_stop) {
    // Reads the file's memory buffer directly. With "ab\ncd" at position 0 and "\n" as stop, the
    // result is "ab", or "ab\n" when the stop is included. The strchr test also matches its own
    // terminator, so a zero byte ends the scan too.
    const IBuffer* buffer = file->buffer;
    const int32_t end = buffer->size;
    int32_t at = std::max(buffer->position, 0);
    const int32_t start = at;
    while (at < end && !std::strchr(stops, buffer->data[at])) ++at;
    if (include_stop && at < end) ++at;
    // At the end of the data start is not below end, and the answer is an empty string. Callers
    // move the position themselves by the length of the returned text.
    return start < end ? std::string(reinterpret_cast<const char*>(buffer->data) + start, at - start)
                       : std::string();
}

// The directory part of a mapped path up to its last separator (excluded), or "" without one.
std::string DirectoryOf(const char* path) {
    const char* last = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    // The later of the two separators counts, so mixed paths work: "a/b\c" gives "a/b".
    if (back > last) last = back;
    return last ? std::string(path, last - path) : std::string();
}

// The directory of a bare name: of its save path when it is in the save area, else of its bundle
// path when it is in the bundle; false when it is in neither.
bool DirectoryOfBareName(const char* name, std::string* out) {
    MappedPath path;
    if (LoadSave_SaveFileExists(name))
        path = SavePath(name);
    else if (LoadSave_BundleFileExists(name))
        path = BundlePath(name);
    else
        return false;
    // The name exists but its path could not be mapped; the output string is left as it was.
    if (!path.ok) return false;
    *out = DirectoryOf(path.text);
    return true;
}

size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

// Takes ownership of the text: the result gets its own copy first, then the source is freed, so
// the caller must not use the pointer again.
void SetOwnedText(RValue& result, char* text) {
    SetText(result, text);
    MemoryManager::Free(text);
}

}  // namespace

void FileFind_AddName(FileFindList* list, const char* name) {
    // Skips the two directory entries that stand for the folder itself and its parent.
    if (!list || !name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
    // A name found more than once is listed once, at the place where it was first added. The scan
    // is linear, so the cost grows with the length of the list.
    if (std::find(list->names.begin(), list->names.end(), name) != list->names.end()) return;
    list->names.emplace_back(name);
}

// Binary files.

void F_FileBinOpen(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    int32_t slot = -1;
    // The loop condition ends the search at the first unused slot, so the lowest free id is given
    // out.
    for (int32_t i = 1; i < kFileSlotCount && slot < 0; ++i)
        if (!g_BinaryFiles[i].used) slot = i;
    if (slot < 0) {
        Runtime_ErrorText("Cannot open another file (maximum exceeded).");
        return;
    }
    OpenBinaryFile& file = g_BinaryFiles[slot];
    // Clears anything an unused slot still holds before its fields are overwritten, since the
    // assignment further down would otherwise lose the pointers.
    if (file.handle) LoadSave_fclose(file.handle);
    file.handle = nullptr;
    MemoryManager::Free(file.path);
    file.path = nullptr;

    const char* name = Arg_GetString(args, 0);
    const int32_t mode = Arg_GetInt32(args, 1);
    const MappedPath path = OpenPath(name);
    LoadSaveFile* handle = nullptr;
    if (path.ok) {
        // Mode 0 only reads, so folders are created just for the other modes.
        if (mode != 0) Path_CreateParentDirectories(path.text);
        handle = LoadSave_fopen(path.text, mode == 0 ? "rb" : mode == 1 ? "wb" : "rw");
    }
    // Covers a name that could not be mapped as well as a failed open. The slot was not marked
    // used, so it stays free and the script gets -1.
    if (!handle) {
        DebugConsole().Output("Error opening binary file %s\n", name);
        return;
    }
    // The path is kept because file_bin_rewrite opens the file again by name.
    file = {CopyText(path.text), mode, handle, true};
    SetReal(result, slot);
}

void F_FileBinRewrite(RValue&, CInstance*, CInstance*, int, RValue* args) {
    OpenBinaryFile* file = OpenBinary(args);
    if (!file) {
        Runtime_ErrorText("Trying to rewrite unopened file.");
        return;
    }
    // Truncation is done by closing the file and reopening it with "wb+", so the old handle must
    // not be used afterwards.
    LoadSave_fclose(file->handle);
    file->handle = LoadSave_fopen(file->path, "wb+");
    LoadSave_fseek(file->handle, 0, 0);
    // From here on the slot counts as write-only: file_bin_read_byte accepts modes 0 and 2 and
    // raises an error for 1.
    file->mode = 1;
}

void F_FileBinClose(RValue&, CInstance*, CInstance*, int, RValue* args) {
    OpenBinaryFile* file = OpenBinary(args);
    if (!file) {
        Runtime_ErrorText("Trying to close unopened file.");
        return;
    }
    CloseBinary(*file);
}

namespace {

// Shared by the position, size, seek and byte functions; after the error they return without
// storing an answer of their own.
OpenBinaryFile* OpenedBinary(const RValue* args) {
    OpenBinaryFile* file = OpenBinary(args);
    if (!file) Runtime_ErrorText("File is not opened.");
    return file;
}

}  // namespace

void F_FileBinPosition(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (OpenBinaryFile* file = OpenedBinary(args)) SetReal(result, LoadSave_ftell(file->handle));
}

void F_FileBinSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    OpenBinaryFile* file = OpenedBinary(args);
    if (!file) return;
    // The size is what the seek to the end (origin 2) returns. The position is remembered first
    // and restored with origin 0, so asking for the size does not disturb a read or write in
    // progress.
    const int32_t position = LoadSave_ftell(file->handle);
    const int32_t size = LoadSave_fseek(file->handle, 0, 2);
    LoadSave_fseek(file->handle, position, 0);
    SetReal(result, size);
}

void F_FileBinSeek(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (OpenBinaryFile* file = OpenedBinary(args)) LoadSave_fseek(file->handle, Arg_GetInt32(args, 1), 0);
}

void F_FileBinReadByte(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    OpenBinaryFile* file = OpenedBinary(args);
    if (!file) return;
    // Gives the script 0 when the read fails; the error below is raised at the end of the file and
    // for a slot in write mode.
    SetReal(result, 0);
    if ((file->mode == 0 || file->mode == 2) && !LoadSave_feof(file->handle)) {
        SetReal(result, LoadSave_fgetc(file->handle));
        return;
    }
    Runtime_ErrorText("Error reading byte.");
}

void F_FileBinWriteByte(RValue&, CInstance*, CInstance*, int, RValue* args) {
    OpenBinaryFile* file = OpenedBinary(args);
    // Writing to a file opened in mode 0 is ignored without an error, unlike reading from one in
    // write mode.
    if (!file || (file->mode != 1 && file->mode != 2)) return;
    // Keeps the low eight bits: 256 is written as 0, 257 as 1 and -1 as 255.
    const uint8_t byte = static_cast<uint8_t>(Arg_GetInt32(args, 1) & 0xFF);
    LoadSave_fwrite(&byte, 1, 1, file->handle);
}

// Text files.

void F_FileTextOpenFromString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    if (args[0].Kind() != kValueString) {
        DebugConsole().Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int32_t slot = FreeTextSlot();
    if (slot < 0) return;
    const char* text = RValue_StringText(&args[0]);
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    // The text is copied into a new buffer, so the file does not depend on the script's string
    // staying alive. The terminator is not copied and so does not become part of the content.
    auto* buffer = new Buffer_Standard(length, kBufferKindGrow, 1);
    if (length > 0) std::memcpy(buffer->data, text, static_cast<size_t>(length));
    buffer->used_size = length;
    // The label is copied to the heap as well, because closing the slot frees its path whatever
    // its source.
    g_TextFiles[slot] = {CopyText("FileFromString"), new LoadSaveFile{buffer, true, nullptr, false},
                         kTextFileReading};
    SetReal(result, slot);
}

void F_FileTextOpenRead(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    const char* name = Arg_GetString(args, 0);
    MappedPath path;
    if (LoadSave_SaveFileExists(name))
        path = SavePath(name);
    else if (LoadSave_BundleFileExists(name))
        path = BundlePath(name);
    else
        path.ok = false;
    if (!path.ok) {
        // FreeTextSlot is called here only for its check: with a full table the script gets the
        // "maximum exceeded" error, and the missing file is reported only when a slot was free.
        if (FreeTextSlot() >= 0) ReportOpenFailure(name);
        return;
    }
    SetReal(result, OpenTextSlot(path.text, "rt", kTextFileReading));
}

void F_FileTextOpenWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    const char* name = Arg_GetString(args, 0);
    // Writing always goes to the save area, even if the bundle has a file of that name; later
    // reads then find the saved one first.
    const MappedPath path = SavePath(name);
    if (!path.ok) {
        ReportOpenFailure(name);
        return;
    }
    Path_CreateParentDirectories(path.text);
    SetReal(result, OpenTextSlot(path.text, "w", kTextFileWriting));
}

void F_FileTextOpenAppend(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    const char* name = Arg_GetString(args, 0);
    const MappedPath path = SavePath(name);
    if (!path.ok) {
        ReportOpenFailure(name);
        return;
    }
    // When the file exists only in the bundle, its bytes are copied to the save area first.
    // Appended text then follows the bundled content, and the bundle itself is not changed.
    if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        size_t size = 0;
        char* bytes = LoadSave_ReadBundleFile(name, &size);
        if (bytes && !LoadSave_WriteFile(path.text, bytes, size))
            DebugConsole().Output("Failed to copy %s to the save area\n", name);
        MemoryManager::Free(bytes);
    }
    Path_CreateParentDirectories(path.text);
    SetReal(result, OpenTextSlot(path.text, "a+", kTextFileWriting));
}

void F_FileTextClose(RValue&, CInstance*, CInstance*, int, RValue* args) {
    OpenTextFile* slot = SlotOf(g_TextFiles, Arg_GetInt32(args, 0));
    if (!slot) {
        Runtime_ErrorText("Trying to close text file that has not been opened.");
        return;
    }
    // The state is not checked, so only an id outside the table raises the error above.
    CloseText(*slot);
}

void F_FileTextReadString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    OpenTextFile* file = ReadingFile(args);
    if (!file) return;
    // Stops before the line ending and leaves it unread. With "one\r\ntwo" the first call gives
    // "one" and moves to position 3; another call there gives "" until file_text_readln moves on
    // to position 5.
    const std::string text = PeekUntil(file->handle, "\r\n", false);
    LoadSave_fseek(file->handle, static_cast<int32_t>(text.size()), 1);
    SetText(result, text);
}

void F_FileTextReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    OpenTextFile* file = ReadingFile(args);
    if (!file) return;
    double value = 0;
    // The value starts at 0, which is the answer when the read does not store a number.
    LoadSave_ReadReal(file->handle, &value);
    SetReal(result, value);
}

void F_FileTextReadln(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    OpenTextFile* file = ReadingFile(args);
    if (!file) return;
    // The newline is part of the returned text and is skipped with it; a last line without a
    // newline is returned as it stands.
    const std::string line = PeekUntil(file->handle, "\n", true);
    LoadSave_fseek(file->handle, static_cast<int32_t>(line.size()), 1);
    SetText(result, line);
}

void F_FileTextEof(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (OpenTextFile* file = ReadingFile(args)) SetReal(result, LoadSave_feof(file->handle) ? 1 : 0);
}

void F_FileTextEoln(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (OpenTextFile* file = ReadingFile(args)) SetReal(result, LoadSave_IsEndOfLine(file->handle) ? 1 : 0);
}

void F_FileTextWriteString(RValue&, CInstance*, CInstance*, int, RValue* args) {
    OpenTextFile* file = WritingFile(args);
    // An undefined value writes nothing, but the slot is still checked first, so a wrong id raises
    // its error in that case too.
    if (file && args[1].Kind() != kValueUndefined) LoadSave_WriteString(file->handle, Arg_GetString(args, 1));
}

void F_FileTextWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args) {
    OpenTextFile* file = WritingFile(args);
    if (!file) return;
    char text[64];
    // "%g" keeps six significant digits: 3.14159265 is written as "3.14159 " and 1234567 as
    // "1.23457e+06 ". The trailing space separates numbers written one after another.
    std::snprintf(text, sizeof text, "%g ", Arg_GetReal(args, 1));
    LoadSave_WriteString(file->handle, text);
}

void F_FileTextWriteln(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The line ending is always two bytes, "\r\n", on each platform. file_text_read_string stops
    // at either of them.
    if (OpenTextFile* file = WritingFile(args)) LoadSave_fwrite("\r\n", 1, 2, file->handle);
}

// Files and directories.

void F_FileExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    SetReal(result, LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name) ? 1 : 0);
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    // Only the save area is touched. A file that exists just in the bundle gives 0, and
    // file_exists keeps reporting it.
    SetReal(result, LoadSave_SaveFileExists(name) && LoadSave_DeleteFile(name) ? 1 : 0);
}

void F_FileRename(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* old_name = Arg_GetString(args, 0);
    // Both names are mapped to the save area, so a bundled file cannot be renamed; the handler
    // then returns without storing an answer.
    if (!LoadSave_SaveFileExists(old_name)) return;
    const MappedPath from = SavePath(old_name);
    const MappedPath to = SavePath(Arg_GetString(args, 1));
    SetReal(result, from.ok && to.ok && std::rename(from.text, to.text) == 0 ? 1 : 0);
}

void F_FileCopy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    const char* source = Arg_GetString(args, 0);
    const char* destination = Arg_GetString(args, 1);
    const MappedPath to = SavePath(destination);
    if (to.ok) Path_CreateParentDirectories(to.text);

    // The source is opened before the destination, because opening the destination for writing
    // truncates it; a missing source must not destroy an existing target.
    FILE* in = nullptr;
    if (LoadSave_SaveFileExists(source)) {
        const MappedPath from = SavePath(source);
        if (from.ok) in = std::fopen(from.text, "rb");
    } else if (LoadSave_BundleFileExists(source)) {
        const MappedPath from = BundlePath(source);
        if (from.ok) in = std::fopen(from.text, "rb");
    }
    size_t whole_size = 0;
    // When no plain file could be opened, the bundle reader loads the whole content into memory.
    // Past the next check exactly one of the two sources is set, and each later exit has to
    // release it.
    char* whole = in ? nullptr : LoadSave_ReadBundleFile(source, &whole_size);
    if (!in && !whole) {
        DebugConsole().Output("Unable to open source file %s\n", source);
        return;
    }
    FILE* out = to.ok ? std::fopen(to.text, "wb") : nullptr;
    if (!out) {
        DebugConsole().Output("Unable to open destination file %s\n", destination);
        if (in) std::fclose(in);
        MemoryManager::Free(whole);
        return;
    }
    char block[4096];
    bool ok = true;
    if (in) {
        size_t n;
        while (ok && (n = std::fread(block, 1, sizeof block, in)) > 0)
            ok = std::fwrite(block, 1, n, out) == n;
        std::fclose(in);
    } else {
        // Writes the loaded content in blocks: 10000 bytes go out as 4096, 4096 and 1808. A short
        // write clears ok and ends the loop.
        for (size_t at = 0; ok && at < whole_size; at += sizeof block) {
            const size_t n = std::min(sizeof block, whole_size - at);
            ok = std::fwrite(whole + at, 1, n, out) == n;
        }
        MemoryManager::Free(whole);
    }
    // Buffered bytes may reach the disk only at fclose, so its result counts as well. It stands
    // first in the expression so that the file is closed even after a failed write.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        DebugConsole().Output("Unable to write destination file %s\n", destination);
        return;
    }
    SetReal(result, 0);
}

void F_DirectoryExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    // Each area is mapped and tested on its own, since a failure to map the name in one must not
    // hide a directory in the other.
    const MappedPath save = SavePath(name);
    const MappedPath bundle = BundlePath(name);
    SetReal(result,
            (save.ok && Path_DirectoryExists(save.text)) || (bundle.ok && Path_DirectoryExists(bundle.text)));
}

void F_DirectoryCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    MappedPath path = SavePath(Arg_GetString(args, 0));
    if (!path.ok) {
        SetReal(result, 0);
        return;
    }
    Path_CreateDirectories(path.text);
    // The answer comes from looking at the directory afterwards, so one that already existed also
    // counts as success.
    SetReal(result, Path_DirectoryExists(path.text) ? 1 : 0);
}

void F_DirectoryDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const MappedPath path = SavePath(Arg_GetString(args, 0));
    // Works on the save path only, so directories of the bundle are left alone; the script gets no
    // answer about success.
    if (path.ok) Platform_RemoveDirectory(path.text);
}

void F_FileAttributes(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0);
}

// Search.

void F_FileFindFirst(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetText(result, "");
    // Drops the previous search first. There is one list for the whole program, so starting a
    // search ends any other that is still being read.
    FileFind_List = FileFindList{};
    const char* mask = Arg_GetString(args, 0);
    // Only the mask is used; the second argument of file_find_first is accepted but has no effect.
    Platform_FindFiles(&FileFind_List, mask, mask);
    if (FileFind_List.names.empty()) return;
    FileFind_List.active = true;
    SetText(result, FileFind_List.names[0]);
}

void F_FileFindNext(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetText(result, "");
    if (!FileFind_List.active) return;
    // The index stops at the number of names, so calls past the end keep giving "". With two
    // names, the first call moves from 0 to 1 and gives the second name, the next moves to 2 and
    // gives "", and further calls stay there.
    if (FileFind_List.index < FileFind_List.names.size()) ++FileFind_List.index;
    if (FileFind_List.index < FileFind_List.names.size())
        SetText(result, FileFind_List.names[FileFind_List.index]);
}

void F_FileFindClose(RValue&, CInstance*, CInstance*, int, RValue*) {
    if (FileFind_List.active) FileFind_List = FileFindList{};
}

// Names.

namespace {

// A copy the path routine made of part of the argument; "" for a null argument.
void SetExtracted(RValue& result, const RValue* args, char* (*extract)(const char* path)) {
    const char* path = TextOrNull(args, 0);
    if (path)
        SetOwnedText(result, extract(path));
    else
        SetText(result, "");
}

// The argument's text, or null after the runtime error naming the built-in.
const char* PathArgument(const RValue* args, const char* message) {
    const char* text = TextOrNull(args, 0);
    if (!text) Runtime_ErrorText(message);
    return text;
}

}  // namespace

void F_FilenameName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetExtracted(result, args, Path_ExtractName);
}

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = PathArgument(args, "null string passed to filename_path");
    if (!text) return;
    const std::string path = text;
    const size_t last = LastSeparator(path);
    if (last != std::string::npos) {
        // The last separator is kept: "a/b/c.txt" gives "a/b/", where filename_dir gives "a/b".
        SetText(result, path.substr(0, last + 1));
        return;
    }
    std::string directory;
    // A bare name is looked up on disk, so the answer depends on where the file is: its mapped
    // directory with "/" added, or "" when neither area has it.
    SetText(result, !path.empty() && DirectoryOfBareName(text, &directory) ? directory + "/" : std::string());
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = PathArgument(args, "null string passed to filename_dir");
    if (!text) return;
    const std::string path = text;
    const size_t last = LastSeparator(path);
    std::string directory;
    if (last != std::string::npos)
        directory = path.substr(0, last);
    else if (path.empty() || !DirectoryOfBareName(text, &directory))
        directory.clear();
    // Drops one separator left at the end, as in "a//b", which is first cut to "a/" and then to
    // "a". A single "/" is kept, since it names the root.
    if (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\')) directory.pop_back();
    SetText(result, directory);
}

void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* path = TextOrNull(args, 0);
    SetText(result, path ? path : "");
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetExtracted(result, args, Path_ExtractExtension);
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = TextOrNull(args, 0);
    if (!text) {
        SetText(result, "");
        return;
    }
    const std::string path = text;
    // An extension that is not a string counts as empty, which strips the old one: "save.dat"
    // becomes "save".
    const std::string extension = TextOrNull(args, 1) ? TextOrNull(args, 1) : "";
    // With a dot in the text, everything from the last one on is replaced: "save.dat" and ".bak"
    // give "save.bak". Without one, a dot is added when the extension lacks it, so "save" and
    // "bak" also give "save.bak".
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos)
        SetText(result, path.substr(0, dot) + extension);
    else if (extension.empty() || extension[0] == '.')
        SetText(result, path + extension);
    else
        SetText(result, path + "." + extension);
}

// Process.

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Builtins_GetParameterCount());
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double index = Arg_GetReal(args, 0);
    const int count = Builtins_GetParameterCount();
    // The range is tested on the double before the cast, because converting an out-of-range value
    // to int is undefined. A NaN fails both comparisons and gives "". Fractions are cut off, so
    // 1.9 reads parameter 1.
    const char* word = index >= 0 && index < count ? Builtins_GetParameter(static_cast<int>(index)) : nullptr;
    SetText(result, word ? word : "");
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    char* value = Platform_GetEnv(Arg_GetString(args, 0));
    SetText(result, value ? value : "");
    // The variable's text is a separate allocation, freed once the result has its own copy.
    MemoryManager::Free(value);
}

// Zip and CSV.

void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, 0);
    // Finds the archive as any opened file, with the save area before the bundle; a name that
    // cannot be mapped leaves 0 as the answer.
    const MappedPath archive = OpenPath(Arg_GetString(args, 0));
    if (!archive.ok) return;
    SetReal(result, Zip_Unzip(archive.text, Arg_GetString(args, 1), 0, 0, nullptr));
}

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, -1);
    if (args[0].Kind() != kValueString) {
        Runtime_ErrorText("load_csv - parameter should be a filename");
        return;
    }
    // The name is passed on unmapped, unlike in the other open functions here.
    SetReal(result, CSV_Load(RValue_StringText(&args[0])));
}

// Registration and shutdown.

namespace {

// Covers index 0 too and releases what an earlier start left behind, so InitFileFunctions can run
// again without losing handles or paths.
void ResetTables() {
    for (OpenBinaryFile& slot : g_BinaryFiles) {
        if (slot.handle) LoadSave_fclose(slot.handle);
        MemoryManager::Free(slot.path);
        slot = {};
    }
    for (OpenTextFile& slot : g_TextFiles) {
        if (slot.handle) LoadSave_fclose(slot.handle);
        MemoryManager::Free(slot.path);
        slot = {};
    }
    FileFind_List = FileFindList{};
}

// Each row gives the script name, the handler and its number of arguments. Handlers here read args
// without checking the count, so the number must match what the handler uses. Registration and
// FileFunctions_Rows both read this table.
constexpr FileFunctionRow kRows[] = {
    {"file_bin_open", F_FileBinOpen, 2},
    {"file_bin_rewrite", F_FileBinRewrite, 1},
    {"file_bin_close", F_FileBinClose, 1},
    {"file_bin_position", F_FileBinPosition, 1},
    {"file_bin_size", F_FileBinSize, 1},
    {"file_bin_seek", F_FileBinSeek, 2},
    {"file_bin_read_byte", F_FileBinReadByte, 1},
    {"file_bin_write_byte", F_FileBinWriteByte, 2},
    {"file_text_open_from_string", F_FileTextOpenFromString, 1},
    {"file_text_open_read", F_FileTextOpenRead, 1},
    {"file_text_open_write", F_FileTextOpenWrite, 1},
    {"file_text_open_append", F_FileTextOpenAppend, 1},
    {"file_text_close", F_FileTextClose, 1},
    {"file_text_read_string", F_FileTextReadString, 1},
    {"file_text_read_real", F_FileTextReadReal, 1},
    {"file_text_readln", F_FileTextReadln, 1},
    {"file_text_eof", F_FileTextEof, 1},
    {"file_text_eoln", F_FileTextEoln, 1},
    {"file_text_write_string", F_FileTextWriteString, 2},
    {"file_text_write_real", F_FileTextWriteReal, 2},
    {"file_text_writeln", F_FileTextWriteln, 1},
    {"file_exists", F_FileExists, 1},
    {"file_delete", F_FileDelete, 1},
    {"file_rename", F_FileRename, 2},
    {"file_copy", F_FileCopy, 2},
    {"directory_exists", F_DirectoryExists, 1},
    {"directory_create", F_DirectoryCreate, 1},
    {"directory_destroy", F_DirectoryDestroy, 1},
    {"file_find_first", F_FileFindFirst, 2},
    {"file_find_next", F_FileFindNext, 0},
    {"file_find_close", F_FileFindClose, 0},
    {"file_attributes", F_FileAttributes, 2},
    {"filename_name", F_FilenameName, 1},
    {"filename_path", F_FilenamePath, 1},
    {"filename_dir", F_FilenameDir, 1},
    {"filename_drive", F_FilenameDrive, 1},
    {"filename_ext", F_FilenameExt, 1},
    {"filename_change_ext", F_FilenameChangeExt, 2},
    {"parameter_count", F_ParameterCount, 0},
    {"parameter_string", F_ParameterString, 1},
    {"environment_get_variable", F_EnvironmentGetVariable, 1},
    {"ini_open_from_string", F_IniOpenFromString, 1},
    {"ini_open", F_IniOpen, 1},
    {"ini_close", F_IniClose, 0},
    {"ini_read_string", F_IniReadString, 3},
    {"ini_read_real", F_IniReadReal, 3},
    {"ini_write_string", F_IniWriteString, 3},
    {"ini_write_real", F_IniWriteReal, 3},
    {"ini_key_exists", F_IniKeyExists, 2},
    {"ini_section_exists", F_IniSectionExists, 1},
    {"ini_key_delete", F_IniKeyDelete, 2},
    {"ini_section_delete", F_IniSectionDelete, 1},
    {"http_post_string", F_HttpPostString, 2},
    {"http_get", F_HttpGet, 1},
    {"http_get_file", F_HttpGetFile, 2},
    {"http_request", F_HttpRequest, 4},
    {"http_get_request_crossorigin", F_HttpGetRequestCrossOrigin, 0},
    {"http_set_request_crossorigin", F_HttpSetRequestCrossOrigin, 1},
    {"json_encode", F_JsonEncode, 1},
    {"json_decode", F_JsonDecode, 1},
    {"json_stringify", F_JsonStringify, 1},
    {"json_parse", F_JsonParse, 1},
    {"zip_unzip", F_ZipUnzip, 2},
    {"load_csv", F_LoadCsv, 1},
};

}  // namespace

void File_CloseAll() {
    // Closing the ini file returns a text that nobody needs at shutdown, so it is freed at once.
    MemoryManager::Free(Ini_Close());
    for (int32_t i = 1; i < kFileSlotCount; ++i) {
        if (g_BinaryFiles[i].used) CloseBinary(g_BinaryFiles[i]);
        // An unused slot can still own a path, so it is freed outside the test above; for a slot
        // just closed the pointer is already null.
        MemoryManager::Free(g_BinaryFiles[i].path);
        g_BinaryFiles[i].path = nullptr;
        CloseText(g_TextFiles[i]);
    }
}

void InitFileFunctions() {
    // The tables are emptied before the functions become known to scripts.
    ResetTables();
    for (const FileFunctionRow& row : kRows) Builtin_Register(row.name, row.handler, row.argumentCount);
}

const FileFunctionRow* FileFunctions_Rows(int* count) {
    *count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
    // The rows are static and stay owned by this table, so the caller must not free them. The
    // count comes from the array's size and follows when a row is added.
    return kRows;
}
