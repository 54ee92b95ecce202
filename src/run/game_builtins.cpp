#include "run/game_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/builtin_variables.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/geometry.h"
#include "core/random.h"
#include "core/runtime_error.h"
#include "core/timing.h"
#include "data/ds_ids.h"
#include "data/ds_list.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/collision_index.h"
#include "run/collision_queries.h"
#include "run/deferred_queues.h"
#include "run/event_dispatch.h"
#include "run/game_builtins_detail.h"
#include "run/game_commands.h"
#include "run/instance.h"
#include "run/instance_commands.h"
#include "run/instance_destroy.h"
#include "run/instance_iterator.h"
#include "run/motion_planning.h"
#include "run/mp_grid.h"
#include "run/object.h"
#include "run/path.h"
#include "run/saved_game.h"
#include "core/game_header.h"

namespace game_builtins {

void ReturnReal(RValue& result, double value) {
    result.real = value;
    result.flags = 0;
    result.kind = kValueNumber;
}

void ReturnBool(RValue& result, bool value) {
    result.real = value ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = kValueBool;
}

void ReturnInstance(RValue& result, const CInstance* instance) {
    ReturnReal(result, instance ? instance->m_id : kNoone);
}

CInstance* RequireSelf(CInstance* self) {
    if (self && self->m_kind == kObjectInstance) return self;
    Runtime_Error("current self is not an instance");
    return nullptr;
}

int32_t ResolveTarget(CInstance* self, CInstance* other, int32_t target) {
    if (target == kSelf) return self && self->m_kind == kObjectInstance ? self->m_id : kNoone;
    if (target == kOther) return other && other->m_kind == kObjectInstance ? other->m_id : kNoone;
    return target;
}

bool IsLive(const CInstance* instance) {
    return instance && instance->m_kind == kObjectInstance &&
           !(instance->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated));
}

}  // namespace game_builtins

using namespace game_builtins;

namespace {

// Motion and placement.

void F_MoveRandom(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const int32_t hsnap = Arg_GetInt32(args, 0);
    const int32_t vsnap = Arg_GetInt32(args, 1);
    if (!Run_Room) return;
    if (!(self = RequireSelf(self))) return;
    double xlow = 0, xhigh = Run_Room->m_width, ylow = 0, yhigh = Run_Room->m_height;
    if (self->m_spriteIndex >= 0 || self->m_maskIndex >= 0) {
        self->PrepareBoxForTest();
        // The range keeps the whole box inside the room.
        xlow = std::nearbyint(self->m_x - self->m_bbox[0]);
        xhigh = std::nearbyint(Run_Room->m_width + self->m_x - self->m_bbox[2]);
        ylow = std::nearbyint(self->m_y - self->m_bbox[1]);
        yhigh = std::nearbyint(Run_Room->m_height + self->m_y - self->m_bbox[3]);
    }
    const double width = xhigh - xlow, height = yhigh - ylow;
    // A box as large as the room leaves no place to draw from; the instance stays.
    if (!(width >= 1) || !(height >= 1) || width > INT32_MAX || height > INT32_MAX) return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        double x = xlow + Random_Int(static_cast<int32_t>(width));
        if (hsnap >= 1) x = hsnap * std::floor(x / hsnap);
        double y = ylow + Random_Int(static_cast<int32_t>(height));
        if (vsnap >= 1) y = vsnap * std::floor(y / vsnap);
        if (Instance_PlaceFree(self, static_cast<float>(x), static_cast<float>(y))) {
            self->SetPosition(static_cast<float>(x), static_cast<float>(y));
            return;
        }
    }
}

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    ReturnReal(result, Instance_PlaceFree(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)));
}

void F_PlaceEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = argc > 2 ? ResolveTarget(self, other, Arg_GetInt32(args, 2)) : kAll;
    ReturnReal(result, Instance_PlaceEmpty(self, target, x, y));
}

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = ResolveTarget(self, other, Arg_GetInt32(args, 2));
    ReturnReal(result, target != kNoone && Instance_PlaceMeeting(self, target, x, y));
}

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
    Instance_MoveBounce(self, Arg_GetBool(args, 0), kAllInstances);
}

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

void F_DistanceToPoint(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const double x = Arg_GetReal(args, 0), y = Arg_GetReal(args, 1);
    if (!(self = RequireSelf(self))) return;
    self->PrepareBoxForTest();
    const double left = self->m_bbox[0], top = self->m_bbox[1];
    const double right = self->m_bbox[2], bottom = self->m_bbox[3];
    const double dx = x < left ? x - left : x > right ? x - right : 0;
    const double dy = y < top ? y - top : y > bottom ? y - bottom : 0;
    ReturnReal(result, std::sqrt(dx * dx + dy * dy));
}

// The distance between two boxes' facing edges on one axis, whole pixels; 0 when they overlap.
double AxisGap(float low_a, float high_a, float low_b, float high_b) {
    if (low_b > high_a) return std::trunc(low_b - high_a);
    if (low_a > high_b) return std::trunc(low_a - high_b);
    return 0;
}

void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const int32_t target = Arg_GetInt32(args, 0);
    if (!(self = RequireSelf(self))) return;
    self->PrepareBoxForTest();
    double nearest = 1000000;
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    for (CInstance* instance; (instance = InstanceIterator_Current(&it)); InstanceIterator_Next(&it)) {
        if (instance == self || !IsLive(instance)) continue;
        instance->PrepareBoxForTest();
        const double gx = AxisGap(self->m_bbox[0], self->m_bbox[2], instance->m_bbox[0], instance->m_bbox[2]);
        const double gy = AxisGap(self->m_bbox[1], self->m_bbox[3], instance->m_bbox[1], instance->m_bbox[3]);
        nearest = std::min(nearest, std::sqrt(gx * gx + gy * gy));
    }
    ReturnReal(result, nearest);
}

// Paths and planners.

void F_PathStart(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const int32_t path = Arg_GetInt32(args, 0);
    const float speed = Arg_GetFloat(args, 1);
    const int32_t end_action = Arg_GetInt32(args, 2);
    const bool absolute = Arg_GetBool(args, 3);
    if (!(self = RequireSelf(self))) return;
    self->StartPath(path, !absolute, end_action, speed, 1.0f, 0.0f);
}

void F_PathEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (!(self = RequireSelf(self))) return;
    self->StartPath(-1, false, 0, 0, 1.0f, 0.0f);
}

// The path a planner writes into; null after the report for an index naming none.
CPath* TargetPath(int32_t index) {
    if (Path_Exists(index)) return Path_Get(index);
    Runtime_Error("Trying to assign to a non-existing path.");
    return nullptr;
}

template <bool kPotential, bool kObject>
void F_PlannerStep(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), speed = Arg_GetFloat(args, 2);
    const int32_t target = kObject ? Arg_GetInt32(args, 3) : kMPTargetAll;
    const bool check_all = kObject ? false : Arg_GetBool(args, 3);
    if (!(self = RequireSelf(self))) return;
    const bool done = kPotential ? Motion_PotentialStep(self, target, check_all, x, y, speed)
                                 : Motion_LinearStep(self, target, check_all, x, y, speed);
    ReturnReal(result, done);
}

template <bool kObject>
void F_LinearPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const int32_t path_index = Arg_GetInt32(args, 0);
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), step = Arg_GetFloat(args, 3);
    const int32_t target = kObject ? Arg_GetInt32(args, 4) : kMPTargetAll;
    const bool check_all = kObject ? false : Arg_GetBool(args, 4);
    CPath* path = TargetPath(path_index);
    if (!path || !(self = RequireSelf(self))) return;
    ReturnReal(result, Motion_LinearPath(self, path, target, check_all, x, y, step));
}

template <bool kObject>
void F_PotentialPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const int32_t path_index = Arg_GetInt32(args, 0);
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), step = Arg_GetFloat(args, 3);
    const float factor = Arg_GetFloat(args, 4);
    const int32_t target = kObject ? Arg_GetInt32(args, 5) : kMPTargetAll;
    const bool check_all = kObject ? false : Arg_GetBool(args, 5);
    CPath* path = TargetPath(path_index);
    if (!path || !(self = RequireSelf(self))) return;
    ReturnReal(result, Motion_PotentialPath(self, path, target, check_all, x, y, step, factor));
}

void F_PotentialSettings(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const float max_rotation = Arg_GetFloat(args, 0), rotation_step = Arg_GetFloat(args, 1);
    const float ahead = Arg_GetFloat(args, 2);
    Motion_PotentialSettings(Arg_GetBool(args, 3), max_rotation, rotation_step, ahead);
}

// Motion-planning grids.

void F_GridCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ReturnReal(result, MPGrid_Create(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                     Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
}

void F_GridDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    MPGrid_Destroy(Arg_GetInt32(args, 0));
}

void F_GridClearAll(RValue&, CInstance*, CInstance*, int, RValue* args) {
    MPGrid_ClearAll(Arg_GetInt32(args, 0));
}

template <void (*kCellOperation)(int32_t, int32_t, int32_t)>
void F_GridCell(RValue&, CInstance*, CInstance*, int, RValue* args) {
    kCellOperation(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_GridGetCell(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ReturnReal(result, MPGrid_GetCell(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

template <void (*kRectangleOperation)(int32_t, int32_t, int32_t, int32_t, int32_t)>
void F_GridRectangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
    kRectangleOperation(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                        Arg_GetInt32(args, 3), Arg_GetInt32(args, 4));
}

void F_GridAddInstances(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t target = ResolveTarget(self, other, Arg_GetInt32(args, 1));
    MPGrid_AddInstances(id, target, Arg_GetBool(args, 2));
}

void F_GridPath(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t path_index = Arg_GetInt32(args, 1);
    const int32_t xstart = Arg_GetInt32(args, 2), ystart = Arg_GetInt32(args, 3);
    const int32_t xgoal = Arg_GetInt32(args, 4), ygoal = Arg_GetInt32(args, 5);
    const bool diagonal = Arg_GetBool(args, 6);
    CPath* path = TargetPath(path_index);
    if (!path) return;
    ReturnReal(result, MPGrid_FindPath(id, path, xstart, ystart, xgoal, ygoal, diagonal));
}

void F_GridDraw(RValue&, CInstance*, CInstance*, int, RValue* args) {
    MPGrid_Draw(Arg_GetInt32(args, 0));
}

void F_GridToDsGrid(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t id = Arg_GetInt32(args, 0);
    // Registered with one argument: a call without the ds_grid names none.
    MPGrid_ToDsGrid(id, argc > 1 ? Arg_GetInt32(args, 1) : -1);
}

// Collision queries: the single forms give the first instance, the list forms fill a ds_list.

struct QueryArea {
    float x1, y1, x2, y2;
    // Where ordered lists measure from.
    float referenceX, referenceY;
};

enum class Shape { kPoint, kRectangle, kCircle, kEllipse, kLine };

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
        a = {x - r, y - r, x + r, y + r, x, y};
    } else {
        a.x1 = Arg_GetFloat(args, 0);
        a.y1 = Arg_GetFloat(args, 1);
        a.x2 = Arg_GetFloat(args, 2);
        a.y2 = Arg_GetFloat(args, 3);
        if constexpr (kShape == Shape::kLine) {
            a.referenceX = a.x1;
            a.referenceY = a.y1;
        } else {
            a.referenceX = (a.x1 + a.x2) / 2;
            a.referenceY = (a.y1 + a.y2) / 2;
        }
    }
    return a;
}

template <Shape kShape>
CInstance* RunQuery(CInstance* self, int32_t target, bool precise, bool notme, CDS_List* list,
                    const QueryArea& a) {
    switch (kShape) {
        case Shape::kPoint:
            return Instance_CollisionPoint(self, target, precise, notme, list, a.x1, a.y1);
        case Shape::kRectangle:
            return Instance_CollisionRectangle(self, target, precise, notme, list, a.x1, a.y1, a.x2, a.y2);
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
    if (!list) return;
    ListQuery query(list);
    if (target != kNoone) RunQuery<kShape>(self, target, precise, notme, &query.scratch, area);
    ReturnReal(result, query.Finish(ordered, area.referenceX, area.referenceY));
}

}  // namespace

namespace game_builtins {

int32_t ListQuery::Finish(bool ordered, float x, float y) {
    std::vector<CInstance*> found;
    found.reserve(static_cast<size_t>(scratch.Size()));
    for (int32_t i = 0; i < scratch.Size(); ++i)
        found.push_back(static_cast<CInstance*>(scratch.Get(i)->ptr));
    if (ordered) {
        // Stable, so equal distances keep the order found and a run repeats exactly.
        auto distance = [x, y](const CInstance* i) {
            const double dx = i->m_x - x, dy = i->m_y - y;
            return dx * dx + dy * dy;
        };
        std::stable_sort(found.begin(), found.end(),
                         [&](const CInstance* a, const CInstance* b) { return distance(a) < distance(b); });
    }
    for (const CInstance* instance : found) target->Add(RValue_Real(instance->m_id));
    return static_cast<int32_t>(found.size());
}

}  // namespace game_builtins

namespace {

// Rooms and the game.

void F_RoomGoto(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Room_Goto(Arg_GetInt32(args, 0));
}

void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int, RValue*) {
    Room_GotoPrevious();
}

void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int, RValue*) {
    Room_GotoNext();
}

void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t room = Arg_GetInt32(args, 0);
    ReturnReal(result, Room_Exists(room) ? Room_Previous(room) : -1);
}

void F_RoomNext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t room = Arg_GetInt32(args, 0);
    ReturnReal(result, Room_Exists(room) ? Room_Next(room) : -1);
}

void F_RoomRestart(RValue&, CInstance*, CInstance*, int, RValue*) {
    Room_Restart();
}

void F_GameEnd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0) g_ExitCode = Arg_GetInt32(args, 0);
    if (Game_EndScriptsRunning()) return;
    DebugConsole().Output("###game_end###%d\n", g_ExitCode);
    Game_End();
}

void F_GameRestart(RValue&, CInstance*, CInstance*, int, RValue*) {
    Game_Restart();
}

void F_ReturnMinusOne(RValue& result, CInstance*, CInstance*, int, RValue*) {
    ReturnReal(result, -1);
}

void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_Sleep(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const double milliseconds = std::min(Arg_GetReal(args, 0), 3000.0);
    if (!(milliseconds > 0)) return;
    Timing_Sleep(static_cast<int64_t>(milliseconds * 1000), false);
}

// Geometry.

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
    ReturnReal(result, dx * dx + dy * dy <= r * r && r >= 0);
}

void F_RectangleInRectangle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float v[8];
    for (int i = 0; i < 8; ++i) v[i] = Arg_GetFloat(args, i);
    const float sl = std::min(v[0], v[2]), sr = std::max(v[0], v[2]);
    const float st = std::min(v[1], v[3]), sb = std::max(v[1], v[3]);
    const float dl = std::min(v[4], v[6]), dr = std::max(v[4], v[6]);
    const float dt = std::min(v[5], v[7]), db = std::max(v[5], v[7]);
    if (sl >= dl && sr <= dr && st >= dt && sb <= db) return ReturnReal(result, 1);
    const bool overlap = sl <= dr && dl <= sr && st <= db && dt <= sb;
    ReturnReal(result, overlap ? 2 : 0);
}

// The interval a set of points covers when projected on the axis (ax, ay).
void Project(const float* xs, const float* ys, int count, float ax, float ay, float* low, float* high) {
    *low = *high = xs[0] * ax + ys[0] * ay;
    for (int i = 1; i < count; ++i) {
        const float p = xs[i] * ax + ys[i] * ay;
        *low = std::min(*low, p);
        *high = std::max(*high, p);
    }
}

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
    float axes[5][2] = {{1, 0}, {0, 1}};
    for (int e = 0; e < 3; ++e) {
        const int a = e, b = (e + 1) % 3;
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
    const float nx = std::min(std::max(sx1, cx), sx2), ny = std::min(std::max(sy1, cy), sy2);
    if (!within(nx, ny)) return ReturnReal(result, 0);
    const bool all = within(sx1, sy1) && within(sx2, sy1) && within(sx2, sy2) && within(sx1, sy2);
    ReturnReal(result, all ? 1 : 2);
}

struct GameBuiltin {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;
};

// Builtin_Call pads a shorter call to the registered count. Three handlers take optional arguments
// past what they always read (they look at the argument count for those).
#define GAME_BUILTIN(name, handler, count) \
    { name, handler, count }
#define GAME_BUILTIN_ANY(name, handler) \
    { name, handler, -1 }

const GameBuiltin kGameBuiltins[] = {
    // Motion and placement.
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
    // Paths and planners.
    GAME_BUILTIN("path_start", F_PathStart, 4),
    GAME_BUILTIN("path_end", F_PathEnd, 0),
    GAME_BUILTIN("mp_linear_step", (F_PlannerStep<false, false>), 4),
    GAME_BUILTIN("mp_linear_path", F_LinearPath<false>, 5),
    GAME_BUILTIN("mp_linear_step_object", (F_PlannerStep<false, true>), 4),
    GAME_BUILTIN("mp_linear_path_object", F_LinearPath<true>, 5),
    GAME_BUILTIN("mp_potential_settings", F_PotentialSettings, 4),
    GAME_BUILTIN("mp_potential_step", (F_PlannerStep<true, false>), 4),
    GAME_BUILTIN("mp_potential_path", F_PotentialPath<false>, 6),
    GAME_BUILTIN("mp_potential_step_object", (F_PlannerStep<true, true>), 4),
    GAME_BUILTIN("mp_potential_path_object", F_PotentialPath<true>, 6),
    // Motion-planning grids.
    GAME_BUILTIN("mp_grid_create", F_GridCreate, 6),
    GAME_BUILTIN("mp_grid_destroy", F_GridDestroy, 1),
    GAME_BUILTIN("mp_grid_clear_all", F_GridClearAll, 1),
    GAME_BUILTIN("mp_grid_clear_cell", F_GridCell<MPGrid_ClearCell>, 3),
    GAME_BUILTIN("mp_grid_clear_rectangle", F_GridRectangle<MPGrid_ClearRectangle>, 5),
    GAME_BUILTIN("mp_grid_add_cell", F_GridCell<MPGrid_AddCell>, 3),
    GAME_BUILTIN("mp_grid_get_cell", F_GridGetCell, 3),
    GAME_BUILTIN("mp_grid_add_rectangle", F_GridRectangle<MPGrid_AddRectangle>, 5),
    GAME_BUILTIN("mp_grid_add_instances", F_GridAddInstances, 3),
    GAME_BUILTIN("mp_grid_path", F_GridPath, 7),
    GAME_BUILTIN("mp_grid_draw", F_GridDraw, 1),
    GAME_BUILTIN("mp_grid_to_ds_grid", F_GridToDsGrid, 1),
    // Collision queries.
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
    // Instances.
    GAME_BUILTIN("instance_find", F_InstanceFind, 2),
    GAME_BUILTIN("instance_exists", F_InstanceExists, 1),
    GAME_BUILTIN("instance_number", F_InstanceNumber, 1),
    GAME_BUILTIN("instance_position", F_InstancePosition, 3),
    GAME_BUILTIN("instance_position_list", F_InstancePositionList, 4),
    GAME_BUILTIN("instance_nearest", F_InstanceNearest<false>, 3),
    GAME_BUILTIN("instance_furthest", F_InstanceNearest<true>, 3),
    GAME_BUILTIN("instance_place", F_InstancePlace, 3),
    GAME_BUILTIN("instance_place_list", F_InstancePlaceList, 5),
    GAME_BUILTIN("instance_create_depth", F_InstanceCreateDepth, 4),
    GAME_BUILTIN("instance_create_layer", F_InstanceCreateLayer, 4),
    GAME_BUILTIN("instance_copy", F_InstanceCopy, 1),
    GAME_BUILTIN("instance_change", F_InstanceChange, 2),
    GAME_BUILTIN_ANY("instance_destroy", F_InstanceDestroy),
    GAME_BUILTIN("position_empty", F_PositionEmpty, 2),
    GAME_BUILTIN("position_meeting", F_PositionMeeting, 3),
    GAME_BUILTIN("position_destroy", F_PositionDestroy, 2),
    GAME_BUILTIN("position_change", F_PositionChange, 4),
    GAME_BUILTIN("instance_id_get", F_InstanceIdGet, 1),
    GAME_BUILTIN("instance_deactivate_all", F_DeactivateAll, 1),
    GAME_BUILTIN("instance_deactivate_object", F_DeactivateObject, 1),
    GAME_BUILTIN("instance_deactivate_region", F_DeactivateRegion, 6),
    GAME_BUILTIN("instance_activate_all", F_ActivateAll, 0),
    GAME_BUILTIN("instance_activate_object", F_ActivateObject, 1),
    GAME_BUILTIN("instance_activate_region", F_ActivateRegion, 5),
    // Rooms and the game.
    GAME_BUILTIN("room_goto", F_RoomGoto, 1),
    GAME_BUILTIN("room_goto_previous", F_RoomGotoPrevious, 0),
    GAME_BUILTIN("room_goto_next", F_RoomGotoNext, 0),
    GAME_BUILTIN("room_previous", F_RoomPrevious, 1),
    GAME_BUILTIN("room_next", F_RoomNext, 1),
    GAME_BUILTIN("room_restart", F_RoomRestart, 0),
    GAME_BUILTIN_ANY("game_end", F_GameEnd),
    GAME_BUILTIN("game_restart", F_GameRestart, 0),
    GAME_BUILTIN("game_load", F_GameLoad, 1),
    GAME_BUILTIN("game_save", F_GameSave, 1),
    GAME_BUILTIN("game_save_buffer", F_GameSaveBuffer, 1),
    GAME_BUILTIN("game_load_buffer", F_GameLoadBuffer, 1),
    GAME_BUILTIN("transition_define", F_ReturnMinusOne, 2),
    GAME_BUILTIN("transition_exists", F_ReturnMinusOne, 1),
    GAME_BUILTIN("sleep", F_Sleep, 1),
    GAME_BUILTIN("scheduler_resolution_set", F_Nothing, 1),
    GAME_BUILTIN("scheduler_resolution_get", F_ReturnMinusOne, 0),
    // Geometry.
    GAME_BUILTIN("point_in_rectangle", F_PointInRectangle, 6),
    GAME_BUILTIN("point_in_triangle", F_PointInTriangle, 8),
    GAME_BUILTIN("point_in_circle", F_PointInCircle, 5),
    GAME_BUILTIN("rectangle_in_rectangle", F_RectangleInRectangle, 8),
    GAME_BUILTIN("rectangle_in_triangle", F_RectangleInTriangle, 10),
    GAME_BUILTIN("rectangle_in_circle", F_RectangleInCircle, 7),
};

#undef GAME_BUILTIN
#undef GAME_BUILTIN_ANY

static_assert(std::size(kGameBuiltins) == 99);

}  // namespace

void Function_Game_Register() {
    for (const GameBuiltin& b : kGameBuiltins) Builtin_Register(b.name, b.handler, b.argumentCount);
}

void Game_EndDirect(int argc, RValue** args) {
    RValue values[1];
    if (argc > 0) std::memcpy(static_cast<void*>(&values[0]), args[0], sizeof(RValue));
    RValue result = RValue_Undefined();
    F_GameEnd(result, nullptr, nullptr, argc > 0 ? 1 : 0, values);
}

void Game_RestartDirect() {
    Game_Restart();
}
