/*
 * Starts the depth query on a stub that reads 0.
 */
#include "core/render_hooks.h"

namespace {

float NoDepth() {
    return 0.0f;
}

}  // namespace

float (*Graphics_GetDepth)() = NoDepth;
