// The instances' side of the collision index: the list of moved instances waiting to be placed
// again, and removal from the index.
// Interim: the simplest forms (a moved list and the in-tree flag) until motion, bounding boxes
// and the R-tree land.
#pragma once

#include "run/instance.h"

// Puts the instance on the moved list once.
void Collision_MarkInstanceMoved(CInstance* instance);
// Takes the instance off the moved and pending-collision lists and out of the index; an instance
// in none of them is left alone, so calling it twice is harmless.
void Collision_RemoveInstance(CInstance* instance);
// The moved list's length.
int32_t Collision_MovedCount();
// Room clearing: the index is discarded and, with the flag, built again from the current room's
// instances; the all-instances flag is cleared. Interim: there is no tree to rebuild yet.
void Collision_RebuildTree(bool from_current_room);
