// Element-list surgery shared by the layer manager's files; nothing outside src/room uses it.
#pragma once

#include "room/layer.h"

namespace layer_detail {

// Unlinks the element from the layer's list (count decreased); the element keeps its layer.
void UnlinkElement(CLayer* layer, CLayerElementBase* element);
// Links it after `after` (at the front when null), count increased.
void InsertElementAfter(CLayer* layer, CLayerElementBase* element, CLayerElementBase* after);
// The instance bound to an instance element; null for other kinds.
CInstance* BoundInstance(const CLayerElementBase* element);
bool IsDeactivatedInstanceElement(const CLayerElementBase* element);
// Walking from the last element back, deactivated instance elements go to the end.
void MoveDeactivatedToEnd(CLayer* layer);
// Resets the element and gives it back to its kind's pool.
void ReturnElement(CLayerElementBase* element);

}  // namespace layer_detail
