// Interim until the per-step layer update lands: the step's layer update and background
// scrolling do nothing yet.
#include "room/room.h"

void CRoom::UpdateLayers() {}

void CRoom::ScrollBackgrounds() {}
