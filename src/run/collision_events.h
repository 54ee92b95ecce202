// The step's collision stage: the pending instances search the collision index for overlapping
// instances whose objects have a Collision event for each other, and both receive the event.
#pragma once

#include <cstdint>

class CInstance;

struct CollisionPair {
    CInstance* query;
    CInstance* found;
};

// Advances after each pass; an instance's collision stamp holds the pass it last was a query in.
extern int32_t CollisionPassNumber;

void HandleCollision();
// The index callback of the stage's search; context is the query. Always continues.
bool Collision_CollectPair(CInstance* found, void* query);
void Collision_HandlePair(const CollisionPair& pair);

// The pairs the last pass collected, in collection order.
const CollisionPair* Collision_Pairs();
int32_t Collision_PairCount();
int32_t Collision_PairCapacity();
