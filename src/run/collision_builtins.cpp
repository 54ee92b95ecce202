// The collision-query built-ins of the game family: point, rectangle, circle, ellipse and line; the
// single forms give the first instance, the list forms fill a ds_list.

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/arg_access.h"
#include "core/game_header.h"
#include "data/ds_ids.h"
#include "run/collision_queries.h"
#include "run/game_builtins_detail.h"
#include "run/instance.h"

using namespace game_builtins;

namespace {

// The shape's numbers in the form the queries take them. For a line the pairs are its two end
// points in the order given; for a circle they are the corners of the square around it.
struct QueryArea {
    float x1, y1, x2, y2;
    // Where ordered lists measure from.
    float referenceX, referenceY;
};

enum class Shape { kPoint, kRectangle, kCircle, kEllipse, kLine };

// Also the position of the first argument after the shape. For a circle it is 3, so target,
// precise and notme are arguments 3, 4 and 5, and the list forms add the list id at 6 and the
// ordered flag at 7.
template <Shape kShape>
constexpr int kShapeArgs = kShape == Shape::kPoint    ? 2
                           : kShape == Shape::kCircle ? 3
                                                      : 4;

template <Shape kShape>
QueryArea ReadArea(const RValue* args) {
    QueryArea a{};
    if constexpr (kShape == Shape::kPoint) {
        a.x1 = a.x2 = a.referenceX = Arg_GetFloat(args, 0);
        a.y1 = a.y2 = a.referenceY = Arg_GetFloat(args, 1);
    } else if constexpr (kShape == Shape::kCircle) {
        const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), r = Arg_GetFloat(args, 2);
        // A circle at 10, 20 with radius 5 becomes the box 5, 15 to 15, 25. The centre is stored
        // as given, not worked out again from the corners.
        a = {x - r, y - r, x + r, y + r, x, y};
    } else {
        a.x1 = Arg_GetFloat(args, 0);
        a.y1 = Arg_GetFloat(args, 1);
        a.x2 = Arg_GetFloat(args, 2);
        a.y2 = Arg_GetFloat(args, 3);
        if constexpr (kShape == Shape::kLine) {
            // Ordered line results run outward from the line's first point, not from its middle.
            a.referenceX = a.x1;
            a.referenceY = a.y1;
        } else {
            a.referenceX = (a.x1 + a.x2) / 2;
            a.referenceY = (a.y1 + a.y2) / 2;
        }
    }
    return a;
}

// With a null list the returned instance is the answer. With a list the hits are collected there
// and the caller ignores the return value.
template <Shape kShape>
CInstance* RunQuery(CInstance* self, int32_t target, bool precise, bool notme, CDS_List* list,
                    const QueryArea& a) {
    switch (kShape) {
        case Shape::kPoint:
            return Instance_CollisionPoint(self, target, precise, notme, list, a.x1, a.y1);
        case Shape::kRectangle:
            return Instance_CollisionRectangle(self, target, precise, notme, list, a.x1, a.y1, a.x2, a.y2);
        // ReadArea has already turned the circle into its bounding box, so it is an ellipse with
        // equal axes from here on.
        case Shape::kCircle:
        case Shape::kEllipse:
            return Instance_CollisionEllipse(self, target, precise, notme, list, a.x1, a.y1, a.x2, a.y2);
        case Shape::kLine:
            return Instance_CollisionLine(self, target, precise, notme, list, a.x1, a.y1, a.x2, a.y2);
    }
    return nullptr;
}

template <Shape kShape>
void F_Collision(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    constexpr int n = kShapeArgs<kShape>;
    const QueryArea area = ReadArea<kShape>(args);
    const int32_t target = ResolveTarget(self, other, Arg_GetInt32(args, n));
    const bool precise = Arg_GetBool(args, n + 1), notme = Arg_GetBool(args, n + 2);
    // kNoone must not reach the query; it is answered with a null instance directly.
    ReturnInstance(
        result, target == kNoone ? nullptr : RunQuery<kShape>(self, target, precise, notme, nullptr, area));
}

template <Shape kShape>
void F_CollisionList(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    constexpr int n = kShapeArgs<kShape>;
    const QueryArea area = ReadArea<kShape>(args);
    const int32_t target = ResolveTarget(self, other, Arg_GetInt32(args, n));
    const bool precise = Arg_GetBool(args, n + 1), notme = Arg_GetBool(args, n + 2);
    const int32_t list_id = Arg_GetInt32(args, n + 3);
    const bool ordered = Arg_GetBool(args, n + 4);
    CDS_List* list = DsList_Get(list_id);
    // An id without a list ends the call before any search is made.
    if (!list) return;
    // Hits go to the query's scratch list first. The script's list is touched only in Finish, once
    // the order is settled.
    ListQuery query(list);
    if (target != kNoone) RunQuery<kShape>(self, target, precise, notme, &query.scratch, area);
    ReturnReal(result, query.Finish(ordered, area.referenceX, area.referenceY));
}

}  // namespace

namespace game_builtins {

// Appends to the target list without clearing it, so the count returned covers the new hits and
// not the list's whole size.
int32_t ListQuery::Finish(bool ordered, float x, float y) {
    std::vector<CInstance*> found;
    found.reserve(static_cast<size_t>(scratch.Size()));
    for (int32_t i = 0; i < scratch.Size(); ++i)
        found.push_back(static_cast<CInstance*>(scratch.Get(i)->ptr));
    if (ordered) {
        // Stable, so equal distances keep the order found and a run repeats exactly.
        auto distance = [x, y](const CInstance* i) {
            // Measured to the instance's position, not its bounding box. Squares are enough for
            // comparing: from 0, 0 an instance at 3, 4 gives 25 and sorts before one at 6, 0 with
            // 36.
            const double dx = i->m_x - x, dy = i->m_y - y;
            return dx * dx + dy * dy;
        };
        std::stable_sort(found.begin(), found.end(),
                         [&](const CInstance* a, const CInstance* b) { return distance(a) < distance(b); });
    }
    // The script's list receives instance ids as reals, while the scratch list holds pointers.
    for (const CInstance* instance : found) target->Add(RValue_Real(instance->m_id));
    return static_cast<int32_t>(found.size());
}

}  // namespace game_builtins

namespace game_builtins {

std::span<const GameBuiltin> CollisionBuiltins() {
    // Static, because the returned span only points at the rows. Each argument count is the
    // shape's own plus 3 for the single form or plus 5 for the list form: a line takes 4 + 3 = 7
    // and 4 + 5 = 9.
    static const GameBuiltin rows[] = {
        GAME_BUILTIN("collision_point", F_Collision<Shape::kPoint>, 5),
        GAME_BUILTIN("collision_point_list", F_CollisionList<Shape::kPoint>, 7),
        GAME_BUILTIN("collision_rectangle", F_Collision<Shape::kRectangle>, 7),
        GAME_BUILTIN("collision_rectangle_list", F_CollisionList<Shape::kRectangle>, 9),
        GAME_BUILTIN("collision_circle", F_Collision<Shape::kCircle>, 6),
        GAME_BUILTIN("collision_circle_list", F_CollisionList<Shape::kCircle>, 8),
        GAME_BUILTIN("collision_ellipse", F_Collision<Shape::kEllipse>, 7),
        GAME_BUILTIN("collision_ellipse_list", F_CollisionList<Shape::kEllipse>, 9),
        GAME_BUILTIN("collision_line", F_Collision<Shape::kLine>, 7),
        GAME_BUILTIN("collision_line_list", F_CollisionList<Shape::kLine>, 9),
    };
    static_assert(std::size(rows) == 10);
    return rows;
}

}  // namespace game_builtins
