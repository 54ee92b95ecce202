// What audio asks of the floors above it. Each pointer has a default that answers as the failure
// case; its owner installs the real one at start-up.
#pragma once

#include <cstdint>

// Owner: data (Data_InstallHooks), DsMap_CreateWithPairs.
// A new map of n triples (const char* key, double real, const char* text or null); its id, or -1
// when no map can be had (the default: no map exists).
extern int (*Audio_CreateMapWithPairs)(int n, ...);

// Owner: net (Net_InstallHooks), Async_PostMapEvent.
// Queues the map as an asynchronous event of `kind`; by default the event is dropped (there is no
// map either).
extern void (*Audio_PostMapEvent)(int map_id, int kind);

// Owner: vm (VM_InstallHooks), the debug overlay's flag word.
// Replaces the overlay's audio pair of bits (16 mixer, 32 sync group) with `bits`, leaving the
// others; by default there is no overlay and nothing changes.
extern void (*Audio_SetOverlayAudioBits)(uint32_t bits);
