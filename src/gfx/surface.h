// Surfaces: render targets that scripts draw into and draw with.
// Interim until surfaces land: there are none, so freeing them all does nothing and every query
// answers "no surface".
#pragma once

// Frees every surface and its texture.
void Surface_FreeAll();

bool Surface_Exists(int id);
// -1 when there is no such surface.
int Surface_GetWidth(int id);
int Surface_GetHeight(int id);
int Surface_GetTexture(int id);
// The surface drawing goes to on slot 0; -1 for the window.
int Surface_GetTarget();
