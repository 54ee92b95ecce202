// The instance built-ins of the game family: finding, counting, creating, copying, changing and
// destroying instances, the point forms, and activation with its two cached instance lists.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/arg_access.h"
#include "core/builtin_variables.h"
#include "core/game_header.h"
#include "core/gc_roots.h"
#include "data/ds_ids.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/collision_index.h"
#include "run/collision_queries.h"
#include "run/deferred_queues.h"
#include "run/event_dispatch.h"
#include "run/game_builtins.h"
#include "run/game_builtins_detail.h"
#include "run/instance.h"
#include "run/instance_commands.h"
#include "run/instance_destroy.h"
#include "run/instance_iterator.h"
#include "run/object.h"

namespace game_builtins {

namespace {

// The list forms: a missing list has been reported by DsList_Get and the built-in sets no result.
CDS_List* ListArgument(int argc, const RValue* args, int index) {
    // With too few arguments the lookup uses id -1, so a short call takes the missing-list path
    // and the argument array is not read past its end.
    return DsList_Get(argc > index ? Arg_GetInt32(args, index) : -1);
}

// A left-out flag counts as false: with argc 4 and index 4 the test 4 > 4 fails, so args[4] is not
// read and the results are unordered.
bool OrderedArgument(int argc, const RValue* args, int index) {
    return argc > index && Arg_GetBool(args, index);
}

}  // namespace

// Finding and counting.

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    // The index n counts live instances in iteration order. With three matches A, B and C where A
    // is not live, n = 0 gives B, n = 1 gives C and n = 2 gives none.
    const int32_t target = Arg_GetInt32(args, 0);
    const int32_t n = Arg_GetInt32(args, 1);
    CInstance* found = nullptr;
    // A negative n could not equal the rising count, so the walk is skipped and the answer is no
    // instance.
    if (n >= 0) {
        int32_t seen = 0;
        InstanceIterator it;
        InstanceIterator_Init(&it, target, self, other, false);
        for (CInstance* i; (i = InstanceIterator_Current(&it)); InstanceIterator_Next(&it)) {
            // Skipping comes before the counter moves, so an instance that is not live does not
            // use up an index.
            if (!IsLive(i)) continue;
            if (seen++ == n) {
                found = i;
                break;
            }
        }
    }
    ReturnInstance(result, found);
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    // The count test arrives as a bool and is returned as a real, so scripts see 1 or 0.
    ReturnReal(result, Instance_ExistsDirect(self, other, Arg_GetInt32(args, 0)));
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    ReturnReal(result, Instance_NumberDirect(self, other, Arg_GetInt32(args, 0)));
}

void F_InstancePosition(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = ResolveTarget(self, other, Arg_GetInt32(args, 2));
    // A target that resolves to kNoone is answered at once without a query. The null list argument
    // asks for a single instance, where the list form passes its scratch list.
    ReturnInstance(result, target == kNoone ? nullptr : Instance_Position(target, nullptr, x, y));
}

void F_InstancePositionList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = ResolveTarget(self, other, Arg_GetInt32(args, 2));
    CDS_List* list = ListArgument(argc, args, 3);
    if (!list) return;
    const bool ordered = OrderedArgument(argc, args, 4);
    // Hits are gathered in the query's scratch list, and Finish then supplies the number returned.
    // Finish also runs when the target is kNoone and the search was skipped, so that case goes
    // through with an empty scratch list. The point is passed on as the reference for ordering.
    ListQuery query(list);
    if (target != kNoone) Instance_Position(target, &query.scratch, x, y);
    ReturnReal(result, query.Finish(ordered, x, y));
}

// One body serves both the nearest and the furthest built-in; the template argument picks the
// search at compile time.
template <bool kFurthest>
void F_InstanceNearest(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = ResolveTarget(self, other, Arg_GetInt32(args, 2));
    if (target == kNoone) return ReturnInstance(result, nullptr);
    ReturnInstance(result, kFurthest ? Instance_Furthest(target, x, y) : Instance_Nearest(target, x, y));
}
// Both forms are instantiated explicitly, so code that sees only a declaration of the template can
// still link to them.
template void F_InstanceNearest<false>(RValue&, CInstance*, CInstance*, int, RValue*);
template void F_InstanceNearest<true>(RValue&, CInstance*, CInstance*, int, RValue*);

void F_InstancePlace(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = ResolveTarget(self, other, Arg_GetInt32(args, 2));
    // Unlike the position form this passes self as well, because the test is of the calling
    // instance placed at x, y and not of a bare point.
    ReturnInstance(result, target == kNoone ? nullptr : Instance_Place(self, target, nullptr, x, y));
}

void F_InstancePlaceList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = ResolveTarget(self, other, Arg_GetInt32(args, 2));
    CDS_List* list = ListArgument(argc, args, 3);
    if (!list) return;
    const bool ordered = OrderedArgument(argc, args, 4);
    ListQuery query(list);
    if (target != kNoone) Instance_Place(self, target, &query.scratch, x, y);
    ReturnReal(result, query.Finish(ordered, x, y));
}

// Creating, copying, changing and destroying.

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t depth = Arg_GetInt32(args, 2);
    const int32_t object = Arg_GetInt32(args, 3);
    const CInstance* made = Instance_CreateDepth(object, depth, nullptr, x, y);
    // Scripts compare this form's failure with -1, the layer form's with noone.
    ReturnReal(result, made ? made->m_id : -1);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t object = Arg_GetInt32(args, 3);
    // The kind of the argument chooses the overload: a string is taken as a layer name, and any
    // other kind is read as a numeric layer id.
    const CInstance* made = args[2].Kind() == kValueString
                                ? Instance_CreateLayer(object, Arg_GetString(args, 2), nullptr, x, y)
                                : Instance_CreateLayer(object, Arg_GetInt32(args, 2), nullptr, x, y);
    ReturnInstance(result, made);
}

// Makes a second instance from self in the current room and returns its id, or -1 when there is no
// room. When RequireSelf yields null, nothing is made and no result is set here.
void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const bool perform_events = Arg_GetBool(args, 0);
    if (!Run_Room) return ReturnReal(result, -1);
    if (!(self = RequireSelf(self))) return;
    // The new id is stored as the last one before anything else runs. If the last id was 100005,
    // this copy takes 100006, and an instance_copy called from the copy's own Create event takes
    // 100007 instead of the same number.
    const int32_t id = Room_GetLastInstanceID() + 1;
    Room_SetLastInstanceID(id);
    // The constructor is told to stay out of the object's instance lists and CopyFrom is told to
    // join them, so that the copy is entered once.
    auto* copy = new CInstance(self->m_x, self->m_y, id, self->m_objectIndex, false);
    copy->CopyFrom(self, true);
    // The id is set after CopyFrom, so the copy ends with its own id whatever was taken from the
    // source. The id map is left alone here, because rooms enter their instances into it
    // themselves.
    copy->SetId(id, false);
    // Not yet an element of a layer, an entry of the index or a member of the deactivated list.
    copy->m_instanceFlags &= ~(kInstanceOnLayer | kInstanceInTree | kInstanceInDeactivatedList);
    // The copy joins the room before its events run, so event code already finds it as a member of
    // the room.
    Run_Room->AddInstance(copy);
    // Pre-create runs before Create, and the created mark is added after both. Without events,
    // this function leaves that mark as the copying steps left it.
    if (perform_events) {
        Perform_Event(copy, copy, kEventPreCreate, 0);
        Perform_Event(copy, copy, kEventCreate, 0);
        copy->m_instanceFlags |= kInstanceCreated;
    }
    // The id is returned even if one of the copy's own events destroyed it, so a caller can hold
    // the id of an instance that is no longer live.
    ReturnReal(result, id);
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const int32_t object = Arg_GetInt32(args, 0);
    const bool perform_events = Arg_GetBool(args, 1);
    if (!(self = RequireSelf(self))) return;
    Instance_Change(self, object, perform_events);
}

// Both arguments are optional. No arguments destroys self with events, a target alone destroys
// that target with events, and only an explicit false as second argument turns the events off.
void F_InstanceDestroy(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) return Instance_DestroyTarget(self, other, kSelf, true);
    const int32_t target = Arg_GetInt32(args, 0);
    const bool with_events = argc < 2 || Arg_GetBool(args, 1);
    Instance_DestroyTarget(self, other, target, with_events);
}

// The point forms.

void F_PositionEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    ReturnReal(result, !Instance_AtPosition(kAll, x, y));
}

// Carries the query through the tree search's untyped context pointer and brings the answer back
// in hit. The point is kept as the script gave it, even when the tree is searched with a truncated
// one.
struct PointSearch {
    int32_t target;
    float x, y;
    bool hit = false;
};

// Callback for the tree search: true means carry on with the next candidate, false ends the
// search. The liveness and object checks come first, so the precise collision test runs only for
// candidates that could count.
bool PointCandidate(CInstance* candidate, void* context) {
    auto* search = static_cast<PointSearch*>(context);
    if (!IsLive(candidate)) return true;
    // An instance matches by its own object or by an ancestor, so a target naming a parent object
    // also accepts instances of its children. The null check covers an instance with no object.
    if (search->target != kAll && candidate->m_objectIndex != search->target &&
        !(candidate->m_object && candidate->m_object->InheritsFrom(search->target)))
        return true;
    if (!candidate->CollisionPoint(true, search->x, search->y)) return true;
    search->hit = true;
    return false;
}

// Answers whether a target covers a point, choosing between a direct test and the collision tree.
// Instance ids and targets on route 2 go to Instance_Position; the rest are looked up in the tree
// and confirmed by PointCandidate.
bool PositionMeeting(int32_t target, float x, float y) {
    if (target == kNoone || !Run_Room) return false;
    if (target >= kFirstInstanceId) return Instance_Position(target, nullptr, x, y) != nullptr;
    const int32_t route = Collision_PrepareTreeForTarget(target, nullptr);
    if (route < 0) return false;
    // A target of a few instances is kept out of the index and tested directly.
    if (route == 2) return Instance_Position(target, nullptr, x, y) != nullptr;
    // Moved instances must be refiled before the search. Otherwise the tree would be asked with
    // boxes from before the move and could miss an instance now at the point.
    Collision_ProcessMovedInstances();
    if (!g_CollisionTree) return false;
    // In compatibility mode only the tree lookup uses whole coordinates: 10.7 becomes 10 and -3.5
    // becomes -3. The collision test on each candidate still gets 10.7 and -3.5.
    const float bx = CollisionCompatibilityMode ? std::trunc(x) : x;
    const float by = CollisionCompatibilityMode ? std::trunc(y) : y;
    PointSearch search{target, x, y};
    // The point is searched as a rectangle of zero size, its left equal to its right and its top
    // equal to its bottom.
    g_CollisionTree->Search({bx, by, bx, by}, nullptr, &PointCandidate, &search);
    return search.hit;
}

void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t target = ResolveTarget(self, other, Arg_GetInt32(args, 2));
    ReturnBool(result, PositionMeeting(target, x, y));
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Instance_DestroyAtPosition(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_PositionChange(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t object = Arg_GetInt32(args, 2);
    Instance_ChangeAtPosition(object, Arg_GetBool(args, 3), x, y);
}

void F_InstanceIdGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    const int32_t n = Arg_GetInt32(args, 0);
    const int32_t variable = BuiltinVar_Find("instance_id");
    // A successful read writes the result itself. An unknown variable or a failed read, such as
    // for an index the variable refuses, gives kNoone.
    if (variable < 0 || !BuiltinVar_Get(self, variable, n, &result)) ReturnReal(result, kNoone);
}

// Activation. The live and deactivated instances of the room are kept in two lists between
// calls and rebuilt only when an activation, a deactivation, a destruction or a room end has
// marked them stale.

namespace {

// 32 entries at first, doubling when full.
std::vector<CInstance*> NewCache() {
    std::vector<CInstance*> list;
    list.reserve(32);
    return list;
}

// The list is built on first use and kept between calls. It holds plain pointers and owns no
// instance, so the stale flag must be set whenever an instance stops being live, or the next call
// would hand out an outdated pointer.
std::vector<CInstance*>& LiveCache() {
    static std::vector<CInstance*> list = NewCache();
    return list;
}

std::vector<CInstance*>& DeactivatedCache() {
    static std::vector<CInstance*> list = NewCache();
    return list;
}

template <typename Visit>
void ForEachLive(Visit visit) {
    if (!Run_Room) return;
    // The next link is read after the visit returns, so a visit must not move the instance to
    // another list. The callers below only collect pointers and act on them afterwards. The flag
    // test is needed because an instance deactivated in this stage can still sit in the active
    // list.
    for (CInstance* i = Run_Room->m_active.first; i; i = i->m_roomNext)
        if (!(i->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated))) visit(i);
}

// The returned reference is to the shared list itself, which a later call clears and refills in
// place once it is stale. Callers that change activation while looping need a copy.
const std::vector<CInstance*>& LiveInstances() {
    std::vector<CInstance*>& list = LiveCache();
    if (!g_ActivationLiveListStale) return list;
    list.clear();
    g_ActivationLiveListStale = false;
    ForEachLive([&](CInstance* i) { list.push_back(i); });
    return list;
}

// The walk applies `visit` to the live instances instead of keeping them. The list is left
// empty and stale, so the next call that needs it rebuilds it.
template <typename Visit>
void WalkLiveInstances(Visit visit) {
    LiveCache().clear();
    ForEachLive(visit);
    // The list was emptied above, so without this mark LiveInstances would return it as if no
    // instance were live.
    g_ActivationLiveListStale = true;
}

const std::vector<CInstance*>& DeactivatedInstances() {
    std::vector<CInstance*>& list = DeactivatedCache();
    if (!g_ActivationDeactivatedListStale) return list;
    list.clear();
    g_ActivationDeactivatedListStale = false;
    if (!Run_Room) return list;
    for (CInstance* i = Run_Room->m_deactivated.first; i; i = i->m_roomNext) list.push_back(i);
    // Deactivated in this stage: still in the active list until the queue is carried out.
    if (Run_ActivationQueue().count > 0) {
        // The masked comparison takes instances that are deactivated but not deleted: flags 0x2
        // give 2 and match, while 0x3 gives 3 and is left out.
        for (CInstance* i = Run_Room->m_active.first; i; i = i->m_roomNext)
            if ((i->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated)) ==
                kInstanceFlagDeactivated)
                list.push_back(i);
    }
    return list;
}

struct Region {
    float left, top, right, bottom;
    bool inside;

    // A box is outside when it lies wholly beyond one edge of the region.
    bool Takes(CInstance* instance, bool by_position_without_image) const {
        bool outside;
        // An instance with neither sprite nor mask can be judged by its position alone. The
        // activation built-in asks for this; the deactivation built-in tests the box in every
        // case.
        if (by_position_without_image && instance->m_spriteIndex < 0 && instance->m_maskIndex < 0) {
            const float x = instance->m_x, y = instance->m_y;
            outside = y > bottom || x > right || left > x || y < top;
        } else {
            // The stored box can be out of date after a move or a change of image, so it is
            // brought up to date before its edges are read.
            instance->PrepareBoxForTest();
            const float* box = instance->m_bbox;
            // The box holds left, top, right and bottom. The comparisons are strict, so touching
            // counts as inside: for a region from 0 to 100, a box starting at x 100 is not
            // outside, one starting at 101 is.
            outside = box[1] > bottom || top > box[3] || box[0] > right || left > box[2];
        }
        // Takes what lies on the requested side. A box that overlaps the region has outside false,
        // so it is taken when inside is true and passed over when inside is false.
        return inside != outside;
    }
};

// Scripts give a corner and a size, which become edges here: left 100 with width 50 gives right
// 150. The fifth argument selects the inside or the outside.
Region ReadRegion(const RValue* args) {
    const float left = Arg_GetFloat(args, 0), top = Arg_GetFloat(args, 1);
    const float width = Arg_GetFloat(args, 2), height = Arg_GetFloat(args, 3);
    return {left, top, left + width, top + height, Arg_GetBool(args, 4)};
}

bool Derives(const CInstance* instance, int32_t object) {
    return instance->m_objectIndex == object ||
           (instance->m_object && instance->m_object->InheritsFrom(object));
}

}  // namespace

void F_DeactivateAll(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const bool notme = Arg_GetBool(args, 0);
    // A copy: deactivating marks the cached list stale, and a later call may rebuild it.
    const std::vector<CInstance*> live = LiveInstances();
    bool took_self = false;
    for (CInstance* i : live) {
        took_self |= i == self;
        i->Deactivate();
    }
    // Self is deactivated with the rest and then activated again, but only if this call took it. A
    // self that was already deactivated stays so, and a null self matches no list entry and is not
    // dereferenced.
    if (notme && took_self) self->Activate();
}

void F_DeactivateObject(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    const int32_t target = Arg_GetInt32(args, 0);
    // Matches are collected first and deactivated after the walk, so that the iterator does not
    // run over lists that Deactivate may change.
    std::vector<CInstance*> found;
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    for (CInstance* i; (i = InstanceIterator_Current(&it)); InstanceIterator_Next(&it))
        if (IsLive(i)) found.push_back(i);
    for (CInstance* i : found) i->Deactivate();
}

void F_DeactivateRegion(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    const Region region = ReadRegion(args);
    const bool notme = Arg_GetBool(args, 5);
    std::vector<CInstance*> taken;
    // The walk only tests and collects; deactivation waits for the loop below, when the room's
    // active list is no longer being traversed.
    WalkLiveInstances([&](CInstance* i) {
        if (region.Takes(i, false)) taken.push_back(i);
    });
    bool took_self = false;
    for (CInstance* i : taken) {
        took_self |= i == self;
        i->Deactivate();
    }
    // As in F_DeactivateAll, self comes back only if the region took it in this call.
    if (notme && took_self) self->Activate();
}

void F_ActivateAll(RValue&, CInstance*, CInstance*, int, RValue*) {
    // Taken by value, since each activation can mark the cached list stale and a rebuild would
    // change it under the loop.
    const std::vector<CInstance*> deactivated = DeactivatedInstances();
    for (CInstance* i : deactivated) i->Activate();
}

void F_ActivateObject(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
    const int32_t target = Arg_GetInt32(args, 0);
    // Self and other are handled without a search. The kind check is needed because the running
    // script object need not be an instance, and a deleted instance is not activated.
    if (target == kSelf || target == kOther) {
        CInstance* instance = target == kSelf ? self : other;
        if (instance && instance->m_kind == kObjectInstance &&
            !(instance->m_instanceFlags & kInstanceDeleted))
            instance->Activate();
        return;
    }
    if (target >= kFirstInstanceId) {
        // An id is looked up in the id map, which saves building the deactivated list for a single
        // instance.
        CInstance* instance = InstanceIdMap_Find(target);
        if (instance && instance->IsDeactivated()) instance->Activate();
        return;
    }
    // Of the negative targets left at this point only kAll has a meaning here; the others, kNoone
    // among them, activate nothing.
    if (target != kAll && target < 0) return;
    const std::vector<CInstance*> deactivated = DeactivatedInstances();
    for (CInstance* i : deactivated)
        if (target == kAll || Derives(i, target)) i->Activate();
}

void F_ActivateRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const Region region = ReadRegion(args);
    const std::vector<CInstance*> deactivated = DeactivatedInstances();
    for (CInstance* i : deactivated)
        if (region.Takes(i, true)) i->Activate();
}

std::span<const GameBuiltin> InstanceBuiltins() {
    // The table is static, so the returned span stays valid after the call. instance_destroy is
    // entered with the any-count macro because its handler sorts out missing arguments itself.
    static const GameBuiltin rows[] = {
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
    };
    // Adding or removing a row fails to compile until this number is changed with it.
    static_assert(std::size(rows) == 25);
    return rows;
}

}  // namespace game_builtins

using namespace game_builtins;

// Existence is defined through the count, so it cannot disagree with what instance_number reports
// for the same target.
bool Instance_ExistsDirect(CInstance* self, CInstance* other, int32_t target) {
    return Instance_NumberDirect(self, other, target) > 0;
}

// Self and other are answered from the pointers passed in, giving 1 or 0; only the remaining
// targets go on to Instance_Number.
int32_t Instance_NumberDirect(CInstance* self, CInstance* other, int32_t target) {
    if (target == kSelf) return IsLive(self) ? 1 : 0;
    if (target == kOther) return IsLive(other) ? 1 : 0;
    return Instance_Number(target);
}

// Adapter for callers that hold an array of pointers to arguments, while F_InstanceDestroy indexes
// one contiguous array. At most two values are gathered, so with argc 5 the last three are
// ignored, and with argc 0 the call destroys self with events.
void Instance_DestroyDirect(CInstance* self, CInstance* other, int argc, RValue** args) {
    RValue values[2];
    const int count = argc < 2 ? argc : 2;
    for (int i = 0; i < count; ++i) std::memcpy(static_cast<void*>(&values[i]), args[i], sizeof(RValue));
    // Only fills the built-in's result parameter; F_InstanceDestroy does not use it.
    RValue result = RValue_Undefined();
    F_InstanceDestroy(result, self, other, count, values);
}
