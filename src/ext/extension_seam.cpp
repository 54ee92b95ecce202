#include "ext/extension_seam.h"

#include "core/console.h"

bool Extension_CallInitFunctions() {
    return true;
}

bool Extension_CallFinalFunctions() {
    return true;
}

bool Extension_Prepare() {
    return true;
}

void NativeLib_CallSymbol(const char* library, const char* symbol, const char* argument) {
    DebugConsole().Output("NativeLib_CallSymbol: %s %s \"%s\" (no native libraries in this build)\n", library,
                          symbol, argument);
}
