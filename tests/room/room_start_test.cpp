#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/game_data_state.h"
#include "core/gc_collector.h"
#include "core/memory_manager.h"
#include "core/script_objects.h"
#include "gfx/effects_manager.h"
#include "pack/room_chunk_writer.h"
#include "room/camera_manager.h"
#include "room/room_install.h"
#include "room/room_test_fixture.h"
#include "room/view_camera.h"
#include "seq/seq_method_support.h"
#include "seq/sequence_instance.h"

namespace {

using room_test::RoomInstancesFixture;

RValue& NoBody(CInstance*, CInstance*, RValue& result, int, RValue**) {
    return result;
}

RValue Method() {
    RValue method;
    RValue_NewMethod(&method, NoBody, nullptr);
    return method;
}

std::string RaisedMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const HbTSKException& e) {
        return e.Message();
    }
    return "<none>";
}

class LayerValuesTest : public RoomInstancesFixture {
protected:
    void SetUp() override {
        RoomInstancesFixture::SetUp();
        LoadPlainObjects();
        Object_AddInternal();
        layer_ = CLayerManager::AddLayer(&room_, 0, "Scripts");
    }
    CLayer* layer_ = nullptr;
};

TEST_F(LayerValuesTest, OnlyObjectValuesMakeTheProxyAndItStays) {
    layer_->SetBeginScript(RValue_Real(5));
    EXPECT_EQ(layer_->m_gcProxy, nullptr);
    EXPECT_EQ(layer_->m_beginScript.Kind(), static_cast<uint32_t>(kValueNumber));

    layer_->SetBeginScript(Method());
    Layer_GCProxy* proxy = layer_->m_gcProxy;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_kind, kObjectContainer);
    EXPECT_EQ(proxy->m_layer, layer_);
    EXPECT_TRUE(Pinned(proxy));
    EXPECT_GE(proxy->m_gcSlot, 0);
    EXPECT_EQ(proxy->m_generation, GC_CurrentGeneration());
    EXPECT_EQ(proxy->m_slotCount, 0);

    layer_->SetBeginScript(RValue_Real(-1));
    EXPECT_EQ(layer_->m_gcProxy, proxy);

    RValue text;
    RValue_InitString(&text, "not a script");
    EXPECT_EQ(RaisedMessage([&] { layer_->SetEndScript(text); }),
              "layer_script_end :: invalid script reference");
    EXPECT_EQ(layer_->m_endScript.Kind(), static_cast<uint32_t>(kValueNumber));
    // The effect takes any value.
    layer_->SetEffect(text);
    EXPECT_EQ(layer_->m_effect.Kind(), static_cast<uint32_t>(kValueString));
    RValue_Free(&text);

    // Releasing the layer's contents detaches the proxy.
    CLayerManager::RemoveLayer(&room_, layer_->m_id);
    EXPECT_EQ(proxy->m_layer, nullptr);
    EXPECT_FALSE(Pinned(proxy));
}

TEST_F(LayerValuesTest, AMethodHeldOnlyByALayerLivesAsLongAsTheLayer) {
    RValue method = Method();
    CWeakRef* watch = gc_test::Watch(method.obj);
    layer_->SetEndScript(method);
    GC_CollectAll();
    EXPECT_TRUE(gc_test::Alive(watch));
    EXPECT_EQ(layer_->m_endScript.obj, method.obj);

    CLayerManager::RemoveLayer(&room_, layer_->m_id);
    GC_CollectAll();
    EXPECT_FALSE(gc_test::Alive(watch));
}

TEST_F(LayerValuesTest, TheScriptInstanceComesWithARunnableScriptAndGoesAtRoomEnd) {
    CRoom* copy = ExtraRoom();
    CLayerManager::CopyRoomLayers(copy, &room_);
    EXPECT_EQ(Layer_ScriptInstance(), nullptr);

    layer_->SetEndScript(RValue_Real(2));
    CLayerManager::CopyRoomLayers(copy, &room_);
    CInstance* instance = Layer_ScriptInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->m_id, 0);
    EXPECT_EQ(instance->m_objectIndex, Object_InternalIndex());
    EXPECT_EQ(instance->m_instanceFlags, 0u);
    CLayerManager::CopyRoomLayers(copy, &room_);
    EXPECT_EQ(Layer_ScriptInstance(), instance);
    // Nothing but the module holds it: the collector keeps it while a room is current.
    Room_InstallHooks();
    CWeakRef* watch = gc_test::Watch(instance);
    GC_CollectAll();
    EXPECT_TRUE(gc_test::Alive(watch));

    CLayerManager::UninstantiateRoom(copy);
    EXPECT_EQ(Layer_ScriptInstance(), nullptr);
}

TEST_F(LayerValuesTest, ACopiedEffectDescriptionOwnsItsTexts) {
    auto* info = new CLayerEffectInfo;
    info->effectType = String_Duplicate("_filter_glow");
    info->paramCount = 2;
    info->params = static_cast<CLayerEffectParam*>(
        MemoryManager::Alloc(sizeof(CLayerEffectParam) * 2, __FILE__, __LINE__, true));
    info->params[0].name = String_Duplicate("g_Texture");
    info->params[0].kind = eLayerEffectValue_Text;
    info->params[0].count = 1;
    info->params[0].values = MemoryManager::Alloc(sizeof(char*), __FILE__, __LINE__, true);
    info->params[0].Texts()[0] = String_Duplicate("sprNoise");
    info->params[1].name = String_Duplicate("g_Strength");
    info->params[1].kind = eLayerEffectValue_Float;
    info->params[1].count = 2;
    info->params[1].values = MemoryManager::Alloc(sizeof(float) * 2, __FILE__, __LINE__, true);
    info->params[1].Floats()[0] = 0.5f;
    info->params[1].Floats()[1] = 2.0f;
    info->affectsSingleLayerOnly = false;

    CLayerEffectInfo* copy = LayerEffectInfo_Copy(info);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->effectType, info->effectType);
    EXPECT_NE(copy->params[0].Texts()[0], info->params[0].Texts()[0]);
    EXPECT_STREQ(copy->params[0].Texts()[0], "sprNoise");
    EXPECT_EQ(copy->params[1].Floats()[1], 2.0f);
    EXPECT_FALSE(copy->affectsSingleLayerOnly);
    LayerEffectInfo_Free(copy);
    EXPECT_STREQ(info->effectType, "_filter_glow");
    EXPECT_STREQ(info->params[0].name, "g_Texture");
    EXPECT_STREQ(info->params[0].Texts()[0], "sprNoise");
    LayerEffectInfo_Free(info);
}

// Element instantiation at room start and end; sequence instances come from the interim
// sequence manager.
class RoomStartTest : public RoomInstancesFixture {
protected:
    void SetUp() override {
        RoomInstancesFixture::SetUp();
        LoadPlainObjects();
        Object_AddInternal();
    }
    CInstance* Live(int32_t id, float depth) {
        auto* instance = new CInstance(0, 0, id, 0, true);
        instance->m_depth = depth;
        InstanceIdMap_Add(id, instance);
        room_.InsertActiveByDepth(instance);
        return instance;
    }
    // A legacy tile set whose source holds `count` tiles at x = 0, 1, 2, ...
    CLayerOldTilemapElement* TileSet(int32_t count) {
        CLayerOldTilemapElement* e = CLayerManager::NewOldTilemapElement();
        const size_t pointers = kOldTileSourcePointers + sizeof(uint8_t*) * size_t(count);
        e->m_tileSource = static_cast<uint8_t*>(
            MemoryManager::Alloc(pointers + kRoomEntrySize * size_t(count), __FILE__, __LINE__, true));
        std::memcpy(e->m_tileSource, &count, sizeof count);
        for (int32_t i = 0; i < count; ++i) {
            uint8_t* tile = e->m_tileSource + pointers + kRoomEntrySize * size_t(i);
            LE_WriteU32(tile + 0x00, static_cast<uint32_t>(i));
            LE_WriteU32(tile + 0x2C, 0x80FF0000u);
            std::memcpy(e->m_tileSource + kOldTileSourcePointers + sizeof(uint8_t*) * size_t(i), &tile,
                        sizeof tile);
        }
        return e;
    }
};

TEST_F(RoomStartTest, InstantiationBindsBuildsCreatesAndThenPlacesEveryInstance) {
    CInstance* bound = Live(100001, 0);
    CInstance* loose = Live(100002, 25);
    CInstance* asleep = Live(100003, 0);
    asleep->m_instanceFlags |= kInstanceFlagDeactivated;

    CLayer* instances = CLayerManager::AddLayer(&room_, 10, "Instances");
    CLayerInstanceElement* missing = CLayerManager::NewInstanceElement();
    missing->m_instanceID = 999;
    CLayerInstanceElement* sleeper = CLayerManager::NewInstanceElement();
    sleeper->m_instanceID = 100003;
    CLayerInstanceElement* element = CLayerManager::NewInstanceElement();
    element->m_instanceID = 100001;
    CLayerSpriteElement* sprite = CLayerManager::NewSpriteElement();
    CLayerManager::AddElement(&room_, instances, sprite, false);
    for (CLayerInstanceElement* e : {missing, sleeper, element})
        CLayerManager::AddElement(&room_, instances, e, false);
    CLayer* tiles = CLayerManager::AddLayer(&room_, 20, "Tiles");
    CLayerOldTilemapElement* tile_set = TileSet(33);
    CLayerManager::AddElement(&room_, tiles, tile_set, false);
    CLayer* sequences = CLayerManager::AddLayer(&room_, 30, "Sequence");
    const seq_test::MethodScope methods;
    for (int i = 0; i < 5; ++i) CSequenceManager::NewSequence();
    seq_test::DefineMethod(CSequenceManager::GetSequence(4), "event_create",
                           seq_test::LogMethod<seq_test::kCreate>);
    seq_test::DefineMethod(CSequenceManager::GetSequence(4), "event_clean_up",
                           seq_test::LogMethod<seq_test::kCleanUp>);
    CLayerSequenceElement* sequence = CLayerManager::NewSequenceElement();
    sequence->m_sequenceIndex = 4;
    sequence->m_headPosition = 12;
    sequence->m_playbackSpeed = 0.5f;
    CLayerManager::AddElement(&room_, sequences, sequence, false);

    CLayerManager::InstantiateRoom(&room_);

    EXPECT_EQ(element->m_pInstance, bound);
    EXPECT_EQ(bound->m_layerId, instances->m_id);
    EXPECT_TRUE(bound->m_instanceFlags & kInstanceOnLayer);
    EXPECT_EQ(missing->m_pInstance, nullptr);
    EXPECT_FALSE(missing->m_bRuntimeDataInitialised);
    EXPECT_TRUE(sprite->m_bRuntimeDataInitialised);
    // The deactivated instance's element went to the end of its layer.
    EXPECT_EQ(instances->m_elements.last, sleeper);

    ASSERT_EQ(tile_set->m_blockCount, 2);
    EXPECT_EQ(tile_set->m_tileCount, 33);
    EXPECT_EQ(tile_set->m_blocksFirst->used, 32);
    EXPECT_EQ(tile_set->m_blocksLast->used, 1);
    EXPECT_EQ(tile_set->m_blocksLast->tiles[0].x, 32.0f);
    EXPECT_EQ(tile_set->m_blocksFirst->tiles[3].blend, 0xFF0000);
    EXPECT_FLOAT_EQ(tile_set->m_blocksFirst->tiles[3].alpha, 128 / 255.0f);

    CSequenceInstance* live = CSequenceManager::GetInstance(sequence->m_instanceIndex);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->m_sequenceIndex, 4);
    EXPECT_EQ(live->m_headPosition, 12);
    EXPECT_EQ(live->m_speedScale, 0.5f);
    ASSERT_EQ(room_.m_sequenceElementIds.count, 1);
    EXPECT_EQ(room_.m_sequenceElementIds.ids[0], sequence->m_id);
    // The sequence's Create method ran with the new instance as self.
    ASSERT_EQ(seq_test::MethodLog().size(), 1u);
    EXPECT_EQ(seq_test::MethodLog()[0].name, "create");
    EXPECT_EQ(seq_test::MethodLog()[0].self, live);

    // The instance no element names went to a dynamic layer of its depth.
    CLayer* dynamic = CLayerManager::GetLayerFromID(&room_, loose->m_layerId);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_TRUE(dynamic->m_dynamic);
    EXPECT_EQ(dynamic->m_depth, 25);

    // Room end undoes it: clean-up, then the sequence instance goes; the next start makes anew.
    CLayerManager::UninstantiateRoom(&room_);
    EXPECT_EQ(CSequenceManager::InstanceLiveCount(), 0);
    EXPECT_EQ(seq_test::LoggedNames().back(), "clean_up");
    EXPECT_EQ(room_.m_sequenceElementIds.count, 0);
    EXPECT_EQ(tile_set->m_blockCount, 0);
    EXPECT_FALSE(bound->m_instanceFlags & kInstanceOnLayer);
    EXPECT_EQ(element->m_pInstance, nullptr);
    CLayerManager::InstantiateRoom(&room_);
    EXPECT_EQ(CSequenceManager::InstanceLiveCount(), 1);
    EXPECT_EQ(seq_test::LoggedNames().back(), "create");
    EXPECT_EQ(element->m_pInstance, bound);
}

TEST_F(RoomStartTest, LayerCopiesKeepIdsOwnTheirDataAndReverseAssets) {
    CLayer* assets = CLayerManager::AddLayer(&room_, 5, "Assets");
    CLayerSpriteElement* a = CLayerManager::NewSpriteElement();
    CLayerSpriteElement* b = CLayerManager::NewSpriteElement();
    a->m_imageIndex = 3;
    CLayerManager::AddElement(&room_, assets, b, false);
    CLayerManager::AddElement(&room_, assets, a, false);  // first to last: a, b
    CLayerTilemapElement* map = CLayerManager::NewTilemapElement();
    map->m_mapWidth = 2;
    map->m_mapHeight = 1;
    map->m_pTiles = static_cast<uint32_t*>(MemoryManager::Alloc(8, __FILE__, __LINE__, true));
    map->m_pTiles[0] = 7;
    map->m_tiledataMask = 0x1FF;
    CLayer* tilemaps = CLayerManager::AddLayer(&room_, 6, "Tilemaps");
    CLayerManager::AddElement(&room_, tilemaps, map, false);
    CLayer* dynamic = CLayerManager::AddDynamicLayer(&room_, 7);
    CLayer* fx = CLayerManager::AddLayer(&room_, 8, "Effect");
    RValue host = RValue_Undefined();
    RValue_NewStruct(&host);
    RValue effect = RValue_Undefined();
    effect.obj = new EffectInstance(host.obj, std::make_shared<EffectInfo>());
    effect.flags = 0;
    effect.kind = kValueStruct;
    fx->SetEffect(effect);

    CRoom* copy = ExtraRoom();
    CLayerManager::CopyRoomLayers(copy, &room_);

    ASSERT_EQ(Layers(*copy).size(), 4u);
    CLayer* copied_assets = CLayerManager::GetLayerFromID(copy, assets->m_id);
    ASSERT_NE(copied_assets, nullptr);
    const std::vector<CLayerElementBase*> reversed = Elements(copied_assets);
    ASSERT_EQ(reversed.size(), 2u);
    EXPECT_EQ(reversed[0]->m_id, b->m_id);
    EXPECT_EQ(reversed[1]->m_id, a->m_id);
    EXPECT_EQ(static_cast<CLayerSpriteElement*>(reversed[1])->m_sequencePos, 3.0f);
    EXPECT_FALSE(reversed[0]->m_bRuntimeDataInitialised);
    EXPECT_EQ(CLayerManager::GetElementFromID(copy, a->m_id, nullptr), reversed[1]);
    EXPECT_EQ(CLayerManager::GetElementFromID(&room_, a->m_id, nullptr), a);

    CLayer* layer_of_map = nullptr;
    auto* map_copy =
        static_cast<CLayerTilemapElement*>(CLayerManager::GetElementFromID(copy, map->m_id, &layer_of_map));
    ASSERT_NE(map_copy, nullptr);
    EXPECT_NE(map_copy->m_pTiles, map->m_pTiles);
    map_copy->m_pTiles[0] = 9;
    EXPECT_EQ(map->m_pTiles[0], 7u);
    EXPECT_EQ(map_copy->m_tiledataMask, 0x1FFu);

    EXPECT_FALSE(CLayerManager::GetLayerFromID(copy, dynamic->m_id)->m_dynamic);
    ASSERT_EQ(copy->m_effectLayerIds.count, 1);
    EXPECT_EQ(copy->m_effectLayerIds.ids[0], fx->m_id);
    EXPECT_NE(CLayerManager::GetLayerFromID(copy, fx->m_id)->m_gcProxy, nullptr);
}

// Room copies through the room list, with templates read from a ROOM chunk.
class RoomCopyTest : public RoomInstancesFixture {
protected:
    void SetUp() override {
        RoomInstancesFixture::SetUp();
        LoadPlainObjects();
        Object_AddInternal();
        Room_Init();
    }
    void TearDown() override {
        Room_FreeAll();
        CCameraManager::Reset();
        Runner_GameData().image = nullptr;
        Runner_GameData().size = 0;
        RoomInstancesFixture::TearDown();
    }
    void Load(const std::vector<pack::RoomRecord>& rooms) {
        pack::GameDataWriter writer;
        pack::WriteRoomChunk(writer, rooms, 17);
        bytes_ = writer.Build();
        Runner_GameData().image = bytes_.data();
        Runner_GameData().size = bytes_.size();
        GameDataImage image(bytes_.data(), bytes_.size());
        GameDataChunk chunk;
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "ROOM", &chunk));
        std::string error;
        ASSERT_TRUE(Room_Load(image, chunk, RoomLoadSettings{17, true, 60}, &error)) << error;
    }
    static pack::RoomInstanceEntry Entry(int32_t object, int32_t id, uint32_t colour = 0xFFFFFFFFu) {
        pack::RoomInstanceEntry e;
        e.object = object;
        e.id = id;
        e.colour = colour;
        e.x = 5;
        e.y = 6;
        return e;
    }
    std::vector<uint8_t> bytes_;
};

TEST_F(RoomCopyTest, StartingARoomMakesItsEntriesIntoInstances) {
    pack::RoomRecord r;
    r.name = "rPlay";
    r.caption = "Play";
    r.width = 800;
    r.speed = 60;
    r.instances = {Entry(-1, 100010), Entry(1, 100011, 0x80FF0000u), Entry(2, 100012), Entry(0, 100013)};
    r.tiles = {pack::RoomTileEntry{}, pack::RoomTileEntry{}};
    Load({r});
    CInstance* carried = Loose(0, 100012);
    Run_PersistentInstances().AddOnce(carried, 4);

    room_.Assign(Room_Data(0), false, true);
    Run_PersistentInstances().Clear();
    EXPECT_EQ(room_.m_width, 800);
    EXPECT_EQ(room_.m_speed, 60);
    EXPECT_STREQ(room_.m_caption, "Play");
    EXPECT_NE(room_.m_caption, Room_Data(0)->m_caption);
    ASSERT_EQ(room_.m_pendingCreationCount, 2);
    EXPECT_EQ(room_.m_pendingCreationIds[0], 100011);
    EXPECT_EQ(room_.m_pendingCreationIds[1], 100013);
    EXPECT_EQ(room_.m_active.count, 2);

    CInstance* tinted = InstanceIdMap_Find(100011);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->m_x, 5);
    EXPECT_EQ(tinted->m_blend, 0xFF0000u);
    EXPECT_FLOAT_EQ(tinted->m_alpha, 128 / 255.0f);
    EXPECT_FALSE(tinted->m_instanceFlags & kInstanceSimpleTransform);
    EXPECT_TRUE(InstanceIdMap_Find(100013)->m_instanceFlags & kInstanceSimpleTransform);
    EXPECT_TRUE(Pinned(tinted));
    EXPECT_TRUE(InObjectList(tinted));

    ASSERT_EQ(room_.m_tileCount, 2);
    EXPECT_EQ(room_.m_tileCapacity, 2);
    EXPECT_TRUE(room_.m_tiles[1].visible);
}

TEST_F(RoomCopyTest, AddedAndClearedEntriesChangeWhatAStartMakes) {
    pack::RoomRecord r;
    r.name = "rFirst";
    r.instances = {Entry(0, 100010)};
    pack::RoomRecord other;
    other.name = "rOther";
    Load({r, other});
    Room_SetLastInstanceID(100100);
    const std::vector<uint8_t> image_before = bytes_;

    // An added entry runs no code, not even the first entry's of another room.
    const int32_t added = Room_Data(1)->AddInstanceRecord(1, 3.5f, 4.5f);
    room_.Assign(Room_Data(1), false, true);
    CInstance* made = InstanceIdMap_Find(added);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_creationCode, nullptr);
    EXPECT_EQ(made->m_preCreateCode, nullptr);
    EXPECT_EQ(made->m_x, 3);
    room_.DeleteInstances();

    Room_Data(0)->ClearInstanceRecords();
    EXPECT_EQ(bytes_, image_before);
    CRoom* again = ExtraRoom();
    again->Assign(Room_Data(0), false, true);
    EXPECT_EQ(again->m_active.count, 0);
    EXPECT_EQ(again->m_pendingCreationCount, 0);
}

TEST_F(RoomCopyTest, DuplicatesOwnTheirEntriesAndTilesWaitForTheStart) {
    pack::RoomRecord r;
    r.name = "rTiles";
    r.tiles.resize(5);
    r.instances = {Entry(0, 100010)};
    Load({r});
    const int32_t copy = Room_Duplicate(0);
    CRoom* duplicate = Room_Data(copy);
    ASSERT_NE(duplicate, nullptr);
    EXPECT_TRUE(duplicate->m_ownsEntries);
    ASSERT_NE(duplicate->m_tileEntries, nullptr);
    EXPECT_EQ(duplicate->m_tileEntries->count, 5);
    EXPECT_NE(duplicate->m_tileEntries->Entry(0), Room_Data(0)->m_tileEntries->Entry(0));
    EXPECT_EQ(duplicate->m_tileCount, 5);
    EXPECT_EQ(duplicate->m_tiles, nullptr);
    EXPECT_EQ(duplicate->m_instanceEntries->count, 1);
    EXPECT_EQ(duplicate->m_active.count, 0);

    room_.Assign(duplicate, false, true);
    EXPECT_EQ(room_.m_tileCount, 5);
    EXPECT_EQ(room_.m_active.count, 1);

    // A record whose tile-list word is 0 gives no tiles, whatever entries the room holds.
    LE_WriteU32(duplicate->m_record + kRoomRecordTileList, 0);
    CRoom* bare = ExtraRoom();
    bare->Assign(duplicate, false, true);
    EXPECT_EQ(bare->m_tileCount, 0);
    EXPECT_EQ(bare->m_tiles, nullptr);
}

TEST_F(RoomCopyTest, ViewsKeepTheirSurfaceAndCloneTheCamera) {
    pack::RoomRecord r;
    r.name = "rViews";
    r.views.resize(2);
    r.views[0].view_x = 40;
    Load({r});
    CRoom* source = Room_Data(0);
    source->m_views[0]->surfaceId = 7;
    source->m_views[1]->cameraId = 1234;
    const int32_t source_camera = source->m_views[0]->cameraId;
    ASSERT_NE(CCameraManager::GetCamera(source_camera), nullptr);

    room_.Assign(source, false, true);
    EXPECT_EQ(room_.m_views[0]->surfaceId, -1);
    EXPECT_EQ(room_.m_views[0]->viewX, 40);
    const int32_t clone = room_.m_views[0]->cameraId;
    EXPECT_NE(clone, source_camera);
    ASSERT_NE(CCameraManager::GetCamera(clone), nullptr);
    EXPECT_EQ(CCameraManager::GetCamera(clone)->m_viewX, 40);
    EXPECT_EQ(room_.m_views[1]->cameraId, -1);
}

TEST_F(RoomCopyTest, AnAssignedRoomsInstancesAreCopiedWhenItStarts) {
    pack::RoomRecord r;
    r.name = "rHeld";
    r.instances = {Entry(0, 100010), Entry(1, 100011), Entry(2, 100012)};
    pack::RoomRecord target;
    target.name = "rTarget";
    Load({r, target});
    ASSERT_TRUE(Room_Assign(1, 0));
    CRoom* held = Room_Data(1);
    ASSERT_EQ(held->m_active.count, 3);
    CInstance* sleeping = InstanceIdMap_Find(100011);
    sleeping->SetDeactivated(true);
    held->ApplyActivationChanges();

    room_.Assign(held, false, false);
    EXPECT_EQ(room_.m_pendingCreationCount, 0);
    const std::vector<CInstance*> active = Members(room_.m_active);
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0]->m_id, 100010);
    EXPECT_EQ(active[1]->m_id, 100012);
    EXPECT_NE(active[0], InstanceIdMap_Find(100010));  // the held room's comes first in the map
    EXPECT_TRUE(InObjectList(active[0]));
    EXPECT_TRUE(Pinned(active[0]));
    EXPECT_FALSE(active[0]->m_instanceFlags & kInstanceInTree);
    ASSERT_EQ(room_.m_deactivated.count, 1);
    CInstance* copied_sleeper = room_.m_deactivated.first;
    EXPECT_EQ(copied_sleeper->m_id, 100011);
    EXPECT_TRUE(copied_sleeper->m_instanceFlags & kInstanceInDeactivatedList);
    EXPECT_FALSE(InObjectList(copied_sleeper));
    CInstance* held_first = InstanceIdMap_Find(100010);
    room_.DeleteInstances();
    // Each room's instance leaves with its own node of the id map.
    EXPECT_EQ(InstanceIdMap_Find(100010), held_first);
    room_.DeleteDeactivatedInstances();
}

}  // namespace
