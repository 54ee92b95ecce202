/*
 * Puts particle systems into the running room's layers as elements and answers layer questions
 * about them. Both add functions end in Place, which wraps the system id in a pooled record and
 * returns the new element id, or -1 on failure. Adding, element lookup and removal work on
 * Run_Room, while the two target lookups ask the layer manager for its target room, which can be
 * another one.
 */
#include "room/particle_elements.h"

#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/layer_pool.h"
#include "room/room.h"

namespace {

// A record from the pool holding the system, or back to the pool when nothing takes it.
int32_t Place(int32_t system_id, CLayer* layer, int32_t depth) {
    CLayerParticleElement* element = CLayerManager::NewParticleSystemElement();
    element->m_systemID = system_id;
    // The depth counts only when the layer is null; a given layer decides the place by itself.
    const int32_t id = layer ? CLayerManager::AddElement(Run_Room, layer, element, true)
                             : CLayerManager::AddElementAtDepth(Run_Room, depth, element, true, true);
    if (id == -1) g_ParticleElementPool.Return(element);
    return id;
}

}  // namespace

int32_t ParticleElement_AddAtDepth(int32_t system_id, int32_t depth) {
    if (!Run_Room) return -1;
    return Place(system_id, nullptr, depth);
}

int32_t ParticleElement_AddToLayer(int32_t system_id, int32_t layer_id) {
    CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, layer_id);
    if (!layer) return -1;
    return Place(system_id, layer, 0);
}

ParticleLayerPlace ParticleElement_FindTargetLayer(int32_t layer_id) {
    CRoom* target = CLayerManager::GetTargetRoom();
    if (!CLayerManager::GetLayerFromID(target, layer_id)) return kParticleLayerMissing;
    return target == Run_Room ? kParticleLayerInCurrentRoom : kParticleLayerInOtherRoom;
}

int32_t ParticleElement_FindTargetLayerByName(const char* name) {
    CLayer* layer = CLayerManager::GetLayerFromName(CLayerManager::GetTargetRoom(), name);
    return layer ? layer->m_id : -1;
}

bool ParticleElement_GetLayer(int32_t element_id, ParticleElementLayer* out) {
    CLayer* layer = nullptr;
    // On false nothing has been written to out, so the caller's old values are still there.
    if (!CLayerManager::GetElementFromID(Run_Room, element_id, &layer) || !layer) return false;
    out->layerId = layer->m_id;
    out->depth = layer->m_depth;
    out->dynamic = layer->m_dynamic;
    out->name = layer->m_pName;
    return true;
}

void ParticleElement_Remove(int32_t element_id) {
    CLayerManager::RemoveElement(Run_Room, element_id, true, false);
}

int32_t ParticleElement_FindOrAddNamedLayer(const char* name, int32_t depth) {
    if (!Run_Room || !name) return -1;
    // An existing layer wins whatever its depth; the depth argument is used only for a newly made
    // layer.
    CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, name);
    if (!layer) layer = CLayerManager::AddLayer(Run_Room, depth, name);
    return layer ? layer->m_id : -1;
}
