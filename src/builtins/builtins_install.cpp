#include "builtins/builtins_install.h"

#include "builtins/date_builtins.h"
#include "builtins/method_builtins.h"
#include "builtins/platform_variables.h"
#include "core/hooks.h"
#include "run/hooks.h"

void Builtins_InstallHooks() {
    Method_Builtin = F_Method;
    BuiltinVar_CurrentTime = Date_GetCurrentTime;
    BuiltinVar_RegisterOSVariables = InitHobbVariables;
}
