// Reading sequences from the game data: the "SEQN" chunk, the sequence record (also embedded in
// sprite records), track records with their tags, curves and sub-tracks, and the keyframe blocks.
// Every count is bounded by the bytes left for its smallest record and every offset and text is
// checked, so a damaged file stops the load with "<TAG>: <what> at offset 0x…".
#pragma once

#include <cstdint>
#include <string>

#include "core/game_data_reader.h"

class CSequenceBaseTrack;

// Sub-tracks deeper than this are refused.
constexpr int32_t kMaxTrackDepth = 64;

// The chunk's reader: sequence i of the chunk goes to slot i (an offset of 0 leaves it empty of
// content). On failure nothing of the chunk stays loaded.
bool Sequence_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
// Before every walk: the sequence table emptied.
void Sequence_ResetLoaded();
// How many sequences the game data holds.
int32_t Sequence_GameDataCount();

// One track record at the reader's position, read with its sub-tracks; the reader is left after
// it. Null (the reader's error set) when the record does not hold.
CSequenceBaseTrack* Track_ReadFromRecord(ChunkReader& r, int32_t depth = 0);
