// The effect definition chunk "FEDS": a word that no reader takes, u32 n, n entry offsets (0 for an
// empty slot), then each entry: the definition name and its JSON text. Texts are written as given,
// so a bad definition is written as easily as a good one.
#pragma once

#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

struct EffectDefinitionRecord {
    bool empty = false;  // writes a 0 entry offset
    std::string name;
    std::string json;
};

void WriteEffectChunk(GameDataWriter& writer, const std::vector<EffectDefinitionRecord>& definitions);

}  // namespace pack
