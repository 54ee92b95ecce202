/*
 * Turns an asset name into an id and kind, and an id and kind back into a name, by asking the
 * loaded asset tables. The name search walks a fixed list of kinds and stops at the first hit, so
 * the list's order settles which asset wins when two kinds share a name. The reverse lookup goes
 * straight to the one table its kind selects.
 */
#include "builtins/asset_lookup.h"

#include "audio/audio_sound.h"
#include "core/path_text.h"
#include "core/script.h"
#include "draw/background.h"
#include "draw/font.h"
#include "draw/sprite.h"
#include "gfx/shader.h"
#include "room/room_list.h"
#include "run/object.h"
#include "run/path.h"
#include "seq/anim_curve.h"
#include "seq/sequence_manager.h"
#include "seq/timeline.h"

int Asset_LookupIndexByName(const char* name, int* kind) {
    if (!name || !*name) return -1;
    struct Table {
        int kind;
        int (*find)(const char*);
    };
    // Each row adapts a finder to one signature, with a negative result for a miss. The lambdas
    // capture nothing, which lets them convert to plain function pointers.
    static const Table kTables[] = {
        {kAssetObject, [](const char* n) { return static_cast<int>(Object_Find(n)); }},
        {kAssetSprite, [](const char* n) { return static_cast<int>(Sprite_Find(n)); }},
        {kAssetSound, Audio_FindByName},
        {kAssetBackground, [](const char* n) { return static_cast<int>(Background_Find(n)); }},
        {kAssetPath, [](const char* n) { return static_cast<int>(Path_Find(n)); }},
        {kAssetFont, Font_Find},
        {kAssetTimeline, [](const char* n) { return static_cast<int>(TimeLine_Find(n)); }},
        {kAssetScript, [](const char* n) { return static_cast<int>(Script_FindId(n)); }},
        {kAssetRoom, [](const char* n) { return static_cast<int>(Room_Find(n)); }},
        {kAssetShader, Shader_Find},
        {kAssetSequence,
         [](const char* n) {
             const CSequence* s = CSequenceManager::FindSequence(n);
             // This finder returns an object, so null is mapped to the -1 that the search loop
             // reads as a miss.
             return s ? static_cast<int>(s->m_id) : -1;
         }},
        {kAssetAnimCurve,
         [](const char* n) {
             const CAnimCurve* c = AnimCurve_Find(n);
             return c ? static_cast<int>(c->m_index) : -1;
         }},
    };
    for (const Table& table : kTables) {
        const int id = table.find(name);
        if (id < 0) continue;
        int found = table.kind;
        // Backgrounds and tile sets share one table, and GameDataV2 decides which kind is
        // reported. Asset_GetByIndex accepts both, so either answer can be turned back into a
        // name.
        if (found == kAssetBackground && GameDataV2) found = kAssetTileSet;
        if (kind) *kind = found;
        return id;
    }
    return -1;
}

const char* Asset_GetByIndex(int id, int kind) {
    switch (kind) {
        case kAssetObject:
            // The existence test comes first, here and in the cases below, so a missing id never
            // reaches the name function.
            return Object_Exists(id) ? Object_Name(id) : nullptr;
        case kAssetSprite:
            return Sprite_Exists(id) ? Sprite_Name(id) : nullptr;
        case kAssetRoom:
            return Room_Exists(id) ? Room_NameOf(id) : nullptr;
        case kAssetBackground:
        case kAssetTileSet:
            return Background_Exists(id) ? Background_Name(id) : nullptr;
        case kAssetPath:
            return Path_Exists(id) ? Path_GetName(id) : nullptr;
        case kAssetScript:
            return Script_Exists(id) ? Script_GetName(id) : nullptr;
        case kAssetFont:
            return Font_Exists(id) ? Font_Name(id) : nullptr;
        case kAssetTimeline:
            return TimeLine_Exists(id) ? TimeLine_NameOf(id) : nullptr;
        case kAssetShader:
            return Shader_Exists(id) ? Shader_GetName(id) : nullptr;
        case kAssetSequence:
            return CSequenceManager::SequenceExists(id) ? CSequenceManager::GetSequenceName(id) : nullptr;
        case kAssetAnimCurve:
            return AnimCurve_Exists(id) ? AnimCurve_GetName(id) : nullptr;
        default:
            return nullptr;
    }
}
