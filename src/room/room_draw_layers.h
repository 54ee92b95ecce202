// Layer drawing and the layered draw events: every visible layer from the deepest, bracketed by
// its effect hook, shader and begin and end scripts, with its elements drawn by kind; and the
// other draw events dispatched to instances through the same layers. Main thread only.
#pragma once

#include <cstdint>

#include "core/rvalue.h"
#include "gfx/graphics_view.h"

class CInstance;
class CLayer;
class CLayerBackgroundElement;
class CLayerInstanceElement;
class CLayerOldTilemapElement;
class CLayerSequenceElement;
class CLayerTileElement;
class CLayerTilemapElement;

// Every visible layer of the current room, then a batch flush.
void Room_DrawLayers(const ViewBounds& rect);
// Stores rect as the view bounds and performs (type, number) for the room's instances.
void Room_PerformDrawEvent(const ViewBounds& rect, int32_t type, int32_t number);
// The same without layer depths; with `clear` the window is cleared right before the first
// handler. True when it cleared.
bool Room_PerformPreDrawEvent(const ViewBounds& rect, int32_t type, int32_t number, bool clear);

// One begin or end script with event_type, event_number and event_object set to (type, number,
// layer id) and restored after.
void Layer_RunScript(int32_t layer_id, const RValue& script, int32_t type, int32_t number);
// The layer effect's method ("layer_begin", "layer_end") with the layer id.
void Layer_CallEffectHook(CLayer* layer, const char* method, int32_t type, int32_t number);
// shader_set / shader_reset; nothing for -1.
void Layer_SetShader(int32_t shader_id);
void Layer_ResetShader(int32_t shader_id);
// Visible, and neither deleted nor deactivated.
bool Room_InstanceDrawable(const CInstance* instance);
// Its Draw event with it as the current drawing instance, or else its sprite; nothing for an
// instance with neither.
void Room_DrawInstance(CInstance* instance);
// True when the instance was not drawn because it is deactivated.
bool Layer_DrawInstanceElement(CLayerInstanceElement* element);

// layer_force_draw_depth: every layer draws at the forced depth (limited to -16000..16000).
extern bool g_LayerForceDrawDepth;
extern float g_LayerForcedDepth;
void Layer_ForceDrawDepth(bool force, float depth);
