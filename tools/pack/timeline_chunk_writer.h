// The timeline chunk "TMLN": u32 n, n record offsets (0 for an empty slot); each record its name,
// its moment count and per moment the step and the offset of its event record (0: no action).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

struct TimelineMoment {
    int32_t step = 0;
    std::vector<int32_t> action_code_ids;  // empty: the moment has no event record
};

struct TimelineRecord {
    bool empty = false;
    std::string name;
    std::vector<TimelineMoment> moments;  // written in this order
};

void WriteTimelineChunk(GameDataWriter& writer, const std::vector<TimelineRecord>& timelines);

}  // namespace pack
