// Points the lower folders' hooks owned by rooms at them: the GUI projection the surface stack
// re-applies (gfx/hooks.h) and the room services the drawing built-ins ask for (draw/hooks.h).
// Called once at start-up.
#pragma once

void Room_InstallHooks();
