/*
 * Creates instances, changes their object or sprite, and destroys them, for one instance or for
 * those under a point. Creation checks the object, has the room make the instance, links the
 * sequence element where one is given and then runs the creation events, so those events already
 * see the link. Destruction runs the farewell events and then marks the instance, raises the
 * pending count and flags a list as stale; nothing is freed here. The position forms walk the
 * room's active list and apply the same destroy or change to each instance hit.
 */
#include "run/instance_commands.h"

#include "core/console.h"
#include "core/gc_roots.h"
#include "core/runtime_error.h"
#include "draw/sprite.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "run/collision_queries.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/instance_destroy.h"
#include "run/object.h"

namespace {

// True means the error has already been reported, so callers just return null.
bool ObjectMissing(int32_t object_index) {
    if (Object_Exists(object_index)) return false;
    Runtime_Error("Creating instance for non-existing object: %d", object_index);
    return true;
}

// The sequence that made the instance keeps it; the collector must see the new reference.
void AttachSequenceElement(CInstance* instance, HbObjectBase* element) {
    // A null element means a script is the creator, so neither sequence flag is set.
    if (!element) return;
    instance->m_sequenceInstance = element;
    GC_WriteBarrier(instance, element);
    instance->m_instanceFlags |= kInstanceSequenceCreated | kInstanceInSequence;
}

// Takes null so that callers can pass on the room's result unchecked. The created flag is set
// after both events, so code run by them does not find it set from here. The pointer is returned
// even if an event destroyed the instance.
CInstance* RunCreationEvents(CInstance* instance) {
    if (!instance) return nullptr;
    Perform_Event(instance, instance, kEventPreCreate, 0);
    Perform_Event(instance, instance, kEventCreate, 0);
    instance->m_instanceFlags |= kInstanceCreated;
    return instance;
}

CInstance* CreateOnLayer(int32_t object_index, CLayer* layer, HbObjectBase* sequence_element, float x,
                         float y) {
    CInstance* instance = Run_Room->CreateInstanceLayer(layer, object_index, x, y);
    if (instance) AttachSequenceElement(instance, sequence_element);
    return RunCreationEvents(instance);
}

// The kind tag is what makes the downcast valid. Null and any other kind raise the same error.
CInstance* AsInstance(HbObjectBase* object) {
    if (object && object->m_kind == kObjectInstance) return static_cast<CInstance*>(object);
    Runtime_Error("not an instance");
    return nullptr;
}

// The change itself, once the object is known to exist.
void ChangeInstance(HbObjectBase* object, int32_t object_index, bool perform_events) {
    // An instance that already has exactly this object is left alone and gets no events, even when
    // they were asked for. A change to a parent or child object still goes ahead.
    if (object && object->m_kind == kObjectInstance &&
        static_cast<CInstance*>(object)->m_objectIndex == object_index)
        return;
    CInstance* instance = AsInstance(object);
    if (!instance) return;
    if (!perform_events) {
        instance->ChangeObject(object_index);
        return;
    }
    // The old object's farewell does not count as a destruction: the instance lives on.
    if (!(instance->m_instanceFlags & kInstanceFlagDestroyed)) {
        // Both events must run before ChangeObject, while the instance still has its old object.
        // An instance already marked destroyed skips them but is still changed.
        Perform_Event(instance, instance, kEventDestroy, 0);
        Perform_Event(instance, instance, kEventCleanUp, 0);
    }
    instance->ChangeObject(object_index);
    Perform_Event(instance, instance, kEventPreCreate, 0);
    Perform_Event(instance, instance, kEventCreate, 0);
}

bool ChangeTargetMissing(int32_t object_index) {
    if (Object_Exists(object_index)) return false;
    Runtime_Error("Asking to change into non-existing object: %d", object_index);
    return true;
}

// Visits the active list taking each next instance before the visit, so the visit may mark or
// change the one it is given.
template <typename Visit>
void ForEachActiveAt(float x, float y, Visit visit) {
    if (!Run_Room) return;
    for (CInstance* instance = Run_Room->m_active.first; instance;) {
        CInstance* next = instance->m_roomNext;
        // The destroyed flag is not tested here: marked instances can still be visited, and
        // Destroy turns them away itself.
        if (instance->CollisionPoint(true, x, y)) visit(instance);
        instance = next;
    }
}

}  // namespace

CInstance* Instance_Create(int32_t object_index, float x, float y) {
    // The room is tested first, so without one the result is null and a bad object index goes
    // unreported.
    if (!Run_Room || ObjectMissing(object_index)) return nullptr;
    return RunCreationEvents(Run_Room->CreateInstance(object_index, x, y));
}

CInstance* Instance_CreateDepth(int32_t object_index, int32_t depth, HbObjectBase* sequence_element, float x,
                                float y) {
    if (!Run_Room || ObjectMissing(object_index)) return nullptr;
    CInstance* instance = Run_Room->CreateInstanceDepth(depth, object_index, x, y);
    // Linked before the events run, so Pre-Create can already read m_sequenceInstance.
    if (instance) AttachSequenceElement(instance, sequence_element);
    return RunCreationEvents(instance);
}

CInstance* Instance_CreateLayer(int32_t object_index, int32_t layer_id, HbObjectBase* sequence_element,
                                float x, float y) {
    if (ObjectMissing(object_index)) return nullptr;
    CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, layer_id);
    if (!layer) {
        // An unknown layer id is just written to the console, while an unknown name raises a
        // runtime error in the overload below.
        DebugConsole().Output("Specified layer does not exist\n");
        return nullptr;
    }
    return CreateOnLayer(object_index, layer, sequence_element, x, y);
}

CInstance* Instance_CreateLayer(int32_t object_index, const char* layer_name, HbObjectBase* sequence_element,
                                float x, float y) {
    if (ObjectMissing(object_index)) return nullptr;
    CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, layer_name);
    if (!layer) {
        // The fallback to an empty text keeps a null name from reaching %s.
        Runtime_Error("instance_create_layer :: specified layer \"%s\" does not exist",
                      layer_name ? layer_name : "");
        return nullptr;
    }
    return CreateOnLayer(object_index, layer, sequence_element, x, y);
}

void CInstance::Destroy(HbObjectBase* object) {
    CInstance* instance = AsInstance(object);
    if (!instance || (instance->m_instanceFlags & kInstanceFlagDestroyed)) return;
    // Marked first: a destroy from its own Destroy or Clean Up event finds it already destroyed.
    instance->m_instanceFlags |= kInstanceFlagDestroyed;
    Perform_Event(instance, instance, kEventDestroy, 0);
    Perform_Event(instance, instance, kEventCleanUp, 0);
    // Set after the events, so while they run the instance is destroyed but not yet deleted. The
    // early return above lets each instance be counted once.
    instance->m_instanceFlags |= kInstanceDeleted;
    ++g_InstancesPendingDeletion;
    // The stale flag must belong to the list that holds the instance, so it depends on whether the
    // instance is deactivated.
    if (instance->IsDeactivated())
        g_ActivationDeactivatedListStale = true;
    else
        g_ActivationLiveListStale = true;
}

void Instance_Change(HbObjectBase* instance, int32_t object_index, bool perform_events) {
    if (ChangeTargetMissing(object_index)) return;
    ChangeInstance(instance, object_index, perform_events);
}

void Instance_DestroyAtPosition(float x, float y) {
    ForEachActiveAt(x, y, [](CInstance* instance) { CInstance::Destroy(instance); });
}

void Instance_ChangeAtPosition(int32_t object_index, bool perform_events, float x, float y) {
    // Checked once before the walk: a bad index gives one error instead of one per instance, and
    // gives it even when nothing covers the point.
    if (!Run_Room || ChangeTargetMissing(object_index)) return;
    ForEachActiveAt(x, y,
                    [&](CInstance* instance) { ChangeInstance(instance, object_index, perform_events); });
}

bool Instance_AtPosition(int32_t target, float x, float y) {
    return Instance_Position(target, nullptr, x, y) != nullptr;
}

void Instance_SetSprite(CInstance* instance, int32_t sprite_index) {
    // Checked before the instance, so a bad index is reported even when the instance is null.
    if (!Sprite_Exists(sprite_index)) {
        Runtime_Error("Setting instance to non-existing sprite: %d", sprite_index);
        return;
    }
    if (instance) instance->SetSprite(sprite_index);
}
