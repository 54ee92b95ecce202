// Points the lower folders' hooks that rooms serve at them: the core's room names and the
// collector's engine roots (the layer-script instance); the GUI projection the surface stack
// re-applies; and the camera hooks of the layers below the cameras: the surface target stack, the
// page tiler's active-camera check, the window's view-to-room mapping and the application surface
// id the built-in variable reads. Called once at start-up.
#pragma once

void Room_InstallHooks();
// The part of it that sequence playback reads: the rooms' sequence elements and the "Sequence"
// layer of a room's sequence list.
void Room_InstallSequenceHooks();
// The services table of the layer effects (gfx/effects_manager.h): rooms, layers, sprites, the
// active camera, clearing a target and JSON (effect_services.cpp).
void Room_InstallEffectServices();
