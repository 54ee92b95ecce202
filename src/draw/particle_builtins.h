// The particle family of built-in functions: thin handlers over the particle engine
// (draw/particle.h) for types, systems, particles, emitters and the built-in effects.
#pragma once

// Registers the family's 61 names (the colour/color pairs share their handlers).
void InitParticleFunctions();
