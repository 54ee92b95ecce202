/*
 * Keeps a room's layers in a doubly linked list of ascending depth and each layer's elements in a
 * list of their own, with id maps in the room for direct lookup. Layers and elements are taken
 * from shared pools, given an id, linked and entered in the maps; removal takes them out again and
 * hands the record back to its pool, so a pointer to a removed layer or element must not be kept.
 * Active instances are linked towards the front of a layer, and merging or moving puts deactivated
 * ones at its end. The id counters are shared by all rooms.
 */
#include "room/layer_manager.h"

#include <algorithm>
#include <cstdint>

#include "core/memory_manager.h"
#include "room/layer_detail.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/instance.h"
#include "run/instance_destroy.h"

int32_t CLayerManager::m_targetRoom = -1;

using namespace layer_detail;

namespace {

int32_t g_layerIdCounter = 0;
// A floor for the next layer id, kept apart from the counter because it may be set lower again:
// with the counter at 40, a base of 12 gives 41 next and a base of 90 gives 91.
int32_t g_layerIdBase = 0;
int32_t g_elementIdCounter = 0;

// An instance id that stands for no instance to destroy.
constexpr int32_t kNoDestroyInstanceId = -14;

// Folds only the letters A to Z, so the locale has no influence and bytes above 127 must match
// exactly. Both strings must be non-null. "ab" against "abc" fails at the third byte, 0 against
// 'c', so neither string is read past its terminator.
bool AsciiEqualsIgnoreCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// A name can point into the block that Wad_ContainsPointer tests for, where it is no allocation of
// its own; only other names, such as copies from String_Duplicate, are freed.
void FreeName(const char* name) {
    if (name && !Wad_ContainsPointer(name)) MemoryManager::Free(const_cast<char*>(name));
}

// Layer list surgery.
void UnlinkLayer(CRoom* room, CLayer* layer) {
    (layer->m_blink ? layer->m_blink->m_flink : room->m_layerFirst) = layer->m_flink;
    (layer->m_flink ? layer->m_flink->m_blink : room->m_layerLast) = layer->m_blink;
    layer->m_flink = layer->m_blink = nullptr;
    // The layer map still holds the layer at this point, so a caller that retires the layer must
    // remove that entry as well.
    --room->m_layerCount;
}

// Puts the layer after `after` (at the front when null).
void InsertLayerAfter(CRoom* room, CLayer* layer, CLayer* after) {
    layer->m_blink = after;
    // The follower is read before the neighbours' links are overwritten. In an empty list both
    // ends come to point at the new layer.
    layer->m_flink = after ? after->m_flink : room->m_layerFirst;
    (layer->m_flink ? layer->m_flink->m_blink : room->m_layerLast) = layer;
    (after ? after->m_flink : room->m_layerFirst) = layer;
    ++room->m_layerCount;
}

// Frees what the layer owns except its elements: the list head is merely reset, so the elements
// must already be removed or handed to another layer.
void ReleaseLayerContents(CLayer* layer) {
    FreeName(layer->m_pName);
    layer->m_pName = nullptr;
    LayerEffectInfo_Free(layer->m_pInitialEffectInfo);
    layer->m_pInitialEffectInfo = nullptr;
    if (layer->m_gcProxy) layer->m_gcProxy->Detach();
    layer->m_gcProxy = nullptr;
    RValue_Free(&layer->m_beginScript);
    RValue_Free(&layer->m_endScript);
    RValue_Free(&layer->m_effect);
    layer->m_elements = LayerElementList{};
}

// The moving layer's elements go after T's, then T's deactivated instance elements to the end.
void MergeInto(CRoom* room, CLayer* moving, CLayer* target) {
    LayerElementList& from = moving->m_elements;
    LayerElementList& to = target->m_elements;
    // Elements keep their ids, so the room's element maps stay valid; the back pointers and the
    // layer id stored in bound instances must follow before the old layer is recycled.
    for (CLayerElementBase* e = from.first; e; e = e->m_flink) {
        e->m_layer = target;
        if (CInstance* instance = BoundInstance(e)) instance->m_layerId = target->m_id;
    }
    // The whole chain is joined in one step: 3 elements in the target and 2 moving give a count of
    // 5. An empty source has no first element to join and is skipped.
    if (from.first) {
        from.first->m_blink = to.last;
        (to.last ? to.last->m_flink : to.first) = from.first;
        to.last = from.last;
        to.count += from.count;
    }
    from = LayerElementList{};
    MoveDeactivatedToEnd(target);
    UnlinkLayer(room, moving);
    // The id is needed here as the key, and Return below resets it to -1.
    room->m_layerMap.Remove(moving->m_id);
    ReleaseLayerContents(moving);
    g_LayerPool.Return(moving);
}

// Id and depth must be set before InsertLayerByDepth, which uses the id as map key and the depth
// to find the place.
CLayer* TakeLayer(CRoom* room, int32_t depth, bool dynamic) {
    LayerPools_Init();
    CLayer* layer = g_LayerPool.Take();
    layer->m_id = CLayerManager::NextLayerID();
    layer->m_depth = depth;
    layer->m_dynamic = dynamic;
    if (room) CLayerManager::InsertLayerByDepth(room, layer);
    return layer;
}

}  // namespace

namespace layer_detail {

// Element list surgery.
void UnlinkElement(CLayer* layer, CLayerElementBase* element) {
    LayerElementList& list = layer->m_elements;
    (element->m_blink ? element->m_blink->m_flink : list.first) = element->m_flink;
    (element->m_flink ? element->m_flink->m_blink : list.last) = element->m_blink;
    // Clearing the links means a loop that unlinks must read the neighbour first. m_layer and the
    // room's maps are left as they are.
    element->m_flink = element->m_blink = nullptr;
    --list.count;
}

// Changes the list alone; setting m_layer and filling the maps is LinkElement's work. A null
// `after` means the front.
void InsertElementAfter(CLayer* layer, CLayerElementBase* element, CLayerElementBase* after) {
    LayerElementList& list = layer->m_elements;
    element->m_blink = after;
    element->m_flink = after ? after->m_flink : list.first;
    (element->m_flink ? element->m_flink->m_blink : list.last) = element;
    (after ? after->m_flink : list.first) = element;
    ++list.count;
}

// Null both for other element kinds and for an instance element with no instance bound, so callers
// need to test only the result. The type test must come before the cast.
CInstance* BoundInstance(const CLayerElementBase* element) {
    if (element->m_type != eLayerElementType_Instance) return nullptr;
    return static_cast<const CLayerInstanceElement*>(element)->m_pInstance;
}

bool IsDeactivatedInstanceElement(const CLayerElementBase* element) {
    const CInstance* instance = BoundInstance(element);
    return instance && instance->IsDeactivated();
}

// Walks from back to front, so an element moved behind the walk is not met again. Active elements
// keep their order while the moved ones come out reversed: with A and C deactivated, A B C D
// becomes A B D C and then B D C A.
void MoveDeactivatedToEnd(CLayer* layer) {
    CLayerElementBase* element = layer->m_elements.last;
    for (int32_t n = layer->m_elements.count; n > 0 && element; --n) {
        // Read first because UnlinkElement clears m_blink.
        CLayerElementBase* previous = element->m_blink;
        if (IsDeactivatedInstanceElement(element) && element != layer->m_elements.last) {
            UnlinkElement(layer, element);
            InsertElementAfter(layer, element, layer->m_elements.last);
        }
        element = previous;
    }
}

// Each pool resets and deletes records as its own type, so the base pointer is cast back according
// to m_type. The element must be unlinked and its data released, since the reset overwrites both
// links and pointers.
void ReturnElement(CLayerElementBase* element) {
    switch (element->m_type) {
        case eLayerElementType_Background:
            g_BackgroundElementPool.Return(static_cast<CLayerBackgroundElement*>(element));
            break;
        case eLayerElementType_Instance:
            g_InstanceElementPool.Return(static_cast<CLayerInstanceElement*>(element));
            break;
        case eLayerElementType_OldTilemap:
            g_OldTilemapElementPool.Return(static_cast<CLayerOldTilemapElement*>(element));
            break;
        case eLayerElementType_Sprite:
            g_SpriteElementPool.Return(static_cast<CLayerSpriteElement*>(element));
            break;
        case eLayerElementType_Tilemap:
            g_TilemapElementPool.Return(static_cast<CLayerTilemapElement*>(element));
            break;
        case eLayerElementType_ParticleSystem:
            g_ParticleElementPool.Return(static_cast<CLayerParticleElement*>(element));
            break;
        case eLayerElementType_Tile:
            g_TileElementPool.Return(static_cast<CLayerTileElement*>(element));
            break;
        case eLayerElementType_Sequence:
            g_SequenceElementPool.Return(static_cast<CLayerSequenceElement*>(element));
            break;
        default:
            break;
    }
}

}  // namespace layer_detail

// Before the first layer of larger depth, so after every layer of equal depth.
void CLayerManager::InsertLayerByDepth(CRoom* room, CLayer* layer) {
    // Searching from the back finds the place behind equal depths: adding 100 to 0, 100, 100, 200
    // stops at the second 100.
    CLayer* after = room->m_layerLast;
    while (after && after->m_depth > layer->m_depth) after = after->m_blink;
    InsertLayerAfter(room, layer, after);
    room->m_layerMap.Insert(layer->m_id, layer);
}

int32_t CLayerManager::NextElementID() {
    return g_elementIdCounter++;
}

int32_t CLayerManager::NextLayerID() {
    // Loaded ids come from files as they are: past the largest id, later layers share it.
    const int32_t last = std::max(g_layerIdCounter, g_layerIdBase);
    // Holds at INT32_MAX, because signed overflow would be undefined behaviour.
    g_layerIdCounter = last < INT32_MAX ? last + 1 : INT32_MAX;
    return g_layerIdCounter;
}

// Can only raise the counter: at 10, noting 7 changes nothing, while noting 20 makes the next id
// 21 unless the base is higher.
void CLayerManager::NoteLayerID(int32_t id) {
    g_layerIdCounter = std::max(g_layerIdCounter, id);
}

void CLayerManager::SetLayerIDBase(int32_t base) {
    g_layerIdBase = base;
}

int32_t CLayerManager::LayerIDBase() {
    return g_layerIdBase;
}

// Ids restart here, so they stay unique only if no room still holds layers or elements.
void CLayerManager::Finalise() {
    LayerPools_Finalise();
    g_layerIdCounter = g_layerIdBase = g_elementIdCounter = 0;
}

CLayer* CLayerManager::AddLayer(CRoom* room, int32_t depth, const char* name) {
    CLayer* layer = TakeLayer(room, depth, false);
    if (name) layer->m_pName = String_Duplicate(name);
    return layer;
}

CLayer* CLayerManager::AddDynamicLayer(CRoom* room, int32_t depth) {
    return TakeLayer(room, depth, true);
}

// The layer stores its own copy, so the caller keeps ownership of `name`; null leaves the layer
// unnamed.
void CLayerManager::SetLayerName(CLayer* layer, const char* name) {
    if (!layer) return;
    FreeName(layer->m_pName);
    layer->m_pName = name ? String_Duplicate(name) : nullptr;
}

CLayer* CLayerManager::GetLayerFromID(CRoom* room, int32_t id) {
    if (!room) return nullptr;
    auto* slot = room->m_layerMap.Find(id);
    return slot ? slot->value : nullptr;
}

// Names have no index, so the list is scanned; of several layers with the same name the one of
// smallest depth wins. Unnamed layers are skipped.
CLayer* CLayerManager::GetLayerFromName(CRoom* room, const char* name) {
    if (!room || !name) return nullptr;
    for (CLayer* layer = room->m_layerFirst; layer; layer = layer->m_flink)
        if (layer->m_pName && AsciiEqualsIgnoreCase(layer->m_pName, name)) return layer;
    return nullptr;
}

int32_t CLayerManager::GetLayerCount(CRoom* room) {
    return room ? room->m_layerCount : 0;
}

// Counts from 0 in list order, so n = 0 is the layer of smallest depth.
CLayer* CLayerManager::GetNthLayer(CRoom* room, int32_t n) {
    if (!room || n < 0 || n >= room->m_layerCount) return nullptr;
    CLayer* layer = room->m_layerFirst;
    while (layer && n-- > 0) layer = layer->m_flink;
    return layer;
}

// The -1 for a missing layer can also be a real depth; a caller that must tell them apart has to
// look up the layer itself.
int32_t CLayerManager::GetLayerDepthFromID(CRoom* room, int32_t id) {
    CLayer* layer = GetLayerFromID(room, id);
    return layer ? layer->m_depth : -1;
}

// Relies on the ascending order to stop early: a search for 100 in 0, 50, 200 ends at 200. With
// dynamic_only, other layers of the same depth are passed over.
CLayer* CLayerManager::FindLayerWithDepth(CRoom* room, int32_t depth, bool dynamic_only) {
    if (!room) return nullptr;
    for (CLayer* layer = room->m_layerFirst; layer && layer->m_depth <= depth; layer = layer->m_flink)
        if (layer->m_depth == depth && (!dynamic_only || layer->m_dynamic)) return layer;
    return nullptr;
}

// After a merge the layer passed in is back in its pool, so the caller must not use that pointer
// again. Merging happens only when the depth grows and both layers are dynamic.
void CLayerManager::SetLayerDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge) {
    if (!room || !layer || layer->m_depth == depth) return;
    // Compared before m_depth is overwritten, as the direction decides which way to search.
    const bool deeper = depth > layer->m_depth;
    layer->m_depth = depth;
    if (deeper) {
        // A layer moving deeper lands behind those of equal depth: the first of 0, 100, 200, 300
        // set to 200 passes 100 and 200 and is linked before 300.
        CLayer* place = layer->m_flink;
        for (; place && place->m_depth <= depth; place = place->m_flink) {
            if (merge && place->m_depth == depth && place->m_dynamic && layer->m_dynamic) {
                MergeInto(room, layer, place);
                return;
            }
        }
        // The follower is still the right one, so the new depth alone is enough.
        if (place == layer->m_flink) return;
        UnlinkLayer(room, layer);
        InsertLayerAfter(room, layer, place ? place->m_blink : room->m_layerLast);
    } else {
        // A layer moving the other way lands ahead of its equals: the last of 0, 100, 100, 300 set
        // to 100 walks back to 0 and is linked right after it.
        CLayer* place = layer->m_blink;
        while (place && place->m_depth >= depth) place = place->m_blink;
        if (place == layer->m_blink) return;
        UnlinkLayer(room, layer);
        InsertLayerAfter(room, layer, place);
    }
}

void CLayerManager::SetLayerDepth(CRoom* room, int32_t layer_id, int32_t depth, bool merge) {
    SetLayerDepth(room, GetLayerFromID(room, layer_id), depth, merge);
}

void CLayerManager::RemoveLayer(CRoom* room, int32_t layer_id) {
    CLayer* layer = GetLayerFromID(room, layer_id);
    if (!layer || layer->m_deleting) return;
    // Destroying instances runs scripts, which may ask to remove this same layer; the flag makes
    // such a nested call return while this one finishes.
    layer->m_deleting = true;
    while (layer->m_elements.first) RemoveElementFromLayer(room, layer, layer->m_elements.first, true);
    UnlinkLayer(room, layer);
    room->m_layerMap.Remove(layer_id);
    ReleaseLayerContents(layer);
    g_LayerPool.Return(layer);
}

void CLayerManager::CleanRoomLayers(CRoom* room) {
    if (!room) return;
    // Passing false below unbinds the instances without destroying them. Layers need not leave the
    // layer map one by one, since the maps are dropped whole after the loop.
    while (CLayer* layer = room->m_layerFirst) {
        while (layer->m_elements.first) RemoveElementFromLayer(room, layer, layer->m_elements.first, false);
        UnlinkLayer(room, layer);
        ReleaseLayerContents(layer);
        g_LayerPool.Return(layer);
    }
    room->m_layerMap.ReleaseStorage();
    room->m_elementMap.ReleaseStorage();
    room->m_instanceElementMap.ReleaseStorage();
    room->m_elementCache = nullptr;
}

void CLayerManager::LinkElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool append) {
    if (!room || !layer || !element) return;
    // Null links at the front, which is where an instance goes unless `append` is set.
    CLayerElementBase* after = nullptr;
    if (element->m_type == eLayerElementType_Instance) {
        if (append) after = layer->m_elements.last;
    } else {
        // Other kinds go behind the leading run of active instances: after two active instances
        // and a tile, the new element becomes third. An unbound instance element ends the run just
        // as a deactivated one does.
        for (CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink) {
            const CInstance* instance = BoundInstance(e);
            if (!instance || instance->IsDeactivated()) break;
            after = e;
        }
    }
    InsertElementAfter(layer, element, after);
    element->m_layer = layer;
    room->m_elementMap.Insert(element->m_id, element);
    // Instance elements have a second index by instance id, so m_instanceID must be filled in
    // before linking.
    if (element->m_type == eLayerElementType_Instance)
        room->m_instanceElementMap.Insert(static_cast<CLayerInstanceElement*>(element)->m_instanceID,
                                          element);
}

int32_t CLayerManager::AddElement(CRoom* room, CLayer* layer, CLayerElementBase* element, bool instantiate) {
    if (!room || !layer || !element) return -1;
    // Replaces any id the element carried, and comes before LinkElement because it is the map key.
    element->m_id = NextElementID();
    LinkElement(room, layer, element, false);
    if (instantiate && !element->m_bRuntimeDataInitialised) InstantiateElement(room, layer, element);
    return element->m_id;
}

int32_t CLayerManager::AddElementAtDepth(CRoom* room, int32_t depth, CLayerElementBase* element,
                                         bool instantiate, bool dynamic_only) {
    if (!room || !element) return -1;
    CLayer* layer = FindLayerWithDepth(room, depth, dynamic_only);
    if (!layer) {
        // Only dynamic callers get a missing layer created; for others the element stays unlinked
        // and remains the caller's.
        if (!dynamic_only) return -1;
        layer = AddDynamicLayer(room, depth);
    }
    return AddElement(room, layer, element, instantiate);
}

CLayerElementBase* CLayerManager::GetElementFromID(CRoom* room, int32_t id, CLayer** layer_out) {
    if (!room) return nullptr;
    // The last element found is tried before the map, which makes repeated lookups of one id
    // cheap. Removal must clear this pointer, because the record behind it is recycled.
    CLayerElementBase* element = room->m_elementCache;
    if (!element || element->m_id != id) {
        auto* slot = room->m_elementMap.Find(id);
        element = slot ? slot->value : nullptr;
        if (element) room->m_elementCache = element;
    }
    if (layer_out) *layer_out = element ? element->m_layer : nullptr;
    return element;
}

CLayerElementBase* CLayerManager::GetElementFromName(CLayer* layer, const char* name) {
    if (!layer || !name) return nullptr;
    for (CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink)
        if (e->m_pName && AsciiEqualsIgnoreCase(e->m_pName, name)) return e;
    return nullptr;
}

CLayerElementBase* CLayerManager::GetElementFromName(CRoom* room, const char* name, CLayer** layer_out) {
    // Cleared first so that each failing path leaves it null.
    if (layer_out) *layer_out = nullptr;
    if (!room || !name) return nullptr;
    for (CLayer* layer = room->m_layerFirst; layer; layer = layer->m_flink) {
        if (CLayerElementBase* e = GetElementFromName(layer, name)) {
            if (layer_out) *layer_out = layer;
            return e;
        }
    }
    return nullptr;
}

// Scans this layer alone, so an element on another layer of the room is not found.
CLayerElementBase* CLayerManager::GetElementFromID(CLayer* layer, int32_t id) {
    if (!layer) return nullptr;
    for (CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink)
        if (e->m_id == id) return e;
    return nullptr;
}

// The element keeps its id and is neither instantiated nor released; only its layer and place
// change.
void CLayerManager::MoveElement(CRoom* room, CLayerElementBase* element, CLayer* target) {
    if (!room || !element || !target || element->m_layer == target) return;
    if (element->m_layer) UnlinkElement(element->m_layer, element);
    CInstance* instance = BoundInstance(element);
    if (instance) {
        instance->m_layerId = target->m_id;
        instance->m_instanceFlags |= kInstanceOnLayer;
    }
    LinkElement(room, target, element, false);
    // LinkElement has just put the instance at the front, but a deactivated one belongs at the
    // end. A lone element is already last.
    if (instance && instance->IsDeactivated() && element != target->m_elements.last) {
        UnlinkElement(target, element);
        InsertElementAfter(target, element, target->m_elements.last);
    }
}

void CLayerManager::RemoveElement(CRoom* room, int32_t element_id, bool remove_empty_dynamic_layer,
                                  bool destroy_instance) {
    CLayer* layer = nullptr;
    CLayerElementBase* element = GetElementFromID(room, element_id, &layer);
    if (!element) return;
    RemoveElementFromLayer(room, layer, element, destroy_instance);
    // Tested after the removal, so that the count no longer includes the element.
    if (remove_empty_dynamic_layer && layer && layer->m_dynamic && layer->m_elements.count == 0)
        RemoveLayer(room, layer->m_id);
}

void CLayerManager::RemoveElementFromLayer(CRoom* room, CLayer* layer, CLayerElementBase* element,
                                           bool destroy_instance) {
    if (!room || !layer || !element) return;
    int32_t destroy_id = kNoDestroyInstanceId;
    room->m_elementMap.Remove(element->m_id);
    if (room->m_elementCache == element) room->m_elementCache = nullptr;
    // Comes before the switch, while the data that the switch frees is still there.
    UninstantiateElement(room, element);
    switch (element->m_type) {
        case eLayerElementType_Background: {
            auto* background = static_cast<CLayerBackgroundElement*>(element);
            delete background->m_pBackground;
            background->m_pBackground = nullptr;
            break;
        }
        case eLayerElementType_Instance: {
            auto* e = static_cast<CLayerInstanceElement*>(element);
            auto* slot = room->m_instanceElementMap.Find(e->m_instanceID);
            // The entry goes only if it still points at this element, so another element entered
            // for the same instance id keeps its place.
            if (slot && slot->value == element) room->m_instanceElementMap.Remove(e->m_instanceID);
            if (e->m_pInstance) {
                // The instance can outlive its element, so it must not go on naming a layer it has
                // left.
                e->m_pInstance->m_instanceFlags &= ~kInstanceOnLayer;
                e->m_pInstance->m_layerId = -1;
            }
            // Kept in a local because ReturnElement resets the record before the instance is
            // destroyed.
            if (destroy_instance) destroy_id = e->m_instanceID;
            break;
        }
        case eLayerElementType_OldTilemap: {
            auto* e = static_cast<CLayerOldTilemapElement*>(element);
            MemoryManager::Free(e->m_tileSource);
            e->m_tileSource = nullptr;
            while (OldTileBlock* block = e->m_blocksFirst) {
                // The next block is read before Return, which reuses m_flink for the free list.
                e->m_blocksFirst = block->m_flink;
                g_OldTileBlockPool.Return(block);
            }
            e->m_blocksLast = nullptr;
            e->m_blockCount = 0;
            break;
        }
        case eLayerElementType_Tilemap: {
            auto* e = static_cast<CLayerTilemapElement*>(element);
            // As with names, tiles inside the Wad_ContainsPointer block are no allocation of their
            // own and are only let go.
            if (e->m_pTiles && !Wad_ContainsPointer(e->m_pTiles)) MemoryManager::Free(e->m_pTiles);
            e->m_pTiles = nullptr;
            break;
        }
        default:
            break;
    }
    if (element->m_layer == layer) UnlinkElement(layer, element);
    ReturnElement(element);
    // Destroy events run scripts: the element is gone first, so nothing they do reaches it again.
    if (destroy_id != kNoDestroyInstanceId) Instance_DestroyTarget(nullptr, nullptr, destroy_id, true);
}

// This and the methods below hand out a reset record that is the caller's until it is linked into
// a room. Init comes first because an unfilled pool would start growing from a single record.
CLayerBackgroundElement* CLayerManager::NewBackgroundElement() {
    LayerPools_Init();
    return g_BackgroundElementPool.Take();
}
CLayerInstanceElement* CLayerManager::NewInstanceElement() {
    LayerPools_Init();
    return g_InstanceElementPool.Take();
}
CLayerOldTilemapElement* CLayerManager::NewOldTilemapElement() {
    LayerPools_Init();
    return g_OldTilemapElementPool.Take();
}
CLayerSpriteElement* CLayerManager::NewSpriteElement() {
    LayerPools_Init();
    return g_SpriteElementPool.Take();
}
CLayerTilemapElement* CLayerManager::NewTilemapElement() {
    LayerPools_Init();
    return g_TilemapElementPool.Take();
}
CLayerParticleElement* CLayerManager::NewParticleSystemElement() {
    LayerPools_Init();
    return g_ParticleElementPool.Take();
}
CLayerTileElement* CLayerManager::NewTileElement() {
    LayerPools_Init();
    return g_TileElementPool.Take();
}
CLayerSequenceElement* CLayerManager::NewSequenceElement() {
    LayerPools_Init();
    return g_SequenceElementPool.Take();
}

CRoom* CLayerManager::GetTargetRoom() {
    // Looked up on each call, so an index that yields no room falls back to the current room.
    if (CRoom* room = Room_Data(m_targetRoom)) return room;
    return Run_Room;
}
