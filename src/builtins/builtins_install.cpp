#include "builtins/builtins_install.h"

#include "builtins/method_builtins.h"
#include "core/hooks.h"

void Builtins_InstallHooks() {
    Method_Builtin = F_Method;
}
