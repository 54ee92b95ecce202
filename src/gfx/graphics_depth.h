// The current drawing depth, given as z to emitted vertices (interim: a plain value until the
// drawing state lands with the rendering issues).
#pragma once

void Graphics_SetDepth(float depth);
float Graphics_GetDepth();
