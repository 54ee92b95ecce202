/*
 * Finds the instances that meet a point, shape or placed instance, counts them, picks the nearest
 * or furthest, and moves an instance in steps built on those answers. Rectangle, line and place
 * queries ask for a route per target, then either walk the room's or object's own list or search
 * the shared index; points and ellipses walk directly. State travels in a QueryState, and hits end
 * in Collect or in its empty flag. Before an index search the moved instances must be entered,
 * because the index may not change while a search runs. Place tests put self at the tested
 * position for one scope, and the moves repeat such tests through FreeAt.
 */
#include "run/collision_queries.h"

#include <climits>
#include <cmath>
#include <iterator>

#include "core/object_base.h"
#include "core/runtime_error.h"
#include "data/ds_list.h"
#include "room/room.h"
#include "run/collision_index.h"
#include "run/deferred_queues.h"
#include "run/instance.h"
#include "run/object.h"

namespace {

constexpr int32_t kAll = -3;
constexpr int32_t kFirstInstanceId = 100000;
constexpr float kPi = 3.1415927f;

// The room and object lists and the index are filtered with this, so a deleted or deactivated
// instance found in one of them is passed over.
bool IsLive(const CInstance* instance) {
    return !(instance->m_instanceFlags & kInstanceDeleted) && !instance->IsDeactivated();
}

bool IsInstance(const CInstance* self) {
    return self && self->m_kind == kObjectInstance;
}

// The place operations and moves need a real instance to move.
bool RequireInstance(const CInstance* self) {
    if (IsInstance(self)) return true;
    Runtime_Error("current self is not an instance");
    return false;
}

// Only an id target can stand for self alone. With an object index or -3 this is false even if
// self is the sole match, and the candidate loops leave self out one by one when notme is set.
bool TargetIsSelf(const CInstance* self, int32_t target) {
    return target >= kFirstInstanceId && IsInstance(self) && self->m_id == target;
}

// One query's state, handed to the index callbacks as their context: a callback that runs
// another query cannot disturb it.
struct QueryState {
    CInstance* self = nullptr;
    CInstance* result = nullptr;
    // Null asks for the first hit only; otherwise hits are appended and result stays null.
    CDS_List* list = nullptr;
    int32_t target = 0;
    bool notme = false;
    bool precise = false;
    // The corners as the caller gave them, not sorted; the shape tests accept them in either
    // order.
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Cleared by EmptyHit and SolidHit, which report a yes or no and leave result untouched.
    bool empty = true;

    // Collects a hit; false when the query is done.
    bool Collect(CInstance* instance) {
        if (!list) {
            result = instance;
            return false;
        }
        RValue value = RValue_Undefined();
        value.ptr = instance;
        value.kind = kValuePtr;
        list->Add(value);
        return true;
    }
};

// The index can hold instances outside the target, so its callbacks filter with this before any
// geometry. An id such as 100005 is compared with the id alone; an object index matches the
// instance's own object first and then the ancestors of that object.
bool PassesTarget(const CInstance* candidate, int32_t target) {
    if (!IsLive(candidate) || candidate->m_kind != kObjectInstance) return false;
    if (target == kAll) return true;
    if (target >= kFirstInstanceId) return candidate->m_id == target;
    if (candidate->m_objectIndex == target) return true;
    return candidate->m_object && candidate->m_object->InheritsFrom(target);
}

// Walks the candidates of a target without the index; `hit` tests one. Stops at the first hit
// when the query collects no list.
template <typename Hit>
void WalkDirect(QueryState& q, Hit hit) {
    // True means carry on. A miss carries on; a hit carries on only if Collect says so, which is
    // the case when a list gathers the hits.
    auto visit = [&](CInstance* candidate) {
        if (!IsLive(candidate) || (q.notme && candidate == q.self)) return true;
        return !hit(candidate) || q.Collect(candidate);
    };
    if (q.target == kAll) {
        if (!Run_Room) return;
        for (CInstance* instance = Run_Room->m_active.first; instance;) {
            // The successor is read before the candidate is tested, so the walk does not depend on
            // the candidate's link afterwards.
            CInstance* next = instance->m_roomNext;
            if (!visit(instance)) return;
            instance = next;
        }
    } else if (q.target >= kFirstInstanceId) {
        // An id names one instance at most, so the answer of visit is not needed to stop anything.
        if (CInstance* instance = InstanceIdMap_Find(q.target)) visit(instance);
    } else if (q.target >= 0) {
        const CObject* object = Object_Data(q.target);
        if (!object) return;
        for (auto* node = object->m_allInstances.First(); node;) {
            auto* next = node->next;
            if (!visit(node->item)) return;
            node = next;
        }
    }
}

// Without an index no callback runs: result stays null and empty stays true, which callers read as
// nothing met.
void SearchIndex(const CollisionBox& box, CollisionTree::Callback callback, QueryState* q) {
    if (g_CollisionTree) g_CollisionTree->Search(box, nullptr, callback, q);
}

// Accepts corners in any order: (10, 5) and (2, 8) give the box 2, 5, 10, 8.
CollisionBox BoxOf(float x1, float y1, float x2, float y2) {
    return {std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2), std::fmax(y1, y2)};
}

// The index compares entry boxes only, so the target filter and the real shape test follow here.
// Returning true goes on with the search, false ends it.
bool RectangleHit(CInstance* candidate, void* context) {
    auto* q = static_cast<QueryState*>(context);
    if (!PassesTarget(candidate, q->target) || (q->notme && candidate == q->self)) return true;
    if (!candidate->CollisionRectangle(q->precise, q->x1, q->y1, q->x2, q->y2)) return true;
    return q->Collect(candidate);
}

// Tests with the end points in the caller's order, although the index search itself may have been
// started from the other end.
bool LineHit(CInstance* candidate, void* context) {
    auto* q = static_cast<QueryState*>(context);
    if (!PassesTarget(candidate, q->target) || (q->notme && candidate == q->self)) return true;
    if (!candidate->CollisionLine(q->precise, q->x1, q->y1, q->x2, q->y2)) return true;
    return q->Collect(candidate);
}

// Self is left out whatever notme says. The boxes are not refreshed here, because recomputing one
// could change the index that is being searched.
bool PlaceHit(CInstance* candidate, void* context) {
    auto* q = static_cast<QueryState*>(context);
    if (candidate == q->self || !PassesTarget(candidate, q->target)) return true;
    if (!Collision_Instance(candidate, q->self, false)) return true;
    return q->Collect(candidate);
}

// One hit settles the answer, so the search stops there and no instance is recorded. Self is
// recognised by its id.
bool EmptyHit(CInstance* candidate, void* context) {
    auto* q = static_cast<QueryState*>(context);
    if (candidate->m_id == q->self->m_id || !PassesTarget(candidate, q->target)) return true;
    if (!Collision_Instance(candidate, q->self, false)) return true;
    q->empty = false;
    return false;
}

// Takes no notice of the query's target: any live solid instance other than self blocks.
bool SolidHit(CInstance* candidate, void* context) {
    auto* q = static_cast<QueryState*>(context);
    if (!IsLive(candidate) || candidate->m_kind != kObjectInstance) return true;
    if (!(candidate->m_instanceFlags & kInstanceSolid) || candidate->m_id == q->self->m_id) return true;
    if (!Collision_Instance(candidate, q->self, false)) return true;
    q->empty = false;
    return false;
}

// Self at another place for one test: the box there is computed without touching the index (no
// index change may happen inside a search), and both come back afterwards. The move marks self
// moved, so its entry is refreshed before the next pass or query.
class TemporaryPlace {
public:
    // Position, stale mark and box are all saved before SetPosition, which can change the last
    // two.
    TemporaryPlace(CInstance* self, float x, float y)
        : self_(self), x_(self->m_x), y_(self->m_y), dirty_(self->m_instanceFlags & kInstanceBBoxDirty) {
        std::copy(std::begin(self->m_bbox), std::end(self->m_bbox), box_);
        self->SetPosition(x, y);
        // If the move left the box unmarked, the present box is used as it is.
        if (self->m_instanceFlags & kInstanceBBoxDirty) Compute_BoundingBox(self, false);
    }
    // The position goes back first, since setting it can affect the box; the saved box is then
    // copied over whatever the test left there.
    ~TemporaryPlace() {
        self_->SetPosition(x_, y_);
        std::copy(std::begin(box_), std::end(box_), self_->m_bbox);
        // A box that was stale before stays marked so.
        if (dirty_) self_->m_instanceFlags |= kInstanceBBoxDirty;
    }
    // A copy would put self back a second time, possibly after it had moved on.
    TemporaryPlace(const TemporaryPlace&) = delete;
    TemporaryPlace& operator=(const TemporaryPlace&) = delete;

private:
    CInstance* self_;
    float x_, y_;
    bool dirty_;
    float box_[4];
};

// The walking queries: nothing without a room, and nothing when notme excludes the one target.
template <typename Query>
CInstance* CollisionQuery(CInstance* self, int32_t target, bool notme, CDS_List* list, Query query) {
    // The room is checked here because WalkDirect's object and id branches do not look at it.
    if (!Run_Room) return nullptr;
    if (notme && TargetIsSelf(self, target)) return nullptr;
    QueryState q;
    q.self = self;
    q.list = list;
    q.target = target;
    q.notme = notme;
    query(q);
    return q.result;
}

// Chooses what blocks a move: with all, every live instance, otherwise just the solid ones.
bool FreeAt(CInstance* self, bool all, float x, float y) {
    return all ? Instance_PlaceEmpty(self, kAll, x, y) : Instance_PlaceFree(self, x, y);
}

// A step count of the moves: 1000 for no limit; never an undefined conversion.
int32_t StepLimit(float maxdist) {
    if (maxdist <= 0) return 1000;
    const float n = std::nearbyint(maxdist);
    // Written as a negated comparison so that NaN gives 0 steps as well. With the default rounding
    // 0.3 gives 0 steps, 2.5 gives 2 and 3.6 gives 4.
    if (!(n >= 0)) return 0;
    // INT_MAX becomes 2147483648 as a float, so the >= catches that value too, which an int32_t
    // cannot hold.
    return n >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int32_t>(n);
}

// Flips the sign bit; a zero becomes -0, which the setter alone would not store.
void NegateHSpeed(CInstance* self) {
    const float h = -self->m_hspeed;
    self->SetHSpeed(h);
    self->m_hspeed = h;
}

void NegateVSpeed(CInstance* self) {
    const float v = -self->m_vspeed;
    self->SetVSpeed(v);
    self->m_vspeed = v;
}

template <bool kNearest>
CInstance* Extreme(int32_t target, float x, float y) {
    // An id target gives null here; only -3 and object indices are searched.
    if (!Run_Room || target >= kFirstInstanceId) return nullptr;
    CInstance* best = nullptr;
    // The start values let a first candidate win: the largest float for the nearest, -1 for the
    // furthest so that a distance of 0 still counts.
    float best_distance = kNearest ? 3.4028235e38f : -1.0f;
    auto consider = [&](CInstance* candidate) {
        if (!IsLive(candidate)) return;
        const float dx = candidate->m_x - x, dy = candidate->m_y - y;
        // Squared distances sort like real ones, so no root is taken: an offset of (3, 4) compares
        // as 25.
        const float distance = dx * dx + dy * dy;
        // The comparisons are strict, so of several equally distant instances the first in list
        // order is kept.
        if (kNearest ? distance < best_distance : distance > best_distance) {
            best = candidate;
            best_distance = distance;
        }
    };
    if (target == kAll) {
        for (CInstance* instance = Run_Room->m_active.first; instance; instance = instance->m_roomNext)
            consider(instance);
    } else if (const CObject* object = target >= 0 ? Object_Data(target) : nullptr) {
        // Nobody is excluded, so a caller asking from its own position about its own object can
        // get itself back.
        for (CInstance* instance : object->m_allInstances) consider(instance);
    }
    return best;
}

}  // namespace

CInstance* Instance_CollisionPoint(CInstance* self, int32_t target, bool precise, bool notme, CDS_List* list,
                                   float x, float y) {
    return CollisionQuery(self, target, notme, list, [&](QueryState& q) {
        // The walk reads the lists directly and CollisionPoint brings each candidate's box up to
        // date, so the moved list need not be processed first.
        WalkDirect(q, [&](CInstance* c) { return c->CollisionPoint(precise, x, y); });
    });
}

CInstance* Instance_CollisionEllipse(CInstance* self, int32_t target, bool precise, bool notme,
                                     CDS_List* list, float x1, float y1, float x2, float y2) {
    return CollisionQuery(self, target, notme, list, [&](QueryState& q) {
        WalkDirect(q, [&](CInstance* c) { return c->CollisionEllipse(precise, x1, y1, x2, y2); });
    });
}

CInstance* Instance_Position(int32_t target, CDS_List* list, float x, float y) {
    // With no self and notme off, no candidate is excluded, and the point test is always the
    // precise one.
    return CollisionQuery(nullptr, target, false, list, [&](QueryState& q) {
        WalkDirect(q, [&](CInstance* c) { return c->CollisionPoint(true, x, y); });
    });
}

namespace {

// Rectangle and line: through the index unless the target is one instance or a few.
CInstance* IndexedQuery(CInstance* self, int32_t target, bool precise, bool notme, CDS_List* list, float x1,
                        float y1, float x2, float y2, bool line) {
    if (!Run_Room) return nullptr;
    // Runs before the notme check, so the index is readied even for a query that then returns
    // null.
    const int32_t route = Collision_PrepareTreeForTarget(target, nullptr);
    if (route < 0) return nullptr;
    if (notme && TargetIsSelf(self, target)) return nullptr;
    QueryState q;
    q.self = self;
    q.list = list;
    q.target = target;
    q.notme = notme;
    q.precise = precise;
    q.x1 = x1;
    q.y1 = y1;
    q.x2 = x2;
    q.y2 = y2;
    // One instance or a few are cheaper to test straight from their list, and the moved list stays
    // as it is.
    if (route == 2) {
        WalkDirect(q, [&](CInstance* c) {
            return line ? c->CollisionLine(precise, x1, y1, x2, y2)
                        : c->CollisionRectangle(precise, x1, y1, x2, y2);
        });
        return q.result;
    }
    // Entries still describe the old boxes of moved instances until this call, and a search would
    // miss those instances at their new place.
    Collision_ProcessMovedInstances();
    if (!g_CollisionTree) return nullptr;
    if (!line) {
        SearchIndex(BoxOf(x1, y1, x2, y2), &RectangleHit, &q);
    } else if (x1 < x2) {
        // SearchLine takes a start point and an extent. Starting from the left end keeps the
        // horizontal extent from being negative: (10, 0) to (4, 6) is passed as start (4, 6) with
        // extent (6, -6). A vertical line takes the other branch with an extent of 0.
        g_CollisionTree->SearchLine(x1, y1, x2 - x1, y2 - y1, nullptr, &LineHit, &q);
    } else {
        g_CollisionTree->SearchLine(x2, y2, x1 - x2, y1 - y2, nullptr, &LineHit, &q);
    }
    return q.result;
}

}  // namespace

CInstance* Instance_CollisionRectangle(CInstance* self, int32_t target, bool precise, bool notme,
                                       CDS_List* list, float x1, float y1, float x2, float y2) {
    return IndexedQuery(self, target, precise, notme, list, x1, y1, x2, y2, false);
}

CInstance* Instance_CollisionLine(CInstance* self, int32_t target, bool precise, bool notme, CDS_List* list,
                                  float x1, float y1, float x2, float y2) {
    return IndexedQuery(self, target, precise, notme, list, x1, y1, x2, y2, true);
}

CInstance* Instance_Place(CInstance* self, int32_t target, CDS_List* list, float x, float y) {
    if (!Run_Room) return nullptr;
    if (!RequireInstance(self)) return nullptr;
    const int32_t route = Collision_PrepareTreeForTarget(target, nullptr);
    if (route < 0) return nullptr;
    QueryState q;
    q.self = self;
    q.list = list;
    q.target = target;
    if (route == 2) {
        // Self stays at (x, y) until this scope ends, so the walk has to finish inside it.
        TemporaryPlace place(self, x, y);
        // No index search is running on this route, so the test may refresh stale boxes itself.
        WalkDirect(q, [&](CInstance* c) { return c != self && Collision_Instance(c, self, true); });
        return q.result;
    }
    Collision_ProcessMovedInstances();
    // Refreshed before TemporaryPlace saves it, so the box put back later is the right one for
    // self's real position.
    if (self->m_instanceFlags & kInstanceBBoxDirty) Compute_BoundingBox(self, true);
    TemporaryPlace place(self, x, y);
    // The box searched is the one self has at the tested place, not at its own.
    SearchIndex(Collision_NormalisedBox(self->m_bbox), &PlaceHit, &q);
    return q.result;
}

bool Instance_PlaceMeeting(CInstance* self, int32_t target, float x, float y) {
    // Passing no list matters: with one, Instance_Place returns null even after hits.
    return Instance_Place(self, target, nullptr, x, y) != nullptr;
}

bool Instance_PlaceEmpty(CInstance* self, int32_t target, float x, float y) {
    // With no room, or no real instance to place, the place counts as empty.
    if (!Run_Room) return true;
    if (!RequireInstance(self)) return true;
    const int32_t route = Collision_PrepareTreeForTarget(target, nullptr);
    QueryState q;
    q.self = self;
    q.target = target;
    if (route == 1) {
        Collision_ProcessMovedInstances();
        TemporaryPlace place(self, x, y);
        SearchIndex(Collision_NormalisedBox(self->m_bbox), &EmptyHit, &q);
        return q.empty;
    }
    // A negative route means there is nothing of the target to find, so the place is empty.
    if (route < 0) return true;
    TemporaryPlace place(self, x, y);
    WalkDirect(q, [&](CInstance* c) { return c != self && Collision_Instance(c, self, true); });
    return q.result == nullptr;
}

bool Instance_PlaceFree(CInstance* self, float x, float y) {
    if (!RequireInstance(self)) return true;
    // Before the first room start or after a room's instances were cleared there may be no index
    // yet: entering the moved instances makes it, and no index means no solid instance.
    Collision_ProcessMovedInstances();
    // The target keeps its default because SolidHit does not read it.
    QueryState q;
    q.self = self;
    TemporaryPlace place(self, x, y);
    SearchIndex(Collision_NormalisedBox(self->m_bbox), &SolidHit, &q);
    return q.empty;
}

int32_t Instance_Number(int32_t target) {
    if (!Run_Room) return 0;
    int32_t count = 0;
    if (target == kAll) {
        for (CInstance* instance = Run_Room->m_active.first; instance; instance = instance->m_roomNext)
            count += IsLive(instance);
        return count;
    }
    if (target >= kFirstInstanceId) {
        const CInstance* instance = InstanceIdMap_Find(target);
        return instance && IsLive(instance) ? 1 : 0;
    }
    const CObject* object = target >= 0 ? Object_Data(target) : nullptr;
    if (!object) return 0;
    // Instances with an object change pending are left out of this count; the change queue below
    // supplies them.
    constexpr uint32_t kNotCounted = kInstanceDeleted | kInstanceFlagDeactivated | kInstanceObjectChange;
    for (const CInstance* instance : object->m_allInstances)
        count += !(instance->m_instanceFlags & kNotCounted);
    // Instances about to become this object or to be activated already count as it.
    const InstanceQueue& changes = Run_ObjectChangeQueue();
    for (int32_t i = 0; i < changes.count; ++i) {
        const CInstance* instance = changes.items[i];
        // Here the object index itself is compared, without looking at ancestors.
        count += instance->m_objectIndex == target && IsLive(instance);
    }
    const InstanceQueue& activations = Run_ActivationQueue();
    for (int32_t i = 0; i < activations.count; ++i) {
        const CInstance* instance = activations.items[i];
        // A queued activation counts while the instance is still marked as being in the
        // deactivated list but is no longer flagged deactivated itself.
        count += instance->m_objectIndex == target &&
                 (instance->m_instanceFlags & kInstanceInDeactivatedList) && IsLive(instance);
    }
    return count;
}

CInstance* Instance_Nearest(int32_t target, float x, float y) {
    return Extreme<true>(target, x, y);
}

CInstance* Instance_Furthest(int32_t target, float x, float y) {
    return Extreme<false>(target, x, y);
}

void Instance_MoveSnap(CInstance* self, float hsnap, float vsnap) {
    if (!RequireInstance(self)) return;
    float x = self->m_x, y = self->m_y;
    // Rounds to the nearest grid line: x 37 with a grid of 16 is 2.3125 cells, so it goes to 32. A
    // grid size of 0 or less leaves that axis alone and avoids a division by zero.
    if (hsnap > 0) x = std::nearbyint(x / hsnap) * hsnap;
    if (vsnap > 0) y = std::nearbyint(y / vsnap) * vsnap;
    self->SetPosition(x, y);
}

void Instance_MoveTowardsPoint(CInstance* self, float x, float y, float speed) {
    // The offset to the point is entered as the velocity to give the heading, and the wanted speed
    // comes last; set earlier, it would be overwritten by the two components. Self must not be
    // null, as it is read without a check.
    self->SetHSpeed(x - self->m_x);
    self->SetVSpeed(y - self->m_y);
    self->SetSpeed(speed);
}

void Instance_MoveContact(CInstance* self, bool all, float direction, float maxdist) {
    if (!RequireInstance(self)) return;
    const int32_t n = StepLimit(maxdist);
    const float a = direction * kPi / 180.0f;
    // Directions are in degrees counter-clockwise while y grows downwards, hence the minus: 90
    // gives dy -1, which is up.
    const float dx = std::cos(a), dy = -std::sin(a);
    // An instance that already overlaps a blocker is not moved at all.
    if (!FreeAt(self, all, self->m_x, self->m_y)) return;
    for (int32_t i = 0; i < n; ++i) {
        const float x = self->m_x + dx, y = self->m_y + dy;
        // The next place is tested before the step, so self ends on the last free one. If the
        // fifth step would be blocked, it has moved 4 units.
        if (!FreeAt(self, all, x, y)) return;
        self->SetPosition(x, y);
    }
}

void Instance_MoveOutside(CInstance* self, bool all, float direction, float maxdist) {
    if (!RequireInstance(self)) return;
    const int32_t n = StepLimit(maxdist);
    const float a = direction * kPi / 180.0f;
    const float dx = std::cos(a), dy = -std::sin(a);
    // The opposite of MoveContact: it steps while blocked and stops at the first free place. When
    // the limit runs out self stays where the last step put it, blocked or not.
    for (int32_t i = 0; i < n && !FreeAt(self, all, self->m_x, self->m_y); ++i)
        self->SetPosition(self->m_x + dx, self->m_y + dy);
}

void Instance_MoveBounce(CInstance* self, bool advanced, bool all) {
    if (!RequireInstance(self)) return;
    bool collided = false;
    if (!FreeAt(self, all, self->m_x, self->m_y)) {
        // Self goes back to where it came from, so the tests below start from the previous
        // position. The mark matters to the advanced bounce alone.
        self->SetPosition(self->m_xPrevious, self->m_yPrevious);
        collided = true;
    }
    if (advanced) {
        // The heading is rounded to tens, since the scan below turns in steps of 10 degrees: 47
        // becomes 50.
        const float d = std::nearbyint(self->m_direction / 10.0f) * 10.0f;
        const float speed = self->m_speed;
        // Tests the place self would reach after one step at its current speed in that direction.
        auto free_towards = [&](float angle) {
            const float r = angle * kPi / 180.0f;
            return FreeAt(self, all, self->m_x + std::cos(r) * speed, self->m_y - std::sin(r) * speed);
        };
        float e = d;
        // Looks clockwise for the first free heading, from d - 10 to d - 350 at the furthest. Each
        // blocked heading counts as a collision.
        for (int32_t i = 0; i < 35; ++i) {
            e -= 10;
            if (free_towards(e)) break;
            collided = true;
        }
        float g = d;
        for (int32_t i = 0; i < 35; ++i) {
            g += 10;
            if (free_towards(g)) break;
            collided = true;
        }
        // With e = d - a and g = d + b this is d + 180 + b - a: straight back, turned by the
        // difference between the two sides. Falling at 270 onto a flat floor with e 180 and g 360
        // gives 450, the same angle as 90. If neither scan met anything, the direction is kept.
        if (collided) self->SetDirection(e + g + 180 - d);
        return;
    }
    // Both speeds are read before any is negated, so the three tests use the same incoming
    // velocity.
    const float x = self->m_x, y = self->m_y, h = self->m_hspeed, v = self->m_vspeed;
    const bool free_h = FreeAt(self, all, x + h, y);
    const bool free_v = FreeAt(self, all, x, y + v);
    const bool free_d = FreeAt(self, all, x + h, y + v);
    // Blocked along both axes, as in an inner corner, self goes back the way it came.
    if (!free_h && !free_v) {
        NegateHSpeed(self);
        NegateVSpeed(self);
        return;
    }
    if (!free_d && free_h && free_v) {  // only the diagonal is blocked: a corner
        NegateHSpeed(self);
        NegateVSpeed(self);
    } else if (!free_h) {
        // One blocked axis is reversed by itself, whether or not the diagonal place is free.
        NegateHSpeed(self);
    } else if (!free_v) {
        NegateVSpeed(self);
    }
}
