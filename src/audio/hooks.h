// What audio asks of the floors above it. Each pointer has a default that answers as the failure
// case; its owner installs the real one at start-up.
#pragma once

#include <cstdint>

class IBuffer;

// Owner: data (Data_InstallHooks), DsMap_CreateWithPairs.
// A new map of n triples (const char* key, double real, const char* text or null); its id, or -1
// when no map can be had (the default: no map exists).
extern int (*Audio_CreateMapWithPairs)(int n, ...);

// Owner: data (Data_InstallHooks), the buffer table that buffer sounds and recorders use.
// The buffer of an id, or null (the default: there are no buffers).
extern IBuffer* (*Audio_BufferGet)(int32_t id);
// One more holder of the buffer, so it is neither resized nor destroyed under a playing sound.
extern bool (*Audio_BufferHold)(int32_t id);
// Lets go of a hold; a buffer whose deletion waited for it is destroyed.
extern void (*Audio_BufferRelease)(int32_t id);
// A new buffer of `kind`; its id, or -1 (the default).
extern int32_t (*Audio_BufferCreate)(int32_t size, int32_t kind, int32_t alignment);

// Owner: net (Net_InstallHooks), Async_PostMapEvent.
// Queues the map as an asynchronous event of `kind`; by default the event is dropped (there is no
// map either).
extern void (*Audio_PostMapEvent)(int map_id, int kind);
// Owner: net (Net_InstallHooks), Async_PostMapBufferEvent: the map and the buffer go with the
// event and are destroyed after it has run; by default the event is dropped.
extern void (*Audio_PostMapBufferEvent)(int map_id, int buffer_id, int kind);

// Owner: vm (VM_InstallHooks), the debug overlay's flag word.
// Replaces the overlay's audio pair of bits (16 mixer, 32 sync group) with `bits`, leaving the
// others; by default there is no overlay and nothing changes.
extern void (*Audio_SetOverlayAudioBits)(uint32_t bits);
