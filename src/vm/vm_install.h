// Points the lower folders' hooks owned by the VM at it: the debug overlay and the debugger's
// event list (gfx/hooks.h). Called once at start-up.
#pragma once

void VM_InstallHooks();
