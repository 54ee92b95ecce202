// CInstance: a live copy of an object definition in the current room. A collected script object
// (object kind 1) whose own variables live in the base's property map, carrying the engine state
// the run loop, drawing and collisions work on. The instance-id map finds instances by id.
#pragma once

#include <cstdint>

#include "core/array_list.h"
#include "core/object_base.h"

class CSprite;
struct SpritePose;

class CObject;
class CCode;
class CPhysicsObject;
class b2Body;
class CRoom;
class CSkeletonInstance;
class CSprite;
class IBuffer;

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
    kInstanceOutsideRoom = 0x2000,  // set while outside the room, for Other 0 "Outside Room"
    kInstanceSimpleTransform = 0x4000,
    kInstanceInTree = 0x8000,
    kInstanceSequenceCreated = 0x10000,
    kInstanceInSequence = 0x20000,
    kInstanceObjectChange = 0x40000,
    kInstanceInDeactivatedList = 0x80000,
};

// Where the engine keeps an instance: the room list it sits in, the collision tree, its layer, the
// pending object-change queue, a room change carrying it, and the deleted and destroyed marks.
// Only the engine's own placement sets these; a saved game never does.
constexpr uint32_t kInstancePlacementBits = kInstanceDeleted | kInstanceFlagDestroyed | kInstanceCarried |
                                            kInstanceOnLayer | kInstanceInTree | kInstanceObjectChange |
                                            kInstanceInDeactivatedList;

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
    CInstance* instance = nullptr;  // the instance holding this node

    bool Linked() const { return owner != nullptr; }
    // Appends the node before `head` (a list's head node, which is its own owner).
    void LinkBefore(InstanceLink* head);
    // Moves the node to the front of the list of `head`.
    void LinkFirst(InstanceLink* head);
    void Unlink();
};

// The nodes an instance holds in the instance lists of its object and the object's ancestors, so
// that leaving a list needs no search. Memberships past the capacity are searched for.
struct InstanceListPositions {
    using List = SLinkedList<CInstance*>;
    static constexpr int32_t kCapacity = 6;  // the object's two lists and four ancestors'
    struct Entry {
        List* list;
        List::Node* node;
    };
    Entry entries[kCapacity];
    int32_t count = 0;
    int32_t unrecorded = 0;

    void Record(List* list, List::Node* node) {
        if (count < kCapacity)
            entries[count++] = {list, node};
        else
            ++unrecorded;
    }
    // The recorded node in `list`, forgotten; null when none is recorded.
    List::Node* Take(const List* list) {
        for (int32_t i = 0; i < count; ++i) {
            if (entries[i].list != list) continue;
            List::Node* node = entries[i].node;
            entries[i] = entries[--count];
            return node;
        }
        return nullptr;
    }
};

// A rotated collision rectangle: corners top-left, top-right, bottom-right, bottom-left.
struct OrientedBox {
    float x[4], y[4];
};

class CInstance : public HbObjectBase {
public:
    CInstance(float x, float y, int32_t id, int32_t object_index, bool add_to_object_lists);
    // An instance deleted directly (the run-loop teardown) rather than freed by a collection
    // unpins itself, leaves every remembered set and clears its weak references here.
    ~CInstance() override;

    bool GCMark(uint32_t* mark_bits, int32_t bit_count) override;
    void Release(bool clear_map) override;
    void ReleaseOnCollectorThread(bool clear_map, GCDeferredLists* lists) override;
    // The collector's step before freeing (in place of clearing weak references alone).
    void ClearWeakRefs() override { PreFree(); }
    void PreFree();

    // Destroy and Clean Up once, then the deleted mark; the room frees it later
    // (instance_commands.cpp). "not an instance" for any other kind of object.
    static void Destroy(HbObjectBase* object);

    void SetObjectIndex(int32_t object_index, bool add_to_object_lists);
    // The saved form of an instance inside a saved room (instance_serialise.cpp).
    // Deserialise reads into a placeholder the room code made and files; false when the buffer
    // ends inside the record or the record is damaged.
    bool Serialise(IBuffer* buffer);
    bool Deserialise(IBuffer* buffer, bool add_to_object_lists);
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
    // Starts following a path (a negative index stops); relative keeps the instance where it is.
    void StartPath(int32_t path_index, bool relative, int32_t end_action, float speed, float scale,
                   float orientation);
    // One step along the path; true when an end was reached with a non-zero path speed.
    bool AdvancePath();

    // Motion: direction and speed stay coupled with hspeed and vspeed (degrees, counter-clockwise,
    // y down). Every setter that changes the collision area marks the box dirty and the instance
    // moved.
    void SetHSpeed(float h);
    void SetVSpeed(float v);
    void SetSpeed(float s);
    void SetDirection(float d);
    void AddMotion(float direction, float speed);
    void UpdateDirectionAndSpeed();
    void UpdateHVSpeed();
    // Friction, then gravity: the first part of each step's movement.
    void ApplyFrictionAndGravity();
    void SetPosition(float x, float y);

    void SetSprite(int32_t sprite_index);
    void SetMaskIndex(int32_t mask_index);
    void SetImageXScale(float value);
    void SetImageYScale(float value);
    void SetImageAngle(float value);
    // The image index setter that keeps a sequence-based sprite's position in step.
    void SetImageIndex(float value);
    float GetImageIndex();
    float GetImageNumber();
    // The skeleton state, made for a skeletal sprite when missing; null otherwise.
    CSkeletonInstance* GetSkeletonInstance();
    // The sprite collisions use: the mask when set, else the sprite; null when it does not exist.
    CSprite* CollisionSprite() const;
    OrientedBox GetOrientedBox() const;
    // Recomputes the simple-transform flag from scales, angle, blend and alpha.
    void UpdateSimpleTransform();

    // Collision tests against another instance's skeleton, a point, a rectangle, the ellipse
    // inscribed in a rectangle and a segment.
    bool CollisionSkeleton(CInstance* other, bool precise);
    bool CollisionPoint(bool precise, float px, float py);
    bool CollisionRectangle(bool precise, float x1, float y1, float x2, float y2);
    bool CollisionEllipse(bool precise, float x1, float y1, float x2, float y2);
    bool CollisionLine(bool precise, float x1, float y1, float x2, float y2);
    // Lets the skeleton state set the box (clearing the dirty flag), then recomputes a dirty box.
    void PrepareBoxForTest();

    void CreatePhysicsBody(CRoom* room);
    void RecreatePhysicsBody(CRoom* room);
    // Frees the record, which destroys the body in its own world; the link is cleared.
    void DestroyPhysicsBody();
    // Links the record (null for none) and its body; the previous record is not freed.
    void SetPhysicsBody(CPhysicsObject* record);

    bool IsDeactivated() const { return (m_instanceFlags & kInstanceFlagDeactivated) != 0; }
    // Neither deleted nor deactivated, and made no later than the stage's stamp.
    bool IsLiveAt(int64_t stamp) const {
        return !(m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated)) && m_creationStamp <= stamp;
    }

    int64_t m_creationStamp;
    CObject* m_object = nullptr;
    CPhysicsObject* m_physicsBody = nullptr;
    // The record's body while it has one, kept beside the link by SetPhysicsBody, DestroyPhysicsBody
    // and the world's DestroyBody: reading a body through the variables then costs one hop.
    b2Body* m_physicsLibraryBody = nullptr;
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
    // The collision tree's leaf that last took this instance's entry, asked for ahead of the
    // removal; only a hint (the entry may have moved since, the tree may be gone).
    const void* m_collisionLeaf = nullptr;
    InstanceLink m_withLink;
    float m_depth = 0;
    float m_sortedDepth = 0;
    float m_skeletonLengthCache = -1.0f;
    int32_t m_collisionStamp = -1;
    InstanceListPositions m_listPositions;  // kept by CObject::AddInstance and RemoveInstance

private:
    // Removal from both instance lists of the object (and its ancestors); object := null.
    void LeaveObjectLists();
    void TakeOutOfQueues();
};

// Recomputes the bounding box (left, top, right, bottom); with update index also the instance's
// entry in the collision index, found by the old box.
void Compute_BoundingBox(CInstance* instance, bool update_index);
// Whether two instances' collision areas meet; with update boxes their dirty boxes are
// recomputed first.
bool Collision_Instance(CInstance* self, CInstance* other, bool update_boxes);
// Added to right and bottom edges in every box test: 1 for whole-pixel boxes with inclusive
// edges, a hair below 0 for fractional boxes with exclusive edges.
float EdgeAllowance();

// Separating-axis tests; touching shapes do not meet.
bool OrientedBox_Overlaps(const OrientedBox& a, const OrientedBox& b);
bool OrientedBox_ContainsPoint(const OrientedBox& a, float x, float y);
bool OrientedBox_OverlapsEllipse(const OrientedBox& a, float cx, float cy, float rx, float ry);
bool OrientedBox_OverlapsSegment(const OrientedBox& a, float x1, float y1, float x2, float y2);

// The run loop's stage counter; new instances record it (not advanced) as their creation stamp.
extern int64_t g_StageCounter;

// The cached instance lists of the activation built-ins are rebuilt when these are set.
extern bool g_ActivationLiveListStale;
extern bool g_ActivationDeactivatedListStale;

// The instance-id map: 512 buckets by id & 511, nodes appended at a bucket's tail.
CInstance* InstanceIdMap_Find(int32_t id);
// Rooms enter and leave instances directly: a node appended at its bucket's tail, and the node
// holding this instance under the id taken out (false when there is none). Two rooms can hold
// instances of one id (a held room and its running copy): each leaves with its own node.
void InstanceIdMap_Add(int32_t id, CInstance* instance);
bool InstanceIdMap_Remove(int32_t id, const CInstance* instance);
int32_t InstanceIdMap_Count();
// Every entry in table order (bucket by bucket, each chain from its head); the visit must not
// change the map.
void InstanceIdMap_ForEach(void (*visit)(CInstance* instance, void* context), void* context);
// Deletes every instance still in the map; the count ends at 0.
void InstanceIdMap_DeleteAll();

// What drawing `drawn` for the instance reads of it; the skeleton instance only for a skeleton
// sprite, since asking for it makes one.
SpritePose Instance_SpritePose(CInstance* instance, const CSprite* drawn);
