#include "draw/particle_seam.h"

void ParticleSystem_UpdateAll() {}
