// The calls ext makes sideways or upward, grouped by the folder that installs them. Each default
// answers as the failure case, so callers never test for null.
#pragma once

// Net (Net_InstallHooks): posts a map as an asynchronous event; the map is freed after the event.
// By default nothing is posted and the map is left to its owner.
extern void (*Extension_PostMapEvent)(int map_id, int kind);
