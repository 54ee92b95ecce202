// The per-step life of a running room's layers (CRoom::UpdateLayers, CRoom::ScrollBackgrounds in
// room.h) and what it needs of sprites.
#pragma once

#include <cstdint>

class CSequence;
class CSprite;

// The frame count layer animation wraps at: 0 for a sprite that does not exist, 1 for a skeletal
// sprite (until skeletons are built), else the sprite's frame count.
int32_t Layer_GetSpriteFrameCount(int32_t sprite_index);

// One correction per step: at or past the count it drops by the count, below 0 it gains it. A
// count of 0 leaves the index alone.
inline float Layer_WrapImageIndex(float image_index, int32_t frame_count) {
    if (frame_count <= 0) return image_index;
    const float n = static_cast<float>(frame_count);
    if (image_index >= n) return image_index - n;
    if (image_index < 0) return image_index + n;
    return image_index;
}
