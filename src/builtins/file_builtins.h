// The file family: binary files a byte at a time and text files by strings, numbers and lines, all
// over the buffer-backed handles of the save area and the bundle; file and directory tests, name
// dissection, the file search, command-line parameters and the environment; and InitFileFunctions,
// which registers these with the ini, HTTP, JSON, zip and CSV built-ins.
//
// Names from scripts go through the save-area mapping, which refuses ".." components and names
// that do not fit its buffers: such a name opens nothing (-1) and tests false (0).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/object_base.h"

struct LoadSaveFile;

constexpr int kFileSlotCount = 32;  // slot 0 is never used: ids are 1 .. 31

struct OpenBinaryFile {
    char* path;  // kept after closing until the slot is reused
    int32_t mode;
    LoadSaveFile* handle;
    bool used;
};

constexpr int32_t kTextFileClosed = 0;
constexpr int32_t kTextFileReading = 1;
constexpr int32_t kTextFileWriting = 2;

struct OpenTextFile {
    char* path;  // or "FileFromString"
    LoadSaveFile* handle;
    int32_t state;
};

extern OpenBinaryFile g_BinaryFiles[kFileSlotCount];
extern OpenTextFile g_TextFiles[kFileSlotCount];

// The names file_find_first found, without duplicates, "." or "..".
struct FileFindList {
    std::vector<std::string> names;
    size_t index = 0;
    bool active = false;
};
extern FileFindList FileFind_List;

// Adds the name unless it is null, ".", ".." or already in the list.
void FileFind_AddName(FileFindList* list, const char* name);

// Shutdown: writes a changed open ini file back, closes every binary file as file_bin_close does
// and every text file as file_text_close does (files open for writing are written back).
void File_CloseAll();

// Empties both file tables and the search list, then registers the family's 64 names in order.
void InitFileFunctions();

struct FileFunctionRow {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;
};
// The rows in registration order.
const FileFunctionRow* FileFunctions_Rows(int* count);

void F_FileBinOpen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinRewrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinPosition(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinSeek(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinReadByte(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileBinWriteByte(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextOpenFromString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextOpenRead(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextOpenWrite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextOpenAppend(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextReadString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextReadReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextReadln(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextEof(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextEoln(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextWriteString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextWriteReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileTextWriteln(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileRename(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DirectoryDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindFirst(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileFindClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FileAttributes(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenamePath(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameDir(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameDrive(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FilenameChangeExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ParameterCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ParameterString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EnvironmentGetVariable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ZipUnzip(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LoadCsv(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
