// The room's effect-layer and sequence-element id lists and its legacy tile array.
#include <gtest/gtest.h>

#include <vector>

#include "core/little_endian.h"
#include "room/room.h"
#include "room/room_list.h"

namespace {

std::vector<int32_t> Ids(const RoomIdList& list) {
    return std::vector<int32_t>(list.ids, list.ids + list.count);
}

RoomTileRecord Tile(float x, float y, int32_t w, int32_t h, float depth, float xs = 1, float ys = 1) {
    RoomTileRecord t{};
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    t.depth = depth;
    t.xScale = xs;
    t.yScale = ys;
    t.visible = true;
    return t;
}

class RoomSideListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedTileId_ = Room_GetLastTileID();
        Room_SetLastTileID(10000000);
    }
    void TearDown() override { Room_SetLastTileID(savedTileId_); }

    std::vector<float> Depths() const {
        std::vector<float> out;
        for (int32_t i = 0; i < room_.m_tileCount; ++i) out.push_back(room_.m_tiles[i].depth);
        return out;
    }

    CRoom room_;
    int32_t savedTileId_ = 0;
};

TEST_F(RoomSideListsTest, IdListsDoubleFromOneAndFillGapsFromTheEnd) {
    room_.AddEffectLayer(7);
    room_.AddEffectLayer(7);
    EXPECT_EQ(Ids(room_.m_effectLayerIds), std::vector<int32_t>{7});
    EXPECT_EQ(room_.m_effectLayerIds.capacity, 1);
    room_.AddSequenceElement(3);
    room_.AddSequenceElement(3);
    EXPECT_EQ(Ids(room_.m_sequenceElementIds), (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(room_.m_sequenceElementIds.capacity, 2);
    for (int32_t id : {4, 5, 6}) room_.AddSequenceElement(id);
    EXPECT_EQ(room_.m_sequenceElementIds.capacity, 8);

    room_.RemoveSequenceElement(3);
    EXPECT_EQ(Ids(room_.m_sequenceElementIds), (std::vector<int32_t>{6, 3, 4, 5}))
        << "the last id fills the gap";
    room_.RemoveSequenceElement(99);
    EXPECT_EQ(room_.m_sequenceElementIds.count, 4) << "an absent id changes nothing";

    for (int32_t id : {8, 9}) room_.AddEffectLayer(id);
    room_.RemoveEffectLayer(7);
    EXPECT_EQ(Ids(room_.m_effectLayerIds), (std::vector<int32_t>{9, 8}));
    room_.ClearEffectLayers();
    EXPECT_EQ(room_.m_effectLayerIds.count, 0);
    EXPECT_EQ(room_.m_effectLayerIds.capacity, 4) << "the block stays for the next ids";
}

TEST_F(RoomSideListsTest, TilesSortDeepestFirstKeepingEqualDepthsInOrder) {
    const float depths[] = {0, 10, 10, 5};
    for (float d : depths) room_.AddTile(Tile(0, 0, 1, 1, d));
    const int32_t first_ten = room_.m_tiles[1].id, second_ten = room_.m_tiles[2].id;
    room_.SortTiles();
    EXPECT_EQ(Depths(), (std::vector<float>{10, 10, 5, 0}));
    EXPECT_EQ(room_.m_tiles[0].id, first_ten);
    EXPECT_EQ(room_.m_tiles[1].id, second_ten);
}

TEST_F(RoomSideListsTest, AddedTilesTakeTheNextIdsAndTheCacheFollowsLookups) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 11; ++i) {
        ids.push_back(room_.AddTile(Tile(static_cast<float>(i), 0, 1, 1, 0)));
        EXPECT_EQ(room_.m_tileLookupCache, i);
    }
    EXPECT_EQ(ids.front(), 10000001);
    EXPECT_EQ(ids.back(), 10000011);
    EXPECT_EQ(room_.m_tiles[10].id, ids.back());
    EXPECT_EQ(Room_GetLastTileID(), 10000011);
    EXPECT_EQ(room_.m_tileCapacity, 20) << "grows by ten";

    EXPECT_EQ(room_.FindTile(ids[3]), 3);
    EXPECT_EQ(room_.m_tileLookupCache, 3);
    room_.m_tiles[3].id = 5;  // only a lookup that trusts the cache would still answer 3
    EXPECT_EQ(room_.FindTile(ids[3]), -1);
    EXPECT_EQ(room_.FindTile(ids[7]), 7);
    EXPECT_EQ(room_.m_tileLookupCache, 7);

    while (room_.m_tileCount > 0) room_.DeleteTileAt(room_.m_tileCount - 1);
    EXPECT_EQ(room_.m_tiles, nullptr) << "the emptied array is freed";
    EXPECT_EQ(room_.m_tileCapacity, 0);
    room_.DeleteTileAt(0);  // nothing to delete, nothing breaks
}

TEST_F(RoomSideListsTest, TileLayerOperationsTouchOneDepth) {
    room_.AddTile(Tile(0, 0, 16, 16, 5));
    room_.AddTile(Tile(0, 0, 16, 16, 6));
    room_.AddTile(Tile(32, 0, 16, 16, 5));
    room_.HideTileLayer(5);
    EXPECT_FALSE(room_.m_tiles[0].visible);
    EXPECT_TRUE(room_.m_tiles[1].visible);
    room_.ShowTileLayer(5);
    EXPECT_TRUE(room_.m_tiles[2].visible);
    room_.ShiftTileLayer(5, 4, -2);
    EXPECT_FLOAT_EQ(room_.m_tiles[2].x, 36);
    EXPECT_FLOAT_EQ(room_.m_tiles[2].y, -2);
    EXPECT_FLOAT_EQ(room_.m_tiles[1].x, 0);
    room_.ChangeTileLayerDepth(6, 5);
    EXPECT_EQ(Depths(), (std::vector<float>{5, 5, 5}));
    room_.ChangeTileLayerDepth(5, 6);
    room_.m_tiles[1].depth = 7;
    room_.DeleteTileLayer(6);
    EXPECT_EQ(Depths(), std::vector<float>{7});
    room_.DeleteTilesAt(7, 8, 8);
    EXPECT_EQ(room_.m_tileCount, 0);
    EXPECT_EQ(room_.m_tiles, nullptr);
}

TEST_F(RoomSideListsTest, TheTileAtAPointIsTheOneWithTheNearestCentre) {
    room_.AddTile(Tile(0, 0, 32, 32, 0));          // centre (16, 16)
    room_.AddTile(Tile(10, 10, 32, 32, 0));        // centre (26, 26)
    room_.AddTile(Tile(50, 0, 10, 10, 0, -1, 1));  // spans 40..50 by 0..10
    room_.AddTile(Tile(10, 10, 32, 32, 0));        // the same centre as tile 1: a tie
    room_.AddTile(Tile(0, 0, 100, 100, 3));        // another depth
    struct Case {
        float x, y;
        int32_t found;
    };
    const Case cases[] = {
        {15, 15, 0}, {25, 25, 1}, {41, 5, 2}, {40, 0, 2}, {50, 5, -1}, {60, 5, -1}, {32, 5, -1}, {-1, 5, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(room_.FindTileAt(0, c.x, c.y), c.found) << c.x << "," << c.y;
    EXPECT_EQ(room_.FindTileAt(3, 60, 60), 4);
    EXPECT_EQ(room_.FindTileAt(9, 5, 5), -1);

    room_.DeleteTilesAt(0, 20, 20);
    EXPECT_EQ(room_.m_tileCount, 2) << "every tile of the depth holding the point goes";
    room_.ClearTiles();
    EXPECT_EQ(room_.m_tileLookupCache, -1);
    EXPECT_EQ(room_.m_tileCount, 0);
}

TEST_F(RoomSideListsTest, TileRecordsBecomeOneOwnBlock) {
    room_.CreateBlankRecord();
    EXPECT_EQ(room_.AddTileRecord(1, 2, 3, 4, 5, 6, 7, 8, 0.5f, 2, 0x80123456u), 10000001);
    // A null entry, as a damaged or cleared list may hold, stays null.
    room_.m_tileEntries->Entries()[0] = nullptr;
    EXPECT_EQ(room_.AddTileRecord(-10, 20, 1, 0, 0, 16, 16, -5, 1, 1, 0xFFFFFFFFu), 10000002);
    RoomEntryList* list = room_.m_tileEntries;
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->Entry(0), nullptr);
    const uint8_t* e = list->Entry(1);
    const auto* block = reinterpret_cast<const uint8_t*>(list);
    EXPECT_TRUE(e > block && e < block + sizeof(RoomEntryList) + 2 * sizeof(uint8_t*) + 2 * kRoomEntrySize)
        << "the entries live in the list's own block";
    const RoomTileRecord t = Room_TileFromEntry(e);
    EXPECT_FLOAT_EQ(t.x, -10);
    EXPECT_EQ(t.width, 16);
    EXPECT_FLOAT_EQ(t.depth, -5);
    EXPECT_EQ(t.id, 10000002);
    EXPECT_EQ(t.blend, 0xFFFFFF);

    room_.ClearTileRecords();
    ASSERT_NE(room_.m_tileEntries, nullptr);
    EXPECT_EQ(room_.m_tileEntries->count, 0);
}

}  // namespace
