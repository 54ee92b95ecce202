// Reading pixels of the window's back buffer.
// Interim until pixel read-back lands: a direct read of the rectangle as asked.
#pragma once

#include <cstdint>

// The rectangle at (x, y) (from the top left) as RGBA rows from top to bottom, in a block of the
// memory manager that the caller frees; width and height give the size read. Null when nothing
// could be read.
uint8_t* ReadScreenPixels(int x, int y, int* width, int* height);
