// Skeleton sprites: a sprite's skeleton data and an instance's skeleton-animation state.
// Interim: a stand-in until skeletal sprites land. Loading records the body it was handed and
// reports the data "not valid"; drawing records what it was asked to draw; the instance state's
// box and shape tests answer from fields the tests set (recording what they were handed).
#pragma once

#include <cstdint>

class CInstance;
class CSprite;

// The skeleton runtime's last error message.
constexpr int kSkeletonErrorTextSize = 1024;
extern char SkeletonErrorText[kSkeletonErrorTextSize];

class CSkeletonInstance;

class CSkeletonSprite {
public:
    // Single-texture body: JSON and atlas bytes at `data`, then one texture image.
    void LoadV1(const uint8_t* data, int32_t json_length, int32_t atlas_length, int32_t texture_length,
                int32_t texture_width, int32_t texture_height);
    // Multi-texture body: JSON and atlas bytes, then `texture_count` records of width, height,
    // byte length and bytes.
    void LoadV2(const uint8_t* data, int32_t json_length, int32_t atlas_length, int32_t texture_count);
    bool IsValid() const;
    void Free();

    // Draws the pose at frame position `frame`; angle in degrees.
    static void Draw(CSkeletonSprite* skeleton, uint32_t colour, float frame, float x, float y, float x_scale,
                     float y_scale, float angle, float alpha);
    // Frames of the state's current animation.
    static float GetFrameCount(const CSkeletonInstance* state, const CSprite* sprite);

    // Interim record of the loaded body.
    const uint8_t* m_data = nullptr;
    int32_t m_jsonLength = 0;
    int32_t m_atlasLength = 0;
    int32_t m_textureCount = 0;
    // Interim: the first animation's duration in seconds (0: none).
    float m_firstAnimationDuration = 0;

    // Interim record of the draws, for the tests.
    struct DrawCall {
        uint32_t colour;
        float frame, x, y, xScale, yScale, angle, alpha;
    };
    static int32_t s_drawCount;
    static DrawCall s_lastDraw;
};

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

// The instance whose draw event is running (the room drawing sets it around each Draw event, and
// the instance drawers around a skeleton draw); the skeleton code works on its state.
extern CInstance* g_SkeletonCurrentInstance;
