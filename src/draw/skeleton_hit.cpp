// Skeleton bounds and hit tests: the bounding-box attachments of the posed skeleton stand in for a
// sprite mask.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/hooks.h"
#include "draw/hooks.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"

namespace {

// Turns the degrees of poses and sprite angles into radians for std::sin and std::cos.
constexpr double kPi = 3.14159265358979323846;

// One NaN or infinity fails the whole set. The pixel loops below turn such values into
// whole-number ranges, which a NaN cannot give.
bool Finite(const float* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// Truncated toward zero into 64 bits; callers have checked the value is finite.
int64_t Whole(double value) {
    // Just under 2^53, so a clamped value is still an exact whole number in a double and the cast
    // cannot overflow int64_t. Whole(-2.7) is -2.
    constexpr double kLimit = 9.0e15;
    return static_cast<int64_t>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

// Strictly on one side of every edge of a convex or simple polygon given as x, y pairs.
bool StrictlyInside(const float* points, size_t n, float px, float py) {
    // Needed for the empty case too: with n at 0 the loop would not run and the function would
    // answer true.
    if (n < 3) return false;
    // Takes the side of the first edge, and each later edge must agree, so corners may run either
    // way round. For the square 0,0 2,0 2,2 0,2 the point 1,1 gives 2 on each edge and is inside;
    // 3,1 gives 2, then -2 on the second edge, and is outside.
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const double cross =
            (static_cast<double>(points[j * 2]) - points[i * 2]) * (py - points[i * 2 + 1]) -
            (static_cast<double>(points[j * 2 + 1]) - points[i * 2 + 1]) * (px - points[i * 2]);
        // Zero means the point is on the line through this edge, which counts as outside.
        if (cross == 0) return false;
        const int s = cross > 0 ? 1 : -1;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

// The slot must have an attachment: it is read without a check, and FindSlotsAtPoint filters out
// the empty slots first. The casts rely on the type tag naming the real class.
bool AttachmentHolds(const SkSlot& slot, float px, float py) {
    const SkAttachment* attachment = slot.attachment;
    switch (attachment->type) {
        case SkAttachmentType::Region: {
            float corners[8];
            static_cast<const SkRegionAttachment*>(attachment)->ComputeWorldVertices(slot.bone, corners);
            return StrictlyInside(corners, 4, px, py);
        }
        case SkAttachmentType::Mesh: {
            const auto* mesh = static_cast<const SkMeshAttachment*>(attachment);
            // A negative length becomes an empty buffer rather than a huge size_t.
            std::vector<float> world(static_cast<size_t>(std::max(mesh->worldVerticesLength, 0)));
            mesh->ComputeWorldVertices(slot, world.data());
            const size_t count = world.size() / 2;
            // The t + 2 test keeps an incomplete triple at the end of the list from being read.
            for (size_t t = 0; t + 2 < mesh->triangles.size(); t += 3) {
                float tri[6];
                bool valid = true;
                for (int k = 0; k < 3; ++k) {
                    const size_t i = mesh->triangles[t + static_cast<size_t>(k)];
                    // An index past the computed vertices drops its triangle instead of reading
                    // outside the buffer; the other triangles are still tested.
                    if (i >= count) {
                        valid = false;
                        break;
                    }
                    tri[k * 2] = world[i * 2];
                    tri[k * 2 + 1] = world[i * 2 + 1];
                }
                if (valid && StrictlyInside(tri, 3, px, py)) return true;
            }
            return false;
        }
        case SkAttachmentType::BoundingBox: {
            const auto* box = static_cast<const SkBoundingBoxAttachment*>(attachment);
            std::vector<float> world(static_cast<size_t>(std::max(box->worldVerticesLength, 0)));
            box->ComputeWorldVertices(slot, world.data());
            return StrictlyInside(world.data(), world.size() / 2, px, py);
        }
        default:
            return false;
    }
}

}  // namespace

bool CSkeletonInstance::GetBoundingBox(float box[4], float frame, float x, float y, float x_scale,
                                       float y_scale, float angle) {
    if (!m_skeleton || !m_bounds) return false;
    // Posed first: a new instance has gathered no polygons yet.
    SkSkeleton::SetYDown(true);
    // The current instance goes along, so asking for the box can also send it the animation update
    // event, even when the pose has not changed.
    Update(g_SkeletonCurrentInstance, nullptr, frame, x, y, x_scale, y_scale, angle);
    if (!HasPolygons()) return false;
    // Adding a half before truncating rounds positive edges to the nearest pixel: 10.4 gives 10
    // and 10.6 gives 11.
    box[0] = std::trunc(m_bounds->minX + 0.5f);
    box[1] = std::trunc(m_bounds->minY + 0.5f);
    box[2] = std::trunc(m_bounds->maxX + 0.5f);
    box[3] = std::trunc(m_bounds->maxY + 0.5f);
    return true;
}

// Measures the pose as it stands, without going through Update, so no event is sent. The four
// outputs are written only when the result is true.
bool CSkeletonInstance::GetMinMax(float* min_x, float* min_y, float* max_x, float* max_y) {
    if (!m_skeleton || !m_bounds) return false;
    // Must come before the bounds update, which builds its polygons from the bones' world
    // transforms.
    m_skeleton->UpdateWorldTransform();
    m_bounds->Update(*m_skeleton);
    if (!HasPolygons()) return false;
    *min_x = m_bounds->minX;
    *min_y = m_bounds->minY;
    *max_x = m_bounds->maxX;
    *max_y = m_bounds->maxY;
    return true;
}

int32_t CSkeletonInstance::GetNumBounds() {
    if (!m_skeleton || !m_bounds) return 0;
    m_skeleton->UpdateWorldTransform();
    m_bounds->Update(*m_skeleton);
    return static_cast<int32_t>(m_bounds->Count());
}

bool CSkeletonInstance::GetBounds(int32_t index, const char** name, int32_t* count, float* points,
                                  int32_t capacity) {
    // GetNumBounds does more than give the limit: it refreshes the polygons read below, and it
    // returns 0 without a skeleton, so every index is refused before m_bounds is touched.
    if (index < 0 || index >= GetNumBounds()) return false;
    const size_t i = static_cast<size_t>(index);
    // Boxes and polygons share their index. The name points into the attachment's own string, so
    // the caller must not free it or keep it beyond the attachment's life.
    if (name) *name = m_bounds->boundingBoxes[i]->name.c_str();
    const std::vector<float>& polygon = m_bounds->polygons[i];
    if (count) *count = static_cast<int32_t>(polygon.size() / 2);
    if (points) {
        // Capacity counts x, y pairs, not floats. A polygon of 5 corners with capacity 3 copies 6
        // floats while count still reports 5, so a caller can tell that its buffer was too short.
        const size_t pairs = std::min(polygon.size() / 2, static_cast<size_t>(std::max(capacity, 0)));
        std::copy(polygon.begin(), polygon.begin() + static_cast<ptrdiff_t>(pairs * 2), points);
    }
    return true;
}

// A pose is frame, x, y, x scale, y scale and angle, the order in which FindSlotsAtPoint hands it
// to Update. The polygons are tested only after posing, as they follow the bones.
bool CSkeletonInstance::CollisionPoint(const float pose[6], float px, float py) {
    if (!m_skeleton) return false;
    Pose(pose);
    return HasPolygons() && m_bounds->ContainsPoint(px, py);
}

bool CSkeletonInstance::CollisionLine(const float pose[6], float x1, float y1, float x2, float y2) {
    if (!m_skeleton) return false;
    Pose(pose);
    return HasPolygons() && m_bounds->IntersectsSegment(x1, y1, x2, y2);
}

bool CSkeletonInstance::CollisionRectangle(const float pose[6], float x1, float y1, float x2, float y2) {
    if (!m_skeleton) return false;
    Pose(pose);
    if (!HasPolygons()) return false;
    const SkBounds& b = *m_bounds;
    // Five segment tests: one diagonal, then the four sides. The diagonal can meet a polygon lying
    // wholly within the rectangle, which no side touches. The corners may come in any order.
    return b.IntersectsSegment(x1, y1, x2, y2) || b.IntersectsSegment(x1, y1, x2, y1) ||
           b.IntersectsSegment(x2, y1, x2, y2) || b.IntersectsSegment(x2, y2, x1, y2) ||
           b.IntersectsSegment(x1, y2, x1, y1);
}

bool CSkeletonInstance::CollisionSkeleton(CSkeletonInstance* other, const float pose[6],
                                          const float other_pose[6]) {
    if (!m_skeleton || !other || !other->m_skeleton) return false;
    Pose(pose);
    // Both skeletons must be posed before either one's polygons are read.
    other->Pose(other_pose);
    if (!HasPolygons() || !other->HasPolygons()) return false;
    for (const std::vector<float>& polygon : other->m_bounds->polygons) {
        const size_t n = polygon.size() / 2;
        if (n < 1) continue;
        for (size_t j = 0; j < n; ++j) {
            // Wraps round to close the polygon: with 4 corners, j = 3 pairs with k = 0.
            const size_t k = (j + 1) % n;
            if (m_bounds->IntersectsSegment(polygon[j * 2], polygon[j * 2 + 1], polygon[k * 2],
                                            polygon[k * 2 + 1]))
                return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollisionEllipse(const float rect[4], const float pose[6]) {
    if (!m_skeleton || !Finite(rect, 4) || !Finite(pose, 6)) return false;
    // The test divides by the half axes: a flat ellipse holds no point.
    if (rect[0] == rect[2] || rect[1] == rect[3]) return false;
    Pose(pose);
    if (!HasPolygons() || !Finite(&m_bounds->minX, 1) || !Finite(&m_bounds->maxY, 1)) return false;
    const SkBounds& b = *m_bounds;
    const double cx = (static_cast<double>(rect[0]) + rect[2]) / 2,
                 cy = (static_cast<double>(rect[1]) + rect[3]) / 2;
    // Negative when the rectangle's corners come swapped, which does no harm because the quotients
    // are squared below.
    const double hx = (static_cast<double>(rect[2]) - rect[0]) / 2,
                 hy = (static_cast<double>(rect[3]) - rect[1]) / 2;
    // The pixels to scan are the overlap of the skeleton's box and the ellipse's rectangle, both
    // ends included. Bounds from 2.7 to 9.4 against a rectangle from 5 to 20 give columns 5 to 9.
    const int64_t left = std::max(Whole(b.minX), Whole(std::min(rect[0], rect[2])));
    const int64_t top = std::max(Whole(b.minY), Whole(std::min(rect[1], rect[3])));
    const int64_t right = std::min(Whole(b.maxX), Whole(std::max(rect[0], rect[2])));
    const int64_t bottom = std::min(Whole(b.maxY), Whole(std::max(rect[1], rect[3])));
    if (left > right || top > bottom) return false;
    const double x = pose[1], y = pose[2], xs = pose[3], ys = pose[4];
    // Where the skeleton's position lies within its box, used as the origin when a pixel is mapped
    // back into the box.
    const double dx = x - b.minX, dy = y - b.minY;
    const double width = static_cast<double>(b.maxX) - b.minX, height = static_cast<double>(b.maxY) - b.minY;
    const bool plain = xs == 1 && ys == 1 && std::fabs(pose[5]) < 0.0001;
    // The negated angle makes the formulas in the loop undo the pose's rotation instead of
    // applying it.
    const double a = -pose[5] * kPi / 180.0;
    const double sa = std::sin(a), ca = std::cos(a);
    const double column0 = std::trunc(x - dx - 0.5), row0 = std::trunc(y - dy - 0.5);
    for (int64_t j = top; j <= bottom; ++j) {
        const double fj = static_cast<double>(j);
        const double ey = (fj - cy) / hy;
        for (int64_t i = left; i <= right; ++i) {
            const double fi = static_cast<double>(i);
            const double ex = (fi - cx) / hx;
            // The ellipse equation, border included. For the rectangle 0,0 to 10,4 the pixel 8,3
            // gives 0.36 + 0.25 and stays; 9,4 gives 0.64 + 1 and is skipped.
            if (ex * ex + ey * ey > 1) continue;
            double column, row;
            if (plain) {
                column = fi - column0;
                row = fj - row0;
            } else {
                column = std::floor((sa * (fj - y) + ca * (fi - x)) / xs + dx);
                row = std::floor((ca * (fj - y) - sa * (fi - x)) / ys + dy);
            }
            // Written as a negated range so that NaN is skipped too: a zero scale gives 0 / 0 or
            // an infinity above, and neither passes.
            if (!(column >= 0 && column < width && row >= 0 && row < height)) continue;
            if (b.ContainsPoint(static_cast<float>(fi), static_cast<float>(fj))) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollisionSprite(const CSprite* sprite, const float box[4], int32_t image_index,
                                        const float pose[6], float x, float y, float x_scale, float y_scale,
                                        float angle) {
    if (!m_skeleton) return false;
    // Done before the sprite is checked, so the skeleton takes the new pose even when the sprite
    // is refused.
    Pose(pose);
    if (!sprite || sprite->m_frameCount <= 0 || !HasPolygons()) return false;
    if (!Finite(box, 4) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle) || x_scale == 0 ||
        y_scale == 0)
        return false;
    // Must run before m_masksReady and m_masks are read.
    sprite->LoadMasks();
    const int32_t width = sprite->m_width, height = sprite->m_height;
    // Stays null when the sprite has no masks; its whole rectangle then counts as solid.
    const std::vector<uint8_t>* mask = nullptr;
    if (sprite->m_masksReady && !sprite->m_masks.empty()) {
        const int32_t image = CSprite::WrapFrame(image_index, sprite->m_frameCount);
        // Frames beyond the last mask share it: with a single mask, image 5 of 8 uses mask 0.
        const size_t m = std::min(static_cast<size_t>(image), sprite->m_masks.size() - 1);
        mask = &sprite->m_masks[m];
        // A mask shorter than the sprite holds nothing past its end.
        if (mask->size() < static_cast<size_t>(width) * static_cast<size_t>(std::max(height, 0)))
            return false;
    }
    const SkBounds& b = *m_bounds;
    const int64_t left = std::max(Whole(b.minX), Whole(box[0]));
    const int64_t top = std::max(Whole(b.minY), Whole(box[1]));
    const int64_t right = std::min(Whole(b.maxX), Whole(box[2]));
    const int64_t bottom = std::min(Whole(b.maxY), Whole(box[3]));
    if (left > right || top > bottom) return false;
    const double a = -static_cast<double>(angle) * kPi / 180.0;
    const double sa = std::sin(a), ca = std::cos(a);
    for (int64_t j = top; j <= bottom; ++j) {
        const double fj = static_cast<double>(j);
        for (int64_t i = left; i <= right; ++i) {
            const double fi = static_cast<double>(i);
            // Undoes the sprite's rotation and scale to find which of its pixels lies here. With
            // origin 16, scale 2 and angle 0, a point 10 to the right of x gives 16 + 10 / 2 = 21.
            const double mx = std::trunc(sprite->m_xOrigin + (sa * (fj - y) + ca * (fi - x)) / x_scale);
            const double my = std::trunc(sprite->m_yOrigin + (ca * (fj - y) - sa * (fi - x)) / y_scale);
            if (!(mx >= 0 && mx < width && my >= 0 && my < height)) continue;
            // One byte per pixel, row after row; zero is empty. The range test above keeps the
            // index inside the mask.
            if (mask &&
                !(*mask)[static_cast<size_t>(my) * static_cast<size_t>(width) + static_cast<size_t>(mx)])
                continue;
            if (b.ContainsPoint(static_cast<float>(fi), static_cast<float>(fj))) return true;
        }
    }
    return false;
}

void CSkeletonInstance::FindSlotsAtPoint(const CSprite* sprite, CInstance* instance, const char* animation,
                                         const char* skin, int32_t list_id, const float pose[6], float px,
                                         float py) {
    if (!Skeleton_ListExists(list_id)) return;
    // Cleared before anything can fail, so an early return leaves an empty list rather than old
    // names.
    Skeleton_ListClear(list_id);
    SkSkeleton::SetYDown(true);
    CSkeletonInstance* state = nullptr;
    SpritePose own;
    if (instance && Draw_InstancePose(instance, sprite, &own)) state = own.skeleton;
    // Declared at function level because the hits point at slots of this skeleton and are read at
    // the very end.
    std::unique_ptr<CSkeletonInstance> temporary;
    if (state) {
        // This is the instance's live skeleton, so an animation or skin named here stays on it
        // after the call; null leaves the current one.
        if (animation) state->SetAnimation(animation);
        if (skin) state->SetSkin(skin);
    } else {
        if (!sprite || !sprite->m_skeleton || !sprite->m_skeleton->Data()) return;
        temporary = std::make_unique<CSkeletonInstance>();
        temporary->Init(sprite->m_skeleton->Data());
        state = temporary.get();
        if (animation) state->SetAnimation(animation);
        // Called even with a null skin, which picks the default skin.
        state->SetSkin(skin);
    }
    if (!state->m_skeleton) return;
    state->Update(instance, nullptr, pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]);
    std::vector<const SkSlot*> hits;
    for (const SkSlot* slot : state->m_skeleton->drawOrder)
        if (slot->attachment && AttachmentHolds(*slot, px, py)) hits.push_back(slot);
    // Slots are drawn from back to front, so walking the hits backwards lists the topmost slot
    // first.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        Skeleton_ListAddString(list_id, (*it)->data.name.c_str());
}
