// The collision index: an R-tree of the bounding boxes of the instances that can take part in
// collisions, the list of instances whose collision area changed since they were last entered,
// and the list the next collision pass tests.
#pragma once

#include <cstdint>

#include "run/instance.h"
#include "run/rtree.h"

class CObject;

using CollisionTree = RTree<CInstance*, float, float, 6, 2>;
using CollisionBox = CollisionTree::Rect;

// The index; null until an instance is tracked or a query needs one.
extern CollisionTree* g_CollisionTree;
// Set once a query on all instances has filled the index with every instance.
extern bool CollisionTreeHoldsAll;

// List heads (each its own owner) of the moved and pending-collision links.
InstanceLink& MovedInstanceList();
InstanceLink& PendingCollisionList();

// The entry box of a (left, top, right, bottom) box: min and max of each axis.
CollisionBox Collision_NormalisedBox(const float box[4]);

// Called by every change of the collision area: a tracked instance goes to the front of the
// moved list (and of the pending list when its object has collision events).
void Collision_MarkInstanceMoved(CInstance* instance);
// Every instance of the current room, active or deactivated, showing this sprite: its box is to be
// recomputed and it counts as moved. Installed as Sprite_InvalidateInstanceBounds.
void Collision_InvalidateSpriteUsers(int32_t sprite_index);
// Re-enters a tracked instance with its current box; the old entry is found by the old box.
void Collision_UpdateInstance(CInstance* instance, const float old_box[4]);
// Takes the instance out of the index and off both lists; harmless when it is in none.
void Collision_RemoveInstance(CInstance* instance);
// For instances placed into a room.
void Collision_AddInstance(CInstance* instance);
// Discards the index for an empty one and empties both lists.
void Collision_ResetTree();
// A new index holding the current room's tracked active instances.
void Collision_RebuildTree(bool clear_object_marks);
// Brings the entry of every moved, live instance up to date and empties the moved list.
void Collision_ProcessMovedInstances();
// Readies the index for a query on a target: 2 to test the instance (or the few instances)
// directly, 1 to search the index, -1 when there is nothing to find.
int32_t Collision_PrepareTreeForTarget(int32_t target, CObject** object_out);

// The moved list's length.
int32_t Collision_MovedCount();
