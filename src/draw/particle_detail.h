// What the particle files share among themselves: particle records, spawning and bursts, the
// colour routine and the shape textures.
#pragma once

#include <cstdint>

#include "draw/particle.h"

struct GLTexture;

// A new particle of `type` at (x, y): the array grows by kParticleArrayGrowth when full; null when
// the system is at its limit.
CParticle* Particle_Add(CParticleSystem* system, int32_t type_id, const CParticleType& type, float x,
                        float y);
// The colour by the type's mode: at creation (age 0, or a lifetime below 1) the start or random
// colour, later the blend over life for modes 1 and 2; other modes keep the particle's colour.
uint32_t Particle_ColourFor(const CParticleType& type, const CParticle& particle);
// `number` particles of `type_id` (when it exists), cut at the system's limit.
void Particle_Spawn(CParticleSystem* system, int32_t system_id, float x, float y, int32_t type_id,
                    int64_t number);
void Particle_Burst(CParticleSystem* system, int32_t system_id, const CParticleEmitter& emitter,
                    int32_t type_id, int32_t number);
// The built-in texture of a shape, null when none.
GLTexture* Particle_ShapeTexture(int32_t shape);
// Entries of the system table, free ones included.
int32_t ParticleSystem_TableSize();
// A destroyed system leaves the pending depth list, so that a later system of its id is not moved.
void ParticleLayers_Forget(int32_t id);
// The pending depth list emptied and the kept layer names freed; with `release` the list's
// storage goes too (game end).
void ParticleLayers_Reset(bool release);
// The effect systems are forgotten with every system (game start and end), so that a script's
// system that takes a freed id is never taken for one of them.
void ParticleEffects_Forget();
