// The value codec of the container texts: every value is its 32-bit kind followed by a payload, in a
// little-endian byte stream that the write built-ins hand out as upper-case hexadecimal.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class CStream;

// How the values of a text are encoded, chosen by its structure type id or the legacy flag.
enum DsFormatVersion : int {
    kDsFormatCurrent = 0,
    kDsFormatLegacy = 1,  // every value a kind, a double and a string
    kDsFormatV2 = 2,      // payloads only for reals, strings and arrays (arrays always as rows)
    kDsFormatV3 = 3,      // an array of count 1 is one-dimensional, other counts are rows
};

// Arrays nest at most this deep in a text; deeper ones are not written and make a read fail.
constexpr int kDsMaxArrayDepth = 256;

// Appends one value. Kinds without a saved form (vec3, struct, vec4, vec44, accessor, null,
// iterator) are written as their kind alone, with a line on the debug console. An array that
// holds itself, or nests deeper than kDsMaxArrayDepth, is written as undefined at that point.
void WriteValue(CStream* stream, const RValue* value);

// Releases what `value` held, then reads one value written in `version`. False when the text is
// refused: a count or length that is negative or larger than the bytes left could hold, or arrays
// nested too deeply; `value` is then undefined. A stored pointer reads back as an int64 of the
// same bits, so a text never creates a pointer.
bool ReadValue(RValue* value, CStream* stream, int version);

// Turns the text into bytes and reads its structure type id: the version of its values when the
// id is `current_id` (version 0) or one of the two older ids below it (versions 3 and 2), the
// legacy encoding when `legacy` is set; -1 when the id is not one of the three.
int DsText_Open(CStream* stream, const char* text, int32_t current_id, bool legacy);

// The fewest bytes one value takes in `version`, which bounds the counts a text may claim.
int64_t DsFormat_MinValueBytes(int version);
// The bytes left to read in the stream.
int64_t DsStream_BytesLeft(const CStream* stream);
