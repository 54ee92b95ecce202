// Particle systems on layers and across rooms (layer mode): the pending depth list applied by
// UpdateActiveLists, moves onto a layer, and the room change, which takes every system off the old
// room's layers and puts the survivors back into the new room, on a layer of the same name when
// they had one.
#include <climits>
#include <cmath>
#include <vector>

#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/rvalue.h"
#include "draw/hooks.h"
#include "draw/particle.h"
#include "draw/particle_detail.h"

namespace {

constexpr int32_t kPendingInitialCapacity = 32;

struct PendingDepths {
    int32_t* ids = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
PendingDepths g_pending;

// One kept layer name (owned) or null per entry of the system table, between room end and start.
std::vector<char*> g_keptNames;

int32_t TruncateDepth(float depth) {
    if (std::isnan(depth)) return 0;
    if (depth <= -2147483648.0f) return INT32_MIN;
    if (depth >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(depth);
}

void SizeKeptNames() {
    const size_t size = static_cast<size_t>(ParticleSystem_TableSize());
    if (g_keptNames.size() < size) g_keptNames.resize(size, nullptr);
}

void FreeKeptNames() {
    for (char*& name : g_keptNames) {
        MemoryManager::Free(name);
        name = nullptr;
    }
    g_keptNames.clear();
}

}  // namespace

void ParticleSystem_Depth(int32_t id, float depth) {
    CParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return;
    s->depth = depth;
    PendingDepths& list = g_pending;
    if (list.count == list.capacity) {
        const int32_t capacity = list.capacity == 0 ? kPendingInitialCapacity : list.capacity * 2;
        MemoryManager::SetLength(&list.ids, sizeof(int32_t) * static_cast<size_t>(capacity), __FILE__,
                                 __LINE__);
        list.capacity = capacity;
    }
    for (int32_t i = 0; i < list.count; ++i)
        if (list.ids[i] == id) return;
    list.ids[list.count++] = id;
}

void ParticleLayers_Forget(int32_t id) {
    PendingDepths& list = g_pending;
    int32_t kept = 0;
    for (int32_t i = 0; i < list.count; ++i)
        if (list.ids[i] != id) list.ids[kept++] = list.ids[i];
    list.count = kept;
}

void ParticleLayers_Reset(bool release) {
    FreeKeptNames();
    g_pending.count = 0;
    if (!release) return;
    MemoryManager::Free(g_pending.ids);
    g_pending = PendingDepths{};
}

int32_t ParticleSystem_PendingDepthCount() {
    return g_pending.count;
}

int32_t ParticleSystem_PendingDepthCapacity() {
    return g_pending.capacity;
}

void ParticleSystem_ApplyPendingDepths() {
    for (int32_t i = 0; i < g_pending.count; ++i) ParticleSystem_AddToCurrentRoom(g_pending.ids[i]);
    g_pending.count = 0;
}

void ParticleSystem_AddToCurrentRoom(int32_t id) {
    CParticleSystem* s = ParticleSystem_Get(id);
    // Outside layer mode the element id was never set: it names nothing of this system.
    if (!s || !GameDataV2) return;
    Particle_RemoveElement(s->element);
    s->element = Particle_AddElementAtDepth(id, TruncateDepth(s->depth));
}

int32_t ParticleSystem_GetLayer(int32_t id) {
    const CParticleSystem* s = ParticleSystem_Get(id);
    ParticleElementLayer layer;
    if (!s || !GameDataV2 || !Particle_GetElementLayer(s->element, &layer)) return -1;
    return layer.layerId;
}

void ParticleSystem_SetLayer(int32_t id, int32_t layer_id) {
    CParticleSystem* s = ParticleSystem_Get(id);
    if (!s || !GameDataV2) return;
    // The old element id stays when nothing places the system: it then names nothing, and the
    // system waits undrawn for its next depth or room change.
    Particle_RemoveElement(s->element);
    if (Particle_FindTargetLayer(layer_id) == kParticleLayerInCurrentRoom) {
        s->element = Particle_AddElementToLayer(id, layer_id);
        ParticleElementLayer layer;
        if (Particle_GetElementLayer(s->element, &layer)) s->depth = static_cast<float>(layer.depth);
    }
    if (s->element == -1) s->element = Particle_AddElementAtDepth(id, TruncateDepth(s->depth));
}

void ParticleSystem_RoomEnd() {
    if (!GameDataV2) return;
    SizeKeptNames();
    for (int32_t id = 0; id < ParticleSystem_TableSize(); ++id) {
        CParticleSystem* s = ParticleSystem_Get(id);
        if (!s) continue;
        char* kept = nullptr;
        ParticleElementLayer layer;
        bool onLayer = false;
        if (s->element != -1) {
            onLayer = Particle_GetElementLayer(s->element, &layer);
            Particle_RemoveElement(s->element);
            s->element = -1;
        }
        if (s->destroyAtRoomEnd) {
            ParticleSystem_Destroy(id);
        } else if (onLayer && !layer.dynamic && layer.name && layer.name[0]) {
            // Only a named layer of the room's own is kept; removing the element left it in place.
            kept = String_Duplicate(layer.name);
        }
        MemoryManager::Free(g_keptNames[static_cast<size_t>(id)]);
        g_keptNames[static_cast<size_t>(id)] = kept;
    }
}

void ParticleSystem_RoomStart() {
    if (!GameDataV2) return;
    SizeKeptNames();
    for (int32_t id = 0; id < ParticleSystem_TableSize(); ++id) {
        CParticleSystem* s = ParticleSystem_Get(id);
        if (!s || s->element != -1) continue;
        const char* name = g_keptNames[static_cast<size_t>(id)];
        int32_t element = -1;
        if (name) {
            const int32_t layer = Particle_FindOrAddNamedLayer(name, TruncateDepth(s->depth));
            if (layer != -1) element = Particle_AddElementToLayer(id, layer);
        }
        if (element == -1) element = Particle_AddElementAtDepth(id, TruncateDepth(s->depth));
        s->element = element;
    }
    FreeKeptNames();
}
