// The layer work of particle systems in the current room: particle-system elements added at a
// depth or onto a layer, looked up, removed, and named layers found or made. Room_InstallHooks
// gives these to the particle engine (draw/hooks.h).
#pragma once

#include <cstdint>

#include "draw/hooks.h"

int32_t ParticleElement_AddAtDepth(int32_t system_id, int32_t depth);
int32_t ParticleElement_AddToLayer(int32_t system_id, int32_t layer_id);
ParticleLayerPlace ParticleElement_FindTargetLayer(int32_t layer_id);
int32_t ParticleElement_FindTargetLayerByName(const char* name);
bool ParticleElement_GetLayer(int32_t element_id, ParticleElementLayer* layer);
void ParticleElement_Remove(int32_t element_id);
int32_t ParticleElement_FindOrAddNamedLayer(const char* name, int32_t depth);
