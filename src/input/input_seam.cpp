/*
 * Both functions are empty, so calling them changes no state.
 */
#include "input/input_seam.h"

void Input_EndFrame() {}
void Input_ResetTransient() {}
