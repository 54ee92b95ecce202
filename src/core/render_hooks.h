// What the core needs of the rendering back end, which it cannot include. The back end installs
// its query when it starts.
// Interim: until then the drawing depth reads 0.
#pragma once

// The current drawing depth (-16000..16000).
extern float (*Graphics_GetDepth)();
