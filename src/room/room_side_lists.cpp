// The room's two id lists and its legacy tile array.
#include <algorithm>
#include <cstring>

#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "room/room.h"
#include "room/room_list.h"

namespace {

// Duplicates are not looked for here; a caller that wants each id once must test first, as
// AddEffectLayer does.
void AddId(RoomIdList& list, int32_t id) {
    if (list.count == list.capacity) {
        // Capacity goes 1, 2, 4, 8, so a long run of appends reallocates only a few times.
        const int32_t capacity = list.capacity ? list.capacity * 2 : 1;
        list.ids = static_cast<int32_t*>(MemoryManager::ReAlloc(
            list.ids, sizeof(int32_t) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        list.capacity = capacity;
    }
    list.ids[list.count++] = id;
}

// The first occurrence goes; the last id takes its place.
void RemoveId(RoomIdList& list, int32_t id) {
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.ids[i] != id) continue;
        // Order is not kept: removing 5 from {5, 7, 9} leaves {9, 7}. A match in the last place is
        // copied onto itself and goes with the count.
        list.ids[i] = list.ids[--list.count];
        return;
    }
}

struct TileRect {
    float left, top, right, bottom;
};

// A negative scale stretches the tile left or up from its position, so the edges are put in order:
// x 100, width 16 and xScale -2 give 68 to 100.
TileRect RectOf(const RoomTileRecord& t) {
    const float x2 = t.x + static_cast<float>(t.width) * t.xScale;
    const float y2 = t.y + static_cast<float>(t.height) * t.yScale;
    return {std::min(t.x, x2), std::min(t.y, y2), std::max(t.x, x2), std::max(t.y, y2)};
}

// The right and bottom edges are outside, so a point on the seam of two adjoining tiles belongs to
// one of them, and an empty rectangle holds nothing.
bool Holds(const TileRect& r, float x, float y) {
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

void WriteF32(uint8_t* p, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    LE_WriteU32(p, bits);
}

}  // namespace

void CRoom::AddEffectLayer(int32_t layer_id) {
    for (int32_t i = 0; i < m_effectLayerIds.count; ++i)
        if (m_effectLayerIds.ids[i] == layer_id) return;
    AddId(m_effectLayerIds, layer_id);
}

void CRoom::RemoveEffectLayer(int32_t layer_id) {
    RemoveId(m_effectLayerIds, layer_id);
}

void CRoom::ClearEffectLayers() {
    // The block and its capacity stay for the next AddId.
    m_effectLayerIds.count = 0;
}

// Unlike an effect layer, an element id may be listed twice; each removal then takes one
// occurrence.
void CRoom::AddSequenceElement(int32_t element_id) {
    AddId(m_sequenceElementIds, element_id);
}

void CRoom::RemoveSequenceElement(int32_t element_id) {
    RemoveId(m_sequenceElementIds, element_id);
}

// Puts the largest depth first with an insertion sort: 10, 30, 20 becomes 30, 20, 10. The strict
// comparison keeps tiles of equal depth in their present order. A first pass returns early when
// nothing is out of place.
void CRoom::SortTiles() {
    bool ordered = true;
    for (int32_t i = 1; i < m_tileCount && ordered; ++i) ordered = !(m_tiles[i].depth > m_tiles[i - 1].depth);
    if (ordered) return;
    for (int32_t i = 1; i < m_tileCount; ++i) {
        // A copy, because the shift below overwrites slot i.
        const RoomTileRecord tile = m_tiles[i];
        int32_t j = i;
        for (; j > 0 && m_tiles[j - 1].depth < tile.depth; --j) m_tiles[j] = m_tiles[j - 1];
        m_tiles[j] = tile;
    }
}

int32_t CRoom::AddTile(const RoomTileRecord& tile) {
    if (m_tileCount == m_tileCapacity) {
        const int32_t capacity = m_tileCapacity + 10;
        m_tiles = static_cast<RoomTileRecord*>(MemoryManager::ReAlloc(
            m_tiles, sizeof(RoomTileRecord) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        m_tileCapacity = capacity;
    }
    // The counter is shared with AddTileRecord, so the two do not hand out the same id. The id in
    // the caller's record is replaced.
    const int32_t id = Room_GetLastTileID() + 1;
    Room_SetLastTileID(id);
    m_tiles[m_tileCount] = tile;
    m_tiles[m_tileCount].id = id;
    m_tileLookupCache = m_tileCount++;
    return id;
}

int32_t CRoom::FindTile(int32_t id) {
    // The cached index is a hint: sorting and deleting move tiles without updating it, so both its
    // range and the id found there are checked before use.
    if (m_tileLookupCache >= 0 && m_tileLookupCache < m_tileCount && m_tiles[m_tileLookupCache].id == id)
        return m_tileLookupCache;
    for (int32_t i = 0; i < m_tileCount; ++i) {
        if (m_tiles[i].id != id) continue;
        m_tileLookupCache = i;
        return i;
    }
    return -1;
}

void CRoom::DeleteTileAt(int32_t index) {
    if (index < 0 || index >= m_tileCount) return;
    // Later tiles move down one place and keep their order; for the last tile zero bytes move.
    std::memmove(m_tiles + index, m_tiles + index + 1,
                 sizeof(RoomTileRecord) * static_cast<size_t>(m_tileCount - index - 1));
    if (--m_tileCount == 0) ClearTiles();
}

void CRoom::HideTileLayer(float depth) {
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].visible = false;
}

void CRoom::ShowTileLayer(float depth) {
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].visible = true;
}

void CRoom::ShiftTileLayer(float depth, float dx, float dy) {
    for (int32_t i = 0; i < m_tileCount; ++i) {
        if (m_tiles[i].depth != depth) continue;
        m_tiles[i].x += dx;
        m_tiles[i].y += dy;
    }
}

// Tiles stay where they are in the array, so depth order may be lost until SortTiles runs.
void CRoom::ChangeTileLayerDepth(float depth, float new_depth) {
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth == depth) m_tiles[i].depth = new_depth;
}

void CRoom::DeleteTileLayer(float depth) {
    int32_t kept = 0;
    // Compacts in place: kept is at most i, so no unread tile is overwritten.
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth != depth) m_tiles[kept++] = m_tiles[i];
    m_tileCount = kept;
    if (kept == 0) ClearTiles();
}

int32_t CRoom::FindTileAt(float depth, float x, float y) const {
    int32_t best = -1;
    float best_distance = 0;
    for (int32_t i = 0; i < m_tileCount; ++i) {
        if (m_tiles[i].depth != depth) continue;
        const TileRect r = RectOf(m_tiles[i]);
        if (!Holds(r, x, y)) continue;
        // Among overlapping tiles the one with the nearest centre wins; on a tie the lower index
        // stays. Squared distances order the same way, so no root is needed.
        const float dx = (r.left + r.right) / 2 - x, dy = (r.top + r.bottom) / 2 - y;
        const float distance = dx * dx + dy * dy;
        if (best < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

void CRoom::DeleteTilesAt(float depth, float x, float y) {
    int32_t kept = 0;
    for (int32_t i = 0; i < m_tileCount; ++i)
        if (m_tiles[i].depth != depth || !Holds(RectOf(m_tiles[i]), x, y)) m_tiles[kept++] = m_tiles[i];
    m_tileCount = kept;
    if (kept == 0) ClearTiles();
}

void CRoom::ClearTiles() {
    MemoryManager::Free(m_tiles);
    m_tiles = nullptr;
    m_tileCount = m_tileCapacity = 0;
    m_tileLookupCache = -1;
}

int32_t CRoom::AddTileRecord(int32_t x, int32_t y, int32_t background_index, int32_t left, int32_t top,
                             int32_t width, int32_t height, int32_t depth, float x_scale, float y_scale,
                             uint32_t colour) {
    const int64_t count = m_tileEntries ? m_tileEntries->count : 0;
    RoomEntryList* list = RoomEntryList::AllocateOwned(count + 1, m_tileEntries, count);
    // The old list is an argument of the allocation above, so it can be freed only now.
    MemoryManager::Free(m_tileEntries);
    m_tileEntries = list;
    SyncOwnRecord();
    const int32_t id = Room_GetLastTileID() + 1;
    Room_SetLastTileID(id);
    uint8_t* e = list->Entry(count);
    // Nine words of four bytes fill offsets 0x00 to 0x23, so the scales follow at 0x24.
    const int32_t words[] = {x, y, background_index, left, top, width, height, depth, id};
    for (size_t i = 0; i < std::size(words); ++i) LE_WriteU32(e + 4 * i, static_cast<uint32_t>(words[i]));
    WriteF32(e + 0x24, x_scale);
    WriteF32(e + 0x28, y_scale);
    LE_WriteU32(e + 0x2C, colour);
    return id;
}

void CRoom::ClearTileRecords() {
    MemoryManager::Free(m_tileEntries);
    m_tileEntries = RoomEntryList::Allocate(0);
    SyncOwnRecord();
}
