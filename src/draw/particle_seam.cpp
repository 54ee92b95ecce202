/*
 * Gives three particle entry points empty bodies, so calls do nothing.
 */
#include "draw/particle_seam.h"

void ParticleSystem_UpdateAll() {}

void ParticleShapes_RebuildTextures() {}

void ParticleSystem_Draw(int32_t) {}
