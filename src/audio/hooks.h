// What audio asks of the floors above it. Each pointer has a default that answers as the failure
// case; its owner installs the real one at start-up.
#pragma once

// Owner: data (Data_InstallHooks), DsMap_CreateWithPairs.
// A new map of n triples (const char* key, double real, const char* text or null); its id, or -1
// when no map can be had (the default: no map exists).
extern int (*Audio_CreateMapWithPairs)(int n, ...);

// Owner: net (Net_InstallHooks), Async_PostMapEvent.
// Queues the map as an asynchronous event of `kind`; by default the event is dropped (there is no
// map either).
extern void (*Audio_PostMapEvent)(int map_id, int kind);
