#include "runner/hooks_install.h"

#include "builtins/builtins_hooks.h"
#include "data/data_hooks.h"
#include "gfx/graphics_core.h"
#include "input/io_state.h"
#include "room/view_camera.h"
#include "run/run_hooks.h"

void Runner_InstallHooks() {
    Data_InstallHooks();
    Run_InstallHooks();
    Graphics_InstallHooks();
    Room_InstallHooks();
    Input_InstallHooks();
    Builtins_InstallHooks();
    // Dialog_InstallHooks (the message and error boxes) waits for the window: Runner_Init calls it
    // just before the window is made, so that start-up messages before it reach the console.
}
