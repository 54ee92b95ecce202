// The physics family of built-in functions: the world, fixture and body members, with the common
// frame the joint and particle members share. Every member works on the current room's world and
// the calling instance's body; failures are script errors with the texts below, after which the
// member leaves its result as it stood (members with a failure result preset it).
#pragma once

#include <cstdint>

#include "run/instance.h"
#include "run/instance_iterator.h"

class CPhysicsWorld;

extern const char* const kPhysicsNoRoom;
extern const char* const kPhysicsNoWorld;
extern const char* const kPhysicsNoFixture;
extern const char* const kPhysicsNoBody;
extern const char* const kPhysicsBindWithoutWorld;
extern const char* const kPhysicsBadPoint;
extern const char* const kPhysicsPauseWithoutWorld;

// Registers the family's names in its order; the "Physics.." step of start-up calls it.
void Function_Physics_Register();

// The current room's world; null without a room or a world.
CPhysicsWorld* PhysicsBuiltin_World();
// The calling instance; null when the caller is the global scope (which has no body).
CInstance* PhysicsBuiltin_Caller(CInstance* self);

// Calls `visit(instance)` for each live instance the target designates (object index, instance id,
// -1 self, -2 other, -3 all) until it gives false. The global object is no instance and is never
// visited.
template <typename Visit>
void PhysicsBuiltin_ForEachTarget(int32_t target, CInstance* self, CInstance* other, Visit visit) {
    constexpr int32_t kTargetGlobal = -5;
    if (target == kTargetGlobal) return;
    self = PhysicsBuiltin_Caller(self);
    other = PhysicsBuiltin_Caller(other);
    InstanceIterator it;
    InstanceIterator_Init(&it, target, self, other, false);
    for (CInstance* instance; (instance = InstanceIterator_Current(&it)) != nullptr;
         InstanceIterator_Next(&it)) {
        if (instance->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated)) continue;
        if (!visit(instance)) return;
    }
}
