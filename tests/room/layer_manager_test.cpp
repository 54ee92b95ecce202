/*
 * Checks how the layer manager keeps a room's layers and elements: ids, depth order, links,
 * look-up maps and the pools that records come from. A record is taken from its pool, linked into
 * a layer, and goes back when it is removed or the room is cleaned. Pools and id counters are
 * global, so both fixtures call Finalise before and after a test, and clean the room before the
 * last Finalise. The first fixture works on a bare room without game data. The second loads an
 * object with a Destroy event, to tell removing a layer from merely cleaning the room.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/hash.h"
#include "room/layer_manager.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/run_test_support.h"

namespace {

class LayerTest : public ::testing::Test {
protected:
    // Resets what earlier tests left behind: the first test needs the pools not yet created, and
    // the id test expects element ids to start at 0.
    void SetUp() override { CLayerManager::Finalise(); }
    void TearDown() override {
        // The room's layers and elements are pool records, so they must go back before Finalise
        // drops the pools.
        CLayerManager::CleanRoomLayers(&room_);
        CLayerManager::Finalise();
    }

    // The manager assigns the id on adding, and from then on the room holds the element, so tests
    // don't return it to the pool themselves.
    CLayerSpriteElement* Sprite(CLayer* layer) {
        CLayerSpriteElement* e = CLayerManager::NewSpriteElement();
        CLayerManager::AddElement(&room_, layer, e, false);
        return e;
    }

    std::vector<CLayer*> Layers() const {
        std::vector<CLayer*> out;
        for (CLayer* l = room_.m_layerFirst; l; l = l->m_flink) out.push_back(l);
        return out;
    }

    static std::vector<CLayerElementBase*> Forward(const CLayer* layer) {
        std::vector<CLayerElementBase*> out;
        for (CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink) out.push_back(e);
        return out;
    }
    // Follows last and m_blink but returns the elements in forward order. Comparing it with
    // Forward therefore checks both directions of the links and both ends of the list.
    static std::vector<CLayerElementBase*> Backward(const CLayer* layer) {
        std::vector<CLayerElementBase*> out;
        for (CLayerElementBase* e = layer->m_elements.last; e; e = e->m_blink) out.insert(out.begin(), e);
        return out;
    }

    CRoom room_;
};

TEST_F(LayerTest, PoolsStartWithTheirCountsAndGrowByDoubling) {
    EXPECT_FALSE(LayerPools_Created());
    // Cleared first, so that the next check can pass only if LayerPools_Init sets the mask.
    g_TilemapGlobalMask = 0;
    LayerPools_Init();
    EXPECT_EQ(g_TilemapGlobalMask, 0x7FFFFFFFu);
    EXPECT_EQ(g_LayerPool.FreeCount(), 32);
    EXPECT_EQ(g_InstanceElementPool.FreeCount(), 256);
    EXPECT_EQ(g_SpriteElementPool.FreeCount(), 64);
    EXPECT_EQ(g_TileElementPool.FreeCount(), 1024);
    EXPECT_EQ(g_OldTileBlockPool.FreeCount(), 32);

    CLayerTileElement* tile = CLayerManager::NewTileElement();
    CLayerSpriteElement* sprite = CLayerManager::NewSpriteElement();
    CLayerTilemapElement* tilemap = CLayerManager::NewTilemapElement();
    // A fresh record has no id; it gets one when it is added to a layer.
    EXPECT_EQ(tile->m_id, -1);
    EXPECT_FALSE(tile->m_visible);
    EXPECT_EQ(sprite->m_imageBlend, 0xFFFFFFFFu);
    EXPECT_EQ(tilemap->m_tiledataMask, 0x7FFFFFFFu);
    // Last in, first out, and returned records are reset.
    sprite->m_imageAlpha = 0.25f;
    g_SpriteElementPool.Return(sprite);
    CLayerSpriteElement* again = CLayerManager::NewSpriteElement();
    EXPECT_EQ(again, sprite);
    EXPECT_EQ(again->m_imageAlpha, 1.0f);
    g_SpriteElementPool.Return(again);
    g_TileElementPool.Return(tile);
    g_TilemapElementPool.Return(tilemap);

    std::vector<CLayerInstanceElement*> taken;
    const int64_t before = g_InstanceElementPool.AllocatedCount();
    // Takes exactly the 256 free records, so the pool has no reason to grow yet.
    for (int i = 0; i < 256; ++i) taken.push_back(CLayerManager::NewInstanceElement());
    EXPECT_EQ(g_InstanceElementPool.AllocatedCount(), before);
    // The 257th request adds 256 records, as many as there were, which leaves 255 free.
    taken.push_back(CLayerManager::NewInstanceElement());
    EXPECT_EQ(g_InstanceElementPool.AllocatedCount(), before + 256);
    // The first 255 use up the free records. The last one makes the pool double again, from 512 by
    // another 512.
    for (int i = 0; i < 256; ++i) taken.push_back(CLayerManager::NewInstanceElement());
    EXPECT_EQ(g_InstanceElementPool.AllocatedCount(), before + 256 + 512);
    // These were not added to a room, so cleaning the room would not return them.
    for (CLayerInstanceElement* e : taken) g_InstanceElementPool.Return(e);
}

TEST_F(LayerTest, IdsAreSharedNeverReusedAndRunTimeLayersFollowTheBase) {
    CLayer* layer = CLayerManager::AddLayer(&room_, 0, "Enemy");
    EXPECT_EQ(Sprite(layer)->m_id, 0);
    // Elements of different kinds draw on one counter: the sprite got 0, this tile gets 1. After
    // the tile is removed the next sprite gets 2, so an old id can't come to mean a new element.
    EXPECT_EQ(CLayerManager::AddElement(&room_, layer, CLayerManager::NewTileElement(), false), 1);
    CLayerManager::RemoveElement(&room_, 1, false, false);
    EXPECT_EQ(Sprite(layer)->m_id, 2);

    // The base is the last id in use: the next layer gets 43, and dynamic layers continue the same
    // count.
    CLayerManager::SetLayerIDBase(42);
    EXPECT_EQ(CLayerManager::AddLayer(&room_, 0, nullptr)->m_id, 43);
    EXPECT_EQ(CLayerManager::AddDynamicLayer(&room_, 0)->m_id, 44);
    // With no room the layer still takes an id but is linked nowhere, so the room's count stays at
    // 3 and the test must return the record itself.
    CLayer* unlinked = CLayerManager::AddLayer(nullptr, 0, nullptr);
    EXPECT_EQ(unlinked->m_id, 45);
    EXPECT_EQ(room_.m_layerCount, 3);
    g_LayerPool.Return(unlinked);
}

TEST_F(LayerTest, RoomMapsGrowPastTheThresholdAndKeepAwkwardKeysApart) {
    CHash<CLayer*, HashKeyInt> map(128);
    // Sized once and not resized, so the pointers stored in the map stay valid.
    std::vector<CLayer> layers(80);
    for (int32_t i = 0; i < 77; ++i) map.Insert(i, &layers[i]);
    EXPECT_EQ(map.Capacity(), 128u);
    // 77 entries fit in 128 slots; the 78th insertion doubles the table. The threshold of 153 is
    // 0.6 times 256, rounded down.
    map.Insert(77, &layers[77]);
    EXPECT_EQ(map.Capacity(), 256u);
    EXPECT_EQ(map.GrowThreshold(), 153u);
    // Inserting a key that is present replaces its value, so the count stays 78.
    map.Insert(5, &layers[78]);
    EXPECT_EQ(map.Count(), 78u);
    EXPECT_EQ(map.Find(5)->value, &layers[78]);

    // 1903481007 hashes to 0; k and k + 2^31 share a stored hash.
    ASSERT_EQ(Hash_Int(1903481007) & 0x7FFFFFFFu, 0u);
    CHash<CLayer*, HashKeyInt> awkward(128);
    // This is -2147483636 as a signed key. It collides with 12 in the stored hash, so look-up and
    // removal have to compare the keys too, or removing one would take the other.
    const int32_t high = static_cast<int32_t>(0x80000000u + 12u);
    awkward.Insert(1903481007, &layers[0]);
    awkward.Insert(12, &layers[1]);
    awkward.Insert(high, &layers[2]);
    ASSERT_NE(awkward.Find(1903481007), nullptr);
    EXPECT_EQ(awkward.Find(1903481007)->value, &layers[0]);
    EXPECT_EQ(awkward.Find(12)->value, &layers[1]);
    EXPECT_EQ(awkward.Find(high)->value, &layers[2]);
    EXPECT_TRUE(awkward.Remove(high));
    EXPECT_EQ(awkward.Find(12)->value, &layers[1]);
    EXPECT_EQ(awkward.Find(high), nullptr);
}

TEST_F(LayerTest, LayersKeepDepthOrderAndMoveAsDepthsChange) {
    CLayer* a = CLayerManager::AddLayer(&room_, 100, "a");
    CLayer* c = CLayerManager::AddLayer(&room_, 200, "c");
    CLayer* b = CLayerManager::AddLayer(&room_, 100, "b");
    // A new layer goes behind those of equal depth: b follows a but comes before c.
    EXPECT_EQ(Layers(), (std::vector<CLayer*>{a, b, c}));
    EXPECT_EQ(CLayerManager::FindLayerWithDepth(&room_, 100, false), a);
    // With true as the last argument, the two named layers at depth 100 don't count, since neither
    // is dynamic.
    EXPECT_EQ(CLayerManager::FindLayerWithDepth(&room_, 100, true), nullptr);
    EXPECT_EQ(CLayerManager::GetNthLayer(&room_, 2), c);
    EXPECT_EQ(CLayerManager::GetNthLayer(&room_, 3), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerDepthFromID(&room_, c->m_id), 200);
    EXPECT_EQ(CLayerManager::GetLayerDepthFromID(&room_, 999), -1);

    // Setting the depth a layer already has must not move it past its equals.
    CLayerManager::SetLayerDepth(&room_, b, 100, true);
    EXPECT_EQ(Layers(), (std::vector<CLayer*>{a, b, c}));
    CLayerManager::SetLayerDepth(&room_, a, 150, true);
    EXPECT_EQ(Layers(), (std::vector<CLayer*>{b, a, c}));
    CLayerManager::SetLayerDepth(&room_, c, 100, true);
    // Coming down from 200, c lands in front of b, which has the same depth 100. That differs from
    // adding, where the newcomer goes behind.
    EXPECT_EQ(Layers(), (std::vector<CLayer*>{c, b, a}));
    EXPECT_EQ(room_.m_layerLast, a);
    EXPECT_EQ(room_.m_layerCount, 3);
}

TEST_F(LayerTest, MovingADynamicLayerOntoAnotherMergesTheirElements) {
    CLayer* low = CLayerManager::AddDynamicLayer(&room_, 0);
    CLayer* high = CLayerManager::AddDynamicLayer(&room_, 10);
    CLayerElementBase* moved = Sprite(low);
    CLayerElementBase* stays = Sprite(high);
    CLayerManager::SetLayerDepth(&room_, low, 10, true);
    ASSERT_EQ(room_.m_layerCount, 1);
    EXPECT_EQ(room_.m_layerFirst, high);
    // Merged elements are appended behind those already there, and the layer that moved is
    // removed.
    EXPECT_EQ(Forward(high), (std::vector<CLayerElementBase*>{stays, moved}));
    EXPECT_EQ(Backward(high), Forward(high));
    EXPECT_EQ(high->m_elements.count, 2);
    // The back pointer has to follow, or a later removal would work on the layer that no longer
    // exists.
    EXPECT_EQ(moved->m_layer, high);

    // Into an emptied dynamic layer: the moved element is its whole list.
    CLayer* empty = CLayerManager::AddDynamicLayer(&room_, 20);
    // MoveElement leaves the emptied source layer in place, even though it is dynamic. That gives
    // the next merge a target with no elements.
    CLayerManager::MoveElement(&room_, Sprite(empty), high);
    EXPECT_EQ(empty->m_elements.count, 0);
    EXPECT_EQ(room_.m_layerCount, 2);
    CLayer* mover = CLayerManager::AddDynamicLayer(&room_, 0);
    CLayerElementBase* only = Sprite(mover);
    CLayerManager::SetLayerDepth(&room_, mover, 20, true);
    EXPECT_EQ(Forward(empty), (std::vector<CLayerElementBase*>{only}));
    // With no elements to append to, the merge must set both first and last of the target.
    EXPECT_EQ(Backward(empty), Forward(empty));

    // Never toward a smaller depth.
    CLayer* deep = CLayerManager::AddDynamicLayer(&room_, 30);
    CLayerManager::SetLayerDepth(&room_, deep, 20, true);
    // High, empty and deep remain. A merge would have left two, so two dynamic layers can share
    // depth 20.
    EXPECT_EQ(room_.m_layerCount, 3);
}

TEST_F(LayerTest, ElementsAreLinkedFoundAndRemovedByTheRules) {
    CLayer* layer = CLayerManager::AddLayer(&room_, 0, "Bullet");
    CLayerInstanceElement* first = CLayerManager::NewInstanceElement();
    first->m_instanceID = 100001;
    CLayerManager::AddElement(&room_, layer, first, false);
    CLayerElementBase* sprite = Sprite(layer);  // no bound instance run: goes first
    CLayerInstanceElement* second = CLayerManager::NewInstanceElement();
    second->m_instanceID = 100002;
    CLayerManager::AddElement(&room_, layer, second, false);
    CLayerInstanceElement* appended = CLayerManager::NewInstanceElement();
    appended->m_instanceID = 100003;
    // LinkElement doesn't hand out an id as AddElement does, so the caller sets it beforehand. Its
    // last argument puts the element at the end.
    appended->m_id = CLayerManager::NextElementID();
    CLayerManager::LinkElement(&room_, layer, appended, true);
    EXPECT_EQ(Forward(layer), (std::vector<CLayerElementBase*>{second, sprite, first, appended}));
    EXPECT_EQ(Backward(layer), Forward(layer));
    // Instance elements are also entered in a second map, under the instance id.
    EXPECT_EQ(room_.m_instanceElementMap.Find(100002)->value, second);

    EXPECT_EQ(CLayerManager::GetLayerFromName(&room_, "bULLET"), layer);
    // A layer without a name now comes first in depth order, so the search by name has to step
    // over a null name.
    CLayerManager::AddLayer(&room_, -5, nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromName(&room_, "Bullet"), layer);
    EXPECT_EQ(CLayerManager::GetLayerFromName(&room_, "Bullets"), nullptr);

    CLayer* found = nullptr;
    EXPECT_EQ(CLayerManager::GetElementFromID(&room_, sprite->m_id, &found), sprite);
    EXPECT_EQ(room_.m_elementCache, sprite);
    EXPECT_EQ(found, layer);
    room_.m_elementMap.Remove(sprite->m_id);  // a second look-up can only come from the cache
    EXPECT_EQ(CLayerManager::GetElementFromID(&room_, sprite->m_id, nullptr), sprite);
    // Restores the entry, so that the removal below meets a room whose maps and lists agree.
    room_.m_elementMap.Insert(sprite->m_id, sprite);
    CLayerManager::RemoveElement(&room_, sprite->m_id, true, false);
    // The cache must be cleared with the removal. Otherwise the next look-up of id 1 would return
    // a record that is already back in its pool.
    EXPECT_EQ(room_.m_elementCache, nullptr);
    EXPECT_EQ(CLayerManager::GetElementFromID(&room_, 1, nullptr), nullptr);
    EXPECT_EQ(room_.m_layerCount, 2);  // a named layer is never removed with its last element

    CLayerTileElement* refused = CLayerManager::NewTileElement();
    // No layer has depth 77 and the last argument forbids making one, so the call returns -1 and
    // the element still belongs to the caller.
    EXPECT_EQ(CLayerManager::AddElementAtDepth(&room_, 77, refused, false, false), -1);
    g_TileElementPool.Return(refused);
    CLayerTileElement* tile = CLayerManager::NewTileElement();
    const int32_t id = CLayerManager::AddElementAtDepth(&room_, 77, tile, false, true);
    ASSERT_GE(id, 0);
    CLayer* dynamic = tile->m_layer;
    EXPECT_TRUE(dynamic->m_dynamic);
    EXPECT_EQ(dynamic->m_depth, 77);
    // With false as the third argument the emptied dynamic layer stays; with true, as below, it
    // goes along with its last element.
    CLayerManager::RemoveElement(&room_, id, false, false);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, dynamic->m_id), dynamic);
    const int32_t again = CLayerManager::AddElement(&room_, dynamic, CLayerManager::NewTileElement(), false);
    CLayerManager::RemoveElement(&room_, again, true, false);
    EXPECT_EQ(CLayerManager::FindLayerWithDepth(&room_, 77, false), nullptr);
    // Every record is back in its pool.
    CLayerManager::CleanRoomLayers(&room_);
    // Free counts equal to the starting sizes show that no record was lost and that these pools
    // didn't grow.
    EXPECT_EQ(g_TileElementPool.FreeCount(), 1024);
    EXPECT_EQ(g_SpriteElementPool.FreeCount(), 64);
    EXPECT_EQ(g_InstanceElementPool.FreeCount(), 256);
    EXPECT_EQ(g_LayerPool.FreeCount(), 32);
}

TEST_F(LayerTest, CleanRoomLayersEmptiesTheMapsAndLeavesThemWithoutStorage) {
    CLayer* layer = CLayerManager::AddLayer(&room_, 0, "GUI");
    Sprite(layer);
    CLayerManager::CleanRoomLayers(&room_);
    EXPECT_EQ(room_.m_layerCount, 0);
    EXPECT_EQ(room_.m_layerFirst, nullptr);
    EXPECT_FALSE(room_.m_layerMap.HasStorage());
    EXPECT_FALSE(room_.m_elementMap.HasStorage());
    EXPECT_FALSE(room_.m_instanceElementMap.HasStorage());
    // The map still reports its starting capacity although its storage is released.
    EXPECT_EQ(room_.m_layerMap.Capacity(), 128u);
    // Storage comes back on use.
    CLayer* again = CLayerManager::AddLayer(&room_, 0, "GUI");
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, again->m_id), again);
}

class LayerInstanceTest : public run_test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        CLayerManager::Finalise();
        pack::ObjectRecord o = run_test::Object("oEnemy");
        run_test::Handle(o, kEventDestroy, 0, 0);
        ASSERT_EQ(run_test::LoadObjects({o}), "");
    }
    void TearDown() override {
        CLayerManager::CleanRoomLayers(&room_);
        CLayerManager::Finalise();
        RunTest::TearDown();
    }
    // An element made by Put carries just an instance id, so the instance must have that same id
    // for RemoveLayer to reach it.
    CInstance* Make(int32_t id) {
        auto* i = new CInstance(0, 0, id, 0, true);
        i->SetId(id, true);
        return i;
    }
    void Put(CLayer* layer, int32_t id) {
        CLayerInstanceElement* e = CLayerManager::NewInstanceElement();
        e->m_instanceID = id;
        CLayerManager::AddElement(&room_, layer, e, false);
    }
};

TEST_F(LayerInstanceTest, RemoveLayerDestroysItsInstancesAndCleaningDoesNot) {
    CInstance* a = Make(100001);
    CInstance* b = Make(100002);
    CLayer* layer = CLayerManager::AddLayer(&room_, 0, "Enemy");
    Put(layer, 100001);
    // No instance has the id -14; removing the layer must pass over such an element and still
    // handle the other.
    Put(layer, -14);
    CLayerManager::RemoveLayer(&room_, layer->m_id);
    EXPECT_EQ(room_.m_layerCount, 0);
    EXPECT_NE(a->m_instanceFlags & kInstanceDeleted, 0u);
    ASSERT_EQ(run_test::Ran().size(), 1u);
    // rfind with position 0 tests for a prefix, so the event object at the end of the entry is
    // left open.
    EXPECT_EQ(run_test::Ran()[0].rfind("0:100001:", 0), 0u);

    CLayer* other = CLayerManager::AddLayer(&room_, 0, "Enemy");
    Put(other, 100002);
    other->m_deleting = true;  // already being destroyed: left alone
    CLayerManager::RemoveLayer(&room_, other->m_id);
    // The mark makes RemoveLayer return without touching the layer, which keeps a nested removal
    // from destroying it twice.
    EXPECT_EQ(room_.m_layerCount, 1);
    other->m_deleting = false;
    CLayerManager::CleanRoomLayers(&room_);
    // Cleaning drops layers and elements without destroying instances: b is not marked deleted,
    // and the log still has the one entry from a.
    EXPECT_EQ(b->m_instanceFlags & kInstanceDeleted, 0u);
    EXPECT_EQ(run_test::Ran().size(), 1u);
}

}  // namespace
