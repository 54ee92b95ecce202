// The room record: size, speed, colours and flags, the eight legacy background slots and eight
// views, the creation code, the physics settings, the instance and tile entries the game data
// places in the room and, while it runs, its instance lists (active, ordered by depth, and
// deactivated, linked through the instances' next and previous pointers), layers and id maps.
// The rooms read from the game data are templates; a running room is a copy of one.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "core/hash_map.h"

class CCode;
class CInstance;
class CLayer;
class CLayerElementBase;
class CPhysicsWorld;
class IBuffer;

struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0, y = 0;
    bool tileHorizontally = true, tileVertically = true;
    float hSpeed = 0, vSpeed = 0;
    float xScale = 1, yScale = 1;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
};

struct RoomView {
    bool visible = false;
    float viewX = 0, viewY = 0, viewWidth = 640, viewHeight = 480;
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    float angle = 0;
    int32_t borderH = 32, borderV = 32;
    int32_t speedH = -1, speedV = -1;
    int32_t objectFollowed = -1;
    int32_t surfaceId = -1;  // set once; clearing keeps it
    int32_t cameraId = -1;   // clearing resets it only in layer mode
};

// Truncation toward zero that never leaves the int32 range: NaN gives 0, the rest saturates.
inline int32_t TruncateToInt32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// One legacy tile of a running room.
struct RoomTileRecord {
    float x, y;
    int32_t backgroundIndex, left, top, width, height;
    float depth;
    int32_t id;
    float xScale, yScale;
    int32_t blend;  // low 24 bits
    float alpha;
    bool visible;
};

// Byte layout of the instance and tile entries (48 bytes each) and of a room record.
// The largest magnitude a room size or a view or port coordinate read from a file may have, so a
// sum of two of them (a port's right edge, say) stays well inside 32 bits.
constexpr int32_t kRoomCoordinateLimit = 1 << 24;
constexpr bool RoomCoordinateInRange(int64_t value) {
    return value >= -kRoomCoordinateLimit && value <= kRoomCoordinateLimit;
}

constexpr uint32_t kRoomEntrySize = 48;
constexpr uint32_t kRoomInstanceCreationCode = 0x10;
constexpr uint32_t kRoomInstancePreCreateCode = 0x2C;
constexpr uint32_t kRoomRecordInstanceList = 0x30;
constexpr uint32_t kRoomRecordTileList = 0x34;
constexpr uint32_t kRoomRecordSpeed = 0x10;
constexpr uint32_t kRoomBlankRecordSize = 104;

// One block: a 64-bit count, then that many pointers to 48-byte entries.
struct RoomEntryList {
    int64_t count;

    uint8_t** Entries() { return reinterpret_cast<uint8_t**>(this + 1); }
    uint8_t* Entry(int64_t i) { return Entries()[i]; }
    // A zeroed block for `count` pointers.
    static RoomEntryList* Allocate(int64_t count);
    // One block owning its entries: the pointers, then `count` 48-byte entries they point at,
    // copied from `source` (its first `count` entries; a null pointer stays null, missing ones
    // are zeroed). Freeing the block frees the entries.
    static RoomEntryList* AllocateOwned(int64_t count, const RoomEntryList* source, int64_t source_count);
};

// A running room's legacy tile made from a 48-byte tile entry.
RoomTileRecord Room_TileFromEntry(const uint8_t* entry);

struct CRoomInstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;
};

// A growable list of element or layer ids.
struct RoomIdList {
    int32_t* ids = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

struct RoomLoadSettings;
class GameDataImage;

class CRoom {
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Back to the defaults; the instances, tiles and layers go (see the notes in room.cpp).
    void Clear();
    // A record of the room's own (104 bytes) with speed 30 and empty instance and tile lists.
    void CreateBlankRecord();
    // "Dump active list\n" then at most 1000 lines of address, depth and object name.
    void DumpActiveList() const;

    // Fills the room from its record at `record` in the image. False, with `error` naming the room
    // and the field or list, when anything the record points at lies outside the image.
    bool LoadFromChunk(const GameDataImage& image, uint32_t record, int32_t room_index,
                       const RoomLoadSettings& settings, std::string* error);

    // The saved form of a running room (room_serialise.cpp): settings, legacy backgrounds, views
    // and tiles, the layers with their elements, then the active and deactivated instances. False
    // when the buffer could not take every value, or when the physics error was raised.
    bool Serialise(IBuffer* buffer);
    // Reads a saved room into this freshly constructed room; the current room's instances also go
    // into the id map and onto their layers. Every count is checked against the bytes left before
    // anything is allocated; false with `error` naming the field for a cut or damaged room, which
    // then holds no layers or instances of the save (the caller discards it).
    bool Deserialise(IBuffer* buffer, bool is_current_room, std::string* error);

    // Makes this room a deep copy of `source` (nothing beyond the optional clearing when it is
    // null). With `instantiate` the source's instance entries become instances, whose ids are
    // left in the pending creation ids, and its tile entries become tiles (room_copy.cpp).
    void Assign(const CRoom* source, bool clear_first, bool instantiate);

    // Instance creation: the next instance id, its object's instance list, the root container,
    // the active list, the id map, a layer and the collision index. The layer form gives null
    // (and takes no id) for a null layer.
    CInstance* CreateInstance(int32_t object_index, float x, float y);
    CInstance* CreateInstanceDepth(int32_t depth, int32_t object_index, float x, float y);
    CInstance* CreateInstanceLayer(CLayer* layer, int32_t object_index, float x, float y);
    // An existing instance into the root container, the active list, the id map and a layer.
    void AddInstance(CInstance* instance);
    // Out of its layer, the id map, the queues, the collision index, its object's lists and this
    // room's list; with `hand_over` also out of the root container, left to the collector.
    void RemoveInstance(CInstance* instance, bool hand_over);
    // An instance carried to another room: removed without hand-over.
    void DeleteInstance(CInstance* instance);
    // Every active (deactivated) instance removed with hand-over; the active form also takes each
    // out of the depth, object and activation queues.
    void DeleteInstances();
    void DeleteDeactivatedInstances();
    // Removes the instances marked for deletion; from 251 pending on, the collision index is
    // dropped first and rebuilt once after.
    void RemoveMarkedInstances();
    // Re-activated instances back into the active list in depth order, newly deactivated ones to
    // the deactivated list's tail.
    void ApplyActivationChanges();
    // Clean Up on every active persistent instance.
    void CleanUpInstances();
    // Appends an instance entry (no code) at the position truncated toward zero; its new id.
    int32_t AddInstanceRecord(int32_t object_index, float x, float y);
    // The room's instance entries become an empty list of its own.
    void ClearInstanceRecords();

    // Ids of layers with an FX object (once each) and of sequence elements with a live instance
    // (room_side_lists.cpp). Removal moves the last id into the gap.
    void AddEffectLayer(int32_t layer_id);
    void RemoveEffectLayer(int32_t layer_id);
    void ClearEffectLayers();
    void AddSequenceElement(int32_t element_id);
    void RemoveSequenceElement(int32_t element_id);

    // The legacy tile array (room_side_lists.cpp). A tile's rectangle runs from (x, y) to
    // (x + width x x scale, y + height x y scale), normalised; a point p is in it when
    // min <= p < max on both axes. Tile operations "of a depth" act on the tiles of exactly it.
    // Stable sort by descending depth, only when some tile is deeper than the one before it.
    void SortTiles();
    // Appends with the next tile id (the cache then points at it); the id.
    int32_t AddTile(const RoomTileRecord& tile);
    // The index of the tile with the id, -1 when none; uses and refreshes the lookup cache.
    int32_t FindTile(int32_t id);
    void DeleteTileAt(int32_t index);
    void HideTileLayer(float depth);
    void ShowTileLayer(float depth);
    void ShiftTileLayer(float depth, float dx, float dy);
    void ChangeTileLayerDepth(float depth, float new_depth);
    void DeleteTileLayer(float depth);
    // Of the tiles of the depth holding the point, the one whose centre is nearest (first on
    // ties); -1 when none.
    int32_t FindTileAt(float depth, float x, float y) const;
    void DeleteTilesAt(float depth, float x, float y);
    void ClearTiles();
    // Appends a tile entry with the next tile id; the entries become one block of the room's own.
    int32_t AddTileRecord(int32_t x, int32_t y, int32_t background_index, int32_t left, int32_t top,
                          int32_t width, int32_t height, int32_t depth, float x_scale, float y_scale,
                          uint32_t colour);
    void ClearTileRecords();

    // Appends at the tail of the active list (no depth order), for room builds and tests.
    void AppendActive(CInstance* instance);
    // Inserts in the active list behind the last instance whose sorted depth is not greater than
    // the instance's depth (so it goes after equal depths); sorted depth := depth.
    void InsertActiveByDepth(CInstance* instance);
    // Moves an instance from the active list to the deactivated list (in-deactivated-list mark set).
    void MoveToDeactivated(CInstance* instance);
    // Takes the instance out of whichever list holds it (by its in-deactivated-list mark);
    // nothing when it is in neither. The root container is left alone.
    void UnlinkInstance(CInstance* instance);
    // Whether one of this room's two lists holds the instance.
    bool HoldsInstance(const CInstance* instance) const;
    // Each layer, first to last, scrolls by its speeds and animates its background, sprite and
    // tilemap elements (layer mode only; layer_update.cpp).
    void UpdateLayers();
    // The eight legacy background slots move by their speeds (once per step, after drawing).
    void ScrollBackgrounds();

    int32_t m_tileLookupCache = -1;
    char* m_caption = nullptr;
    int32_t m_speed = 30;
    int32_t m_width = 640;
    int32_t m_height = 480;
    bool m_persistent = false;
    uint32_t m_colour = 0xC0C0C0;
    bool m_showColour = true;
    RoomBackground* m_backgrounds[8] = {};
    bool m_viewsEnabled = false;
    bool m_clearViewBackground = false;
    bool m_clearDisplayBuffer = false;
    RoomView* m_views[8] = {};
    char* m_creationCodeText = nullptr;
    CCode* m_creationCode = nullptr;  // shared with the copies, never freed by rooms
    bool m_physicsEnabled = false;
    int32_t m_gravityX = 0;
    int32_t m_gravityY = 0;
    float m_pixelToMetre = 0;
    CRoomInstanceList m_active;
    CRoomInstanceList m_deactivated;
    int32_t* m_pendingCreationIds = nullptr;
    int32_t m_pendingCreationCount = 0;
    uint8_t* m_record = nullptr;  // in the game-data image, or the room's own
    CPhysicsWorld* m_physicsWorld = nullptr;
    int32_t m_tileCount = 0;
    int32_t m_tileCapacity = 0;
    RoomTileRecord* m_tiles = nullptr;
    RoomEntryList* m_tileEntries = nullptr;
    RoomEntryList* m_instanceEntries = nullptr;
    bool m_ownsEntries = false;
    CLayer* m_layerFirst = nullptr;
    CLayer* m_layerLast = nullptr;
    int32_t m_layerCount = 0;
    CHash<CLayer*, HashKeyInt> m_layerMap{128};
    CHash<CLayerElementBase*, HashKeyInt> m_elementMap{128};
    CLayerElementBase* m_elementCache = nullptr;
    CHash<CLayerElementBase*, HashKeyInt> m_instanceElementMap{128};
    RoomIdList m_sequenceElementIds;
    RoomIdList m_effectLayerIds;

private:
    // The active list's tail-most instance of each list depth, so an insertion finds its place
    // without walking the list; given up (for the walk from the tail) while the list may be out
    // of order, and taken up again when the list is empty.
    std::map<float, CInstance*> m_depthTails;
    bool m_depthTailsValid = true;
    void UnlinkActive(CInstance* instance);

    CInstance* NewInstance(int32_t object_index, float x, float y);
    // Body, root container, active list, id map, layer (the given one, else by id or depth),
    // inherited collision flags and the collision index.
    void PlaceInstance(CInstance* instance, CLayer* layer, bool create_body);
    // The source's instance entries become instances and its tile entries tiles.
    void Instantiate(const CRoom* source);
    // Copies of the source's active instances (in its order) and deactivated ones.
    void CopyInstancesFrom(const CRoom* source);
    void AppendDeactivated(CInstance* instance);
    // A record of the room's own points at its current entry lists.
    void SyncOwnRecord();
    // Frees the caption, the creation code text, the entry-list blocks and, when the room owns its
    // entries, its own record; a record inside the game data is only forgotten.
    void ReleaseOwned();
    void ResetFields();
};

// The room whose instances run; null between rooms.
extern CRoom* Run_Room;

// True from the first byte of the loaded game-data image to its end pointer, both included:
// strings and tables there are borrowed and never freed.
bool Wad_ContainsPointer(const void* p);
