// The one open ini file of scripts and compiled game code (the game keeps its high scores in
// "save.ini" this way). Changes reach the disk when the file is closed or replaced, on the flush
// command, and at game end (File_CloseAll).
#pragma once

#include "core/object_base.h"

class IniFile;

// Writes the open file back and replaces it with the named one; nothing for a null or empty name.
void Ini_Open(const char* name);
// Writes the open file back and replaces it with one made from the text (never written).
void Ini_OpenFromText(const char* text);
// The stored value through strtod (0 when it is no number), or the default when the key is
// missing; with no open file the runtime error, then the default.
double Ini_ReadReal(const char* section, const char* key, double default_value);
// Stores the value formatted with "%f"; with no open file the runtime error.
void Ini_WriteReal(const char* section, const char* key, double value);
// Builds the open file's text (writing it when changed), destroys it and gives the text (the
// caller frees it); null when none is open.
char* Ini_Close();
// The open file, or null.
IniFile* Ini_Current();

void F_IniOpenFromString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniOpen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniReadString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniReadReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniWriteString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniWriteReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniKeyExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniSectionExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniKeyDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniSectionDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
