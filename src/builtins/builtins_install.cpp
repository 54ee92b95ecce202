#include "builtins/builtins_install.h"

#include "builtins/date_seam.h"
#include "builtins/method_builtins.h"
#include "builtins/platform_functions.h"
#include "builtins/platform_variables.h"
#include "core/hooks.h"
#include "input/hooks.h"
#include "run/hooks.h"

void Builtins_InstallHooks() {
    Method_Builtin = F_Method;
    BuiltinVar_CurrentTime = Date_GetCurrentTime;
    BuiltinVar_RegisterOSVariables = InitHobbVariables;
    Input_GetPlatformType = Hobb_GetPlatform;
    Run_PauseEventUpdate = PauseEvent_Update;
}
