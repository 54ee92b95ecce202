/*
 * Builds, clears and tears down rooms and keeps their instance lists. A placed instance sits in
 * the active list, which InsertActiveByDepth keeps in depth order, or in the deactivated list, and
 * its in-deactivated-list mark tells UnlinkInstance which one to edit. Creation runs through
 * NewInstance and PlaceInstance and removal through RemoveInstance, so that the lists, the id map,
 * the layers and the collector's roots change together. RemoveMarkedInstances and
 * ApplyActivationChanges act in one sweep on flags set earlier. Entry lists are single blocks, and
 * the methods here that replace one call SyncOwnRecord so the room's own record follows the new
 * pointer.
 */
#include "room/room.h"

#include <cstring>
#include <iterator>

#include "core/console.h"
#include "core/game_data_state.h"
#include "core/gc_roots.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "physics/physics_world.h"
#include "room/layer_manager.h"
#include "room/room_list.h"
#include "run/collision_index.h"
#include "run/deferred_queues.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/instance_destroy.h"
#include "run/object.h"

CRoom* Run_Room = nullptr;

namespace {

constexpr int32_t kDumpLineLimit = 1000;
// Where a record of the room's own keeps the pointers of its entry lists.
constexpr uint32_t kOwnInstanceListSlot = 88, kOwnTileListSlot = 96;

bool ListHolds(const CRoomInstanceList& list, const CInstance* instance) {
    for (const CInstance* i = list.first; i; i = i->m_roomNext)
        if (i == instance) return true;
    return false;
}

// The instance must really be in this list, because the head, tail and count changed here are the
// list's own. Nulling both links makes Linked false afterwards, so a second UnlinkInstance does
// nothing.
void Unlink(CRoomInstanceList& list, CInstance* instance) {
    (instance->m_roomPrevious ? instance->m_roomPrevious->m_roomNext : list.first) = instance->m_roomNext;
    (instance->m_roomNext ? instance->m_roomNext->m_roomPrevious : list.last) = instance->m_roomPrevious;
    instance->m_roomNext = instance->m_roomPrevious = nullptr;
    --list.count;
}

// The instance must be unlinked beforehand: both of its links are overwritten, which would cut a
// list it still belonged to.
void Append(CRoomInstanceList& list, CInstance* instance) {
    instance->m_roomNext = nullptr;
    instance->m_roomPrevious = list.last;
    (list.last ? list.last->m_roomNext : list.first) = instance;
    list.last = instance;
    ++list.count;
}

// An instance is linked when it has a neighbour or heads the list.
bool Linked(const CRoomInstanceList& list, const CInstance* instance) {
    // Constant time, but a neighbour does not say which list it is in, so the caller must pick the
    // list by the mark first. The head test covers a sole instance, which has no neighbours.
    return instance->m_roomPrevious || instance->m_roomNext || list.first == instance;
}

}  // namespace

RoomEntryList* RoomEntryList::Allocate(int64_t count) {
    auto* list = static_cast<RoomEntryList*>(MemoryManager::Alloc(
        sizeof(RoomEntryList) + sizeof(uint8_t*) * static_cast<size_t>(count), __FILE__, __LINE__, true));
    list->count = count;
    return list;
}

bool Wad_ContainsPointer(const void* p) {
    const GameDataState& data = Runner_GameData();
    if (!data.image || !p) return false;
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto start = reinterpret_cast<uintptr_t>(data.image);
    // Testing at >= start first keeps the unsigned subtraction from wrapping. With a start of 1000
    // and a size of 50, 1050 is accepted and 1051 is not.
    return at >= start && at - start <= data.size;
}

CRoom::CRoom() {
    // The slots must exist before Clear runs, since it assigns defaults through these pointers.
    for (RoomBackground*& background : m_backgrounds) background = new RoomBackground;
    for (RoomView*& view : m_views) view = new RoomView;
    Clear();
}

CRoom::~CRoom() {
    CRoom* const previous = Run_Room;
    // Run_Room points here during teardown, so Clean Up events and the removals in Clear see this
    // room as the current one. The earlier value is put back at the end, or null if it was this
    // room, so that no pointer to a destroyed room stays behind.
    Run_Room = this;
    if (GameDataV2) {
        for (CInstance* i = m_active.first; i;) {
            // The successor is read before the event runs, because the event may change the
            // instance's links.
            CInstance* next = i->m_roomNext;
            if (!(i->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated | kInstancePersistent)))
                Perform_Event(i, i, kEventCleanUp, 0);
            i = next;
        }
        // Carried instances go on to the next room: they only leave this one's lists.
        const InstanceQueue& carried = Run_PersistentInstances();
        // Unlinking carried instances here keeps them out of the sweep in Clear, which would hand
        // them over to the collector.
        for (int32_t n = 0; n < carried.count; ++n)
            if (HoldsInstance(carried.items[n])) UnlinkInstance(carried.items[n]);
    }
    Clear();
    for (RoomBackground*& background : m_backgrounds) {
        delete background;
        background = nullptr;
    }
    for (RoomView*& view : m_views) {
        delete view;
        view = nullptr;
    }
    // The physics world goes only after Clear has removed the instances placed in the room.
    delete m_physicsWorld;
    // Clear itself only zeroes the sequence id count and keeps the array for reuse, so both id
    // arrays are freed here. ResetFields then drops the stale pointers.
    MemoryManager::Free(m_sequenceElementIds.ids);
    MemoryManager::Free(m_effectLayerIds.ids);
    ResetFields();
    Run_Room = previous == this ? nullptr : previous;
}

void CRoom::ReleaseOwned() {
    // The entry-list blocks are always the room's (a borrowed list holds only pointers into the
    // image); an own record's list words point at these same blocks.
    if (m_ownsEntries) MemoryManager::Free(m_record);
    MemoryManager::Free(m_tileEntries);
    MemoryManager::Free(m_instanceEntries);
    MemoryManager::Free(m_caption);
    MemoryManager::Free(m_creationCodeText);
    m_record = nullptr;
    m_tileEntries = m_instanceEntries = nullptr;
    m_caption = m_creationCodeText = nullptr;
}

void CRoom::Clear() {
    ReleaseOwned();
    m_width = 640;
    m_height = 480;
    m_speed = 30;
    m_persistent = false;
    m_colour = 0xC0C0C0;
    m_showColour = true;
    m_physicsEnabled = false;
    m_viewsEnabled = false;
    m_clearViewBackground = false;
    m_clearDisplayBuffer = false;
    for (RoomBackground* background : m_backgrounds) *background = RoomBackground{};
    for (RoomView* view : m_views) {
        // A view's surface id survives clearing in both modes, its camera id only outside layer
        // mode. Every other view field returns to its default.
        const RoomView kept = *view;
        *view = RoomView{};
        view->surfaceId = kept.surfaceId;
        if (!GameDataV2) view->cameraId = kept.cameraId;
    }
    // Instances go before the layers, because RemoveInstance still has to take each one out of its
    // layer.
    DeleteInstances();
    DeleteDeactivatedInstances();
    MemoryManager::Free(m_pendingCreationIds);
    m_pendingCreationIds = nullptr;
    m_pendingCreationCount = 0;
    MemoryManager::Free(m_tiles);
    m_tiles = nullptr;
    m_tileCount = m_tileCapacity = 0;
    m_tileLookupCache = -1;
    CLayerManager::CleanRoomLayers(this);
    m_elementCache = nullptr;
    m_sequenceElementIds.count = 0;
    Collision_RebuildTree(true);
    CollisionTreeHoldsAll = false;
}

// Only overwrites fields and frees nothing, so whatever they own must be released first. The
// values are zeros, not the defaults that Clear sets: the speed becomes 0 here and 30 there.
void CRoom::ResetFields() {
    m_tileLookupCache = 0;
    m_caption = nullptr;
    m_speed = m_width = m_height = 0;
    m_persistent = false;
    m_colour = 0;
    m_showColour = false;
    m_viewsEnabled = m_clearViewBackground = m_clearDisplayBuffer = false;
    m_creationCodeText = nullptr;
    m_creationCode = nullptr;
    m_physicsEnabled = false;
    m_gravityX = m_gravityY = 0;
    m_pixelToMetre = 0;
    m_active = CRoomInstanceList{};
    m_deactivated = CRoomInstanceList{};
    m_pendingCreationIds = nullptr;
    m_pendingCreationCount = 0;
    m_record = nullptr;
    m_physicsWorld = nullptr;
    m_tileCount = m_tileCapacity = 0;
    m_tiles = nullptr;
    m_tileEntries = m_instanceEntries = nullptr;
    m_ownsEntries = false;
    m_layerFirst = m_layerLast = nullptr;
    m_layerCount = 0;
    m_elementCache = nullptr;
    m_sequenceElementIds = RoomIdList{};
    m_effectLayerIds = RoomIdList{};
}

void CRoom::CreateBlankRecord() {
    // Must run while m_ownsEntries still describes the old record: that flag decides whether the
    // record is freed or, when it lies in the game data, merely forgotten.
    ReleaseOwned();
    m_record = static_cast<uint8_t*>(MemoryManager::Alloc(kRoomBlankRecordSize, __FILE__, __LINE__, true));
    m_instanceEntries = RoomEntryList::Allocate(0);
    m_tileEntries = RoomEntryList::Allocate(0);
    // These two words hold offsets within the record, 88 and 96, and the list pointers themselves
    // are stored at those offsets by SyncOwnRecord.
    LE_WriteU32(m_record + kRoomRecordInstanceList, kOwnInstanceListSlot);
    LE_WriteU32(m_record + kRoomRecordTileList, kOwnTileListSlot);
    LE_WriteU32(m_record + kRoomRecordSpeed, 30);
    // The record's own list words hold real pointers, as a copy's record does.
    m_ownsEntries = true;
    SyncOwnRecord();
}

void CRoom::DumpActiveList() const {
    tagIConsole& console = DebugConsole();
    console.Output("Dump active list\n");
    int32_t lines = 0;
    for (const CInstance* i = m_active.first; i && lines < kDumpLineLimit; i = i->m_roomNext, ++lines)
        console.Output("0x%p\t%f\t%s\n", static_cast<const void*>(i), static_cast<double>(i->m_depth),
                       Object_Name(i->m_objectIndex));
}

// Walks both lists and ignores the mark, so the answer holds for instances of another room too, at
// a cost that grows with the lists.
bool CRoom::HoldsInstance(const CInstance* instance) const {
    return ListHolds(m_active, instance) || ListHolds(m_deactivated, instance);
}

void CRoom::AppendActive(CInstance* instance) {
    Append(m_active, instance);
    // An appended instance may break the depth order and its sorted depth is not set, so the tail
    // map can no longer be relied on until the list has been empty.
    m_depthTailsValid = false;
}

void CRoom::InsertActiveByDepth(CInstance* instance) {
    const float depth = instance->m_depth;
    // An empty list is trivially ordered, so this is the point where the tail map can start afresh
    // after having been given up.
    if (!m_active.first) {
        m_depthTails.clear();
        m_depthTailsValid = true;
    }
    if (std::isnan(depth)) m_depthTailsValid = false;  // a NaN leaves the list unordered
    CInstance* after;
    if (m_depthTailsValid) {
        // The last instance whose list depth is not greater: the tail of the largest depth <= d.
        auto above = m_depthTails.upper_bound(depth);
        after = above == m_depthTails.begin() ? nullptr : std::prev(above)->second;
    } else {
        // The walk compares sorted depths, not current ones, as m_depth may have changed since
        // insertion. A NaN makes the comparison false at once, so such an instance lands at the
        // tail.
        after = m_active.last;
        while (after && after->m_sortedDepth > depth) after = after->m_roomPrevious;
    }
    instance->m_roomPrevious = after;
    instance->m_roomNext = after ? after->m_roomNext : m_active.first;
    (instance->m_roomNext ? instance->m_roomNext->m_roomPrevious : m_active.last) = instance;
    (after ? after->m_roomNext : m_active.first) = instance;
    ++m_active.count;
    instance->m_sortedDepth = depth;
    // The newcomer follows all equal depths, so it is now the tail for its depth.
    if (m_depthTailsValid) m_depthTails[depth] = instance;
}

void CRoom::UnlinkActive(CInstance* instance) {
    if (m_depthTailsValid) {
        // The lookup uses the depth the instance was inserted with; the current m_depth could name
        // another entry. If the instance was the tail, a previous neighbour of equal depth takes
        // over, and otherwise the depth has no instances left and its entry goes. This must happen
        // before Unlink clears the neighbour links.
        auto tail = m_depthTails.find(instance->m_sortedDepth);
        if (tail != m_depthTails.end() && tail->second == instance) {
            CInstance* previous = instance->m_roomPrevious;
            if (previous && previous->m_sortedDepth == instance->m_sortedDepth)
                tail->second = previous;
            else
                m_depthTails.erase(tail);
        }
    }
    Unlink(m_active, instance);
}

// Does not set the in-deactivated-list mark. The instance must carry it by the time UnlinkInstance
// is called, or that method would look at the active list.
void CRoom::AppendDeactivated(CInstance* instance) {
    Append(m_deactivated, instance);
}

void CRoom::MoveToDeactivated(CInstance* instance) {
    // Unlinking comes before the mark is set, because UnlinkInstance reads the mark to choose the
    // list. Set earlier, it would send the removal to the wrong list.
    UnlinkInstance(instance);
    Append(m_deactivated, instance);
    instance->m_instanceFlags |= kInstanceInDeactivatedList;
}

void CRoom::UnlinkInstance(CInstance* instance) {
    if (instance->m_instanceFlags & kInstanceInDeactivatedList) {
        if (Linked(m_deactivated, instance)) Unlink(m_deactivated, instance);
        instance->m_instanceFlags &= ~kInstanceInDeactivatedList;
    } else if (Linked(m_active, instance)) {
        UnlinkActive(instance);
    }
}

RoomEntryList* RoomEntryList::AllocateOwned(int64_t count, const RoomEntryList* source,
                                            int64_t source_count) {
    // A negative count becomes an empty list. With 8-byte pointers a count of 3 gives 8 + 24 = 32
    // bytes of header and pointers, then entries at offsets 32, 80 and 128, 176 bytes in all.
    if (count < 0) count = 0;
    const size_t pointers = sizeof(RoomEntryList) + sizeof(uint8_t*) * static_cast<size_t>(count);
    auto* list = static_cast<RoomEntryList*>(MemoryManager::Alloc(
        pointers + kRoomEntrySize * static_cast<size_t>(count), __FILE__, __LINE__, true));
    list->count = count;
    uint8_t* const storage = reinterpret_cast<uint8_t*>(list) + pointers;
    for (int64_t i = 0; i < count; ++i) {
        uint8_t* const own = storage + kRoomEntrySize * static_cast<size_t>(i);
        const uint8_t* from = nullptr;
        if (source && i < source_count) {
            from = const_cast<RoomEntryList*>(source)->Entry(i);
            if (!from) continue;  // stays null
            std::memcpy(own, from, kRoomEntrySize);
        }
        list->Entries()[i] = own;
    }
    return list;
}

RoomTileRecord Room_TileFromEntry(const uint8_t* e) {
    RoomTileRecord tile{};
    tile.x = static_cast<float>(LE_ReadI32(e + 0x00));
    tile.y = static_cast<float>(LE_ReadI32(e + 0x04));
    tile.backgroundIndex = LE_ReadI32(e + 0x08);
    tile.left = LE_ReadI32(e + 0x0C);
    tile.top = LE_ReadI32(e + 0x10);
    tile.width = LE_ReadI32(e + 0x14);
    tile.height = LE_ReadI32(e + 0x18);
    tile.depth = static_cast<float>(LE_ReadI32(e + 0x1C));
    tile.id = LE_ReadI32(e + 0x20);
    tile.xScale = LE_ReadF32(e + 0x24);
    tile.yScale = LE_ReadF32(e + 0x28);
    // The top byte is the alpha and the low 24 bits the blend: 0x80FF0000 gives blend 0xFF0000 and
    // alpha 128 / 255, about 0.5.
    const uint32_t colour = LE_ReadU32(e + 0x2C);
    tile.blend = static_cast<int32_t>(colour & 0xFFFFFF);
    tile.alpha = static_cast<float>(colour >> 24) / 255.0f;
    tile.visible = true;
    return tile;
}

namespace {

// An object whose ancestors take part in collisions or queries is marked as queried itself.
void InheritCollisionFlags(CObject* object) {
    constexpr int32_t kInherited = kObjectHasCollisions | kObjectQueried;
    if (!object || (object->m_flags & kInherited)) return;
    // The walk also ends if the parent chain leads back to the object itself. Whichever flag the
    // ancestor has, the object only gains kObjectQueried.
    for (const CObject* a = object->m_parent; a && a != object; a = a->m_parent) {
        if (a->m_flags & kInherited) {
            object->m_flags |= kObjectQueried;
            return;
        }
    }
}

void WriteF32(uint8_t* p, float value) {
    uint32_t bits;
    // Copying the bits avoids reading a float through an integer pointer. 1.0f becomes 0x3F800000,
    // stored low byte first.
    std::memcpy(&bits, &value, sizeof bits);
    LE_WriteU32(p, bits);
}

}  // namespace

// Steps shared by every creation: the new id stored back, then the instance constructed.
CInstance* CRoom::NewInstance(int32_t object_index, float x, float y) {
    // The stored number is the last id in use, so a stored 500 makes this instance 501.
    const int32_t id = Room_GetLastInstanceID() + 1;
    Room_SetLastInstanceID(id);
    return new CInstance(x, y, id, object_index, true);
}

// The depth must be final on entry, since InsertActiveByDepth sorts by it. The collision flags are
// inherited before the instance enters the collision index, so the object is already marked when
// the index takes it.
void CRoom::PlaceInstance(CInstance* instance, CLayer* layer, bool create_body) {
    if (create_body) instance->CreatePhysicsBody(this);
    GC_AddGlobalObject(instance);
    InsertActiveByDepth(instance);
    InstanceIdMap_Add(instance->m_id, instance);
    if (layer)
        CLayerManager::AddInstanceToLayer(this, layer, instance);
    else
        CLayerManager::AddInstance(this, instance);
    InheritCollisionFlags(instance->m_object);
    Collision_AddInstance(instance);
}

CInstance* CRoom::CreateInstance(int32_t object_index, float x, float y) {
    CInstance* instance = NewInstance(object_index, x, y);
    PlaceInstance(instance, nullptr, true);
    return instance;
}

CInstance* CRoom::CreateInstanceDepth(int32_t depth, int32_t object_index, float x, float y) {
    CInstance* instance = NewInstance(object_index, x, y);
    instance->m_depth = static_cast<float>(depth);
    PlaceInstance(instance, nullptr, true);
    return instance;
}

CInstance* CRoom::CreateInstanceLayer(CLayer* layer, int32_t object_index, float x, float y) {
    // Checked before NewInstance, so a failed call uses up no id.
    if (!layer) return nullptr;
    CInstance* instance = NewInstance(object_index, x, y);
    instance->m_depth = static_cast<float>(layer->m_depth);
    PlaceInstance(instance, layer, true);
    return instance;
}

void CRoom::AddInstance(CInstance* instance) {
    // An existing instance gets no new physics body and keeps its id; a null is ignored.
    if (instance) PlaceInstance(instance, nullptr, false);
}

void CRoom::RemoveInstance(CInstance* instance, bool hand_over) {
    if (!instance) return;
    CLayerManager::RemoveInstance(this, instance);
    InstanceIdMap_Remove(instance->m_id, instance);
    // Out of this room's list first: the queues' unlinking only knows the current room.
    UnlinkInstance(instance);
    instance->Unlink();
    // Comes last, when the room, its layer and the id map have all let go of the instance and only
    // the collector has to deal with it.
    if (hand_over) GC_RemoveGlobalObject(instance);
}

void CRoom::DeleteInstance(CInstance* instance) {
    // Saved because the removal detaches the instance from its object, then written back so the
    // instance can be placed in another room.
    CObject* const object = instance ? instance->m_object : nullptr;
    RemoveInstance(instance, false);
    // A carried instance keeps its definition for the next room.
    if (instance) instance->m_object = object;
}

void CRoom::DeleteInstances() {
    // Each pass takes the head again, so the loop ends only because RemoveInstance unlinks it. An
    // instance in this list must therefore not carry the in-deactivated-list mark.
    while (CInstance* instance = m_active.first) {
        Run_RemoveFromQueues(instance);
        RemoveInstance(instance, true);
    }
}

void CRoom::DeleteDeactivatedInstances() {
    while (CInstance* instance = m_deactivated.first) RemoveInstance(instance, true);
}

void CRoom::RemoveMarkedInstances() {
    // The count is copied because the loop below lowers the global, while the test for the final
    // rebuild needs the starting number.
    const int32_t n = g_InstancesPendingDeletion;
    constexpr int32_t kRebuildFrom = 251;
    if (n >= kRebuildFrom) {
        delete g_CollisionTree;
        g_CollisionTree = nullptr;
    }
    if (n > 0) {
        for (CRoomInstanceList* list : {&m_active, &m_deactivated}) {
            // When the active list already held all pending instances, the deactivated list need
            // not be walked: with 3 pending and 3 found, the counter is 0 here.
            if (list == &m_deactivated && g_InstancesPendingDeletion <= 0) break;
            for (CInstance* i = list->first; i;) {
                CInstance* next = i->m_roomNext;
                if (i->m_instanceFlags & kInstanceDeleted) {
                    Run_DepthQueue().Remove(i);
                    RemoveInstance(i, true);
                    --g_InstancesPendingDeletion;
                }
                i = next;
            }
        }
    }
    if (n >= kRebuildFrom) Collision_RebuildTree(false);
    g_InstancesPendingDeletion = 0;
}

void CRoom::ApplyActivationChanges() {
    // Reactivations come first, then deactivations, each pass reading the successor before the
    // instance changes lists. UnlinkInstance also clears the mark, which has to be gone once the
    // instance is active again.
    for (CInstance* i = m_deactivated.first; i;) {
        CInstance* next = i->m_roomNext;
        if (!i->IsDeactivated()) {
            UnlinkInstance(i);
            InsertActiveByDepth(i);
            if (i->m_object) i->m_object->AddInstance(i);
            CLayerManager::InstanceActivationChanged(this, i);
        }
        i = next;
    }
    for (CInstance* i = m_active.first; i;) {
        CInstance* next = i->m_roomNext;
        if (i->IsDeactivated()) {
            MoveToDeactivated(i);
            // The object's instance list follows the room's active list: left here, and joined
            // again on reactivation above.
            if (i->m_object) i->m_object->RemoveInstance(i);
            CLayerManager::InstanceActivationChanged(this, i);
        }
        i = next;
    }
}

void CRoom::CleanUpInstances() {
    for (CInstance* i = m_active.first; i;) {
        CInstance* next = i->m_roomNext;
        // The counterpart of the destructor's sweep, which skips persistent instances.
        if (i->m_instanceFlags & kInstancePersistent) Perform_Event(i, i, kEventCleanUp, 0);
        i = next;
    }
}

int32_t CRoom::AddInstanceRecord(int32_t object_index, float x, float y) {
    const int64_t count = m_instanceEntries ? m_instanceEntries->count : 0;
    // The old block is the source of the copy, so it is freed only afterwards. Every call copies
    // all entries, which makes adding many of them slow.
    RoomEntryList* list = RoomEntryList::AllocateOwned(count + 1, m_instanceEntries, count);
    MemoryManager::Free(m_instanceEntries);
    m_instanceEntries = list;
    SyncOwnRecord();
    const int32_t id = Room_GetLastInstanceID() + 1;
    Room_SetLastInstanceID(id);
    // The old count is the index of the new last entry, which lies past the source's entries and
    // so always has storage of its own.
    uint8_t* e = list->Entry(count);
    // The position loses its fraction toward zero: 12.9 is stored as 12 and -3.7 as -3, the
    // negative value as its two's complement bits.
    LE_WriteU32(e + 0x00, static_cast<uint32_t>(TruncateToInt32(x)));
    LE_WriteU32(e + 0x04, static_cast<uint32_t>(TruncateToInt32(y)));
    LE_WriteU32(e + 0x08, static_cast<uint32_t>(object_index));
    LE_WriteU32(e + 0x0C, static_cast<uint32_t>(id));
    // No code: index 0 would be another room's first entry's code.
    LE_WriteU32(e + kRoomInstanceCreationCode, static_cast<uint32_t>(-1));
    WriteF32(e + 0x14, 1.0f);
    WriteF32(e + 0x18, 1.0f);
    WriteF32(e + 0x1C, 1.0f);
    LE_WriteU32(e + 0x20, 0);
    LE_WriteU32(e + 0x24, 0xFFFFFFFFu);
    WriteF32(e + 0x28, 0.0f);
    LE_WriteU32(e + kRoomInstancePreCreateCode, static_cast<uint32_t>(-1));
    return id;
}

void CRoom::ClearInstanceRecords() {
    MemoryManager::Free(m_instanceEntries);
    // A block with count 0 rather than null, so the own record still points at a valid list. Ids
    // given out earlier are not taken back.
    m_instanceEntries = RoomEntryList::Allocate(0);
    SyncOwnRecord();
}

void CRoom::SyncOwnRecord() {
    // A record inside the game-data image must not be written to, so only the room's own is
    // updated.
    if (!m_ownsEntries || !m_record) return;
    // The pointers are stored as raw bytes; at 8 bytes each they fill 88 to 95 and 96 to 103, the
    // end of the 104-byte record.
    std::memcpy(m_record + kOwnInstanceListSlot, &m_instanceEntries, sizeof m_instanceEntries);
    std::memcpy(m_record + kOwnTileListSlot, &m_tileEntries, sizeof m_tileEntries);
}
