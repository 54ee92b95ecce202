#include "run/builtin_vars_seams.h"

#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "run/instance.h"

int32_t EventDataMapId = -1;
float g_FpsReal = 60.0f;
int32_t View_CurrentIndex = 0;

namespace {

int32_t g_invalidations = 0;

void CountInvalidation() {
    ++g_invalidations;
}

int32_t NoApplicationSurface() {
    return static_cast<int32_t>(0xFEEEDEADu);
}

}  // namespace

void (*View_InvalidateBounds)() = CountInvalidation;
int32_t (*View_ApplicationSurface)() = NoApplicationSurface;

int32_t View_InvalidateBoundsCount() {
    return g_invalidations;
}

void Instance_MoveToLayer(CInstance* instance, int32_t layer_id) {
    CRoom* room = Run_Room;
    CLayer* target = room ? CLayerManager::GetLayerFromID(room, layer_id) : nullptr;
    auto* slot = room ? room->m_instanceElementMap.Find(instance->m_id) : nullptr;
    CLayerElementBase* element = slot ? slot->value : nullptr;
    if (element && target) {
        CLayerManager::MoveElement(room, element, target);
    } else if (element) {
        CLayerManager::RemoveElementFromLayer(room, element->m_layer, element, false);
    } else if (target) {
        CLayerInstanceElement* added = CLayerManager::NewInstanceElement();
        added->m_instanceID = instance->m_id;
        added->m_pInstance = instance;
        CLayerManager::AddElement(room, target, added, false);
        instance->m_instanceFlags |= kInstanceOnLayer;
    }
    instance->m_layerId = layer_id;
}
