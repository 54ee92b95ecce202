// The driver's identification strings, for os_get_info.
#pragma once

enum class GLInfoString { Vendor, Renderer, Version };

// The string of the current context; "" without a context.
const char* Graphics_GetGLInfoString(GLInfoString which);
