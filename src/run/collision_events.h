// The step's collision stage: the pending instances search the collision index for overlapping
// instances whose objects have a Collision event for each other, and both receive the event.
#pragma once

#include <cstdint>

#include "room/collision_pairs.h"

void HandleCollision();
void Collision_HandlePair(const CollisionPair& pair);
