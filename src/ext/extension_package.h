// The native extensions the game data names: packages of files (one native library each) of
// functions with their signatures, read from the "EXTN" chunk and kept for the whole run. The
// built-in registry finds extension functions by name through these lookups (ids from 500000).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/game_data_reader.h"

// Argument and return kinds: 1 string, 2 real; anything other than 1 counts as real.
enum ExtArgKind : int32_t {
    kExtArgString = 1,
    kExtArgReal = 2,
};

constexpr int kExtensionMaxArguments = 16;
// Ids beyond this are refused by the chunk reader (tables are sized by the largest id).
constexpr int32_t kExtensionMaxId = 65535;

// Every text is an owned copy (String_Duplicate), freed when replaced; a null source gives null.
class CExtensionFunction {
public:
    CExtensionFunction();
    virtual ~CExtensionFunction();
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction& other);

    void SetName(const char* name);
    void SetExternalName(const char* name);
    // Kind i for i outside 0..15 reads 2; writing it is ignored.
    int32_t GetArgKind(int i) const { return i >= 0 && i < kExtensionMaxArguments ? m_argKinds[i] : 2; }
    void SetArgKind(int i, int32_t kind) {
        if (i >= 0 && i < kExtensionMaxArguments) m_argKinds[i] = kind;
    }

    char* m_name = nullptr;
    char* m_externalName = nullptr;
    int32_t m_kind = 0;  // 12: call kind 0 at binding; anything else call kind 1
    int32_t m_id = 0;
    int32_t m_argCount = -1;  // -1: any number
    int32_t m_argKinds[kExtensionMaxArguments];
    int32_t m_returnKind = kExtArgReal;
};

class CExtensionFile {
public:
    CExtensionFile() = default;
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;

    void SetFileName(const char* name);
    void SetInitFunction(const char* name);
    void SetFinalFunction(const char* name);
    // Deletes the functions beyond `count` and fills new positions with new descriptors.
    void SetFunctionCount(int count);
    int FunctionCount() const { return static_cast<int>(m_functions.size()); }
    // Null outside 0..count-1.
    CExtensionFunction* GetFunction(int i) const;
    // Overwrites the descriptor at `i` with a copy of `function`; ignored outside 0..count-1.
    void SetFunction(int i, const CExtensionFunction& function);
    // First match; null when none.
    CExtensionFunction* FindFunction(const char* name) const;
    CExtensionFunction* FindFunction(int32_t id) const;

    char* m_fileName = nullptr;
    int32_t m_kind = 0;
    char* m_initFunction = nullptr;
    char* m_finalFunction = nullptr;
    std::vector<CExtensionFunction*> m_functions;
};

class CExtensionPackage {
public:
    // Named "temp%d" with Random_Int(999) until the chunk's name replaces it.
    CExtensionPackage();
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;

    void SetName(const char* name);
    void SetSecondText(const char* text);
    void SetThirdText(const char* text);
    void SetFileCount(int count);
    int FileCount() const { return static_cast<int>(m_files.size()); }
    CExtensionFile* GetFile(int i) const;
    // First match over the files in order; null when none.
    CExtensionFunction* FindFunction(const char* name) const;
    CExtensionFunction* FindFunction(int32_t id) const;

    char* m_name = nullptr;
    char* m_secondText = nullptr;
    char* m_thirdText = nullptr;
    std::vector<CExtensionFile*> m_files;
};

// The package table: slot i for the chunk's offset i, null where it gave 0.
int Extension_GetPackageCount();
CExtensionPackage* Extension_GetPackage(int i);
// Forgets (and deletes) every package.
void Extension_ResetPackages();

// The core's hooks Extension_FindFunctionId and Extension_GetArgumentCount answer with these.
// The id of the first function with exactly that name, packages, files and functions in order;
// -1 when none.
int ExtensionTable_FindFunctionId(const char* name);
// The first count of 0 or more among the functions with that id; else their negative count; -100
// for an unknown id.
int ExtensionTable_GetArgumentCount(int id);
// The first non-empty external name among the functions with that id; null when none.
const char* Extension_GetExternalName(int id);

// Reads the "EXTN" chunk into the package table. Every offset, text and count is checked against
// the image; false with `error` ("EXTN: <what> at offset 0x…") on the first fault, the table
// then holds nothing.
bool Extension_LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// Registers the reader (and the table's reset) with the chunk registry.
void Extension_RegisterChunkReader();
