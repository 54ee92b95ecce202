#include "ext/extension_package.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/chunk_registry.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/random.h"
#include "core/rvalue.h"

namespace {

std::vector<CExtensionPackage*> g_Packages;

void SetText(char** field, const char* text) {
    MemoryManager::Free(*field);
    *field = String_Duplicate(text);
}

template <typename T>
void SetCount(std::vector<T*>& items, int count) {
    if (count < 0) count = 0;
    while (static_cast<int>(items.size()) > count) {
        delete items.back();
        items.pop_back();
    }
    while (static_cast<int>(items.size()) < count) items.push_back(new T());
}

template <typename T>
T* At(const std::vector<T*>& items, int i) {
    return i >= 0 && i < static_cast<int>(items.size()) ? items[i] : nullptr;
}

// Visits every function of every package in table order until `visit` returns true.
template <typename Visit>
void ForEachFunction(Visit visit) {
    for (CExtensionPackage* package : g_Packages) {
        if (!package) continue;
        for (CExtensionFile* file : package->m_files)
            for (CExtensionFunction* function : file->m_functions)
                if (visit(*function)) return;
    }
}

}  // namespace

CExtensionFunction::CExtensionFunction() {
    for (int32_t& kind : m_argKinds) kind = kExtArgReal;
}

CExtensionFunction::~CExtensionFunction() {
    MemoryManager::Free(m_name);
    MemoryManager::Free(m_externalName);
}

CExtensionFunction& CExtensionFunction::operator=(const CExtensionFunction& other) {
    if (this == &other) return *this;
    SetName(other.m_name);
    SetExternalName(other.m_externalName);
    m_kind = other.m_kind;
    m_id = other.m_id;
    m_argCount = other.m_argCount;
    std::memcpy(m_argKinds, other.m_argKinds, sizeof m_argKinds);
    m_returnKind = other.m_returnKind;
    return *this;
}

void CExtensionFunction::SetName(const char* name) {
    SetText(&m_name, name);
}

void CExtensionFunction::SetExternalName(const char* name) {
    SetText(&m_externalName, name);
}

CExtensionFile::~CExtensionFile() {
    MemoryManager::Free(m_fileName);
    MemoryManager::Free(m_initFunction);
    MemoryManager::Free(m_finalFunction);
    SetCount(m_functions, 0);
}

void CExtensionFile::SetFileName(const char* name) {
    SetText(&m_fileName, name);
}

void CExtensionFile::SetInitFunction(const char* name) {
    SetText(&m_initFunction, name);
}

void CExtensionFile::SetFinalFunction(const char* name) {
    SetText(&m_finalFunction, name);
}

void CExtensionFile::SetFunctionCount(int count) {
    SetCount(m_functions, count);
}

CExtensionFunction* CExtensionFile::GetFunction(int i) const {
    return At(m_functions, i);
}

void CExtensionFile::SetFunction(int i, const CExtensionFunction& function) {
    if (CExtensionFunction* target = GetFunction(i)) *target = function;
}

CExtensionFunction* CExtensionFile::FindFunction(const char* name) const {
    if (!name) return nullptr;
    for (CExtensionFunction* function : m_functions)
        if (function->m_name && std::strcmp(function->m_name, name) == 0) return function;
    return nullptr;
}

CExtensionFunction* CExtensionFile::FindFunction(int32_t id) const {
    for (CExtensionFunction* function : m_functions)
        if (function->m_id == id) return function;
    return nullptr;
}

CExtensionPackage::CExtensionPackage() {
    char name[32];
    std::snprintf(name, sizeof name, "temp%u", static_cast<unsigned>(Random_Int(999)));
    SetName(name);
}

CExtensionPackage::~CExtensionPackage() {
    MemoryManager::Free(m_name);
    MemoryManager::Free(m_secondText);
    MemoryManager::Free(m_thirdText);
    SetCount(m_files, 0);
}

void CExtensionPackage::SetName(const char* name) {
    SetText(&m_name, name);
}

void CExtensionPackage::SetSecondText(const char* text) {
    SetText(&m_secondText, text);
}

void CExtensionPackage::SetThirdText(const char* text) {
    SetText(&m_thirdText, text);
}

void CExtensionPackage::SetFileCount(int count) {
    SetCount(m_files, count);
}

CExtensionFile* CExtensionPackage::GetFile(int i) const {
    return At(m_files, i);
}

CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const {
    for (CExtensionFile* file : m_files)
        if (CExtensionFunction* function = file->FindFunction(name)) return function;
    return nullptr;
}

CExtensionFunction* CExtensionPackage::FindFunction(int32_t id) const {
    for (CExtensionFile* file : m_files)
        if (CExtensionFunction* function = file->FindFunction(id)) return function;
    return nullptr;
}

int Extension_GetPackageCount() {
    return static_cast<int>(g_Packages.size());
}

CExtensionPackage* Extension_GetPackage(int i) {
    return At(g_Packages, i);
}

void Extension_ResetPackages() {
    for (CExtensionPackage* package : g_Packages) delete package;
    g_Packages.clear();
    g_Packages.shrink_to_fit();
}

int ExtensionTable_FindFunctionId(const char* name) {
    int id = -1;
    if (!name) return id;
    ForEachFunction([&](const CExtensionFunction& f) {
        if (!f.m_name || std::strcmp(f.m_name, name) != 0) return false;
        id = f.m_id;
        return true;
    });
    return id;
}

int ExtensionTable_GetArgumentCount(int id) {
    int count = -100;
    ForEachFunction([&](const CExtensionFunction& f) {
        if (f.m_id != id) return false;
        count = f.m_argCount;
        return f.m_argCount >= 0;
    });
    return count;
}

const char* Extension_GetExternalName(int id) {
    const char* name = nullptr;
    ForEachFunction([&](const CExtensionFunction& f) {
        if (f.m_id != id || !f.m_externalName || !*f.m_externalName) return false;
        name = f.m_externalName;
        return true;
    });
    return name;
}

namespace {

// Reads the records of the chunk, which lie anywhere in the image, by file offset. The first
// failure is kept with the file offset of the word that caused it.
class RecordReader {
public:
    RecordReader(const GameDataImage& image, const GameDataChunk& chunk) : image_(image), chunk_(chunk) {}

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    void Fail(uint64_t at, const std::string& what) {
        if (Ok()) error_ = ChunkErrorAt(chunk_, at, what.c_str());
    }

    // Moves to a record offset named by the word at `from`; `size` bytes must follow it.
    bool Seek(uint32_t offset, uint64_t from, uint64_t size, const char* what) {
        if (!Ok()) return false;
        if (offset > image_.Size() || image_.Size() - offset < size) {
            char text[96];
            std::snprintf(text, sizeof text, "%s 0x%" PRIx32 " lies past the end of the file", what, offset);
            Fail(from, text);
            return false;
        }
        // Records may be shared, but never more of them than the file has words: a chunk whose
        // lists point at each other over and over is refused instead of read for ever.
        if (++records_ > image_.Size() / 4) {
            Fail(from, "more records than the file can hold");
            return false;
        }
        at_ = offset;
        return true;
    }

    uint64_t At() const { return at_; }
    uint64_t Remaining() const { return at_ <= image_.Size() ? image_.Size() - at_ : 0; }

    uint32_t U32(const char* what) {
        if (!Ok()) return 0;
        if (Remaining() < 4) {
            Fail(at_, std::string(what) + " runs past the end of the file");
            return 0;
        }
        const uint32_t v = LE_ReadU32(image_.Data() + at_);
        at_ += 4;
        return v;
    }
    int32_t I32(const char* what) { return static_cast<int32_t>(U32(what)); }

    // A text offset (0: no text); the text must end inside the image.
    const char* Text(const char* what) {
        const uint64_t from = at_;
        const uint32_t offset = U32(what);
        if (!Ok() || offset == 0) return nullptr;
        const char* text = image_.String(offset);
        if (!text) {
            char detail[96];
            std::snprintf(detail, sizeof detail, "%s (text offset 0x%" PRIx32 ") is not a text of the file",
                          what, offset);
            Fail(from, detail);
        }
        return text;
    }

    // A count of 4-byte words that follow; it must be 0 or more and fit in the rest of the image.
    int32_t Count(const char* what) {
        const uint64_t from = at_;
        const int32_t count = I32(what);
        if (!Ok()) return 0;
        if (count < 0 || static_cast<uint64_t>(count) * 4 > Remaining()) {
            char detail[96];
            std::snprintf(detail, sizeof detail, "%s %" PRId32 " %s", what, count,
                          count < 0 ? "is negative" : "does not fit in the file");
            Fail(from, detail);
            return 0;
        }
        return count;
    }

private:
    const GameDataImage& image_;
    GameDataChunk chunk_;
    uint64_t at_ = 0;
    uint64_t records_ = 0;
    std::string error_;
};

constexpr uint64_t kPackageHeader = 16;
constexpr uint64_t kFileHeader = 20;
constexpr uint64_t kFunctionHeader = 24;

void ReadFunction(RecordReader& r, CExtensionFunction& f) {
    f.SetName(r.Text("function name"));
    const uint64_t id_at = r.At();
    f.m_id = r.I32("function id");
    if (r.Ok() && (f.m_id < 0 || f.m_id > kExtensionMaxId)) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "function id %" PRId32 " is outside 0 to %d", f.m_id,
                      static_cast<int>(kExtensionMaxId));
        r.Fail(id_at, detail);
    }
    f.m_kind = r.I32("function kind");
    f.m_returnKind = r.I32("return kind");
    f.SetExternalName(r.Text("external name"));
    const uint64_t count_at = r.At();
    const int32_t count = r.I32("argument count");
    if (!r.Ok()) return;
    f.m_argCount = count;
    if (count < 0) return;  // any number of arguments: no kinds follow
    if (static_cast<uint64_t>(count) * 4 > r.Remaining()) {
        char detail[96];
        std::snprintf(detail, sizeof detail, "argument count %" PRId32 " does not fit in the file", count);
        r.Fail(count_at, detail);
        return;
    }
    for (int32_t i = 0; i < count && r.Ok(); ++i) f.SetArgKind(i, r.I32("argument kind"));
}

void ReadFile(RecordReader& r, CExtensionFile& file) {
    file.SetFileName(r.Text("file name"));
    file.SetFinalFunction(r.Text("final function"));
    file.SetInitFunction(r.Text("init function"));
    file.m_kind = r.I32("file kind");
    const int32_t count = r.Count("function count");
    if (!r.Ok()) return;
    file.SetFunctionCount(count);
    const uint64_t list = r.At();
    for (int32_t k = 0; k < count && r.Ok(); ++k) {
        const uint64_t word = list + 4 * static_cast<uint64_t>(k);
        if (!r.Seek(static_cast<uint32_t>(word), word, 4, "function list")) return;
        const uint32_t offset = r.U32("function offset");
        if (offset == 0) {
            r.Fail(word, "function offset is 0");
            return;
        }
        if (!r.Seek(offset, word, kFunctionHeader, "function record")) return;
        ReadFunction(r, *file.GetFunction(k));
    }
}

void ReadPackage(RecordReader& r, CExtensionPackage& package) {
    package.SetName(r.Text("package name"));
    package.SetSecondText(r.Text("package text"));
    package.SetThirdText(r.Text("package text"));
    const int32_t count = r.Count("file count");
    if (!r.Ok()) return;
    package.SetFileCount(count);
    const uint64_t list = r.At();
    for (int32_t j = 0; j < count && r.Ok(); ++j) {
        const uint64_t word = list + 4 * static_cast<uint64_t>(j);
        if (!r.Seek(static_cast<uint32_t>(word), word, 4, "file list")) return;
        const uint32_t offset = r.U32("file offset");
        if (offset == 0) continue;  // the new empty descriptor stays
        if (!r.Seek(offset, word, kFileHeader, "file record")) return;
        ReadFile(r, *package.GetFile(j));
    }
}

bool LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    return Extension_LoadChunk(image, chunk, error);
}

}  // namespace

bool Extension_LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    Extension_ResetPackages();
    ChunkReader payload(image, chunk);
    int32_t count = 0;
    if (!ReadEntryCount(payload, chunk, &count, error)) return false;
    RecordReader r(image, chunk);
    g_Packages.assign(static_cast<size_t>(count), nullptr);
    for (int32_t i = 0; i < count && r.Ok(); ++i) {
        const uint64_t word = chunk.offset + 4 + 4 * static_cast<uint64_t>(i);
        const uint32_t offset = payload.U32();
        if (offset == 0) continue;
        if (!r.Seek(offset, word, kPackageHeader, "package record")) break;
        g_Packages[i] = new CExtensionPackage();
        ReadPackage(r, *g_Packages[i]);
    }
    if (r.Ok() && payload.Ok()) return true;
    *error = r.Ok() ? payload.Error() : r.Error();
    Extension_ResetPackages();
    return false;
}

void Extension_RegisterChunkReader() {
    Runner_RegisterChunkReader("EXTN", LoadChunk, Extension_ResetPackages);
}
