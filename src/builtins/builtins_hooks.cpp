/*
 * Points the Method_Builtin hook at the F_Method built-in.
 */
#include "builtins/builtins_hooks.h"

#include "builtins/method_builtins.h"
#include "core/hooks.h"

void Builtins_InstallHooks() {
    Method_Builtin = F_Method;
}
