// The readers of the header chunk ("GEN8", older "GEN7"/"GENL") and the options chunk ("OPTN"),
// which fill the records of core/game_header.h.
#pragma once

#include <string>

#include "core/game_data_reader.h"
#include "core/game_header.h"

// The pre-pass step, before the window exists: identity, display name, window and the version
// flags, then InitTSKFunctions. False (error set) when a field lies outside the chunk or a string
// outside the image.
bool Header_PrePass(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// The walk's reader: identity and window again, the game speed (in layer mode the frame timer's
// rate from now on), words 3 and 4 and the room order to the rooms.
bool Header_Read(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);

void Options_SetDefaults();
// False when the new layout's version word is not 2 (the chunk is then ignored) or when the chunk
// is damaged (error set).
bool Options_Read(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
void Options_FreeExtras();
