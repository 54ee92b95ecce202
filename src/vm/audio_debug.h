// The mixer's debug display on the overlay: one row per source with its buffers.
#pragma once

#include <cstdint>

// Draws while audio debugging is on; nothing without a current mixer context.
void Audio_DrawDebug();

// The overlay's audio pair of bits (16 mixer, 32 sync group) becomes `bits`; the others stay.
void VMOverlay_SetAudioBits(uint32_t bits);
