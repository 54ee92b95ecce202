// The resource family of built-ins: sprites and fonts, and the script, path, timeline, object and
// room rows. InitResourceFunctions registers them in their fixed order; the header generation and
// the layer model must be known by then (g_GameHeader.headerFormat, GameDataV2), since they choose
// argument counts and whole groups of rows.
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
