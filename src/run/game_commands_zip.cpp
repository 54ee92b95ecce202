// zip_unzip over libzip: every entry is unpacked into a folder of the save area.

#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/save_area.h"
#include "run/game_commands.h"

namespace {

// The longest "<destination>/<name>" an entry may have.
constexpr size_t kMaxEntryPath = 1023;
// Entries are read in pieces of this size, so memory follows the bytes that really arrive
// rather than the size the archive claims.
constexpr size_t kReadChunk = 64 * 1024;

bool HasParentComponent(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// Whether the entry lands inside the destination: judged on the name as written and on the
// path the save-area mapping opens, so no spelling of a path slips past.
bool StaysInside(const char* name, const std::string& joined, const std::string& mapped_destination) {
    std::string normal = name;
    for (char& c : normal)
        if (c == '\\') c = '/';
    if (normal.empty() || normal[0] == '/' || HasParentComponent(normal)) return false;
    if (joined.size() > kMaxEntryPath || mapped_destination.empty()) return false;
    char mapped[LoadSave_PathBufferSize];
    if (LoadSave_GetSaveFilePath(mapped, joined.c_str()) < 0 || !mapped[0]) return false;
    const size_t n = mapped_destination.size();
    return std::strncmp(mapped, mapped_destination.c_str(), n) == 0 && mapped[n] == '/' &&
           mapped[n + 1] != '\0';
}

// A symbolic link stored by a Unix archiver: unpacked it would point anywhere, so it is skipped.
bool IsSymlinkEntry(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// The whole entry, or false when it cannot be read to its stated size.
bool ReadEntry(zip_t* archive, const char* name, zip_uint64_t size, std::vector<unsigned char>* data) {
    zip_file_t* file = zip_fopen(archive, name, ZIP_FL_NOCASE);
    if (!file) return false;
    zip_uint64_t done = 0;
    bool failed = false;
    while (done < size) {
        const zip_uint64_t remaining = size - done;
        const size_t wanted = remaining < kReadChunk ? static_cast<size_t>(remaining) : kReadChunk;
        data->resize(static_cast<size_t>(done) + wanted);
        const zip_int64_t n = zip_fread(file, data->data() + done, wanted);
        if (n < 0) {
            failed = true;
            break;
        }
        if (static_cast<zip_uint64_t>(n) < wanted) {
            std::fputs("read underflow detected", stdout);
            std::fflush(stdout);
        }
        if (n == 0) break;
        done += static_cast<zip_uint64_t>(n);
    }
    zip_fclose(file);
    data->resize(static_cast<size_t>(done));
    return !failed && done == size;
}

}  // namespace

int32_t Zip_Unzip(const char* zip_path, const char* destination, int32_t slot_count, int32_t slot_length,
                  char* name_buffer) {
    int error = 0;
    zip_t* archive = zip_path ? zip_open(zip_path, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        DebugConsole().Output("Unable to open %s for decompression\n", zip_path ? zip_path : "");
        return 0;
    }
    if (!destination) destination = "";
    char mapped[LoadSave_PathBufferSize];
    const std::string mapped_destination =
        LoadSave_GetSaveFilePath(mapped, destination) == 0 ? WithoutTrailingSlashes(mapped) : std::string();

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (!name) continue;
        const std::string joined = std::string(destination) + "/" + name;
        if (name_buffer && i < slot_count && slot_length > 0)
            std::snprintf(name_buffer + static_cast<size_t>(i) * static_cast<size_t>(slot_length),
                          static_cast<size_t>(slot_length), "%s", joined.c_str());
        if (!StaysInside(name, joined, mapped_destination)) {
            DebugConsole().Output("UNZIP: refused entry %s: it would be written outside %s\n", name,
                                  destination);
            continue;
        }
        if (IsSymlinkEntry(archive, static_cast<zip_uint64_t>(i))) {
            DebugConsole().Output("UNZIP: refused entry %s: it is a symbolic link\n", name);
            continue;
        }
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat(archive, name, ZIP_FL_NOCASE, &info) != 0 || !(info.valid & ZIP_STAT_SIZE)) {
            DebugConsole().Output("UNZIP: Failed to write compressed file entry :o");
            continue;
        }
        if (info.size == 0) continue;
        std::vector<unsigned char> data;
        if (!ReadEntry(archive, name, info.size, &data) ||
            !LoadSave_WriteFile(joined.c_str(), data.data(), data.size()))
            DebugConsole().Output("UNZIP: Failed to write compressed file entry :o");
    }
    zip_close(archive);
    return count > 0 ? static_cast<int32_t>(count) : 0;
}
