/*
 * Provides an empty drawing call whose view rectangle is never read.
 */
#include "room/room_seam.h"

void Room_DrawLegacyDepthOrdered(const ViewBounds&) {}
