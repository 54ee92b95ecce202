// Particle systems as layer elements of the running room: creation on layers and on dynamic
// layers, clearing, destroying, depth changes applied by UpdateActiveLists, moves onto layers,
// and what becomes of each system at a room change. Rooms come from the ROOM writer.
#include <gtest/gtest.h>

#include <climits>

#include "draw/particle.h"
#include "room/layer_manager.h"
#include "room/room_install.h"
#include "run/room_flow.h"
#include "run/run_loop_fixture.h"

namespace {

using run_loop_test::RunLoopTest;

// The ids differ between the two rooms, 10 to 13 in one and 20 and 21 in the other, so an id alone
// tells which room's layer a system ended up on.
pack::LayerRecord Layer(const std::string& name, int32_t id, int32_t depth) {
    pack::LayerRecord l;
    l.name = name;
    l.id = id;
    l.type = 5;
    l.depth = depth;
    return l;
}

// Speed and size stay at the record's defaults, as the tests of this fixture use only the layers.
pack::RoomRecord LayerRoom(const std::string& name, std::vector<pack::LayerRecord> layers) {
    pack::RoomRecord r;
    r.name = name;
    r.flags = 0x20000;
    r.layers = std::move(layers);
    return r;
}

class ParticleRoomsTest : public RunLoopTest {
protected:
    void SetUp() override {
        RunLoopTest::SetUp();
        Room_InstallHooks();
        Particle_FreeAll();
        LoadObjectList({run_test::Object("a")});
        // Each layer serves a case: "Shared" and "shared" differ in case and depth, "Front" has no
        // partner in the second room, "Ground" is a named layer at depth 0, and "Dyn" tempts a
        // match by name and by depth.
        LoadRooms({LayerRoom("rFirst", {Layer("Back", 10, 300), Layer("Front", 11, -100),
                                        Layer("Shared", 12, 50), Layer("Ground", 13, 0)}),
                   LayerRoom("rSecond", {Layer("shared", 20, 70), Layer("Dyn", 21, 40)})});
        Start();
        ASSERT_EQ(Run_RoomIndex, 0);
    }
    // Some tests leave the target room or the mode changed, so both go back to their defaults
    // before the systems are freed.
    void TearDown() override {
        CLayerManager::m_targetRoom = -1;
        GameDataV2 = true;
        Particle_FreeAll();
        RunLoopTest::TearDown();
    }

    // The layer holding a system's element in the current room, null for none.
    static CLayer* LayerOf(int32_t system) {
        // Follows the element id kept by the system and checks that the element names the system
        // in return. The system must exist, as its pointer is used unchecked. Do not keep the
        // layer across a room change or a move: an emptied dynamic layer is removed.
        CLayer* layer = nullptr;
        CLayerElementBase* e =
            CLayerManager::GetElementFromID(Run_Room, ParticleSystem_Get(system)->element, &layer);
        if (!e) return nullptr;
        EXPECT_EQ(e->m_type, eLayerElementType_ParticleSystem);
        EXPECT_EQ(static_cast<CLayerParticleElement*>(e)->m_systemID, system);
        return layer;
    }
    // How many particle elements of the current room name the system.
    static int ElementsOf(int32_t system) {
        // Walks every layer instead of following the system's own id, so an element left behind by
        // a move shows up as a count of 2. The type is tested before the cast, and each match adds
        // 1.
        int n = 0;
        for (CLayer* l = Run_Room->m_layerFirst; l; l = l->m_flink)
            for (CLayerElementBase* e = l->m_elements.first; e; e = e->m_flink)
                n += e->m_type == eLayerElementType_ParticleSystem &&
                     static_cast<CLayerParticleElement*>(e)->m_systemID == system;
        return n;
    }
    static int DynamicLayers() {
        int n = 0;
        for (CLayer* l = Run_Room->m_layerFirst; l; l = l->m_flink) n += l->m_dynamic;
        return n;
    }
};

TEST_F(ParticleRoomsTest, SystemsAreCreatedOnTheirLayerOrOnADynamicLayerAtDepthZero) {
    const int32_t free = ParticleSystem_Create(-1, true);
    ASSERT_NE(LayerOf(free), nullptr);
    EXPECT_TRUE(LayerOf(free)->m_dynamic);
    EXPECT_EQ(LayerOf(free)->m_depth, 0);
    EXPECT_EQ(ParticleSystem_Get(free)->depth, 0);
    EXPECT_FALSE(ParticleSystem_Get(free)->destroyAtRoomEnd);
    // "Ground" lies at depth 0 as well, but it is a layer of the room's own, and a system without
    // a layer is not put on it.
    EXPECT_NE(LayerOf(free), CLayerManager::GetLayerFromID(Run_Room, 13)) << "dynamic layers only";

    const int32_t back = ParticleSystem_Create(10, false);
    EXPECT_EQ(LayerOf(back), CLayerManager::GetLayerFromID(Run_Room, 10));
    EXPECT_EQ(ParticleSystem_GetLayer(back), 10);
    EXPECT_EQ(ParticleSystem_Get(back)->depth, 300);
    EXPECT_TRUE(ParticleSystem_Get(back)->destroyAtRoomEnd);

    const int32_t count = ParticleSystem_CountExisting();
    EXPECT_EQ(ParticleSystem_Create(99, true), -1);
    EXPECT_EQ(ParticleSystem_CountExisting(), count) << "a missing layer makes no system";

    // A layer of another target room: the system stays in the current room at depth 0.
    CLayerManager::m_targetRoom = 1;
    EXPECT_EQ(ParticleSystem_Create(10, true), -1) << "layer 10 is not the target room's";
    // Layer 20 is found because the target room has it, so creation succeeds; but the element goes
    // into the running room, at depth 0 and not at the layer's 70.
    const int32_t elsewhere = ParticleSystem_Create(20, true);
    ASSERT_NE(elsewhere, -1);
    ASSERT_NE(LayerOf(elsewhere), nullptr);
    EXPECT_TRUE(LayerOf(elsewhere)->m_dynamic);
    EXPECT_EQ(LayerOf(elsewhere)->m_depth, 0);
    EXPECT_EQ(ParticleSystem_Get(elsewhere)->depth, 0);
    EXPECT_EQ(LayerOf(elsewhere), LayerOf(free)) << "the same dynamic layer at depth 0";
}

TEST_F(ParticleRoomsTest, ClearingWithReAddMovesTheElementToDepthZero) {
    const int32_t back = ParticleSystem_Create(10, true);
    // The position and the emitter are there to be wiped, so that the zeros checked below mean
    // something.
    ParticleSystem_Position(back, 4, 5);
    ParticleEmitter_Create(back);
    ParticleSystem_Clear(back, true);
    ASSERT_NE(LayerOf(back), nullptr);
    EXPECT_TRUE(LayerOf(back)->m_dynamic);
    EXPECT_EQ(LayerOf(back)->m_depth, 0);
    EXPECT_EQ(ElementsOf(back), 1);
    EXPECT_EQ(ParticleSystem_Get(back)->depth, 0);
    EXPECT_EQ(ParticleSystem_Get(back)->x, 0);
    EXPECT_EQ(ParticleSystem_Get(back)->emitterCount, 0);
    // Already at depth 0, dynamic or not: the element stays as it is.
    for (int32_t layer : {-1, 13}) {
        // -1 gives a dynamic layer at depth 0 and 13 the named "Ground" at depth 0. An unchanged
        // element id shows that the element was not removed and added again.
        const int32_t system = ParticleSystem_Create(layer, true);
        const int32_t element = ParticleSystem_Get(system)->element;
        ParticleSystem_Clear(system, true);
        EXPECT_EQ(ParticleSystem_Get(system)->element, element) << layer;
    }
    // Without re-add the element stays where it was.
    const int32_t front = ParticleSystem_Create(11, true);
    ParticleSystem_Clear(front, false);
    EXPECT_EQ(ParticleSystem_GetLayer(front), 11);
}

TEST_F(ParticleRoomsTest, DestroyingTakesTheElementAndAnEmptiedDynamicLayer) {
    const int32_t layers = Run_Room->m_layerCount;
    const int32_t system = ParticleSystem_Create(-1, true);
    // Particles are added so that a system in use is destroyed, not an empty one.
    ParticleSystem_CreateParticles(system, 0, 0, ParticleType_Create(), 3);
    EXPECT_EQ(Run_Room->m_layerCount, layers + 1);
    const int32_t element = ParticleSystem_Get(system)->element;
    ParticleSystem_Destroy(system);
    EXPECT_FALSE(ParticleSystem_Exists(system));
    EXPECT_EQ(CLayerManager::GetElementFromID(Run_Room, element, nullptr), nullptr);
    // The dynamic layer was made for this one element and goes with it, so the count is back where
    // it began.
    EXPECT_EQ(Run_Room->m_layerCount, layers);
    EXPECT_EQ(DynamicLayers(), 0);
    // A named layer stays.
    const int32_t named = ParticleSystem_Create(12, true);
    ParticleSystem_Destroy(named);
    EXPECT_NE(CLayerManager::GetLayerFromID(Run_Room, 12), nullptr);
    EXPECT_EQ(ParticleSystem_Create(-1, true), system) << "the id is free again";
}

TEST_F(ParticleRoomsTest, ThePendingDepthListStartsAtThirtyTwoDoublesAndHoldsAnIdOnce) {
    std::vector<int32_t> systems;
    // One system more than the list's first capacity of 32, so that the last one is queued after
    // the doubling.
    for (int i = 0; i < 33; ++i) systems.push_back(ParticleSystem_Create(-1, true));
    for (int i = 0; i < 32; ++i) ParticleSystem_Depth(systems[static_cast<size_t>(i)], 1);
    EXPECT_EQ(ParticleSystem_PendingDepthCapacity(), 32);
    EXPECT_EQ(ParticleSystem_PendingDepthCount(), 32);
    // This id is queued already, yet the full list grows from 32 to 64 before that is noticed; the
    // count stays at 32.
    ParticleSystem_Depth(systems[0], 2);
    EXPECT_EQ(ParticleSystem_PendingDepthCount(), 32) << "held once";
    EXPECT_EQ(ParticleSystem_PendingDepthCapacity(), 64) << "a full list doubles before the search";
    ParticleSystem_Depth(systems[32], 3);
    EXPECT_EQ(ParticleSystem_PendingDepthCount(), 33);
    ParticleSystem_Depth(-1, 3);
    ParticleSystem_Depth(INT_MAX, 3);
    EXPECT_EQ(ParticleSystem_PendingDepthCount(), 33) << "missing systems are not queued";
    UpdateActiveLists();
    EXPECT_EQ(ParticleSystem_PendingDepthCount(), 0);
    // The first system was given depth 1 and then 2; the entry held once stands for its latest
    // depth.
    EXPECT_EQ(LayerOf(systems[0])->m_depth, 2);
    EXPECT_EQ(LayerOf(systems[1])->m_depth, 1);
}

// A system destroyed while queued: the next system of its id keeps the layer it was made on.
TEST_F(ParticleRoomsTest, ADestroyedSystemLeavesThePendingDepthList) {
    const int32_t gone = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(gone, 80);
    ParticleSystem_Destroy(gone);
    EXPECT_EQ(ParticleSystem_PendingDepthCount(), 0);
    const int32_t named = ParticleSystem_Create(12, true);
    // The test depends on the id being reused: a stale entry for it would make the update below
    // take the new system off layer 12.
    ASSERT_EQ(named, gone);
    UpdateActiveLists();
    EXPECT_EQ(ParticleSystem_GetLayer(named), 12);
}

TEST_F(ParticleRoomsTest, TwoDepthChangesInAStepReAddTheElementOnceAtTheLastDepth) {
    const int32_t system = ParticleSystem_Create(12, true);
    const int32_t element = ParticleSystem_Get(system)->element;
    // The system keeps its depth as a float while a layer has a whole one, cut toward zero: -40.9
    // gives a layer at -40, not -41. The first depth leaves no trace, and the single dynamic layer
    // counted at the end shows that none was made for 120.
    ParticleSystem_Depth(system, 120.7f);
    ParticleSystem_Depth(system, -40.9f);
    EXPECT_EQ(ParticleSystem_Get(system)->element, element) << "nothing moves before the lists update";
    EXPECT_EQ(ParticleSystem_GetLayer(system), 12);
    UpdateActiveLists();
    ASSERT_NE(LayerOf(system), nullptr);
    EXPECT_TRUE(LayerOf(system)->m_dynamic);
    EXPECT_EQ(LayerOf(system)->m_depth, -40);
    EXPECT_EQ(ParticleSystem_Get(system)->depth, -40.9f);
    EXPECT_EQ(ElementsOf(system), 1);
    EXPECT_EQ(DynamicLayers(), 1);
}

TEST_F(ParticleRoomsTest, ASystemMovesOntoALayerAndTakesItsDepth) {
    const int32_t system = ParticleSystem_Create(-1, true);
    // Unlike a depth change, this takes effect at once, with no update of the active lists in
    // between.
    ParticleSystem_SetLayer(system, 10);
    EXPECT_EQ(ParticleSystem_GetLayer(system), 10);
    EXPECT_EQ(ParticleSystem_Get(system)->depth, 300);
    EXPECT_EQ(DynamicLayers(), 0) << "the emptied dynamic layer went";
    EXPECT_EQ(ElementsOf(system), 1);
    ParticleSystem_SetLayer(system, 11);
    EXPECT_EQ(ParticleSystem_GetLayer(system), 11);
    EXPECT_EQ(ParticleSystem_Get(system)->depth, -100);
    // Neither system exists; the calls must simply return.
    ParticleSystem_SetLayer(-1, 10);
    ParticleSystem_SetLayer(99, 10);
}

TEST_F(ParticleRoomsTest, ALayerOfAnotherTargetRoomLeavesTheSystemUndrawnUntilItsDepthChanges) {
    const int32_t system = ParticleSystem_Create(11, true);
    CLayerManager::m_targetRoom = 1;
    // The target room has layer 20, the running room does not: the element is taken off "Front"
    // and added nowhere. The system itself lives on and keeps the depth of -100 it took from that
    // layer.
    ParticleSystem_SetLayer(system, 20);
    EXPECT_EQ(ParticleSystem_GetLayer(system), -1);
    EXPECT_EQ(ElementsOf(system), 0);
    EXPECT_EQ(ParticleSystem_Get(system)->depth, -100);
    CLayerManager::m_targetRoom = -1;
    ParticleSystem_Depth(system, 33);
    // The depth change gives the system an element again, on a layer at its own depth of 33.
    UpdateActiveLists();
    ASSERT_NE(LayerOf(system), nullptr);
    EXPECT_EQ(LayerOf(system)->m_depth, 33);
    // A layer id that the current room lacks does the same; a room change brings it back too.
    ParticleSystem_SetLayer(system, 77);
    EXPECT_EQ(ElementsOf(system), 0);
    SwitchRoom(1);
    ASSERT_NE(LayerOf(system), nullptr);
    EXPECT_EQ(LayerOf(system)->m_depth, 33);
}

// Five systems cover the outcomes: one ends with the room, one goes to a dynamic layer at its
// depth, one finds a layer of the same name, one has its named layer made anew, and one carries a
// misleading layer name.
TEST_F(ParticleRoomsTest, ARoomChangeDestroysCarriesOrReplacesEachSystem) {
    const int32_t ends = ParticleSystem_Create(10, false);  // on a layer, not persistent
    const int32_t free = ParticleSystem_Create(-1, true);
    ParticleSystem_Depth(free, 25.5f);
    UpdateActiveLists();
    const int32_t shared = ParticleSystem_Create(12, true);  // "Shared" at 50; rSecond has "shared" at 70
    const int32_t front = ParticleSystem_Create(11, true);   // rSecond has no "Front"
    const int32_t dyn = ParticleSystem_Create(-1, true);
    // Depth 40 is also that of "Dyn" in the second room, so neither the depth nor the name given
    // below may lead the system to that layer.
    ParticleSystem_Depth(dyn, 40);
    UpdateActiveLists();
    CLayerManager::SetLayerName(LayerOf(dyn), "Dyn");  // a dynamic layer's name is never kept
    ParticleSystem_CreateParticles(shared, 0, 0, ParticleType_Create(), 4);

    SwitchRoom(1);
    ASSERT_EQ(Run_RoomIndex, 1);
    EXPECT_FALSE(ParticleSystem_Exists(ends));

    ASSERT_NE(LayerOf(free), nullptr);
    EXPECT_TRUE(LayerOf(free)->m_dynamic);
    // The depth of 25.5 is cut to 25 for the new dynamic layer, as it was in the first room.
    EXPECT_EQ(LayerOf(free)->m_depth, 25);

    EXPECT_EQ(ParticleSystem_GetLayer(shared), 20) << "found by name, case ignored";
    EXPECT_EQ(ParticleSystem_ParticleCount(shared), 4) << "the particles travel with it";
    EXPECT_EQ(ParticleSystem_Get(shared)->depth, 50) << "its depth is its own";

    // The second room has no "Front", so a layer of that name and depth is made there, and it is
    // not a dynamic one.
    CLayer* made = LayerOf(front);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->m_dynamic);
    EXPECT_STREQ(made->m_pName, "Front");
    EXPECT_EQ(made->m_depth, -100);

    ASSERT_NE(LayerOf(dyn), nullptr);
    EXPECT_TRUE(LayerOf(dyn)->m_dynamic);
    EXPECT_EQ(LayerOf(dyn)->m_depth, 40);
    EXPECT_NE(ParticleSystem_GetLayer(dyn), 21);

    // And back: the first room is made anew; the carried systems come along again.
    SwitchRoom(0);
    EXPECT_EQ(ParticleSystem_GetLayer(shared), 12);
    EXPECT_EQ(ParticleSystem_GetLayer(front), 11);
    // Free, shared, front and dyn; the one that was not persistent went at the first change.
    EXPECT_EQ(ParticleSystem_CountExisting(), 4);
}

// Being persistent carries a system from room to room, but not into a new game.
TEST_F(ParticleRoomsTest, AGameStartFreesEverySystemAndType) {
    ParticleSystem_Create(-1, true);
    ParticleType_Create();
    Run_End();
    Start();
    EXPECT_EQ(ParticleSystem_CountExisting(), 0);
    EXPECT_EQ(ParticleType_CountExisting(), 0);
}

// Outside layer mode a system's element id is never set (0): the layer operations must not take
// it for the room's element 0.
TEST_F(ParticleRoomsTest, OutsideLayerModeNoLayerIsTouched) {
    const int32_t layered = ParticleSystem_Create(-1, true);
    const int32_t element = ParticleSystem_Get(layered)->element;
    ASSERT_EQ(element, 0) << "the first element of the run";
    const int32_t layers = Run_Room->m_layerCount;
    // The mode is switched off while the room still has its layers, so an operation that wrongly
    // worked on them would leave a mark.
    GameDataV2 = false;
    const int32_t plain = ParticleSystem_Create(-1, false);
    // Now both systems show element 0, but only the layered one owns it. Each call below is made
    // on the plain system, and any that acted on its id would remove or move the other's element.
    EXPECT_EQ(ParticleSystem_Get(plain)->element, 0);
    ParticleSystem_Clear(plain, true);
    ParticleSystem_AddToCurrentRoom(plain);
    ParticleSystem_Depth(plain, 90);
    UpdateActiveLists();
    ParticleSystem_SetLayer(plain, 10);
    EXPECT_EQ(ParticleSystem_GetLayer(plain), -1);
    EXPECT_EQ(ParticleSystem_GetLayer(layered), -1);
    ParticleSystem_RoomEnd();
    ParticleSystem_RoomStart();
    ParticleSystem_Destroy(plain);
    EXPECT_NE(CLayerManager::GetElementFromID(Run_Room, element, nullptr), nullptr);
    EXPECT_EQ(Run_Room->m_layerCount, layers);
    EXPECT_EQ(ParticleSystem_Get(layered)->element, element);
}

}  // namespace

namespace {

// The systems step once per frame, after the End Step events and before drawing.
TEST_F(RunLoopTest, ParticleSystemsStepAfterTheEndStepEvents) {
    // Static, so that the handler can read it without a capture. It gets its value only after the
    // start, and the log is cleared before the steps that count.
    static int32_t system = -1;
    auto a = run_test::Object("a");
    run_test::Handle(a, kEventStep, 2, On(0, [](CInstance*) {
                         run_loop_test::Log().push_back("end step:" +
                                                        std::to_string(ParticleSystem_ParticleCount(system)));
                     }));
    LoadObjectList({a});
    pack::RoomRecord r;
    r.name = "r";
    r.instances = {Entry(0, 100001)};
    LoadRooms({r});
    Start();
    system = ParticleSystem_Create(-1, true);
    const int32_t emitter = ParticleEmitter_Create(system);
    ParticleEmitter_Stream(system, emitter, ParticleType_Create(), 1);
    // The idle system has an emitter too, but with automatic update off the frame does not step
    // it, so it stays empty.
    const int32_t idle = ParticleSystem_Create(-1, true);
    ParticleEmitter_Stream(idle, ParticleEmitter_Create(idle), 0, 1);
    ParticleSystem_AutomaticUpdate(idle, false);
    run_loop_test::Log().clear();
    Run_DrawEnabled = false;
    Run_Step();
    Run_Step();
    // The emitter streams one particle a step. In the first frame End Step sees 0 and the system
    // then makes one; in the second it sees 1, and two exist afterwards. Stepping the systems
    // before the event would log 1 and 2.
    EXPECT_EQ(run_loop_test::Log(), (std::vector<std::string>{"end step:0", "end step:1"}));
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 2);
    EXPECT_EQ(ParticleSystem_ParticleCount(idle), 0);
    // This test runs on the base fixture, without the particle cleanup that the fixture above adds
    // in its TearDown, so it frees the systems itself.
    Particle_FreeAll();
}

}  // namespace
