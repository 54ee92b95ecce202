/*
 * Provides the window size operation as an empty body for now.
 */
#include "room/room_window_seam.h"

void Room_UpdateWindowSize() {}
