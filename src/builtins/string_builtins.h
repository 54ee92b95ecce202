// The string built-ins: text of values, characters and code points, lengths, searches, copies and
// edits by 1-based code-point position, case mapping, filters, repetition, replacing, counting and
// the "#" line breaks. Texts are UTF-8 read by lead byte (continuation bytes are taken as they
// stand); a sequence cut short by the end of the text ends the text. Every result is a new string.
// InitMathFunctions (math_builtins.h) registers them.
#pragma once

#include <cstdint>

#include "core/object_base.h"

#define TESSEL_STRING_HANDLER(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

TESSEL_STRING_HANDLER(F_String);
TESSEL_STRING_HANDLER(F_StringFormat);
TESSEL_STRING_HANDLER(F_Chr);
TESSEL_STRING_HANDLER(F_AnsiChar);
TESSEL_STRING_HANDLER(F_Ord);
TESSEL_STRING_HANDLER(F_StringLength);
TESSEL_STRING_HANDLER(F_StringPos);
TESSEL_STRING_HANDLER(F_StringPosExt);
TESSEL_STRING_HANDLER(F_StringLastPos);
TESSEL_STRING_HANDLER(F_StringLastPosExt);
TESSEL_STRING_HANDLER(F_StringCopy);
TESSEL_STRING_HANDLER(F_StringCharAt);
TESSEL_STRING_HANDLER(F_StringOrdAt);
TESSEL_STRING_HANDLER(F_StringByteLength);
TESSEL_STRING_HANDLER(F_StringByteAt);
TESSEL_STRING_HANDLER(F_StringSetByteAt);
TESSEL_STRING_HANDLER(F_StringDelete);
TESSEL_STRING_HANDLER(F_StringInsert);
TESSEL_STRING_HANDLER(F_StringLower);
TESSEL_STRING_HANDLER(F_StringUpper);
TESSEL_STRING_HANDLER(F_StringRepeat);
TESSEL_STRING_HANDLER(F_StringLetters);
TESSEL_STRING_HANDLER(F_StringDigits);
TESSEL_STRING_HANDLER(F_StringLettersDigits);
TESSEL_STRING_HANDLER(F_StringReplace);
TESSEL_STRING_HANDLER(F_StringReplaceAll);
TESSEL_STRING_HANDLER(F_StringCount);
TESSEL_STRING_HANDLER(F_StringHashToNewline);

#undef TESSEL_STRING_HANDLER

// string_format's width and decimals are each capped at this many, whatever a script asks for.
constexpr int32_t kStringFormatMaxWidth = 1 << 20;

// Routines for compiled code. Heap texts come from the memory manager.
// The code points below 128 of the text; null for a null or empty text.
char* String_ToAscii(const char* text);
// The text form of the value, as `string` gives it.
char* RValue_ToNewText(const RValue* value);
// 0-based code-point position of the first occurrence; -1 when absent or either text is empty.
int32_t String_FindPos(const char* needle, const char* text);
// The byte at the 1-based index clamped to the text; 0 for an empty text.
int32_t String_ByteAt(const char* text, int32_t index);
// Frees *heap_text and stores count code points of source from the 0-based start (an empty text
// when start is past the end).
void String_SubstringCopy(char** heap_text, const char* source, int32_t start, int32_t count);
// Replaces *heap_text by its concatenation with text.
void String_Append(char** heap_text, const char* text);
