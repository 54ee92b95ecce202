// The layer built-ins proper: layer lookup, creation and destruction, layer settings and scripts,
// the target room, layer and element queries, element moves and the forced draw depth.
#include "room/layer_builtins.h"

#include <cstdio>
#include <vector>

#include "core/builtin_table.h"
#include "core/console.h"
#include "core/ref_array.h"
#include "draw/resource_builtins.h"
#include "draw/tileset_builtins_seam.h"
#include "room/layer_builtins_detail.h"
#include "room/layer_detail.h"
#include "room/room.h"
#include "room/room_draw_layers.h"
#include "run/deferred_queues.h"
#include "run/instance.h"

using namespace layer_builtins;

namespace layer_builtins {

// Takes the bare built-in name, since the format adds the brackets: "layer_x" is reported as
// "layer_x() - wrong number of arguments".
void ReportWrongCount(const char* name) {
    Runtime_Error("%s() - wrong number of arguments", name);
}

// Builds a fresh array of reals from plain ids and puts it in the result. With a count of 0 the
// ids pointer is never read, so the data() of an empty vector is fine here and the script gets an
// array without elements.
void IdArrayResult(RValue& result, const int32_t* ids, int32_t count) {
    RValue array;
    array.arr = RefDynamicArrayOfRValue::New();
    array.flags = 0;
    array.kind = kValueArray;
    // Elements are written only after the resize succeeds, because ElementAt needs the slots to
    // exist. If it fails, the array is still returned, without the ids.
    if (array.arr->Resize(count))
        for (int32_t i = 0; i < count; ++i) *array.arr->ElementAt(i) = RValue_Real(ids[i]);
    result = array;
    // Drops the local hold on the array once the result has its own. The order matters: freeing
    // before the assignment would hand over an array that is already released.
    RValue_Free(&array);
}

}  // namespace layer_builtins

namespace {

// The layer of a one-argument getter, or null (count error or not found) with the result set.
CLayer* GetterLayer(RValue& result, double initial, int argc, RValue* args, const char* name) {
    // The fallback goes in before any check, so a wrong count and an unknown layer both leave the
    // caller's chosen default: 0 for layer_get_x, -1 for layer_get_shader. Callers overwrite it
    // only when they get a layer back.
    SetReal(result, initial);
    if (!CountIs(argc, 1, name)) return nullptr;
    return LayerArgument(CLayerManager::GetTargetRoom(), args, 0);
}

// The layer of a two-argument setter (result -1 either way).
CLayer* SetterLayer(RValue& result, int argc, RValue* args, const char* name) {
    // No setter built on this helper writes the result again, so a script sees -1 on success as
    // well as on failure and can't use it to tell whether the layer was found.
    SetReal(result, -1);
    if (!CountIs(argc, 2, name)) return nullptr;
    return LayerArgument(CLayerManager::GetTargetRoom(), args, 0);
}

// Tells whether a stored layer script is something to run. A struct value counts only if it holds
// an object of the method kind; any other value is read as a script index, where 0 is the first
// usable one and negative numbers such as -1 mean no script.
bool IsRunnableScript(const RValue& value) {
    // The null test comes first because a value can have the struct kind and still carry no
    // object.
    if (value.Kind() == kValueStruct) return value.obj && value.obj->m_kind == kObjectMethod;
    return Arg_GetInt32(&value, 0) >= 0;
}

// Shared body of layer_script_begin and layer_script_end; the flag picks which of the two layer
// fields is set and then tested.
void StoreLayerScript(RValue& result, int argc, RValue* args, const char* name, bool begin) {
    CLayer* layer = SetterLayer(result, argc, args, name);
    if (!layer) return;
    if (begin)
        layer->SetBeginScript(args[1]);
    else
        layer->SetEndScript(args[1]);
    // Tests the field as the layer now holds it, not the raw argument. The script instance is only
    // asked for when there is something to run, so clearing a script with -1 doesn't create one.
    if (IsRunnableScript(begin ? layer->m_beginScript : layer->m_endScript))
        Layer_GetOrCreateScriptInstance();
}

// The element of the element queries; null after the console line naming what is missing.
CLayerElementBase* QueriedElement(CRoom* room, const RValue* args, const char* name) {
    // The room test lives here, so callers may pass GetTargetRoom() unchecked, and a non-null
    // element also proves that the room was non-null. F_LayerElementMove relies on that.
    if (!room) {
        DebugConsole().Output("%s() - room is invalid\n", name);
        return nullptr;
    }
    // The first argument is read as a numeric element id; elements are not looked up by name here.
    CLayerElementBase* element = CLayerManager::GetElementFromID(room, Arg_GetInt32(args, 0), nullptr);
    if (!element) DebugConsole().Output("%s() - can't find specified element\n", name);
    return element;
}

// One row per script function: its name, its handler and the argument count given at registration.
// A handler may serve two names, as F_LayerBackgroundSprite does for layer_background_sprite and
// layer_background_change. The count doesn't replace the handler's own checks: layer_create is
// listed with 2, yet its handler also accepts 1. A new built-in needs a row here to be registered
// by InitLayerFunctions.
const LayerBuiltinRow kRows[] = {
    {"layer_get_id", F_LayerGetId, 1},
    {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1},
    {"layer_get_depth", F_LayerGetDepth, 1},
    {"layer_create", F_LayerCreate, 2},
    {"layer_destroy", F_LayerDestroy, 1},
    {"layer_destroy_instances", F_LayerDestroyInstances, 1},
    {"layer_add_instance", F_LayerAddInstance, 2},
    {"layer_has_instance", F_LayerHasInstance, 2},
    {"layer_set_visible", F_LayerSetVisible, 2},
    {"layer_get_visible", F_LayerGetVisible, 1},
    {"layer_exists", F_LayerExists, 1},
    {"layer_x", F_LayerX, 2},
    {"layer_y", F_LayerY, 2},
    {"layer_get_x", F_LayerGetX, 1},
    {"layer_get_y", F_LayerGetY, 1},
    {"layer_hspeed", F_LayerHSpeed, 2},
    {"layer_vspeed", F_LayerVSpeed, 2},
    {"layer_get_hspeed", F_LayerGetHSpeed, 1},
    {"layer_get_vspeed", F_LayerGetVSpeed, 1},
    {"layer_script_begin", F_LayerScriptBegin, 2},
    {"layer_script_end", F_LayerScriptEnd, 2},
    {"layer_shader", F_LayerShader, 2},
    {"layer_get_script_begin", F_LayerGetScriptBegin, 1},
    {"layer_get_script_end", F_LayerGetScriptEnd, 1},
    {"layer_get_shader", F_LayerGetShader, 1},
    {"layer_set_target_room", F_LayerSetTargetRoom, 1},
    {"layer_get_target_room", F_LayerGetTargetRoom, 0},
    {"layer_reset_target_room", F_LayerResetTargetRoom, 0},
    {"layer_get_all", F_LayerGetAll, 0},
    {"layer_get_all_elements", F_LayerGetAllElements, 1},
    {"layer_get_name", F_LayerGetName, 1},
    {"layer_depth", F_LayerDepth, 2},
    {"layer_get_element_layer", F_LayerGetElementLayer, 1},
    {"layer_get_element_type", F_LayerGetElementType, 1},
    {"layer_element_move", F_LayerElementMove, 2},
    {"layer_force_draw_depth", F_LayerForceDrawDepth, 2},
    {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0},
    {"layer_get_forced_depth", F_LayerGetForcedDepth, 0},
    {"layer_background_get_id", F_LayerBackgroundGetId, 1},
    {"layer_background_exists", F_LayerBackgroundExists, 2},
    {"layer_background_create", F_LayerBackgroundCreate, 2},
    {"layer_background_destroy", F_LayerBackgroundDestroy, 1},
    {"layer_background_visible", F_LayerBackgroundVisible, 2},
    {"layer_background_htiled", F_LayerBackgroundHTiled, 2},
    {"layer_background_vtiled", F_LayerBackgroundVTiled, 2},
    {"layer_background_xscale", F_LayerBackgroundXScale, 2},
    {"layer_background_yscale", F_LayerBackgroundYScale, 2},
    {"layer_background_stretch", F_LayerBackgroundStretch, 2},
    {"layer_background_blend", F_LayerBackgroundBlend, 2},
    {"layer_background_alpha", F_LayerBackgroundAlpha, 2},
    {"layer_background_index", F_LayerBackgroundIndex, 2},
    {"layer_background_speed", F_LayerBackgroundSpeed, 2},
    {"layer_background_sprite", F_LayerBackgroundSprite, 2},
    {"layer_background_change", F_LayerBackgroundSprite, 2},
    {"layer_background_get_visible", F_LayerBackgroundGetVisible, 1},
    {"layer_background_get_sprite", F_LayerBackgroundGetSprite, 1},
    {"layer_background_get_htiled", F_LayerBackgroundGetHTiled, 1},
    {"layer_background_get_vtiled", F_LayerBackgroundGetVTiled, 1},
    {"layer_background_get_xscale", F_LayerBackgroundGetXScale, 1},
    {"layer_background_get_yscale", F_LayerBackgroundGetYScale, 1},
    {"layer_background_get_stretch", F_LayerBackgroundGetStretch, 1},
    {"layer_background_get_blend", F_LayerBackgroundGetBlend, 1},
    {"layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1},
    {"layer_background_get_index", F_LayerBackgroundGetIndex, 1},
    {"layer_background_get_speed", F_LayerBackgroundGetSpeed, 1},
    {"layer_sprite_get_id", F_LayerSpriteGetId, 2},
    {"layer_sprite_exists", F_LayerSpriteExists, 2},
    {"layer_sprite_create", F_LayerSpriteCreate, 4},
    {"layer_sprite_destroy", F_LayerSpriteDestroy, 1},
    {"layer_sprite_change", F_LayerSpriteChange, 2},
    {"layer_sprite_index", F_LayerSpriteIndex, 2},
    {"layer_sprite_speed", F_LayerSpriteSpeed, 2},
    {"layer_sprite_xscale", F_LayerSpriteXScale, 2},
    {"layer_sprite_yscale", F_LayerSpriteYScale, 2},
    {"layer_sprite_angle", F_LayerSpriteAngle, 2},
    {"layer_sprite_blend", F_LayerSpriteBlend, 2},
    {"layer_sprite_alpha", F_LayerSpriteAlpha, 2},
    {"layer_sprite_x", F_LayerSpriteX, 2},
    {"layer_sprite_y", F_LayerSpriteY, 2},
    {"layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1},
    {"layer_sprite_get_index", F_LayerSpriteGetIndex, 1},
    {"layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1},
    {"layer_sprite_get_xscale", F_LayerSpriteGetXScale, 1},
    {"layer_sprite_get_yscale", F_LayerSpriteGetYScale, 1},
    {"layer_sprite_get_angle", F_LayerSpriteGetAngle, 1},
    {"layer_sprite_get_blend", F_LayerSpriteGetBlend, 1},
    {"layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1},
    {"layer_sprite_get_x", F_LayerSpriteGetX, 1},
    {"layer_sprite_get_y", F_LayerSpriteGetY, 1},
    {"instance_activate_layer", F_InstanceActivateLayer, 1},
    {"instance_deactivate_layer", F_InstanceDeactivateLayer, 1},
    {"layer_tilemap_get_id", F_LayerTilemapGetId, 1},
    {"layer_tilemap_exists", F_LayerTilemapExists, 2},
    {"layer_tilemap_create", F_LayerTilemapCreate, 6},
    {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1},
    {"tilemap_tileset", F_TilemapTileset, 2},
    {"tilemap_x", F_TilemapX, 2},
    {"tilemap_y", F_TilemapY, 2},
    {"tilemap_set", F_TilemapSet, 4},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4},
    {"tileset_get_texture", F_TilesetGetTexture, 1},
    {"tileset_get_uvs", F_TilesetGetUVs, 1},
    {"tileset_get_name", F_TilesetGetName, 1},
    {"tilemap_get_tileset", F_TilemapGetTileset, 1},
    {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1},
    {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1},
    {"tilemap_get_width", F_TilemapGetWidth, 1},
    {"tilemap_get_height", F_TilemapGetHeight, 1},
    {"tilemap_set_width", F_TilemapSetWidth, 2},
    {"tilemap_set_height", F_TilemapSetHeight, 2},
    {"tilemap_get_x", F_TilemapGetX, 1},
    {"tilemap_get_y", F_TilemapGetY, 1},
    {"tilemap_get", F_TilemapGet, 3},
    {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3},
    {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3},
    {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3},
    {"tilemap_clear", F_TilemapClear, 2},
    {"draw_tilemap", F_DrawTilemap, 3},
    {"draw_tile", F_DrawTile, 5},
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1},
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0},
    {"tilemap_set_mask", F_TilemapSetMask, 2},
    {"tilemap_get_mask", F_TilemapGetMask, 1},
    {"tilemap_get_frame", F_TilemapGetFrame, 1},
    {"tile_set_empty", F_TileSetEmpty, 1},
    {"tile_set_index", F_TileSetIndex, 2},
    {"tile_set_flip", F_TileSetFlip, 2},
    {"tile_set_mirror", F_TileSetMirror, 2},
    {"tile_set_rotate", F_TileSetRotate, 2},
    {"tile_get_empty", F_TileGetEmpty, 1},
    {"tile_get_index", F_TileGetIndex, 1},
    {"tile_get_flip", F_TileGetFlip, 1},
    {"tile_get_mirror", F_TileGetMirror, 1},
    {"tile_get_rotate", F_TileGetRotate, 1},
    {"layer_tile_exists", F_LayerTileExists, 2},
    {"layer_tile_create", F_LayerTileCreate, 8},
    {"layer_tile_destroy", F_LayerTileDestroy, 1},
    {"layer_tile_change", F_LayerTileChange, 2},
    {"layer_tile_xscale", F_LayerTileXScale, 2},
    {"layer_tile_yscale", F_LayerTileYScale, 2},
    {"layer_tile_blend", F_LayerTileBlend, 2},
    {"layer_tile_alpha", F_LayerTileAlpha, 2},
    {"layer_tile_x", F_LayerTileX, 2},
    {"layer_tile_y", F_LayerTileY, 2},
    {"layer_tile_region", F_LayerTileRegion, 5},
    {"layer_tile_visible", F_LayerTileVisible, 2},
    {"layer_tile_get_sprite", F_LayerTileGetSprite, 1},
    {"layer_tile_get_xscale", F_LayerTileGetXScale, 1},
    {"layer_tile_get_yscale", F_LayerTileGetYScale, 1},
    {"layer_tile_get_blend", F_LayerTileGetBlend, 1},
    {"layer_tile_get_alpha", F_LayerTileGetAlpha, 1},
    {"layer_tile_get_x", F_LayerTileGetX, 1},
    {"layer_tile_get_y", F_LayerTileGetY, 1},
    {"layer_tile_get_region", F_LayerTileGetRegion, 1},
    {"layer_tile_get_visible", F_LayerTileGetVisible, 1},
    {"layer_instance_get_instance", F_LayerInstanceGetInstance, 1},
    {"layer_sequence_create", F_LayerSequenceCreate, 4},
    {"layer_sequence_destroy", F_LayerSequenceDestroy, 1},
    {"layer_sequence_exists", F_LayerSequenceExists, 2},
    {"layer_sequence_x", F_LayerSequenceX, 2},
    {"layer_sequence_y", F_LayerSequenceY, 2},
    {"layer_sequence_angle", F_LayerSequenceAngle, 2},
    {"layer_sequence_xscale", F_LayerSequenceXScale, 2},
    {"layer_sequence_yscale", F_LayerSequenceYScale, 2},
    {"layer_sequence_headpos", F_LayerSequenceHeadPos, 2},
    {"layer_sequence_headdir", F_LayerSequenceHeadDir, 2},
    {"layer_sequence_pause", F_LayerSequencePause, 1},
    {"layer_sequence_play", F_LayerSequencePlay, 1},
    {"layer_sequence_speedscale", F_LayerSequenceSpeedScale, 2},
    {"layer_sequence_get_x", F_LayerSequenceGetX, 1},
    {"layer_sequence_get_y", F_LayerSequenceGetY, 1},
    {"layer_sequence_get_angle", F_LayerSequenceGetAngle, 1},
    {"layer_sequence_get_xscale", F_LayerSequenceGetXScale, 1},
    {"layer_sequence_get_yscale", F_LayerSequenceGetYScale, 1},
    {"layer_sequence_get_headpos", F_LayerSequenceGetHeadPos, 1},
    {"layer_sequence_get_headdir", F_LayerSequenceGetHeadDir, 1},
    {"layer_sequence_get_sequence", F_LayerSequenceGetSequence, 1},
    {"layer_sequence_get_instance", F_LayerSequenceGetInstance, 1},
    {"layer_sequence_is_paused", F_LayerSequenceIsPaused, 1},
    {"layer_sequence_is_finished", F_LayerSequenceIsFinished, 1},
    {"layer_sequence_get_speedscale", F_LayerSequenceGetSpeedScale, 1},
    {"layer_sequence_get_length", F_LayerSequenceGetLength, 1},
    {"sequence_instance_exists", F_SequenceInstanceExists, 1},
};

}  // namespace

// Gives read-only access to the whole table. The count comes from the array size, so it follows
// when rows are added or removed. The count pointer must not be null.
const LayerBuiltinRow* LayerBuiltins_Rows(int32_t* count) {
    *count = static_cast<int32_t>(sizeof(kRows) / sizeof(kRows[0]));
    // The table has static lifetime, so the caller may keep the pointer and must not free it.
    return kRows;
}

// Registers the rows in table order, and is what makes these functions known to the built-in
// table.
void InitLayerFunctions() {
    for (const LayerBuiltinRow& row : kRows) Builtin_Register(row.name, row.handler, row.argumentCount);
}

// Looks the layer up by name only, unlike most built-ins here, which resolve their argument
// through LayerArgument. An unknown name quietly gives -1, with no console line.
void F_LayerGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_get_id")) return;
    const CLayer* layer =
        CLayerManager::GetLayerFromName(CLayerManager::GetTargetRoom(), Arg_GetString(args, 0));
    if (layer) SetReal(result, layer->m_id);
}

// Returns an array on every path, so a script can index the result without checking its type. No
// match, no room and a wrong argument count all give the one-element array [-1].
void F_LayerGetIdAtDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t none = -1;
    // The fallback array is set before the checks, and is replaced at the end only if some layer
    // matched.
    IdArrayResult(result, &none, 1);
    if (argc != 1) {
        Runtime_Error("layer_get_id_at_depth() - takes a single argument");
        return;
    }
    const int32_t depth = Arg_GetInt32(args, 0);
    CRoom* room = CLayerManager::GetTargetRoom();
    if (!room) return;
    std::vector<int32_t> ids;
    // Several layers may share a depth, so the walk goes through the whole list and keeps list
    // order. Dynamic layers are left out. With layers 3 at depth 100, 5 at depth 200 and 8 at
    // depth 100, none of them dynamic, asking for 100 gives [3, 8].
    for (const CLayer* layer = room->m_layerFirst; layer; layer = layer->m_flink)
        if (layer->m_depth == depth && !layer->m_dynamic) ids.push_back(layer->m_id);
    // An empty match must not be written, or the script would get an array of length 0 in place of
    // [-1].
    if (!ids.empty()) IdArrayResult(result, ids.data(), static_cast<int32_t>(ids.size()));
}

void F_LayerGetDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_get_depth")) return;
    // A null room is not tested here; it goes straight to LayerArgument, as it does in the getter
    // and setter helpers.
    const CLayer* layer = LayerArgument(CLayerManager::GetTargetRoom(), args, 0);
    if (!layer) {
        DebugConsole().Output("layer_get_depth() - layer not found in current room\n");
        return;
    }
    SetReal(result, layer->m_depth);
}

// Creates a layer at the given depth in the target room and returns its id, or -1 with a runtime
// error if there is no room or the layer can't be added. The name is optional.
void F_LayerCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc < 1) {
        Runtime_Error("layer_create() - must have at least 1 argument");
        return;
    }
    const int32_t depth = Arg_GetInt32(args, 0);
    // Null marks a name that was left out, and it is what triggers the generated one below. The
    // argument count has to be tested before args[1] is read.
    const char* name = argc >= 2 ? Arg_GetString(args, 1) : nullptr;
    CRoom* room = CLayerManager::GetTargetRoom();
    // Without a room a layer would belong to nothing.
    CLayer* layer = room ? CLayerManager::AddLayer(room, depth, name) : nullptr;
    if (!layer) {
        Runtime_Error("layer_create() - can't create layer");
        return;
    }
    // The generated name contains the layer's id, which is only known once AddLayer has returned,
    // so naming is a second step.
    if (!name) {
        // Sixteen bytes are exactly enough: "_layer_" takes 7, a 32-bit id takes at most 8 hex
        // digits, and the terminator takes 1. A longer prefix needs a larger buffer. Layer id 26
        // becomes "_layer_1a".
        char generated[16];
        // The cast is there because %x expects an unsigned value.
        std::snprintf(generated, sizeof generated, "%s_%x", "_layer", static_cast<uint32_t>(layer->m_id));
        CLayerManager::SetLayerName(layer, generated);
    }
    SetReal(result, layer->m_id);
}

// The result stays -1 even when the layer is removed; only the console line marks a layer that
// wasn't found.
void F_LayerDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_destroy")) return;
    CRoom* room = CLayerManager::GetTargetRoom();
    const CLayer* layer = LayerArgument(room, args, 0);
    if (!layer) {
        DebugConsole().Output("layer_destroy() - layer not found in current room\n");
        return;
    }
    // The argument is first resolved to a layer and then removed by its id, from the same room it
    // was found in. The layer pointer is not used after this call.
    CLayerManager::RemoveLayer(room, layer->m_id);
}

// Needs nothing from the layer but its presence. The fallback is 0 here, so a wrong argument count
// reads as "does not exist" too.
void F_LayerExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (GetterLayer(result, 0, argc, args, "layer_exists")) SetReal(result, 1);
}

void F_LayerSetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CLayer* layer = SetterLayer(result, argc, args, "layer_set_visible");
    if (layer) {
        layer->m_visible = Arg_GetBool(args, 1);
    } else if (argc == 2) {
        // SetterLayer returns null for a wrong count as well as for a missing layer. The count
        // test above keeps this message for the second case, as a count error has already been
        // dealt with.
        DebugConsole().Output("layer_set_visible() - could not find specified layer in current room\n");
    }
}

void F_LayerGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CLayer* layer = GetterLayer(result, 0, argc, args, "layer_get_visible");
    if (layer)
        SetReal(result, layer->m_visible ? 1 : 0);
    else if (argc == 1)
        DebugConsole().Output("layer_get_visible() - could not find specified layer in current room\n");
}

// Sets the horizontal offset of the layer itself. A missing layer is ignored without a console
// line, as in the other offset, speed and shader setters.
void F_LayerX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (CLayer* layer = SetterLayer(result, argc, args, "layer_x")) layer->m_xoffset = Arg_GetFloat(args, 1);
}

void F_LayerY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (CLayer* layer = SetterLayer(result, argc, args, "layer_y")) layer->m_yoffset = Arg_GetFloat(args, 1);
}

// Only the speed field changes; the current offset in m_xoffset stays as it is.
void F_LayerHSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (CLayer* layer = SetterLayer(result, argc, args, "layer_hspeed"))
        layer->m_hspeed = Arg_GetFloat(args, 1);
}

void F_LayerVSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (CLayer* layer = SetterLayer(result, argc, args, "layer_vspeed"))
        layer->m_vspeed = Arg_GetFloat(args, 1);
}

// Reads the offset that layer_x sets. The result is 0 both for a layer with no offset and for one
// that can't be found.
void F_LayerGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CLayer* layer = GetterLayer(result, 0, argc, args, "layer_get_x"))
        SetReal(result, layer->m_xoffset);
}

void F_LayerGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CLayer* layer = GetterLayer(result, 0, argc, args, "layer_get_y"))
        SetReal(result, layer->m_yoffset);
}

void F_LayerGetHSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CLayer* layer = GetterLayer(result, 0, argc, args, "layer_get_hspeed"))
        SetReal(result, layer->m_hspeed);
}

void F_LayerGetVSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CLayer* layer = GetterLayer(result, 0, argc, args, "layer_get_vspeed"))
        SetReal(result, layer->m_vspeed);
}

// Accepts a script index or a method value, and passes true so that the begin script is the one
// replaced.
void F_LayerScriptBegin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    StoreLayerScript(result, argc, args, "layer_script_begin", true);
}

void F_LayerScriptEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    StoreLayerScript(result, argc, args, "layer_script_end", false);
}

void F_LayerShader(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The shader id is stored as given; it is not looked up or applied at this point.
    if (CLayer* layer = SetterLayer(result, argc, args, "layer_shader"))
        layer->m_shaderID = Arg_GetInt32(args, 1);
}

// Hands back the stored value itself, not a converted number, so a method set through
// layer_script_begin comes back as a method. An unknown layer gives -1.
void F_LayerGetScriptBegin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CLayer* layer = GetterLayer(result, -1, argc, args, "layer_get_script_begin"))
        result = layer->m_beginScript;
}

void F_LayerGetScriptEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CLayer* layer = GetterLayer(result, -1, argc, args, "layer_get_script_end"))
        result = layer->m_endScript;
}

void F_LayerGetShader(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CLayer* layer = GetterLayer(result, -1, argc, args, "layer_get_shader"))
        SetReal(result, layer->m_shaderID);
}

// Chooses the room that later layer built-ins work on. The setting is a static of CLayerManager,
// so it is shared by all callers and not tied to the instance that made the call. The number is
// stored unchecked and the result is left untouched.
void F_LayerSetTargetRoom(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CLayerManager::m_targetRoom = Arg_GetInt32(args, 0);
}

// Returns the stored number as it is, which is -1 after layer_reset_target_room; it does not
// resolve it to an actual room.
void F_LayerGetTargetRoom(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, CLayerManager::m_targetRoom);
}

void F_LayerResetTargetRoom(RValue&, CInstance*, CInstance*, int, RValue*) {
    CLayerManager::m_targetRoom = -1;
}

// Returns the ids of the target room's layers in list order, without the dynamic ones. A room with
// no such layers gives an empty array, while a missing room or a stray argument gives the number
// -1.
void F_LayerGetAll(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetReal(result, -1);
    if (argc != 0) {
        Runtime_Error("layer_get_all() - doesn't take any arguments");
        return;
    }
    const CRoom* room = CLayerManager::GetTargetRoom();
    if (!room) return;
    std::vector<int32_t> ids;
    for (const CLayer* layer = room->m_layerFirst; layer; layer = layer->m_flink)
        if (!layer->m_dynamic) ids.push_back(layer->m_id);
    IdArrayResult(result, ids.data(), static_cast<int32_t>(ids.size()));
}

// Returns the ids of one layer's elements, of whatever type. A missing room leaves -1 silently,
// while a missing layer also writes a console line.
void F_LayerGetAllElements(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("layer_get_all_elements() - takes one argument");
        return;
    }
    CRoom* room = CLayerManager::GetTargetRoom();
    if (!room) return;
    const CLayer* layer = LayerArgument(room, args, 0);
    if (!layer) {
        DebugConsole().Output("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    std::vector<int32_t> ids;
    // The stored count decides the length of the returned array; the linked list only supplies the
    // values.
    const int32_t n = layer->m_elements.count;
    // Stops at whichever ends first, the list or the count. With a count of 3 and a list holding
    // ids 10 and 11, the loop collects two and the resize below makes it [10, 11, 0]. A count of 0
    // or less collects nothing and gives an empty array.
    for (const CLayerElementBase* e = layer->m_elements.first; e && static_cast<int32_t>(ids.size()) < n;
         e = e->m_flink)
        ids.push_back(e->m_id);
    // Slots the list did not fill stay 0.
    ids.resize(static_cast<size_t>(n > 0 ? n : 0), 0);
    IdArrayResult(result, ids.data(), static_cast<int32_t>(ids.size()));
}

void F_LayerGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("layer_get_name() - takes a layer name or ID");
        return;
    }
    CRoom* room = CLayerManager::GetTargetRoom();
    if (!room) return;
    const CLayer* layer = LayerArgument(room, args, 0);
    if (!layer) {
        DebugConsole().Output("layer_get_name() - can't find specified layer\n");
        return;
    }
    // A layer without a name gives an empty string, so a found layer always yields a string and
    // the number -1 is left for failures.
    RValue_AssignString(&result, layer->m_pName ? layer->m_pName : "");
}

// Changes a layer's depth and takes the instances bound to its elements along. The result is -1 in
// every case.
void F_LayerDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 2) {
        Runtime_Error("layer_depth() - wrong number of parameters");
        return;
    }
    CRoom* room = CLayerManager::GetTargetRoom();
    if (!room) return;
    CLayer* layer = LayerArgument(room, args, 0);
    if (!layer) {
        DebugConsole().Output("layer_depth() - can't find specified layer\n");
        return;
    }
    const int32_t depth = Arg_GetInt32(args, 1);
    // An unchanged depth ends the call early, so no instance is queued again for nothing.
    if (depth == layer->m_depth) return;
    CLayerManager::SetLayerDepth(room, layer, depth, false);
    // The bound instances follow, so the depth pass leaves them on this layer.
    for (CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink) {
        // Elements with no bound instance, for which this returns null, need no further work:
        // their depth is that of the layer just changed.
        if (CInstance* instance = layer_detail::BoundInstance(e)) {
            instance->m_depth = static_cast<float>(depth);
            // The instance's new depth is set before it is queued, so the queue never holds it
            // with the old value.
            Run_DepthQueue().AddOnce(instance, 32);
        }
    }
}

// Returns the id of the layer that holds an element, the reverse of layer_get_all_elements. An
// element that exists but has no layer gives -1 and its own console line.
void F_LayerGetElementLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("layer_get_element_layer() - takes a single parameter");
        return;
    }
    const CLayerElementBase* element =
        QueriedElement(CLayerManager::GetTargetRoom(), args, "layer_get_element_layer");
    if (!element) return;
    if (!element->m_layer) {
        DebugConsole().Output("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    SetReal(result, element->m_layer->m_id);
}

void F_LayerGetElementType(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 1) {
        Runtime_Error("layer_get_element_type() - takes a single parameter");
        return;
    }
    const CLayerElementBase* element =
        QueriedElement(CLayerManager::GetTargetRoom(), args, "layer_get_element_type");
    // The numeric element type goes out unchanged, so its values are visible to scripts and
    // renumbering them would change what scripts see.
    if (element) SetReal(result, element->m_type);
}

// Moves an element to another layer of the same target room. Both the element and the new layer
// are looked up before anything changes, so a failed call leaves the element where it was.
void F_LayerElementMove(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (argc != 2) {
        Runtime_Error("layer_element_move() - takes two parameters");
        return;
    }
    CRoom* room = CLayerManager::GetTargetRoom();
    CLayerElementBase* element = QueriedElement(room, args, "layer_element_move");
    if (!element) return;
    // The target is taken as a numeric id only; a layer name is not resolved here. The room can't
    // be null at this point, because QueriedElement would have returned null.
    CLayer* target = CLayerManager::GetLayerFromID(room, Arg_GetInt32(args, 1));
    if (!target) {
        DebugConsole().Output("layer_element_move() - can't find target layer\n");
        return;
    }
    CLayerManager::MoveElement(room, element, target);
    // Runs after the move, so the manager sees the instance's element already on its new layer.
    // The element pointer is used again here, which requires MoveElement to keep the same object
    // and not replace it.
    if (CInstance* instance = layer_detail::BoundInstance(element))
        CLayerManager::InstanceActivationChanged(room, instance);
}

// Turns the forced depth on or off and passes the depth along in both cases, so two arguments are
// needed even to switch it off. The result is not written.
void F_LayerForceDrawDepth(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc != 2) {
        Runtime_Error("layer_force_draw_depth() - takes two parameters");
        return;
    }
    const bool force = Arg_GetBool(args, 0);
    // The depth passes through a 32-bit integer before it becomes a float, so a fractional part
    // such as the .5 in 12.5 does not survive.
    Layer_ForceDrawDepth(force, static_cast<float>(Arg_GetInt32(args, 1)));
}

void F_LayerIsDrawDepthForced(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_LayerForceDrawDepth ? 1 : 0);
}

// Reports the stored depth whether or not forcing is on; a script that needs to know whether it
// applies has to ask layer_is_draw_depth_forced as well.
void F_LayerGetForcedDepth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_LayerForcedDepth);
}

// Maps an instance element to the id of the instance it stands for. The fallback is -4 here, not
// the -1 used by the other lookups.
void F_LayerInstanceGetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -4);
    if (!CountIs(argc, 1, "layer_instance_get_instance")) return;
    // The downcast depends on the type passed to ElementArgument: only an element of the instance
    // type may be read as CLayerInstanceElement, so the two must be changed together.
    const auto* element = static_cast<const CLayerInstanceElement*>(
        ElementArgument(CLayerManager::GetTargetRoom(), args, 0, eLayerElementType_Instance));
    if (element) SetReal(result, element->m_instanceID);
}
