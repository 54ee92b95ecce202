// Interim services the built-in variables read from neighbours that are not built yet. Each is
// replaced by its owner under the same name (or wired to the owner's state) when that lands.
#pragma once

#include <cstdint>

class CInstance;

// The map of the event data being handled (sequence broadcasts, skeletal-animation and gesture
// events); -1 outside such an event. Interim: nothing sets it yet.
extern int32_t EventDataMapId;

// The frame rate of the last frame as the frame statistics measure it. Interim: a fixed 60 until
// the profiler's statistics land.
extern float g_FpsReal;

// The view being drawn. Interim: 0 until the room drawing keeps it.
extern int32_t View_CurrentIndex;

// Marks the world-space view bounds stale. Interim hook: the rendering back end installs its own;
// the default only counts the calls (safe without a room).
extern void (*View_InvalidateBounds)();
int32_t View_InvalidateBoundsCount();

// The id of the surface the room is drawn into (0xFEEEDEAD while none exists). Interim hook until
// the drawing code keeps the application surface.
extern int32_t (*View_ApplicationSurface)();

// Takes the instance off its layer, stores the new layer id and adds it to the current room's
// layer of that id when one exists. Interim: over the layer manager's element moves until the
// instances-on-layers work brings the room's own operation.
void Instance_MoveToLayer(CInstance* instance, int32_t layer_id);
