// Destroying the instances a target designates (-1 self, -2 other, -3 all, an object with its
// descendants or an instance id).
#pragma once

#include <cstdint>

class CInstance;

// Destroys every live instance of the target. With `with_events` each goes through
// CInstance::Destroy (Destroy, then Clean Up); without, each receives only its Clean Up event.
// Either way it is marked deleted and counted as pending; deactivated instances and instances
// already destroyed are passed over.
void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool with_events);

// Instances marked for deletion and not yet removed from their room; the room's removal of marked
// instances uses it and sets it back to 0.
extern int32_t g_InstancesPendingDeletion;
