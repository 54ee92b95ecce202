// The particle systems' per-step update, the step's particle stage, and the shape textures
// made anew after the embedded images are read.
// Interim: does nothing until the particles issue lands it under this name.
#pragma once

#include <cstdint>

void ParticleSystem_UpdateAll();
// Rebuilds the particle shapes' textures after the embedded images ("EMBI") are read.
void ParticleShapes_RebuildTextures();
// Draws one particle system of a layer's particle element.
void ParticleSystem_Draw(int32_t system_id);
