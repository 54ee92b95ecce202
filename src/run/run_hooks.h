// Points the core's hooks at the run loop: the room's active instances, the instance-id map, an
// instance's flags, depth and id, the instances of an object, object and event names, and the
// release of an instance's physics body.
#pragma once

void Run_InstallCoreHooks();
