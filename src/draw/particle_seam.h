// The particle systems' per-step update, the step's particle stage.
// Interim: does nothing until the particles issue lands it under this name.
#pragma once

void ParticleSystem_UpdateAll();
