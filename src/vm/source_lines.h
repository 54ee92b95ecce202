// Code offsets to source lines, for error messages, the debugger's stepping and its call stacks. A
// code object's line table (a VMBuffer of 32-bit pairs {code offset, source position}, sorted by
// offset) gives a position in characters (UTF-8 code points) into its source text; the line index of
// each source text is built once and kept to the end of the process. Tables and texts come from the
// debug side file or the debugger and are not trusted: nothing here reads outside a table or past a
// text's terminator. The text buffer and the cache are main-thread only.
#pragma once

#include <cstdint>

class VMBuffer;
struct RValue;

// A pair of a line table: the address of its two words inside the table.
using LineTableEntry = const uint8_t*;

// The last pair whose code offset is not above `offset` (by binary search over the whole pairs the
// table's length holds); null without a table, with less than one pair, or when the first pair lies
// above the offset.
LineTableEntry LineTable_Find(const VMBuffer* table, uint32_t offset);
uint32_t LineTableEntry_Offset(LineTableEntry entry);
uint32_t LineTableEntry_Position(LineTableEntry entry);

// The text of the source line holding the entry's position (the last character for a position past
// the text), in a static buffer of 256 bytes: at most 255 bytes, never a partial character; "" for
// an empty line; "<unknown source line>" without an entry or a text.
const char* SourceLine_GetText(LineTableEntry entry, const char* source);

// The line number of the entry's position (a position past the text counts as its last character),
// counting "#line NAME NUMBER" directives; with `file_name`, a string value of the directive's name
// when one applies. -1 without an entry or a text, or for a position in no line.
int32_t SourceLine_GetNumber(LineTableEntry entry, const char* source, RValue* file_name);
