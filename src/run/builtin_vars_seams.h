// Interim services the built-in variables read from neighbours that are not built yet. Each is
// replaced by its owner under the same name (or wired to the owner's state) when that lands.
#pragma once

#include <cstdint>

// The map of the event data being handled (sequence broadcasts, skeletal-animation and gesture
// events); -1 outside such an event. Interim: nothing sets it yet.
extern int32_t EventDataMapId;

// The frame rate of the last frame as the frame statistics measure it. Interim: a fixed 60 until
// the profiler's statistics land.
extern float g_FpsReal;

// The view being drawn. Interim: 0 until the room drawing keeps it.
extern int32_t View_CurrentIndex;

// The id of the surface the room is drawn into (0xFEEEDEAD while none exists). Interim hook until
// the drawing code keeps the application surface.
extern int32_t (*View_ApplicationSurface)();
