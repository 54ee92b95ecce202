/*
 * Tests saving a room to bytes and loading it back. The round trip fills the fixture's room, saves
 * it, discards the source, loads the bytes into a second room and compares fields, lists and
 * finally a second save. The other tests feed the loader bytes that are cut short, edited in place
 * or written by hand, and expect an error naming the bad value and a room with no layers left in
 * it. Discarding the source before loading matters, because instances are looked up by id in a map
 * outside the room.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "room/room_test_fixture.h"

namespace {

using room_test::RoomInstancesFixture;

using Bytes = std::vector<uint8_t>;

Bytes Save(CRoom& room) {
    // The buffer grows from 256 bytes as needed, and its position after writing is the length of
    // the save, so the unused rest of the block is not copied out.
    IBuffer buffer(256, kBufferKindGrow, 1);
    EXPECT_TRUE(room.Serialise(&buffer));
    return Bytes(buffer.data, buffer.data + buffer.position);
}

// A fixed buffer over a copy of the bytes, as a loaded save file is.
struct SavedBuffer {
    explicit SavedBuffer(const Bytes& bytes) {
        // One byte more than needed is allocated so that an empty save still gets a real block;
        // the size passed on below stays the true one, so the loader sees no extra byte.
        auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size() + 1, __FILE__, __LINE__, true));
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
        buffer.InitFromMemory(copy, static_cast<int32_t>(bytes.size()), kBufferKindFixed, 1, true);
    }
    IBuffer buffer;
};

// Hand-made saved values, for records a running room cannot produce.
struct Record {
    Bytes bytes;
    void S32(int32_t v) { Put(&v, 4); }
    void U32(uint32_t v) { Put(&v, 4); }
    void F32(float v) { Put(&v, 4); }
    // The terminating zero is part of the saved text, so "Map" takes 4 bytes.
    void Text(const char* text) { Put(text, std::strlen(text) + 1); }
    // Values are appended back to back without padding, in the byte order of the machine.
    void Put(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    // A layer header (id, name, depth, offsets and speeds, flags, scripts, effect, shader).
    void LayerHeader(int32_t id, int32_t depth) {
        // With the 6 bytes of "Saved" the header comes to 4 + 6 + 4 + 16 + 8 + 16 = 54 bytes. Four
        // element counts must follow it; the second is for tilemaps, the third for sprites and the
        // fourth for tiles.
        S32(id);
        Text("Saved");
        S32(depth);
        for (int i = 0; i < 4; ++i) F32(0);
        S32(1);
        S32(0);
        S32(-1);
        S32(-1);
        S32(-1);
        S32(-1);
    }
};

class RoomSerialiseTest : public RoomInstancesFixture {
protected:
    void SetUp() override {
        RoomInstancesFixture::SetUp();
        // BuildSource creates instances of objects 0, 1 and 2, so the objects have to be loaded
        // before it runs.
        LoadPlainObjects();
    }

    // Settings, two legacy backgrounds, a view, two tiles, three layers of different kinds (a
    // 4 x 3 tilemap among them) and instances on two layers, one of them deactivated.
    void BuildSource() {
        CRoom& r = room_;
        r.m_caption = String_Duplicate("Night Market");
        r.m_creationCodeText = String_Duplicate("code");
        r.m_width = 1280;
        r.m_height = 720;
        r.m_speed = 60;
        r.m_persistent = true;
        r.m_colour = 0x123456;
        r.m_showColour = false;
        *r.m_backgrounds[0] =
            RoomBackground{true, false, 4, 1.5f, 2.5f, false, true, 0.25f, -0.5f, 2, 3, 0xFF00, 0.5f};
        *r.m_backgrounds[7] =
            RoomBackground{true, true, 9, -8, 16, true, false, 1, 2, 0.5f, 0.75f, 0xABCDEF, 1};
        r.m_viewsEnabled = true;
        RoomView& view = *r.m_views[2];
        view.visible = true;
        // The fractions tell truncation from rounding: 10.75 must come back as 10, not 11, and
        // -3.5 as -3, not the -4 that rounding down would give.
        view.viewX = 10.75f;
        view.viewY = -3.5f;
        view.viewWidth = 320.9f;
        view.viewHeight = 240;
        view.portX = 5;
        view.angle = 12.5f;
        view.objectFollowed = 2;
        view.cameraId = 3;
        r.m_tiles = static_cast<RoomTileRecord*>(
            MemoryManager::Alloc(2 * sizeof(RoomTileRecord), __FILE__, __LINE__, true));
        r.m_tileCapacity = 2;
        r.m_tiles[r.m_tileCount++] =
            RoomTileRecord{1, 2, 3, 4, 5, 6, 7, 100, 10000001, 1, 2, 0xFF, 0.5f, true};
        r.m_tiles[r.m_tileCount++] =
            RoomTileRecord{8, 9, 1, 0, 0, 16, 16, -5, 10000002, 1, 1, 0xFFFFFF, 1, false};

        back_ = CLayerManager::AddLayer(&r, 100, "Back");
        back_->m_xoffset = 3;
        back_->m_hspeed = -1.5f;
        back_->m_shaderID = 7;
        // Set as a real, but saved as a whole number: the round trip expects an Int32 value of 3
        // back.
        back_->SetEffect(RValue_Real(3));
        auto* bg = CLayerManager::NewBackgroundElement();
        bg->m_pBackground = new CLayerBackgroundData{};
        *bg->m_pBackground =
            CLayerBackgroundData{true, true, 6, true, false, 2, 0.5f, true, 0x112233, 0.25f, 2, 0.5f, 1};
        CLayerManager::AddElement(&r, back_, bg, false);
        // Sprite 20 is added before sprite 21, and the loaded layer must list 21 ahead of 20, so a
        // loader that reversed the order would be caught.
        for (int32_t i = 0; i < 2; ++i) {
            auto* sprite = CLayerManager::NewSpriteElement();
            sprite->m_spriteIndex = 20 + i;
            sprite->m_imageIndex = 3.5f;
            sprite->m_imageSpeed = 0.5f;
            sprite->m_imageBlend = 0x80FF00FFu;
            sprite->m_x = 10.0f * i;
            sprite->m_y = -4;
            CLayerManager::AddElement(&r, back_, sprite, false);
        }

        tiles_ = CLayerManager::AddLayer(&r, 0, "Tiles");
        tiles_->m_visible = false;
        auto* map = CLayerManager::NewTilemapElement();
        map->m_backgroundIndex = 2;
        map->m_pName = "Tiles";
        map->m_x = 32;
        map->m_mapWidth = 4;
        map->m_mapHeight = 3;
        map->m_animationTime = 0.125f;
        map->m_tiledataMask = 0x1FFFFFFF;
        map->m_pTiles =
            static_cast<uint32_t*>(MemoryManager::Alloc(12 * sizeof(uint32_t), __FILE__, __LINE__, true));
        // Gives the 12 cells different values, with the mirror flag on odd ones: cell 4 holds 12
        // and cell 5 holds 15 plus kMirror. A shifted cell or a lost flag bit therefore shows up.
        for (uint32_t i = 0; i < 12; ++i) map->m_pTiles[i] = i * 3 + (i % 2 ? TileData::kMirror : 0);
        CLayerManager::AddElement(&r, tiles_, map, false);
        auto* tile = CLayerManager::NewTileElement();
        tile->m_visible = true;
        tile->m_index = 5;
        tile->m_w = 16;
        tile->m_h = 8;
        tile->m_spare = 9;
        tile->m_xo = 2;
        tile->m_yo = 3;
        CLayerManager::AddElement(&r, tiles_, tile, false);

        // This layer gets no name, so the test can check that a missing name loads as null.
        dynamic_ = CLayerManager::AddDynamicLayer(&r, -50);

        on_back_ = r.CreateInstanceLayer(back_, 0, 12, 34);
        on_back_->m_alarms[3] = 17;
        // Only this instance is given path state; on_dynamic_ has none, and must come back with a
        // null m_pathState.
        on_back_->GetPathState()->pathIndex = 2;
        on_back_->SetPathPosition(0.25f);
        on_back_->m_hspeed = 1.5f;
        on_dynamic_ = r.CreateInstanceLayer(dynamic_, 1, -5, 6);
        asleep_ = r.CreateInstanceLayer(back_, 2, 7, 8);
        // Marking the instance and then applying the change gives the save one deactivated
        // instance, which must load into m_deactivated and stay out of its object's list.
        asleep_->SetDeactivated(true);
        r.ApplyActivationChanges();
    }

    // The source room's layers and instances go, as a load discards the running game's.
    void DiscardSource() {
        // After these three calls the layer and instance pointers below are stale, so tests copy
        // the ids they need beforehand.
        CLayerManager::CleanRoomLayers(&room_);
        room_.DeleteInstances();
        room_.DeleteDeactivatedInstances();
    }

    // Filled in by BuildSource and good only until DiscardSource.
    CLayer* back_ = nullptr;
    CLayer* tiles_ = nullptr;
    CLayer* dynamic_ = nullptr;
    CInstance* on_back_ = nullptr;
    CInstance* on_dynamic_ = nullptr;
    CInstance* asleep_ = nullptr;
};

TEST_F(RoomSerialiseTest, RoundTripRestoresEveryFieldAndSavesTheSameBytesAgain) {
    BuildSource();
    // The ids are taken now because they are the only link between the source objects and the
    // loaded ones once the source is gone.
    const int32_t back_id = back_->m_id, tiles_id = tiles_->m_id, dynamic_id = dynamic_->m_id;
    const int32_t on_back_id = on_back_->m_id, on_dynamic_id = on_dynamic_->m_id, asleep_id = asleep_->m_id;
    const Bytes first = Save(room_);
    DiscardSource();

    CRoom* loaded = ExtraRoom();
    SavedBuffer saved(first);
    std::string error;
    ASSERT_TRUE(loaded->Deserialise(&saved.buffer, true, &error)) << error;
    // The loader must stop exactly at the end of the save; a position short of it would mean that
    // some saved data was never read.
    EXPECT_EQ(saved.buffer.position, static_cast<int32_t>(first.size()));

    EXPECT_STREQ(loaded->m_caption, "Night Market");
    EXPECT_STREQ(loaded->m_creationCodeText, "code");
    EXPECT_EQ(loaded->m_width, 1280);
    EXPECT_EQ(loaded->m_height, 720);
    EXPECT_EQ(loaded->m_speed, 60);
    EXPECT_TRUE(loaded->m_persistent);
    EXPECT_EQ(loaded->m_colour, 0x123456u);
    EXPECT_FALSE(loaded->m_showColour);
    const RoomBackground& b7 = *loaded->m_backgrounds[7];
    EXPECT_TRUE(b7.foreground);
    EXPECT_EQ(b7.index, 9);
    EXPECT_FLOAT_EQ(b7.x, -8);
    EXPECT_FALSE(b7.tileVertically);
    EXPECT_FLOAT_EQ(b7.yScale, 0.75f);
    EXPECT_EQ(b7.blend, 0xABCDEF);
    EXPECT_FLOAT_EQ(loaded->m_backgrounds[0]->vSpeed, -0.5f);
    EXPECT_TRUE(loaded->m_viewsEnabled);
    const RoomView& view = *loaded->m_views[2];
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.viewX, 10);  // saved truncated toward zero
    EXPECT_EQ(view.viewY, -3);
    EXPECT_EQ(view.viewWidth, 320);
    EXPECT_EQ(view.portX, 5);
    EXPECT_FLOAT_EQ(view.angle, 12.5f);
    EXPECT_EQ(view.objectFollowed, 2);
    EXPECT_EQ(view.cameraId, 3);
    ASSERT_EQ(loaded->m_tileCount, 2);
    EXPECT_EQ(loaded->m_tileCapacity, 2);
    // With two tiles loaded the cache holds 1, the index of the last tile, instead of the -1 of a
    // new room.
    EXPECT_EQ(loaded->m_tileLookupCache, 1);
    EXPECT_EQ(loaded->m_tiles[0].id, 10000001);
    EXPECT_FLOAT_EQ(loaded->m_tiles[0].depth, 100);
    EXPECT_EQ(loaded->m_tiles[1].width, 16);
    EXPECT_FALSE(loaded->m_tiles[1].visible);

    const std::vector<CLayer*> layers = Layers(*loaded);
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(loaded->m_layerCount, 3);
    // Layers come back in order of rising depth: -50, 0, then 100.
    CLayer* dynamic = layers[0];
    CLayer* tiles = layers[1];
    CLayer* back = layers[2];
    EXPECT_EQ(dynamic->m_id, dynamic_id);
    EXPECT_TRUE(dynamic->m_dynamic);
    EXPECT_EQ(dynamic->m_pName, nullptr);
    EXPECT_EQ(tiles->m_id, tiles_id);
    EXPECT_FALSE(tiles->m_visible);
    EXPECT_EQ(back->m_id, back_id);
    EXPECT_STREQ(back->m_pName, "Back");
    EXPECT_EQ(back->m_depth, 100);
    EXPECT_FLOAT_EQ(back->m_xoffset, 3);
    EXPECT_FLOAT_EQ(back->m_hspeed, -1.5f);
    EXPECT_EQ(back->m_shaderID, 7);
    EXPECT_EQ(back->m_effect.Kind(), kValueInt32);
    EXPECT_EQ(back->m_effect.v32, 3);
    // No begin script was set, and that is stored as index -1.
    EXPECT_EQ(back->m_beginScript.real, -1);
    EXPECT_EQ(CLayerManager::GetLayerFromID(loaded, back_id), back);

    // Back: the active instance in front, the two sprites in their saved order (image index back
    // at 0), the background, and the deactivated instance at the end.
    std::vector<CLayerElementBase*> elements = Elements(back);
    ASSERT_EQ(elements.size(), 5u);
    ASSERT_EQ(elements[1]->m_type, eLayerElementType_Sprite);
    ASSERT_EQ(elements[2]->m_type, eLayerElementType_Sprite);
    const auto* s1 = static_cast<CLayerSpriteElement*>(elements[1]);
    const auto* s0 = static_cast<CLayerSpriteElement*>(elements[2]);
    EXPECT_EQ(s1->m_spriteIndex, 21);
    EXPECT_EQ(s0->m_spriteIndex, 20);
    EXPECT_EQ(s1->m_imageIndex, 0);
    EXPECT_FLOAT_EQ(s1->m_imageSpeed, 0.5f);
    EXPECT_EQ(s1->m_imageBlend, 0x80FF00FFu);
    EXPECT_FLOAT_EQ(s1->m_x, 10);
    ASSERT_EQ(elements[3]->m_type, eLayerElementType_Background);
    const CLayerBackgroundData& bg = *static_cast<CLayerBackgroundElement*>(elements[3])->m_pBackground;
    EXPECT_TRUE(bg.foreground);
    EXPECT_EQ(bg.spriteIndex, 6);
    EXPECT_TRUE(bg.stretch);
    EXPECT_EQ(bg.blend, 0x112233u);
    EXPECT_FLOAT_EQ(bg.imageIndex, 2);
    EXPECT_EQ(bg.speedType, 1);
    EXPECT_EQ(LayerInstances(back),
              (std::vector<CInstance*>{InstanceIdMap_Find(on_back_id), InstanceIdMap_Find(asleep_id)}));

    elements = Elements(tiles);
    ASSERT_EQ(elements.size(), 2u);
    ASSERT_EQ(elements[0]->m_type, eLayerElementType_Tile);
    const auto* tile = static_cast<CLayerTileElement*>(elements[0]);
    EXPECT_EQ(tile->m_index, 5);
    EXPECT_EQ(tile->m_h, 8);
    EXPECT_FLOAT_EQ(tile->m_spare, 9);
    EXPECT_EQ(tile->m_yo, 3);
    ASSERT_EQ(elements[1]->m_type, eLayerElementType_Tilemap);
    const auto* map = static_cast<CLayerTilemapElement*>(elements[1]);
    EXPECT_STREQ(map->m_pName, "Tiles");
    EXPECT_EQ(map->m_backgroundIndex, 2);
    EXPECT_EQ(map->m_mapWidth, 4);
    EXPECT_EQ(map->m_mapHeight, 3);
    EXPECT_FLOAT_EQ(map->m_animationTime, 0.125f);
    EXPECT_EQ(map->m_tiledataMask, 0x1FFFFFFFu);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(map->m_pTiles[i], i * 3 + (i % 2 ? TileData::kMirror : 0)) << i;

    CInstance* a = InstanceIdMap_Find(on_back_id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_objectIndex, 0);
    EXPECT_EQ(a->m_x, 12);
    EXPECT_EQ(a->m_y, 34);
    EXPECT_EQ(a->m_alarms[3], 17);
    EXPECT_FLOAT_EQ(a->m_hspeed, 1.5f);
    ASSERT_NE(a->m_pathState, nullptr);
    EXPECT_EQ(a->m_pathState->pathIndex, 2);
    EXPECT_FLOAT_EQ(a->m_pathState->pathPosition, 0.25f);
    EXPECT_EQ(a->m_layerId, back_id);
    EXPECT_TRUE(InObjectList(a));
    EXPECT_TRUE(Pinned(a));
    CInstance* d = InstanceIdMap_Find(on_dynamic_id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_pathState, nullptr);
    EXPECT_EQ(LayerInstances(dynamic), std::vector<CInstance*>{d});
    // The instance on the layer at depth -50 comes before the one at depth 100, although it was
    // created second.
    EXPECT_EQ(Members(loaded->m_active), (std::vector<CInstance*>{d, a}));
    CInstance* z = InstanceIdMap_Find(asleep_id);
    EXPECT_EQ(Members(loaded->m_deactivated), std::vector<CInstance*>{z});
    EXPECT_TRUE(z->m_instanceFlags & kInstanceInDeactivatedList);
    EXPECT_FALSE(InObjectList(z));

    // Saving again covers fields not compared one by one above. The sprites' image index went from
    // 3.5 to 0 and the bytes still match, so it has no influence on the save. This must run before
    // the removal below changes the room.
    EXPECT_EQ(Save(*loaded), first);

    // A loaded dynamic layer is still dynamic: its last instance leaving takes it away.
    CLayerManager::RemoveInstance(loaded, d);
    EXPECT_EQ(CLayerManager::GetLayerFromID(loaded, dynamic_id), nullptr);
}

TEST_F(RoomSerialiseTest, ARoomWithoutTilesLayersOrInstancesLoadsEmpty) {
    const Bytes saved_bytes = Save(room_);
    CRoom* loaded = ExtraRoom();
    SavedBuffer saved(saved_bytes);
    std::string error;
    ASSERT_TRUE(loaded->Deserialise(&saved.buffer, false, &error)) << error;
    EXPECT_EQ(loaded->m_tileCount, 0);
    EXPECT_EQ(loaded->m_tileCapacity, 0);
    // A count of zero must leave the tile pointer null rather than allocate an empty block.
    EXPECT_EQ(loaded->m_tiles, nullptr);
    EXPECT_EQ(loaded->m_layerFirst, nullptr);
    // A caption that was never set must load as null, not as an empty string.
    EXPECT_EQ(loaded->m_caption, nullptr);
    EXPECT_EQ(Save(*loaded), saved_bytes);
}

TEST_F(RoomSerialiseTest, ASaveCutAnywhereFailsAndLeavesNothingBehind) {
    BuildSource();
    const Bytes full = Save(room_);
    DiscardSource();
    // Counted after the source is gone, so a failed load that leaves an instance registered would
    // raise the number.
    const int32_t ids = InstanceIdMap_Count();
    // Steps of 3 against 4-byte values put the cuts at 0, 3, 6, 9 and so on, which hit all four
    // positions within a value, so cuts fall inside values as well as between them.
    for (size_t length = 0; length < full.size(); length += 3) {
        CRoom* loaded = ExtraRoom();
        SavedBuffer cut(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
        std::string error;
        EXPECT_FALSE(loaded->Deserialise(&cut.buffer, true, &error)) << length;
        EXPECT_EQ(error.rfind("saved room: ", 0), 0u) << error;
        EXPECT_EQ(loaded->m_layerFirst, nullptr) << length;
        EXPECT_EQ(loaded->m_active.count + loaded->m_deactivated.count, 0) << length;
        EXPECT_EQ(InstanceIdMap_Count(), ids) << length;
    }
}

// The bytes of an empty room up to its layer count.
Bytes EmptyRoomBeforeLayers(CRoom& room) {
    Bytes bytes = Save(room);
    // An empty room ends in three 4-byte zeros: the layer count, the active instance count and the
    // deactivated instance count. The room must have no layers or instances, or the last 12 bytes
    // would be something else.
    bytes.resize(bytes.size() - 12);
    return bytes;
}

TEST_F(RoomSerialiseTest, CountsBeyondTheDataAreRefusedByName) {
    // Each tail writes what follows the head, starting at the layer count, and the error is a
    // piece of text to be found anywhere in the message.
    struct Case {
        const char* name;
        void (*tail)(Record&);
        const char* error;
    };
    const Case cases[] = {
        {"huge layer count", [](Record& r) { r.S32(0x7FFFFFFF); },
         "layer count: count exceeds the data left"},
        {"negative layer count", [](Record& r) { r.S32(-1); }, "layer count: negative count"},
        {"huge instance count",
         [](Record& r) {
             // No layers, so the next value is read as the active instance count.
             r.S32(0);
             r.S32(1000000);
             r.S32(0);
         },
         "active instance count: count exceeds"},
        {"huge sprite count",
         [](Record& r) {
             r.S32(1);
             r.LayerHeader(5, 0);
             // Two zero counts come first, so the third value is taken as the sprite count.
             r.S32(0);
             r.S32(0);
             r.S32(0x10000000);
         },
         "layer 5: sprite count: count exceeds"},
        {"tilemap cells overflowing 32 bits",
         [](Record& r) {
             r.S32(1);
             r.LayerHeader(6, 0);
             r.S32(0);
             r.S32(1);
             r.S32(0);
             r.Text("Map");
             r.F32(0);
             r.F32(0);
             // 0x10000 * 0x10000 is 2^32, which becomes 0 in 32 bits; a product that narrow would
             // pass for a map without cells.
             r.S32(0x10000);
             r.S32(0x10000);
             r.F32(0);
             // These words give the loader something to read after the size, so that the cell
             // check fails and not an earlier read.
             for (int i = 0; i < 8; ++i) r.U32(0);
         },
         "layer 6: tilemap cells: more cells than the data left"},
        {"tilemap cells overflowing 64-bit bytes",
         [](Record& r) {
             r.S32(1);
             r.LayerHeader(9, 0);
             r.S32(0);
             r.S32(1);
             r.S32(0);
             r.Text("Map");
             r.F32(0);
             r.F32(0);
             // The cell count, just under 2^62, still fits in 64 bits, but at 4 bytes a cell the
             // size passes the signed 64-bit limit. The check therefore has to hold without
             // relying on the byte product.
             r.S32(0x7FFFFFFF);
             r.S32(0x7FFFFFFF);
             r.F32(0);
             for (int i = 0; i < 8; ++i) r.U32(0);
         },
         "layer 9: tilemap cells: more cells than the data left"},
        {"negative tilemap height",
         [](Record& r) {
             r.S32(1);
             r.LayerHeader(7, 0);
             r.S32(0);
             r.S32(1);
             r.S32(0);
             r.Text("Map");
             r.F32(0);
             r.F32(0);
             // The product of -2 and -3 is 6, a count the words below could satisfy, so the signs
             // have to be checked before multiplying.
             r.S32(-2);
             r.S32(-3);
             r.F32(0);
             for (int i = 0; i < 8; ++i) r.U32(0);
         },
         "layer 7: tilemap size: negative width or height"},
        {"two layers with one id",
         [](Record& r) {
             r.S32(2);
             // Both layers are complete and differ in depth, 0 and 1, so the repeated id 8 is the
             // only thing to refuse.
             for (int i = 0; i < 2; ++i) {
                 r.LayerHeader(8, i);
                 for (int k = 0; k < 4; ++k) r.S32(0);
             }
             r.S32(0);
             r.S32(0);
         },
         "layer 8: id: a second layer with this id"},
    };
    const Bytes head = EmptyRoomBeforeLayers(room_);
    for (const Case& c : cases) {
        // Each case starts from its own copy of the head, so tails do not pile up.
        Record record{head};
        c.tail(record);
        CRoom* loaded = ExtraRoom();
        SavedBuffer saved(record.bytes);
        std::string error;
        EXPECT_FALSE(loaded->Deserialise(&saved.buffer, true, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        // Also covers layers that loaded properly before the error: in the last case the first
        // layer 8 is valid and must still be removed.
        EXPECT_EQ(loaded->m_layerFirst, nullptr) << c.name;
    }
}

// Room sizes, views and ports are summed when the window is fitted to the room; a saved value out
// of range is refused by name instead of overflowing there.
TEST_F(RoomSerialiseTest, SizesAndPortsOutOfRangeAreRefusedByName) {
    // These four values are unusual enough to be found by searching the bytes, which spares the
    // test from knowing field offsets. They are also within range, as the final load shows. The
    // view height is a float but is saved as a whole number, so its marker can be found too.
    room_.m_width = 0x5A5A1;
    room_.m_views[3]->viewHeight = 0x5A5A2;
    room_.m_views[3]->portX = 0x5A5A3;
    room_.m_views[3]->portWidth = 0x5A5A4;
    const Bytes bytes = Save(room_);
    struct Case {
        int32_t marker, value;
        const char* error;
    };
    // The replacements fit in an int32_t on their own; the danger is in the sum. A port x of
    // 0x7FFFFFF0 plus a width of 16 already goes past INT32_MAX.
    for (const Case& c : {Case{0x5A5A1, 0x7FFFFFFF, "saved room: width: out of range"},
                          Case{0x5A5A2, -0x40000000, "saved room: view height: out of range"},
                          Case{0x5A5A3, 0x7FFFFFF0, "saved room: view port x: out of range"},
                          Case{0x5A5A4, INT32_MIN, "saved room: view port width: out of range"}}) {
        Bytes edited = bytes;
        size_t at = 0;
        while (at + 4 <= edited.size() && std::memcmp(&edited[at], &c.marker, 4) != 0) ++at;
        // If the marker is missing, the search stops at size - 3, and at + 4 is then past the end,
        // so the test stops before writing there.
        ASSERT_LT(at + 4, edited.size()) << c.error;
        std::memcpy(&edited[at], &c.value, 4);
        CRoom* loaded = ExtraRoom();
        SavedBuffer saved(edited);
        std::string error;
        EXPECT_FALSE(loaded->Deserialise(&saved.buffer, true, &error)) << c.error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // The unedited bytes must load, which shows that the refusals above came from the replaced
    // values alone.
    CRoom* loaded = ExtraRoom();
    SavedBuffer saved(bytes);
    std::string error;
    ASSERT_TRUE(loaded->Deserialise(&saved.buffer, true, &error)) << error;
    EXPECT_EQ(loaded->m_views[3]->portX + loaded->m_views[3]->portWidth, 0x5A5A3 + 0x5A5A4);
}

TEST_F(RoomSerialiseTest, LoadedLayerIdsAreNeverHandedOutAgain) {
    Record record;
    record.LayerHeader(500, 10);
    // Four zero counts complete the layer, 54 + 16 = 70 bytes in all, which the position check
    // below expects to be used up.
    for (int i = 0; i < 4; ++i) record.S32(0);
    SavedBuffer saved(record.bytes);
    CRoom* loaded = ExtraRoom();
    std::string error;
    ASSERT_TRUE(CLayerManager::ReadLayer(loaded, &saved.buffer, &error)) << error;
    EXPECT_EQ(saved.buffer.position, static_cast<int32_t>(record.bytes.size()));
    EXPECT_STREQ(loaded->m_layerFirst->m_pName, "Saved");
    // The loaded id 500 moves the id counter forward, so the next new layer gets 501 and cannot
    // clash with a loaded one.
    EXPECT_EQ(CLayerManager::AddLayer(loaded, 0, nullptr)->m_id, 501);

    // A layer cut inside its elements is taken out again.
    record.bytes.resize(record.bytes.size() - 2);
    SavedBuffer cut(record.bytes);
    CRoom* other = ExtraRoom();
    // Without its last 2 bytes the record ends halfway through the tile count. The layer has been
    // started by then, so both the list and the count must be restored.
    EXPECT_FALSE(CLayerManager::ReadLayer(other, &cut.buffer, &error));
    EXPECT_NE(error.find("layer 500: tile count: cut short"), std::string::npos) << error;
    EXPECT_EQ(other->m_layerFirst, nullptr);
    EXPECT_EQ(other->m_layerCount, 0);
}

TEST_F(RoomSerialiseTest, ScriptIndicesAreSavedAndAnUndefinedEffectAsMinusOne) {
    // Taken while the room is still empty, so its length is the offset of the layer count in the
    // later save.
    const Bytes head = EmptyRoomBeforeLayers(room_);
    CLayer* layer = CLayerManager::AddLayer(&room_, 0, "L");
    layer->m_beginScript = RValue_Real(4);
    RValue_MakeUndefined(&layer->m_effect);
    const Bytes bytes = Save(room_);
    // After the layer count: id, the name "L", depth, four floats, two flags, then the scripts.
    size_t at = head.size() + 4 + 4 + 2 + 4 + 16 + 8;
    // The offset adds 4 + 4 + 2 + 4 + 16 + 8 = 38 bytes to the head; the begin script, end script
    // and effect follow as three 4-byte integers.
    int32_t begin, end, effect;
    std::memcpy(&begin, &bytes[at], 4);
    std::memcpy(&end, &bytes[at + 4], 4);
    std::memcpy(&effect, &bytes[at + 8], 4);
    EXPECT_EQ(begin, 4);
    // The end script was never set, so it shows the value saved for no script.
    EXPECT_EQ(end, -1);
    EXPECT_EQ(effect, -1);
}

}  // namespace
