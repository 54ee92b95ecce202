// Saved layers back into a room: the layer, then its background, tilemap, sprite and tile
// elements. Instances are not part of a saved layer; the room reader puts them back afterwards.
#include <string>
#include <unordered_set>

#include "core/memory_manager.h"
#include "room/layer_detail.h"
#include "room/layer_manager.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/saved_room_io.h"

using saved_room::Reader;

namespace {

// Element names are never freed by the layer manager, so a loaded tilemap's name is kept here for
// the life of the program: one copy per distinct name, however often games are loaded.
const char* KeepElementName(const char* name) {
    // A null name gives null and adds nothing to the set.
    if (!name) return nullptr;
    // The set's nodes stay put when it rehashes, so a c_str() handed out earlier stays valid as
    // more names come in. Erasing from the set would leave loaded tilemaps with dangling names.
    static std::unordered_set<std::string> names;
    // For a name already present, insert() leaves the set alone and returns the stored copy, so
    // two tilemaps called "ground" share one pointer.
    return names.insert(name).first->c_str();
}

// Adds an element read from the save. Elements of one kind keep their saved order (a load and a
// second save give the same bytes, and overlapping sprites keep their drawing order); each kind
// read goes in front of the kinds read before it.
void AddReadElement(CRoom* room, CLayer* layer, CLayerElementBase* element, CLayerElementBase** previous) {
    // AddElement picks the first position; its last argument is true only when the target is the
    // running room.
    CLayerManager::AddElement(room, layer, element, room == Run_Room);
    // The first element of a kind has no predecessor and stays where AddElement put it. Later ones
    // are moved behind the one read before: saved A, B, C place A, then B after A, then C after B.
    // The m_layer test keeps an element that did not end up on this layer out of the relinking.
    if (*previous && element->m_layer == layer) {
        layer_detail::UnlinkElement(layer, element);
        layer_detail::InsertElementAfter(layer, element, *previous);
    }
    *previous = element;
}

// Fills a fresh tilemap record in saved order. On failure the record may be half filled; the
// caller's drop step then frees the cell array.
bool ReadTilemap(Reader& in, CLayerTilemapElement* e) {
    int32_t width = 0, height = 0;
    char* name = nullptr;
    if (!in.S32("tilemap tileset", &e->m_backgroundIndex) || !in.String("tilemap name", &name)) return false;
    e->m_pName = KeepElementName(name);
    // KeepElementName has made its own copy, so the string from the reader is freed here and must
    // not be used after this line.
    MemoryManager::Free(name);
    // Remembered so that a bad size is reported where the placement and size fields start, not
    // where reading stopped.
    const int32_t size_at = in.Position();
    if (!in.F32("tilemap x", &e->m_x) || !in.F32("tilemap y", &e->m_y) || !in.S32("tilemap width", &width) ||
        !in.S32("tilemap height", &height) || !in.F32("tilemap animation time", &e->m_animationTime))
        return false;
    // The product is taken in 64 bits, because two large 32-bit sizes would overflow an int32. The
    // signs still need their own test below: -2 by -3 gives a plausible 6 cells.
    const int64_t cells = static_cast<int64_t>(width) * height;
    if (width < 0 || height < 0) return in.FailAt("tilemap size", "negative width or height", size_at);
    // The cells and the mask that follows them.
    if (cells + 1 > in.Left() / 4)
        return in.FailAt("tilemap cells", "more cells than the data left", size_at);
    // Stored only after the size has passed both checks, so the element never carries a refused
    // width or height.
    e->m_mapWidth = width;
    e->m_mapHeight = height;
    // An empty map allocates nothing, but its mask is still read below.
    if (cells > 0) {
        // The array hangs on the element before the first cell is read, so if the data ends midway
        // the drop step finds it and frees it. The check above has already bounded the size: a 3
        // by 2 map needs 6 cells and a mask, 7 words, so at least 28 bytes must be left.
        e->m_pTiles = static_cast<uint32_t*>(
            MemoryManager::Alloc(static_cast<size_t>(cells) * sizeof(uint32_t), __FILE__, __LINE__, true));
        for (int64_t i = 0; i < cells; ++i)
            if (!in.U32("tilemap cell", &e->m_pTiles[i])) return false;
    }
    return in.U32("tilemap mask", &e->m_tiledataMask);
}

// The && chain is the saved layout: reordering two reads would put values into the wrong fields.
// It stops at the first field that fails.
bool ReadSprite(Reader& in, CLayerSpriteElement* e) {
    return in.S32("sprite index", &e->m_spriteIndex) && in.F32("sprite image speed", &e->m_imageSpeed) &&
           in.S32("sprite speed type", &e->m_speedType) && in.F32("sprite x scale", &e->m_imageScaleX) &&
           in.F32("sprite y scale", &e->m_imageScaleY) && in.F32("sprite angle", &e->m_imageAngle) &&
           in.U32("sprite colour", &e->m_imageBlend) && in.F32("sprite alpha", &e->m_imageAlpha) &&
           in.F32("sprite x", &e->m_x) && in.F32("sprite y", &e->m_y);
}

// The spare value has to be read even if nothing uses it, or the colour and the fields after it
// would be taken from the wrong bytes.
bool ReadTile(Reader& in, CLayerTileElement* e) {
    return in.Bool("tile visible", &e->m_visible) && in.S32("tile sprite index", &e->m_index) &&
           in.F32("tile x", &e->m_x) && in.F32("tile y", &e->m_y) && in.S32("tile width", &e->m_w) &&
           in.S32("tile height", &e->m_h) && in.F32("tile x scale", &e->m_xscale) &&
           in.F32("tile y scale", &e->m_yscale) && in.F32("tile spare", &e->m_spare) &&
           in.U32("tile colour", &e->m_blend) && in.F32("tile alpha", &e->m_alpha) &&
           in.S32("tile left", &e->m_xo) && in.S32("tile top", &e->m_yo);
}

bool ReadBackground(Reader& in, CLayerBackgroundData* d) {
    // The colour is read as a signed number and cast after the chain succeeds, which keeps its
    // bits: -1 becomes 0xFFFFFFFF.
    int32_t blend = 0;
    if (!in.Bool("background visible", &d->visible) || !in.Bool("background foreground", &d->foreground) ||
        !in.S32("background sprite index", &d->spriteIndex) || !in.Bool("background htiled", &d->htiled) ||
        !in.Bool("background vtiled", &d->vtiled) || !in.F32("background x scale", &d->xscale) ||
        !in.F32("background y scale", &d->yscale) || !in.Bool("background stretch", &d->stretch) ||
        !in.S32("background colour", &blend) || !in.F32("background alpha", &d->alpha) ||
        !in.F32("background image index", &d->imageIndex) ||
        !in.F32("background image speed", &d->imageSpeed) || !in.S32("background speed type", &d->speedType))
        return false;
    d->blend = static_cast<uint32_t>(blend);
    return true;
}

// Reads `count` elements of one kind: `take` gives a fresh record, `read` fills it; a record that
// fails is freed and given back before the failure is passed on.
template <typename Element, typename Take, typename Read, typename Drop>
bool ReadElements(Reader& in, CRoom* room, CLayer* layer, const char* field, int64_t min_bytes, Take take,
                  Read read, Drop drop) {
    int32_t count = 0;
    // min_bytes, the least one element can take in the save, goes to the reader along with the
    // count.
    if (!in.Count(field, min_bytes, &count)) return false;
    // Starts again as null for each kind, so ordering by predecessor never crosses from one kind
    // to another.
    CLayerElementBase* previous = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        Element* element = take();
        // The record joins the layer only once it is read whole, so a failed one can be given back
        // without unlinking. Elements added earlier in the loop stay on the layer; ReadLayer deals
        // with them by removing the layer.
        if (!read(in, element)) {
            drop(element);
            layer_detail::ReturnElement(element);
            return false;
        }
        AddReadElement(room, layer, element, &previous);
    }
    return true;
}

// The order of the calls is the order of the kinds in the save, and the first failure stops the
// rest. Backgrounds and tilemaps own extra memory and bring a drop step; sprites and tiles have
// nothing to free.
bool ReadElementsOf(Reader& in, CRoom* room, CLayer* layer) {
    const auto nothing = [](auto*) {};
    return ReadElements<CLayerBackgroundElement>(
               in, room, layer, "background count", saved_room::kMinBackgroundDataBytes,
               [] {
                   CLayerBackgroundElement* e = CLayerManager::NewBackgroundElement();
                   // ReadBackground writes through this pointer, so the data must exist before the
                   // record is read.
                   e->m_pBackground = new CLayerBackgroundData{};
                   return e;
               },
               [](Reader& r, CLayerBackgroundElement* e) { return ReadBackground(r, e->m_pBackground); },
               [](CLayerBackgroundElement* e) {
                   delete e->m_pBackground;
                   // Cleared so that the record goes back without a pointer to freed memory.
                   e->m_pBackground = nullptr;
               }) &&
           ReadElements<CLayerTilemapElement>(in, room, layer, "tilemap count", saved_room::kMinTilemapBytes,
                                              CLayerManager::NewTilemapElement, ReadTilemap,
                                              [](CLayerTilemapElement* e) {
                                                  MemoryManager::Free(e->m_pTiles);
                                                  e->m_pTiles = nullptr;
                                              }) &&
           ReadElements<CLayerSpriteElement>(in, room, layer, "sprite count", saved_room::kMinSpriteBytes,
                                             CLayerManager::NewSpriteElement, ReadSprite, nothing) &&
           ReadElements<CLayerTileElement>(in, room, layer, "tile count", saved_room::kMinTileElementBytes,
                                           CLayerManager::NewTileElement, ReadTile, nothing);
}

}  // namespace

// Reads one background record into data the caller owns. Null arguments return false without
// writing an error text; a failure partway leaves the fields read so far changed.
bool CLayerManager::ReadBackgroundData(CLayerBackgroundData* data, IBuffer* buffer, std::string* error) {
    if (!data || !buffer) return false;
    Reader in(buffer, error);
    return ReadBackground(in, data);
}

// Works in two stages. The layer's own values go into locals first, so a failure there leaves the
// room untouched; only then is a layer taken, filled, linked into the room and given its elements.
bool CLayerManager::ReadLayer(CRoom* room, IBuffer* buffer, std::string* error) {
    if (!room || !buffer) return false;
    Reader in(buffer, error);
    const int32_t id_at = in.Position();
    int32_t id = -1, depth = 0, begin = -1, end = -1, effect = -1, shader = -1;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true, dynamic = false;
    char* name = nullptr;
    if (!in.S32("layer id", &id)) return false;
    // From here on messages carry the layer: for id 7 they start with "layer 7: ".
    in.SetContext("layer " + std::to_string(id) + ": ");
    // Tested before anything is allocated. Ids must be unique in the room, also because the
    // cleanup at the end removes the layer by id.
    if (GetLayerFromID(room, id)) return in.FailAt("id", "a second layer with this id", id_at);
    if (!in.String("name", &name)) return false;
    if (!in.S32("depth", &depth) || !in.F32("x offset", &x) || !in.F32("y offset", &y) ||
        !in.F32("horizontal speed", &hspeed) || !in.F32("vertical speed", &vspeed) ||
        !in.Bool("visible", &visible) || !in.Bool("dynamic", &dynamic) || !in.S32("begin script", &begin) ||
        !in.S32("end script", &end) || !in.S32("effect", &effect) || !in.S32("shader", &shader)) {
        // The name belongs to this function until the layer takes it over, so this exit has to
        // free it.
        MemoryManager::Free(name);
        return false;
    }

    // The pools must be set up before a layer is taken from them.
    LayerPools_Init();
    CLayer* layer = g_LayerPool.Take();
    layer->m_id = id;
    // Layers made after a load must not take an id a loaded layer has.
    NoteLayerID(id);
    // Ownership of the name passes to the layer here; it must not be freed in this function any
    // more.
    layer->m_pName = name;
    layer->m_depth = depth;
    layer->m_xoffset = x;
    layer->m_yoffset = y;
    layer->m_hspeed = hspeed;
    layer->m_vspeed = vspeed;
    layer->m_visible = visible;
    layer->m_dynamic = dynamic;
    layer->SetBeginScript(RValue_Real(begin));
    layer->SetEndScript(RValue_Real(end));
    // The effect is stored as an int32 value, unlike the two scripts, which go in as reals.
    RValue effect_value;
    effect_value.v64 = 0;
    effect_value.v32 = effect;
    effect_value.flags = 0;
    effect_value.kind = kValueInt32;
    layer->SetEffect(effect_value);
    // Has to follow the two script setters, since it looks at the stored values: begin 5 and end
    // -1 ask for the script instance, -1 for both does not.
    Layer_CreateScriptInstanceIfNeeded(layer);
    layer->m_shaderID = shader;
    // Uses the depth set above, so the layer is linked only after its fields are filled, and
    // before its elements are added.
    InsertLayerByDepth(room, layer);
    if (ReadElementsOf(in, room, layer)) return true;
    // The layer is already in the room at this point, so a failed element read is undone by
    // removing it rather than by giving it back to the pool.
    RemoveLayer(room, id);
    return false;
}
