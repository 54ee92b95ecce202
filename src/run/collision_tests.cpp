// The geometric tests between an instance's collision area and another instance, a point, a
// rectangle, an ellipse or a segment: the bounding box first, then the rotated rectangle, then
// the per-pixel mask or the skeleton's shape.
#include <algorithm>
#include <cmath>

#include "core/game_header.h"
#include "core/hooks.h"
#include "draw/sprite.h"
#include "run/instance.h"

namespace {

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
float Round(float v) {
    return std::nearbyint(v);
}

// A frame number or a rounded coordinate; 0 for values no int holds (NaN, infinities).
int32_t TruncToInt(float v) {
    // Casting a float outside the int range is undefined, so the limit lies a little below the
    // largest int; NaN fails the comparison too. The cast cuts towards zero: -1.7 gives -1, while
    // RoundToInt gives -2.
    return std::fabs(v) < 2.0e9f ? static_cast<int32_t>(v) : 0;
}

int32_t RoundToInt(float v) {
    return TruncToInt(std::nearbyint(v));
}

// Also covers a null sprite. The tests below treat an instance without frames as touching nothing,
// even when its box overlaps.
bool HasFrames(const CSprite* s) {
    return s && s->m_frameCount > 0;
}

bool IsSkeletal(const CInstance* instance) {
    const CSprite* s = Sprite_Data(instance->m_spriteIndex);
    return s && s->m_type == kSpriteSkeleton;
}

// The unit normals of edges 0 and 1.
void Axes(const OrientedBox& a, float ax[2], float ay[2]) {
    // Opposite sides are parallel, so two neighbouring edges give all the directions. The edge (0,
    // 0) to (4, 0) yields the normal (0, 1).
    for (int e = 0; e < 2; ++e) {
        const float dx = a.x[e + 1] - a.x[e], dy = a.y[e + 1] - a.y[e];
        const float length = std::sqrt(dx * dx + dy * dy);
        // An edge without length gets a zero axis instead of a division by zero. On it everything
        // projects to 0, so the strict box and point tests answer false.
        ax[e] = length > 0 ? -dy / length : 0;
        ay[e] = length > 0 ? dx / length : 0;
    }
}

void Project(const OrientedBox& a, float ax, float ay, float* lo, float* hi) {
    *lo = *hi = a.x[0] * ax + a.y[0] * ay;
    // The interval starts at corner 0 and is widened by the other three, so it is right for any
    // winding of the box.
    for (int i = 1; i < 4; ++i) {
        const float d = a.x[i] * ax + a.y[i] * ay;
        *lo = std::min(*lo, d);
        *hi = std::max(*hi, d);
    }
}

bool IsDeleted(const CInstance* instance) {
    return (instance->m_instanceFlags & kInstanceDeleted) != 0;
}

// The order is what the skeleton tests are handed: frame, x, y, both scales, angle.
void TransformOf(CInstance* instance, float t[6]) {
    t[0] = instance->GetImageIndex();
    t[1] = instance->m_x;
    t[2] = instance->m_y;
    t[3] = instance->m_xScale;
    t[4] = instance->m_yScale;
    t[5] = instance->m_angle;
}

// Lets the skeleton state set the box; true when it did.
bool PoseSkeletonBox(CInstance* instance) {
    CSkeletonInstance* skeleton = instance->GetSkeletonInstance();
    // False leaves the box and flags as they were, so the caller falls back on the ordinary
    // computation.
    if (!skeleton) return false;
    CInstance* was = g_SkeletonCurrentInstance;
    // The current skeleton instance is a global, so it is set just for this call and then put back
    // for whoever was using it.
    g_SkeletonCurrentInstance = instance;
    const bool posed =
        skeleton->GetBoundingBox(instance->m_bbox, instance->GetImageIndex(), instance->m_x, instance->m_y,
                                 instance->m_xScale, instance->m_yScale, instance->m_angle);
    g_SkeletonCurrentInstance = was;
    // Clearing the stale mark keeps ComputeIfDirty from replacing the posed box. The precise mark
    // sends the rectangle, ellipse and line tests on to the skeleton's shape.
    if (posed)
        instance->m_instanceFlags = (instance->m_instanceFlags & ~kInstanceBBoxDirty) | kInstancePreciseBox;
    return posed;
}

void ComputeIfDirty(CInstance* instance) {
    if (instance->m_instanceFlags & kInstanceBBoxDirty) Compute_BoundingBox(instance, true);
}

}  // namespace

float EdgeAllowance() {
    // Added to right and bottom edges before comparing. A box ending at 10 and another starting at
    // 10 touch in compatibility mode, since 10 is less than 11, but not in the other, where the
    // edge counts as 9.99999.
    return CollisionCompatibilityMode ? 1.0f : -0.00001f;
}

// Two rectangles are apart exactly when their projections are apart on one of their edge normals,
// so four axes settle it. Projections that merely touch count as apart.
bool OrientedBox_Overlaps(const OrientedBox& a, const OrientedBox& b) {
    float ax[4], ay[4];
    Axes(a, ax, ay);
    Axes(b, ax + 2, ay + 2);
    for (int i = 0; i < 4; ++i) {
        float alo, ahi, blo, bhi;
        Project(a, ax[i], ay[i], &alo, &ahi);
        Project(b, ax[i], ay[i], &blo, &bhi);
        if (ahi <= blo || alo >= bhi) return false;
    }
    return true;
}

bool OrientedBox_ContainsPoint(const OrientedBox& a, float x, float y) {
    float ax[2], ay[2];
    Axes(a, ax, ay);
    for (int i = 0; i < 2; ++i) {
        float lo, hi;
        Project(a, ax[i], ay[i], &lo, &hi);
        const float d = x * ax[i] + y * ay[i];
        // Points on an edge are outside. The negated form also turns NaN into a miss.
        if (!(d > lo && d < hi)) return false;
    }
    return true;
}

bool OrientedBox_OverlapsEllipse(const OrientedBox& a, float cx, float cy, float rx, float ry) {
    // Stretching x by ry / rx turns the ellipse into a circle of radius ry: with radii 20 and 10,
    // x is halved and the radius is 10. rx must not be 0; CollisionEllipse sends flat shapes
    // elsewhere first.
    const float k = std::fabs(ry / rx);
    const float r = std::fabs(ry);
    OrientedBox scaled = a;
    for (float& x : scaled.x) x *= k;
    cx *= k;
    float ax[2], ay[2];
    // Taken after the scaling, because stretching a rotated box changes the directions of its
    // edges.
    Axes(scaled, ax, ay);
    for (int i = 0; i < 2; ++i) {
        float lo, hi;
        Project(scaled, ax[i], ay[i], &lo, &hi);
        const float d = cx * ax[i] + cy * ay[i];
        if (d - r >= hi || lo >= d + r) return false;
    }
    return true;
}

bool OrientedBox_OverlapsSegment(const OrientedBox& a, float x1, float y1, float x2, float y2) {
    float ax[3], ay[3];
    Axes(a, ax, ay);
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The third axis is the segment's own normal, on which both ends project to one value. It
    // rejects a segment that passes by a corner although both box axes overlap.
    ax[2] = length > 0 ? -dy / length : 0;
    ay[2] = length > 0 ? dx / length : 0;
    for (int i = 0; i < 3; ++i) {
        float lo, hi;
        Project(a, ax[i], ay[i], &lo, &hi);
        const float d1 = x1 * ax[i] + y1 * ay[i], d2 = x2 * ax[i] + y2 * ay[i];
        if (std::min(d1, d2) >= hi || lo >= std::max(d1, d2)) return false;
    }
    return true;
}

void CInstance::PrepareBoxForTest() {
    // A skeleton is posed on every test, stale mark or not. If that set the box, the mark is gone
    // and the next call does nothing.
    PoseSkeletonBox(this);
    ComputeIfDirty(this);
}

bool Collision_Instance(CInstance* self, CInstance* other, bool update_boxes) {
    const ProfilerSection section(kProfilerCollisionInstance);
    if (self == other || IsDeleted(self) || IsDeleted(other)) return false;
    // A skeletal sprite uses its skeleton's shape unless a separate mask is set; with a mask index
    // of 0 or more the box and mask path below applies.
    if (IsSkeletal(self) && self->GetSkeletonInstance() && self->m_maskIndex < 0)
        return self->CollisionSkeleton(other, true);
    // The roles are swapped, so the instance that owns the skeleton is the one that runs the test.
    if (IsSkeletal(other) && other->GetSkeletonInstance() && other->m_maskIndex < 0)
        return other->CollisionSkeleton(self, true);
    // Index callbacks pass false: a recomputed box could change the index in the middle of the
    // search.
    if (update_boxes) {
        ComputeIfDirty(other);
        ComputeIfDirty(self);
    }
    const float e = EdgeAllowance();
    const float* a = self->m_bbox;
    const float* b = other->m_bbox;
    // Boxes are left, top, right, bottom. This cheap rejection comes before any sprite or rotation
    // work.
    if (b[0] >= a[2] + e || a[0] >= b[2] + e || b[1] >= a[3] + e || a[1] >= b[3] + e) return false;
    const CSprite* p = self->CollisionSprite();
    const CSprite* q = other->CollisionSprite();
    if (!HasFrames(p) || !HasFrames(q)) return false;
    // One rotated rectangle is enough to need this, as the upright box around it covers corners
    // that the rectangle does not.
    if ((p->m_rotatedRectangle || q->m_rotatedRectangle) &&
        !OrientedBox_Overlaps(self->GetOrientedBox(), other->GetOrientedBox()))
        return false;
    // When neither sprite has precise masks, the box answer is final.
    if (!p->m_preciseMasks && !q->m_preciseMasks) return true;
    // Both mask tests take the same arguments, so the mode picks just the function.
    const auto test = CollisionCompatibilityMode ? &CSprite::CollideMasks : &CSprite::CollideMasksExact;
    return (p->*test)(TruncToInt(self->m_imageIndex), a, q, TruncToInt(other->m_imageIndex), b, self->m_x,
                      self->m_y, self->m_xScale, self->m_yScale, self->m_angle, other->m_x, other->m_y,
                      other->m_xScale, other->m_yScale, other->m_angle);
}

bool CInstance::CollisionSkeleton(CInstance* other, bool precise) {
    // Called ahead of the direct reads of m_skeleton below; the returned pointers are not needed.
    GetSkeletonInstance();
    other->GetSkeletonInstance();
    PoseSkeletonBox(this);
    if (other->m_skeleton) PoseSkeletonBox(other);
    // Covers a box that posing did not set, such as that of an instance with no skeleton.
    ComputeIfDirty(this);
    ComputeIfDirty(other);
    const float e = EdgeAllowance();
    const float* a = m_bbox;
    const float* b = other->m_bbox;
    // The other box's right and bottom get a whole pixel in both modes.
    if (b[0] >= a[2] + e || a[0] >= b[2] + 1 || b[1] >= a[3] + e || a[1] >= b[3] + 1) return false;
    const CSprite* q = other->CollisionSprite();
    if (!HasFrames(q)) return false;
    if (!precise) return true;
    const CSprite* mine = CollisionSprite();
    if (!(mine && mine->m_preciseMasks) && !q->m_preciseMasks) return true;
    // Without a skeleton there is no finer shape to ask, so the overlap of the boxes decides.
    if (!m_skeleton) return true;
    float self_t[6];
    TransformOf(this, self_t);
    // Two skeletons are compared pose against pose; otherwise this skeleton is tested against the
    // other's sprite frame.
    if (other->m_skeleton) {
        float other_t[6];
        TransformOf(other, other_t);
        return m_skeleton->CollisionSkeleton(other->m_skeleton, self_t, other_t);
    }
    return m_skeleton->CollisionSprite(q, b, TruncToInt(other->m_imageIndex), self_t, other->m_x, other->m_y,
                                       other->m_xScale, other->m_yScale, other->m_angle);
}

bool CInstance::CollisionPoint(bool precise, float px, float py) {
    PrepareBoxForTest();
    const float e = EdgeAllowance();
    // Left and top belong to the box, right and bottom are exclusive after the allowance. With a
    // right edge of 9, x 9.5 is inside in compatibility mode and outside in the other.
    if (!(m_bbox[0] <= px && px < m_bbox[2] + e && m_bbox[1] <= py && py < m_bbox[3] + e)) return false;
    if (m_instanceFlags & kInstanceDeleted) return false;
    const CSprite* s = CollisionSprite();
    if (!HasFrames(s)) return false;
    if (s->m_rotatedRectangle && !OrientedBox_ContainsPoint(GetOrientedBox(), px, py)) return false;
    // Here the sprite's own precise setting decides, not the instance's precise flag that the
    // rectangle, ellipse and line tests read.
    if (!precise || !s->m_preciseMasks) return true;
    if (m_skeleton) {
        float t[6];
        TransformOf(this, t);
        return m_skeleton->CollisionPoint(t, px, py);
    }
    return s->PointInMask(TruncToInt(m_imageIndex), m_bbox, RoundToInt(m_x), RoundToInt(m_y), RoundToInt(px),
                          RoundToInt(py), m_xScale, m_yScale, m_angle);
}

bool CInstance::CollisionRectangle(bool precise, float x1, float y1, float x2, float y2) {
    PrepareBoxForTest();
    const float e = EdgeAllowance();
    // The corners may come in any order. A rectangle that ends exactly on the box's left or top
    // edge still passes, because those comparisons are strict.
    if (std::min(x1, x2) >= m_bbox[2] + e || m_bbox[0] > std::max(x1, x2) ||
        std::min(y1, y2) >= m_bbox[3] + e || m_bbox[1] > std::max(y1, y2) ||
        (m_instanceFlags & kInstanceDeleted))
        return false;
    const CSprite* s = CollisionSprite();
    if (!HasFrames(s)) return false;
    if (s->m_rotatedRectangle) {
        // The corners run round the rectangle, so neighbouring entries form its edges, as Axes
        // expects.
        const OrientedBox rect{{x1, x2, x2, x1}, {y1, y1, y2, y2}};
        if (!OrientedBox_Overlaps(GetOrientedBox(), rect)) return false;
    }
    // Without the instance's precise flag the box result stands, even if the caller asked for
    // precision.
    if (!precise || !(m_instanceFlags & kInstancePreciseBox)) return true;
    if (m_skeleton) {
        float t[6];
        TransformOf(this, t);
        return m_skeleton->CollisionRectangle(t, x1, y1, x2, y2);
    }
    const float rect[4] = {Round(std::min(x1, x2)), Round(std::min(y1, y2)), Round(std::max(x1, x2)),
                           Round(std::max(y1, y2))};
    return s->RectangleInMask(TruncToInt(m_imageIndex), m_bbox, RoundToInt(m_x), RoundToInt(m_y), rect,
                              m_xScale, m_yScale, m_angle);
}

bool CInstance::CollisionEllipse(bool precise, float x1, float y1, float x2, float y2) {
    PrepareBoxForTest();
    const float e = EdgeAllowance();
    if (std::min(x1, x2) >= m_bbox[2] + e || m_bbox[0] > std::max(x1, x2) ||
        std::min(y1, y2) >= m_bbox[3] + e || m_bbox[1] > std::max(y1, y2) ||
        (m_instanceFlags & kInstanceDeleted))
        return false;
    // An ellipse that rounds to no width or height is tested as a rectangle, for instance x from
    // 2.9 to 3.2. This also keeps the radii used as divisors below from being 0.
    if (Round(x1) == Round(x2) || Round(y1) == Round(y2)) return CollisionRectangle(precise, x1, y1, x2, y2);
    const float rx1 = Round(std::min(x1, x2)), ry1 = Round(std::min(y1, y2));
    const float rx2 = Round(std::max(x1, x2)), ry2 = Round(std::max(y1, y2));
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const bool x_within = cx >= m_bbox[0] && cx <= m_bbox[2];
    const bool y_within = cy >= m_bbox[1] && cy <= m_bbox[3];
    // If the centre lies within the box's span on one axis, the overlap found above is enough.
    // Otherwise the nearest part of the box is a corner, and one corner has to lie inside the
    // ellipse.
    if (!x_within && !y_within) {
        const double ecx = (static_cast<double>(rx1) + rx2) / 2, ecy = (static_cast<double>(ry1) + ry2) / 2;
        const double erx = (static_cast<double>(rx2) - rx1) / 2, ery = (static_cast<double>(ry2) - ry1) / 2;
        const double l = std::trunc(m_bbox[0]), t = std::trunc(m_bbox[1]);
        const double r = std::trunc(m_bbox[2]), b = std::trunc(m_bbox[3]);
        const double corners[4][2] = {{l, t}, {l, b}, {r, t}, {r, b}};
        bool inside = false;
        for (const auto& c : corners) {
            const double dx = (c[0] - ecx) / erx, dy = (c[1] - ecy) / ery;
            // For an ellipse in 0, 0, 20, 10 the centre is (10, 5) and the radii are 10 and 5. The
            // corner (16, 8) gives 0.36 + 0.36 = 0.72 and is inside; (18, 9) gives 1.28 and is
            // not.
            if (dx * dx + dy * dy <= 1.0) {
                inside = true;
                break;
            }
        }
        if (!inside) return false;
    }
    const CSprite* s = CollisionSprite();
    if (!HasFrames(s)) return false;
    if (s->m_rotatedRectangle && !OrientedBox_OverlapsEllipse(GetOrientedBox(), cx, cy,
                                                              std::fabs(x1 - x2) / 2, std::fabs(y2 - y1) / 2))
        return false;
    if (!precise || !(m_instanceFlags & kInstancePreciseBox)) return true;
    if (m_skeleton) {
        const float rect[4] = {rx1, ry1, rx2, ry2};
        // The pose uses the rounded position, in line with the rounded rectangle, so TransformOf
        // does not serve here.
        const float pose[6] = {GetImageIndex(), Round(m_x), Round(m_y), m_xScale, m_yScale, m_angle};
        return m_skeleton->CollisionEllipse(rect, pose);
    }
    const float rect[4] = {rx1, ry1, rx2, ry2};
    return s->EllipseInMask(TruncToInt(m_imageIndex), m_bbox, RoundToInt(m_x), RoundToInt(m_y), rect,
                            m_xScale, m_yScale, m_angle);
}

bool CInstance::CollisionLine(bool precise, float x1, float y1, float x2, float y2) {
    PrepareBoxForTest();
    const float e = EdgeAllowance();
    const float left = m_bbox[0], right = m_bbox[2] + e, top = m_bbox[1], bottom = m_bbox[3] + e;
    if (std::min(x1, x2) >= right || left > std::max(x1, x2) || std::min(y1, y2) >= bottom ||
        top > std::max(y1, y2) || (m_instanceFlags & kInstanceDeleted))
        return false;
    float xa = x1, ya = y1, xb = x2, yb = y2;
    // The clipping below needs the left end first, so the ends are swapped as pairs.
    if (x2 < x1) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    if (xa < left) {
        // Moves the left end along the segment to the box edge: from (0, 0) to (10, 10) with left
        // at 4, it becomes (4, 4). The divisor is not 0, because the test above put the right end
        // at or beyond left.
        ya = ya + (yb - ya) * (left - xa) / (xb - xa);
        xa = left;
    }
    if (xb > right) {
        // Clips the right end in the same way, from the left end as already clipped: with right at
        // 8 the example gives 10 + 6 * -2 / 6 = 8.
        yb = yb + (yb - ya) * (right - xb) / (xb - xa);
        xb = right;
    }
    // The first test compared the segment's whole extent. This one looks at the piece within the
    // box's width, and so drops a slanted line that passes above or below.
    if ((top > ya && top > yb) || (ya >= bottom && yb >= bottom)) return false;
    const CSprite* s = CollisionSprite();
    if (!HasFrames(s)) return false;
    if (s->m_rotatedRectangle && !OrientedBox_OverlapsSegment(GetOrientedBox(), xa, ya, xb, yb)) return false;
    if (!precise || !(m_instanceFlags & kInstancePreciseBox)) return true;
    if (m_skeleton) {
        float t[6];
        TransformOf(this, t);
        return m_skeleton->CollisionLine(t, xa, ya, xb, yb);
    }
    // The mask gets the clipped ends, rounded to whole pixels, not the caller's.
    return s->LineInMask(TruncToInt(m_imageIndex), m_bbox, RoundToInt(m_x), RoundToInt(m_y), Round(xa),
                         Round(ya), Round(xb), Round(yb), m_xScale, m_yScale, m_angle);
}
