/*
 * Stores paths as control points and derives from them a polyline with running distances, which
 * position lookups and drawing use. Each edit of a CPath changes the control points or settings
 * and then calls ComputeCurve, which rebuilds the polyline and its length; GetPosition maps 0..1
 * along that length. The second half keeps the paths in a global table of two parallel arrays,
 * filled from the PATH chunk or grown at run time. Deleting a path leaves a hole, so the indices
 * of the others stay valid.
 */
#include "run/path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/chunk_registry.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "draw/draw_state.h"
#include "gfx/graphics_core.h"
#include "gfx/vertex_batch.h"

namespace {

constexpr float kPi = 3.1415927f;
// Has static storage because GetPoint returns a reference and needs something to refer to when the
// index is out of range.
const PathPoint kDefaultPoint = {0, 0, 1};

// The count is the new total, not an increment. The block may move, so the old pointer must not be
// used afterwards, and elements are carried over as raw bytes.
template <typename T>
T* Grow(T* array, int32_t count) {
    return static_cast<T*>(
        MemoryManager::ReAlloc(array, static_cast<size_t>(count) * sizeof(T), __FILE__, __LINE__));
}

}  // namespace

CPath::~CPath() {
    MemoryManager::Free(m_points);
    MemoryManager::Free(m_curve);
}

// Copies the points, so the caller keeps its array. That array must not be this path's own
// m_points, which is freed before the copy.
void CPath::LoadFromChunk(int32_t kind, bool closed, int32_t precision, const PathPoint* points,
                          int32_t count) {
    m_kind = kind;
    m_closed = closed;
    m_precision = precision;
    MemoryManager::Free(m_points);
    m_points = count > 0 ? Grow<PathPoint>(nullptr, count) : nullptr;
    m_pointCapacity = m_pointCount = count > 0 ? count : 0;
    if (m_pointCount > 0) std::memcpy(m_points, points, static_cast<size_t>(count) * sizeof(PathPoint));
    ComputeCurve();
}

void CPath::Assign(const CPath* other) {
    // Assigning a path to itself has to stop here, since LoadFromChunk would free the points it is
    // about to read.
    if (!other || other == this) return;
    LoadFromChunk(other->m_kind, other->m_closed, other->m_precision, other->m_points, other->m_pointCount);
}

// Kind, closed and precision survive; only the points and the curve go.
void CPath::Clear() {
    MemoryManager::Free(m_points);
    MemoryManager::Free(m_curve);
    m_points = nullptr;
    m_curve = nullptr;
    m_pointCapacity = m_pointCount = m_curveCapacity = m_curveCount = 0;
    m_length = 0;
}

void CPath::SetKind(int32_t kind) {
    m_kind = kind == 1 ? 1 : 0;
    ComputeCurve();
}

void CPath::SetClosed(bool closed) {
    m_closed = closed;
    ComputeCurve();
}

void CPath::SetPrecision(int32_t precision) {
    // Precision is the recursion depth of Subdivide. Depth d adds at most 2^d - 1 points per
    // corner, so 8 caps it at 255.
    m_precision = std::clamp(precision, 0, 8);
    ComputeCurve();
}

int32_t CPath::AddPoint(float x, float y, float speed) {
    InsertPoint(m_pointCount, x, y, speed);
    return m_pointCount - 1;
}

void CPath::InsertPoint(int32_t n, float x, float y, float speed) {
    // n equal to the count is allowed and appends; anything further out is ignored.
    if (n < 0 || n > m_pointCount) return;
    if (m_pointCount >= m_pointCapacity) {
        m_pointCapacity = m_pointCount + 6;
        m_points = Grow(m_points, m_pointCapacity);
    }
    // Opens a gap at n, after the growth above has made room for it. With 3 points and n = 1,
    // slots 1-2 move to 2-3; the ranges overlap, hence memmove.
    std::memmove(m_points + n + 1, m_points + n, static_cast<size_t>(m_pointCount - n) * sizeof(PathPoint));
    m_points[n] = {x, y, speed};
    ++m_pointCount;
    ComputeCurve();
}

void CPath::ChangePoint(int32_t n, float x, float y, float speed) {
    if (n < 0 || n >= m_pointCount) return;
    m_points[n] = {x, y, speed};
    ComputeCurve();
}

void CPath::DeletePoint(int32_t n) {
    if (n < 0 || n >= m_pointCount) return;
    // Deleting the last point moves zero bytes. The capacity is kept for later inserts.
    std::memmove(m_points + n, m_points + n + 1,
                 static_cast<size_t>(m_pointCount - n - 1) * sizeof(PathPoint));
    --m_pointCount;
    ComputeCurve();
}

// The reference points into m_points and goes stale once an insert, append or reload moves that
// array.
const PathPoint& CPath::GetPoint(int32_t n) const {
    return n >= 0 && n < m_pointCount ? m_points[n] : kDefaultPoint;
}

void CPath::AddCurvePoint(float x, float y, float speed) {
    if (m_curveCount >= m_curveCapacity) {
        m_curveCapacity = m_curveCount + 11;
        m_curve = Grow(m_curve, m_curveCapacity);
    }
    // The distance is a placeholder until ComputeDistances runs.
    m_curve[m_curveCount++] = {x, y, speed, 0};
}

// Has to run after any change to points, kind, closed or precision, or GetPosition would answer
// from the old curve. Resetting the count keeps the allocated curve for reuse.
void CPath::ComputeCurve() {
    m_curveCount = 0;
    if (m_kind == 1)
        ComputeSmooth();
    else
        ComputeStraight();
    ComputeDistances();
}

void CPath::ComputeStraight() {
    for (int32_t i = 0; i < m_pointCount; ++i) AddCurvePoint(m_points[i].x, m_points[i].y, m_points[i].speed);
    // Repeating the first point gives the closing side a length of its own: a closed square has 5
    // curve points.
    if (m_closed && m_pointCount > 0) AddCurvePoint(m_points[0].x, m_points[0].y, m_points[0].speed);
}

// Rounds each corner with a quadratic curve that runs between the midpoints of its two sides and
// uses the corner as its control point. An open path also gets its exact first and last points.
void CPath::ComputeSmooth() {
    const int32_t n = m_pointCount;
    if (n < 1) return;
    const int32_t c = m_closed ? 1 : 0;
    if (!m_closed) AddCurvePoint(m_points[0].x, m_points[0].y, m_points[0].speed);
    auto mid = [](const PathPoint& p, const PathPoint& q) {
        return PathPoint{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.speed + q.speed) / 2};
    };
    // Four open points give i = 0..1, the two inner corners; four closed points give i = 0..3, all
    // corners, with % n wrapping around. Two open points give no corner, just a straight line.
    for (int32_t i = 0; i <= n + 2 * c - 3; ++i) {
        const PathPoint& p0 = m_points[i % n];
        const PathPoint& p1 = m_points[(i + 1) % n];
        const PathPoint& p2 = m_points[(i + 2) % n];
        Subdivide(mid(p0, p1), p1, mid(p1, p2), m_precision);
    }
    if (m_closed) {
        // With precision 0 a closed path has no first point to repeat: its curve stays empty.
        if (m_curveCount > 0) AddCurvePoint(m_curve[0].x, m_curve[0].y, m_curve[0].speed);
    } else {
        AddCurvePoint(m_points[n - 1].x, m_points[n - 1].y, m_points[n - 1].speed);
    }
}

// Adds the curve's middle point and recurses into the halves, leaving out a and c themselves. For
// a (0,0), b (8,0), c (8,8) the middle is (6,2). Speed is blended with the same weights.
void CPath::Subdivide(const PathPoint& a, const PathPoint& b, const PathPoint& c, int32_t depth) {
    if (depth == 0) return;
    const PathPoint m = {(a.x + 2 * b.x + c.x) / 4, (a.y + 2 * b.y + c.y) / 4,
                         (a.speed + 2 * b.speed + c.speed) / 4};
    // Compares squared distances, so 16 means more than 4 units apart. Shorter stretches are not
    // split further.
    auto far = [](const PathPoint& p, const PathPoint& q) {
        return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) > 16;
    };
    // The first half goes in before the middle and the second half after it, because distances are
    // summed in array order.
    if (far(a, b)) Subdivide(a, {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2}, m, depth - 1);
    AddCurvePoint(m.x, m.y, m.speed);
    if (far(b, c)) Subdivide(m, {(b.x + c.x) / 2, (b.y + c.y) / 2, (b.speed + c.speed) / 2}, c, depth - 1);
}

// Gives each curve point its distance from the start. Points (0,0), (3,4), (3,10) get 0, 5 and 11,
// and the last value is the length.
void CPath::ComputeDistances() {
    m_length = 0;
    if (m_curveCount == 0) return;
    m_curve[0].distance = 0;
    for (int32_t i = 1; i < m_curveCount; ++i) {
        const float dx = m_curve[i].x - m_curve[i - 1].x;
        const float dy = m_curve[i].y - m_curve[i - 1].y;
        m_curve[i].distance = m_curve[i - 1].distance + std::sqrt(dx * dx + dy * dy);
    }
    m_length = m_curve[m_curveCount - 1].distance;
}

PathCurvePoint CPath::GetPosition(float t) const {
    if (m_curveCount == 0) return {0, 0, 100, 0};
    // With no length to travel there is no segment to interpolate on, so the first point stands
    // for every t.
    if (m_curveCount == 1 || m_length == 0) return m_curve[0];
    t = std::clamp(t, 0.0f, 1.0f);
    if (t == 0) return m_curve[0];
    if (t == 1) return m_curve[m_curveCount - 1];
    const float d = t * m_length;
    // Finds the segment that holds d; stopping at count - 2 keeps b inside the array. With
    // distances 0, 5, 11 and t = 0.5, d is 5.5, i is 1 and f is 0.5 / 6.
    int32_t i = 0;
    while (i < m_curveCount - 2 && d >= m_curve[i + 1].distance) ++i;
    const PathCurvePoint& a = m_curve[i];
    const PathCurvePoint& b = m_curve[i + 1];
    const float span = b.distance - a.distance;
    // Repeated points make a segment of zero length, which would divide by zero below.
    if (span == 0) return a;
    const float f = (d - a.distance) / span;
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.speed + (b.speed - a.speed) * f, d};
}

// The centre of the control points' bounding box, not their average: x values 0, 0 and 10 give 5.
// The rounded curve plays no part.
void CPath::Centre(float* cx, float* cy) const {
    float minX = 1e8f, maxX = -1e8f, minY = 1e8f, maxY = -1e8f;
    for (int32_t i = 0; i < m_pointCount; ++i) {
        minX = std::min(minX, m_points[i].x);
        maxX = std::max(maxX, m_points[i].x);
        minY = std::min(minY, m_points[i].y);
        maxY = std::max(maxY, m_points[i].y);
    }
    *cx = (minX + maxX) / 2;
    *cy = (minY + maxY) / 2;
}

void CPath::Reverse() {
    std::reverse(m_points, m_points + m_pointCount);
    ComputeCurve();
}

void CPath::Shift(float dx, float dy) {
    for (int32_t i = 0; i < m_pointCount; ++i) {
        m_points[i].x += dx;
        m_points[i].y += dy;
    }
    ComputeCurve();
}

void CPath::Mirror() {
    float cx, cy;
    Centre(&cx, &cy);
    // Reflects around the centre: with cx = 5, x = 2 becomes 8.
    for (int32_t i = 0; i < m_pointCount; ++i) m_points[i].x = cx - (m_points[i].x - cx);
    ComputeCurve();
}

void CPath::Flip() {
    float cx, cy;
    Centre(&cx, &cy);
    for (int32_t i = 0; i < m_pointCount; ++i) m_points[i].y = cy - (m_points[i].y - cy);
    ComputeCurve();
}

void CPath::Rotate(float degrees) {
    float cx, cy;
    Centre(&cx, &cy);
    const float a = degrees * kPi / 180;
    const float ca = std::cos(a), sa = std::sin(a);
    // The centre is taken before the loop and must stay fixed during it. At 90 degrees an offset
    // of (1, 0) becomes (0, -1), which is counter-clockwise where y points down.
    for (int32_t i = 0; i < m_pointCount; ++i) {
        const float x = m_points[i].x - cx, y = m_points[i].y - cy;
        m_points[i].x = cx + (x * ca + y * sa);
        m_points[i].y = cy + (y * ca - x * sa);
    }
    ComputeCurve();
}

// A negative factor mirrors that axis around the centre and 0 collapses it onto the centre.
void CPath::Scale(float xscale, float yscale) {
    float cx, cy;
    Centre(&cx, &cy);
    for (int32_t i = 0; i < m_pointCount; ++i) {
        m_points[i].x = cx + (m_points[i].x - cx) * xscale;
        m_points[i].y = cy + (m_points[i].y - cy) * yscale;
    }
    ComputeCurve();
}

void CPath::Append(const CPath* other) {
    if (!other || other->m_pointCount == 0) return;
    // Appending a path to itself reads the points as they were.
    const int32_t count = other->m_pointCount;
    const int32_t total = m_pointCount + count;
    if (total > m_pointCapacity) {
        m_pointCapacity = total;
        m_points = Grow(m_points, m_pointCapacity);
    }
    // other->m_points is read after Grow, so a path appended to itself uses the block's new
    // address.
    std::memmove(m_points + m_pointCount, other->m_points, static_cast<size_t>(count) * sizeof(PathPoint));
    m_pointCount = total;
    ComputeCurve();
}

void CPath::Draw(bool absolute, float x, float y) const {
    // One segment per 4 units of length: 100 units give 25 vertices, or 26 when closed. Very short
    // paths round to 0 and draw nothing.
    const int32_t segments = static_cast<int32_t>(std::nearbyint(m_length * 0.25f));
    if (segments <= 0) return;
    const int32_t count = segments + (m_closed ? 1 : 0);
    float ox = 0, oy = 0;
    // In relative mode the curve is shifted so that its start lands on (x, y); in absolute mode x
    // and y are ignored.
    if (!absolute) {
        const PathCurvePoint start = GetPosition(0);
        ox = x - start.x;
        oy = y - start.y;
    }
    auto* v = static_cast<ColourVertex*>(Graphics_ReserveVertices(kPrimLineStrip, WhiteTexture(), 16, count));
    const float z = g_GraphicsDepth;
    const uint32_t colour = Draw_GetColour();
    for (int32_t k = 0; k < count; ++k) {
        const PathCurvePoint p = GetPosition(static_cast<float>(k) / static_cast<float>(count));
        v[k] = {p.x + ox, p.y + oy, z, colour};
    }
}

// The path list: two parallel arrays (path, owned name), holes included in the count.
namespace {

CPath** g_Paths = nullptr;
char** g_PathNames = nullptr;
// One past the highest index handed out; deleting a path does not lower it.
int32_t g_PathCount = 0;
int32_t g_PathCapacity = 0;

char* CopyName(const char* name) {
    const size_t size = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    std::memcpy(copy, name, size);
    return copy;
}

void Resize(int32_t capacity) {
    g_Paths = Grow(g_Paths, capacity);
    g_PathNames = Grow(g_PathNames, capacity);
    // Clears the added slots in both arrays, which relies on g_PathCapacity still holding the old
    // size here.
    for (int32_t i = g_PathCapacity; i < capacity; ++i) {
        g_Paths[i] = nullptr;
        g_PathNames[i] = nullptr;
    }
    g_PathCapacity = capacity;
}

char* NewPathName(int32_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "__newpath%d", index);
    return CopyName(name);
}

bool LoadPathChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    return Path_Load(image, chunk, error);
}

}  // namespace

void Path_Init() {
    Path_FreeAll();
}

void Path_FreeAll() {
    for (int32_t i = 0; i < g_PathCount; ++i) {
        delete g_Paths[i];
        MemoryManager::Free(g_PathNames[i]);
    }
    MemoryManager::Free(g_Paths);
    MemoryManager::Free(g_PathNames);
    g_Paths = nullptr;
    g_PathNames = nullptr;
    g_PathCount = g_PathCapacity = 0;
}

bool Path_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    Path_FreeAll();
    ChunkReader reader(image, chunk);
    // Each entry needs its offset word; a count the payload cannot hold is refused before allocating.
    const uint32_t count = reader.Count(4, "path count");
    // Both arrays get their full size at once, so the loop can store by index without growing
    // them.
    if (reader.Ok() && count > 0) Resize(static_cast<int32_t>(count));
    const uint64_t payloadStart = chunk.offset;
    const uint64_t payloadEnd = payloadStart + chunk.length;
    for (uint32_t i = 0; i < count && reader.Ok(); ++i) {
        // Reading a record moves the cursor, so each turn seeks back to its own offset word: entry
        // 3 is at byte 16, after the count and three words.
        reader.Seek(4 + 4 * i);
        const uint32_t offset = reader.U32();
        if (!reader.Ok()) break;
        // Raised before the zero check so that empty entries count too, and so that Path_FreeAll
        // reaches this slot after a failure.
        g_PathCount = static_cast<int32_t>(i) + 1;
        if (offset == 0) continue;
        // Record offsets count from the start of the file while Seek counts from the payload. The
        // 20 bytes are the five words before the points.
        if (offset < payloadStart || uint64_t{offset} + 20 > payloadEnd) {
            reader.Seek(4 + 4 * i);
            reader.Fail("path record offset outside the chunk");
            break;
        }
        reader.Seek(static_cast<uint32_t>(offset - payloadStart));
        const char* name = reader.String("path name");
        const int32_t kind = reader.I32();
        const bool closed = reader.U32() != 0;
        const int32_t precision = reader.I32();
        const uint32_t points = reader.U32();
        if (!reader.Ok()) break;
        // Checked before allocating, with a 64-bit product so that a huge count cannot wrap to a
        // small size.
        if (uint64_t{points} * 12 > reader.Remaining()) {
            reader.Fail("path points past the end of the chunk");
            break;
        }
        auto* pts = static_cast<PathPoint*>(MemoryManager::Alloc(
            std::max<size_t>(1, size_t{points} * sizeof(PathPoint)), __FILE__, __LINE__, false));
        for (uint32_t k = 0; k < points; ++k) {
            pts[k].x = reader.F32();
            pts[k].y = reader.F32();
            pts[k].speed = reader.F32();
        }
        auto* path = new CPath;
        path->LoadFromChunk(kind, closed, precision, pts, static_cast<int32_t>(points));
        MemoryManager::Free(pts);
        g_Paths[i] = path;
        g_PathNames[i] = CopyName(name ? name : "");
    }
    if (!reader.Ok()) {
        *error = reader.Error();
        Path_FreeAll();
        return false;
    }
    return true;
}

// Counts without the holes: after deleting one of three paths this gives 2 while Path_Count still
// gives 3.
int32_t Path_CountDefined() {
    int32_t n = 0;
    for (int32_t i = 0; i < g_PathCount; ++i) n += g_Paths[i] ? 1 : 0;
    return n;
}

int32_t Path_Count() {
    return g_PathCount;
}

bool Path_Exists(int32_t index) {
    return index >= 0 && index < g_PathCount && g_Paths[index];
}

CPath* Path_Get(int32_t index) {
    return index >= 0 && index < g_PathCount ? g_Paths[index] : nullptr;
}

// The text belongs to the table and is freed with the path, so callers must not hold it across a
// delete or reload.
const char* Path_GetName(int32_t index) {
    if (!Path_Exists(index) || !g_PathNames[index]) return "<undefined>";
    return g_PathNames[index];
}

// When names repeat, the lowest index wins. The comparison is case-sensitive.
int32_t Path_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < g_PathCount; ++i)
        if (g_Paths[i] && g_PathNames[i] && std::strcmp(g_PathNames[i], name) == 0) return i;
    return -1;
}

int32_t Path_Add() {
    if (g_PathCount >= g_PathCapacity) {
        // Grows by half, with 11 extra slots when that gains nothing: capacities run 0, 11, 16,
        // 24.
        const int32_t grown = g_PathCapacity * 3 / 2;
        Resize(grown > g_PathCount ? grown : g_PathCount + 11);
    }
    const int32_t index = g_PathCount++;
    g_Paths[index] = new CPath;
    g_PathNames[index] = NewPathName(index);
    return index;
}

bool Path_Delete(int32_t index) {
    if (!Path_Exists(index)) return false;
    delete g_Paths[index];
    MemoryManager::Free(g_PathNames[index]);
    // The slot stays as a hole that Path_Add does not reuse; Path_Assign can fill it again.
    g_Paths[index] = nullptr;
    g_PathNames[index] = nullptr;
    return true;
}

int32_t Path_Duplicate(int32_t index) {
    if (!Path_Exists(index)) return -1;
    // Sets the capacity to exactly one more than the count, which can also drop spare slots: 3
    // paths in 11 slots end up with 4. Entries below the count are kept.
    Resize(g_PathCount + 1);
    const int32_t target = g_PathCount++;
    g_Paths[target] = new CPath;
    g_Paths[target]->Assign(g_Paths[index]);
    g_PathNames[target] = NewPathName(target);
    return target;
}

bool Path_Assign(int32_t target, int32_t source) {
    if (!Path_Exists(source) || target < 0 || target >= g_PathCount) return false;
    if (target == source) {
        Runtime_ErrorText("ERROR: Can not assign a path to itself!");
        return false;
    }
    // The target may be a hole, which then gets a new path and a name; an index at or past the
    // count is refused above.
    if (!g_Paths[target]) {
        g_Paths[target] = new CPath;
        if (!g_PathNames[target]) g_PathNames[target] = CopyName("");
    }
    g_Paths[target]->Assign(g_Paths[source]);
    return true;
}

void Path_DrawIndex(int32_t index, float x, float y, bool absolute) {
    CPath* path = Path_Get(index);
    if (!path) {
        Runtime_ErrorText("Trying to drawn non-existing path.");
        return;
    }
    path->Draw(absolute, x, y);
}

void Path_RegisterChunkReaders() {
    Runner_RegisterChunkReader("PATH", LoadPathChunk, Path_FreeAll);
}
