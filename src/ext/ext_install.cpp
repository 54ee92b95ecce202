#include "ext/ext_install.h"

#include "core/hooks.h"
#include "ext/extension_package.h"
#include "ext/native_lib.h"

void Ext_InstallHooks() {
    Extension_FindFunctionId = ExtensionTable_FindFunctionId;
    Extension_GetArgumentCount = ExtensionTable_GetArgumentCount;
    External_Call = NativeLib_Call;
}
