#include "builtins/resource_functions.h"

void InitResourceFunctions() {
    Resource_RegisterSpriteFunctions();
    Resource_RegisterFontFunctions();
    Resource_RegisterScriptFunctions();
    Resource_RegisterPathFunctions();
    Resource_RegisterTimelineFunctions();
    Resource_RegisterObjectFunctions();
    Resource_RegisterRoomFunctions();
}
