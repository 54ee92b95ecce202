// Instances on layers: each instance of a layer-mode room sits on one layer through its instance
// element, found by instance id in the room's instance element map.
#include <cmath>

#include "core/console.h"
#include "core/path_text.h"
#include "room/layer_detail.h"
#include "room/layer_manager.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "run/instance.h"

using namespace layer_detail;

namespace {

// This flag guards both directions: the add functions do nothing when it is set, the remove
// functions when it is clear. It must therefore change together with m_layerId.
bool OnLayer(const CInstance* instance) {
    return (instance->m_instanceFlags & kInstanceOnLayer) != 0;
}

// Null if the id has no element. The cast relies on this map holding nothing but instance
// elements.
CLayerInstanceElement* InstanceElement(CRoom* room, int32_t instance_id) {
    auto* slot = room->m_instanceElementMap.Find(instance_id);
    return slot ? static_cast<CLayerInstanceElement*>(slot->value) : nullptr;
}

// Out of both maps and the cache, unlinked, reset and back in its pool.
void DropElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element) {
    // Both ids are read from the element, so the maps must be cleared before ReturnElement resets
    // it. A cache entry left behind would hand out a recycled record.
    room->m_elementMap.Remove(element->m_id);
    room->m_instanceElementMap.Remove(element->m_instanceID);
    if (room->m_elementCache == element) room->m_elementCache = nullptr;
    UnlinkElement(layer, element);
    ReturnElement(element);
}

}  // namespace

// Picks the layer in three steps: the one the instance already names, then one found for its
// depth, then a new dynamic layer. A stored id that no longer resolves falls through to the depth.
void CLayerManager::AddInstance(CRoom* room, CInstance* instance) {
    if (!room || !instance || !GameDataV2 || OnLayer(instance)) return;
    if (instance->m_layerId != -1) {
        if (CLayer* layer = GetLayerFromID(room, instance->m_layerId)) {
            AddInstanceToLayer(room, layer, instance);
            return;
        }
    }
    const int32_t depth = TruncateToInt32(instance->m_depth);
    CLayer* layer = FindLayerWithDepth(room, depth, true);
    if (!layer) layer = AddDynamicLayer(room, depth);
    AddInstanceToLayer(room, layer, instance);
}

// An element that exists but has no instance, such as one recorded by id before the room ran, is
// bound where it is linked; otherwise a new one is made.
void CLayerManager::AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance) {
    if (!room || !layer || !instance || OnLayer(instance)) return;
    CLayerInstanceElement* element = InstanceElement(room, instance->m_id);
    const bool reused = element != nullptr;
    if (element && element->m_pInstance) {
        DebugConsole().Output("Attempting to add instance %d multiple times to a layer\n", instance->m_id);
        return;
    }
    if (!element) {
        element = NewInstanceElement();
        element->m_id = NextElementID();
        element->m_instanceID = instance->m_id;
    }
    // These fields are set before the element is placed because InstanceActivationChanged returns
    // early without the flag and finds the layer through m_layerId.
    element->m_pInstance = instance;
    instance->m_layerId = layer->m_id;
    instance->m_instanceFlags |= kInstanceOnLayer;
    // The instance takes over the layer's whole-number depth, so any fraction it had is lost.
    instance->m_depth = static_cast<float>(layer->m_depth);
    // Marks the element as bound, so InstantiateElement will pass over it.
    element->m_bRuntimeDataInitialised = true;
    if (!reused) {
        LinkElement(room, layer, element, (instance->m_instanceFlags & kInstanceInDeactivatedList) != 0);
    } else if (instance->m_instanceFlags & kInstanceInDeactivatedList) {
        InstanceActivationChanged(room, instance);
    }
}

void CLayerManager::RemoveInstance(CRoom* room, CInstance* instance) {
    if (!instance || !OnLayer(instance)) return;
    if (CLayer* layer = GetLayerFromID(room, instance->m_layerId)) {
        RemoveInstanceFromLayer(room, layer, instance);
        return;
    }
    // The layer is already gone, so only the instance's own record of it is cleared; a later
    // AddInstance then chooses by depth.
    instance->m_instanceFlags &= ~kInstanceOnLayer;
    instance->m_layerId = -1;
}

void CLayerManager::RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance) {
    if (!room || !layer || !instance || !OnLayer(instance)) return;
    CLayerInstanceElement* element = InstanceElement(room, instance->m_id);
    if (!element || !element->m_layer) return;
    // On a mismatch nothing is changed, and the instance keeps its flag and layer id.
    if (element->m_layer != layer) {
        DebugConsole().Output("Layer system integrity compromised, instance %d not on layer %d\n",
                              instance->m_id, layer->m_id);
        return;
    }
    DropElement(room, layer, element);
    instance->m_instanceFlags &= ~kInstanceOnLayer;
    instance->m_layerId = -1;
    // The count is tested after the element has left. The caller must not use the layer pointer
    // afterwards unless it held the layer, as KeepLayer does.
    if (layer->m_dynamic && layer->m_elements.count == 0) RemoveLayer(room, layer->m_id);
}

// Works from the id alone and touches no CInstance, which suits a room whose instances are not
// live.
void CLayerManager::RemoveInstanceElement(CRoom* room, CLayer* layer, int32_t instance_id) {
    if (!room || !layer || instance_id == -1) return;
    CLayerInstanceElement* element = InstanceElement(room, instance_id);
    if (!element || !element->m_layer) return;
    if (element->m_layer != layer) {
        DebugConsole().Output("Layer system integrity compromised, instance %d not on layer %d\n",
                              instance_id, layer->m_id);
        return;
    }
    DropElement(room, layer, element);
    if (layer->m_dynamic && layer->m_elements.count == 0) RemoveLayer(room, layer->m_id);
}

void CLayerManager::InstanceActivationChanged(CRoom* room, CInstance* instance) {
    if (!GameDataV2 || !room || !instance || !OnLayer(instance)) return;
    CLayer* layer = GetLayerFromID(room, instance->m_layerId);
    CLayerInstanceElement* element = layer ? InstanceElement(room, instance->m_id) : nullptr;
    if (!element || !element->m_layer) return;
    // Unlinking and relinking leaves the count as it was.
    CLayer* holder = element->m_layer;
    UnlinkElement(holder, element);
    // The last element is read after the unlink, so the element can't become its own predecessor.
    // Active instances are put in with no predecessor and deactivated ones behind the last, which
    // keeps the deactivated run at the end.
    InsertElementAfter(holder, element, instance->IsDeactivated() ? holder->m_elements.last : nullptr);
}

void CLayerManager::InstanceDepthChanged(CRoom* room, CInstance* instance) {
    if (!room || !instance || !OnLayer(instance)) return;
    CLayer* layer = GetLayerFromID(room, instance->m_layerId);
    const int32_t depth = TruncateToInt32(instance->m_depth);
    // Whole depths are compared: an instance at 100.6 on a layer at 100 stays put.
    if (!layer || layer->m_depth == depth) return;
    // A dynamic layer holding one element follows a small move instead of being replaced. From a
    // layer at 100, a change to 110.5 moves the layer to 110, but a change to 125 is 20 or more
    // away and the instance is placed anew.
    if (std::fabs(static_cast<double>(instance->m_depth) - layer->m_depth) < 20.0 && layer->m_dynamic &&
        layer->m_elements.count == 1) {
        if (layer->m_elements.first == InstanceElement(room, instance->m_id))
            SetLayerDepth(room, layer, depth, true);
        return;
    }
    RemoveInstanceFromLayer(room, layer, instance);
    // AddInstance tries a stored layer id before the depth, so the id must be -1 for the new depth
    // to decide.
    instance->m_layerId = -1;
    AddInstance(room, instance);
}

// Asks the element and not the instance, so it also answers for ids that are not bound yet.
int32_t CLayerManager::GetInstanceLayerID(CRoom* room, int32_t instance_id) {
    if (!room) return -1;
    CLayerInstanceElement* element = InstanceElement(room, instance_id);
    return element && element->m_layer ? element->m_layer->m_id : -1;
}
