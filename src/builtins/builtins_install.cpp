/*
 * Fills hooks declared in the core, input and run folders with the built-in library's functions,
 * so that code there can call them through pointers.
 */
#include "builtins/builtins_install.h"

#include <cstdint>

#include "builtins/asset_lookup.h"
#include "builtins/date_builtins.h"
#include "builtins/misc_builtins.h"
#include "builtins/platform_functions.h"
#include "builtins/platform_variables.h"
#include "builtins/type_builtins.h"
#include "core/hooks.h"
#include "input/hooks.h"
#include "run/hooks.h"

void Builtins_InstallHooks() {
    Method_Builtin = F_Method;
    Asset_GetIndexByName = Asset_LookupIndexByName;
    BuiltinVar_CurrentTime = Date_GetCurrentTime;
    BuiltinVar_RegisterOSVariables = InitHobbVariables;
    Input_GetPlatformType = Hobb_GetPlatform;
    Profiler_GetPlatformType = [] { return static_cast<int>(OS_GetPlatformType()); };
    Run_PauseEventUpdate = PauseEvent_Update;
    // Reads the switch at each call, so a later change is seen.
    VMBadRefsSwitch = [] { return Debug_EventSwitches().vmBadRefsIgnore; };
    // The display conversion works in floats; the casts back drop the fraction, so 10.9 becomes
    // 10.
    Input_WindowToGUI = [](int32_t x, int32_t y, int32_t* gui_x, int32_t* gui_y) {
        float gx = 0, gy = 0;
        Display_WindowToGUI(static_cast<float>(x), static_cast<float>(y), &gx, &gy);
        *gui_x = static_cast<int32_t>(gx);
        *gui_y = static_cast<int32_t>(gy);
    };
}
