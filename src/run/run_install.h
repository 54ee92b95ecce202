// Points the hooks the run loop serves at it: the core's room active instances, instance-id map,
// an instance's flags, depth and id, the instances of an object, object and event names, the first
// instance of a target ("@@GetInstance@@"), the release of an instance's physics body and the two
// families of built-in variables; and the request list's event delivery.
#pragma once

void Run_InstallHooks();
// The part of it that sequence playback asks for: creating, steering and destroying the instances
// of instance tracks, `event_data`, the broadcast's Other event 76 and the `fps` variable.
void Run_InstallSequenceHooks();
