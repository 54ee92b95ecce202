/*
 * Gives the interim variables and the surface hook their storage and starting values.
 */
#include "run/builtin_vars_seams.h"

int32_t EventDataMapId = -1;
float g_FpsReal = 60.0f;
int32_t View_CurrentIndex = 0;

namespace {

int32_t NoApplicationSurface() {
    return static_cast<int32_t>(0xFEEEDEADu);
}

}  // namespace

int32_t (*View_ApplicationSurface)() = NoApplicationSurface;
