// Skeleton bounds (bounding-box polygons and their box) and the clipper.
#include <algorithm>
#include <cmath>
#include <limits>

#include "draw/skeleton_runtime.h"

namespace {

bool PolygonContains(const std::vector<float>& p, float x, float y) {
    // Even-odd crossing; points on an edge are not inside.
    const size_t n = p.size() / 2;
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing edge is tested too. With no
    // points the loop never runs and the wrapped j is not used.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = p[i * 2], yi = p[i * 2 + 1], xj = p[j * 2], yj = p[j * 2 + 1];
        const float cross = (xj - xi) * (y - yi) - (yj - yi) * (x - xi);
        const bool on_segment = cross == 0 && x >= std::min(xi, xj) && x <= std::max(xi, xj) &&
                                y >= std::min(yi, yj) && y <= std::max(yi, yj);
        if (on_segment) return false;
        // The half-open test counts a corner shared by two edges once, and it holds only when yi
        // and yj differ, so the division is never by zero.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// Solves a + t * d1 = c + u * d2; both t and u must lie in 0..1, so touching at an end counts as
// crossing. Parallel segments have denom 0 and never cross, even when they overlap.
bool SegmentsCross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
    const float d1x = bx - ax, d1y = by - ay, d2x = dx - cx, d2y = dy - cy;
    const float denom = d1x * d2y - d1y * d2x;
    if (denom == 0) return false;
    const float t = ((cx - ax) * d2y - (cy - ay) * d2x) / denom;
    const float u = ((cx - ax) * d1y - (cy - ay) * d1x) / denom;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// Shoelace sum, positive for counter-clockwise order with y up: (0,0), (1,0), (1,1), (0,1) gives
// 1, and the reverse order gives -1.
float SignedArea(const std::vector<float>& p) {
    float area = 0;
    const size_t n = p.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) area += p[j * 2] * p[i * 2 + 1] - p[i * 2] * p[j * 2 + 1];
    return area / 2;
}

// Positive when the path from o through a to b turns left, zero when the three are in line.
float Cross(const float* o, const float* a, const float* b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// Expects counter-clockwise order, since one right turn is enough to fail. Points in line pass.
bool IsConvex(const std::vector<float>& p) {
    const size_t n = p.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        if (Cross(&p[i * 2], &p[((i + 1) % n) * 2], &p[((i + 2) % n) * 2]) < 0) return false;
    }
    return true;
}

// Needs a, b, c counter-clockwise. A point on the border counts as inside.
bool InTriangle(const float* p, const float* a, const float* b, const float* c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Ear clipping of a counter-clockwise polygon into triangles (convex pieces).
std::vector<std::vector<float>> Triangulate(const std::vector<float>& p) {
    std::vector<std::vector<float>> out;
    // idx lists the corners still uncut, so p itself is never changed. Each ear removes one: a
    // pentagon goes from 5 to 4 to 3 and yields three triangles.
    std::vector<size_t> idx(p.size() / 2);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    size_t guard = 0;
    while (idx.size() > 3 && guard++ < 10000) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            const float* a = &p[idx[(i + idx.size() - 1) % idx.size()] * 2];
            const float* b = &p[idx[i] * 2];
            const float* c = &p[idx[(i + 1) % idx.size()] * 2];
            // A right turn or a flat corner cannot be an ear, because its triangle would lie
            // outside the polygon or have no area.
            if (Cross(a, b, c) <= 0) continue;
            bool ear = true;
            for (size_t k : idx) {
                const float* q = &p[k * 2];
                // Compares addresses, so only the ear's own three corners are exempt; another
                // corner at the same coordinates is still tested and blocks the ear.
                if (q == a || q == b || q == c) continue;
                if (InTriangle(q, a, b, c)) {
                    ear = false;
                    break;
                }
            }
            if (!ear) continue;
            out.push_back({a[0], a[1], b[0], b[1], c[0], c[1]});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // degenerate polygon: keep what was found
    }
    if (idx.size() == 3) {
        std::vector<float> t;
        for (size_t k : idx) t.insert(t.end(), {p[k * 2], p[k * 2 + 1]});
        out.push_back(t);
    }
    return out;
}

// Clips a convex polygon (x, y, u, v per point) against a counter-clockwise convex polygon; true
// when any edge cut it.
bool ClipConvex(std::vector<float>& poly, const std::vector<float>& clip) {
    bool cut = false;
    std::vector<float> input;
    const size_t n = clip.size() / 2;
    // Each edge trims what the previous edges left over. An empty poly ends the loop early, so a
    // triangle that is wholly outside comes back as true with no points.
    for (size_t e = 0; e < n && !poly.empty(); ++e) {
        const float ex = clip[e * 2], ey = clip[e * 2 + 1];
        const float fx = clip[((e + 1) % n) * 2], fy = clip[((e + 1) % n) * 2 + 1];
        input.swap(poly);
        poly.clear();
        const size_t m = input.size() / 4;
        for (size_t i = 0; i < m; ++i) {
            const float* cur = &input[i * 4];
            const float* prev = &input[((i + m - 1) % m) * 4];
            // sc and sp are the sides of the current and previous point: zero or more is on or
            // left of the edge, which is inside for a counter-clockwise clip.
            const float sc = (fx - ex) * (cur[1] - ey) - (fy - ey) * (cur[0] - ex);
            const float sp = (fx - ex) * (prev[1] - ey) - (fy - ey) * (prev[0] - ex);
            if ((sc >= 0) != (sp >= 0)) {
                // The signs differ here, so sp - sc is not zero. With sp -1 and sc 3, t is 0.25, a
                // quarter of the way from prev to cur. All four components use the same t, which
                // keeps u and v in step with the new position.
                const float t = sp / (sp - sc);
                for (int k = 0; k < 4; ++k) poly.push_back(prev[k] + (cur[k] - prev[k]) * t);
                cut = true;
            }
            if (sc >= 0) {
                poly.insert(poly.end(), cur, cur + 4);
            } else {
                cut = true;
            }
        }
    }
    return cut;
}

}  // namespace

// Rebuilds the polygons from the slots' current attachments and bone transforms, so the world
// transforms must be computed first. polygons[i] and boundingBoxes[i] describe the same box, a
// pairing that the queries below rely on.
void SkBounds::Update(const SkSkeleton& skeleton) {
    boundingBoxes.clear();
    // Starting from the opposite extremes lets the first point set all four limits.
    minX = minY = std::numeric_limits<float>::max();
    maxX = maxY = std::numeric_limits<float>::lowest();
    size_t used = 0;
    for (const SkSlot& slot : skeleton.slots) {
        if (!slot.attachment || slot.attachment->type != SkAttachmentType::BoundingBox) continue;
        const auto* box = static_cast<const SkBoundingBoxAttachment*>(slot.attachment);
        // Polygons from an earlier update are reused, so their storage is not allocated again each
        // time.
        if (polygons.size() <= used) polygons.emplace_back();
        std::vector<float>& polygon = polygons[used++];
        polygon.resize(static_cast<size_t>(box->worldVerticesLength));
        box->ComputeWorldVertices(slot, polygon.data());
        boundingBoxes.push_back(box);
        for (size_t i = 0; i + 1 < polygon.size(); i += 2) {
            minX = std::min(minX, polygon[i]), maxX = std::max(maxX, polygon[i]);
            minY = std::min(minY, polygon[i + 1]), maxY = std::max(maxY, polygon[i + 1]);
        }
    }
    // Drops polygons left from an update with more boxes; the queries would otherwise index past
    // boundingBoxes.
    polygons.resize(used);
    // Without a single point the limits are still at their extremes, so the box becomes all zeros.
    if (used == 0 || (minX > maxX)) minX = minY = maxX = maxY = 0;
}

bool SkBounds::AabbContainsPoint(float x, float y) const {
    return !boundingBoxes.empty() && x >= minX && x <= maxX && y >= minY && y <= maxY;
}

const SkBoundingBoxAttachment* SkBounds::ContainsPoint(float x, float y) const {
    for (size_t i = 0; i < polygons.size(); ++i) {
        // Fewer than three points enclose nothing. When boxes overlap, the first in slot order is
        // returned.
        if (polygons[i].size() >= 6 && PolygonContains(polygons[i], x, y)) return boundingBoxes[i];
    }
    return nullptr;
}

// Tests the outline only, so a segment lying wholly inside a box meets no edge and does not count.
const SkBoundingBoxAttachment* SkBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
    for (size_t i = 0; i < polygons.size(); ++i) {
        const std::vector<float>& p = polygons[i];
        const size_t n = p.size() / 2;
        if (n < 2) continue;
        for (size_t k = 0, j = n - 1; k < n; j = k++) {
            if (SegmentsCross(x1, y1, x2, y2, p[j * 2], p[j * 2 + 1], p[k * 2], p[k * 2 + 1]))
                return boundingBoxes[i];
        }
    }
    return nullptr;
}

template <typename T>
bool SkScratch<T>::Resize(size_t size) {
    // Indices into the scratch are 16- and 32-bit: refuse what they cannot reach.
    constexpr uint64_t kLimit = uint64_t{1} << 31;
    if (static_cast<uint64_t>(size) > kLimit) return false;
    // Capacity starts at 16 and doubles, so a request for 100 gives 128, and it does not shrink
    // here. Growing can move the storage, so Data() has to be fetched again after a Resize.
    if (size > m_items.size()) {
        uint64_t capacity = m_items.empty() ? 16 : m_items.size();
        while (capacity < size) capacity *= 2;
        m_items.resize(static_cast<size_t>(capacity));
    }
    m_size = size;
    return true;
}

// Resize is defined in this source file, so its element types must be instantiated here for other
// sources to link against them.
template class SkScratch<float>;
template class SkScratch<uint16_t>;

void SkClipper::ClipStart(const SkSlot& slot, const SkClippingAttachment& clip) {
    // One clip is active at a time: a start during another clip is ignored until ClipEnd. Six
    // floats are three points, the least that has an area.
    if (m_clip || clip.worldVerticesLength < 6) return;
    // Only the pointer is kept, so the attachment must outlive the clip. The polygon is a
    // world-space snapshot taken now, and later bone movement does not change it.
    m_clip = &clip;
    std::vector<float> polygon(static_cast<size_t>(clip.worldVerticesLength));
    clip.ComputeWorldVertices(slot, polygon.data());
    if (SignedArea(polygon) < 0) {
        // Counter-clockwise, so "inside" is to the left of every edge.
        for (size_t i = 0, j = polygon.size() - 2; i < j; i += 2, j -= 2) {
            std::swap(polygon[i], polygon[j]);
            std::swap(polygon[i + 1], polygon[j + 1]);
        }
    }
    m_polygons.clear();
    // ClipConvex works only against convex shapes, so a concave polygon is split and each triangle
    // clips on its own.
    if (IsConvex(polygon)) {
        m_polygons.push_back(std::move(polygon));
    } else {
        m_polygons = Triangulate(polygon);
    }
}

void SkClipper::ClipEnd(const SkSlot& slot) {
    // The clip ends with the slot named by endSlot, so this has to be called for each slot after
    // it is drawn, or the clip carries on.
    if (m_clip && m_clip->endSlot == slot.data.index) ClipEnd();
}

// The clipped output is emptied as well, so it must be used before this call.
void SkClipper::ClipEnd() {
    m_clip = nullptr;
    m_polygons.clear();
    m_clippedVertices.Clear();
    m_clippedUVs.Clear();
    m_clippedTriangles.Clear();
}

// Each call replaces the previous output. vertices and uvs are parallel pairs, and triangle_count
// counts triangles, not indices. If no further points fit, it stops and keeps the triangles
// appended so far.
void SkClipper::ClipTriangles(const float* vertices, size_t vertex_count, const uint16_t* triangles,
                              size_t triangle_count, const float* uvs) {
    m_clippedVertices.Clear();
    m_clippedUVs.Clear();
    m_clippedTriangles.Clear();
    std::vector<float> poly;
    auto append = [&](const std::vector<float>& points) -> bool {
        // A fan over the clipped polygon.
        const size_t first = m_clippedVertices.Size() / 2;
        const size_t count = points.size() / 4;
        // Indices are 16-bit, so the output holds at most 65536 points, the last at index 65535.
        if (first + count > 65536) return false;
        const size_t v = m_clippedVertices.Size(), t = m_clippedTriangles.Size();
        // Callers pass at least three points, or count - 2 would wrap around.
        if (!m_clippedVertices.Resize(v + count * 2) || !m_clippedUVs.Resize(v + count * 2) ||
            !m_clippedTriangles.Resize(t + (count - 2) * 3)) {
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            m_clippedVertices.Data()[v + i * 2] = points[i * 4];
            m_clippedVertices.Data()[v + i * 2 + 1] = points[i * 4 + 1];
            m_clippedUVs.Data()[v + i * 2] = points[i * 4 + 2];
            m_clippedUVs.Data()[v + i * 2 + 1] = points[i * 4 + 3];
        }
        // Five points give the triangles 0 1 2, 0 2 3 and 0 3 4, each index raised by first.
        for (size_t i = 1; i + 1 < count; ++i) {
            uint16_t* out = m_clippedTriangles.Data() + t + (i - 1) * 3;
            out[0] = static_cast<uint16_t>(first);
            out[1] = static_cast<uint16_t>(first + i);
            out[2] = static_cast<uint16_t>(first + i + 1);
        }
        return true;
    };
    for (size_t tri = 0; tri < triangle_count * 3; tri += 3) {
        const uint16_t* idx = triangles + tri;
        if (idx[0] >= vertex_count || idx[1] >= vertex_count || idx[2] >= vertex_count) continue;
        std::vector<float> source;
        for (int k = 0; k < 3; ++k) {
            source.insert(source.end(), {vertices[idx[k] * 2], vertices[idx[k] * 2 + 1], uvs[idx[k] * 2],
                                         uvs[idx[k] * 2 + 1]});
        }
        for (const std::vector<float>& clip : m_polygons) {
            // Each piece clips a fresh copy of the triangle, so one that spans several pieces
            // leaves a part in each.
            poly = source;
            const bool cut = ClipConvex(poly, clip);
            if (!cut) {
                // Wholly inside: passes unchanged.
                std::vector<float> same;
                for (int k = 0; k < 3; ++k) {
                    same.insert(same.end(), {vertices[idx[k] * 2], vertices[idx[k] * 2 + 1], uvs[idx[k] * 2],
                                             uvs[idx[k] * 2 + 1]});
                }
                if (!append(same)) return;
                // An uncut triangle lies within this one piece, so trying the others could only
                // add duplicates.
                break;
            }
            // Twelve floats are three points; anything less is outside this piece or has no area.
            if (poly.size() >= 12 && !append(poly)) return;
        }
    }
}
