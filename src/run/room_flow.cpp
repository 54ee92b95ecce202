/*
 * Runs the game from room to room: StartGame enters the first room, SwitchRoom pairs EndRoom with
 * StartRoom, and Run_End closes the last one. Room states live in g_roomStates by room index,
 * where a persistent room stays parked between visits and another is deleted on leaving.
 * Persistent instances travel through the carried queue, filled by EndRoom and emptied by
 * PlaceCarriedInstances. Queued activation, object and depth changes are applied by
 * UpdateActiveLists, which Settle calls between events so that the next event sees up-to-date
 * lists. RequestedRoom carries a room change asked for by game code to whoever performs it.
 */
#include "run/room_flow.h"
#include "run/game_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/audio_voice.h"
#include "core/code_object.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/gc_collector.h"
#include "core/gc_roots.h"
#include "core/hooks.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"
#include "draw/draw_state.h"
#include "draw/particle.h"
#include "ext/extension_calls.h"
#include "gfx/effects_manager.h"
#include "gfx/gpu_state.h"
#include "input/input_seam.h"
#include "input/virtual_keys.h"
#include "platform/linux_window.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/collision_index.h"
#include "run/deferred_queues.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/run_frame.h"

// The slot of the current room in g_roomStates. EndRoom needs it to clear that slot and leaves it
// unchanged, so between EndRoom and StartRoom it still names the room just left.
int32_t Run_RoomIndex = -1;

namespace {

constexpr int32_t kOtherGameStart = 2;
constexpr int32_t kOtherGameEnd = 3;
constexpr int32_t kOtherRoomStart = 4;
constexpr int32_t kOtherRoomEnd = 5;
constexpr int32_t kRoomCodeEventType = -2;

// Owns the rooms. A null slot means the room has no state, either because it was not entered or
// because it was not persistent when it ended; StartRoom then treats the entry as the first.
std::vector<CRoom*> g_roomStates;
// The layer name each carried instance had, parallel to the carried queue.
std::vector<std::optional<std::string>> g_carriedLayers;

void RunCode(CInstance* self, CCode* code) {
    RValue result = RValue_Unset();
    Code_ExecuteWrapper(self, self, code, &result, 0);
    RValue_Free(&result);
}

// Pending changes are applied before marked instances are removed, so an instance those changes
// mark goes in the same call.
void Settle() {
    UpdateActiveLists();
    if (Run_Room) Run_Room->RemoveMarkedInstances();
}

bool Live(const CInstance* instance) {
    return !(instance->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated));
}

// A carried instance that no room takes any more: the collector's roots and remembered sets
// forget it before it goes.
void DestroyCarried(CInstance* instance) {
    if (!instance) return;
    GC_RemoveGlobalObject(instance);
    GC_RemoveFromRememberedSets(instance);
    delete instance;
}

// Empties the queue and the names together so their indices keep matching. The instances
// themselves are not deleted; Run_FreeCarriedInstances does that first.
void DiscardCarried() {
    InstanceQueue& carried = Run_PersistentInstances();
    carried.Clear();
    g_carriedLayers.clear();
}

void DestroyRoomStates() {
    for (CRoom*& state : g_roomStates) {
        if (!state) continue;
        CRoom* const room = state;
        // The slot is cleared before the delete, so a Run_RoomState lookup made during destruction
        // finds null and not a half-destroyed room.
        state = nullptr;
        delete room;
    }
    g_roomStates.clear();
}

// A re-entered persistent room's instances back in their objects' lists, the id map and the tree.
void RestoreRoom(CRoom* room) {
    // Undoes ParkRoomInstances for the active list. The in-tree flags are cleared because EndRoom
    // reset the tree, and the rebuild below has to start from that state.
    for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) {
        if (i->m_object) i->m_object->AddInstance(i);
        i->RecreatePhysicsBody(room);
        InstanceIdMap_Add(i->m_id, i);
        i->m_instanceFlags &= ~kInstanceInTree;
    }
    for (CInstance* i = room->m_deactivated.first; i; i = i->m_roomNext) {
        i->RecreatePhysicsBody(room);
        i->m_instanceFlags &= ~kInstanceInTree;
    }
    Collision_RebuildTree(false);
}

// Reuses the room's layer of that name, or adds one at the instance's depth cut to a whole number:
// 99.7 gives 99. Without a name it returns null and PutOnLayer lets the layer manager place the
// instance.
CLayer* CarriedLayer(CRoom* room, const std::optional<std::string>& name, const CInstance* instance) {
    if (!name) return nullptr;
    if (CLayer* layer = CLayerManager::GetLayerFromName(room, name->c_str())) return layer;
    return CLayerManager::AddLayer(room, TruncateToInt32(instance->m_depth), name->c_str());
}

void PutOnLayer(CRoom* room, CLayer* layer, CInstance* instance) {
    if (!GameDataV2) return;
    if (layer) {
        CLayerManager::AddInstanceToLayer(room, layer, instance);
        instance->m_depth = static_cast<float>(layer->m_depth);
    } else {
        instance->m_layerId = -1;
        CLayerManager::AddInstance(room, instance);
    }
}

// Searches the object and its ancestors for a collision flag, but marks only the object itself.
void TakesPartInCollisions(CObject* object) {
    for (const CObject* o = object; o; o = o->m_parent)
        if (o->m_flags & (kObjectHasCollisions | kObjectQueried)) {
            object->m_flags |= kObjectQueried;
            return;
        }
}

void PlaceCarriedInstances(CRoom* room) {
    InstanceQueue& carried = Run_PersistentInstances();
    for (int32_t n = 0; n < carried.count; ++n) {
        CInstance* instance = carried.items[n];
        if (!instance) continue;
        const std::optional<std::string> name = static_cast<size_t>(n) < g_carriedLayers.size()
                                                    ? g_carriedLayers[static_cast<size_t>(n)]
                                                    : std::nullopt;
        CLayer* layer = CarriedLayer(room, name, instance);
        CInstance* held = InstanceIdMap_Find(instance->m_id);
        // The room already holds another instance with this id, for instance one it has just made
        // from its data. The carried state is copied into that one, so the id stays unique and
        // existing pointers to it remain valid.
        if (held && held != instance && room->HoldsInstance(held)) {
            held->CopyFrom(instance, true);
            held->RecreatePhysicsBody(room);
            held->m_instanceFlags |= kInstanceCarried;
            if (GameDataV2) CLayerManager::RemoveInstance(room, held);
            PutOnLayer(room, layer, held);
            // The arriving copy is superseded by the one the room kept.
            DestroyCarried(instance);
            carried.items[n] = nullptr;
            continue;
        }
        // EndRoom took the instance out of its old room, so it has to be entered again in the
        // object's list, the room's active list, the id map and a layer.
        if (instance->m_object) instance->m_object->AddInstance(instance);
        instance->m_instanceFlags |= kInstanceBBoxDirty;
        Collision_MarkInstanceMoved(instance);
        if (GameDataV2) CLayerManager::RemoveInstance(room, instance);
        instance->RecreatePhysicsBody(room);
        room->InsertActiveByDepth(instance);
        InstanceIdMap_Add(instance->m_id, instance);
        instance->m_instanceFlags &= ~kInstanceInTree;
        PutOnLayer(room, layer, instance);
        if (layer) {
            // It took the layer's depth: its place in the list follows.
            room->UnlinkInstance(instance);
            room->InsertActiveByDepth(instance);
        }
        // Tells CreateRoomInstances to skip this instance, whose Create event ran in an earlier
        // room.
        instance->m_instanceFlags |= kInstanceCarried;
        if (instance->m_object) TakesPartInCollisions(instance->m_object);
    }
    DiscardCarried();
}

// Pre-Create, pre-create code, Create and creation code of each instance the room made, in the
// order it made them; all of them exist before the first event runs.
void CreateRoomInstances(CRoom* room) {
    for (int32_t n = 0; n < room->m_pendingCreationCount; ++n) {
        // Looked up by id and not by pointer, since the events of an earlier instance may have
        // removed this one.
        CInstance* instance = InstanceIdMap_Find(room->m_pendingCreationIds[n]);
        if (!instance) continue;
        // The flag is used up here, so it does not affect a later room.
        if (instance->m_instanceFlags & kInstanceCarried) {
            instance->m_instanceFlags &= ~kInstanceCarried;
            continue;
        }
        if (instance->m_instanceFlags & kInstanceDeleted) continue;
        Perform_Event_Object(instance, instance, instance->m_objectIndex, kEventPreCreate, 0);
        if (instance->m_preCreateCode) RunCode(instance, instance->m_preCreateCode);
        Perform_Event_Object(instance, instance, instance->m_objectIndex, kEventCreate, 0);
        if (instance->m_creationCode) RunCode(instance, instance->m_creationCode);
        instance->m_instanceFlags |= kInstanceCreated;
    }
    // Dropping the list keeps these creation events from running a second time for the same room
    // state.
    MemoryManager::Free(room->m_pendingCreationIds);
    room->m_pendingCreationIds = nullptr;
    room->m_pendingCreationCount = 0;
}

// Room creation code has no instance of its own, so a temporary one serves as self and other. The
// Restore destructor deletes it and puts the current event back even if the code throws.
void RunRoomCreationCode(CRoom* room) {
    CurrentEventState& current = CurrentEvent();
    const CurrentEventState saved = current;
    current.objectIndex = -1;
    current.type = kRoomCodeEventType;
    current.subtype = -1;
    struct Restore {
        CurrentEventState& current;
        CurrentEventState saved;
        CInstance* scratch;
        ~Restore() {
            delete scratch;
            current.objectIndex = saved.objectIndex;
            current.type = saved.type;
            current.subtype = saved.subtype;
        }
    } restore{current, saved, new CInstance(0, 0, 0, Object_InternalIndex(), false)};
    RunCode(restore.scratch, room->m_creationCode);
}

// The persistent, live instances of the room leave with the name of the layer they are on.
void CarryPersistentInstances(CRoom* room) {
    DiscardCarried();
    InstanceQueue& carried = Run_PersistentInstances();
    for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) {
        // Comes before the persistence test on purpose: bodies go for staying instances too, and
        // RestoreRoom recreates them when a kept room is entered again.
        if (i->m_physicsBody) i->DestroyPhysicsBody();
        if (!(i->m_instanceFlags & kInstancePersistent) || !Live(i)) continue;
        carried.AddOnce(i, 10);
        std::optional<std::string> name;
        // The name is recorded because the next room has its own layers, where this id need not
        // mean the same one. Dynamic and unnamed layers are left without a name.
        if (GameDataV2 && i->m_layerId != -1)
            if (const CLayer* layer = CLayerManager::GetLayerFromID(room, i->m_layerId))
                if (!layer->m_dynamic && layer->m_pName) name = layer->m_pName;
        // Pushed even when empty, so entry n still belongs to carried instance n.
        g_carriedLayers.push_back(std::move(name));
    }
}

// A persistent room keeps its other instances for its next entry, out of every list but its own.
void ParkRoomInstances(CRoom* room) {
    for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) {
        if (i->m_instanceFlags & (kInstancePersistent | kInstanceDeleted | kInstanceFlagDeactivated))
            continue;
        if (i->m_object) i->m_object->RemoveInstance(i);
        // The layer id is kept across RemoveInstance so the parked instance still knows its layer
        // when the room is entered again.
        const int32_t layer_id = i->m_layerId;
        if (GameDataV2) CLayerManager::RemoveInstance(room, i);
        i->m_layerId = layer_id;
        // Out of the map, a parked instance cannot be found by id while another room runs.
        InstanceIdMap_Remove(i->m_id, i);
    }
}

}  // namespace

CRoom* Run_RoomState(int32_t room_index) {
    if (room_index < 0 || static_cast<size_t>(room_index) >= g_roomStates.size()) return nullptr;
    return g_roomStates[static_cast<size_t>(room_index)];
}

int32_t Run_RoomStateCount() {
    return static_cast<int32_t>(g_roomStates.size());
}

// Takes ownership of the given rooms and deletes the old ones. The current room pointer is cleared
// first so it does not dangle meanwhile, and an index outside the new list leaves Run_Room null.
void Run_ReplaceRoomStates(std::vector<CRoom*> states, int32_t current_index) {
    Run_Room = nullptr;
    Run_RoomIndex = -1;
    if (GameDataV2)
        for (CRoom* state : g_roomStates)
            if (state)
                for (RoomView* view : state->m_views) view->cameraId = -1;
    DestroyRoomStates();
    g_roomStates = std::move(states);
    Run_RoomIndex = current_index;
    if (current_index >= 0 && static_cast<size_t>(current_index) < g_roomStates.size())
        Run_Room = g_roomStates[static_cast<size_t>(current_index)];
}

void Run_FreeCarriedInstances() {
    InstanceQueue& carried = Run_PersistentInstances();
    for (int32_t n = 0; n < carried.count; ++n) DestroyCarried(carried.items[n]);
    DiscardCarried();
}

// Activation changes come first, then object changes, then depths, so a depth change queued by
// either of the earlier steps is handled in the same call.
void UpdateActiveLists() {
    const ProfilerSection section(kProfilerUpdateActiveLists);
    InstanceQueue& activation = Run_ActivationQueue();
    if (activation.count > 0) {
        if (Run_Room) Run_Room->ApplyActivationChanges();
        // The count is reset even without a room, so old requests do not reach the next one.
        activation.count = 0;
    }
    InstanceQueue& objects = Run_ObjectChangeQueue();
    // An object change may queue further changes: the queue is read as it grows.
    for (int32_t n = 0; n < objects.count; ++n) objects.items[n]->CompleteObjectChange();
    objects.count = 0;
    InstanceQueue& depths = Run_DepthQueue();
    if (depths.count > 0 && Run_Room) {
        if (GameDataV2) {
            for (int32_t n = 0; n < depths.count; ++n)
                CLayerManager::InstanceDepthChanged(Run_Room, depths.items[n]);
        } else {
            // All moved instances are unlinked before any is inserted. Otherwise an insertion
            // would search a list still holding others at places that no longer match their
            // depths.
            for (int32_t n = 0; n < depths.count; ++n)
                if (!depths.items[n]->IsDeactivated()) Run_Room->UnlinkInstance(depths.items[n]);
            for (int32_t n = 0; n < depths.count; ++n)
                if (!depths.items[n]->IsDeactivated()) Run_Room->InsertActiveByDepth(depths.items[n]);
        }
    }
    depths.count = 0;
    ParticleSystem_ApplyPendingDepths();
    Audio_PollOgg();
}

void StartGame() {
    // The default render state start-up saved comes back, and is saved again for the next start.
    if (GPUState::StackDepth() > 0) GPUState::Pop();
    GPUState::Push();
    Object_BuildEventLists();
    if (!Extension_CallInitFunctions()) return;
    DestroyRoomStates();
    g_roomStates.assign(static_cast<size_t>(Room_Count() > 0 ? Room_Count() : 0), nullptr);
    Run_FreeCarriedInstances();
    Particle_FreeAll();
    // Before the first room copies the rooms' layers with their effects.
    EffectsManager::Init();
    int32_t r = RequestedRoom;
    // A room requested before the start is honoured; with no request, or a plain restart, the game
    // begins in the first room.
    if (r == kRoomNone || r == kRoomRestartGame) r = Room_First();
    RequestedRoom = r;
    StartRoom(r, true);
    // StartRoom cleared the request before running events, so a room set here was asked for by
    // those events. One asked for during this switch stays in RequestedRoom.
    if (RequestedRoom >= 0) SwitchRoom(RequestedRoom);
}

// Enters a room in a fixed order: state, layers, carried instances, Create events, Game Start,
// room creation code, Room Start. Carried instances are placed first so that Create events can
// already find them.
void StartRoom(int32_t room_index, bool game_start) {
    // Cleared before any event runs, so a room change requested by this room's own events
    // survives.
    RequestedRoom = kRoomNone;
    if (game_start) IO_Clear();
    // A game without rooms runs on without a current room.
    if (!Room_Exists(room_index)) return;
    // Covers an index beyond the size StartGame set: index 7 with 5 slots grows the list to 8.
    if (g_roomStates.size() < static_cast<size_t>(room_index) + 1)
        g_roomStates.resize(static_cast<size_t>(room_index) + 1, nullptr);
    Run_RoomIndex = room_index;
    CRoom* room = g_roomStates[static_cast<size_t>(room_index)];
    const bool first_entry = room == nullptr;
    if (room) {
        Run_Room = room;
        RestoreRoom(room);
    } else {
        room = new CRoom;
        g_roomStates[static_cast<size_t>(room_index)] = room;
        Run_Room = room;
        room->Assign(Room_Data(room_index), false, true);
    }
    if (!g_CollisionTree) Collision_RebuildTree(false);
    if (GameDataV2) {
        CLayerManager::InstantiateRoom(room);
        EffectsManager::CallRoomEvent("room_start", room);
    }
    ParticleSystem_RoomStart();

    PlaceCarriedInstances(room);
    // A persistent room entered again keeps its instances as they were, so neither their Create
    // events nor the room's creation code run again.
    if (first_entry) CreateRoomInstances(room);
    Settle();
    if (game_start) {
        Perform_Event_All(kEventOther, kOtherGameStart);
        Settle();
    }
    if (first_entry && room->m_creationCode) RunRoomCreationCode(room);
    Perform_Event_All(kEventOther, kOtherRoomStart);
    Settle();
}

// Leaves the current room, running Room End and, at game end, Game End as well. It does nothing
// without a room.
void EndRoom(bool game_end) {
    CRoom* room = Run_Room;
    if (!room) return;
    Settle();
    // The request is set aside during the end events and put back afterwards, which discards any
    // room change those events ask for.
    const int32_t requested = RequestedRoom;
    RequestedRoom = kRoomNone;
    Perform_Event_All(kEventOther, kOtherRoomEnd);
    Settle();
    if (game_end) {
        Perform_Event_All(kEventOther, kOtherGameEnd);
        room->CleanUpInstances();
        Settle();
    }
    RequestedRoom = requested;
    Input_ResetTransient();
    ParticleSystem_RoomEnd();
    IO_ClearVirtualKeys();
    // Applied now so that CarryPersistentInstances sees the final active list; a persistent
    // instance deactivated at this point is not carried.
    room->ApplyActivationChanges();
    Run_ActivationQueue().count = 0;

    CarryPersistentInstances(room);
    // Carried instances leave the room whether it is kept or not: the next room enters them anew.
    const InstanceQueue& carried = Run_PersistentInstances();
    // The instances must outlive this call, since the queue still points at them and
    // PlaceCarriedInstances enters them in the next room.
    for (int32_t n = 0; n < carried.count; ++n) room->DeleteInstance(carried.items[n]);
    Settle();
    g_ActivationLiveListStale = true;
    g_ActivationDeactivatedListStale = true;

    if (GameDataV2) EffectsManager::CallRoomEvent("room_end", room);
    if (room->m_persistent) {
        ParkRoomInstances(room);
        CLayerManager::UninstantiateRoom(room);
        Collision_ResetTree();
    } else {
        CLayerManager::UninstantiateRoom(room);
        // The slot is emptied before the delete, so the next visit builds the room afresh from its
        // data.
        if (Run_RoomIndex >= 0 && static_cast<size_t>(Run_RoomIndex) < g_roomStates.size())
            g_roomStates[static_cast<size_t>(Run_RoomIndex)] = nullptr;
        delete room;
        Collision_ResetTree();
    }
    Run_Room = nullptr;
    Run_ActivationQueue().count = 0;
}

// An unknown room stops the game without ending the current room here. Switching to the current
// room restarts it if it is not persistent, as EndRoom deleted its state, and otherwise re-enters
// the kept state.
void SwitchRoom(int32_t room_index) {
    if (!Room_Exists(room_index)) {
        DebugConsole().Output("SwitchRoom: no room %d, ending the game\n", room_index);
        RequestedRoom = kRoomEndForNewGame;
        GameRunning = false;
        return;
    }
    DebugConsole().Output("SwitchRoom to %s\n", Room_NameOf(room_index));
    EndRoom(false);
    StartRoom(room_index, false);
}

void Run_End() {
    try {
        EndRoom(true);
        EffectsManager::Shutdown();
        // EndRoom keeps persistent rooms parked, including the one just ended, so the remaining
        // states are freed here.
        DestroyRoomStates();
        Run_Room = nullptr;
        Run_RoomIndex = -1;
        if (!Extension_CallFinalFunctions()) return;
        Window_SetCursor(0);
        Audio_StopAll(true);
        Draw_ResetState();
        GPUState::Reset();
        Collision_ResetTree();
        GC_Collect(4);
    } catch (const HbTSKException& exception) {
        // A script exception thrown while ending is reported here and does not leave Run_End.
        Exception_HandleUnhandled(exception.value);
    }
}

// Resets values such as score (0), lives (-1) and the step counter. Room states and carried
// instances are left to StartGame and Run_End.
void Run_ResetGlobals() {
    if (GameDataV2) g_DrawColour = g_DefaultDrawColour;
    g_RunState.transitionKind = 0;
    g_RunState.score = 0;
    g_RunState.lives = -1;
    g_RunState.cursorSprite = -1;
    Run_StepCounter = 0;
    Window_SetCursor(0);
}
