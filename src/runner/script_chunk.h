// The script chunk "SCPT": u32 N, N record offsets (0 leaves an entry empty), each record {name
// offset, code index with the top bit marking a constructor}. Every offset is checked against the
// image before it is read.
#pragma once

#include <string>

#include "core/game_data_reader.h"

// Fills the core's script table from the chunk. False with `error` naming "SCPT" and the offset
// when the chunk is damaged; the table is then left as it was.
bool Script_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
