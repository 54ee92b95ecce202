// The resource family of built-ins: sprites, textures and fonts, the script, path, timeline,
// object and room rows, asset lookup, sequences and curves, effects and asset tags. InitResourceFunctions
// registers them in their fixed order; the header generation and the layer model must be known by then
// (g_GameHeader.headerFormat, GameDataV2), since they choose argument counts and whole groups of rows.
#pragma once

void InitResourceFunctions();

// The rows of each group, in the order InitResourceFunctions enters them.
void Resource_RegisterSpriteFunctions();
void Resource_RegisterFontFunctions();
void Resource_RegisterScriptFunctions();
void Resource_RegisterPathFunctions();
void Resource_RegisterTimelineFunctions();
void Resource_RegisterObjectFunctions();
void Resource_RegisterRoomFunctions();
void Resource_RegisterAssetFunctions();
void Resource_RegisterTagFunctions();
// Only under the layer model.
void Resource_RegisterTextureFunctions();
void Resource_RegisterSequenceFunctions();
void Resource_RegisterEffectFunctions();
