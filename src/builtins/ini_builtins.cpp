/*
 * Holds a single IniFile pointer that the script handlers and the exported Ini_ functions share.
 * Opening, from a name or from text, first closes whatever is open, and closing hands the file's
 * text to the caller and clears the pointer. Reads, writes and deletions fetch the pointer through
 * ForReading, ForWriting or ForChanging, which raise a runtime error when nothing is open and then
 * return null, so callers still test the pointer.
 */
#include "builtins/ini_builtins.h"

#include <cstdio>
#include <cstdlib>

#include "core/arg_access.h"
#include "core/ini_file.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/value_text.h"

namespace {

IniFile* g_IniFile = nullptr;

void ReplaceWith(IniFile* file) {
    // Ini_Close works on g_IniFile, so it has to run before the new pointer is stored. Its text is
    // not needed here and is freed at once.
    MemoryManager::Free(Ini_Close());
    g_IniFile = file;
}

IniFile* ForReading() {
    if (!g_IniFile) Runtime_ErrorText("Trying to read from undefined INI file");
    return g_IniFile;
}

IniFile* ForWriting() {
    if (!g_IniFile) Runtime_ErrorText("Trying to write to undefined INI file");
    return g_IniFile;
}

IniFile* ForChanging() {
    if (!g_IniFile) Runtime_ErrorText("Trying to change undefined INI file");
    return g_IniFile;
}

double ReadReal(const IniFile& file, const char* section, const char* key, double default_value) {
    const IniKey* found = file.FindKey(section, key);
    // strtod stops at the first character that does not fit, so a stored "12px" reads as 12. The
    // default stands in for a missing key, not for unreadable text.
    return found ? std::strtod(found->value.c_str(), nullptr) : default_value;
}

void WriteReal(IniFile& file, const char* section, const char* key, double value) {
    // The longest finite double in "%f" form takes 317 characters (sign, 309 digits, point, six
    // decimals), so it fits. Six decimals are kept: 0.1234567 is stored as "0.123457".
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    file.WriteKey(section, key, text);
}

void SetReal(RValue& result, double value) {
    RValue_Free(&result);
    result = RValue_Real(value);
}

}  // namespace

IniFile* Ini_Current() {
    return g_IniFile;
}

void Ini_Open(const char* name) {
    if (!name || !name[0]) return;
    // The old file is closed before the new object is constructed, so reopening the same name does
    // not put two objects over one file.
    ReplaceWith(nullptr);
    g_IniFile = new IniFile(name);
}

void Ini_OpenFromText(const char* text) {
    ReplaceWith(nullptr);
    g_IniFile = IniFile::OpenFromText(text ? text : "");
}

double Ini_ReadReal(const char* section, const char* key, double default_value) {
    const IniFile* file = ForReading();
    return file ? ReadReal(*file, section, key, default_value) : default_value;
}

void Ini_WriteReal(const char* section, const char* key, double value) {
    if (IniFile* file = ForWriting()) WriteReal(*file, section, key, value);
}

char* Ini_Close() {
    if (!g_IniFile) return nullptr;
    char* text = g_IniFile->ToText();
    delete g_IniFile;
    // Cleared so that a second close returns null instead of touching the deleted object.
    g_IniFile = nullptr;
    return text;
}

void F_IniOpenFromString(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Ini_OpenFromText(args[0].Kind() == kValueUndefined ? "" : Arg_GetString(args, 0));
}

void F_IniOpen(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Ini_Open(Arg_GetString(args, 0));
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int, RValue*) {
    char* text = Ini_Close();
    RValue_AssignString(&result, text ? text : "");
    MemoryManager::Free(text);
}

void F_IniReadString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const IniFile* file = ForReading();
    if (!file) return;
    if (const IniKey* found = file->FindKey(Arg_GetString(args, 0), Arg_GetString(args, 1))) {
        RValue_AssignString(&result, found->value.c_str(), found->value.size());
        return;
    }
    // A missing key gives the third argument in text form, whatever its kind. The formatter starts
    // with no buffer and allocates its own; cursor minus buffer is the length of the text.
    char* buffer = nullptr;
    char* cursor = nullptr;
    int32_t capacity = 0;
    RValue_FormatText(cursor, buffer, capacity, &args[2]);
    RValue_AssignString(&result, buffer ? buffer : "", buffer ? static_cast<size_t>(cursor - buffer) : 0);
    MemoryManager::Free(buffer);
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double default_value = Arg_GetReal(args, 2);
    // Stored before the open-file check, so result already holds the default when ForReading
    // raises its error.
    SetReal(result, default_value);
    if (const IniFile* file = ForReading())
        SetReal(result, ReadReal(*file, Arg_GetString(args, 0), Arg_GetString(args, 1), default_value));
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (IniFile* file = ForWriting())
        file->WriteKey(Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetString(args, 2));
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (IniFile* file = ForWriting())
        WriteReal(*file, Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetReal(args, 2));
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (const IniFile* file = ForReading())
        SetReal(result, file->FindKey(Arg_GetString(args, 0), Arg_GetString(args, 1)) ? 1 : 0);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (const IniFile* file = ForReading())
        SetReal(result, file->FindSection(Arg_GetString(args, 0)) ? 1 : 0);
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (IniFile* file = ForChanging()) file->DeleteKey(Arg_GetString(args, 0), Arg_GetString(args, 1));
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (IniFile* file = ForChanging()) file->DeleteSection(Arg_GetString(args, 0));
}
