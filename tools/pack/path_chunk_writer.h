// The path chunk "PATH": u32 n, n record offsets (0 for an empty index), then each record: name,
// kind, closed, precision, the point count and the points (f32 x, y, speed).
#pragma once

#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

struct PathPointRecord {
    float x = 0, y = 0, speed = 100;
};

struct PathRecord {
    bool empty = false;
    std::string name;
    uint32_t kind = 0;  // 0 straight, 1 smooth
    bool closed = false;
    uint32_t precision = 4;
    std::vector<PathPointRecord> points;
};

void WritePathChunk(GameDataWriter& writer, const std::vector<PathRecord>& paths);

}  // namespace pack
