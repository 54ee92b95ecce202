// Candidate collision pairs: what the collision stage's tree searches collect, in the order that
// fixes the order of every Collision event of a step. One pair array for the whole run, reused
// from pass to pass and never shrunk or freed.
#pragma once

#include <cstdint>

class CInstance;

// first: the instance whose box was searched for; second: the one the tree reported.
struct CollisionPair {
    CInstance* first;
    CInstance* second;
};

// Rises by one at the end of every collision stage; an instance's collision stamp holds the pass
// in which it last ran its own search.
extern int32_t CollisionPassNumber;

// Appends the pair; a full array doubles (from 64 pairs at first), keeping the pairs stored.
void Collision_AddPair(CInstance* first, CInstance* second);
// The tree search's callback, with the searching instance as context: collects (searching, found)
// unless they are one instance, the found one already searched this pass, or neither object has a
// Collision event for the other. Always goes on.
bool Collision_PairCallback(CInstance* found, void* searching);

// A new pass: no pairs, the block kept.
void Collision_ClearPairs();
const CollisionPair* Collision_Pairs();
int32_t Collision_PairCount();
int32_t Collision_PairCapacity();
