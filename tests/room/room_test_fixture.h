// Shared by the room-instance suites: the run loop's real objects and instances in a layer-mode
// room that is the current room, with the instance-id counter at 100000.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gc_object_container.h"
#include "core/gc_roots.h"
#include "core/little_endian.h"
#include "core/path_text.h"
#include "draw/sprite.h"
#include "room/layer_manager.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room/room_list.h"
#include "run/collision_index.h"
#include "run/instance_destroy.h"
#include "run/run_test_support.h"
#include "seq/sequence_manager.h"

namespace room_test {

class RoomInstancesFixture : public run_test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        CLayerManager::Finalise();
        CSequenceManager::Clear();
        GameDataV2 = true;
        g_InstancesPendingDeletion = 0;
        Room_SetLastInstanceID(100000);
    }
    void TearDown() override {
        // Layers first: their elements still name live instances.
        CLayerManager::CleanRoomLayers(&room_);
        for (CRoom* room : extra_) {
            CLayerManager::CleanRoomLayers(room);
            room->m_active = {};
            room->m_deactivated = {};
        }
        GameDataV2 = false;
        g_InstancesPendingDeletion = 0;
        // Sequences are collected objects: unpinned here, freed by the collection of the teardown.
        CSequenceManager::Clear();
        RunTest::TearDown();
        for (CRoom* room : extra_) delete room;
        delete g_CollisionTree;
        g_CollisionTree = nullptr;
        CollisionTreeHoldsAll = false;
        Sprite_ClearForTest();
        CLayerManager::Finalise();
    }

    // Objects "a", "b" and "c" with no events.
    void LoadPlainObjects() {
        ASSERT_EQ(
            run_test::LoadObjects({run_test::Object("a"), run_test::Object("b"), run_test::Object("c")}), "");
    }

    CRoom* ExtraRoom() {
        extra_.push_back(new CRoom);
        return extra_.back();
    }

    static std::vector<float> Depths(const CRoomInstanceList& list) {
        std::vector<float> out;
        for (const CInstance* i = list.first; i; i = i->m_roomNext) out.push_back(i->m_depth);
        return out;
    }
    static std::vector<CInstance*> Members(const CRoomInstanceList& list) {
        std::vector<CInstance*> out;
        for (CInstance* i = list.first; i; i = i->m_roomNext) out.push_back(i);
        return out;
    }
    static std::vector<CLayer*> Layers(const CRoom& room) {
        std::vector<CLayer*> out;
        for (CLayer* l = room.m_layerFirst; l; l = l->m_flink) out.push_back(l);
        return out;
    }
    static std::vector<CLayerElementBase*> Elements(const CLayer* layer) {
        std::vector<CLayerElementBase*> out;
        for (CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink) out.push_back(e);
        return out;
    }
    // The instances bound to a layer's instance elements, first to last.
    static std::vector<CInstance*> LayerInstances(const CLayer* layer) {
        std::vector<CInstance*> out;
        for (CLayerElementBase* e = layer->m_elements.first; e; e = e->m_flink)
            if (e->m_type == eLayerElementType_Instance)
                out.push_back(static_cast<CLayerInstanceElement*>(e)->m_pInstance);
        return out;
    }
    static bool InObjectList(const CInstance* instance) {
        for (auto* node = instance->m_object->m_instances.First(); node; node = node->next)
            if (node->item == instance) return true;
        return false;
    }
    static bool Pinned(HbObjectBase* obj) { return g_pObjectContainer->m_objects->Find(obj) != nullptr; }

    std::vector<CRoom*> extra_;
};

}  // namespace room_test
