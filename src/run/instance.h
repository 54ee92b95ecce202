// CInstance: a live copy of an object definition in the current room. A collected script object
// (object kind 1) whose own variables live in the base's property map, carrying the engine state
// the run loop, drawing and collisions work on. The instance-id map finds instances by id.
#pragma once

#include <cstdint>

#include "core/object_base.h"

class CObject;
class CCode;
class CPhysicsObject;
class CRoom;
class CSkeletonInstance;

enum InstanceFlags : uint32_t {
    kInstanceDeleted = 0x1,
    kInstanceFlagDeactivated = 0x2,
    kInstanceCreated = 0x4,
    kInstanceBBoxDirty = 0x8,
    kInstanceVisible = 0x10,
    kInstanceSolid = 0x20,
    kInstancePersistent = 0x40,
    kInstanceFlagDestroyed = 0x80,
    kInstanceCarried = 0x100,
    kInstancePreciseBox = 0x200,
    kInstanceOnLayer = 0x400,
    kInstanceTimelineRunning = 0x800,
    kInstanceTimelineLoop = 0x1000,
    kInstanceSimpleTransform = 0x4000,
    kInstanceInTree = 0x8000,
    kInstanceSequenceCreated = 0x10000,
    kInstanceInSequence = 0x20000,
    kInstanceObjectChange = 0x40000,
    kInstanceInDeactivatedList = 0x80000,
};

// The path and timeline record, made on first need.
struct InstancePathState {
    int32_t pathIndex = -1;
    float pathPosition = 0;
    float pathPositionPrevious = 0;
    float pathSpeed = 0;
    float pathScale = 0;
    float pathOrientation = 0;
    int32_t pathEndAction = 0;
    float pathXStart = 0;
    float pathYStart = 0;
    int32_t timelineIndex = -1;
    float timelinePositionPrevious = 0;
    float timelinePosition = 0;
    float timelineSpeed = 1.0f;
};
static_assert(sizeof(InstancePathState) == 52);

// A node of an intrusive instance list; one in no list points to itself with a null owner.
struct InstanceLink {
    InstanceLink* next = this;
    InstanceLink* previous = this;
    InstanceLink* owner = nullptr;

    bool Linked() const { return owner != nullptr; }
    // Appends the node before `head` (a list's head node, which is its own owner).
    void LinkBefore(InstanceLink* head);
    void Unlink();
};

class CInstance : public HbObjectBase {
public:
    CInstance(float x, float y, int32_t id, int32_t object_index, bool add_to_object_lists);
    ~CInstance() override;

    bool GCMark(uint32_t* mark_bits, int32_t bit_count) override;
    void Release(bool clear_map) override;
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;
    // The collector's step before freeing (in place of clearing weak references alone).
    void ClearWeakRefs() override { PreFree(); }
    void PreFree();

    void SetObjectIndex(int32_t object_index, bool add_to_object_lists);
    void ChangeObject(int32_t object_index);
    void CompleteObjectChange();
    void CopyFrom(const CInstance* source, bool add_to_object_lists);
    void SetId(int32_t id, bool update_map);

    void Activate();
    void Deactivate();
    void SetDeactivated(bool deactivated);

    // Leaves the run-loop queues, the collision index and the object's lists.
    void Unlink();

    int32_t GetAlarm(int32_t index) const;
    void SetAlarm(int32_t index, int32_t value);
    void SetPathPosition(float value);
    void SetPathPositionPrevious(float value);
    InstancePathState* GetPathState();

    // The simplest form until motion and bounding boxes land: stores the index, box dirty.
    void SetSprite(int32_t sprite_index);
    CSkeletonInstance* GetSkeletonInstance() const { return m_skeleton; }

    void CreatePhysicsBody(CRoom* room);
    void RecreatePhysicsBody(CRoom* room);
    // The current room's world destroys the body; the link is cleared.
    void DestroyPhysicsBody();

    bool IsDeactivated() const { return (m_instanceFlags & kInstanceFlagDeactivated) != 0; }

    int64_t m_creationStamp;
    CObject* m_object = nullptr;
    CPhysicsObject* m_physicsBody = nullptr;
    CSkeletonInstance* m_skeleton = nullptr;
    HbObjectBase* m_sequenceInstance = nullptr;
    uint32_t m_instanceFlags = 0;
    int32_t m_id = 0;
    int32_t m_objectIndex = 0;
    int32_t m_spriteIndex = -1;
    float m_sequencePosition = 0, m_sequencePositionPrevious = 0, m_sequenceDirection = 1.0f;
    float m_imageIndex = 0, m_imageSpeed = 1.0f, m_xScale = 1.0f, m_yScale = 1.0f;
    float m_angle = 0, m_alpha = 1.0f;
    uint32_t m_blend = 0xFFFFFF;
    float m_x = 0, m_y = 0, m_xStart = 0, m_yStart = 0, m_xPrevious = 0, m_yPrevious = 0;
    float m_direction = 0, m_speed = 0, m_friction = 0, m_gravityDirection = 270.0f, m_gravity = 0;
    float m_hspeed = 0, m_vspeed = 0;
    float m_bbox[4] = {};
    int32_t m_alarms[12];
    InstancePathState* m_pathState = nullptr;
    CCode* m_creationCode = nullptr;
    CCode* m_preCreateCode = nullptr;
    CObject* m_formerObject = nullptr;
    int32_t m_layerId = -1;
    int32_t m_maskIndex = -1;
    uint16_t m_mouseOverState = 2;
    CInstance* m_roomNext = nullptr;
    CInstance* m_roomPrevious = nullptr;
    InstanceLink m_pendingCollisionLink;
    InstanceLink m_movedLink;
    InstanceLink m_withLink;
    float m_depth = 0;
    float m_sortedDepth = 0;
    float m_skeletonLengthCache = -1.0f;
    int32_t m_collisionStamp = -1;

private:
    // Removal from both instance lists of the object (and its ancestors); object := null.
    void LeaveObjectLists();
    void TakeOutOfQueues();
};

// The run loop's stage counter; new instances record it (not advanced) as their creation stamp.
extern int64_t g_StageCounter;

// The cached instance lists of the activation built-ins are rebuilt when these are set.
extern bool g_ActivationLiveListStale;
extern bool g_ActivationDeactivatedListStale;

// The instance-id map: 512 buckets by id & 511, nodes appended at a bucket's tail.
CInstance* InstanceIdMap_Find(int32_t id);
int32_t InstanceIdMap_Count();
// Deletes every instance still in the map; the count ends at 0.
void InstanceIdMap_DeleteAll();
