// What the run loop reads of sprites: the sprite record, the sprite table, the per-pixel masks and
// their collision tests, and the skeleton state an instance of a skeletal sprite carries.
// Interim: a test sprite table (sprites are added by tests) with masks set by the tests, and a
// skeleton state whose box and shape tests answer from fields the tests set, until the drawing
// and skeletal-sprite issues bring the "SPRT" chunk, loading, drawing and skeletons.
#pragma once

#include <cstdint>
#include <vector>

class CSkeletonInstance;

class CSprite {
public:
    // The nine-slice box at these scales, relative to the instance position.
    void GetNineSliceBBox(float x_scale, float y_scale, float out[4]) const;

    // Whether the pixel (px, py) of a frame's mask is set (for sprites without precise masks:
    // whether it lies in the collision box); false outside the sprite.
    bool MaskAt(int32_t frame, int32_t px, int32_t py) const;

    // Per-pixel tests. Boxes are (left, top, right, bottom) in room coordinates; x and y are the
    // instance position.
    static bool PreciseCollision(const CSprite* a, int32_t frame_a, const float box_a[4], const CSprite* b,
                                 int32_t frame_b, const float box_b[4], float xa, float ya, float xsa,
                                 float ysa, float anglea, float xb, float yb, float xsb, float ysb,
                                 float angleb);
    // The same over whole pixels with inclusive right and bottom edges.
    static bool PreciseCollisionWhole(const CSprite* a, int32_t frame_a, const float box_a[4],
                                      const CSprite* b, int32_t frame_b, const float box_b[4], float xa,
                                      float ya, float xsa, float ysa, float anglea, float xb, float yb,
                                      float xsb, float ysb, float angleb);
    bool PointCollision(int32_t frame, const float box[4], int32_t x, int32_t y, int32_t px, int32_t py,
                        float x_scale, float y_scale, float angle) const;
    bool RectangleCollision(int32_t frame, const float box[4], int32_t x, int32_t y, int32_t x1, int32_t y1,
                            int32_t x2, int32_t y2, float x_scale, float y_scale, float angle) const;
    bool EllipseCollision(int32_t frame, const float box[4], int32_t x, int32_t y, int32_t x1, int32_t y1,
                          int32_t x2, int32_t y2, float x_scale, float y_scale, float angle) const;
    bool LineCollision(int32_t frame, const float box[4], int32_t x, int32_t y, int32_t x1, int32_t y1,
                       int32_t x2, int32_t y2, float x_scale, float y_scale, float angle) const;

    float m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = 0, m_bboxBottom = 0;
    int32_t m_xOrigin = 0, m_yOrigin = 0;
    int32_t m_width = 0, m_height = 0;
    int32_t m_frameCount = 1;
    int32_t m_kind = 0;  // 2 = skeletal
    // Animation speed: frames per game frame (type 1) or frames per second (any other type).
    float m_playbackSpeed = 1.0f;
    int32_t m_playbackSpeedType = 1;
    bool m_preciseMasks = false;
    bool m_rotatedRectangle = false;
    bool m_nineSliceEnabled = false;
    // Nine-slice box at scale 1, relative to the origin; scaled by the instance's scales.
    float m_nineSliceBox[4] = {};
    // One width x height mask per frame (non-zero = solid); frames without one are empty.
    std::vector<std::vector<uint8_t>> m_masks;

    // Skeleton data of a skeletal sprite (interim): what new skeleton states start from.
    float m_skeletonFrameCount = 0;
    bool m_skeletonHasBox = true;
    float m_skeletonBox[4] = {};   // relative to the instance position
    bool m_skeletonAnswer = true;  // what the shape tests answer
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
    explicit CSkeletonInstance(const CSprite* sprite);
    CSkeletonInstance(const CSkeletonInstance&) = default;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    // Poses the skeleton and writes its axis-aligned box; true when it did.
    bool GetBoundingBox(float box[4], float image_index, float x, float y, float x_scale, float y_scale,
                        float angle);
    bool CollisionWithSkeleton(const CSkeletonInstance* other, const float transform[6],
                               const float other_transform[6]);
    bool CollisionWithSprite(const CSprite* sprite, const float box[4], int32_t frame,
                             const float transform[6], float x, float y, float x_scale, float y_scale,
                             float angle);
    bool PointCollision(const float transform[6], float px, float py);
    bool RectangleCollision(const float transform[6], float x1, float y1, float x2, float y2);
    bool LineCollision(const float transform[6], float x1, float y1, float x2, float y2);
    bool EllipseCollision(const float rect[4], float image_index, float x, float y, float x_scale,
                          float y_scale, float angle);

    float m_frame = 0;
    // Interim fake state: the sprite's skeleton data, and what the last shape test was handed.
    float m_frameCount = 0;
    bool m_hasBox = true;
    float m_box[4] = {};
    bool m_answer = true;
    int32_t m_calls = 0;
    float m_lastArgs[6] = {};
};

class CInstance;
// The instance whose skeleton the skeleton code works on; set around every call into it.
extern CInstance* g_SkeletonCurrentInstance;

struct CSkeletonSprite {
    // Frames of the state's current animation.
    static float GetFrameCount(const CSkeletonInstance* state, const CSprite* sprite);
};
