// Destroying the instances a target designates.
// Interim: only an instance id as the target, until the run loop brings the object and `all`
// targets and the deferred removal.
#pragma once

#include <cstdint>

class CInstance;

// Destroys the live instance with the id `target`; with `with_events` it goes through its Destroy
// and Clean Up events first. Deactivated instances and instances already marked for deletion are
// passed over.
void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool with_events);

// Instances marked for deletion and not yet removed from their room; the room's removal of marked
// instances uses it and sets it back to 0.
extern int32_t g_InstancesPendingDeletion;
