/*
 * Answers questions about files and directories, creates directory chains, splits path texts and
 * makes temporary names. Both '/' and '\' count as separators when paths are split. The texts
 * returned by the extracting, temporary-name and environment functions are fresh memory-manager
 * blocks that the caller frees, whereas Path_RemoveTrailingSeparator edits its argument and
 * returns it.
 */
#include "core/file_support.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/random.h"
#include "core/save_area.h"
#include "core/utf8.h"

namespace {

char* CopyText(const char* text, size_t length) {
    // The extra byte is for the terminator, which no line here writes, so the block has to arrive
    // zeroed.
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    if (copy && length) std::memcpy(copy, text, length);
    return copy;
}

char* CopyText(const char* text) {
    return CopyText(text, std::strlen(text));
}

inline bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The last '/' or '\', or null.
const char* LastSeparator(const char* text) {
    return UTF8_FindLastOf(text, '/', '\\');
}

// The path has had its trailing separator removed. Its parent is created first; an empty parent
// (a relative name or one just below the root) is the current directory or the root, which exist.
bool CreateChain(const char* path) {
    if (Path_DirectoryExists(path)) return true;
    char* parent = Path_ExtractDirectory(path, false);
    if (!parent) return false;
    // Recursion runs up to the first directory that exists, then creates downwards: for "a/b/c"
    // with just "a" present, "a/b" is made first and "a/b/c" after it.
    const bool parent_ready = parent[0] == '\0' || Path_CreateDirectories(parent);
    MemoryManager::Free(parent);
    if (!parent_ready) return false;
    if (mkdir(path, 0775) == 0) return true;
    // Someone else may have made it meanwhile; an existing file of that name is a failure.
    return errno == EEXIST && Path_DirectoryExists(path);
}

}  // namespace

bool File_ExistsAnywhere(const char* name) {
    return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name);
}

bool Path_DirectoryExists(const char* path) {
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool Path_CreateDirectories(char* path) {
    if (!path || path[0] == '\0') return false;
    // Trims the caller's buffer in place, so the path must be writable;
    // Path_CreateParentDirectories passes a local copy for that reason.
    Path_RemoveTrailingSeparator(path);
    return CreateChain(path);
}

bool Path_CreateParentDirectories(const char* file_path) {
    if (!file_path) return false;
    const char* separator = LastSeparator(file_path);
    // A bare file name lies in the current directory, so there is nothing to create.
    if (!separator) return true;
    char directory[2048];
    const size_t length = static_cast<size_t>(separator - file_path);
    // The terminator needs a byte too, so the longest directory accepted is 2047 bytes.
    if (length >= sizeof directory) return false;
    std::memcpy(directory, file_path, length);
    directory[length] = '\0';
    // "/name": the directory part is the root.
    if (length == 0) return true;
    return Path_CreateDirectories(directory);
}

char* Path_ExtractName(const char* path) {
    if (!path) return CopyText("");
    const char* separator = LastSeparator(path);
    // A path that ends in a separator gives an empty name.
    return CopyText(separator ? separator + 1 : path);
}

char* Path_ExtractExtension(const char* name) {
    if (!name) return CopyText("");
    // The dot is kept and the last one counts: "a.tar.gz" gives ".gz". Separators are not looked
    // at, so pass a bare name.
    const char* dot = std::strrchr(name, '.');
    return CopyText(dot ? dot : "");
}

char* Path_ExtractDrive(const char* path) {
    return CopyText(path ? path : "");
}

bool Path_IsSeparatorAt(const char* text, int position) {
    // Position 0 is refused, so a leading separator is not reported: in "/a/b" position 0 gives
    // false and position 2 gives true.
    if (!text || position <= 0) return false;
    const size_t length = std::strlen(text);
    return static_cast<size_t>(position) < length && IsSeparator(text[position]);
}

char* Path_RemoveTrailingSeparator(char* text) {
    if (!text) return text;
    const size_t length = std::strlen(text);
    // The length test keeps a lone "/" as the root. One separator at most is removed, so "a//"
    // becomes "a/".
    if (length >= 2 && IsSeparator(text[length - 1])) text[length - 1] = '\0';
    return text;
}

char* Temp_UniqueName(const char* suffix) {
    if (!suffix) suffix = "";
    char* directory = Temp_GetDirectory();
    char name[1024];
    for (;;) {
        // With directory "/tmp", suffix ".txt" and a draw of 42 the candidate is "/tmp/a42.txt". A
        // name found in the save area or the bundle leads to another draw.
        const int written = std::snprintf(name, sizeof name, "%s/a%d%s", directory,
                                          static_cast<int>(Random_Int(100000)), suffix);
        // A cut name would name another file.
        if (written < 0 || static_cast<size_t>(written) >= sizeof name) {
            MemoryManager::Free(directory);
            return nullptr;
        }
        if (!LoadSave_SaveFileExists(name) && !LoadSave_BundleFileExists(name)) break;
    }
    MemoryManager::Free(directory);
    return CopyText(name);
}

char* Temp_GetDirectory() {
    const char* value = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the names built from it would start at the root.
    return CopyText(value && value[0] ? value : P_tmpdir);
}

char* Platform_GetEnv(const char* name) {
    const char* value = name ? std::getenv(name) : nullptr;
    // Null means the variable is not set, while one set to nothing gives an empty text. The copy
    // stays valid when the environment changes later.
    return value ? CopyText(value) : nullptr;
}

void Platform_RemoveDirectory(const char*) {}

void Platform_Init() {}

void Platform_Shutdown() {}
