// Points the core's hooks at the run loop: the room's active instances, the instance-id map, an
// instance's flags, depth and id, the instances of an object, object and event names, the first
// instance of a target ("@@GetInstance@@"), the delivery of asynchronous events and the release
// of an instance's physics body.
#pragma once

void Run_InstallCoreHooks();
