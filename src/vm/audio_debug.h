// The mixer's debug display on the overlay: one row per source with its buffers.
#pragma once

// Draws while audio debugging is on; nothing without a current mixer context.
void Audio_DrawDebug();
