// The "Shaders.." built-ins: selecting a game shader, its uniforms, its texture stages and the
// texel sizes of textures.
#pragma once

// Registers the 17 built-ins of the step in their fixed order.
void InitShaderFunctions();
