// What the layer effects of gfx ask of rooms, layers, sprites, cameras and JSON.
#include <json-c/json.h>

#include "core/gc_collector.h"
#include "core/gc_roots.h"
#include "data/json.h"
#include "draw/primitives.h"
#include "draw/sprite.h"
#include "gfx/effects_manager.h"
#include "room/camera.h"
#include "room/camera_manager.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_install.h"
#include "room/room_list.h"
#include "room/view_camera.h"
#include "run/instance.h"
#include "run/object.h"

namespace {

// The effect value and the two enabled flags are handed out as pointers into the layer, so they
// hold only while the layer lives; visibility is a copy taken at the call.
bool LayerFacts(CLayer* layer, EffectLayerFacts* facts) {
    if (!layer) return false;
    facts->name = layer->m_pName;
    facts->visible = layer->m_visible;
    facts->effect = &layer->m_effect;
    facts->enabledRequested = &layer->m_effectEnabled;
    facts->enabledInForce = &layer->m_effectActive;
    return true;
}

// False for a layer without an effect description from the game data. Parameters are appended to
// the list without emptying it first, so the setup should come in fresh.
bool LayerSetup(CLayer* layer, EffectSetup* setup) {
    const CLayerEffectInfo* info = layer ? layer->m_pInitialEffectInfo : nullptr;
    if (!info) return false;
    setup->effectName = info->effectType;
    setup->singleLayerOnly = info->affectsSingleLayerOnly;
    for (int32_t i = 0; i < info->paramCount; ++i) {
        const CLayerEffectParam& p = info->params[i];
        setup->parameters.push_back(EffectSetupParameter{p.name, p.kind, p.count, p.values});
    }
    return true;
}

// The room lists layer ids, not pointers, so each call looks the layer up again and the result can
// be null even for an index in range.
CLayer* EffectLayerAt(CRoom* room, int32_t index) {
    if (!room || index < 0 || index >= room->m_effectLayerIds.count) return nullptr;
    return CLayerManager::GetLayerFromID(room, room->m_effectLayerIds.ids[index]);
}

// The effects are reset before the id list is emptied, because the list is what leads to the
// layers.
void ClearEffects(CRoom* room) {
    if (!room) return;
    for (int32_t i = 0; i < room->m_effectLayerIds.count; ++i)
        if (CLayer* layer = EffectLayerAt(room, i)) layer->SetEffect(RValue_Undefined());
    room->ClearEffectLayers();
}

CInstance* NewConstructorInstance() {
    auto* instance = new CInstance(0, 0, 0, Object_InternalIndex(), false);
    // Registered as a global object so that the collector keeps it until FreeConstructorInstance
    // takes it out again.
    GC_AddGlobalObject(instance);
    return instance;
}

void FreeConstructorInstance(CInstance* instance) {
    GC_RemoveGlobalObject(instance);
    // With the collector on, the instance is left for it to reclaim. With it off, the instance is
    // released here, after leaving the remembered sets so that they hold no pointer to it.
    if (!GC_State().enabled) {
        GC_RemoveFromRememberedSets(instance);
        instance->Release(true);
    }
}

// The size is the sprite's, not the frame entry's; on null neither output is written.
const TPageEntry* SpriteBitmapFrame(int32_t index, int32_t* width, int32_t* height) {
    const CSprite* sprite = Sprite_Data(index);
    if (!sprite || sprite->m_type != kSpriteBitmap || sprite->m_frames.empty()) return nullptr;
    *width = sprite->m_width;
    *height = sprite->m_height;
    return sprite->m_frames[0];
}

bool ActiveCameraView(float* x, float* y) {
    const CCamera* camera = CCameraManager::GetActiveCamera();
    if (!camera) return false;
    *x = camera->GetViewX();
    *y = camera->GetViewY();
    return true;
}

// Sets the camera up with the view values it already has, then applies it and makes it active
// again by its id.
void ReapplyActiveCamera() {
    CCamera* camera = CCameraManager::GetActiveCamera();
    if (!camera) return;
    View_SetupCamera(camera, camera->GetViewX(), camera->GetViewY(), camera->GetViewWidth(),
                     camera->GetViewHeight(), camera->GetViewAngle());
    camera->Apply();
    CCameraManager::SetActiveCamera(camera->GetID());
}

bool DecodeJson(const char* text, RValue* out) {
    json_object* obj = Json_Parse(text, "EffectInfo", false, nullptr);
    if (!obj) {
        // A text that is the JSON null parses to a null tree too.
        json_tokener_error error = json_tokener_success;
        // Parsed again only to tell the two null results apart: the text null reports success and
        // is decoded as a null tree, while a broken text reports an error and gives false.
        json_object* again = json_tokener_parse_verbose(text, &error);
        json_object_put(again);
        if (error != json_tokener_success) return false;
    }
    Json_DecodeValue(out, obj);
    json_object_put(obj);
    return true;
}

}  // namespace

void Room_InstallEffectServices() {
    EffectServices& s = g_EffectServices;
    s.RoomCount = Room_Count;
    s.RoomAt = Room_Data;
    s.CurrentRoom = []() -> CRoom* { return Run_Room; };
    s.FirstLayer = [](CRoom* room) -> CLayer* { return room ? room->m_layerFirst : nullptr; };
    s.NextLayer = [](CLayer* layer) -> CLayer* { return layer ? layer->m_flink : nullptr; };
    s.LayerFacts = LayerFacts;
    s.LayerSetup = LayerSetup;
    // Room and layer must both be non-null. The layer holds the effect, and the room's list gets
    // the layer's id, through which EffectLayerAt and ClearEffects find it later.
    s.AttachEffect = [](CRoom* room, CLayer* layer, const RValue& fx) {
        layer->SetEffect(fx);
        room->AddEffectLayer(layer->m_id);
    };
    s.EffectLayerCount = [](CRoom* room) { return room ? room->m_effectLayerIds.count : 0; };
    s.EffectLayerAt = EffectLayerAt;
    s.ClearEffects = ClearEffects;
    s.NewConstructorInstance = NewConstructorInstance;
    s.FreeConstructorInstance = FreeConstructorInstance;
    s.SpriteFind = Sprite_Find;
    s.SpriteBitmapFrame = SpriteBitmapFrame;
    s.ActiveCameraView = ActiveCameraView;
    s.ReapplyActiveCamera = ReapplyActiveCamera;
    s.ClearAlpha = Draw_ClearAlpha;
    s.DecodeJson = DecodeJson;
}
