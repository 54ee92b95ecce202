/*
 * Draws the current room's layers and passes the other draw events to instances through those same
 * layers, walking the layer list backwards from m_layerLast. Room_DrawLayers handles the main pass
 * element by element. Room_PerformDrawEvent and Room_PerformPreDrawEvent each fill a DispatchState
 * and share Dispatch, which picks a plain instance walk for a room without layers, a shortcut for
 * a lone instance, or the full layer walk. Layers are bracketed by BeginLayer and EndLayer on both
 * routes. Event code may unlink what is being walked or change the room, so the walks read the
 * next link before running it and compare Run_Room afterwards.
 */
#include "room/room_draw_layers.h"

#include <algorithm>
#include <cmath>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/function_object.h"
#include "core/game_header.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "draw/particle.h"
#include "draw/primitives.h"
#include "draw/sprite.h"
#include "gfx/effects_manager.h"
#include "gfx/graphics_core.h"
#include "gfx/vertex_batch.h"
#include "room/camera_manager.h"
#include "room/hooks.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_draw_sequence.h"
#include "room/tilemap_draw.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"

bool g_LayerForceDrawDepth = false;
float g_LayerForcedDepth = 0.0f;

// The limit is applied here, once, because SetLayerDepth copies the stored value as it is: 20000
// is kept as 16000. NaN needs its own test, since every comparison with it is false and std::clamp
// would hand it back unchanged.
void Layer_ForceDrawDepth(bool force, float depth) {
    g_LayerForceDrawDepth = force;
    g_LayerForcedDepth = std::isnan(depth) ? 0.0f : std::clamp(depth, -16000.0f, 16000.0f);
}

namespace {

constexpr int32_t kEventTypeDraw = 8;

// The event globals a layer's hooks and scripts see, restored when the scope ends.
class LayerEventScope {
public:
    // The whole state is copied, but only three fields are set here and put back by the
    // destructor; a change to another field of the event state outlives the scope. Being a
    // destructor, the restore also happens when an error unwinds the script. For layer 12 in the
    // Draw event, the script sees 12 as the object index, 8 as the type and 0 as the subtype.
    LayerEventScope(int32_t layer_id, int32_t type, int32_t number) : m_saved(CurrentEvent()) {
        CurrentEventState& event = CurrentEvent();
        event.objectIndex = layer_id;
        event.type = type;
        event.subtype = number;
    }
    ~LayerEventScope() {
        CurrentEventState& event = CurrentEvent();
        event.objectIndex = m_saved.objectIndex;
        event.type = m_saved.type;
        event.subtype = m_saved.subtype;
    }
    LayerEventScope(const LayerEventScope&) = delete;
    LayerEventScope& operator=(const LayerEventScope&) = delete;

private:
    CurrentEventState m_saved;
};

// The layer-script instance sits on the layer only while its script runs.
struct OnLayerScope {
    OnLayerScope(CInstance* instance, int32_t layer_id) : self(instance) {
        self->m_instanceFlags |= kInstanceOnLayer;
        self->m_layerId = layer_id;
    }
    // Writes the fixed off-layer state instead of saved values, so the instance has to be off any
    // layer when the scope opens.
    ~OnLayerScope() {
        self->m_instanceFlags &= ~kInstanceOnLayer;
        self->m_layerId = -1;
    }
    OnLayerScope(const OnLayerScope&) = delete;
    OnLayerScope& operator=(const OnLayerScope&) = delete;
    CInstance* self;
};

// These three kinds all mean that no script is set; any other value is treated by Layer_RunScript
// as a method or a script index.
bool IsNoScript(const RValue& value) {
    const uint32_t kind = value.Kind();
    return kind == kValueUndefined || kind == kValueNull || kind == kValueUnset;
}

bool IsMethodValue(const RValue& value) {
    return value.Kind() == kValueStruct && value.obj && value.obj->m_kind == kObjectMethod;
}

// A built-in by name, looked up again until it exists (the shader built-ins register late).
void CallBuiltin(const char* name, int32_t* cached_id, int argc, RValue* args) {
    // An id at or above kFirstScriptId belongs to a script and not to a built-in, so it counts as
    // not found. Resetting the cache to -1 makes the next call search again, while a found id is
    // reused without a lookup by name.
    if (*cached_id < 0 && (!Builtin_FindId(name, cached_id) || *cached_id >= kFirstScriptId)) {
        *cached_id = -1;
        return;
    }
    BuiltinHandler handler = nullptr;
    if (!Builtin_GetById(*cached_id, nullptr, &handler, nullptr) || !handler) return;
    RValue result = RValue_Undefined();
    handler(result, nullptr, nullptr, argc, args);
    RValue_Free(&result);
}

// The forced depth is written straight to the global, already limited by Layer_ForceDrawDepth; a
// layer's own depth goes through Graphics_SetDepth.
void SetLayerDepth(const CLayer* layer) {
    if (g_LayerForceDrawDepth)
        g_GraphicsDepth = g_LayerForcedDepth;
    else
        Graphics_SetDepth(static_cast<float>(layer->m_depth));
}

// The shader is set after the effect hook and before the begin script, so the script and
// everything drawn on the layer run under it. EndLayer undoes this in reverse: end script, shader
// reset, effect hook. Keep the two in step, and call them in pairs on the same layer.
void BeginLayer(CLayer* layer, int32_t type, int32_t number) {
    Layer_CallEffectHook(layer, "layer_begin", type, number);
    Layer_SetShader(layer->m_shaderID);
    Layer_RunScript(layer->m_id, layer->m_beginScript, type, number);
}

void EndLayer(CLayer* layer, int32_t type, int32_t number) {
    Layer_RunScript(layer->m_id, layer->m_endScript, type, number);
    Layer_ResetShader(layer->m_shaderID);
    Layer_CallEffectHook(layer, "layer_end", type, number);
}

// Either bit alone is enough to keep an instance out of drawing and events, even when its visible
// flag is set.
constexpr uint32_t kNotLive = kInstanceDeleted | kInstanceFlagDeactivated;

bool IsLive(const CInstance* instance) {
    return (instance->m_instanceFlags & kInstanceVisible) && !(instance->m_instanceFlags & kNotLive);
}

bool Handles(const CInstance* instance, int32_t type, int32_t number) {
    return instance->m_object && instance->m_object->FindEvent(type, number);
}

// What one handler is about to run: the Pre-Draw form clears the window first, once.
struct DispatchState {
    bool setDepth = true;
    bool clear = false;
    bool cleared = false;

    // Called right before each handler, but acts only on the first call and only when a clear was
    // asked for. With three Pre-Draw handlers the window is cleared once, before the first; with
    // none it is left alone and cleared stays false, which Room_PerformPreDrawEvent reports to its
    // caller.
    void BeforeHandler() {
        if (!clear || cleared) return;
        Draw_Clear(Options_WindowColour());
        cleared = true;
    }
};

// A room without layers: its active list from the tail (largest depth) to the head.
void DispatchByDepth(CRoom* room, int32_t type, int32_t number, DispatchState* state) {
    for (CInstance* instance = room->m_active.last; instance;) {
        // Read before the event runs, because the handler may take this instance out of the list.
        CInstance* previous = instance->m_roomPrevious;
        if (IsLive(instance) && Handles(instance, type, number)) {
            state->BeforeHandler();
            Perform_Event(instance, instance, type, number);
            if (Run_Room != room) return;
        }
        instance = previous;
    }
}

// The walk over every visible layer from the largest depth.
void DispatchByLayer(CRoom* room, int32_t type, int32_t number, DispatchState* state) {
    for (CLayer* layer = room->m_layerLast; layer;) {
        CLayer* next = layer->m_blink;
        if (layer->m_visible) {
            BeginLayer(layer, type, number);
            if (state->setDepth) SetLayerDepth(layer);
            // The loop ends at the first element of another kind, so it covers just the run of
            // instance elements at the head of the list.
            for (CLayerElementBase* element = layer->m_elements.first;
                 element && element->m_type == eLayerElementType_Instance;) {
                CLayerElementBase* following = element->m_flink;
                CInstance* instance = static_cast<CLayerInstanceElement*>(element)->m_pInstance;
                if (instance) {
                    // Ends this layer's element walk, not the layer: EndLayer below still runs and
                    // balances BeginLayer.
                    if (instance->IsDeactivated()) break;
                    if (IsLive(instance) && Handles(instance, type, number)) {
                        state->BeforeHandler();
                        Perform_Event(instance, instance, type, number);
                    }
                }
                element = following;
            }
            EndLayer(layer, type, number);
        }
        // After a room change the saved next layer belongs to the old room, so it must not be
        // followed.
        if (Run_Room != room) return;
        layer = next;
    }
}

enum class Shortcut { kDone, kGeneral };

// While no layer script was ever set, an event few objects handle need not visit every layer.
Shortcut DispatchShortcut(CRoom* room, int32_t type, int32_t number, DispatchState* state) {
    // kDone means the event is fully dealt with, which includes finding nobody to run it; kGeneral
    // asks the caller for the full walk. With no handling object at all, the layers' effect hooks
    // and shaders are skipped for this event too.
    const ObjectEventList* list = Object_EventList(type, number);
    const int32_t count = list ? list->count : 0;
    if (count <= 0) return Shortcut::kDone;
    // With several handling objects, one that has an undeleted first instance is enough to need
    // the full walk; if none has, there is nothing to run.
    if (count > 1) {
        for (int32_t i = 0; i < count; ++i) {
            const CObject* object = Object_Data(list->objects[i]);
            auto* first = object ? object->m_instances.First() : nullptr;
            if (first && first->item && !(first->item->m_instanceFlags & kInstanceDeleted))
                return Shortcut::kGeneral;
        }
        return Shortcut::kDone;
    }
    const CObject* object = Object_Data(list->objects[0]);
    auto* first = object ? object->m_instances.First() : nullptr;
    if (!first || !first->item || (first->item->m_instanceFlags & kInstanceDeleted)) return Shortcut::kDone;
    // A second instance may sit on another layer, so one layer visit would not do. Each kGeneral
    // is returned before BeginLayer, so the full walk that follows never repeats a hook or an
    // event.
    if (first->next) return Shortcut::kGeneral;
    CInstance* instance = first->item;
    CLayer* layer = CLayerManager::GetLayerFromID(room, instance->m_layerId);
    // A lone instance on a hidden layer, or on none, gets no event, just as the full walk would
    // not reach it.
    if (!layer || !layer->m_visible) return Shortcut::kDone;
    BeginLayer(layer, type, number);
    if (IsLive(instance) && Handles(instance, type, number)) {
        if (state->setDepth) SetLayerDepth(layer);
        state->BeforeHandler();
        Perform_Event(instance, instance, type, number);
    }
    // The event may have destroyed the room's layers with the room.
    if (Run_Room == room) EndLayer(layer, type, number);
    return Shortcut::kDone;
}

void Dispatch(const ViewBounds& rect, int32_t type, int32_t number, DispatchState* state) {
    // Stored before the room is tested, so the view bounds change even when there is no room to
    // dispatch to.
    g_ViewAreaBounds = rect;
    Graphics_InvalidateViewBounds();
    CRoom* room = Run_Room;
    if (!room) return;
    if (!room->m_layerFirst) {
        DispatchByDepth(room, type, number, state);
        return;
    }
    // Once a script instance exists, the shortcut is not tried: begin and end scripts have to run
    // on every visible layer, including those without a handling instance.
    if (!Layer_ScriptInstance() && DispatchShortcut(room, type, number, state) == Shortcut::kDone) return;
    DispatchByLayer(room, type, number, state);
}

// Built-in ids kept by CallBuiltin between calls; -1 means not found yet.
int32_t g_shaderSetId = -1, g_shaderResetId = -1;

}  // namespace

void Layer_RunScript(int32_t layer_id, const RValue& script, int32_t type, int32_t number) {
    if (IsNoScript(script)) return;
    // Opened before the kinds are told apart, so methods and script indices see the same event
    // values.
    LayerEventScope scope(layer_id, type, number);
    RValue result = RValue_Unset();
    // A method value is called through the camera manager's script instance, and the layer reaches
    // it only through the event globals. A script index runs with the layer-script instance as
    // both self and other, placed on the layer for the call.
    if (IsMethodValue(script)) {
        RValue callee = script;
        JS_CallValue(CCameraManager::ScriptInstance(), &result, &callee, 0, nullptr);
    } else {
        const int32_t index = Arg_GetInt32(&script, 0);
        if (index == -1) return;
        OnLayerScope on_layer(Layer_GetOrCreateScriptInstance(), layer_id);
        Script_Perform(index, on_layer.self, on_layer.self, 0, &result, nullptr);
    }
    RValue_Free(&result);
}

void Layer_CallEffectHook(CLayer* layer, const char* method, int32_t type, int32_t number) {
    if (!layer->m_effectActive) return;
    HbObjectBase* host = EffectInstance_GetHost(&layer->m_effect);
    if (!host) return;
    LayerEventScope scope(layer->m_id, type, number);
    // Built by hand so that the layer id arrives as a 32-bit integer; RValue_Real, used for the
    // shader id, would make it a real.
    RValue argument = RValue_Undefined();
    argument.kind = kValueInt32;
    argument.v32 = layer->m_id;
    Effect_CallMethod(host, method, 1, &argument);
}

void Layer_SetShader(int32_t shader_id) {
    if (shader_id == -1) return;
    RValue argument = RValue_Real(shader_id);
    CallBuiltin("shader_set", &g_shaderSetId, 1, &argument);
}

void Layer_ResetShader(int32_t shader_id) {
    if (shader_id == -1) return;
    CallBuiltin("shader_reset", &g_shaderResetId, 0, nullptr);
}

bool Room_InstanceDrawable(const CInstance* instance) {
    return IsLive(instance);
}

void Room_DrawInstance(CInstance* instance) {
    if (!instance->m_object) return;
    // Having a Draw event replaces the default drawing altogether: an instance whose event draws
    // nothing shows nothing, even with a valid sprite.
    if (instance->m_object->FindEvent(kEventTypeDraw, kDrawEventDraw)) {
        // Cleared again when an error unwinds the Draw event.
        struct Current {
            explicit Current(CInstance* i) { g_SkeletonCurrentInstance = i; }
            ~Current() { g_SkeletonCurrentInstance = nullptr; }
        } current(instance);
        Perform_Event(instance, instance, kEventTypeDraw, kDrawEventDraw);
        return;
    }
    CSprite* sprite = Sprite_Exists(instance->m_spriteIndex) ? Sprite_Data(instance->m_spriteIndex) : nullptr;
    if (!sprite) return;
    if (instance->m_instanceFlags & kInstanceSimpleTransform)
        sprite->DrawInstanceSimple(Instance_SpritePose(instance, sprite));
    else
        sprite->DrawInstance(Instance_SpritePose(instance, sprite));
}

bool Layer_DrawInstanceElement(CLayerInstanceElement* element) {
    CInstance* instance = element->m_pInstance;
    if (!instance) return false;
    // Hidden, deleted and sequence-created instances are skipped here as well; the result tells
    // the caller whether deactivation applies, so a merely hidden instance gives false.
    if (!IsLive(instance) || (instance->m_instanceFlags & kInstanceSequenceCreated))
        return instance->IsDeactivated();
    Room_DrawInstance(instance);
    return false;
}

void Room_DrawLayers(const ViewBounds& rect) {
    CRoom* room = Run_Room;
    if (!room) return;
    for (CLayer* layer = room->m_layerLast; layer;) {
        CLayer* next = layer->m_blink;
        if (layer->m_visible) {
            // Set before BeginLayer, whereas the event dispatch sets it after, so here the effect
            // hook and begin script already run at the depth chosen for this layer.
            SetLayerDepth(layer);
            BeginLayer(layer, kEventTypeDraw, kDrawEventDraw);
            for (CLayerElementBase* element = layer->m_elements.first; element;) {
                CLayerElementBase* following = element->m_flink;
                switch (element->m_type) {
                    case eLayerElementType_Background:
                        Layer_DrawBackgroundElement(rect, layer,
                                                    static_cast<CLayerBackgroundElement*>(element));
                        break;
                    case eLayerElementType_Instance: {
                        auto* e = static_cast<CLayerInstanceElement*>(element);
                        // Deactivated instances sit at the tail: nothing after them is drawn.
                        if (e->m_pInstance && e->m_pInstance->IsDeactivated())
                            following = nullptr;
                        else
                            Layer_DrawInstanceElement(e);
                        break;
                    }
                    case eLayerElementType_OldTilemap:
                        Layer_DrawOldTilemapElement(rect, layer,
                                                    static_cast<CLayerOldTilemapElement*>(element));
                        break;
                    case eLayerElementType_Sprite: {
                        auto* e = static_cast<CLayerSpriteElement*>(element);
                        // A missing sprite is skipped. The frame is rounded down, so an image
                        // index of 2.7 draws frame 2, and the layer offset is added to the
                        // position: x 100 with offset -16 draws at 84.
                        if (Sprite_Exists(e->m_spriteIndex))
                            Sprite_Data(e->m_spriteIndex)
                                ->Draw(e->m_imageBlend, std::floor(e->m_imageIndex),
                                       e->m_x + layer->m_xoffset, e->m_y + layer->m_yoffset, e->m_imageScaleX,
                                       e->m_imageScaleY, e->m_imageAngle, e->m_imageAlpha);
                        break;
                    }
                    case eLayerElementType_Tilemap:
                        Tilemap_Draw(rect, layer, static_cast<CLayerTilemapElement*>(element), 0, 0, 0);
                        break;
                    case eLayerElementType_ParticleSystem:
                        ParticleSystem_Draw(static_cast<CLayerParticleElement*>(element)->m_systemID);
                        break;
                    case eLayerElementType_Tile:
                        Layer_DrawTileElement(rect, layer, static_cast<CLayerTileElement*>(element));
                        break;
                    case eLayerElementType_Sequence:
                        Layer_DrawSequenceElement(rect, layer, static_cast<CLayerSequenceElement*>(element));
                        break;
                    default:
                        break;
                }
                element = following;
            }
            EndLayer(layer, kEventTypeDraw, kDrawEventDraw);
        }
        // A Draw event that changed room leaves no layers of this room to walk.
        if (Run_Room != room) return;
        layer = next;
    }
    Graphics_FlushBatch();
}

void Room_PerformDrawEvent(const ViewBounds& rect, int32_t type, int32_t number) {
    // The defaults apply: layer depths are set and nothing is cleared.
    DispatchState state;
    Dispatch(rect, type, number, &state);
}

bool Room_PerformPreDrawEvent(const ViewBounds& rect, int32_t type, int32_t number, bool clear) {
    DispatchState state;
    // Leaves the current depth as it is when a layer begins, instead of moving it to the layer's
    // own or the forced depth.
    state.setDepth = false;
    state.clear = clear;
    Dispatch(rect, type, number, &state);
    return state.cleared;
}
