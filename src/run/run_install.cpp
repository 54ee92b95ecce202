/*
 * Fills the function pointers through which the core, drawing, input, extensions and sequences
 * reach rooms, instances, objects and events. Run_InstallHooks sets them and ends by calling
 * Run_InstallSequenceHooks. The hooks read Run_Room, the event data and the frame count when they
 * are called, not when they are installed, so they follow a room change and have to cope with
 * having no room. What arrives as an HbObjectBase is checked for its kind before it is cast to
 * CInstance. Gestures use two hooks in turn: one gathers instance ids, the other performs events
 * for the ids it is handed.
 */
#include "run/run_install.h"

#include <string>
#include <vector>

#include "core/code_object.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/object_base.h"
#include "core/runtime_builtins.h"
#include "draw/hooks.h"
#include "draw/sprite.h"
#include "ext/hooks.h"
#include "input/hooks.h"
#include "net/async_load.h"
#include "net/hooks.h"
#include "platform/hooks.h"
#include "room/room.h"
#include "run/builtin_vars.h"
#include "run/collision_index.h"
#include "run/event_dispatch.h"
#include "run/event_names.h"
#include "run/event_stages.h"
#include "run/instance.h"
#include "run/instance_commands.h"
#include "run/instance_iterator.h"
#include "run/object.h"
#include "run/object_chunk.h"
#include "run/path.h"
#include "run/run_frame.h"
#include "seq/hooks.h"

namespace {

const CInstance* AsInstance(const HbObjectBase* obj) {
    return obj && obj->m_kind == kObjectInstance ? static_cast<const CInstance*>(obj) : nullptr;
}

// Takes the list's own count, which includes entries flagged as deleted or deactivated.
// CollectActive skips those, so it may fill fewer places than this number.
int32_t ActiveCount() {
    return Run_Room ? Run_Room->m_active.count : 0;
}

// Stops at `capacity` without reporting that more instances were left; the result is the number of
// entries written to `out`.
int32_t CollectActive(CInstance** out, int32_t capacity) {
    int32_t n = 0;
    for (CInstance* i = Run_Room ? Run_Room->m_active.first : nullptr; i && n < capacity; i = i->m_roomNext)
        if (!(i->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated))) out[n++] = i;
    return n;
}

// Translates the instance's internal flag bits into the separate bits the core's hook promises;
// the two sets must not be mixed.
uint32_t FlagByte(const CInstance* instance) {
    uint32_t flags = 0;
    if (instance->m_instanceFlags & kInstanceFlagDeactivated) flags |= kInstanceDeactivated;
    if (instance->m_instanceFlags & kInstanceDeleted) flags |= kInstanceDestroyed;
    return flags;
}

// The returned array belongs to a static vector and holds good until the next call, which clears
// it. Callers go by `*count`: it is 0 both for an unknown object and for one without instances.
CInstance* const* ObjectInstances(int32_t object_index, int32_t* count) {
    static std::vector<CInstance*> collected;
    collected.clear();
    if (!Object_Exists(object_index)) {
        *count = 0;
        return nullptr;
    }
    InstanceIterator it;
    for (InstanceIterator_Init(&it, object_index, nullptr, nullptr, false);
         CInstance* i = InstanceIterator_Current(&it); InstanceIterator_Next(&it))
        collected.push_back(i);
    *count = static_cast<int32_t>(collected.size());
    return collected.data();
}

// The core's hook hands out a pointer; the text lives until the next call on this thread.
const char* EventName(int type, int subtype) {
    thread_local std::string text;
    text = Event_Name(type, subtype);
    return text.c_str();
}

// "@@GetInstance@@": the first instance the target's iteration visits.
CInstance* FirstOfTarget(CInstance* self, CInstance* other, int32_t target) {
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    return InstanceIterator_Current(&it);
}

// Objects of another kind, and null, have no body here and are passed over.
void ReleasePhysics(HbObjectBase* obj) {
    if (obj && obj->m_kind == kObjectInstance) static_cast<CInstance*>(obj)->DestroyPhysicsBody();
}

constexpr int32_t kGestureGlobal = 64;
constexpr int32_t kGestureSubtypes = 13;

// Adds up the lists of subtypes 0 to 12 and of their global forms 64 to 76. An object listed for
// several gestures counts once per list, so the sum tells whether gestures matter, not how many
// different objects there are.
int GestureObjectCount() {
    int count = 0;
    for (int32_t subtype = 0; subtype < kGestureSubtypes; ++subtype)
        for (int32_t form : {subtype, subtype + kGestureGlobal})
            if (const ObjectEventList* list = Object_EventList(kEventGesture, form)) count += list->count;
    return count;
}

void GatherGestureInstances(int subtype, int32_t x, int32_t y, std::vector<int32_t>* ids) {
    // The pass keeps the counter's value from before the increment, and IsLiveAt judges each
    // instance against that value.
    const int64_t pass = g_StageCounter++;
    Object_ForEachListedInstance(kEventGesture, subtype, [&](CInstance* instance) {
        // The cheap liveness test stands before the collision test. Ids are stored instead of
        // pointers because the instance may be gone by the time its event is dispatched.
        if (instance->IsLiveAt(pass) &&
            instance->CollisionPoint(true, static_cast<float>(x), static_cast<float>(y)))
            ids->push_back(instance->m_id);
    });
}

// Instances are looked up by id: an event's list may name instances that have gone since. One
// stamp for the whole step keeps instances made by its events out of the later ones.
void DispatchGestureEvents(const GestureDispatch* events, int count) {
    const int64_t step = g_StageCounter;
    auto live = [step](const CInstance* instance) {
        return !(instance->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated)) &&
               instance->m_creationStamp <= step;
    };
    for (int e = 0; e < count; ++e) {
        const GestureDispatch& event = events[e];
        // The counter moves on for each event while `step` stays put, so an instance stamped
        // during an earlier event has a stamp above `step` and fails live().
        ++g_StageCounter;
        EventDataMapId = event.mapId;
        for (int i = 0; i < event.count; ++i) {
            // A negative id marks no instance. The checks after it run for each id anew, since the
            // event just performed may have destroyed or deactivated the next instance.
            if (event.ids[i] < 0) continue;
            CInstance* instance = InstanceIdMap_Find(event.ids[i]);
            if (instance && live(instance) && instance->m_object &&
                instance->m_object->FindEvent(kEventGesture, event.subtype))
                Perform_Event(instance, instance, kEventGesture, event.subtype);
        }
        // The global form goes to each live instance listed for it, touched or not: subtype 3 is
        // delivered again as 67. EventDataMapId still names this event's map here and returns to
        // -1 only after both rounds.
        const int32_t global = event.subtype + kGestureGlobal;
        Object_ForEachListedInstance(kEventGesture, global, [&](CInstance* instance) {
            if (live(instance)) Perform_Event(instance, instance, kEventGesture, global);
        });
        EventDataMapId = -1;
    }
}

CInstance* SequenceTarget(HbObjectBase* obj) {
    return obj && obj->m_kind == kObjectInstance ? static_cast<CInstance*>(obj) : nullptr;
}

// Visibility is written on every call, while the other parts change only when their flag in the
// pose is set; an unset part keeps the instance's own value.
void ApplyPose(HbObjectBase* obj, const SequenceInstancePose& pose) {
    CInstance* instance = SequenceTarget(obj);
    if (!instance) return;
    if (pose.visible)
        instance->m_instanceFlags |= kInstanceVisible;
    else
        instance->m_instanceFlags &= ~kInstanceVisible;
    if (pose.setPosition) instance->SetPosition(pose.x, pose.y);
    if (pose.setAngle) instance->SetImageAngle(pose.angle);
    if (pose.setScale) {
        instance->SetImageXScale(pose.xScale);
        instance->SetImageYScale(pose.yScale);
    }
    // Blend and alpha are stored straight into the fields, so UpdateSimpleTransform has to follow;
    // one call covers both.
    if (pose.setBlend) {
        instance->m_blend = pose.blend;
        instance->m_alpha = pose.alpha;
        instance->UpdateSimpleTransform();
    }
    if (pose.setImageSpeed) instance->m_imageSpeed = pose.imageSpeed;
    if (pose.setImageIndex) instance->SetImageIndex(pose.imageIndex);
}

}  // namespace

// What sequence playback asks of instances and events.
void Run_InstallSequenceHooks() {
    Seq_CurrentRoom = [] { return Run_Room; };
    // A moment's event owns the code it was loaded with.
    Seq_FreeTimelineEvent = [](CEvent* event) {
        // The code object goes first, while the event that points to it still exists.
        delete event->m_code;
        delete event;
    };
    Seq_LoadTimelineEvent = [](const GameDataImage& image, const GameDataChunk& chunk, int32_t timeline,
                               uint32_t record, CEvent** event, std::string* error) {
        return Event_ReadRecord(image, chunk, "timeline", timeline, record, event, error);
    };
    Seq_CreateInstance = [](int32_t object_index, int32_t layer_id, HbObjectBase* creator) -> HbObjectBase* {
        // A key naming no object makes nothing.
        if (!Run_Room || !Object_Exists(object_index)) return nullptr;
        // A layer id of -1 means no layer, and the instance is then made at depth 0. Both ways
        // start at position 0, 0; ApplyPose can move it afterwards.
        CInstance* made = layer_id != -1 ? Instance_CreateLayer(object_index, layer_id, creator, 0, 0)
                                         : Instance_CreateDepth(object_index, 0, creator, 0, 0);
        return made;
    };
    Seq_DestroyInstance = [](HbObjectBase* obj) {
        if (SequenceTarget(obj)) CInstance::Destroy(obj);
    };
    // A null controller detaches the instance. The flag and the pointer change together, so
    // kInstanceInSequence is set exactly when a controller was stored here.
    Seq_SetInstanceController = [](HbObjectBase* obj, HbObjectBase* controller) {
        CInstance* instance = SequenceTarget(obj);
        if (!instance) return;
        if (controller) {
            instance->m_instanceFlags |= kInstanceInSequence;
            instance->m_sequenceInstance = controller;
            // The instance now refers to another collected object, which the collector has to be
            // told of after the store.
            GC_WriteBarrier(instance, controller);
        } else {
            instance->m_instanceFlags &= ~kInstanceInSequence;
            instance->m_sequenceInstance = nullptr;
        }
    };
    Seq_InstanceSprite = [](HbObjectBase* obj) {
        const CInstance* instance = SequenceTarget(obj);
        return instance ? instance->m_spriteIndex : -1;
    };
    Seq_ApplyInstancePose = ApplyPose;
    Seq_SetEventData = [](int32_t map_id) { EventDataMapId = map_id; };
    Seq_PerformBroadcastEvent = Sequence_DeliverBroadcast;
    Seq_AsyncLoadVariable = [] { return AsyncLoadMapId; };
    Seq_EventDataVariable = [] { return EventDataMapId; };
    Seq_FpsVariable = [] { return Run_FramesLastSecond; };
}

void Run_InstallHooks() {
    Extension_PlaceholderObjectIndex = Object_InternalIndex;
    // A call instance is made directly with new, without passing through the room's creation
    // functions, and has to be given back through Extension_ReleaseCallInstance, which deletes it.
    Extension_CreateCallInstance = [](int32_t object_index) -> CInstance* {
        return new CInstance(0, 0, 0, object_index, false);
    };
    Extension_ReleaseCallInstance = [](CInstance* instance) { delete instance; };
    PerformAsyncEvent = Async_DeliverEvent;
    Room_GetActiveInstanceCount = ActiveCount;
    Room_CollectActiveInstances = CollectActive;
    CInstance_FindById = InstanceIdMap_Find;
    CInstance_GetFlags = FlagByte;
    Object_GetInstances = ObjectInstances;
    Object_GetName = [](int index) { return Object_Name(index); };
    Event_GetName = EventName;
    // 0 stands for "not an instance" here and in the depth hook; for a depth it cannot be told
    // from a real depth of 0.
    CInstance_GetId = [](const HbObjectBase* obj) {
        const CInstance* instance = AsInstance(obj);
        return instance ? instance->m_id : 0;
    };
    CInstance_GetDepth = [](const HbObjectBase* obj) {
        const CInstance* instance = AsInstance(obj);
        return instance ? static_cast<int>(instance->m_depth) : 0;
    };
    CInstance_ReleasePhysicsObject = ReleasePhysics;
    BuiltinVar_RegisterInstanceVars = Run_RegisterInstanceVars;
    BuiltinVar_RegisterGlobals = Run_RegisterGlobalVars;
    Instance_GetFirstOfTarget = FirstOfTarget;
    // Requests the reset with no further countdown, as 1 is the value at which the frame carries
    // it out.
    Window_RequestDisplayReset = [] { DisplayResetCountdown = 1; };
    Skeleton_PerformEvent = [](CInstance* instance, int32_t type, int32_t number) {
        Perform_Event(instance, instance, type, number);
    };
    Skeleton_SetEventData = [](int32_t map_id) { EventDataMapId = map_id; };
    // Without a room it returns false and leaves `*speed` untouched, so the caller must look at
    // the result first.
    Skeleton_RoomSpeed = [](int32_t* speed) {
        if (!Run_Room) return false;
        *speed = Run_Room->m_speed;
        return true;
    };
    Skeleton_FindInstance = InstanceIdMap_Find;
    Skeleton_SetImageIndex = [](CInstance* instance, float index) { instance->SetImageIndex(index); };
    Draw_InstancePose = [](CInstance* instance, const CSprite* drawn, SpritePose* pose) {
        *pose = Instance_SpritePose(instance, drawn);
        return true;
    };
    Sprite_InvalidateInstanceBounds = Collision_InvalidateSpriteUsers;
    Draw_FindPath = [](int32_t index) -> const CPath* { return Path_Get(index); };
    // Draws through the pointer directly, so the caller must have a path that Draw_FindPath really
    // found.
    Draw_DrawPath = [](const CPath* path, bool absolute, float x, float y) { path->Draw(absolute, x, y); };
    Input_GestureObjectCount = GestureObjectCount;
    Input_GatherGestureInstances = GatherGestureInstances;
    Input_DispatchGestureEvents = DispatchGestureEvents;
    Particle_FpsVariable = [] { return Run_FramesLastSecond; };
    Run_InstallSequenceHooks();
}
