// Interim until room drawing fits the window: the operation that fits the window or application
// surface to the current room (or its visible views). It does nothing yet.
#pragma once

void Room_UpdateWindowSize();
