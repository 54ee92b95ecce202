#include "gfx/surface.h"

void Surface_FreeAll() {}
