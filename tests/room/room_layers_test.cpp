/*
 * These tests build game data in memory with the pack writers, load it through the room functions
 * and compare the resulting rooms, layers and room order with the records that went in. The
 * fixtures keep the built bytes in a member, because loaded rooms can point straight into them.
 * Tests of damaged data overwrite single 32-bit values in those bytes and load again, expecting an
 * error message instead of a room. Rooms, layer pools and the game data pointer are shared state,
 * so each fixture releases what it set up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/code_object.h"
#include "core/game_data_state.h"
#include "core/little_endian.h"
#include "pack/chunk_writers.h"
#include "pack/room_chunk_writer.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_list.h"
#include "seq/sequence_manager.h"

namespace {

// Owns the image that the rooms are loaded from. A test that changes bytes_ calls Room_FreeAll
// first, because loaded rooms may still refer to the old contents.
class RoomLayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Code_InitTable(8);
        Room_Init();
    }
    // Rooms are freed before the code table and the image pointer go. The pointer has to be
    // cleared since bytes_ dies with the fixture while Runner_GameData lives on.
    void TearDown() override {
        Room_FreeAll();
        CCameraManager::Reset();
        Code_DestroyTable();
        Runner_GameData().image = nullptr;
        Runner_GameData().size = 0;
    }

    // Writes the rooms as one chunk, keeps the bytes and loads them. The 17 given to the writer
    // has to match the one in LoadBytes, since the two settle the record layout together.
    std::string Load(const std::vector<pack::RoomRecord>& rooms) {
        pack::GameDataWriter writer;
        pack::WriteRoomChunk(writer, rooms, 17);
        bytes_ = writer.Build();
        return LoadBytes();
    }
    // Loads whatever bytes_ holds now, so a test can patch the image between Load and a second
    // call. A failed load gives back the loader's message, which the comparison in the test then
    // prints.
    std::string LoadBytes() {
        // Published before loading, because pointers into the image are recognised by comparing
        // them with this range.
        Runner_GameData().image = bytes_.data();
        Runner_GameData().size = bytes_.size();
        GameDataImage image(bytes_.data(), bytes_.size());
        std::vector<GameDataChunk> chunks;
        std::string error;
        EXPECT_TRUE(image.Chunks(&chunks, &error)) << error;
        for (const GameDataChunk& chunk : chunks)
            if (std::string(chunk.tag) == "ROOM")
                return Room_Load(image, chunk, RoomLoadSettings{17, true, 60}, &error) ? "" : error;
        return "no ROOM chunk";
    }
    // The file offset of layer `n` of room 0.
    uint32_t LayerOffset(uint32_t n) const {
        // Steps over two eight-byte headers and the room count to reach the offset of room 0,
        // which holds only while ROOM is the first chunk. Offsets count from the start of the
        // file, so each is added to bytes_.data().
        const uint32_t room = LE_ReadU32(bytes_.data() + 8 + 8 + 4);
        const uint32_t list = LE_ReadU32(bytes_.data() + room + 0x58);
        // The list starts with its count, followed by one offset per layer: layer 2 is found at
        // list + 12.
        return LE_ReadU32(bytes_.data() + list + 4 + 4 * n);
    }

    std::vector<uint8_t> bytes_;
};

pack::RoomRecord LayerRoom(std::vector<pack::LayerRecord> layers) {
    pack::RoomRecord r;
    r.name = "rGame";
    r.flags = 0x20000;
    r.layers = std::move(layers);
    return r;
}

// The type decides which other fields matter. The tests pair 1 with a background, 2 with instance
// ids, 3 with tiles, sprites and sequences, 4 with a tilemap, and 5 and 6 with no elements.
pack::LayerRecord Layer(const std::string& name, int32_t id, int32_t type, int32_t depth) {
    pack::LayerRecord l;
    l.name = name;
    l.id = id;
    l.type = type;
    l.depth = depth;
    return l;
}

// Lists the element types from the front of the layer, which is the reverse of the order in which
// loading added them.
std::vector<int32_t> Kinds(const CLayer* layer) {
    std::vector<int32_t> out;
    for (CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink) out.push_back(e->m_type);
    return out;
}

// One room holds a layer of each type, given out of depth order, so that sorting, element order
// and field mapping are checked together.
TEST_F(RoomLayersTest, EveryLayerTypeRoundTrips) {
    pack::LayerRecord background = Layer("Background", 9, 1, 400);
    background.x_offset = 3;
    background.v_speed = -2;
    background.bg_sprite = 7;
    background.bg_tile_h = true;
    // The low 24 bits become the blend colour 0x112233 and the top byte the alpha, 0x80 giving
    // 128/255.
    background.bg_colour = 0x80112233;
    background.bg_image_index = 2;
    background.bg_image_speed = 0.5f;
    background.bg_speed_type = 1;
    pack::LayerRecord enemy = Layer("Enemy", 5, 2, 100);
    enemy.instances = {100001, 100002, 100003};
    pack::LayerRecord shadow = Layer("Shadow", 6, 3, 100);
    shadow.visible = false;
    // Each value of the first tile differs where it is checked, so swapped fields would show. The
    // second tile sets only its leading fields and serves to check the order.
    shadow.tiles = {{1, 2, 3, 4, 5, 6, 7, 0, 0, 2, 3, 0xFF00FF00}, {10, 20, 4}};
    pack::LayerAssetRecord sprite;
    sprite.name = "spark";
    sprite.index = 4;
    sprite.x = -3;
    sprite.y = 8;
    sprite.colour = 0x00FFFFFF;
    sprite.position = 1.5f;
    sprite.angle = 90;
    shadow.sprites = {sprite, sprite};
    pack::LayerAssetRecord sequence;
    sequence.name = "intro";
    sequence.index = 2;
    sequence.speed = 2;
    sequence.position = 12;
    shadow.sequences = {sequence};
    pack::LayerRecord map = Layer("Bullet", 7, 4, 200);
    map.tileset = 3;
    map.map_width = 2;
    map.map_height = 2;
    // The second cell carries index 5 in its low bits with the mirror and flip bits set above it.
    map.cells = {0, 0x30000005, 1, 2};
    // Has no map data, and therefore ends up as a layer without elements.
    pack::LayerRecord no_map = Layer("Empty", 8, 4, 250);
    pack::LayerRecord gui = Layer("GUI", 2, 5, -100);
    pack::LayerRecord unnamed = Layer("", 3, 6, 0);
    unnamed.effect_type = "_filter_tint";
    ASSERT_EQ(Load({LayerRoom({background, enemy, shadow, map, no_map, gui, unnamed})}), "");

    CRoom* room = Room_Data(0);
    ASSERT_EQ(CLayerManager::GetLayerCount(room), 7);
    std::vector<std::string> order;
    // Layers are linked by ascending depth, from -100 to 400. Enemy and Shadow share depth 100 and
    // keep the order of the file. A null name is shown as a dash, since a std::string cannot be
    // built from it.
    for (CLayer* l = room->m_layerFirst; l; l = l->m_flink) order.push_back(l->m_pName ? l->m_pName : "-");
    EXPECT_EQ(order,
              (std::vector<std::string>{"GUI", "-", "Enemy", "Shadow", "Bullet", "Empty", "Background"}));

    // The lookup ignores case: the record is called Background.
    CLayer* bg = CLayerManager::GetLayerFromName(room, "background");
    EXPECT_EQ(bg->m_id, 9);
    EXPECT_EQ(bg->m_xoffset, 3.0f);
    EXPECT_EQ(bg->m_vspeed, -2.0f);
    EXPECT_FALSE(bg->m_dynamic);
    ASSERT_EQ(Kinds(bg), (std::vector<int32_t>{eLayerElementType_Background}));
    auto* b = static_cast<CLayerBackgroundElement*>(bg->m_elements.first);
    // Compares addresses, not text: the element shares the layer's name and holds no copy.
    EXPECT_EQ(b->m_pName, bg->m_pName);
    EXPECT_EQ(b->m_pBackground->spriteIndex, 7);
    EXPECT_TRUE(b->m_pBackground->htiled);
    EXPECT_FALSE(b->m_pBackground->vtiled);
    EXPECT_EQ(b->m_pBackground->blend, 0x112233u);
    EXPECT_FLOAT_EQ(b->m_pBackground->alpha, 128.0f / 255.0f);
    EXPECT_EQ(b->m_pBackground->imageSpeed, 0.5f);
    EXPECT_EQ(b->m_pBackground->speedType, 1);

    // Each element is added at the front, so the ids come out reversed.
    std::vector<int32_t> ids;
    for (CLayerElementBase* e = CLayerManager::GetLayerFromID(room, 5)->m_elements.first; e; e = e->m_flink)
        ids.push_back(static_cast<CLayerInstanceElement*>(e)->m_instanceID);
    EXPECT_EQ(ids, (std::vector<int32_t>{100003, 100002, 100001}));
    EXPECT_NE(room->m_instanceElementMap.Find(100002), nullptr);

    CLayer* assets = CLayerManager::GetLayerFromID(room, 6);
    EXPECT_FALSE(assets->m_visible);
    // Tiles are read first, then sprites, then sequences, each going to the front, so the sequence
    // leads and the tiles end the list.
    EXPECT_EQ(Kinds(assets), (std::vector<int32_t>{8, 4, 4, 7, 7}));
    auto* seq = static_cast<CLayerSequenceElement*>(assets->m_elements.first);
    EXPECT_STREQ(seq->m_pName, "intro");
    EXPECT_EQ(seq->m_sequenceIndex, 2);
    EXPECT_EQ(seq->m_playbackSpeed, 2.0f);
    EXPECT_EQ(seq->m_headPosition, 12.0f);
    auto* spr = static_cast<CLayerSpriteElement*>(seq->m_flink);
    EXPECT_EQ(spr->m_spriteIndex, 4);
    EXPECT_EQ(spr->m_x, -3.0f);
    // The one position field of the record feeds both the image index and the sequence position.
    EXPECT_EQ(spr->m_imageIndex, 1.5f);
    EXPECT_EQ(spr->m_sequencePos, 1.5f);
    EXPECT_EQ(spr->m_imageAngle, 90.0f);
    EXPECT_EQ(spr->m_imageBlend, 0xFFFFFFu);
    // The top byte of 0x00FFFFFF is 0, so the sprite is fully transparent; white with no alpha
    // byte is not treated as opaque.
    EXPECT_EQ(spr->m_imageAlpha, 0.0f);
    // The last element is the first tile of the record; the one before it is the second, with x
    // 10.
    auto* tile = static_cast<CLayerTileElement*>(assets->m_elements.last);
    EXPECT_TRUE(tile->m_visible);
    EXPECT_EQ(tile->m_pName, nullptr);
    EXPECT_EQ(tile->m_index, 3);
    EXPECT_EQ(tile->m_xo, 4);
    EXPECT_EQ(tile->m_yo, 5);
    EXPECT_EQ(tile->m_w, 6);
    EXPECT_EQ(tile->m_h, 7);
    EXPECT_EQ(tile->m_xscale, 2.0f);
    EXPECT_EQ(tile->m_blend, 0x00FF00u);
    EXPECT_EQ(static_cast<CLayerTileElement*>(tile->m_blink)->m_x, 10.0f);

    CLayer* bullet = CLayerManager::GetLayerFromID(room, 7);
    ASSERT_EQ(Kinds(bullet), (std::vector<int32_t>{eLayerElementType_Tilemap}));
    auto* tm = static_cast<CLayerTilemapElement*>(bullet->m_elements.first);
    EXPECT_EQ(tm->m_backgroundIndex, 3);
    EXPECT_EQ(tm->m_mapWidth, 2);
    EXPECT_EQ(tm->m_pName, bullet->m_pName);
    // The cells are used in place inside the image, so the image has to outlive the room.
    EXPECT_TRUE(Wad_ContainsPointer(tm->m_pTiles));
    EXPECT_EQ(tm->m_pTiles[1] & TileData::kIndexMask, 5u);
    EXPECT_NE(tm->m_pTiles[1] & TileData::kMirror, 0u);
    EXPECT_NE(tm->m_pTiles[1] & TileData::kFlip, 0u);
    EXPECT_TRUE(Kinds(CLayerManager::GetLayerFromID(room, 8)).empty());

    CLayer* effect = CLayerManager::GetLayerFromID(room, 3);
    ASSERT_NE(effect->m_pInitialEffectInfo, nullptr);
    EXPECT_STREQ(effect->m_pInitialEffectInfo->effectType, "_filter_tint");
    EXPECT_EQ(effect->m_pInitialEffectInfo->paramCount, 0);
    EXPECT_FALSE(effect->m_pInitialEffectInfo->affectsSingleLayerOnly);

    // The largest id read is the base for layers made at run time.
    EXPECT_EQ(CLayerManager::AddLayer(room, 0, nullptr)->m_id, 10);
    EXPECT_EQ(CLayerManager::AddLayer(room, 0, nullptr)->m_id, 11);
}

// Neighbouring properties of one name are joined into one parameter, so the two a values become
// one parameter of two floats. The entry with noise.png gives no parameter while grain.tga does,
// which is why d stands at index 2, right behind b.
TEST_F(RoomLayersTest, EffectPropertiesBecomeParameters) {
    pack::LayerRecord l = Layer("Tinted", 1, 5, 0);
    l.effect_type = "_filter_colourise";
    l.properties = {{0, "a", "0.5"},       {0, "a", "1.5"},       {1, "b", "#FF0000FF"},
                    {2, "c", "noise.png"}, {1, "d", "#00FF0080"}, {2, "e", "grain.tga"},
                    {0, "f", ""}};
    pack::LayerRecord bare = Layer("Bare", 2, 5, 0);
    bare.effect_type = "_filter_none";
    pack::LayerRecord none = Layer("None", 3, 5, 0);
    none.properties = {{0, "a", "1"}};
    ASSERT_EQ(Load({LayerRoom({l, bare, none})}), "");
    CRoom* room = Room_Data(0);
    const CLayerEffectInfo* info = CLayerManager::GetLayerFromID(room, 1)->m_pInitialEffectInfo;
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->affectsSingleLayerOnly);
    ASSERT_EQ(info->paramCount, 4);
    const CLayerEffectParam& a = info->params[0];
    EXPECT_STREQ(a.name, "a");
    EXPECT_EQ(a.kind, eLayerEffectValue_Float);
    ASSERT_EQ(a.count, 2);
    EXPECT_EQ(a.Floats()[0], 0.5f);
    EXPECT_EQ(a.Floats()[1], 1.5f);
    const CLayerEffectParam& b = info->params[1];
    ASSERT_EQ(b.count, 4);
    // This colour reads the same from either end, so it cannot show the order of the parts; d does
    // that.
    EXPECT_EQ(std::vector<float>(b.Floats(), b.Floats() + 4), (std::vector<float>{1, 0, 0, 1}));
    const CLayerEffectParam& d = info->params[2];
    ASSERT_EQ(d.count, 4);
    // The text #00FF0080 comes out as 80, 00, FF, 00: its last pair is the first float, 128/255,
    // and its second pair the third, 1.
    EXPECT_FLOAT_EQ(d.Floats()[0], 128.0f / 255.0f);
    EXPECT_EQ(d.Floats()[1], 0.0f);
    EXPECT_EQ(d.Floats()[2], 1.0f);
    EXPECT_EQ(d.Floats()[3], 0.0f);
    const CLayerEffectParam& e = info->params[3];
    EXPECT_EQ(e.kind, eLayerEffectValue_Text);
    ASSERT_EQ(e.count, 1);
    EXPECT_STREQ(e.Texts()[0], "grain.tga");

    // An effect without properties still gets its info, with a null parameter array. Properties
    // without an effect type get none.
    const CLayerEffectInfo* empty = CLayerManager::GetLayerFromID(room, 2)->m_pInitialEffectInfo;
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->paramCount, 0);
    EXPECT_EQ(empty->params, nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room, 3)->m_pInitialEffectInfo, nullptr);
}

// Only neighbours are joined, and a change of kind starts a new parameter even under the same
// name. Five properties with three names therefore give five parameters, more than an array sized
// by distinct names could hold.
TEST_F(RoomLayersTest, ScatteredRunsOfOneNameNeverOverrunTheParameters) {
    pack::LayerRecord l = Layer("Odd", 1, 5, 0);
    l.effect_type = "_filter_odd";
    // Two runs of "a" apart, and a run that switches from numbers to a text.
    l.properties = {{0, "a", "1"}, {0, "b", "2"}, {0, "a", "3"}, {0, "c", "4"}, {2, "c", "x.tga"}};
    ASSERT_EQ(Load({LayerRoom({l})}), "");
    const CLayerEffectInfo* info = CLayerManager::GetLayerFromID(Room_Data(0), 1)->m_pInitialEffectInfo;
    ASSERT_EQ(info->paramCount, 5);
    // The second run of a has its own parameter and is not added to the one at index 0.
    EXPECT_EQ(info->params[2].Floats()[0], 3.0f);
    EXPECT_EQ(info->params[4].kind, eLayerEffectValue_Text);
}

// The pools have to exist even without layers in the data, because layers can also be added at run
// time.
TEST_F(RoomLayersTest, AnEmptyListGivesNoLayersButMakesThePools) {
    ASSERT_EQ(Load({LayerRoom({})}), "");
    EXPECT_EQ(Room_Data(0)->m_layerCount, 0);
    EXPECT_TRUE(LayerPools_Created());
}

// Each case damages one value in a valid room and expects the load to stop with a message that
// names the room, the layer and the offset. The counts are chosen to be negative or so large that
// the data could not fit in the file.
TEST_F(RoomLayersTest, DamagedLayerRecordsStopWithAMessage) {
    pack::LayerRecord inst = Layer("Enemy", 4, 2, 0);
    inst.instances = {1, 2};
    pack::LayerRecord assets = Layer("Shadow", 5, 3, 0);
    assets.sprites = {pack::LayerAssetRecord{}};
    assets.sprites[0].name = "s";
    pack::LayerRecord map = Layer("Map", 6, 4, 0);
    map.tileset = 0;
    map.map_width = 2;
    map.map_height = 1;
    map.cells = {1, 2};
    pack::LayerRecord fx = Layer("Fx", 7, 5, 0);
    fx.effect_type = "t";
    fx.properties = {{0, "a", "1"}};
    struct Case {
        const char* what;
        // The index within the room, not the layer id: index 0 is the layer that messages call
        // layer 4.
        int layer;
        uint32_t at;  // from the layer record
        uint32_t value;
        const char* message;
    };
    // What an offset means depends on the layer's type: 48 is the instance count in layer 0 but
    // the tile list offset in layer 1. The tilemap cells case multiplies a width of 2 by
    // 0x7FFFFFFF, which gives 4294967294 cells and no longer fits a signed 32-bit product.
    const Case cases[] = {
        {"negative property count", 0, 44, 0xFFFFFFFFu, "layer 4: negative effect property count -1"},
        {"huge property count", 0, 44, 0x10000000u, "layer 4: layer record with 268435456 effect properties"},
        {"layer name outside", 0, 0, 0xFFFFFF00u, "layer 4: layer name text"},
        {"instance count", 0, 48, 0x40000000u, "layer 4: instance list of 1073741824 entries runs past"},
        {"negative instance count", 0, 48, 0x80000000u, "layer 4: instance list has a negative count"},
        {"sprite list offset", 1, 52, 0xFFFFFFF0u, "layer 5: sprite list runs past"},
        {"tile list offset", 1, 48, 0xFFFFFFF0u, "layer 5: legacy tile list runs past"},
        {"tilemap width", 2, 52, 0xFFFFFFFFu, "layer 6: tilemap of -1 by 1 cells"},
        {"tilemap cells", 2, 56, 0x7FFFFFFFu, "layer 6: tilemap cells runs past"},
        {"effect type", 3, 40, 0xFFFFFFF0u, "layer 7: effect type text"},
        {"property value", 3, 56, 0xFFFFFFF0u, "layer 7: effect property value text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Builds the image anew for each case, since the previous one left its damage in bytes_.
        ASSERT_EQ(Load({LayerRoom({inst, assets, map, fx})}), "");
        // Worked out while the offsets are still intact, as the patch may overwrite one of them.
        const uint32_t at = LayerOffset(static_cast<uint32_t>(c.layer)) + c.at;
        Room_FreeAll();
        LE_WriteU32(bytes_.data() + at, c.value);
        const std::string error = LoadBytes();
        // A search limited to position 0 tests whether the message starts with this text.
        EXPECT_EQ(error.rfind("ROOM: room 0: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find(" at offset 0x"), std::string::npos) << error;
    }
    // The layer list itself.
    ASSERT_EQ(Load({LayerRoom({inst})}), "");
    const uint32_t room = LE_ReadU32(bytes_.data() + 8 + 8 + 4);
    Room_FreeAll();
    // The value read at 0x58 leads to the list, whose first word is its count; 0x20000000 entries
    // of four bytes would take 2 GB.
    LE_WriteU32(bytes_.data() + LE_ReadU32(bytes_.data() + room + 0x58), 0x20000000u);
    EXPECT_NE(LoadBytes().find("ROOM: room 0: layer list of 536870912 entries runs past"), std::string::npos);
}

// The room list and the room order.

class RoomListTest : public RoomLayersTest {};

// An empty record keeps its slot, so indices stay those of the file: three records count as two
// existing rooms, and the next new room gets index 3.
TEST_F(RoomListTest, AddDuplicateFindAndNames) {
    pack::RoomRecord a;
    a.name = "rTitle";
    pack::RoomRecord empty;
    empty.empty = true;
    pack::RoomRecord b;
    b.name = "rTitle";
    ASSERT_EQ(Load({a, empty, b}), "");
    EXPECT_EQ(Room_CountExisting(), 2);
    EXPECT_EQ(Room_Add(), 3);
    EXPECT_STREQ(Room_NameOf(3), "__newroom3");
    EXPECT_EQ(Room_Data(3)->m_speed, 30);
    EXPECT_EQ(Room_Data(3)->m_layerCount, 0);
    // The copy is named after its own index, not after its source, and has its own entries.
    // Copying an empty slot or an index out of range gives -1 and adds nothing, so the count ends
    // at 5.
    EXPECT_EQ(Room_Duplicate(0), 4);
    EXPECT_STREQ(Room_NameOf(4), "__newroom4");
    EXPECT_TRUE(Room_Data(4)->m_ownsEntries);
    EXPECT_EQ(Room_Duplicate(1), -1);
    EXPECT_EQ(Room_Duplicate(99), -1);
    EXPECT_EQ(Room_Count(), 5);

    // Two rooms have this name and the lower index wins. Unlike layer names, room names are
    // compared with case.
    EXPECT_EQ(Room_Find("rTitle"), 0);
    EXPECT_EQ(Room_Find("rtitle"), -1);
    EXPECT_EQ(Room_Find("__newroom4"), 4);
    EXPECT_EQ(Room_IndexOf(Room_Data(2)), 2);
    EXPECT_EQ(Room_IndexOf(nullptr), -1);
    EXPECT_STREQ(Room_NameOf(-1), "<undefined>");
    EXPECT_STREQ(Room_NameOf(1), "<undefined>");

    CRoom* replaced = Room_Data(2);
    // Assigning puts a different room object into the slot, so pointers taken earlier no longer
    // stand for room 2. An empty slot can be neither target nor source.
    EXPECT_TRUE(Room_Assign(2, 0));
    EXPECT_NE(Room_Data(2), replaced);
    EXPECT_STREQ(Room_NameOf(2), "rTitle");
    EXPECT_FALSE(Room_Assign(1, 0));
    EXPECT_FALSE(Room_Assign(0, 1));
}

TEST_F(RoomListTest, InitSetsTheGuiDefaults) {
    // SetUp has already run Room_Init, so a value is changed first to show that a second call
    // really resets it.
    Room_Gui().guiWidth = 300;
    Room_Init();
    const RoomGuiState& gui = Room_Gui();
    EXPECT_EQ(gui.portScaleX, 1.0f);
    EXPECT_EQ(gui.portScaleY, 1.0f);
    EXPECT_EQ(gui.guiWidth, -1.0f);
    EXPECT_EQ(gui.guiHeight, -1.0f);
    EXPECT_FALSE(gui.guiMaximise);
    EXPECT_EQ(gui.maximiseOffsetX, 2147483648.0);
    EXPECT_EQ(gui.maximiseScaleY, 1.0);
    EXPECT_FALSE(gui.drawingGui);
    Room_CursorFrame = 9;
    // The cursor frame is reset by freeing the rooms, not by Room_Init.
    Room_FreeAll();
    EXPECT_EQ(Room_CursorFrame, 0);
}

// Loads only a header chunk and no rooms, so the numbers in an order need not belong to existing
// rooms.
class RoomOrderTest : public ::testing::Test {
protected:
    void TearDown() override { Room_FreeAll(); }

    // Writes a header for the given version and reads the order back from it. The optional damage
    // callback gets the bytes and the offset of the chunk's contents; it may overwrite bytes but
    // not resize the vector, because image keeps pointing at the same buffer.
    std::string LoadOrder(uint8_t version, const std::vector<int32_t>& order,
                          const std::function<void(std::vector<uint8_t>&, uint32_t)>& damage = nullptr) {
        pack::GameDataWriter writer;
        pack::HeaderInfo header;
        header.bytecode_version = version;
        header.room_order = order;
        pack::WriteHeaderChunk(writer, header);
        bytes_ = writer.Build();
        GameDataImage image(bytes_.data(), bytes_.size());
        std::vector<GameDataChunk> chunks;
        std::string error;
        EXPECT_TRUE(image.Chunks(&chunks, &error));
        // Runs after the chunks are found, so the damage reaches the order reader and does not
        // upset the chunk walk.
        if (damage) damage(bytes_, chunks[0].offset);
        return Room_LoadOrder(image, chunks[0], &error) ? "" : error;
    }
    std::vector<uint8_t> bytes_;
};

// The order lies at a different offset depending on the version, 0x64 at 9 and 0x80 at 20. Writer
// and reader have to agree for each version listed, or the count would be taken from another
// field.
TEST_F(RoomOrderTest, TheOrderIsReadAtEveryVersionsOffset) {
    for (uint8_t version : {5, 8, 9, 10, 11, 12, 13, 14, 17, 20}) {
        SCOPED_TRACE(version);
        ASSERT_EQ(LoadOrder(version, {4, 0, 2}), "");
        EXPECT_EQ(Room_OrderCount(), 3);
        EXPECT_EQ(Room_First(), 4);
        EXPECT_EQ(Room_Last(), 2);
    }
    EXPECT_EQ(Room_OrderOffset(9), 0x64u);
    EXPECT_EQ(Room_OrderOffset(20), 0x80u);
    // With an empty order there is no first or last room, and both give -1.
    ASSERT_EQ(LoadOrder(17, {}), "");
    EXPECT_EQ(Room_First(), -1);
    EXPECT_EQ(Room_Last(), -1);
}

// A step past either end gives -1 and does not wrap round, and so does a room that is not in the
// order. In 5, 6, 7 the room before 5 and the room after 7 are both -1.
TEST_F(RoomOrderTest, PreviousAndNextStayInsideTheOrder) {
    ASSERT_EQ(LoadOrder(17, {5, 6, 7}), "");
    EXPECT_EQ(Room_Previous(6), 5);
    EXPECT_EQ(Room_Previous(7), 6);
    EXPECT_EQ(Room_Next(5), 6);
    EXPECT_EQ(Room_Next(6), 7);
    EXPECT_EQ(Room_Previous(5), -1);
    EXPECT_EQ(Room_Next(7), -1);
    EXPECT_EQ(Room_Previous(9), -1);
    EXPECT_EQ(Room_Next(9), -1);
    ASSERT_EQ(LoadOrder(17, {2, 3, 4, 8}), "");
    EXPECT_EQ(Room_Previous(12), -1);
    EXPECT_EQ(Room_Next(12), -1);
    // The only room is first and last at once, so both directions end here.
    ASSERT_EQ(LoadOrder(17, {5}), "");
    EXPECT_EQ(Room_Previous(5), -1);
    EXPECT_EQ(Room_Next(5), -1);
}

// The count is overwritten in place while the file keeps its size. 0xFFFFFFFF reads as -1 and is
// refused by its sign; 1000 rooms would need 4000 bytes, more than this small file has left.
TEST_F(RoomOrderTest, ABadCountIsRefused) {
    const uint32_t at = Room_OrderOffset(17);
    const std::string negative = LoadOrder(17, {1}, [&](std::vector<uint8_t>& b, uint32_t payload) {
        LE_WriteU32(b.data() + payload + at, 0xFFFFFFFFu);
    });
    EXPECT_NE(negative.find("room order has a negative count -1"), std::string::npos) << negative;
    const std::string long_order = LoadOrder(17, {1}, [&](std::vector<uint8_t>& b, uint32_t payload) {
        LE_WriteU32(b.data() + payload + at, 1000);
    });
    EXPECT_NE(long_order.find("room order of 1000 rooms runs past"), std::string::npos) << long_order;
}

}  // namespace
