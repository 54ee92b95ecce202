#include "room/room.h"

#include <cstring>

#include "core/console.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "physics/physics_world.h"
#include "room/layer_manager.h"
#include "run/collision_index.h"
#include "run/deferred_queues.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"
#include "runner/game_data.h"

CRoom* Run_Room = nullptr;

namespace {

constexpr int32_t kDumpLineLimit = 1000;

bool ListHolds(const CRoomInstanceList& list, const CInstance* instance) {
    for (const CInstance* i = list.first; i; i = i->m_roomNext)
        if (i == instance) return true;
    return false;
}

void Unlink(CRoomInstanceList& list, CInstance* instance) {
    (instance->m_roomPrevious ? instance->m_roomPrevious->m_roomNext : list.first) = instance->m_roomNext;
    (instance->m_roomNext ? instance->m_roomNext->m_roomPrevious : list.last) = instance->m_roomPrevious;
    instance->m_roomNext = instance->m_roomPrevious = nullptr;
    --list.count;
}

void Append(CRoomInstanceList& list, CInstance* instance) {
    instance->m_roomNext = nullptr;
    instance->m_roomPrevious = list.last;
    (list.last ? list.last->m_roomNext : list.first) = instance;
    list.last = instance;
    ++list.count;
}

// An instance is linked when it has a neighbour or heads the list.
bool Linked(const CRoomInstanceList& list, const CInstance* instance) {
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
    return at >= start && at - start <= data.size;
}

CRoom::CRoom() {
    for (RoomBackground*& background : m_backgrounds) background = new RoomBackground;
    for (RoomView*& view : m_views) view = new RoomView;
    Clear();
}

CRoom::~CRoom() {
    CRoom* const previous = Run_Room;
    Run_Room = this;
    if (GameDataV2) {
        for (CInstance* i = m_active.first; i;) {
            CInstance* next = i->m_roomNext;
            if (!(i->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated | kInstancePersistent)))
                Perform_Event(i, i, kEventCleanUp, 0);
            i = next;
        }
        // Carried instances go on to the next room: they only leave this one's lists.
        const InstanceQueue& carried = Run_PersistentInstances();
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
    delete m_physicsWorld;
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
        const RoomView kept = *view;
        *view = RoomView{};
        view->surfaceId = kept.surfaceId;
        if (!GameDataV2) view->cameraId = kept.cameraId;
    }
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
    ReleaseOwned();
    m_record = static_cast<uint8_t*>(MemoryManager::Alloc(kRoomBlankRecordSize, __FILE__, __LINE__, true));
    m_instanceEntries = RoomEntryList::Allocate(0);
    m_tileEntries = RoomEntryList::Allocate(0);
    constexpr uint32_t kInstanceListSlot = 88, kTileListSlot = 96;
    LE_WriteU32(m_record + kRoomRecordInstanceList, kInstanceListSlot);
    LE_WriteU32(m_record + kRoomRecordTileList, kTileListSlot);
    LE_WriteU32(m_record + kRoomRecordSpeed, 30);
    // The record's own list words hold real pointers, as a copy's record does.
    std::memcpy(m_record + kInstanceListSlot, &m_instanceEntries, sizeof m_instanceEntries);
    std::memcpy(m_record + kTileListSlot, &m_tileEntries, sizeof m_tileEntries);
    m_ownsEntries = true;
}

void CRoom::DumpActiveList() const {
    tagIConsole& console = DebugConsole();
    console.Output("Dump active list\n");
    int32_t lines = 0;
    for (const CInstance* i = m_active.first; i && lines < kDumpLineLimit; i = i->m_roomNext, ++lines)
        console.Output("0x%p\t%f\t%s\n", static_cast<const void*>(i), static_cast<double>(i->m_depth),
                       Object_Name(i->m_objectIndex));
}

void CRoom::Assign(int32_t, bool, bool) {
    CreateBlankRecord();
}

void CRoom::DeleteInstances() {}

void CRoom::DeleteDeactivatedInstances() {}

bool CRoom::HoldsInstance(const CInstance* instance) const {
    return ListHolds(m_active, instance) || ListHolds(m_deactivated, instance);
}

void CRoom::AppendActive(CInstance* instance) {
    Append(m_active, instance);
}

void CRoom::InsertActiveByDepth(CInstance* instance) {
    CInstance* after = m_active.last;
    while (after && after->m_sortedDepth > instance->m_depth) after = after->m_roomPrevious;
    instance->m_roomPrevious = after;
    instance->m_roomNext = after ? after->m_roomNext : m_active.first;
    (instance->m_roomNext ? instance->m_roomNext->m_roomPrevious : m_active.last) = instance;
    (after ? after->m_roomNext : m_active.first) = instance;
    ++m_active.count;
    instance->m_sortedDepth = instance->m_depth;
}

void CRoom::MoveToDeactivated(CInstance* instance) {
    UnlinkInstance(instance);
    Append(m_deactivated, instance);
    instance->m_instanceFlags |= kInstanceInDeactivatedList;
}

void CRoom::UnlinkInstance(CInstance* instance) {
    if (instance->m_instanceFlags & kInstanceInDeactivatedList) {
        if (Linked(m_deactivated, instance)) Unlink(m_deactivated, instance);
        instance->m_instanceFlags &= ~kInstanceInDeactivatedList;
    } else if (Linked(m_active, instance)) {
        Unlink(m_active, instance);
    }
}
