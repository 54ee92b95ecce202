// The built-ins of the elements scripts place by hand: backgrounds, sprites and single tiles.
// Setters find their element by id (an element of another kind is missing) and return -1; each
// getter answers a fixed value when the element is missing.
#include <cmath>
#include <cstdint>

#include "core/console.h"
#include "draw/sprite.h"
#include "room/hooks.h"
#include "room/layer_builtins.h"
#include "room/layer_builtins_detail.h"
#include "room/layer_update.h"
#include "room/room.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_manager.h"
#include "seq/sequence_track.h"

using namespace layer_builtins;

namespace {

// Gives the data record and not the element, because the background properties live on the record.
// Setter and Getter deduce their Record type from this return type, so the lambdas passed with
// this finder take a CLayerBackgroundData. The downcast is valid because ElementArgument has
// already compared the kind, and a null result passes through the cast as null.
CLayerBackgroundData* BackgroundArgument(const RValue* args) {
    auto* e = static_cast<CLayerBackgroundElement*>(
        ElementArgument(CLayerManager::GetTargetRoom(), args, 0, eLayerElementType_Background));
    // An element that carries no data record comes out as null too, so the built-ins treat it
    // exactly like a missing element.
    return e ? e->m_pBackground : nullptr;
}

// Sprite properties sit directly on the element, so this finder returns the element itself and
// there is no second pointer to test.
CLayerSpriteElement* SpriteArgument(const RValue* args) {
    return static_cast<CLayerSpriteElement*>(
        ElementArgument(CLayerManager::GetTargetRoom(), args, 0, eLayerElementType_Sprite));
}

// Works like SpriteArgument for tiles: a background's or sprite's id gives null here, so a tile
// built-in never writes to an element of another kind.
CLayerTileElement* TileArgument(const RValue* args) {
    return static_cast<CLayerTileElement*>(
        ElementArgument(CLayerManager::GetTargetRoom(), args, 0, eLayerElementType_Tile));
}

// The first element of the layer named `name` (ASCII case ignored) when it is of `kind`; the
// search stops at the first name match whatever its kind.
int32_t NamedElementId(CLayer* layer, const char* name, LayerElementType kind) {
    // Two elements may share a name. If a tile called "a" stands before a sprite called "a",
    // asking for the sprite gives -1, since the kind is compared after the lookup and the search
    // does not resume.
    const CLayerElementBase* e = CLayerManager::GetElementFromName(layer, name);
    return e && e->m_type == kind ? e->m_id : -1;
}

// The layer a create built-in adds to; null without a target room.
CLayer* CreationLayer(CRoom* room, const RValue* args) {
    // Without a room the layer argument is not read at all. A null room and an unknown layer both
    // come back as null, so the create built-ins report them with the same message.
    return room ? LayerArgument(room, args, 0) : nullptr;
}

// A script number cut toward zero into the int32 range (NaN gives 0).
int32_t CutIndex(float value) {
    return TruncateToInt32(value);
}

}  // namespace

// Background elements.

void F_LayerBackgroundGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set before the count check so that every early way out, and a failed lookup, leaves -1 in
    // the result.
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_background_get_id")) return;
    CLayer* layer = LayerArgument(CLayerManager::GetTargetRoom(), args, 0);
    // The layer's own name is the search key: the element found is the one that bears the same
    // name as its layer. A background under another name is not found this way, and a layer
    // without a name gives -1.
    if (layer && layer->m_pName)
        SetReal(result, NamedElementId(layer, layer->m_pName, eLayerElementType_Background));
}

// Takes the layer first and the element id second. A wrong argument count answers 0 here, not the
// -1 of the getters.
void F_LayerBackgroundExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementOnLayer(result, argc, args, "layer_background_exists", eLayerElementType_Background);
}

// Adds a background showing the sprite in argument 1 and returns the new element's id, or -1 on
// failure. The layer is looked up before anything is allocated, so the failing paths have nothing
// to give back.
void F_LayerBackgroundCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "layer_background_create")) return;
    CRoom* room = CLayerManager::GetTargetRoom();
    CLayer* layer = CreationLayer(room, args);
    if (!layer) {
        Runtime_Error("layer_background_create() - could not find specified layer in current room");
        return;
    }
    CLayerBackgroundElement* element = CLayerManager::NewBackgroundElement();
    auto* data = new CLayerBackgroundData;
    // The sprite index is stored as passed, without a check that such a sprite exists.
    data->spriteIndex = Arg_GetInt32(args, 1);
    // All 32 bits set. Until a script changes it, layer_background_get_blend reports this as -1,
    // because that getter reads the bits as a signed number.
    data->blend = 0xFFFFFFFFu;
    data->imageSpeed = 1;
    // The record is attached before AddElement, so the element already has its data when it joins
    // the layer. BackgroundArgument would otherwise treat it as missing.
    element->m_pBackground = data;
    // The last argument is true when the target room is Run_Room itself and false when scripts are
    // working on some other room.
    SetReal(result, CLayerManager::AddElement(room, layer, element, room == Run_Room));
}

// No kind check takes place: the id of a tile passed here removes that tile. The result is -1
// whether or not an element was found, so it tells the script nothing about success.
void F_LayerBackgroundDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RemoveAnyElement(result, argc, args, "layer_background_destroy");
}

// The lambda runs inside Setter, after the count check and a successful lookup. Argument 1 is
// therefore read just when it exists, and capturing args by reference is fine because the lambda
// does not outlive the call.
void F_LayerBackgroundVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_background_visible", BackgroundArgument,
           [&](CLayerBackgroundData& d) { d.visible = Arg_GetBool(args, 1); });
}

void F_LayerBackgroundHTiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_background_htiled", BackgroundArgument,
           [&](CLayerBackgroundData& d) { d.htiled = Arg_GetBool(args, 1); });
}

void F_LayerBackgroundVTiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_background_vtiled", BackgroundArgument,
           [&](CLayerBackgroundData& d) { d.vtiled = Arg_GetBool(args, 1); });
}

void F_LayerBackgroundStretch(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_background_stretch", BackgroundArgument,
           [&](CLayerBackgroundData& d) { d.stretch = Arg_GetBool(args, 1); });
}

void F_LayerBackgroundXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_background_xscale", BackgroundArgument,
           [&](CLayerBackgroundData& d) { d.xscale = Arg_GetFloat(args, 1); });
}

void F_LayerBackgroundYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_background_yscale", BackgroundArgument,
           [&](CLayerBackgroundData& d) { d.yscale = Arg_GetFloat(args, 1); });
}

// The number is read as a signed 32-bit value and its bits are kept, so -1 is stored as
// 0xFFFFFFFF. This makes a value from layer_background_get_blend fit to be passed back unchanged.
void F_LayerBackgroundBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_background_blend", BackgroundArgument,
           [&](CLayerBackgroundData& d) { d.blend = static_cast<uint32_t>(Arg_GetInt32(args, 1)); });
}

// Alpha is stored as given; nothing here limits it to the range 0 to 1.
void F_LayerBackgroundAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_background_alpha", BackgroundArgument,
           [&](CLayerBackgroundData& d) { d.alpha = Arg_GetFloat(args, 1); });
}

void F_LayerBackgroundSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_background_speed", BackgroundArgument,
           [&](CLayerBackgroundData& d) { d.imageSpeed = Arg_GetFloat(args, 1); });
}

// layer_background_sprite and layer_background_change.
void F_LayerBackgroundSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Both script names share this body, so a wrong count is reported as layer_background_sprite
    // under either one. The image index is left alone, even when the new sprite has a different
    // number of frames.
    Setter(result, argc, args, 2, "layer_background_sprite", BackgroundArgument,
           [&](CLayerBackgroundData& d) { d.spriteIndex = Arg_GetInt32(args, 1); });
}

// The frame count comes from the sprite the background holds at this moment, so a script changing
// both should set the sprite first and the index second.
void F_LayerBackgroundIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_background_index", BackgroundArgument, [&](CLayerBackgroundData& d) {
        // The fraction is cut before the wrap, so a whole frame number is stored. With 4 frames,
        // 5.7 is cut to 5 and wraps to 1.
        const float cut = static_cast<float>(CutIndex(Arg_GetFloat(args, 1)));
        d.imageIndex = WrapFloat(cut, static_cast<float>(Layer_GetSpriteFrameCount(d.spriteIndex)));
    });
}

// A missing background reads as visible, so an answer of 1 does not prove that the element exists;
// layer_background_exists does that. A wrong argument count still gives -1.
void F_LayerBackgroundGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_background_get_visible", 1, BackgroundArgument,
           [](const CLayerBackgroundData& d) { return d.visible ? 1.0 : 0.0; });
}

// Here -1 can mean a wrong count, a missing element or a stored index of -1; the script cannot
// tell them apart from the result.
void F_LayerBackgroundGetSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_background_get_sprite", -1, BackgroundArgument,
           [](const CLayerBackgroundData& d) { return static_cast<double>(d.spriteIndex); });
}

void F_LayerBackgroundGetHTiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_background_get_htiled", 0, BackgroundArgument,
           [](const CLayerBackgroundData& d) { return d.htiled ? 1.0 : 0.0; });
}

void F_LayerBackgroundGetVTiled(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_background_get_vtiled", 0, BackgroundArgument,
           [](const CLayerBackgroundData& d) { return d.vtiled ? 1.0 : 0.0; });
}

// A missing element answers the neutral scale 1, which leaves a size unchanged when a script
// multiplies by it. The y scale getter does the same.
void F_LayerBackgroundGetXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_background_get_xscale", 1, BackgroundArgument,
           [](const CLayerBackgroundData& d) { return static_cast<double>(d.xscale); });
}

void F_LayerBackgroundGetYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_background_get_yscale", 1, BackgroundArgument,
           [](const CLayerBackgroundData& d) { return static_cast<double>(d.yscale); });
}

void F_LayerBackgroundGetStretch(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_background_get_stretch", 0, BackgroundArgument,
           [](const CLayerBackgroundData& d) { return d.stretch ? 1.0 : 0.0; });
}

// The bits are read as signed before widening: 0xFFFFFFFF gives -1 and 0x00FFFFFF gives 16777215.
// The sprite and tile blend getters have no such signed step, so the same colour can read
// differently there.
void F_LayerBackgroundGetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_background_get_blend", 0, BackgroundArgument,
           [](const CLayerBackgroundData& d) { return static_cast<double>(static_cast<int32_t>(d.blend)); });
}

void F_LayerBackgroundGetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_background_get_alpha", 0, BackgroundArgument,
           [](const CLayerBackgroundData& d) { return static_cast<double>(d.alpha); });
}

// After layer_background_index this is the cut and wrapped frame, not the number the script passed
// in.
void F_LayerBackgroundGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_background_get_index", -1, BackgroundArgument,
           [](const CLayerBackgroundData& d) { return static_cast<double>(d.imageIndex); });
}

void F_LayerBackgroundGetSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_background_get_speed", 0, BackgroundArgument,
           [](const CLayerBackgroundData& d) { return static_cast<double>(d.imageSpeed); });
}

// Sprite elements.

namespace {

// The keyframes of the sprite-frames track a sprite's frames come from; empty (count 0) for a
// sprite without one.
struct SpriteFrameKeys {
    // Borrowed from the sequence's track and not released here. It may be null, so Time and Length
    // must not be called unless count is above 0.
    const CKeyFrameStoreBase* store = nullptr;
    int32_t count = 0;

    // Follows sprite, sequence, first track and keyframe store, and stops at the first one missing
    // with count still 0. Callers need a single test, count > 0, to cover a null sprite, a sprite
    // without a sequence and a sequence without a frames track.
    explicit SpriteFrameKeys(const CSprite* sprite) {
        CSequence* sequence = sprite ? Layer_SpriteSequence(sprite) : nullptr;
        if (!sequence || !sequence->HasSpriteFramesTrack()) return;
        // The first track is taken to be the sprite-frames track once the sequence says it has
        // one. The dynamic_cast turns a store of an unrelated type into null, which then counts as
        // having no keyframes.
        store = dynamic_cast<const CKeyFrameStoreBase*>(
            CSequenceBaseTrack::ResolveKeyframeStore(sequence->m_tracksFirst));
        if (store) count = CSequenceBaseTrack::GetResolvedKeyframeCount(sequence->m_tracksFirst);
        // Time and Length index the store's array directly, so count must not exceed what the
        // store holds. If the track reports 6 keyframes and the store has 4, count becomes 4.
        if (!store || count > store->m_count) count = store ? store->m_count : 0;
    }
    // There is no bounds check: k must lie in 0 to count - 1, which SetSpriteElementImageIndex
    // ensures by clamping before it calls this or Length.
    float Time(int32_t k) const { return store->m_keyframes[k]->Frame(); }
    float Length(int32_t k) const { return store->m_keyframes[k]->Length(); }
};

// The image index, and with a sprite-frames sequence the position inside keyframe k as well.
void SetSpriteElementImageIndex(CLayerSpriteElement& e, float v) {
    // The keyframes are looked up afresh from the element's present sprite. With no such sprite or
    // no keyframes, the branch below is skipped, the number is stored exactly as passed, and
    // m_sequencePos stays as it was.
    const SpriteFrameKeys keys(Sprite_Data(e.m_spriteIndex));
    if (keys.count > 0) {
        // One keyframe stands for one image here, so the index wraps at the keyframe count. Unlike
        // the background index, the fraction survives: with 4 keyframes, 5.5 becomes 1.5.
        v = WrapFloat(v, static_cast<float>(keys.count));
        // NaN and infinity become frame 0 here; otherwise they would spread into m_sequencePos
        // through the arithmetic below.
        if (!std::isfinite(v)) v = 0;
        // Rounding in the wrap can land on the count itself.
        int32_t k = CutIndex(v);
        // If the wrap gave exactly 4 with 4 keyframes, k drops to 3 and v - k is 1, so the
        // position below lands on the end of the last keyframe and no read goes past the array.
        if (k >= keys.count) k = keys.count - 1;
        if (k < 0) k = 0;
        // The whole part picks the keyframe and the fraction says how far through it to go, which
        // allows for keyframes of unequal length. With keyframe 1 starting at 10 and lasting 4, an
        // index of 1.5 gives 10 + 0.5 * 4 = 12.
        e.m_sequencePos = keys.Time(k) + (v - static_cast<float>(k)) * keys.Length(k);
    }
    // Stores the wrapped value when there are keyframes, so the index and the sequence position
    // describe the same moment.
    e.m_imageIndex = v;
}

}  // namespace

// Looks a sprite element up by an explicit name, whereas layer_background_get_id uses the layer's
// own name. An unknown layer or name, or a first match of another kind, gives -1.
void F_LayerSpriteGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 2, "layer_sprite_get_id")) return;
    CLayer* layer = LayerArgument(CLayerManager::GetTargetRoom(), args, 0);
    if (!layer) return;
    const char* name = Arg_GetString(args, 1);
    if (name) SetReal(result, NamedElementId(layer, name, eLayerElementType_Sprite));
}

void F_LayerSpriteExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ElementOnLayer(result, argc, args, "layer_sprite_exists", eLayerElementType_Sprite);
}

// Arguments are layer, x, y and sprite. The result is the new element's id, or -1 when the count
// is wrong or the layer is not found.
void F_LayerSpriteCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 4, "layer_sprite_create")) return;
    CRoom* room = CLayerManager::GetTargetRoom();
    CLayer* layer = CreationLayer(room, args);
    if (!layer) {
        Runtime_Error("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    // Taken after the layer is known to exist, so no element is left over on failure. The fields
    // not set below keep what NewSpriteElement gives them.
    CLayerSpriteElement* element = CLayerManager::NewSpriteElement();
    element->m_spriteIndex = Arg_GetInt32(args, 3);
    element->m_x = Arg_GetFloat(args, 1);
    element->m_y = Arg_GetFloat(args, 2);
    SetReal(result, CLayerManager::AddElement(room, layer, element, room == Run_Room));
}

// As with the background version, the id of an element of any kind is removed and the result is -1
// in all cases.
void F_LayerSpriteDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RemoveAnyElement(result, argc, args, "layer_sprite_destroy");
}

// Changes the sprite and nothing else. The image index and sequence position keep values worked
// out for the former sprite, until layer_sprite_index recomputes them or other code changes them.
void F_LayerSpriteChange(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_sprite_change", SpriteArgument,
           [&](CLayerSpriteElement& e) { e.m_spriteIndex = Arg_GetInt32(args, 1); });
}

// Written out without Setter because it answers 0 where the other sprite setters answer -1. The 0
// is the same for success, a wrong count and a missing element.
void F_LayerSpriteIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    if (!CountIs(argc, 2, "layer_sprite_index")) return;
    if (CLayerSpriteElement* e = SpriteArgument(args)) SetSpriteElementImageIndex(*e, Arg_GetFloat(args, 1));
}

void F_LayerSpriteSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_sprite_speed", SpriteArgument,
           [&](CLayerSpriteElement& e) { e.m_imageSpeed = Arg_GetFloat(args, 1); });
}

void F_LayerSpriteXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_sprite_xscale", SpriteArgument,
           [&](CLayerSpriteElement& e) { e.m_imageScaleX = Arg_GetFloat(args, 1); });
}

void F_LayerSpriteYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_sprite_yscale", SpriteArgument,
           [&](CLayerSpriteElement& e) { e.m_imageScaleY = Arg_GetFloat(args, 1); });
}

void F_LayerSpriteAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_sprite_angle", SpriteArgument,
           [&](CLayerSpriteElement& e) { e.m_imageAngle = Arg_GetFloat(args, 1); });
}

// Bits are kept as in layer_background_blend, so -1 and opaque white are the same stored value.
void F_LayerSpriteBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_sprite_blend", SpriteArgument,
           [&](CLayerSpriteElement& e) { e.m_imageBlend = static_cast<uint32_t>(Arg_GetInt32(args, 1)); });
}

void F_LayerSpriteAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_sprite_alpha", SpriteArgument,
           [&](CLayerSpriteElement& e) { e.m_imageAlpha = Arg_GetFloat(args, 1); });
}

void F_LayerSpriteX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_sprite_x", SpriteArgument,
           [&](CLayerSpriteElement& e) { e.m_x = Arg_GetFloat(args, 1); });
}

void F_LayerSpriteY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "layer_sprite_y", SpriteArgument,
           [&](CLayerSpriteElement& e) { e.m_y = Arg_GetFloat(args, 1); });
}

void F_LayerSpriteGetSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sprite_get_sprite", -1, SpriteArgument,
           [](const CLayerSpriteElement& e) { return static_cast<double>(e.m_spriteIndex); });
}

// For a sprite with frame keyframes this reads back the wrapped index: after 5.5 is set with 4
// keyframes, the answer is 1.5. Without keyframes the setter stores the number unwrapped.
void F_LayerSpriteGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sprite_get_index", -1, SpriteArgument,
           [](const CLayerSpriteElement& e) { return static_cast<double>(e.m_imageIndex); });
}

void F_LayerSpriteGetSpeed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sprite_get_speed", 0, SpriteArgument,
           [](const CLayerSpriteElement& e) { return static_cast<double>(e.m_imageSpeed); });
}

void F_LayerSpriteGetXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sprite_get_xscale", 1, SpriteArgument,
           [](const CLayerSpriteElement& e) { return static_cast<double>(e.m_imageScaleX); });
}

void F_LayerSpriteGetYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sprite_get_yscale", 1, SpriteArgument,
           [](const CLayerSpriteElement& e) { return static_cast<double>(e.m_imageScaleY); });
}

void F_LayerSpriteGetAngle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sprite_get_angle", 0, SpriteArgument,
           [](const CLayerSpriteElement& e) { return static_cast<double>(e.m_imageAngle); });
}

void F_LayerSpriteGetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sprite_get_blend", 0, SpriteArgument,
           [](const CLayerSpriteElement& e) { return static_cast<double>(e.m_imageBlend); });
}

void F_LayerSpriteGetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sprite_get_alpha", 0, SpriteArgument,
           [](const CLayerSpriteElement& e) { return static_cast<double>(e.m_imageAlpha); });
}

void F_LayerSpriteGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sprite_get_x", 0, SpriteArgument,
           [](const CLayerSpriteElement& e) { return static_cast<double>(e.m_x); });
}

void F_LayerSpriteGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "layer_sprite_get_y", 0, SpriteArgument,
           [](const CLayerSpriteElement& e) { return static_cast<double>(e.m_y); });
}

// Single tiles. Most wrong-count messages put the name in double quotes.

void F_LayerTileExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set first so that a wrong count, an unknown layer and a missing element all answer 0.
    SetReal(result, 0);
    // CountIs accepts a single count, so the two permitted forms are checked by hand: one argument
    // is an element id, two are a layer and an element id.
    if (argc != 1 && argc != 2) {
        Runtime_Error("layer_tile_exists() - takes one or two parameters");
        return;
    }
    CRoom* room = CLayerManager::GetTargetRoom();
    if (argc == 1) {
        // This form searches the whole target room and does not look at the kind, so the id of a
        // background or sprite also answers 1.
        SetReal(result, CLayerManager::GetElementFromID(room, Arg_GetInt32(args, 0), nullptr) ? 1 : 0);
        return;
    }
    CLayer* layer = LayerArgument(room, args, 0);
    if (!layer) return;
    // The two-argument form is stricter: the element must be on the given layer and must be a
    // tile. A tile on another layer answers 0 although the one-argument form finds it.
    const CLayerElementBase* e = CLayerManager::GetElementFromID(layer, Arg_GetInt32(args, 1));
    SetReal(result, e && e->m_type == eLayerElementType_Tile ? 1 : 0);
}

// Arguments are layer, x, y, sprite, then the region as left, top, width and height. The script
// order differs from the order of the assignments below, so the argument numbers matter when
// editing.
void F_LayerTileCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 8, "layer_tile_create")) return;
    CRoom* room = CLayerManager::GetTargetRoom();
    CLayer* layer = CreationLayer(room, args);
    if (!layer) {
        // A missing layer is written to the debug console here, while the background and sprite
        // creators call Runtime_Error. The result is -1 in all three.
        DebugConsole().Output("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    CLayerTileElement* tile = CLayerManager::NewTileElement();
    tile->m_index = Arg_GetInt32(args, 3);
    tile->m_x = Arg_GetFloat(args, 1);
    tile->m_y = Arg_GetFloat(args, 2);
    // The region is stored as whole numbers with no check against the sprite's size, in the same
    // order that layer_tile_region writes and layer_tile_get_region returns.
    tile->m_xo = Arg_GetInt32(args, 4);
    tile->m_yo = Arg_GetInt32(args, 5);
    tile->m_w = Arg_GetInt32(args, 6);
    tile->m_h = Arg_GetInt32(args, 7);
    tile->m_visible = true;
    SetReal(result, CLayerManager::AddElement(room, layer, tile, room == Run_Room));
}

// Shares the kind-blind removal of the other destroy built-ins: any element with the id goes, tile
// or not.
void F_LayerTileDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RemoveAnyElement(result, argc, args, "layer_tile_destroy");
}

void F_LayerTileChange(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "\"layer_tile_change\"", TileArgument,
           [&](CLayerTileElement& t) { t.m_index = Arg_GetInt32(args, 1); });
}

void F_LayerTileXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "\"layer_tile_xscale\"", TileArgument,
           [&](CLayerTileElement& t) { t.m_xscale = Arg_GetFloat(args, 1); });
}

void F_LayerTileYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "\"layer_tile_yscale\"", TileArgument,
           [&](CLayerTileElement& t) { t.m_yscale = Arg_GetFloat(args, 1); });
}

// The colour goes through a double, truncated to 64 bits, keeping the low 32. Read as a float,
// 4294967295 (opaque white) would round up to 4294967296 and store 0; keeping it is deliberate.
void F_LayerTileBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "\"layer_tile_blend\"", TileArgument, [&](CLayerTileElement& t) {
        // Cutting the fraction first keeps the range tests and the later integer conversion
        // working on the same whole number.
        const double v = std::trunc(Arg_GetReal(args, 1));
        int64_t wide = 0;
        // Converting a double outside the int64 range is undefined in C++, hence the clamps. The
        // constant rounds to 2^63 as a double, the first value that does not fit, so the test must
        // be >= and not >. Positive infinity is caught here too. NaN fails both range tests and
        // the last branch, leaving 0.
        if (v >= 9223372036854775807.0)
            wide = INT64_MAX;
        else if (v <= -9223372036854775808.0)
            wide = INT64_MIN;
        else if (!std::isnan(v))
            wide = static_cast<int64_t>(v);
        // Dropping the upper half gives 4294967295 as 0xFFFFFFFF, -1 as the same bits, and
        // 4294967296 as 0. Positive numbers past the int64 limit end as 0xFFFFFFFF and those below
        // the lower limit as 0.
        t.m_blend = static_cast<uint32_t>(static_cast<uint64_t>(wide));
    });
}

void F_LayerTileAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "\"layer_tile_alpha\"", TileArgument,
           [&](CLayerTileElement& t) { t.m_alpha = Arg_GetFloat(args, 1); });
}

void F_LayerTileX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "\"layer_tile_x\"", TileArgument,
           [&](CLayerTileElement& t) { t.m_x = Arg_GetFloat(args, 1); });
}

void F_LayerTileY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 2, "\"layer_tile_y\"", TileArgument,
           [&](CLayerTileElement& t) { t.m_y = Arg_GetFloat(args, 1); });
}

// Any number other than zero shows the tile, including 0.5 and negative ones; both 0 and -0 hide
// it. The value is compared as a float and does not go through Arg_GetBool, which
// layer_background_visible uses.
void F_LayerTileVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // NaN is not equal to 0, so it shows the tile.
    Setter(result, argc, args, 2, "\"layer_tile_visible\"", TileArgument,
           [&](CLayerTileElement& t) { t.m_visible = !(Arg_GetFloat(args, 1) == 0.0f); });
}

// Replaces all four region values together, so a script that wants to change one must pass the
// other three again. Negative or oversized values are stored as given.
void F_LayerTileRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Setter(result, argc, args, 5, "layer_tile_region", TileArgument, [&](CLayerTileElement& t) {
        t.m_xo = Arg_GetInt32(args, 1);
        t.m_yo = Arg_GetInt32(args, 2);
        t.m_w = Arg_GetInt32(args, 3);
        t.m_h = Arg_GetInt32(args, 4);
    });
}

void F_LayerTileGetSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "\"layer_tile_get_sprite\"", -1, TileArgument,
           [](const CLayerTileElement& t) { return static_cast<double>(t.m_index); });
}

void F_LayerTileGetXScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "\"layer_tile_get_xscale\"", 1, TileArgument,
           [](const CLayerTileElement& t) { return static_cast<double>(t.m_xscale); });
}

// Like the x scale, a missing tile answers 1 and a wrong count answers -1, which is also a
// possible stored scale for a mirrored tile.
void F_LayerTileGetYScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "\"layer_tile_get_yscale\"", 1, TileArgument,
           [](const CLayerTileElement& t) { return static_cast<double>(t.m_yscale); });
}

void F_LayerTileGetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "\"layer_tile_get_blend\"", 0, TileArgument,
           [](const CLayerTileElement& t) { return static_cast<double>(t.m_blend); });
}

void F_LayerTileGetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "\"layer_tile_get_alpha\"", 0, TileArgument,
           [](const CLayerTileElement& t) { return static_cast<double>(t.m_alpha); });
}

void F_LayerTileGetX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "\"layer_tile_get_x\"", 0, TileArgument,
           [](const CLayerTileElement& t) { return static_cast<double>(t.m_x); });
}

void F_LayerTileGetY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "\"layer_tile_get_y\"", 0, TileArgument,
           [](const CLayerTileElement& t) { return static_cast<double>(t.m_y); });
}

// A missing tile reads as hidden, the opposite of layer_background_get_visible, which answers 1
// for a missing background.
void F_LayerTileGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Getter(result, argc, args, "\"layer_tile_get_visible\"", 0, TileArgument,
           [](const CLayerTileElement& t) { return t.m_visible ? 1.0 : 0.0; });
}

// Does not use Getter, since that can return just a number. Success gives an array and failure the
// plain number -1, so scripts have to check which one they got before indexing.
void F_LayerTileGetRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    if (!CountIs(argc, 1, "layer_tile_get_region")) return;
    if (const CLayerTileElement* t = TileArgument(args)) {
        // The order is left, top, width, height. The values are copied out of the tile, so
        // changing the returned array does not move the region; layer_tile_region does that.
        const int32_t region[4] = {t->m_xo, t->m_yo, t->m_w, t->m_h};
        // The helper is named for ids but serves for any int32 list. The count passed must match
        // the length of the local array.
        IdArrayResult(result, region, 4);
    }
}
