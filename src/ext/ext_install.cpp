#include "ext/ext_install.h"

#include "core/hooks.h"
#include "ext/extension_calls.h"
#include "ext/extension_package.h"
#include "ext/native_lib.h"

void Ext_InstallHooks() {
    Extension_FindFunctionId = ExtensionTable_FindFunctionId;
    Extension_GetArgumentCount = ExtensionTable_GetArgumentCount;
    Extension_GetCallKind = Extension_GetCallKindOf;
    External_Call = NativeLib_Call;
    // Only kind 0 is ever recorded, so this second path answers for ids bound as kind 0 alone.
    Extension_CallByScriptIndex = [](CInstance* self, CInstance* other, int index, int argc, RValue* args,
                                     RValue* result) {
        Extension_CallById(self, other, index, argc, args, result);
    };
}
