/*
 * Enters the resource groups in one fixed order. GameDataV2 is read once at the start; texture,
 * sequence and effect rows join only when it is set, so the order after the sprites differs.
 */
#include "builtins/resource_functions.h"

#include "core/path_text.h"

void InitResourceFunctions() {
    const bool layers = GameDataV2;
    Resource_RegisterSpriteFunctions();
    if (layers) Resource_RegisterTextureFunctions();
    Resource_RegisterFontFunctions();
    Resource_RegisterScriptFunctions();
    Resource_RegisterPathFunctions();
    Resource_RegisterTimelineFunctions();
    Resource_RegisterObjectFunctions();
    Resource_RegisterRoomFunctions();
    Resource_RegisterAssetFunctions();
    if (layers) {
        Resource_RegisterSequenceFunctions();
        Resource_RegisterEffectFunctions();
    }
    Resource_RegisterTagFunctions();
}
