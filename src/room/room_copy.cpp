// Room copies: room start copies the template into the running room and instantiates it,
// room_duplicate makes a template that owns copies of the source's entries, room_assign copies
// and instantiates at once.
#include <cstring>

#include "core/code_object.h"
#include "core/gc_roots.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/runtime_error.h"
#include "physics/physics_world.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "run/collision_index.h"
#include "run/deferred_queues.h"
#include "run/instance.h"
#include "run/object.h"

namespace {

// Turns an alpha byte of 0 to 255 into the range 0 to 1.
constexpr float kEntryAlphaScale = 255.0f;

float ReadF32(const uint8_t* p) {
    return LE_ReadF32(p);
}

// The count of an entry list that its record's list word says exists; 0 when the word is 0.
int64_t CountedEntries(const RoomEntryList* list, const uint8_t* record, uint32_t word) {
    // `word` is the byte offset of the list word inside the record. The record has the last say: a
    // list that is present counts as empty while its word is 0.
    if (!list || !record || LE_ReadU32(record + word) == 0) return 0;
    return list->count;
}

// Tells whether a persistent instance with this id is waiting to be carried into the room. The
// queue can hold null items, which are skipped.
bool CarriedIn(int32_t id) {
    const InstanceQueue& carried = Run_PersistentInstances();
    for (int32_t i = 0; i < carried.count; ++i)
        if (carried.items[i] && carried.items[i]->m_id == id) return true;
    return false;
}

// Reads an index that loading stored in the entry; a negative one means the entry has no code of
// that kind.
CCode* EntryCode(const uint8_t* entry, uint32_t word) {
    const int32_t index = LE_ReadI32(entry + word);
    return index < 0 ? nullptr : Code_GetByIndex(index);
}

}  // namespace

// Makes this room a copy of `source` in steps that build on each other: settings, views and
// cameras, physics world, layers, entry lists, and last the instances. The layers and the world
// have to be there before Instantiate, which puts new instances into both.
void CRoom::Assign(const CRoom* source, bool clear_first, bool instantiate) {
    // Runs before the source is looked at, so with a null source the room ends up cleared and
    // nothing more.
    if (clear_first) Clear();
    if (!source || source == this) return;

    // Freeing the old text first is possible because the source is known to be another room by
    // now.
    MemoryManager::Free(m_caption);
    m_caption = source->m_caption ? String_Duplicate(source->m_caption) : nullptr;
    MemoryManager::Free(m_creationCodeText);
    m_creationCodeText = source->m_creationCodeText ? String_Duplicate(source->m_creationCodeText) : nullptr;
    // The pointer is shared, not duplicated: both rooms refer to the same CCode.
    m_creationCode = source->m_creationCode;
    m_width = source->m_width;
    m_height = source->m_height;
    m_speed = source->m_speed;
    m_persistent = source->m_persistent;
    m_colour = source->m_colour;
    m_showColour = source->m_showColour;
    m_physicsEnabled = source->m_physicsEnabled;
    m_gravityX = source->m_gravityX;
    m_gravityY = source->m_gravityY;
    m_pixelToMetre = source->m_pixelToMetre;
    m_viewsEnabled = source->m_viewsEnabled;
    m_clearViewBackground = source->m_clearViewBackground;
    m_clearDisplayBuffer = source->m_clearDisplayBuffer;
    for (int i = 0; i < 8; ++i) {
        *m_backgrounds[i] = *source->m_backgrounds[i];
        // The struct copy would overwrite the surface this room's view draws into, so that id is
        // put back afterwards.
        const int32_t own_surface = m_views[i]->surfaceId;
        *m_views[i] = *source->m_views[i];
        m_views[i]->surfaceId = own_surface;
        if (GameDataV2) {
            // After the struct copy both views name the same camera. The clone gives this room a
            // camera it can move without moving the source's; if there is nothing to clone, the id
            // becomes -1.
            CCamera* clone = CCameraManager::CloneCamera(source->m_views[i]->cameraId);
            m_views[i]->cameraId = clone ? clone->GetID() : -1;
        }
    }
    delete m_physicsWorld;
    // Cleared so that a source without a world leaves null here and not the deleted pointer.
    m_physicsWorld = nullptr;
    if (const CPhysicsWorld* world = source->m_physicsWorld) m_physicsWorld = new CPhysicsWorld(*world);

    CLayerManager::CopyRoomLayers(this, source);

    if (m_ownsEntries) {
        // The speed is taken from the source's record, not from its m_speed, with 30 when it has
        // no record.
        const uint32_t speed = source->m_record ? LE_ReadU32(source->m_record + kRoomRecordSpeed) : 30;
        const int64_t instances =
            CountedEntries(source->m_instanceEntries, source->m_record, kRoomRecordInstanceList);
        const int64_t tiles = CountedEntries(source->m_tileEntries, source->m_record, kRoomRecordTileList);
        // Both lists are copied while the old ones still exist; the old ones are freed further
        // down, just before the new ones take their place.
        RoomEntryList* instance_entries =
            RoomEntryList::AllocateOwned(instances, source->m_instanceEntries, instances);
        RoomEntryList* tile_entries = RoomEntryList::AllocateOwned(tiles, source->m_tileEntries, tiles);
        // A record of its own; the texts copied above stay.
        char* const caption = m_caption;
        char* const code_text = m_creationCodeText;
        // The fields are emptied during CreateBlankRecord, so that it cannot touch the texts just
        // copied, and are set again right after it.
        m_caption = m_creationCodeText = nullptr;
        CreateBlankRecord();
        m_caption = caption;
        m_creationCodeText = code_text;
        // Has to follow CreateBlankRecord, because m_record is the new record only from then on.
        LE_WriteU32(m_record + kRoomRecordSpeed, speed);
        MemoryManager::Free(m_instanceEntries);
        MemoryManager::Free(m_tileEntries);
        m_instanceEntries = instance_entries;
        m_tileEntries = tile_entries;
        // Called once both new lists are in place, since it is the room's own record that has to
        // agree with them.
        SyncOwnRecord();
        m_tileCount = static_cast<int32_t>(tiles);
    } else {
        // The record is borrowed from the source, while the instance entries below are copied.
        m_record = source->m_record;
        // The running room keeps its own copy of the entries, so a template replaced while it
        // runs cannot pull them from under it.
        MemoryManager::Free(m_instanceEntries);
        m_instanceEntries =
            source->m_instanceEntries
                ? RoomEntryList::AllocateOwned(source->m_instanceEntries->count, source->m_instanceEntries,
                                               source->m_instanceEntries->count)
                : nullptr;
    }

    // With a record to work from, tiles and instances are built from the entries. Without that
    // step a room that does not own entries takes over the source's finished tile array, and a
    // room that owns entries keeps just those.
    if (instantiate && source->m_record) {
        Instantiate(source);
    } else if (!m_ownsEntries) {
        MemoryManager::Free(m_tiles);
        m_tileCount = m_tileCapacity = source->m_tileCount;
        // Stays null when there are no tiles, so there is no empty allocation and no copy from the
        // source's array.
        m_tiles = nullptr;
        if (m_tileCount > 0) {
            m_tiles = static_cast<RoomTileRecord*>(MemoryManager::Alloc(
                sizeof(RoomTileRecord) * static_cast<size_t>(m_tileCount), __FILE__, __LINE__, false));
            std::memcpy(m_tiles, source->m_tiles, sizeof(RoomTileRecord) * static_cast<size_t>(m_tileCount));
        }
    }
    // Runs in every case: instances that live in the source are added to those Instantiate has
    // just created.
    CopyInstancesFrom(source);
}

// Creates instances and tiles in this room from the source's entries. The source must have a
// record, which Assign checks, and the layers must already be copied, because the layer for an
// instance is looked up in this room by instance id.
void CRoom::Instantiate(const CRoom* source) {
    RoomEntryList* tile_source = nullptr;
    int32_t tile_count = 0;
    if (LE_ReadU32(source->m_record + kRoomRecordTileList) != 0 && source->m_tileEntries) {
        tile_source = source->m_tileEntries;
        tile_count = static_cast<int32_t>(tile_source->count);
    }
    m_tileCount = tile_count;

    if (RoomEntryList* entries = source->m_instanceEntries) {
        MemoryManager::Free(m_pendingCreationIds);
        // Sized for every entry, and for at least one so that an empty list does not ask for 0
        // bytes. Ids are stored without gaps: of 5 entries with one carried over and one without
        // an object, 3 ids are recorded.
        m_pendingCreationIds = static_cast<int32_t*>(MemoryManager::Alloc(
            sizeof(int32_t) * static_cast<size_t>(entries->count > 0 ? entries->count : 1), __FILE__,
            __LINE__, true));
        m_pendingCreationCount = 0;
        for (int64_t n = 0; n < entries->count; ++n) {
            const uint8_t* e = entries->Entry(n);
            if (!e) continue;
            const int32_t object = LE_ReadI32(e + 0x08);
            const int32_t id = LE_ReadI32(e + 0x0C);
            // An entry without an object creates nothing. An id that is being carried in already
            // has its instance, and a second one would put the same id into the map twice.
            if (object < 0 || CarriedIn(id)) continue;
            auto* instance = new CInstance(static_cast<float>(LE_ReadI32(e + 0x00)),
                                           static_cast<float>(LE_ReadI32(e + 0x04)), id, object, true);
            instance->m_creationCode = EntryCode(e, kRoomInstanceCreationCode);
            instance->m_preCreateCode = EntryCode(e, kRoomInstancePreCreateCode);
            instance->SetImageXScale(ReadF32(e + 0x14));
            instance->SetImageYScale(ReadF32(e + 0x18));
            instance->m_imageSpeed = ReadF32(e + 0x1C);
            instance->m_imageIndex = static_cast<float>(LE_ReadI32(e + 0x20));
            // One word holds both values: the low 24 bits are the blend colour and the top byte is
            // the alpha. 0x80FFFFFF gives a blend of 0xFFFFFF and an alpha of 128 / 255, about
            // 0.5.
            const uint32_t colour = LE_ReadU32(e + 0x24);
            instance->m_blend = colour & 0xFFFFFF;
            instance->m_alpha = static_cast<float>(colour >> 24) / kEntryAlphaScale;
            instance->SetImageAngle(ReadF32(e + 0x28));
            // Placed after scale, frame and angle have been set, so that it works from the final
            // values of the entry.
            instance->UpdateSimpleTransform();
            CurrentEvent().objectIndex = instance->m_objectIndex;
            instance->CreatePhysicsBody(this);
            CLayerManager::AddInstanceToLayer(
                this, CLayerManager::GetLayerFromID(this, CLayerManager::GetInstanceLayerID(this, id)),
                instance);
            // From here on the instance becomes visible to the rest of the runner: as a global
            // object for the collector, in the active list, in the id map and in the collision
            // index. Its fields are complete by then.
            GC_AddGlobalObject(instance);
            InsertActiveByDepth(instance);
            InstanceIdMap_Add(id, instance);
            Collision_AddInstance(instance);
            m_pendingCreationIds[m_pendingCreationCount++] = id;
        }
    }

    if (tile_source) {
        MemoryManager::Free(m_tiles);
        // Reset before the allocation, so a list with no entries leaves null and not the freed
        // array.
        m_tiles = nullptr;
        m_tileCapacity = tile_count;
        if (tile_count > 0)
            m_tiles = static_cast<RoomTileRecord*>(MemoryManager::Alloc(
                sizeof(RoomTileRecord) * static_cast<size_t>(tile_count), __FILE__, __LINE__, true));
        // A null entry is passed over but keeps its place, so tile i always belongs to entry i.
        for (int32_t i = 0; i < tile_count; ++i)
            if (const uint8_t* e = tile_source->Entry(i)) m_tiles[i] = Room_TileFromEntry(e);
    }
}

// Copies the live instances of the source, active and deactivated, into the matching lists of this
// room. For a source that has never run, both lists would normally be empty and nothing happens.
void CRoom::CopyInstancesFrom(const CRoom* source) {
    const int32_t internal = Object_InternalIndex();
    for (const CInstance* from = source->m_active.first; from; from = from->m_roomNext) {
        // Created with an internal object and placeholder values; CopyFrom then fills it from the
        // real instance. That is why m_id is read for the map only after that call.
        auto* copy = new CInstance(0, 0, 0, internal, false);
        copy->CopyFrom(from, true);
        // The flag describes the original's place in the collision tree. The copy has not been put
        // there, so it must not claim to be.
        copy->m_instanceFlags &= ~kInstanceInTree;
        GC_AddGlobalObject(copy);
        InsertActiveByDepth(copy);
        InstanceIdMap_Add(copy->m_id, copy);
    }
    for (const CInstance* from = source->m_deactivated.first; from; from = from->m_roomNext) {
        auto* copy = new CInstance(0, 0, 0, internal, false);
        copy->CopyFrom(from, false);
        copy->m_instanceFlags &= ~kInstanceInTree;
        GC_AddGlobalObject(copy);
        // Flag and list have to agree, so the flag is set together with the append. Appending
        // keeps the source's order, whereas active copies are placed by depth.
        copy->m_instanceFlags |= kInstanceInDeactivatedList;
        AppendDeactivated(copy);
        InstanceIdMap_Add(copy->m_id, copy);
    }
}
