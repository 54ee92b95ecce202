// The GLSL texts of the built-in programs and their assembly into one vertex or fragment text.
#pragma once

#include <string>

#include "gfx/shader_manager.h"

constexpr int kBuiltinVariantCount[4] = {4, 4, 16, 4};

// Prelude, variant defines, common part and family body. Variant bit 0 is fog, bit 1 alpha test;
// for the lit family bits 2-3 are the light-count class.
std::string Graphics_BuiltinShaderSource(BuiltinShaderFamily family, int variant, bool fragment);
