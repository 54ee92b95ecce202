// The motion and placement built-ins of the game family: random and snapped moves, contact,
// outside and bounce moves, wrapping, motion vectors and distances.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/arg_access.h"
#include "core/random.h"
#include "room/room.h"
#include "run/collision_queries.h"
#include "run/game_builtins_detail.h"
#include "run/instance.h"
#include "run/instance_iterator.h"

using namespace game_builtins;

namespace {

// Draws up to 100 places, snaps each one, and takes the first that Instance_PlaceFree accepts. If
// none is free, the instance stays where it was.
void F_MoveRandom(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const int32_t hsnap = Arg_GetInt32(args, 0);
    const int32_t vsnap = Arg_GetInt32(args, 1);
    if (!Run_Room) return;
    if (!(self = RequireSelf(self))) return;
    double xlow = 0, xhigh = Run_Room->m_width, ylow = 0, yhigh = Run_Room->m_height;
    // Without a sprite or a mask there is no box to keep inside, so the range stays the whole
    // room.
    if (self->m_spriteIndex >= 0 || self->m_maskIndex >= 0) {
        self->PrepareBoxForTest();
        // The range keeps the whole box inside the room.
        xlow = std::nearbyint(self->m_x - self->m_bbox[0]);
        // With a room 640 wide, m_x 100 and a box from 92 to 124, xlow is 8 and xhigh is 640 + 100
        // - 124 = 616, the positions at which the box touches the left and right edges.
        xhigh = std::nearbyint(Run_Room->m_width + self->m_x - self->m_bbox[2]);
        ylow = std::nearbyint(self->m_y - self->m_bbox[1]);
        yhigh = std::nearbyint(Run_Room->m_height + self->m_y - self->m_bbox[3]);
    }
    // The test on these two is written as !(width >= 1) so that NaN is refused too, and the upper
    // bound keeps the casts to int32_t below in range.
    const double width = xhigh - xlow, height = yhigh - ylow;
    // A box as large as the room leaves no place to draw from; the instance stays.
    if (!(width >= 1) || !(height >= 1) || width > INT32_MAX || height > INT32_MAX) return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        double x = xlow + Random_Int(static_cast<int32_t>(width));
        // Rounds down to a multiple of the snap: with hsnap 32, 100 becomes 96. A snap below 1
        // leaves the drawn value alone.
        if (hsnap >= 1) x = hsnap * std::floor(x / hsnap);
        double y = ylow + Random_Int(static_cast<int32_t>(height));
        if (vsnap >= 1) y = vsnap * std::floor(y / vsnap);
        // The test comes after snapping, so the spot tested is exactly the one the instance is
        // moved to.
        if (Instance_PlaceFree(self, static_cast<float>(x), static_cast<float>(y))) {
            self->SetPosition(static_cast<float>(x), static_cast<float>(y));
            return;
        }
    }
}

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    ReturnReal(result, Instance_PlaceFree(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)));
}

// The third argument is optional, hence the look at argc before reading it; without it the test
// covers all instances.
void F_PlaceEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = argc > 2 ? ResolveTarget(self, other, Arg_GetInt32(args, 2)) : kAll;
    ReturnReal(result, Instance_PlaceEmpty(self, target, x, y));
}

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = ResolveTarget(self, other, Arg_GetInt32(args, 2));
    // A target that resolves to kNoone answers false without running the collision query.
    ReturnReal(result, target != kNoone && Instance_PlaceMeeting(self, target, x, y));
}

// Measures how far the value lies from the nearest multiple of snap and allows 0.001 for float
// error. With snap 16, 47 is compared with 48 and fails, while 48 passes. A snap of zero or less
// puts no condition on that axis.
bool Snapped(float value, float snap) {
    if (!(snap > 0)) return true;
    return std::fabs(value - snap * std::nearbyint(value / snap)) <= 0.001f;
}

void F_PlaceSnapped(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const float hsnap = Arg_GetFloat(args, 0), vsnap = Arg_GetFloat(args, 1);
    if (!(self = RequireSelf(self))) return;
    ReturnReal(result, Snapped(self->m_x, hsnap) && Snapped(self->m_y, vsnap));
}

void F_MoveSnap(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    Instance_MoveSnap(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_MoveTowardsPoint(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    Instance_MoveTowardsPoint(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

// The template flag gives the solid and the all variant of a built-in one body with the same
// signature, so the table below can list both instantiations.
template <bool kAllInstances>
void F_MoveContact(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    Instance_MoveContact(self, kAllInstances, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

template <bool kAllInstances>
void F_MoveOutside(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    Instance_MoveOutside(self, kAllInstances, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

template <bool kAllInstances>
void F_MoveBounce(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    // The flag goes last here, whereas the contact and outside helpers take it as their second
    // argument.
    Instance_MoveBounce(self, Arg_GetBool(args, 0), kAllInstances);
}

// Shifts by the room size plus a margin on both sides. With size 640 and margin 16 the span is
// 672, so -20 becomes 652 and 660 becomes -12. Values exactly on a limit stay. Only one span is
// added or taken off, so a value further out than that is still outside afterwards.
float Wrapped(float value, float size, float margin) {
    if (value < -margin) value += size + 2 * margin;
    if (value > size + margin) value -= size + 2 * margin;
    return value;
}

void F_MoveWrap(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const bool horizontal = Arg_GetBool(args, 0), vertical = Arg_GetBool(args, 1);
    const float margin = Arg_GetFloat(args, 2);
    if (!Run_Room) return;
    if (!(self = RequireSelf(self))) return;
    if (horizontal)
        self->SetPosition(Wrapped(self->m_x, static_cast<float>(Run_Room->m_width), margin), self->m_y);
    // Reads m_x again after the horizontal move, so wrapping both axes in one call keeps the new
    // x.
    if (vertical)
        self->SetPosition(self->m_x, Wrapped(self->m_y, static_cast<float>(Run_Room->m_height), margin));
}

void F_MotionSet(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float direction = Arg_GetFloat(args, 0), speed = Arg_GetFloat(args, 1);
    if (!(self = RequireSelf(self))) return;
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

void F_MotionAdd(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const float direction = Arg_GetFloat(args, 0), speed = Arg_GetFloat(args, 1);
    if (!(self = RequireSelf(self))) return;
    self->AddMotion(direction, speed);
}

// Measures from the edge of the instance's box, not from its origin; a point inside the box or on
// its edge gives 0.
void F_DistanceToPoint(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const double x = Arg_GetReal(args, 0), y = Arg_GetReal(args, 1);
    if (!(self = RequireSelf(self))) return;
    self->PrepareBoxForTest();
    const double left = self->m_bbox[0], top = self->m_bbox[1];
    const double right = self->m_bbox[2], bottom = self->m_bbox[3];
    // Only the overshoot past the nearer edge counts, and its sign vanishes in the square. For a
    // box from 10 to 20 on both axes, the point (23, 24) gives dx 3 and dy 4, so the distance is
    // 5.
    const double dx = x < left ? x - left : x > right ? x - right : 0;
    const double dy = y < top ? y - top : y > bottom ? y - bottom : 0;
    ReturnReal(result, std::sqrt(dx * dx + dy * dy));
}

// The distance between two boxes' facing edges on one axis, whole pixels; 0 when they overlap.
double AxisGap(float low_a, float high_a, float low_b, float high_b) {
    // Edges that merely touch fail both strict comparisons and give 0. A gap from 20 to 30.7 is
    // cut to 10, not rounded to 11.
    if (low_b > high_a) return std::trunc(low_b - high_a);
    if (low_a > high_b) return std::trunc(low_a - high_b);
    return 0;
}

// Takes the smallest box-to-box distance over the instances the target selects. The starting value
// of 1000000 is also the answer when none qualifies, and the most that can be returned.
void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const int32_t target = Arg_GetInt32(args, 0);
    if (!(self = RequireSelf(self))) return;
    self->PrepareBoxForTest();
    double nearest = 1000000;
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    for (CInstance* instance; (instance = InstanceIterator_Current(&it)); InstanceIterator_Next(&it)) {
        // The instance itself may be among those selected; left in, it would overlap its own box
        // and force the result to 0.
        if (instance == self || !IsLive(instance)) continue;
        // Each box is prepared before its corners are read, as was done for self before the loop.
        instance->PrepareBoxForTest();
        // Each axis gives 0 where the boxes overlap on it, so boxes side by side yield the plain
        // gap, and gaps of 3 and 4 yield 5.
        const double gx = AxisGap(self->m_bbox[0], self->m_bbox[2], instance->m_bbox[0], instance->m_bbox[2]);
        const double gy = AxisGap(self->m_bbox[1], self->m_bbox[3], instance->m_bbox[1], instance->m_bbox[3]);
        nearest = std::min(nearest, std::sqrt(gx * gx + gy * gy));
    }
    ReturnReal(result, nearest);
}

}  // namespace

namespace game_builtins {

std::span<const GameBuiltin> MotionBuiltins() {
    // Static because the returned span points into this table and has to stay valid after the
    // call.
    static const GameBuiltin rows[] = {
        GAME_BUILTIN("move_random", F_MoveRandom, 2),
        GAME_BUILTIN("place_free", F_PlaceFree, 2),
        GAME_BUILTIN("place_empty", F_PlaceEmpty, 2),
        GAME_BUILTIN("place_meeting", F_PlaceMeeting, 3),
        GAME_BUILTIN("place_snapped", F_PlaceSnapped, 2),
        GAME_BUILTIN("move_snap", F_MoveSnap, 2),
        GAME_BUILTIN("move_towards_point", F_MoveTowardsPoint, 3),
        GAME_BUILTIN("move_contact_solid", F_MoveContact<false>, 2),
        GAME_BUILTIN("move_contact_all", F_MoveContact<true>, 2),
        GAME_BUILTIN("move_outside_solid", F_MoveOutside<false>, 2),
        GAME_BUILTIN("move_outside_all", F_MoveOutside<true>, 2),
        GAME_BUILTIN("move_bounce_solid", F_MoveBounce<false>, 1),
        GAME_BUILTIN("move_bounce_all", F_MoveBounce<true>, 1),
        GAME_BUILTIN("move_wrap", F_MoveWrap, 3),
        GAME_BUILTIN("motion_set", F_MotionSet, 2),
        GAME_BUILTIN("motion_add", F_MotionAdd, 2),
        GAME_BUILTIN("distance_to_point", F_DistanceToPoint, 2),
        GAME_BUILTIN("distance_to_object", F_DistanceToObject, 1),
    };
    // Stops the build when a row is added or removed without changing this count.
    static_assert(std::size(rows) == 18);
    return rows;
}

}  // namespace game_builtins
