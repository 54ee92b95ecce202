// Drawing the current room, the step's Draw stage.
// Interim: the room's clear and the draw events only (no layers, views, surfaces or cursor),
// until the room-drawing issue lands DrawRoom under this name.
#pragma once

// Clears to the room colour when it shows one, then Pre-Draw, Draw Begin, Draw (visible
// instances, deepest first), Draw End, Post-Draw, Draw GUI Begin, Draw GUI and Draw GUI End.
void DrawRoom();
