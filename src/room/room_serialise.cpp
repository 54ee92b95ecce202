// The saved form of a running room inside a saved game, and reading it back into a fresh room.
#include <string>
#include <vector>

#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/value_kinds.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/saved_room_io.h"
#include "run/instance.h"
#include "run/object.h"

using saved_room::Reader;
using saved_room::Writer;

namespace {

// Scripts and effects are saved as indices; anything else (a method, an effect object,
// undefined) is saved as -1.
int32_t SavedIndex(const RValue& value) {
    // A numeric -1 is written the same way, so the saved value alone does not tell an unset script
    // from one that could not be saved as an index.
    return RValue_IsNumeric(value) ? Real_ToInt32(RValue_NumericPayload(&value)) : -1;
}

// The writers here put out bare values without tags, so the order and width of the fields are the
// format. A field added or moved here must be added or moved in the matching reader too, or
// everything after it is read from the wrong place.
void WriteBackgroundData(Writer& out, const CLayerBackgroundData& d) {
    out.Bool(d.visible);
    out.Bool(d.foreground);
    out.S32(d.spriteIndex);
    out.Bool(d.htiled);
    out.Bool(d.vtiled);
    out.F32(d.xscale);
    out.F32(d.yscale);
    out.Bool(d.stretch);
    out.S32(static_cast<int32_t>(d.blend));
    out.F32(d.alpha);
    out.F32(d.imageIndex);
    out.F32(d.imageSpeed);
    out.S32(d.speedType);
}

void WriteTilemap(Writer& out, const CLayerTilemapElement& e) {
    out.S32(e.m_backgroundIndex);
    out.String(e.m_pName);
    out.F32(e.m_x);
    out.F32(e.m_y);
    out.S32(e.m_mapWidth);
    out.S32(e.m_mapHeight);
    out.F32(e.m_animationTime);
    // Multiplied in 64 bits, since 70000 by 70000 cells already exceeds 32 bits. A width or height
    // of 0 or less gives no cells at all.
    const int64_t cells = e.m_mapWidth > 0 && e.m_mapHeight > 0 ? int64_t{e.m_mapWidth} * e.m_mapHeight : 0;
    // A map without tile storage writes zeros, so the number of cells in the stream still agrees
    // with the width and height written before them.
    for (int64_t i = 0; i < cells; ++i) out.U32(e.m_pTiles ? e.m_pTiles[i] : 0);
    out.U32(e.m_tiledataMask);
}

void WriteSprite(Writer& out, const CLayerSpriteElement& e) {
    out.S32(e.m_spriteIndex);
    out.F32(e.m_imageSpeed);
    out.S32(e.m_speedType);
    out.F32(e.m_imageScaleX);
    out.F32(e.m_imageScaleY);
    out.F32(e.m_imageAngle);
    out.U32(e.m_imageBlend);
    out.F32(e.m_imageAlpha);
    out.F32(e.m_x);
    out.F32(e.m_y);
}

void WriteTile(Writer& out, const CLayerTileElement& e) {
    out.Bool(e.m_visible);
    out.S32(e.m_index);
    out.F32(e.m_x);
    out.F32(e.m_y);
    out.S32(e.m_w);
    out.S32(e.m_h);
    out.F32(e.m_xscale);
    out.F32(e.m_yscale);
    out.F32(e.m_spare);
    out.U32(e.m_blend);
    out.F32(e.m_alpha);
    out.S32(e.m_xo);
    out.S32(e.m_yo);
}

// The layer's elements of one kind: their count, then each in list order.
template <typename Element, typename Write>
void WriteElements(Writer& out, const CLayer& layer, LayerElementType kind, Write write) {
    // The count has to come before the elements in the stream, hence one pass to count and a
    // second to write. A list of tile, sprite, tile asked for tiles gives 2 and then both tiles.
    // The caller must pair Element with the kind of the same class, as the kind test is all that
    // backs the static_cast.
    int32_t count = 0;
    for (const CLayerElementBase* e = layer.m_elements.first; e; e = e->m_flink) count += e->m_type == kind;
    out.S32(count);
    for (const CLayerElementBase* e = layer.m_elements.first; e; e = e->m_flink)
        if (e->m_type == kind) write(out, *static_cast<const Element*>(e));
}

// Elements are grouped by kind, so the order within a kind survives but the mixing of kinds in the
// list does not. Only these four kinds are written; instances are saved with the room's own lists
// and put back on their layers by CRoom::Deserialise.
void WriteLayer(Writer& out, const CLayer& layer) {
    out.S32(layer.m_id);
    out.String(layer.m_pName);
    out.S32(layer.m_depth);
    out.F32(layer.m_xoffset);
    out.F32(layer.m_yoffset);
    out.F32(layer.m_hspeed);
    out.F32(layer.m_vspeed);
    out.Bool(layer.m_visible);
    out.Bool(layer.m_dynamic);
    out.S32(SavedIndex(layer.m_beginScript));
    out.S32(SavedIndex(layer.m_endScript));
    out.S32(SavedIndex(layer.m_effect));
    out.S32(layer.m_shaderID);
    WriteElements<CLayerBackgroundElement>(
        out, layer, eLayerElementType_Background, [](Writer& w, const CLayerBackgroundElement& e) {
            // An element without background data writes default values, because its record has
            // already been counted and must not be missing.
            WriteBackgroundData(w, e.m_pBackground ? *e.m_pBackground : CLayerBackgroundData{});
        });
    WriteElements<CLayerTilemapElement>(out, layer, eLayerElementType_Tilemap, WriteTilemap);
    WriteElements<CLayerSpriteElement>(out, layer, eLayerElementType_Sprite, WriteSprite);
    WriteElements<CLayerTileElement>(out, layer, eLayerElementType_Tile, WriteTile);
}

// Reads in the order in which CRoom::Serialise writes a background. The chain stops at the first
// failing field, and the fields before it have then already been changed.
bool ReadBackground(Reader& in, RoomBackground* b) {
    return in.Bool("background visible", &b->visible) && in.Bool("background foreground", &b->foreground) &&
           in.S32("background index", &b->index) && in.F32("background x", &b->x) &&
           in.F32("background y", &b->y) && in.Bool("background htiled", &b->tileHorizontally) &&
           in.Bool("background vtiled", &b->tileVertically) && in.F32("background hspeed", &b->hSpeed) &&
           in.F32("background vspeed", &b->vSpeed) && in.F32("background x scale", &b->xScale) &&
           in.F32("background y scale", &b->yScale) && in.S32("background blend", &b->blend) &&
           in.F32("background alpha", &b->alpha);
}

bool ReadView(Reader& in, RoomView* v) {
    // The view rectangle is saved as whole numbers, so it is read into integers and widened below.
    // A view x of 12.75 is written as 12 and comes back as 12.0.
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (!in.Bool("view visible", &v->visible) || !in.Coordinate("view x", &x) ||
        !in.Coordinate("view y", &y) || !in.Coordinate("view width", &w) ||
        !in.Coordinate("view height", &h) || !in.Coordinate("view port x", &v->portX) ||
        !in.Coordinate("view port y", &v->portY) || !in.Coordinate("view port width", &v->portWidth) ||
        !in.Coordinate("view port height", &v->portHeight) || !in.F32("view angle", &v->angle) ||
        !in.S32("view border h", &v->borderH) || !in.S32("view border v", &v->borderV) ||
        !in.S32("view speed h", &v->speedH) || !in.S32("view speed v", &v->speedV) ||
        !in.S32("view object", &v->objectFollowed) || !in.S32("view surface", &v->surfaceId) ||
        !in.S32("view camera", &v->cameraId))
        return false;
    // Reached only when every field was read, so a failure leaves the old rectangle, though the
    // port fields may already be new.
    v->viewX = static_cast<float>(x);
    v->viewY = static_cast<float>(y);
    v->viewWidth = static_cast<float>(w);
    v->viewHeight = static_cast<float>(h);
    return true;
}

// Must follow the field order of the tile loop in CRoom::Serialise.
bool ReadTile(Reader& in, RoomTileRecord* t) {
    return in.F32("tile x", &t->x) && in.F32("tile y", &t->y) &&
           in.S32("tile background", &t->backgroundIndex) && in.S32("tile left", &t->left) &&
           in.S32("tile top", &t->top) && in.S32("tile width", &t->width) &&
           in.S32("tile height", &t->height) && in.F32("tile depth", &t->depth) &&
           in.S32("tile id", &t->id) && in.F32("tile x scale", &t->xScale) &&
           in.F32("tile y scale", &t->yScale) && in.S32("tile blend", &t->blend) &&
           in.F32("tile alpha", &t->alpha) && in.Bool("tile visible", &t->visible);
}

// One list's instances into `out`; none of them is in any list, map or root yet.
bool ReadInstances(Reader& in, const char* count_field, const char* what, std::vector<CInstance*>* out) {
    int32_t count = 0;
    // The smallest size an instance can take bounds the count, so a damaged count is refused
    // before it reaches the reserve below.
    if (!in.Count(count_field, saved_room::kMinInstanceBytes, &count)) return false;
    out->reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Noted before reading, so the error gives the start of the damaged instance and not the
        // place where its reading stopped.
        const int32_t at = in.Position();
        auto* instance = new CInstance(0, 0, 0, Object_InternalIndex(), false);
        // Added before it is read, so the caller's cleanup also deletes an instance that failed
        // halfway.
        out->push_back(instance);
        if (!instance->Deserialise(in.Buffer(), true)) {
            // Names the instance by its place in the list, for example "active instance 3".
            const std::string field = std::string(what) + " " + std::to_string(i);
            return in.FailAt(field.c_str(), "damaged or cut short", at);
        }
    }
    return true;
}

}  // namespace

bool CRoom::Serialise(IBuffer* buffer) {
    if (!buffer) return false;
    // Raises the script exception, so nothing of the room is written; while errors are
    // suppressed the room is saved without its physics settings.
    if (m_physicsEnabled) Runtime_ErrorText("ERROR: game_save unavailable for rooms using physics");
    Writer out(buffer);
    out.String(m_caption);
    out.S32(m_width);
    out.S32(m_height);
    out.S32(m_speed);
    out.Bool(m_persistent);
    out.U32(m_colour);
    out.Bool(m_showColour);
    out.String(m_creationCodeText);
    // No count is written for backgrounds or views, because the reader walks the same member
    // arrays. Each slot must hold a record here, as the pointers are used without a null test.
    for (const RoomBackground* b : m_backgrounds) {
        out.Bool(b->visible);
        out.Bool(b->foreground);
        out.S32(b->index);
        out.F32(b->x);
        out.F32(b->y);
        out.Bool(b->tileHorizontally);
        out.Bool(b->tileVertically);
        out.F32(b->hSpeed);
        out.F32(b->vSpeed);
        out.F32(b->xScale);
        out.F32(b->yScale);
        out.S32(b->blend);
        out.F32(b->alpha);
    }
    out.Bool(m_viewsEnabled);
    for (const RoomView* v : m_views) {
        out.Bool(v->visible);
        // The fraction is dropped, so a scrolled view resumes at the whole position.
        out.S32(TruncateToInt32(v->viewX));
        out.S32(TruncateToInt32(v->viewY));
        out.S32(TruncateToInt32(v->viewWidth));
        out.S32(TruncateToInt32(v->viewHeight));
        out.S32(v->portX);
        out.S32(v->portY);
        out.S32(v->portWidth);
        out.S32(v->portHeight);
        out.F32(v->angle);
        out.S32(v->borderH);
        out.S32(v->borderV);
        out.S32(v->speedH);
        out.S32(v->speedV);
        out.S32(v->objectFollowed);
        out.S32(v->surfaceId);
        out.S32(v->cameraId);
    }
    out.S32(m_tileCount);
    for (int32_t i = 0; i < m_tileCount; ++i) {
        const RoomTileRecord& t = m_tiles[i];
        out.F32(t.x);
        out.F32(t.y);
        out.S32(t.backgroundIndex);
        out.S32(t.left);
        out.S32(t.top);
        out.S32(t.width);
        out.S32(t.height);
        out.F32(t.depth);
        out.S32(t.id);
        out.F32(t.xScale);
        out.F32(t.yScale);
        out.S32(t.blend);
        out.F32(t.alpha);
        out.Bool(t.visible);
    }
    // The count comes from the member and the layers from the linked list; the two must agree, or
    // the reader takes the wrong bytes for a layer.
    out.S32(m_layerCount);
    for (const CLayer* layer = m_layerFirst; layer; layer = layer->m_flink) WriteLayer(out, *layer);
    // Instances write to the buffer directly and not through the Writer, so its result is taken
    // here and theirs are added to it.
    bool ok = out.Ok();
    for (const CRoomInstanceList* list : {&m_active, &m_deactivated}) {
        // The write stands to the left of the &&, so it still happens after an earlier failure;
        // the result only remembers that something failed.
        ok = buffer->Write(kBufferS32, RValue_Real(list->count)) == 0 && ok;
        for (CInstance* i = list->first; i; i = i->m_roomNext) ok = i->Serialise(buffer) && ok;
    }
    return ok;
}

// Fills the room in place, so a false result can leave it partly changed. The is_current_room flag
// decides whether the instances also enter the id map and the layers.
bool CRoom::Deserialise(IBuffer* buffer, bool is_current_room, std::string* error) {
    if (!buffer) return false;
    Reader in(buffer, error);
    // Both start as null because the chain below may stop before it reaches them.
    char* caption = nullptr;
    char* creation_code = nullptr;
    bool ok = in.String("caption", &caption) && in.Coordinate("width", &m_width) &&
              in.Coordinate("height", &m_height) && in.S32("speed", &m_speed) &&
              in.Bool("persistent", &m_persistent) && in.U32("colour", &m_colour) &&
              in.Bool("show colour", &m_showColour) && in.String("creation code", &creation_code);
    // Done even when the read failed: a caption that was read before a later field broke off
    // thereby still gets an owner, and the old strings are not leaked.
    MemoryManager::Free(m_caption);
    MemoryManager::Free(m_creationCodeText);
    m_caption = caption;
    m_creationCodeText = creation_code;
    // Testing ok first stops all further reading after the first failure, so nothing is read from
    // a wrong position.
    for (RoomBackground* b : m_backgrounds) ok = ok && ReadBackground(in, b);
    ok = ok && in.Bool("views enabled", &m_viewsEnabled);
    for (RoomView* v : m_views) ok = ok && ReadView(in, v);
    if (!ok) return false;

    int32_t tiles = 0;
    // The count is checked before the old tiles are freed, so a damaged count leaves them as they
    // were.
    if (!in.Count("tile count", saved_room::kMinRoomTileBytes, &tiles)) return false;
    MemoryManager::Free(m_tiles);
    m_tiles = nullptr;
    // Reset together with the pointer, so the room never claims tiles that it no longer has.
    m_tileCount = m_tileCapacity = 0;
    if (tiles > 0) {
        m_tiles = static_cast<RoomTileRecord*>(MemoryManager::Alloc(
            sizeof(RoomTileRecord) * static_cast<size_t>(tiles), __FILE__, __LINE__, true));
        m_tileCapacity = tiles;
        // The member itself is the loop counter, so when tile 5 of 10 fails to read the room
        // counts just the 5 complete ones before it.
        for (; m_tileCount < tiles; ++m_tileCount)
            if (!ReadTile(in, &m_tiles[m_tileCount])) return false;
        // Index of the last tile read, 9 for 10 tiles.
        m_tileLookupCache = m_tileCount - 1;
    }

    int32_t layers = 0;
    // ReadLayer takes the same buffer and continues where this reader stopped. A failure is not
    // returned at once but carried to the shared cleanup below.
    bool layers_ok = in.Count("layer count", saved_room::kMinLayerBytes, &layers);
    for (int32_t i = 0; layers_ok && i < layers; ++i)
        layers_ok = CLayerManager::ReadLayer(this, buffer, error);

    // Instances are read whole before any goes into a list, a map or a layer, so a damaged save
    // leaves nothing of them behind.
    std::vector<CInstance*> active, deactivated;
    // After a layer failure neither instance list is read and both vectors stay empty.
    const bool instances_ok =
        layers_ok && ReadInstances(in, "active instance count", "active instance", &active) &&
        ReadInstances(in, "deactivated instance count", "deactivated instance", &deactivated);
    // Up to here the two vectors are the sole holders of the instances, so deleting them needs no
    // unlinking. The layers read so far go as well, while the settings and tiles already read stay
    // in the room.
    if (!instances_ok) {
        for (CInstance* instance : active) delete instance;
        for (CInstance* instance : deactivated) delete instance;
        CLayerManager::CleanRoomLayers(this);
        return false;
    }
    for (CInstance* instance : active) {
        GC_AddGlobalObject(instance);
        // Placed by depth, while the deactivated instances below are appended in their saved
        // order.
        InsertActiveByDepth(instance);
        // Instances of a room that is not current are kept in its list and as collector roots, but
        // their ids stay out of the instance map and they are not added to layers.
        if (!is_current_room) continue;
        InstanceIdMap_Add(instance->m_id, instance);
        // Relies on the layers having been read above.
        CLayerManager::AddInstance(this, instance);
    }
    for (CInstance* instance : deactivated) {
        GC_AddGlobalObject(instance);
        AppendDeactivated(instance);
        // Set along with the append, so the flag agrees with the list that holds the instance.
        instance->m_instanceFlags |= kInstanceInDeactivatedList;
        if (!is_current_room) continue;
        InstanceIdMap_Add(instance->m_id, instance);
        CLayerManager::AddInstance(this, instance);
    }
    return true;
}
