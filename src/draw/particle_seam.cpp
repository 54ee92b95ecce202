#include "draw/particle_seam.h"

void ParticleSystem_UpdateAll() {}

void ParticleShapes_RebuildTextures() {}
