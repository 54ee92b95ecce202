// Surfaces: render targets that scripts draw into and draw with.
// Interim until surfaces land: there are none, so freeing them all does nothing.
#pragma once

// Frees every surface and its texture.
void Surface_FreeAll();
