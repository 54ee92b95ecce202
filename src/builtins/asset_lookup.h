// Finding an asset of any kind by name, and an asset's name by its kind and id, over the loaded
// tables. Kinds: -1 none, 0 object, 1 sprite, 2 sound, 3 room, 4 background, 5 path, 6 script,
// 7 font, 8 timeline, 9 tile set, 10 shader, 11 sequence, 12 animation curve.
#pragma once

enum AssetKind : int {
    kAssetNone = -1,
    kAssetObject = 0,
    kAssetSprite = 1,
    kAssetSound = 2,
    kAssetRoom = 3,
    kAssetBackground = 4,
    kAssetPath = 5,
    kAssetScript = 6,
    kAssetFont = 7,
    kAssetTimeline = 8,
    kAssetTileSet = 9,
    kAssetShader = 10,
    kAssetSequence = 11,
    kAssetAnimCurve = 12,
};

// Tries object, sprite, sound, background (tile set under the layer model), path, font, timeline,
// script, room, shader, sequence and animation curve, and stops at the first table that knows the
// name: its id (a script's id is its index plus 100000; of two sounds the last), with the kind
// written. -1, the kind untouched, when none does. The core's Asset_GetIndexByName hook.
int Asset_LookupIndexByName(const char* name, int* kind);
// The asset's name; null for a missing id and for kinds without a name lookup (sounds included).
const char* Asset_GetByIndex(int id, int kind);
