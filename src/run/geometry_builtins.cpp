// The plane-geometry built-ins of the game family: points and rectangles in rectangles, triangles
// and circles.

#include <algorithm>
#include <iterator>

#include "core/arg_access.h"
#include "core/geometry.h"
#include "run/game_builtins_detail.h"

using namespace game_builtins;

namespace {

// The corners are not sorted here: unless x1 <= x2 and y1 <= y2, no point is inside. The edges
// count, so (10, 5) lies in (0, 0) to (10, 10).
void F_PointInRectangle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float px = Arg_GetFloat(args, 0), py = Arg_GetFloat(args, 1);
    const float x1 = Arg_GetFloat(args, 2), y1 = Arg_GetFloat(args, 3);
    const float x2 = Arg_GetFloat(args, 4), y2 = Arg_GetFloat(args, 5);
    ReturnReal(result, x1 <= px && px <= x2 && y1 <= py && py <= y2);
}

void F_PointInTriangle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float v[8];
    for (int i = 0; i < 8; ++i) v[i] = Arg_GetFloat(args, i);
    ReturnReal(result, Geometry_PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
}

void F_PointInCircle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float px = Arg_GetFloat(args, 0), py = Arg_GetFloat(args, 1);
    const float cx = Arg_GetFloat(args, 2), cy = Arg_GetFloat(args, 3), r = Arg_GetFloat(args, 4);
    const float dx = px - cx, dy = py - cy;
    // Comparing squares avoids a root. The sign of r needs its own test because squaring loses it:
    // r = -5 would otherwise match the points within 5 of the centre.
    ReturnReal(result, dx * dx + dy * dy <= r * r && r >= 0);
}

void F_RectangleInRectangle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float v[8];
    for (int i = 0; i < 8; ++i) v[i] = Arg_GetFloat(args, i);
    // Opposite corners may come in either order; sorting gives the sides of the first rectangle
    // (s) and the second (d).
    const float sl = std::min(v[0], v[2]), sr = std::max(v[0], v[2]);
    const float st = std::min(v[1], v[3]), sb = std::max(v[1], v[3]);
    const float dl = std::min(v[4], v[6]), dr = std::max(v[4], v[6]);
    const float dt = std::min(v[5], v[7]), db = std::max(v[5], v[7]);
    // Shared sides still count as whole inside. The reverse case, the second rectangle inside the
    // first, falls through and gives 2.
    if (sl >= dl && sr <= dr && st >= dt && sb <= db) return ReturnReal(result, 1);
    // Touching is overlap here: (0, 0) to (5, 5) against (5, 0) to (9, 5) passes with dl <= sr as
    // 5 <= 5.
    const bool overlap = sl <= dr && dl <= sr && st <= db && dt <= sb;
    ReturnReal(result, overlap ? 2 : 0);
}

// The interval a set of points covers when projected on the axis (ax, ay).
void Project(const float* xs, const float* ys, int count, float ax, float ay, float* low, float* high) {
    *low = *high = xs[0] * ax + ys[0] * ay;
    // Point 0 has already seeded both bounds, so count must be at least 1.
    for (int i = 1; i < count; ++i) {
        const float p = xs[i] * ax + ys[i] * ay;
        *low = std::min(*low, p);
        *high = std::max(*high, p);
    }
}

// Gives 1 when the triangle holds all four corners, which is enough because it is convex, 2 for a
// partial overlap and 0 when apart. With no corner inside, the shapes can still cross, as when the
// triangle lies within the rectangle, so a separating-axis test decides.
void F_RectangleInTriangle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float v[10];
    for (int i = 0; i < 10; ++i) v[i] = Arg_GetFloat(args, i);
    const float rx[4] = {v[0], v[2], v[2], v[0]}, ry[4] = {v[1], v[1], v[3], v[3]};
    const float tx[3] = {v[4], v[6], v[8]}, ty[3] = {v[5], v[7], v[9]};
    int inside = 0;
    for (int i = 0; i < 4; ++i)
        inside += Geometry_PointInTriangle(rx[i], ry[i], tx[0], ty[0], tx[1], ty[1], tx[2], ty[2]);
    if (inside == 4) return ReturnReal(result, 1);
    if (inside > 0) return ReturnReal(result, 2);
    // Convex shapes are apart when their projections on some edge normal are. The rectangle gives
    // the x and y axes, the triangle's edges fill the other three rows.
    float axes[5][2] = {{1, 0}, {0, 1}};
    for (int e = 0; e < 3; ++e) {
        const int a = e, b = (e + 1) % 3;
        // The edge turned by 90 degrees: (3, 4) gives (-4, 3). Its length does not matter, as both
        // shapes are projected on the same axis.
        axes[2 + e][0] = -(ty[b] - ty[a]);
        axes[2 + e][1] = tx[b] - tx[a];
    }
    for (const auto& axis : axes) {
        float rlow, rhigh, tlow, thigh;
        Project(rx, ry, 4, axis[0], axis[1], &rlow, &rhigh);
        Project(tx, ty, 3, axis[0], axis[1], &tlow, &thigh);
        // Touching intervals do not overlap.
        if (!(rlow < thigh && tlow < rhigh)) return ReturnReal(result, 0);
    }
    ReturnReal(result, 2);
}

void F_RectangleInCircle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float sx1 = Arg_GetFloat(args, 0), sy1 = Arg_GetFloat(args, 1);
    const float sx2 = Arg_GetFloat(args, 2), sy2 = Arg_GetFloat(args, 3);
    const float cx = Arg_GetFloat(args, 4), cy = Arg_GetFloat(args, 5), r = Arg_GetFloat(args, 6);
    const float r2 = r * r;
    auto within = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r2; };
    // The rectangle's point nearest the centre, found by clamping: centre (12, 3) against (0, 0)
    // to (10, 10) gives (10, 3). This relies on sx1 <= sx2 and sy1 <= sy2.
    const float nx = std::min(std::max(sx1, cx), sx2), ny = std::min(std::max(sy1, cy), sy2);
    if (!within(nx, ny)) return ReturnReal(result, 0);
    const bool all = within(sx1, sy1) && within(sx2, sy1) && within(sx2, sy2) && within(sx1, sy2);
    ReturnReal(result, all ? 1 : 2);
}

}  // namespace

namespace game_builtins {

std::span<const GameBuiltin> GeometryBuiltins() {
    // Static because the returned span points into it. The last value of a row must cover the
    // arguments its function reads: F_RectangleInTriangle reads 0 to 9, hence 10.
    static const GameBuiltin rows[] = {
        GAME_BUILTIN("point_in_rectangle", F_PointInRectangle, 6),
        GAME_BUILTIN("point_in_triangle", F_PointInTriangle, 8),
        GAME_BUILTIN("point_in_circle", F_PointInCircle, 5),
        GAME_BUILTIN("rectangle_in_rectangle", F_RectangleInRectangle, 8),
        GAME_BUILTIN("rectangle_in_triangle", F_RectangleInTriangle, 10),
        GAME_BUILTIN("rectangle_in_circle", F_RectangleInCircle, 7),
    };
    static_assert(std::size(rows) == 6);
    return rows;
}

}  // namespace game_builtins
