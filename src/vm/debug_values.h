// How one script value, a string and the variable lists look in a debugger reply, and the string
// form of a request. Every write goes through the reply buffer's typed writes at its position.
#pragma once

#include <cstdint>
#include <string>

#include "core/rvalue.h"

class IBuffer;
class HbObjectBase;

// Typed little-endian writes and reads at the buffer's position.
void Debug_WriteU32(IBuffer* buffer, uint32_t value);
void Debug_WriteS32(IBuffer* buffer, int32_t value);
void Debug_WriteU64(IBuffer* buffer, uint64_t value);
void Debug_WriteF32(IBuffer* buffer, float value);
void Debug_WriteF64(IBuffer* buffer, double value);
// 0 once the request is used up: a block cut short reads as zeros from there on.
uint32_t Debug_ReadU32(IBuffer* buffer);
// A placeholder u32 whose value is written later at the returned position.
int32_t Debug_WritePlaceholder(IBuffer* buffer);
void Debug_PatchU32(IBuffer* buffer, int32_t at, uint32_t value);

// u32 length + 1, the text, a zero; a null text as "<null>".
void Debug_WriteString(IBuffer* buffer, const char* text);
// As Debug_WriteString, but texts of 256 bytes or more go as their first 255 with length 256.
void Debug_WriteStringCut(IBuffer* buffer, const char* text);
// u32 length, the bytes, zeros up to a multiple of 4.
void Debug_WriteBytesPadded(IBuffer* buffer, const void* bytes, uint32_t length);
// u32 length and that many bytes (what is left of the request at most); the text ends at its
// first zero.
std::string Debug_ReadString(IBuffer* buffer);

// The kind word as stored, then the payload the kind carries.
void Debug_WriteValue(const RValue& value, IBuffer* buffer);
// An instance's id; for anything else 0xFFFFFFFF and a value (a struct, or the unset kind).
void Debug_WriteInstanceRef(IBuffer* buffer, HbObjectBase* obj);

// The variable lists; with the flag clear only the count 0.
void Debug_WriteInstanceVariables(IBuffer* buffer, HbObjectBase* instance, bool flag);
void Debug_WriteStructVariables(IBuffer* buffer, HbObjectBase* obj, bool flag);
void Debug_WriteGlobals(IBuffer* buffer, bool flag);
void Debug_WriteLocals(IBuffer* buffer, HbObjectBase* locals, bool flag);
