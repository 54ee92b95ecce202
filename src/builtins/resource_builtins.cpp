/*
 * Calls the sprite, font, script, path, timeline, object and room registrars in turn, without any
 * condition.
 */
#include "builtins/resource_builtins.h"

void InitResourceFunctions() {
    Resource_RegisterSpriteFunctions();
    Resource_RegisterFontFunctions();
    Resource_RegisterScriptFunctions();
    Resource_RegisterPathFunctions();
    Resource_RegisterTimelineFunctions();
    Resource_RegisterObjectFunctions();
    Resource_RegisterRoomFunctions();
}
