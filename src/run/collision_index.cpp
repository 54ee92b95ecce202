/*
 * Keeps a tree of instance bounding boxes up to date so that collision searches need not visit
 * every instance. A change only puts the instance on the moved list, and on the pending list if
 * its object has collision events; Collision_ProcessMovedInstances later recomputes the boxes and
 * re-enters them. Objects nobody has asked about are mostly left out until
 * Collision_PrepareTreeForTarget marks them and enters their instances. The kInstanceInTree flag
 * ties the two sides together: it must be set exactly while the tree holds an entry for the
 * instance.
 */
#include "run/collision_index.h"

#include <algorithm>

#include "draw/sprite.h"
#include "room/room.h"
#include "run/object.h"

CollisionTree* g_CollisionTree = nullptr;
// Set by the first query for target -3. From then on IsTracked accepts every instance that has an
// object.
bool CollisionTreeHoldsAll = false;

namespace {

constexpr int32_t kNodeBlock = 1024;

// Runs on each call of the list getters. It writes only the owner, so entries already linked are
// not disturbed.
InstanceLink& Head(InstanceLink& head) {
    head.owner = &head;
    return head;
}

// Each Unlink moves head.next on to the following entry, which is what ends the loop.
void EmptyList(InstanceLink& head) {
    while (head.next != &head) head.next->Unlink();
}

CollisionTree& Tree() {
    if (!g_CollisionTree) g_CollisionTree = new CollisionTree(kNodeBlock);
    return *g_CollisionTree;
}

bool IsDeletedOrDeactivated(const CInstance* instance) {
    return (instance->m_instanceFlags & kInstanceDeleted) || instance->IsDeactivated();
}

// A solid instance can be tracked although its object has no collision events and was never
// queried, provided the object carries kObjectTracked.
bool IsTracked(const CInstance* instance) {
    const CObject* object = instance->m_object;
    if (!object) return false;
    if (CollisionTreeHoldsAll) return true;
    if (object->m_flags & (kObjectHasCollisions | kObjectQueried)) return true;
    return (object->m_flags & kObjectTracked) && (instance->m_instanceFlags & kInstanceSolid);
}

// The stored box may be stale, and a non-finite one meets nothing, so the removal falls back to
// every entry under the root and then to a walk by pointer: no freed instance stays behind.
void RemoveEntry(CInstance* instance, const CollisionBox& box) {
    // Not tested for null: one caller has just gone through Tree() and the other checks the
    // pointer itself.
    CollisionTree& tree = *g_CollisionTree;
    if (tree.Remove(box, instance)) return;
    if (tree.Remove(tree.RootCover(), instance)) return;
    tree.RemoveAnywhere(instance);
}

// Enters an instance the index does not hold yet, computing a dirty box without index update.
void Enter(CInstance* instance) {
    CollisionTree& tree = Tree();
    // The index update has to stay off here. It could enter the instance by itself, and the Insert
    // below would then add a second entry.
    if (instance->m_instanceFlags & kInstanceBBoxDirty) Compute_BoundingBox(instance, false);
    instance->m_collisionLeaf = tree.Insert(Collision_NormalisedBox(instance->m_bbox), instance);
    instance->m_instanceFlags |= kInstanceInTree;
}

// The flag test keeps an instance from being entered twice when several queries cover it.
bool Enterable(const CInstance* instance) {
    return !IsDeletedOrDeactivated(instance) && !(instance->m_instanceFlags & kInstanceInTree);
}

// Marks an object and its descendants (those not marked already) as asked for by a query.
void MarkQueried(CObject* object, int32_t depth) {
    // No chain of distinct objects is longer than the object count, so this bound ends the
    // recursion even if the parent links form a loop.
    if (depth > Object_Count()) return;
    for (uint32_t i = 0; i < object->m_children.Capacity(); ++i) {
        const auto& slot = object->m_children.SlotAt(i);
        if (slot.hash == 0 || !slot.value) continue;
        CObject* child = slot.value;
        if (!(child->m_flags & (kObjectHasCollisions | kObjectQueried))) child->m_flags |= kObjectQueried;
        // Descends below a child that was already marked too, since a child with collision events
        // may have descendants without any mark.
        MarkQueried(child, depth + 1);
    }
}

// The fields the moved-instance pass reads and writes. In a large room the instances are far apart
// in memory and each would otherwise wait on its own misses.
void PrefetchMoved(const CInstance* instance) {
    __builtin_prefetch(&instance->m_object);
    __builtin_prefetch(&instance->m_x);
    __builtin_prefetch(&instance->m_bbox[3]);
    __builtin_prefetch(&instance->m_maskIndex);
    __builtin_prefetch(&instance->m_pendingCollisionLink);
    __builtin_prefetch(&instance->m_collisionLeaf);
}

}  // namespace

void InstanceLink::LinkBefore(InstanceLink* head) {
    // A link sits in one list at a time, so it leaves its old list first. Given the list head,
    // this appends at the end.
    if (owner) Unlink();
    next = head;
    previous = head->previous;
    previous->next = this;
    head->previous = this;
    owner = head;
}

// Linking an entry that is already listed moves it to the front instead of duplicating it, so
// callers need not check first.
void InstanceLink::LinkFirst(InstanceLink* head) {
    if (owner) Unlink();
    previous = head;
    next = head->next;
    next->previous = this;
    head->next = this;
    owner = head;
}

void InstanceLink::Unlink() {
    if (!owner) return;
    previous->next = next;
    next->previous = previous;
    // Pointing at itself with no owner is the unlinked state, which makes a second Unlink
    // harmless. Loops must therefore read next before unlinking.
    next = previous = this;
    owner = nullptr;
}

InstanceLink& MovedInstanceList() {
    static InstanceLink head;
    return Head(head);
}

InstanceLink& PendingCollisionList() {
    static InstanceLink head;
    return Head(head);
}

// Orders the edges, which may be stored swapped: 10, 0, 2, 5 becomes 2, 0, 10, 5.
CollisionBox Collision_NormalisedBox(const float box[4]) {
    return {std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]),
            std::max(box[1], box[3])};
}

void Collision_MarkInstanceMoved(CInstance* instance) {
    const CObject* object = instance ? instance->m_object : nullptr;
    if (!object) return;
    const bool listed = object->m_flags & (kObjectHasCollisions | kObjectQueried);
    // Solid instances are listed whatever their object's flags say; others only if their object
    // has collision events or has been queried.
    if (!(instance->m_instanceFlags & kInstanceSolid) && !listed) return;
    instance->m_movedLink.LinkFirst(&MovedInstanceList());
    if (object->m_flags & kObjectHasCollisions)
        instance->m_pendingCollisionLink.LinkFirst(&PendingCollisionList());
}

void Collision_InvalidateSpriteUsers(int32_t sprite_index) {
    if (!Run_Room) return;
    for (CRoomInstanceList* list : {&Run_Room->m_active, &Run_Room->m_deactivated})
        for (CInstance* instance = list->first; instance; instance = instance->m_roomNext) {
            if (instance->m_spriteIndex != sprite_index) continue;
            // The dirty flag is set even on instances that the marking below turns away, so their
            // box is still known to be stale.
            instance->m_instanceFlags |= kInstanceBBoxDirty;
            Collision_MarkInstanceMoved(instance);
        }
}

void Collision_UpdateInstance(CInstance* instance, const float old_box[4]) {
    const bool in_tree = instance->m_instanceFlags & kInstanceInTree;
    // Keeps a deleted or deactivated instance from entering the tree anew.
    if (!in_tree && IsDeletedOrDeactivated(instance)) return;
    if (!instance->m_object || !(instance->m_object->m_flags & kObjectTracked)) return;
    if (!IsTracked(instance)) return;
    CollisionTree& tree = Tree();
    // The entry is looked up by the box it was stored under, so the caller passes the old box
    // while m_bbox already holds the new one. Removing before inserting keeps it to one entry per
    // instance.
    if (in_tree) RemoveEntry(instance, Collision_NormalisedBox(old_box));
    instance->m_collisionLeaf = tree.Insert(Collision_NormalisedBox(instance->m_bbox), instance);
    instance->m_instanceFlags |= kInstanceInTree;
}

void Collision_RemoveInstance(CInstance* instance) {
    if (!instance) return;
    if (g_CollisionTree && (instance->m_instanceFlags & kInstanceInTree)) {
        RemoveEntry(instance, Collision_NormalisedBox(instance->m_bbox));
        instance->m_instanceFlags &= ~kInstanceInTree;
    }
    // The links are dropped whether or not the instance was in the tree; otherwise the lists would
    // keep pointing at an instance that is gone.
    instance->m_movedLink.Unlink();
    instance->m_pendingCollisionLink.Unlink();
}

void Collision_AddInstance(CInstance* instance) {
    // Called only to make sure the tree exists before the box is computed with index update.
    Tree();
    Compute_BoundingBox(instance, true);
    if (instance->m_object && (instance->m_object->m_flags & kObjectHasCollisions))
        instance->m_pendingCollisionLink.LinkFirst(&PendingCollisionList());
}

void Collision_ResetTree() {
    delete g_CollisionTree;
    g_CollisionTree = new CollisionTree(kNodeBlock);
    EmptyList(MovedInstanceList());
    EmptyList(PendingCollisionList());
}

void Collision_RebuildTree(bool clear_object_marks) {
    delete g_CollisionTree;
    g_CollisionTree = new CollisionTree(kNodeBlock);
    if (!Run_Room) return;
    if (clear_object_marks) {
        // With the marks cleared, an object must be queried again before its instances count as
        // queried.
        for (int32_t i = 0; i < Object_Count(); ++i)
            if (CObject* object = Object_Data(i)) object->m_flags &= ~kObjectQueried;
    }
    for (CInstance* instance = Run_Room->m_active.first; instance;) {
        CInstance* next = instance->m_roomNext;
        // The new tree is empty, so a flag left set would send the next update looking for an
        // entry that does not exist. The dirty bit forces a fresh box.
        instance->m_instanceFlags = (instance->m_instanceFlags & ~kInstanceInTree) | kInstanceBBoxDirty;
        Collision_MarkInstanceMoved(instance);
        if (!IsDeletedOrDeactivated(instance) && instance->m_object &&
            (instance->m_object->m_flags & kObjectTracked))
            Compute_BoundingBox(instance, true);
        instance = next;
    }
    // Deactivated instances are not entered, but their flag must go too, or Enterable would refuse
    // them once they are active again.
    for (CInstance* instance = Run_Room->m_deactivated.first; instance; instance = instance->m_roomNext)
        instance->m_instanceFlags &= ~kInstanceInTree;
}

void Collision_ProcessMovedInstances() {
    InstanceLink& head = MovedInstanceList();
    for (InstanceLink* link = head.next; link != &head;) {
        // Two ahead: the instance's fields (and the link after it); one ahead: its tree leaf, read
        // from the fields asked for on the previous turn.
        InstanceLink* next = link->next;
        if (next != &head) {
            if (g_CollisionTree && (next->instance->m_instanceFlags & kInstanceInTree))
                CollisionTree::Prefetch(
                    static_cast<const CollisionTree::Node*>(next->instance->m_collisionLeaf));
            InstanceLink* after = next->next;
            if (after != &head) {
                __builtin_prefetch(after->next);
                PrefetchMoved(after->instance);
            }
        }
        CInstance* instance = link->instance;
        if (!IsDeletedOrDeactivated(instance)) {
            if (CSkeletonInstance* skeleton = instance->GetSkeletonInstance()) {
                // GetBoundingBox overwrites m_bbox in place, and the old box is still needed to
                // find the tree entry.
                float old[4];
                std::copy(std::begin(instance->m_bbox), std::end(instance->m_bbox), old);
                // The global names the instance being posed only during the call, and the earlier
                // value is put back afterwards.
                CInstance* was = g_SkeletonCurrentInstance;
                g_SkeletonCurrentInstance = instance;
                const bool posed = skeleton->GetBoundingBox(instance->m_bbox, instance->GetImageIndex(),
                                                            instance->m_x, instance->m_y, instance->m_xScale,
                                                            instance->m_yScale, instance->m_angle);
                g_SkeletonCurrentInstance = was;
                if (posed)
                    instance->m_instanceFlags &= ~kInstanceBBoxDirty;
                else
                    Compute_BoundingBox(instance, true);
                Collision_UpdateInstance(instance, old);
            } else {
                Compute_BoundingBox(instance, true);
            }
        }
        // Deleted and deactivated instances also leave the list here, just without a new box.
        link->Unlink();
        link = next;
    }
}

// Gives 1 once the tree covers the target, 2 when the tree was not prepared for it, and -1 when
// the target is no object or has no instances. object_out is written only after the first two
// tests, so it stays untouched for targets above 99999 and for -3.
int32_t Collision_PrepareTreeForTarget(int32_t target, CObject** object_out) {
    if (target > 99999) return 2;
    if (target == -3) {
        if (CollisionTreeHoldsAll) return 1;
        CollisionTreeHoldsAll = true;
        for (int32_t i = 0; i < Object_Count(); ++i) {
            CObject* object = Object_Data(i);
            if (!object || (object->m_flags & (kObjectHasCollisions | kObjectQueried))) continue;
            // Marking the object as well as entering its instances lets later moves pass the
            // listing test in Collision_MarkInstanceMoved.
            object->m_flags |= kObjectQueried;
            for (CInstance* instance : object->m_instances)
                if (Enterable(instance) && instance->CollisionSprite()) Enter(instance);
        }
        return 1;
    }
    CObject* object = Object_Data(target);
    if (object_out) *object_out = object;
    if (!object) return -1;
    const int32_t count = object->m_allInstances.Count();
    if (count == 0) return -1;
    const int32_t root_level = g_CollisionTree ? g_CollisionTree->Root()->level : 0;
    // With a root at level 4, an object with 3 instances gives 2 and stays unmarked, while one
    // with 4 goes on. Without a tree the level counts as 0 and nothing is turned away here.
    if (count < root_level) return 2;
    if ((object->m_flags & (kObjectHasCollisions | kObjectQueried)) || CollisionTreeHoldsAll) return 1;
    object->m_flags |= kObjectQueried;
    // Tracking looks at each instance's own object, so descendants need the mark as well for their
    // later moves to be followed.
    MarkQueried(object, 0);
    for (CInstance* instance : object->m_allInstances)
        if (Enterable(instance)) Enter(instance);
    return 1;
}

// No count is stored, so each call walks the whole list.
int32_t Collision_MovedCount() {
    int32_t count = 0;
    const InstanceLink& head = MovedInstanceList();
    for (const InstanceLink* link = head.next; link != &head; link = link->next) ++count;
    return count;
}
