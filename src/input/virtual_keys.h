// The virtual keys: on-screen rectangles of IO_VirtualKeys() that act as a key, or as a button of
// device 0, while touched. Each step the touches that began since the last step are tested against
// the first 32 active keys; after the step the shown keys are drawn as white rectangles; the table
// is part of a saved game. This platform has no touch events, so only tests fill the touch list.
#pragma once

#include <cstdint>

class IBuffer;
struct VirtualKeyRecord;

constexpr int kTouchCount = 128;

// A touch: a negative state marks one that began since the last step, at window x, y.
struct TouchEntry {
    int32_t state, x, y;
    int32_t extra[2];
};
TouchEntry* IO_TouchList();
// Zeroes the touch list and forgets which keys were touched (IO_Init).
void IO_ResetTouches();

// The first record whose flags are 0, or null (also before IO_Init).
VirtualKeyRecord* IO_FindFreeVirtualKey();
// Frees the record at the index; others are ignored.
void IO_DeleteVirtualKey(int index);
// Frees every record (room end).
void IO_ClearVirtualKeys();

// Per step, after the step copy and the gamepad poll.
void IO_UpdateVirtualKeys();
// Per frame after the step: two white triangles per shown key in window space.
void IO_DrawVirtualKeys();

// The table in a saved game: s32 852 and the count, then per record u16-sized flags and index
// (type 4) and the ten s32 words from x to the mouse button.
bool IO_SaveState(IBuffer* buffer);
// False, with the table unchanged, for another tag, a count outside 0..128 or a cut section. The
// records read replace the table; those past the count are freed (a section of count 0 frees all).
bool IO_LoadState(IBuffer* buffer);
