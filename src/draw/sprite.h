// What the run loop reads of sprites: the sprite record, the sprite table and the skeleton state
// an instance of a skeletal sprite carries.
// Interim: a test sprite table (sprites are added by tests) until the drawing issue brings the
// "SPRT" chunk, loading and drawing.
#pragma once

#include <cstdint>

class CSprite {
public:
    float m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = 0, m_bboxBottom = 0;
    int32_t m_xOrigin = 0, m_yOrigin = 0;
    int32_t m_width = 0, m_height = 0;
    int32_t m_frameCount = 1;
    int32_t m_kind = 0;  // 2 = skeletal
    bool m_preciseMasks = false;
    bool m_rotatedRectangle = false;
};

// The sprite at an index; null out of range or for an empty slot.
CSprite* Sprite_Data(int32_t index);
// True when 0 <= index < sprite count and the slot holds a sprite.
bool Sprite_Exists(int32_t index);

// The test table: appends a sprite (the table does not own it) and answers its index.
int32_t Sprite_AddForTest(CSprite* sprite);
void Sprite_ClearForTest();

// The skeleton-animation state of an instance. The first field is the frame position.
class CSkeletonInstance {
public:
    CSkeletonInstance() = default;
    CSkeletonInstance(const CSkeletonInstance&) = default;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    float m_frame = 0;
    float m_reserved[21] = {};
};
