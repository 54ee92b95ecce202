/*
 * Carries an instance from construction to teardown and keeps the structures that point to it in
 * step: the id map, the object lists, the room, the deferred queues and the collision index. Ids
 * are looked up in hash buckets of doubly linked nodes. Changing the object or the activation
 * updates the instance at once but queues the move between lists, which CompleteObjectChange
 * finishes for objects. The destructor and PreFree withdraw the instance from the queues, room,
 * collision index and object lists, which would otherwise keep pointing to it.
 */
#include "run/instance.h"

#include <algorithm>

#include "core/gc_collector.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/script_objects.h"
#include "core/variable_names.h"
#include "draw/sprite.h"
#include "physics/physics_object.h"
#include "room/room.h"
#include "run/collision_index.h"
#include "run/deferred_queues.h"
#include "run/object.h"

// A dispatch pass takes this value and raises it, and the constructor stamps new instances with
// it. An instance created during pass 7 is therefore stamped 8 or higher, which tells it from
// those that were there before.
int64_t g_StageCounter = 0;
bool g_ActivationLiveListStale = true;
bool g_ActivationDeactivatedListStale = true;

namespace {

// The shared prototype of every instance; outside the slot table, so it lives for the run.
HbObjectBase* InstancePrototype() {
    static HbObjectBase* prototype = [] {
        auto* obj = new HbObjectBase(0, kValueUnset);
        obj->m_generation = kGCGenerations - 1;
        Struct_SetClassName(obj, "[[Instance]]");
        return obj;
    }();
    return prototype;
}

struct IdNode {
    IdNode* previous;
    IdNode* next;
    int32_t id;
    CInstance* instance;
};
struct IdBucket {
    IdNode* first = nullptr;
    IdNode* last = nullptr;
};
constexpr int32_t kIdBuckets = 512;
IdBucket g_idBuckets[kIdBuckets];
int32_t g_idCount = 0;

IdBucket& BucketOf(int32_t id) {
    // The mask works because 512 is a power of two: ids 100001 and 100513 both land in bucket 161.
    // The unsigned cast makes a negative id a valid index too, -4 giving 508.
    return g_idBuckets[static_cast<uint32_t>(id) & (kIdBuckets - 1)];
}

// At either end of the chain the bucket's own pointer is updated in place of the missing
// neighbour, so the node must belong to the bucket passed. The node is freed here; read its fields
// beforehand.
void UnlinkNode(IdBucket& bucket, IdNode* node) {
    (node->previous ? node->previous->next : bucket.first) = node->next;
    (node->next ? node->next->previous : bucket.last) = node->previous;
    MemoryManager::Free(node);
    --g_idCount;
}

// Removes the node holding this instance under this id, when there is one.
void RemoveFromIdMap(int32_t id, const CInstance* instance) {
    IdBucket& bucket = BucketOf(id);
    for (IdNode* node = bucket.first; node; node = node->next) {
        // The id alone is not enough, as AddToIdMap accepts a second instance under the same id.
        if (node->id == id && node->instance == instance) {
            UnlinkNode(bucket, node);
            return;
        }
    }
}

// Appends without looking for duplicates. InstanceIdMap_Find walks from the head, so the older of
// two instances with one id keeps being found. When no node can be allocated, the instance stays
// out of the map.
void AddToIdMap(int32_t id, CInstance* instance) {
    auto* node = static_cast<IdNode*>(MemoryManager::Alloc(sizeof(IdNode), __FILE__, __LINE__, true));
    if (!node) return;
    IdBucket& bucket = BucketOf(id);
    node->id = id;
    node->instance = instance;
    node->previous = bucket.last;
    (bucket.last ? bucket.last->next : bucket.first) = node;
    bucket.last = node;
    ++g_idCount;
}

void MarkActivationListsStale() {
    g_ActivationLiveListStale = true;
    g_ActivationDeactivatedListStale = true;
}

}  // namespace

CInstance* InstanceIdMap_Find(int32_t id) {
    for (IdNode* node = BucketOf(id).first; node; node = node->next)
        if (node->id == id) return node->instance;
    return nullptr;
}

void InstanceIdMap_Add(int32_t id, CInstance* instance) {
    AddToIdMap(id, instance);
}

bool InstanceIdMap_Remove(int32_t id, const CInstance* instance) {
    // RemoveFromIdMap does not report back, so the count shows whether a node went.
    const int32_t before = g_idCount;
    RemoveFromIdMap(id, instance);
    return g_idCount != before;
}

// The callback must not remove the visited instance from the map, because the walk reads
// node->next after the call.
void InstanceIdMap_ForEach(void (*visit)(CInstance* instance, void* context), void* context) {
    for (IdBucket& bucket : g_idBuckets)
        for (IdNode* node = bucket.first; node; node = node->next) visit(node->instance, context);
}

int32_t InstanceIdMap_Count() {
    return g_idCount;
}

void InstanceIdMap_DeleteAll() {
    // Each deletion may take further nodes with it, so the walk restarts from the bucket's head.
    for (IdBucket& bucket : g_idBuckets) {
        while (IdNode* node = bucket.first) {
            CInstance* instance = node->instance;
            // The instance's current id is used, which may differ from the node's after SetId
            // without a map update.
            RemoveFromIdMap(instance ? instance->m_id : node->id, instance);
            // Still at the head means the lookup above did not match this node. It has to go all
            // the same, or the loop would come back to it with its instance deleted.
            if (bucket.first == node) UnlinkNode(bucket, node);
            delete instance;
        }
    }
    // A second sweep, from the last bucket down, takes any nodes present after the first. It
    // unlinks them directly, without looking at the instance's id.
    for (int32_t b = kIdBuckets - 1; b >= 0; --b) {
        while (IdNode* node = g_idBuckets[b].first) {
            CInstance* instance = node->instance;
            UnlinkNode(g_idBuckets[b], node);
            delete instance;
        }
    }
    g_idCount = 0;
}

// Does not enter the instance in the id map; that takes a separate InstanceIdMap_Add.
CInstance::CInstance(float x, float y, int32_t id, int32_t object_index, bool add_to_object_lists)
    : HbObjectBase(Variable_InstanceNameCount(), kValueUnset), m_creationStamp(g_StageCounter) {
    m_kind = kObjectInstance;
    m_pendingCollisionLink.instance = this;
    m_movedLink.instance = this;
    m_withLink.instance = this;
    m_gcSlot = GCSlotTable_Add(this);
    m_generation = GC_CurrentGeneration();
    if (m_gcSlot >= 0 && GC_State().enabled) GC_GetGeneration(m_generation)->AddSlot(m_gcSlot);
    std::fill(std::begin(m_alarms), std::end(m_alarms), -1);
    // The id, position and prototype are set only afterwards, so code reached from here, such as
    // AddInstance, cannot rely on them.
    SetObjectIndex(object_index, add_to_object_lists);
    m_id = id;
    m_x = m_xStart = m_xPrevious = x;
    m_y = m_yStart = m_yPrevious = y;
    m_prototype = InstancePrototype();
}

// May run after PreFree or Unlink, which do part of the same work. The pointers they leave null
// make the repeated deletes do nothing.
CInstance::~CInstance() {
    TakeOutOfQueues();
    DestroyPhysicsBody();
    delete m_pathState;
    m_pathState = nullptr;
    Collision_RemoveInstance(this);
    LeaveObjectLists();
    delete m_skeleton;
    m_skeleton = nullptr;
    // Only let go, not deleted: this is a collected object, which GCMark reports to the collector.
    m_sequenceInstance = nullptr;
    if (m_gcSlot >= 0) {
        // Deleted directly (the run-loop teardown) rather than freed by the collector, which has
        // already let go of it: no pin and no remembered set may keep naming it.
        GC_RemoveGlobalObject(this);
        GC_RemoveFromRememberedSetsUpTo(this, kGCGenerations - 1);
    }
    HbObjectBase::ClearWeakRefs();
    GCSlotTable_Release(this);
    Collision_RemoveInstance(this);
}

void CInstance::TakeOutOfQueues() {
    Run_RemoveFromQueues(this);
    if (Run_Room) Run_Room->UnlinkInstance(this);
}

void CInstance::DestroyPhysicsBody() {
    // The record destroys the body in the world that made it.
    CPhysicsObject* const record = m_physicsBody;
    // Both body pointers are cleared before the record is deleted, so its destructor cannot reach
    // a dying body through the instance.
    SetPhysicsBody(nullptr);
    delete record;
}

// The second pointer mirrors the record's body. Setting both here keeps them from naming different
// bodies.
void CInstance::SetPhysicsBody(CPhysicsObject* record) {
    m_physicsBody = record;
    m_physicsLibraryBody = record ? record->m_body : nullptr;
}

void CInstance::LeaveObjectLists() {
    if (m_object) m_object->RemoveInstance(this);
    // During an object change the instance is still listed under its former object, so both lists
    // have to be left.
    if (m_formerObject) m_formerObject->RemoveInstance(this);
    m_object = nullptr;
    m_formerObject = nullptr;
}

// Withdraws the instance and frees its body and skeleton while its memory stays. The path state
// and the collector slot are left to the destructor.
void CInstance::PreFree() {
    TakeOutOfQueues();
    DestroyPhysicsBody();
    Collision_RemoveInstance(this);
    LeaveObjectLists();
    delete m_skeleton;
    m_skeleton = nullptr;
    Collision_RemoveInstance(this);
    HbObjectBase::ClearWeakRefs();
}

// Lighter than PreFree: the body, the skeleton and the weak references are kept.
void CInstance::Unlink() {
    TakeOutOfQueues();
    Collision_RemoveInstance(this);
    LeaveObjectLists();
}

bool CInstance::GCMark(uint32_t* mark_bits, int32_t bit_count) {
    if (!HbObjectBase::GCMark(mark_bits, bit_count)) return false;
    // Without this mark the sequence object could be collected while the instance still points to
    // it. When the base call returns false, it is not reached.
    if (m_sequenceInstance) GC_MarkObject(m_sequenceInstance, false);
    return true;
}

// The instance is gone on return, so the caller must not touch it again.
void CInstance::Release(bool clear_map) {
    FreeContents(clear_map, nullptr);
    delete this;
}

void CInstance::ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) {
    FreeContents(clear_map, lists);
    delete this;
}

namespace {

void TakeSolidVisiblePersistent(CInstance* instance, const CObject* object) {
    if (object->m_flags & kObjectSolid) {
        instance->m_instanceFlags |= kInstanceSolid | kInstanceBBoxDirty;
        Collision_MarkInstanceMoved(instance);
    } else {
        instance->m_instanceFlags &= ~kInstanceSolid;
        // An instance that is not solid stays in the collision index only while its object has one
        // of these two flags.
        if (!(object->m_flags & (kObjectHasCollisions | kObjectQueried))) Collision_RemoveInstance(instance);
    }
    auto set = [&](uint32_t bit, bool on) {
        instance->m_instanceFlags = on ? instance->m_instanceFlags | bit : instance->m_instanceFlags & ~bit;
    };
    set(kInstanceVisible, object->m_flags & kObjectVisible);
    set(kInstancePersistent, object->m_flags & kObjectPersistent);
}

}  // namespace

// Switches lists at once, unlike ChangeObject, which queues the move. With add_to_object_lists
// false the instance points to the object without being in its list.
void CInstance::SetObjectIndex(int32_t object_index, bool add_to_object_lists) {
    m_objectIndex = object_index;
    if (m_object) {
        m_object->RemoveInstance(this);
        m_object = nullptr;
    }
    // The stored index becomes 0, but the lookup below still uses -1. If it finds no object,
    // m_object stays null and the sprite, mask and depth keep their values.
    if (object_index == -1) m_objectIndex = 0;
    CObject* object = Object_Data(object_index);
    if (!object) return;
    m_object = object;
    if (add_to_object_lists) object->AddInstance(this);
    m_maskIndex = object->m_maskIndex;
    m_depth = static_cast<float>(object->m_depth);
    TakeSolidVisiblePersistent(this, object);
    SetSprite(object->m_spriteIndex);
    m_instanceFlags |= kInstanceBBoxDirty;
    Collision_MarkInstanceMoved(this);
}

// The new object's mask, depth, flags and sprite apply at once, while the instance stays in the
// old object's list until CompleteObjectChange.
void CInstance::ChangeObject(int32_t object_index) {
    Run_ObjectChangeQueue().AddOnce(this, 32);
    m_objectIndex = object_index;
    m_instanceFlags |= kInstanceObjectChange;
    // Only the first change before completion sets this. After A to B to C it still names A, the
    // list the instance is really in; it never joined B's.
    if (!m_formerObject) m_formerObject = m_object;
    CObject* object = Object_Data(object_index);
    if (!object) {
        m_object = nullptr;
        return;
    }
    m_object = object;
    m_maskIndex = object->m_maskIndex;
    m_depth = static_cast<float>(object->m_depth);
    TakeSolidVisiblePersistent(this, object);
    SetSprite(object->m_spriteIndex);
    Run_DepthQueue().AddOnce(this, 32);
    // The old body goes first; a new one is made only when the new object uses physics.
    if (m_physicsBody) DestroyPhysicsBody();
    if (object->m_usesPhysics) CreatePhysicsBody(Run_Room);
    m_instanceFlags |= kInstanceBBoxDirty;
    Collision_MarkInstanceMoved(this);
}

void CInstance::CompleteObjectChange() {
    if (m_formerObject) {
        // Leaving must come before joining: after A to B to A both pointers name A, and the other
        // order could take the instance out of the list it belongs in.
        m_formerObject->RemoveInstance(this);
        m_formerObject = nullptr;
    }
    m_instanceFlags &= ~kInstanceObjectChange;
    if (m_object) m_object->AddInstance(this);
    if (!Run_Room || IsDeactivated()) return;
    // Linked anew because the depth may have changed with the object, and the active list is
    // ordered by depth.
    Run_Room->UnlinkInstance(this);
    Run_Room->InsertActiveByDepth(this);
}

// Copies the id without touching the id map, so the caller has to settle which instance is listed
// under it. The object lists are left first, since m_object is overwritten further down.
void CInstance::CopyFrom(const CInstance* source, bool add_to_object_lists) {
    LeaveObjectLists();
    m_skeletonLengthCache = -1.0f;
    m_id = source->m_id;
    m_spriteIndex = source->m_spriteIndex;
    m_sequencePosition = source->m_sequencePosition;
    m_sequencePositionPrevious = source->m_sequencePositionPrevious;
    m_sequenceDirection = source->m_sequenceDirection;
    m_imageIndex = source->m_imageIndex;
    m_imageSpeed = source->m_imageSpeed;
    m_xScale = source->m_xScale;
    m_yScale = source->m_yScale;
    m_maskIndex = source->m_maskIndex;
    m_depth = source->m_depth;
    m_angle = source->m_angle;
    m_alpha = source->m_alpha;
    m_blend = source->m_blend;
    m_x = source->m_x;
    m_y = source->m_y;
    m_xStart = source->m_xStart;
    m_yStart = source->m_yStart;
    m_xPrevious = source->m_xPrevious;
    m_yPrevious = source->m_yPrevious;
    m_direction = source->m_direction;
    m_speed = source->m_speed;
    m_friction = source->m_friction;
    m_gravityDirection = source->m_gravityDirection;
    m_gravity = source->m_gravity;
    m_hspeed = source->m_hspeed;
    m_vspeed = source->m_vspeed;
    // Only the dirty bit is taken over here; the other flags stay this instance's own until the
    // whole word is copied after the variables.
    m_instanceFlags =
        (m_instanceFlags & ~kInstanceBBoxDirty) | (source->m_instanceFlags & kInstanceBBoxDirty);
    if (m_instanceFlags & kInstanceBBoxDirty) Collision_MarkInstanceMoved(this);
    std::copy(std::begin(source->m_bbox), std::end(source->m_bbox), std::begin(m_bbox));
    m_objectIndex = source->m_objectIndex;
    m_object = source->m_object;
    if (m_object && add_to_object_lists) m_object->AddInstance(this);
    std::copy(std::begin(source->m_alarms), std::end(source->m_alarms), std::begin(m_alarms));

    // A source without a variable map leaves this instance's variables as they are.
    if (source->m_map) {
        FreeMap();
        m_map = new PropertyMap(8);
        for (uint32_t i = 0; i < source->m_map->Capacity(); ++i) {
            const PropertyMap::Slot& entry = source->m_map->SlotAt(i);
            if (entry.hash == 0 || !entry.value) continue;
            RValue* copy = ValuePool_Alloc();
            if (!copy) continue;
            copy->flags = entry.value->flags;
            copy->kind = entry.value->kind;
            const uint32_t kind = entry.value->Kind();
            // These kinds refer to other data, so they go through RValue_CopyPayload with the
            // target cleared first. Other kinds are copied as 64 raw bits.
            if (kind == kValueString || kind == kValueArray || kind == kValueStruct) {
                copy->v64 = 0;
                RValue_CopyPayload(copy, entry.value);
                // Tells the generational collector that this instance now refers to the array or
                // struct. Otherwise a young object held only by an older instance could be missed.
                if (kind != kValueString) GC_WriteBarrier(this, entry.value->obj);
            } else {
                copy->v64 = entry.value->v64;
            }
            m_map->Insert(entry.key, copy);
        }
    }
    m_instanceFlags = source->m_instanceFlags;
    if (const InstancePathState* from = source->m_pathState) {
        // Creates the record if this instance has none. The path position is clamped to 0 to 1 on
        // the way, the previous one is copied unchanged.
        InstancePathState* to = GetPathState();
        to->pathIndex = from->pathIndex;
        to->pathPosition = std::clamp(from->pathPosition, 0.0f, 1.0f);
        to->pathSpeed = from->pathSpeed;
        to->pathScale = from->pathScale;
        to->pathOrientation = from->pathOrientation;
        to->pathEndAction = from->pathEndAction;
        to->pathPositionPrevious = from->pathPositionPrevious;
        to->timelineIndex = from->timelineIndex;
        to->timelinePositionPrevious = from->timelinePositionPrevious;
        to->timelinePosition = from->timelinePosition;
        to->timelineSpeed = from->timelineSpeed;
    }
    if (source->m_skeleton) {
        delete m_skeleton;
        m_skeleton = new CSkeletonInstance();
        m_skeleton->CopyFrom(*source->m_skeleton);
    }
    m_layerId = source->m_layerId;
}

// The old entry must go before m_id changes, because the id picks the bucket. With update_map
// false the node stays under the old id, where a removal by the new one will not find it.
void CInstance::SetId(int32_t id, bool update_map) {
    if (update_map) RemoveFromIdMap(m_id, this);
    m_id = id;
    if (update_map) AddToIdMap(id, this);
}

// One flag says which list holds the instance, the other whether it is deactivated. The second
// changes at once; the queue is used only when the list no longer agrees with it.
void CInstance::Activate() {
    if (m_instanceFlags & kInstanceInDeactivatedList) Run_ActivationQueue().AddOnce(this, 32);
    const bool was = IsDeactivated();
    if (was) Collision_MarkInstanceMoved(this);
    m_instanceFlags &= ~kInstanceFlagDeactivated;
    if (was) MarkActivationListsStale();
}

void CInstance::Deactivate() {
    if (!(m_instanceFlags & kInstanceInDeactivatedList)) Run_ActivationQueue().AddOnce(this, 32);
    const bool was = IsDeactivated();
    m_instanceFlags |= kInstanceFlagDeactivated;
    if (!was) MarkActivationListsStale();
}

// Changes the flag and marks the activation lists stale as Activate and Deactivate do, but queues
// nothing, so moving the instance between lists is up to the caller.
void CInstance::SetDeactivated(bool deactivated) {
    const bool was = IsDeactivated();
    if (!deactivated && was) Collision_MarkInstanceMoved(this);
    m_instanceFlags = deactivated ? m_instanceFlags | kInstanceFlagDeactivated
                                  : m_instanceFlags & ~kInstanceFlagDeactivated;
    if (was != deactivated) MarkActivationListsStale();
}

// Indexes run from 0 to 11. Reading outside them gives -1, the value the constructor puts in each
// alarm, and SetAlarm ignores such a write.
int32_t CInstance::GetAlarm(int32_t index) const {
    return index >= 0 && index < 12 ? m_alarms[index] : -1;
}

void CInstance::SetAlarm(int32_t index, int32_t value) {
    if (index >= 0 && index < 12) m_alarms[index] = value;
}

// Allocates on first use, even for a caller that only reads; the destructor frees the record.
InstancePathState* CInstance::GetPathState() {
    if (!m_pathState) m_pathState = new InstancePathState;
    return m_pathState;
}

// Values outside the path are pulled to its ends: 1.5 is stored as 1.
void CInstance::SetPathPosition(float value) {
    GetPathState()->pathPosition = std::clamp(value, 0.0f, 1.0f);
}

void CInstance::SetPathPositionPrevious(float value) {
    GetPathState()->pathPositionPrevious = std::clamp(value, 0.0f, 1.0f);
}
