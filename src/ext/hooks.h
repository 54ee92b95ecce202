// The calls ext makes sideways or upward, grouped by the folder that installs them. Each default
// answers as the failure case, so callers never test for null.
#pragma once

// The request list (net, on the same floor; wired by Runner_InstallHooks): posts a map as an
// asynchronous event, the map freed after the event. By default nothing is posted and the map is
// left to its owner.
extern void (*Extension_PostMapEvent)(int map_id, int kind);
