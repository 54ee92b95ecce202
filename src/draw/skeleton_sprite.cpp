#include "draw/skeleton_sprite.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "draw/sprite.h"

char SkeletonErrorText[kSkeletonErrorTextSize] = {};
CInstance* g_SkeletonCurrentInstance = nullptr;
int32_t CSkeletonSprite::s_drawCount = 0;
CSkeletonSprite::DrawCall CSkeletonSprite::s_lastDraw = {};

void CSkeletonSprite::LoadV1(const uint8_t* data, int32_t json_length, int32_t atlas_length, int32_t, int32_t,
                             int32_t) {
    m_data = data;
    m_jsonLength = json_length;
    m_atlasLength = atlas_length;
    m_textureCount = 1;
}

void CSkeletonSprite::LoadV2(const uint8_t* data, int32_t json_length, int32_t atlas_length,
                             int32_t texture_count) {
    m_data = data;
    m_jsonLength = json_length;
    m_atlasLength = atlas_length;
    m_textureCount = texture_count;
}

// No skeleton runtime yet: no atlas, JSON reader or skeleton data is ever built.
bool CSkeletonSprite::IsValid() const {
    return false;
}

void CSkeletonSprite::Free() {
    m_data = nullptr;
}

void CSkeletonSprite::Draw(CSkeletonSprite*, uint32_t colour, float frame, float x, float y, float x_scale,
                           float y_scale, float angle, float alpha) {
    ++s_drawCount;
    s_lastDraw = {colour, frame, x, y, x_scale, y_scale, angle, alpha};
}

float CSkeletonSprite::GetFrameCount(const CSkeletonInstance* state, const CSprite*) {
    return state ? state->m_frameCount : 0;
}

CSkeletonInstance::CSkeletonInstance(const CSprite* sprite)
    : m_frameCount(sprite->m_skeletonFrameCount),
      m_hasBox(sprite->m_skeletonHasBox),
      m_answer(sprite->m_skeletonAnswer) {
    std::copy(std::begin(sprite->m_skeletonBox), std::end(sprite->m_skeletonBox), std::begin(m_box));
}

bool CSkeletonInstance::GetBoundingBox(float box[4], float, float x, float y, float, float, float) {
    if (!m_hasBox) return false;
    box[0] = m_box[0] + x;
    box[1] = m_box[1] + y;
    box[2] = m_box[2] + x;
    box[3] = m_box[3] + y;
    return true;
}

namespace {

bool Record(CSkeletonInstance* state, std::initializer_list<float> args) {
    ++state->m_calls;
    std::copy_n(args.begin(), std::min<size_t>(args.size(), 6), std::begin(state->m_lastArgs));
    return state->m_answer;
}

}  // namespace

bool CSkeletonInstance::CollisionWithSkeleton(const CSkeletonInstance*, const float transform[6],
                                              const float other_transform[6]) {
    return Record(this, {transform[1], transform[2], other_transform[1], other_transform[2]});
}

bool CSkeletonInstance::CollisionWithSprite(const CSprite*, const float[4], int32_t frame,
                                            const float transform[6], float x, float y, float, float, float) {
    return Record(this, {transform[1], transform[2], x, y, static_cast<float>(frame)});
}

bool CSkeletonInstance::PointCollision(const float transform[6], float px, float py) {
    return Record(this, {transform[1], transform[2], px, py});
}

bool CSkeletonInstance::RectangleCollision(const float transform[6], float x1, float y1, float x2, float y2) {
    return Record(this, {transform[1], transform[2], x1, y1, x2, y2});
}

bool CSkeletonInstance::LineCollision(const float transform[6], float x1, float y1, float x2, float y2) {
    return Record(this, {transform[1], transform[2], x1, y1, x2, y2});
}

bool CSkeletonInstance::EllipseCollision(const float rect[4], float, float x, float y, float, float, float) {
    return Record(this, {x, y, rect[0], rect[1], rect[2], rect[3]});
}
