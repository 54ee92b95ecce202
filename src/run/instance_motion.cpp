// Instance motion, sprite and image changes, and the bounding and oriented boxes.
#include <algorithm>
#include <cmath>

#include "core/game_header.h"
#include "core/hooks.h"
#include "draw/sprite.h"
#include "run/collision_index.h"
#include "run/instance.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kSnap = 0.0001f;

// Round to nearest, ties to even (the default rounding mode).
float Round(float v) {
    return std::nearbyint(v);
}

// Removes the small errors left by the trigonometry: 2.99995 becomes 3, while 2.9995 is kept.
float SnapToWhole(float v) {
    const float r = Round(v);
    return std::fabs(v - r) < kSnap ? r : v;
}

// The box is not recomputed here. The dirty flag stays set until Compute_BoundingBox clears it.
void MarkAreaChanged(CInstance* instance) {
    instance->m_instanceFlags |= kInstanceBBoxDirty;
    Collision_MarkInstanceMoved(instance);
}

// The local collision rectangle (L', T', R', B') before rotation.
void LocalRectangle(const CInstance* instance, const CSprite* s, float out[4]) {
    // Nine-slice sprites work out their own scaled rectangle, since plain multiplication by the
    // scale does not fit them.
    if (s->NineSliceEnabled()) {
        s->GetScaledBBox(instance->m_xScale, instance->m_yScale, out);
        return;
    }
    const float ox = static_cast<float>(s->m_xOrigin), oy = static_cast<float>(s->m_yOrigin);
    out[0] = (std::min(s->m_bboxLeft, s->m_bboxRight) - ox) * instance->m_xScale;
    // The sprite's right and bottom edges are inclusive pixels, hence the +1. With left 0, right
    // 15, origin 8 and scale 2 the result runs from -16 to 16, which is 16 pixels doubled. A
    // negative scale leaves the left value larger than the right, so users must not rely on their
    // order.
    out[2] = (std::max(s->m_bboxLeft, s->m_bboxRight) - ox + 1) * instance->m_xScale;
    out[1] = (std::min(s->m_bboxTop, s->m_bboxBottom) - oy) * instance->m_yScale;
    out[3] = (std::max(s->m_bboxTop, s->m_bboxBottom) - oy + 1) * instance->m_yScale;
}

}  // namespace

// Derives the polar pair from the components. Directions run counterclockwise from the right while
// y grows downward, so the angle is flipped: h 3 and v 4 give about 306.87 degrees and speed 5.
// The resulting speed is never negative.
void CInstance::UpdateDirectionAndSpeed() {
    const float h = m_hspeed, v = m_vspeed;
    float d;
    if (h != 0) {
        const float a = std::atan2(v, h) * 180.0f / kPi;
        d = a <= 0 ? -a : 360.0f - a;
    } else {
        // With both components 0 the direction falls back to 0.
        d = v > 0 ? 270.0f : v < 0 ? 90.0f : 0.0f;
    }
    // Snapping can give exactly 360, for instance from 359.99995, so the wrap has to come after
    // it.
    m_direction = std::fmod(SnapToWhole(d), 360.0f);
    m_speed = SnapToWhole(std::sqrt(h * h + v * v));
    MarkAreaChanged(this);
}

// The reverse of UpdateDirectionAndSpeed. It leaves direction and speed as they are, so a negative
// speed survives: direction 0 with speed -4 gives h -4. Direction 90 with speed 4 gives v -4,
// which is upward.
void CInstance::UpdateHVSpeed() {
    m_hspeed = SnapToWhole(std::cos(m_direction * kPi / 180.0f) * m_speed);
    m_vspeed = SnapToWhole(-(std::sin(kPi * m_direction / 180.0f) * m_speed));
    MarkAreaChanged(this);
}

void CInstance::SetHSpeed(float h) {
    // An unchanged value must not reach the recomputation: setting 0 on an instance stopped
    // through SetSpeed would reset its direction to 0.
    if (h == m_hspeed) return;
    m_hspeed = h;
    UpdateDirectionAndSpeed();
}

void CInstance::SetVSpeed(float v) {
    if (v == m_vspeed) return;
    m_vspeed = v;
    UpdateDirectionAndSpeed();
}

void CInstance::SetSpeed(float s) {
    if (s == m_speed) return;
    m_speed = s;
    UpdateHVSpeed();
}

void CInstance::SetDirection(float d) {
    // fmod keeps the sign of its input, so -90 stays -90 and needs the added turn to become 270;
    // 450 becomes 90.
    float wrapped = std::fmod(d, 360.0f);
    if (wrapped < 0) wrapped += 360.0f;
    m_direction = wrapped;
    UpdateHVSpeed();
}

// Adds a vector to the current motion. The vertical part is subtracted because y grows downward,
// and the polar pair is then rebuilt from the sum.
void CInstance::AddMotion(float direction, float speed) {
    const float a = direction * kPi / 180.0f;
    m_hspeed += std::cos(a) * speed;
    m_vspeed -= std::sin(a) * speed;
    UpdateDirectionAndSpeed();
}

void CInstance::ApplyFrictionAndGravity() {
    if (m_friction != 0) {
        const float s = m_speed;
        // Friction pulls the speed toward 0 from either side; a negative friction speeds the
        // instance up.
        const float n = s > 0 ? s - m_friction : s + m_friction;
        // Stepping across 0 means the instance stops instead of reversing: speed 0.3 with friction
        // 0.5 would give -0.2 and becomes 0. The direction is kept.
        if ((s > 0 && n < 0) || (s < 0 && n > 0)) {
            m_speed = 0;
            UpdateHVSpeed();
        } else if (s != 0 && n != s) {
            m_speed = n;
            UpdateHVSpeed();
        }
    }
    // Runs after friction, so this step's gravity is not slowed until the next call. Direction 270
    // adds to the vertical speed, pulling downward.
    if (m_gravity != 0) {
        const float a = m_gravityDirection * kPi / 180.0f;
        m_hspeed += std::cos(a) * m_gravity;
        m_vspeed -= std::sin(a) * m_gravity;
        UpdateDirectionAndSpeed();
    }
}

void CInstance::SetPosition(float x, float y) {
    // Called for its side effect of filling m_skeleton. An instance with a skeleton is marked as
    // changed even when its coordinates stay the same.
    GetSkeletonInstance();
    if (!m_skeleton && x == m_x && y == m_y) return;
    m_x = x;
    m_y = y;
    MarkAreaChanged(this);
}

// Creates the skeleton on first need and keeps it in m_skeleton, which owns it until SetSprite
// replaces it. Other sprite types give null.
CSkeletonInstance* CInstance::GetSkeletonInstance() {
    if (m_skeleton) return m_skeleton;
    const CSprite* sprite = Sprite_Data(m_spriteIndex);
    if (sprite && sprite->m_type == kSpriteSkeleton) m_skeleton = new CSkeletonInstance(sprite);
    return m_skeleton;
}

SpritePose Instance_SpritePose(CInstance* instance, const CSprite* drawn) {
    SpritePose pose;
    pose.spriteIndex = instance->m_spriteIndex;
    pose.x = instance->m_x;
    pose.y = instance->m_y;
    pose.xScale = instance->m_xScale;
    pose.yScale = instance->m_yScale;
    pose.angle = instance->m_angle;
    pose.alpha = instance->m_alpha;
    // Read through the getter, because a changed skeleton animation length may first rescale the
    // index.
    pose.imageIndex = instance->GetImageIndex();
    pose.blend = instance->m_blend;
    if (drawn && drawn->m_type == kSpriteSkeleton) pose.skeleton = instance->GetSkeletonInstance();
    pose.instance = instance;
    return pose;
}

CSprite* CInstance::CollisionSprite() const {
    // A mask index of 0 or more replaces the drawn sprite for collisions; a negative one means the
    // instance's own sprite.
    return Sprite_Data(m_maskIndex >= 0 ? m_maskIndex : m_spriteIndex);
}

void CInstance::SetSprite(int32_t sprite_index) {
    if (sprite_index == m_spriteIndex) return;
    // Forgets the old animation length, so GetImageIndex records the new one instead of rescaling
    // by the ratio of two unrelated sprites.
    m_skeletonLengthCache = -1.0f;
    m_spriteIndex = sprite_index;
    float frames = 0;
    if (const CSprite* sprite = Sprite_Data(sprite_index)) {
        frames = static_cast<float>(sprite->m_frameCount);
        delete m_skeleton;
        m_skeleton = sprite->m_type == kSpriteSkeleton ? new CSkeletonInstance(sprite) : nullptr;
    }
    // Compares the whole frame: index 3.7 is kept with 4 frames and goes back to 0 with 3. An
    // unknown sprite counts as 0 frames.
    if (std::trunc(m_imageIndex) >= frames) SetImageIndex(0);
    MarkAreaChanged(this);
}

void CInstance::SetImageIndex(float value) {
    // Sequence-based sprites also move their sequence position here once sequences land.
    m_imageIndex = value;
}

void CInstance::SetMaskIndex(int32_t mask_index) {
    if (mask_index == m_maskIndex) return;
    m_maskIndex = mask_index;
    MarkAreaChanged(this);
}

// Rebuilds the flag from all five fields, so it has to be called after the new value is stored.
void CInstance::UpdateSimpleTransform() {
    const bool simple = m_xScale == 1 && m_yScale == 1 && m_angle == 0 && m_blend == 0xFFFFFF && m_alpha == 1;
    m_instanceFlags =
        simple ? m_instanceFlags | kInstanceSimpleTransform : m_instanceFlags & ~kInstanceSimpleTransform;
}

void CInstance::SetImageXScale(float value) {
    if (value == m_xScale) return;
    m_xScale = value;
    UpdateSimpleTransform();
    MarkAreaChanged(this);
}

void CInstance::SetImageYScale(float value) {
    if (value == m_yScale) return;
    m_yScale = value;
    UpdateSimpleTransform();
    MarkAreaChanged(this);
}

void CInstance::SetImageAngle(float value) {
    if (value == m_angle) return;
    m_angle = value;
    UpdateSimpleTransform();
    MarkAreaChanged(this);
}

float CInstance::GetImageIndex() {
    if (m_kind != kObjectInstance) return 0;
    if (m_skeleton) {
        const float n = GetImageNumber();
        if (n > 0) {
            // The first reading just records the length. After that the position keeps its share
            // of the animation: going from 20 to 30 frames, index 10 becomes 15 and skeleton frame
            // 7 becomes 10.
            if (m_skeletonLengthCache <= 0) {
                m_skeletonLengthCache = n;
            } else if (n != m_skeletonLengthCache) {
                const float k = n / m_skeletonLengthCache;
                m_imageIndex *= k;
                m_skeleton->m_frame = std::trunc(m_skeleton->m_frame * k);
                m_skeletonLengthCache = n;
            }
        }
    }
    return m_imageIndex;
}

float CInstance::GetImageNumber() {
    const CSprite* sprite = Sprite_Data(m_spriteIndex);
    if (!sprite) return 0;
    if (sprite->m_type != kSpriteSkeleton) return static_cast<float>(sprite->m_frameCount);
    const CSkeletonInstance* skeleton = GetSkeletonInstance();
    return skeleton ? skeleton->GetFrameCount(sprite, 0) : 0;
}

void Compute_BoundingBox(CInstance* instance, bool update_index) {
    const ProfilerSection section(kProfilerComputeBoundingBox);
    float old[4];
    // Kept because the collision index is later given the old box along with the instance.
    std::copy(std::begin(instance->m_bbox), std::end(instance->m_bbox), old);
    float* box = instance->m_bbox;
    const CSprite* s = instance->CollisionSprite();
    const float x = instance->m_x, y = instance->m_y;
    if (!s) {
        // Without a sprite the box shrinks to the instance's position.
        box[0] = box[2] = x;
        box[1] = box[3] = y;
        instance->m_instanceFlags &= ~(kInstancePreciseBox | kInstanceBBoxDirty);
        return;
    }
    const bool whole = CollisionCompatibilityMode;
    const float xs = instance->m_xScale, ys = instance->m_yScale;
    if (instance->m_angle == 0) {
        if (s->NineSliceEnabled()) {
            float n[4];
            s->GetScaledBBox(xs, ys, n);
            box[0] = x + n[0];
            box[1] = y + n[1];
            box[2] = x + n[2];
            box[3] = y + n[3];
        } else {
            const float ox = static_cast<float>(s->m_xOrigin), oy = static_cast<float>(s->m_yOrigin);
            float left = (s->m_bboxLeft - ox) * xs + x;
            // Adds the inclusive width to the left edge: at x 10 with origin 0, edges 0 to 15 and
            // scale 1, the box runs from 10 to 26.
            float right = (s->m_bboxRight - s->m_bboxLeft + 1) * xs + left;
            float top = (s->m_bboxTop - oy) * ys + y;
            float bottom = (s->m_bboxBottom - s->m_bboxTop + 1) * ys + top;
            if (whole) {
                left = Round(left);
                right = Round(right);
                top = Round(top);
                bottom = Round(bottom);
            }
            // A negative scale reverses the edges. The swap comes before the subtraction below, so
            // that the 1 is taken from the larger edge: scale -1 in the example gives -6 to 10,
            // then -6 to 9.
            if (left > right) std::swap(left, right);
            if (top > bottom) std::swap(top, bottom);
            if (whole) {
                right -= 1;
                bottom -= 1;
            }
            box[0] = left;
            box[1] = top;
            box[2] = right;
            box[3] = bottom;
        }
    } else {
        float r[4];
        LocalRectangle(instance, s, r);
        if (s->NineSliceEnabled() && whole) {
            // Makes up for the 1 taken off right and bottom after rounding; the unrotated
            // nine-slice case does neither.
            r[2] += 1;
            r[3] += 1;
        }
        const float c = std::cos(instance->m_angle * kPi / 180.0f);
        const float sn = std::sin(kPi * instance->m_angle / 180.0f);
        const float lc = r[0] * c, rc = r[2] * c, tc = r[1] * c, bc = r[3] * c;
        const float ls = r[0] * sn, rs = r[2] * sn, ts = r[1] * sn, bs = r[3] * sn;
        // A rotated corner is (px*c + py*sn, py*c - px*sn). The two terms vary independently, so
        // adding their extremes gives the box without visiting four corners. A 16 by 4 rectangle
        // from the origin, turned by 90 degrees, spans about 0 to 4 across and -16 to 0 down.
        box[0] = std::min(lc, rc) + x + std::min(bs, ts);
        box[2] = std::max(lc, rc) + x + std::max(bs, ts);
        box[1] = std::min(tc, bc) + y - std::max(ls, rs);
        box[3] = std::max(tc, bc) + y - std::min(ls, rs);
        if (whole) {
            box[0] = Round(box[0]);
            box[1] = Round(box[1]);
            box[2] = Round(box[2]) - 1;
            box[3] = Round(box[3]) - 1;
        }
    }
    instance->m_instanceFlags = s->m_preciseMasks ? instance->m_instanceFlags | kInstancePreciseBox
                                                  : instance->m_instanceFlags & ~kInstancePreciseBox;
    instance->m_instanceFlags &= ~kInstanceBBoxDirty;
    // Comes last, so the index receives the instance with its new box and flags complete.
    if (update_index) Collision_UpdateInstance(instance, old);
}

OrientedBox CInstance::GetOrientedBox() const {
    OrientedBox box{};
    const CSprite* s = CollisionSprite();
    if (!s) {
        // Without a sprite all four corners coincide at the position, without the half-pixel shift
        // used below.
        std::fill(std::begin(box.x), std::end(box.x), m_x);
        std::fill(std::begin(box.y), std::end(box.y), m_y);
        return box;
    }
    float r[4];
    LocalRectangle(this, s, r);
    // The negated angle gives the same rotation as in Compute_BoundingBox, written with the
    // opposite signs.
    const float c = std::cos(-m_angle * kPi / 180.0f), sn = std::sin(-m_angle * kPi / 180.0f);
    // Shifts the box by half a pixel: at x 10 an unrotated local span of 0 to 16 becomes 9.5 to
    // 25.5.
    const float x0 = m_x - 0.5f, y0 = m_y - 0.5f;
    // Corners go around the rectangle from left top to right top, right bottom and left bottom, so
    // neighbouring indices share an edge.
    const float px[4] = {r[0], r[2], r[2], r[0]}, py[4] = {r[1], r[1], r[3], r[3]};
    for (int i = 0; i < 4; ++i) {
        box.x[i] = x0 + px[i] * c - py[i] * sn;
        box.y[i] = y0 + px[i] * sn + py[i] * c;
    }
    return box;
}
