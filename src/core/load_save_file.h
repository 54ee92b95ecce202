// FILE-like handles that hold the whole file in a growing byte buffer: opening reads the file
// (bundle first, then save area), reads and writes work on the buffer, and closing writes it back
// to the save area when the handle was opened for writing. The text and binary file built-ins,
// screenshots and saved games use them, so they all see the same name mapping.
#pragma once

#include <cstdint>

class IBuffer;

struct LoadSaveFile {
    IBuffer* buffer;  // a growing Buffer_Standard; its position is the file position
    bool text_mode;   // "t" in the mode
    char* name;       // the name as passed, kept only by handles that write back
    bool write_back;  // the used part of the buffer is saved at close
};

// Mode letters count anywhere in the mode: "r" and "a" read the file (bundle, else save area),
// "w", "a" and "+" write back at close, "a" starts at the end, "t" skips a UTF-8 byte-order mark.
// Null when the mode reads and the file is in neither place and the mode does not write.
LoadSaveFile* LoadSave_fopen(const char* name, const char* mode);
// Writes back when asked, then frees the handle. False (with a console line naming the file) when
// the write-back failed; the old file is then unchanged.
bool LoadSave_fclose(LoadSaveFile* file);
int32_t LoadSave_ftell(LoadSaveFile* file);
// Origins 0 (start), 1 (position) and 2 (end); any other origin changes nothing. The position.
int32_t LoadSave_fseek(LoadSaveFile* file, int32_t offset, int32_t origin);
bool LoadSave_feof(LoadSaveFile* file);
// True at the end, or when the byte at the position is a carriage return or a line feed.
bool LoadSave_IsEndOfLine(LoadSaveFile* file);
// The next byte; at the end 0xFF, and the position still moves on by one.
uint8_t LoadSave_fgetc(LoadSaveFile* file);
// Skips white space, parses a number with strtod and moves past it; the characters used (0 when
// there is no number, `value` then 0).
int32_t LoadSave_ReadReal(LoadSaveFile* file, double* value);
int32_t LoadSave_fread(void* destination, int32_t size, int32_t count, LoadSaveFile* file);
int32_t LoadSave_fwrite(const void* source, int32_t size, int32_t count, LoadSaveFile* file);
// Writes the text with every line feed not preceded by a carriage return as CR LF; the bytes
// written (0 for an empty text).
int32_t LoadSave_WriteString(LoadSaveFile* file, const char* text);
