#include "input/input_seam.h"

void IO_UpdateVirtualKeys() {}
void Input_EndFrame() {}
void Input_ResetTransient() {}
