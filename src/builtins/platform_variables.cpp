/*
 * Fills the built-in variable table with getters that ask the platform layer when a script reads
 * the name, so a platform type set for tests shows at the next read. The browser name needs no
 * query and answers a constant -1. The closing nullptr leaves a name without a setter.
 */
#include "builtins/platform_variables.h"

#include "builtins/platform_functions.h"
#include "core/builtin_variables.h"
#include "platform/linux_os.h"

namespace {

// Returns true so that a getter lambda can be a single return statement.
bool Out(RValue* out, double value) {
    BuiltinVar_OutReal(out, value);
    return true;
}

}  // namespace

void InitHobbVariables() {
    BuiltinVar_Register(
        "os_type", [](CInstance*, int32_t, RValue* o) { return Out(o, OS_GetPlatformType()); }, nullptr);
    BuiltinVar_Register(
        "os_device", [](CInstance*, int32_t, RValue* o) { return Out(o, Platform_GetDeviceType()); },
        nullptr);
    BuiltinVar_Register(
        "os_version", [](CInstance*, int32_t, RValue* o) { return Out(o, Platform_GetOSVersion()); },
        nullptr);
    BuiltinVar_Register(
        "os_browser", [](CInstance*, int32_t, RValue* o) { return Out(o, -1); }, nullptr);
    BuiltinVar_Register(
        "browser_width", [](CInstance*, int32_t, RValue* o) { return Out(o, Platform_GetWindowWidth()); },
        nullptr);
    BuiltinVar_Register(
        "browser_height", [](CInstance*, int32_t, RValue* o) { return Out(o, Platform_GetWindowHeight()); },
        nullptr);
}
