// Joined texts as string records that keep the text in the record's own block.
#pragma once

#include <cstddef>

#include "core/rvalue.h"

// A new record with one reference holding the two texts joined, its text in the record's block:
// one allocation instead of two, and RefString::Release frees it whole. Null when the block cannot
// be had, or (reported as RefString::Init reports it) when the text is too long for the length
// field.
RefString* RefString_NewJoined(const char* a, size_t a_length, const char* b, size_t b_length);
