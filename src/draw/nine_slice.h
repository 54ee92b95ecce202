// Nine-slice settings of a sprite: the four slice borders, the enabled flag and the five tile
// modes, a collectable object that the sprite's collector proxy keeps alive.
// Interim: the settings record and its drawing entry point only; drawing records the call and
// draws nothing until the nine-slice issue builds the geometry.
#pragma once

#include <cstdint>

#include "core/object_base.h"

class CSprite;

class CNineSliceData : public HbObjectBase {
public:
    CNineSliceData();

    // `frame` of `sprite` spread over width x height at (x, y): the top-left corner when
    // `top_left` is set, else the sprite's origin. Angle in degrees.
    void Draw(uint32_t colour, int32_t frame, CSprite* sprite, bool top_left, float x, float y, float width,
              float height, float angle, float alpha);

    int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    bool m_enabled = false;
    int32_t m_tileModes[5] = {};
    // The geometry is rebuilt at the next draw.
    bool m_changed = true;

    // Interim record of the draws, for the tests.
    struct DrawCall {
        int32_t frame;
        bool topLeft;
        float x, y, width, height;
    };
    int32_t m_drawCount = 0;
    DrawCall m_lastDraw = {};
};
