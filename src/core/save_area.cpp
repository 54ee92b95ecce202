/*
 * Turns the names a game uses into real paths under two roots, the save area and the bundle, and
 * reads, writes, tests and deletes whole files there. A function that takes a game name first has
 * it mapped into a stack buffer and goes on only when the mapping succeeds; reads then end in
 * LoadSave_ReadFileLimited and writes in ReplaceFile. Lookups that know both roots try the save
 * area first. The mapping depends on shared state: the display name, the save prefix kept from it,
 * UnrestrictedFileAccess and the writable list. Nothing here locks that state.
 */
#include "core/save_area.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/file_support.h"
#include "core/memory_manager.h"

bool UnrestrictedFileAccess = false;
PathListEntry* g_ReadablePaths = nullptr;
PathListEntry* g_WritablePaths = nullptr;

namespace {

struct SaveAreaState {
    std::string display_name;
    std::string save_prefix;  // empty until it could be built
};

// A function-local static is built at the first call, so this also works from code that runs
// before main.
SaveAreaState& State() {
    static SaveAreaState state;
    return state;
}

// An empty prefix matches every text, which is why LoadSave_IsInSaveArea tests for a non-empty
// save prefix first.
bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// True when some component between separators is "..".
bool HasParentComponent(const char* name) {
    // `start` marks the current component. In "a/../b" the second slash finds start at index 2 and
    // p at 4, so the two dots between them count; "a..b" and "..." do not. Backslashes separate
    // too, because Compose later turns them into '/'.
    const char* start = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - start == 2 && start[0] == '.' && start[1] == '.') return true;
            if (*p == '\0') return false;
            start = p + 1;
        }
    }
}

// Builds root + rest into out (rest lower-cased when asked), then turns every backslash into '/'.
// -1 with an empty result when it does not fit.
int Compose(char* out, const char* root, const char* rest, bool lower) {
    const size_t root_length = std::strlen(root);
    const size_t rest_length = std::strlen(rest);
    // The >= keeps room for the closing zero: 2047 characters fit in the 2048-byte buffer, 2048
    // are refused.
    if (root_length + rest_length >= LoadSave_PathBufferSize) {
        out[0] = '\0';
        return -1;
    }
    std::memcpy(out, root, root_length);
    char* tail = out + root_length;
    // Only A-Z change and no byte of a multi-byte sequence is ASCII, so lower-casing byte by byte
    // gives the code-point result without decoding (and leaves malformed bytes as they are).
    for (size_t i = 0; i < rest_length; ++i) {
        const char c = rest[i];
        tail[i] = lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    tail[rest_length] = '\0';
    // Runs over the root as well as the rest, so no backslash is left anywhere in the result.
    for (char* p = out; *p; ++p)
        if (*p == '\\') *p = '/';
    return 0;
}

// Gives the failure result the mappers share, so that a caller who looks at `out` finds an empty
// text and not stale bytes.
int Refuse(char* out) {
    out[0] = '\0';
    return -1;
}

// Equal code points are equal byte sequences, so comparing the entry's bytes is the code-point
// prefix test.
bool PrefixMatches(const char* entry, const char* path) {
    return StartsWith(path, entry);
}

// The directory part of a real path, for syncing it after a rename.
std::string DirectoryOf(const std::string& path) {
    // "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".", so the result can be opened in
    // each case.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// write may take fewer bytes than asked, so the loop moves on by what was taken. An interrupted
// call is repeated; a return of 0 counts as failure, otherwise the loop could spin forever.
bool WriteAll(int fd, const unsigned char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Writes to a new file beside the target, syncs it and renames it over the target.
bool ReplaceFile(const std::string& path, const void* data, size_t length) {
    // The process id keeps two running games apart and the counter keeps calls within one process
    // apart.
    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".~" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        // O_EXCL makes open fail when the name is already taken, so a leftover temporary file is
        // not overwritten. That failure moves on to the next counter value, up to 100 tries; any
        // other error ends the save.
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // A replaced file keeps its permissions.
    struct stat old_info;
    // The mask keeps the permission bits and drops the file type. With no old file, the new one
    // has 0666 less the process umask.
    if (stat(path.c_str(), &old_info) == 0 && S_ISREG(old_info.st_mode)) fchmod(fd, old_info.st_mode & 07777);

    // The data must reach the disk before the rename. In the other order a crash could leave the
    // final name on a file whose contents were not yet stored.
    bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), length) && fsync(fd) == 0;
    // close can report a late write error, so its result counts too, and it runs even when writing
    // has failed, so the descriptor is not leaked.
    if (close(fd) != 0) ok = false;
    if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        // The target has not been touched at this point, since the rename is the one step that
        // changes it; only the temporary file needs removing.
        unlink(temp.c_str());
        return false;
    }
    // Syncing the directory makes the rename itself last through a crash. The new file is already
    // in place, so a failure here does not change the result.
    const int directory = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return true;
}

}  // namespace

void Game_SetDisplayName(const char* name) {
    SaveAreaState& state = State();
    state.display_name = name ? name : "";
    // Emptying the kept prefix makes the next Platform_GetSavePrePend build a new one. Pointers
    // that it or Game_GetDisplayName returned earlier must not be used after this call.
    state.save_prefix.clear();
}

const char* Game_GetDisplayName() {
    return State().display_name.c_str();
}

const char* Platform_GetBundlePrefix() {
    return "assets/";
}

const char* Platform_GetSavePrePend() {
    SaveAreaState& state = State();
    if (!state.save_prefix.empty()) return state.save_prefix.c_str();
    const char* home = std::getenv("HOME");
    if (!home || state.display_name.empty()) return "";
    // With HOME "/home/u" and display name "Foo" this gives "/home/u/.config/Foo//".
    state.save_prefix = std::string(home) + "/.config/" + state.display_name + "//";
    // The directories are created from a copy, so the kept prefix stays as built whatever the
    // callee does to its buffer.
    std::string directory = state.save_prefix;
    Path_CreateDirectories(directory.data());
    DebugConsole().Output("SavePrePend %s \n", state.save_prefix.c_str());
    return state.save_prefix.c_str();
}

void LoadSave_PathListAdd(PathListEntry** list, const char* path, bool prefix) {
    if (!list || !path) return;
    const size_t length = std::strlen(path);
    auto* entry =
        static_cast<PathListEntry*>(MemoryManager::Alloc(sizeof(PathListEntry), __FILE__, __LINE__, true));
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    // When either block is missing both are given back and the list stays as it was, so no
    // half-built entry is ever linked.
    if (!entry || !copy) {
        MemoryManager::Free(entry);
        MemoryManager::Free(copy);
        return;
    }
    // Copies the text without its closing zero; that zero is the last byte of the block, which was
    // asked for cleared.
    std::memcpy(copy, path, length);
    entry->next = *list;
    entry->path = copy;
    entry->prefix = prefix;
    *list = entry;
}

bool LoadSave_PathListMatch(const PathListEntry* list, const char* path) {
    if (!path) return false;
    for (const PathListEntry* entry = list; entry; entry = entry->next) {
        // Both tests compare raw bytes: case counts, and "a//b" does not equal "a/b". A prefix
        // entry need not end at a separator, so "/data/a" also matches "/data/ab".
        if (entry->prefix ? PrefixMatches(entry->path, path) : std::strcmp(entry->path, path) == 0)
            return true;
    }
    return false;
}

bool LoadSave_PathListMatchPrefix(const PathListEntry* list, const char* path) {
    if (!path) return false;
    for (const PathListEntry* entry = list; entry; entry = entry->next) {
        if (entry->prefix && PrefixMatches(entry->path, path)) return true;
    }
    return false;
}

// The order of the tests decides the result. A name under "assets/" or the save prefix is mapped
// and lower-cased before UnrestrictedFileAccess or the writable list is looked at; those two
// matter only for names under neither root.
int LoadSave_GetSaveFilePath(char* out, const char* name) {
    if (!out) return -1;
    if (!name) return Refuse(out);
    const char* bundle = Platform_GetBundlePrefix();
    const char* prefix = Platform_GetSavePrePend();
    const char* rest;
    if (StartsWith(name, bundle)) {
        rest = name + std::strlen(bundle);
    } else if (StartsWith(name, prefix)) {
        rest = name + std::strlen(prefix);
    } else if (UnrestrictedFileAccess || LoadSave_PathListMatch(g_WritablePaths, name)) {
        // With an empty root and no lower-casing the name keeps its letters and its ".."
        // components; only backslashes change.
        return Compose(out, "", name, false);
    } else {
        rest = name;
    }
    // The save area is the only place a game may write: no climbing out of it.
    if (HasParentComponent(rest)) return Refuse(out);
    // With prefix "/home/u/.config/Foo//", the name "assets/Save/Slot1.INI" becomes
    // "/home/u/.config/Foo//save/slot1.ini". The prefix keeps its capitals, since HOME and the
    // display name may contain some.
    return Compose(out, prefix, rest, true);
}

// Judges the text of the path alone. Symlinks are not followed here; ResolveInside and
// ResolvesInside do that.
bool LoadSave_IsInSaveArea(const char* path) {
    const char* prefix = Platform_GetSavePrePend();
    return path && prefix[0] && StartsWith(path, prefix) && !HasParentComponent(path);
}

int LoadSave_GetBundleFilePath(char* out, const char* name) {
    if (!out) return -1;
    if (!name) return Refuse(out);
    const char* bundle = Platform_GetBundlePrefix();
    // There is no branch for unchanged names: UnrestrictedFileAccess and the path lists have no
    // effect on bundle names. Both "Rooms.JSON" and "assets/Rooms.JSON" give "assets/rooms.json",
    // a path relative to the working directory.
    const char* rest = StartsWith(name, bundle) ? name + std::strlen(bundle) : name;
    if (HasParentComponent(rest)) return Refuse(out);
    return Compose(out, bundle, rest, true);
}

char* LoadSave_ReadFileLimited(const char* path, size_t limit, size_t* size) {
    if (size) *size = 0;
    if (!path) return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    // setvbuf has to come before any other operation on the stream, so it stands ahead of the
    // seek.
    std::setvbuf(file, nullptr, _IOFBF, 32768);
    struct stat info;
    long length = -1;
    // Only regular files have a size to read; a directory opens but reads nothing.
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    // long is 64 bits here, so the size of any file compares whole against the limit.
    static_assert(sizeof(long) >= 8);
    // A length still at -1 means that the file is not a regular one or that seeking failed. The
    // limit is tested before the allocation, so an oversized file costs no memory.
    if (length < 0 || static_cast<unsigned long>(length) > limit || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    const size_t wanted = static_cast<size_t>(length);
    // The extra byte is the closing zero. An empty file therefore gives a one-byte block and size
    // 0, which a caller can tell from the null of a failure.
    char* block = static_cast<char*>(MemoryManager::Alloc(wanted + 1, __FILE__, __LINE__, true));
    if (!block) {
        std::fclose(file);
        return nullptr;
    }
    size_t done = 0;
    while (done < wanted) {
        const size_t n = std::fread(block + done, 1, wanted - done, file);
        // A short read is logged but does not end the loop; only a read of nothing does. If the
        // file shrank after it was measured, the caller gets the bytes that were there and their
        // count.
        if (n < wanted - done) {
            std::fputs("read underflow detected", stdout);
            std::fflush(stdout);
        }
        if (n == 0) break;
        done += n;
    }
    std::fclose(file);
    // The block is cleared, so whatever was not read reads as zero and the text ends at `done`.
    if (size) *size = done;
    return block;
}

char* LoadSave_ReadFile(const char* path, size_t* size) {
    // SIZE_MAX - 1 is the largest limit to which one more byte can be added without wrapping to 0.
    return LoadSave_ReadFileLimited(path, SIZE_MAX - 1, size);
}

char* LoadSave_ReadSaveFile(const char* name, size_t* size) {
    char path[LoadSave_PathBufferSize];
    if (LoadSave_GetSaveFilePath(path, name) < 0) {
        // The reader that would clear the size is not reached on this path, so it is cleared here.
        if (size) *size = 0;
        return nullptr;
    }
    return LoadSave_ReadFile(path, size);
}

char* LoadSave_ReadBundleFile(const char* name, size_t* size) {
    char path[LoadSave_PathBufferSize];
    if (LoadSave_GetBundleFilePath(path, name) < 0) {
        if (size) *size = 0;
        return nullptr;
    }
    return LoadSave_ReadFile(path, size);
}

namespace {

// The real path of `path` when it lies strictly inside the real path of `root`; "" otherwise.
std::string ResolveInside(const char* path, const char* root) {
    char real_root[PATH_MAX];
    char real_path[PATH_MAX];
    // realpath fails for a path that does not exist, so a missing file gives "" as well, and
    // LoadSave_ReadScriptFile moves on to the bundle.
    if (!root[0] || !realpath(root, real_root) || !realpath(path, real_path)) return std::string();
    size_t length = std::strlen(real_root);
    // Only the root "/" ends in a slash after realpath. Its length becomes 0, and the test below
    // then looks at the leading '/' of the path.
    if (length > 0 && real_root[length - 1] == '/') --length;
    // The byte after the root must be a slash: with root "/a/foo", "/a/foobar/x" agrees for six
    // bytes but has 'b' next and is refused. The root itself ends there and is refused too.
    if (std::strncmp(real_path, real_root, length) != 0 || real_path[length] != '/') return std::string();
    return real_path;
}

}  // namespace

char* LoadSave_ReadScriptFile(const char* name, size_t* size) {
    if (size) *size = 0;
    char path[LoadSave_PathBufferSize];
    // LoadSave_IsInSaveArea drops names that were mapped unchanged, so those can only be found in
    // the bundle.
    if (LoadSave_GetSaveFilePath(path, name) == 0 && LoadSave_IsInSaveArea(path)) {
        const std::string real = ResolveInside(path, Platform_GetSavePrePend());
        // Reads the resolved path, the same one that was tested. Once a save file resolves, its
        // result is final: a failed read does not fall back to the bundle.
        if (!real.empty()) return LoadSave_ReadFile(real.c_str(), size);
    }
    if (LoadSave_GetBundleFilePath(path, name) == 0) {
        const std::string real = ResolveInside(path, Platform_GetBundlePrefix());
        if (!real.empty()) return LoadSave_ReadFile(real.c_str(), size);
    }
    return nullptr;
}

bool LoadSave_SaveFileExists(const char* name) {
    char path[LoadSave_PathBufferSize];
    struct stat info;
    // The empty-path test matters for an empty name used unchanged, which maps successfully to "".
    // stat also succeeds for directories, so they count as existing.
    return LoadSave_GetSaveFilePath(path, name) == 0 && path[0] && stat(path, &info) == 0;
}

bool LoadSave_BundleFileExists(const char* name) {
    char path[LoadSave_PathBufferSize];
    struct stat info;
    return LoadSave_GetBundleFilePath(path, name) == 0 && stat(path, &info) == 0;
}

namespace {

// True when the real path of `path` lies under the real path of `root`.
bool ResolvesInside(const char* path, const char* root) {
    char* real = realpath(path, nullptr);
    char* real_root = root && *root ? realpath(root, nullptr) : nullptr;
    bool inside = false;
    if (real && real_root) {
        const size_t n = std::strlen(real_root);
        // For the root "/" n is 1 and the next byte is already part of a name, not a slash, hence
        // the separate test for n == 1.
        inside = std::strncmp(real, real_root, n) == 0 && (real[n] == '/' || real[n] == '\0' || n == 1);
    }
    // realpath allocated these with malloc because it was given no buffer, so they go back through
    // free and not the memory manager.
    std::free(real);
    std::free(real_root);
    return inside;
}

}  // namespace

char* LoadSave_ReadGameFile(const char* name, size_t limit, size_t* size) {
    if (size) *size = 0;
    char path[LoadSave_PathBufferSize];
    struct stat info;
    // A save file that leads out of the save area is passed over and the bundle is tried. One over
    // the limit is not: its null is returned straight away.
    if (LoadSave_GetSaveFilePath(path, name) == 0 && path[0] && stat(path, &info) == 0) {
        // Names used unchanged may lie anywhere; mapped ones stay in the save area.
        if (!LoadSave_IsInSaveArea(path) || ResolvesInside(path, Platform_GetSavePrePend()))
            return LoadSave_ReadFileLimited(path, limit, size);
    }
    if (LoadSave_GetBundleFilePath(path, name) == 0 && stat(path, &info) == 0 &&
        ResolvesInside(path, Platform_GetBundlePrefix()))
        return LoadSave_ReadFileLimited(path, limit, size);
    return nullptr;
}

bool LoadSave_WriteFile(const char* name, const void* data, size_t length) {
    // Null data is accepted with length 0, which writes an empty file.
    if (!data && length > 0) return false;
    char path[LoadSave_PathBufferSize];
    if (LoadSave_GetSaveFilePath(path, name) < 0 || !path[0]) return false;
    // The parent must exist first, because ReplaceFile opens its temporary file beside the target.
    Path_CreateParentDirectories(path);
    return ReplaceFile(path, data, length);
}

bool LoadSave_ReplaceFile(const char* path, const void* data, size_t length) {
    if (!path || !path[0] || (!data && length > 0)) return false;
    return ReplaceFile(path, data, length);
}

bool LoadSave_DeleteFile(const char* name) {
    char path[LoadSave_PathBufferSize];
    // On POSIX std::remove also takes away an empty directory, so a name that maps to one
    // succeeds.
    return LoadSave_GetSaveFilePath(path, name) == 0 && path[0] && std::remove(path) == 0;
}
