// The animation-curve chunk "ACRV": a skipped word, u32 n, n curve record offsets, then each
// curve: name, a skipped word, the channel count and the channel records. A channel record (also
// embedded in sequence records): name, type, iterations, the point count and 24-byte points
// (posx, value, in handle x, y, out handle x, y).
#pragma once

#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

struct CurvePointRecord {
    float posx = 0, value = 0;
    float inX = 0, inY = 0, outX = 0, outY = 0;
};

struct AnimCurveChannelRecord {
    std::string name;
    int32_t type = 0;  // 0 linear, 1 Catmull-Rom, 2 Bezier
    int32_t iterations = 16;
    std::vector<CurvePointRecord> points;
};

struct AnimCurveRecord {
    std::string name;
    std::vector<AnimCurveChannelRecord> channels;
};

void WriteAnimCurveChannel(ChunkBuilder& c, const AnimCurveChannelRecord& channel);
void WriteAnimCurveChunk(GameDataWriter& writer, const std::vector<AnimCurveRecord>& curves);

}  // namespace pack
