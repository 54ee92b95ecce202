// Bringing a room's elements to life when it starts, undoing that when it ends, and the deep copy
// of one room's layers into another.
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "gfx/effects_manager.h"
#include "room/layer_detail.h"
#include "room/layer_manager.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "run/instance.h"
#include "seq/sequence_manager.h"

using namespace layer_detail;

namespace {

// A null source or a negative count reads as 0, so callers can loop without checks of their own.
// The count is copied out with memcpy because the bytes need not be aligned for an int32_t.
int32_t TileSourceCount(const uint8_t* source) {
    if (!source) return 0;
    int32_t count;
    std::memcpy(&count, source, sizeof count);
    return count < 0 ? 0 : count;
}

// Does no range check: i must lie between 0 and the count less one. With 8-byte pointers, entry 2
// is read 16 bytes past kOldTileSourcePointers.
const uint8_t* TileSourceEntry(const uint8_t* source, int32_t i) {
    const uint8_t* entry;
    std::memcpy(&entry, source + kOldTileSourcePointers + sizeof(uint8_t*) * size_t(i), sizeof entry);
    return entry;
}

// One owned block: the count, the pointers, then the records they point to (null stays null).
uint8_t* CopyTileSource(const uint8_t* source) {
    const int32_t count = TileSourceCount(source);
    // Room is set aside for a record even where the entry is null, so a record's place depends on
    // its index alone. With 3 entries and 8-byte pointers, the records start 24 bytes past
    // kOldTileSourcePointers, and record 2 lies two kRoomEntrySize further on.
    const size_t pointers = kOldTileSourcePointers + sizeof(uint8_t*) * size_t(count);
    auto* copy = static_cast<uint8_t*>(
        MemoryManager::Alloc(pointers + kRoomEntrySize * size_t(count), __FILE__, __LINE__, true));
    std::memcpy(copy, &count, sizeof count);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* from = TileSourceEntry(source, i);
        uint8_t* to = nullptr;
        // The stored pointer aims into the new block, so the copy does not depend on the source
        // staying alive.
        if (from) {
            to = copy + pointers + kRoomEntrySize * size_t(i);
            std::memcpy(to, from, kRoomEntrySize);
        }
        std::memcpy(copy + kOldTileSourcePointers + sizeof(uint8_t*) * size_t(i), &to, sizeof to);
    }
    return copy;
}

void AppendBlock(CLayerOldTilemapElement* element, OldTileBlock* block) {
    block->m_flink = nullptr;
    // The old last block is needed for both links, so m_blocksLast moves only after them. In an
    // empty list the new block becomes the first as well.
    block->m_blink = element->m_blocksLast;
    (element->m_blocksLast ? element->m_blocksLast->m_flink : element->m_blocksFirst) = block;
    element->m_blocksLast = block;
    ++element->m_blockCount;
}

void EmptyBlocks(CLayerOldTilemapElement* element) {
    while (OldTileBlock* block = element->m_blocksFirst) {
        // The list moves on before the block goes back to the pool, because its link can't be
        // relied on after that. m_tileSource is not touched, so BuildOldTilemap can fill the list
        // again from it.
        element->m_blocksFirst = block->m_flink;
        g_OldTileBlockPool.Return(block);
    }
    element->m_blocksLast = nullptr;
    element->m_blockCount = 0;
}

// Fits AddInstance to the callback form that InstanceIdMap_ForEach takes, with the room passed as
// the untyped argument. AddInstance turns away instances already on a layer, so offering all of
// them is harmless.
void OfferInstance(CInstance* instance, void* room) {
    CLayerManager::AddInstance(static_cast<CRoom*>(room), instance);
}

// Returns the record with its own type so that each case can go on filling it. Links, layer and
// runtime state are not copied here.
template <typename T>
T* CopyOf(const CLayerElementBase* source, T* copy) {
    copy->m_id = source->m_id;
    return copy;
}

// A record of the source element's kind keeping its id; null for a kind with nothing to copy.
CLayerElementBase* CopyElement(const CLayerElementBase* source) {
    switch (source->m_type) {
        case eLayerElementType_Background: {
            const auto* from = static_cast<const CLayerBackgroundElement*>(source);
            // A background element without data gets no copy, so it will be absent from the
            // destination room.
            if (!from->m_pBackground) return nullptr;
            auto* to = CopyOf(source, CLayerManager::NewBackgroundElement());
            to->m_pName = from->m_pName;
            // Each element gets its own data object, so a change to the copy's fields leaves the
            // source's as they were.
            to->m_pBackground = new CLayerBackgroundData(*from->m_pBackground);
            return to;
        }
        case eLayerElementType_Instance: {
            auto* to = CopyOf(source, CLayerManager::NewInstanceElement());
            // Only the id travels. The live pointer is left out because BindInstanceElement finds
            // the instance when the room starts.
            to->m_instanceID = static_cast<const CLayerInstanceElement*>(source)->m_instanceID;
            return to;
        }
        case eLayerElementType_OldTilemap: {
            const auto* from = static_cast<const CLayerOldTilemapElement*>(source);
            // Tiles may exist as stored records, as built blocks or as both; with neither there is
            // nothing to copy.
            if (!from->m_tileSource && !from->m_blocksFirst) return nullptr;
            auto* to = CopyOf(source, CLayerManager::NewOldTilemapElement());
            if (from->m_tileSource) to->m_tileSource = CopyTileSource(from->m_tileSource);
            to->m_tileCount = from->m_tileCount;
            for (const OldTileBlock* block = from->m_blocksFirst; block; block = block->m_flink) {
                OldTileBlock* copy = g_OldTileBlockPool.Take();
                std::memcpy(copy->tiles, block->tiles, sizeof block->tiles);
                copy->used = block->used;
                AppendBlock(to, copy);
            }
            // Copied blocks count as built. Without this, InstantiateElement would call
            // BuildOldTilemap, which appends, and the tiles would be there twice. With no blocks
            // the flag stays false, and they are built from m_tileSource.
            to->m_bRuntimeDataInitialised = to->m_blocksFirst != nullptr;
            return to;
        }
        case eLayerElementType_Sprite: {
            auto* to = CopyOf(source, CLayerManager::NewSpriteElement());
            const CLayerSpriteElement& from = *static_cast<const CLayerSpriteElement*>(source);
            to->m_pName = from.m_pName;
            to->m_spriteIndex = from.m_spriteIndex;
            to->m_imageIndex = from.m_imageIndex;
            to->m_imageSpeed = from.m_imageSpeed;
            to->m_speedType = from.m_speedType;
            to->m_imageScaleX = from.m_imageScaleX;
            to->m_imageScaleY = from.m_imageScaleY;
            to->m_imageAngle = from.m_imageAngle;
            to->m_imageBlend = from.m_imageBlend;
            to->m_imageAlpha = from.m_imageAlpha;
            to->m_x = from.m_x;
            to->m_y = from.m_y;
            // The position starts from the image index and not from the source's own
            // m_sequencePos.
            to->m_sequencePos = from.m_imageIndex;
            return to;
        }
        case eLayerElementType_Tilemap: {
            auto* to = CopyOf(source, CLayerManager::NewTilemapElement());
            const CLayerTilemapElement& from = *static_cast<const CLayerTilemapElement*>(source);
            to->m_pName = from.m_pName;
            to->m_backgroundIndex = from.m_backgroundIndex;
            to->m_x = from.m_x;
            to->m_y = from.m_y;
            to->m_mapWidth = from.m_mapWidth;
            to->m_mapHeight = from.m_mapHeight;
            to->m_animationTime = from.m_animationTime;
            // The mask travels with the cells, so a mask set on a template survives the start.
            to->m_tiledataMask = from.m_tiledataMask;
            // Widened before multiplying: a map of 65536 by 65536 has 4294967296 cells, which does
            // not fit in 32 bits.
            const int64_t cells = int64_t{from.m_mapWidth} * from.m_mapHeight;
            // Without cells or with an empty size, m_pTiles stays as NewTilemapElement left it,
            // while the size fields are still copied.
            if (from.m_pTiles && cells > 0) {
                to->m_pTiles = static_cast<uint32_t*>(
                    MemoryManager::Alloc(sizeof(uint32_t) * size_t(cells), __FILE__, __LINE__, false));
                std::memcpy(to->m_pTiles, from.m_pTiles, sizeof(uint32_t) * size_t(cells));
            }
            return to;
        }
        case eLayerElementType_ParticleSystem: {
            auto* to = CopyOf(source, CLayerManager::NewParticleSystemElement());
            to->m_pName = source->m_pName;
            // The system id is shared: both elements name the same particle system, and none is
            // created here.
            to->m_systemID = static_cast<const CLayerParticleElement*>(source)->m_systemID;
            return to;
        }
        case eLayerElementType_Tile: {
            auto* to = CopyOf(source, CLayerManager::NewTileElement());
            // Assigning the whole record also overwrites its base part, with the source's links
            // and runtime flag. The base is therefore saved first, with the new id already in it,
            // and put back afterwards.
            const CLayerElementBase base = *to;
            *to = *static_cast<const CLayerTileElement*>(source);
            static_cast<CLayerElementBase&>(*to) = base;
            to->m_pName = source->m_pName;
            return to;
        }
        case eLayerElementType_Sequence: {
            auto* to = CopyOf(source, CLayerManager::NewSequenceElement());
            const CLayerSequenceElement& from = *static_cast<const CLayerSequenceElement*>(source);
            // The base is kept as for tiles. Here it also preserves the new record's own
            // m_bRuntimeDataInitialised, so a sequence that is live in the source does not make
            // the copy look live.
            const CLayerElementBase base = *to;
            *to = from;
            static_cast<CLayerElementBase&>(*to) = base;
            to->m_pName = from.m_pName;
            to->m_dirtyFlags = 0;
            return to;
        }
        default:
            return nullptr;
    }
}

}  // namespace

// The flag makes a second call on the same element do nothing. The three special kinds set it
// themselves on success, so an element whose instance was not found, or whose sequence could not
// be created, can be tried again.
void CLayerManager::InstantiateElement(CRoom* room, CLayer* layer, CLayerElementBase* element) {
    if (!element || element->m_bRuntimeDataInitialised) return;
    switch (element->m_type) {
        case eLayerElementType_Instance:
            BindInstanceElement(room, layer, static_cast<CLayerInstanceElement*>(element));
            break;
        case eLayerElementType_OldTilemap:
            BuildOldTilemap(static_cast<CLayerOldTilemapElement*>(element));
            break;
        case eLayerElementType_Sequence:
            CreateSequenceInstance(room, static_cast<CLayerSequenceElement*>(element));
            break;
        default:
            element->m_bRuntimeDataInitialised = true;
            break;
    }
}

// Ties a recorded id to its live instance. If none exists yet, the element stays unbound, and
// AddInstanceToLayer can take it up later. Unlike that method, this one leaves the instance's
// m_depth alone.
void CLayerManager::BindInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element) {
    if (!room || !layer || !element || element->m_instanceID < 0) return;
    CInstance* instance = InstanceIdMap_Find(element->m_instanceID);
    if (!instance) return;
    // The instance may already sit on a layer through another element. That one has to go, or two
    // elements would hold the same instance.
    if ((instance->m_instanceFlags & kInstanceOnLayer) && instance->m_layerId != -1) {
        if (CLayer* holder = GetLayerFromID(room, instance->m_layerId)) {
            for (CLayerElementBase* e = holder->m_elements.first; e; e = e->m_flink) {
                if (e == element || BoundInstance(e) != instance) continue;
                room->m_elementMap.Remove(e->m_id);
                if (room->m_elementCache == e) room->m_elementCache = nullptr;
                UnlinkElement(holder, e);
                ReturnElement(e);
                // DropElement is not used here because the id must stay in the map, now leading to
                // the new element. The loop must end at this point, since e has gone back to the
                // pool and its link can't be followed. The holder is kept even if it is now empty.
                room->m_instanceElementMap.Insert(element->m_instanceID, element);
                break;
            }
        }
    }
    element->m_pInstance = instance;
    instance->m_layerId = layer->m_id;
    instance->m_instanceFlags |= kInstanceOnLayer;
    element->m_bRuntimeDataInitialised = true;
}

void CLayerManager::BuildOldTilemap(CLayerOldTilemapElement* element) {
    if (!element) return;
    const int32_t count = TileSourceCount(element->m_tileSource);
    element->m_tileCount = count;
    OldTileBlock* block = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        // A new block starts at every multiple of kSlots, the first at i = 0, so block is set
        // before its first use. A count of kSlots + 1 gives two blocks, the second with one slot
        // used.
        if (i % OldTileBlock::kSlots == 0) {
            block = g_OldTileBlockPool.Take();
            AppendBlock(element, block);
        }
        const uint8_t* entry = TileSourceEntry(element->m_tileSource, i);
        // A null entry still uses up its slot, so tile i stays in block i / kSlots at slot i %
        // kSlots.
        if (entry) block->tiles[i % OldTileBlock::kSlots] = Room_TileFromEntry(entry);
        ++block->used;
    }
    // Set even when there are no tiles, so an empty tilemap is not built again.
    element->m_bRuntimeDataInitialised = true;
}

void CLayerManager::CreateSequenceInstance(CRoom* room, CLayerSequenceElement* element) {
    if (!element) return;
    CSequenceInstance* instance = CSequenceManager::CreateInstance();
    if (!instance) {
        DebugConsole().Output("Couldn't create new sequence instance for layer element\n");
        return;
    }
    instance->m_sequenceIndex = element->m_sequenceIndex;
    instance->m_headPosition = element->m_headPosition;
    // The speed is taken over only if the sequence index resolves; otherwise the instance keeps
    // the speed it was created with.
    if (CSequenceManager::GetSequence(element->m_sequenceIndex))
        instance->m_speedScale = element->m_playbackSpeed;
    if (room) room->AddSequenceElement(element->m_id);
    // The element is tied to its instance and marked before the event is performed, so whatever
    // the event runs finds both in place.
    element->m_instanceIndex = instance->m_index;
    element->m_bRuntimeDataInitialised = true;
    CSequenceManager::PerformInstanceEvent(instance, 0, 0);
}

// Undoes InstantiateElement but leaves the element linked to its layer, so that it can be
// instantiated again. An element that was never brought to life is passed over.
void CLayerManager::UninstantiateElement(CRoom* room, CLayerElementBase* element) {
    if (!element || !element->m_bRuntimeDataInitialised) return;
    switch (element->m_type) {
        case eLayerElementType_Sequence: {
            auto* e = static_cast<CLayerSequenceElement*>(element);
            if (room) room->RemoveSequenceElement(e->m_id);
            if (CSequenceInstance* instance = CSequenceManager::GetInstance(e->m_instanceIndex)) {
                // The event needs a live instance, so it is performed before the instance is
                // destroyed.
                CSequenceManager::PerformInstanceEvent(instance, 12, 0);
                CSequenceManager::DestroyInstance(instance);
            }
            break;
        }
        case eLayerElementType_OldTilemap:
            EmptyBlocks(static_cast<CLayerOldTilemapElement*>(element));
            break;
        case eLayerElementType_Instance: {
            auto* e = static_cast<CLayerInstanceElement*>(element);
            if (e->m_instanceID >= 0) {
                // The instance is looked up by id and not through m_pInstance, so one that has
                // already left the id map is never touched.
                if (CInstance* instance = InstanceIdMap_Find(e->m_instanceID)) {
                    instance->m_instanceFlags &= ~kInstanceOnLayer;
                    instance->m_layerId = -1;
                }
            }
            e->m_pInstance = nullptr;
            break;
        }
        default:
            break;
    }
    element->m_bRuntimeDataInitialised = false;
}

// The order matters. Recorded elements bind first, so their instances keep the layer they were
// placed on; had the instances been offered first, AddInstance could have chosen a layer by depth.
// Only those still without a layer are placed by the second step.
void CLayerManager::InstantiateRoom(CRoom* room) {
    if (!room || !GameDataV2) return;
    for (CLayer* layer = room->m_layerFirst; layer; layer = layer->m_flink)
        for (CLayerElementBase* e = layer->m_elements.first; e;) {
            CLayerElementBase* next = e->m_flink;
            InstantiateElement(room, layer, e);
            e = next;
        }
    InstanceIdMap_ForEach(OfferInstance, room);
    // Binding ignores activation, so this pass sets up the order that the layer activation
    // built-ins rely on to stop early.
    for (CLayer* layer = room->m_layerFirst; layer; layer = layer->m_flink) MoveDeactivatedToEnd(layer);
}

// Elements are neither unlinked nor freed here, so following m_flink after the call holds. The
// script instance is dropped even when room is null.
void CLayerManager::UninstantiateRoom(CRoom* room) {
    if (room)
        for (CLayer* layer = room->m_layerFirst; layer; layer = layer->m_flink)
            for (CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink)
                UninstantiateElement(room, e);
    Layer_DropScriptInstance();
}

// The destination is emptied before the source is read, so the two must be different rooms. Layers
// and elements keep their ids, so an id taken from the source finds its counterpart in the copy.
void CLayerManager::CopyRoomLayers(CRoom* destination, const CRoom* source) {
    if (!destination || !source) return;
    CleanRoomLayers(destination);
    // The list is emptied here and filled again below, as each copied layer with an effect object
    // is added.
    destination->m_effectLayerIds.count = 0;
    for (const CLayer* from = source->m_layerFirst; from; from = from->m_flink) {
        LayerPools_Init();
        CLayer* layer = g_LayerPool.Take();
        layer->m_id = from->m_id;
        layer->m_depth = from->m_depth;
        layer->m_xoffset = from->m_xoffset;
        layer->m_yoffset = from->m_yoffset;
        layer->m_hspeed = from->m_hspeed;
        layer->m_vspeed = from->m_vspeed;
        layer->m_visible = from->m_visible;
        layer->SetBeginScript(from->m_beginScript);
        layer->SetEndScript(from->m_endScript);
        layer->SetEffect(from->m_effect);
        layer->m_effectActive = from->m_effectActive;
        layer->m_effectEnabled = from->m_effectEnabled;
        layer->m_shaderID = from->m_shaderID;
        // Has to follow both the id and SetEffect, since the test reads the layer's effect and the
        // list stores its id.
        if (EffectInstance_IsFXObject(&layer->m_effect)) destination->AddEffectLayer(layer->m_id);
        layer->m_pInitialEffectInfo = LayerEffectInfo_Copy(from->m_pInitialEffectInfo);
        Layer_CreateScriptInstanceIfNeeded(layer);
        // A name inside the loaded game data is shared, while any other is duplicated so that the
        // copy owns its text.
        if (from->m_pName)
            layer->m_pName =
                Wad_ContainsPointer(from->m_pName) ? from->m_pName : String_Duplicate(from->m_pName);
        // Kinds for which CopyElement returns null are left out, so a copied layer can hold fewer
        // elements than its source.
        for (const CLayerElementBase* e = from->m_elements.first; e; e = e->m_flink)
            if (CLayerElementBase* copy = CopyElement(e)) LinkElement(destination, layer, copy, false);
        // Appending at the end keeps the layers in the source's order. m_flink is not set here, so
        // this rests on the pool handing out a layer whose forward link is null.
        layer->m_blink = destination->m_layerLast;
        (destination->m_layerLast ? destination->m_layerLast->m_flink : destination->m_layerFirst) = layer;
        destination->m_layerLast = layer;
        ++destination->m_layerCount;
        // The list serves the walks over a room and the map serves lookup by id, so a layer has to
        // be entered in both.
        destination->m_layerMap.Insert(layer->m_id, layer);
    }
}
