// The layer built-ins for instances, in a fixture game whose Destroy events log the instance they
// ran for ("code:instance id:event object").
#include <algorithm>
#include <set>

#include "core/code_object.h"
#include "room/layer_builtins_fixture.h"
#include "run/deferred_queues.h"
#include "run/room_flow.h"

namespace {

using namespace layer_builtins_test;

// Object a runs event code 0, b has code 1 of its own although it is a child of a, and c has no
// Destroy event. An instance of b thus logs "1:100002:1", while destroying one of c adds nothing
// to the log.
class LayerInstancesTest : public LayerBuiltinsTest {
protected:
    // Objects a, b (a child of a) and c, a and b with Destroy events; room 0 with Main (id 10) and
    // Assets (id 11, two sprites), room 1 with X (30) and Y (31).
    void LoadGame() {
        pack::ObjectRecord a = run_test::Object("a");
        run_test::Handle(a, kEventDestroy, 0, 0);
        pack::ObjectRecord b = run_test::Object("b", 0);
        run_test::Handle(b, kEventDestroy, 0, 1);
        pack::LayerRecord assets = Layer("Assets", 11, 20, 3);
        // Leaves one sprite record on Assets, which is the single element the destroy test expects
        // once the instances are gone.
        assets.sprites.resize(1);
        Load({LayerRoom("rGame", {Layer("Main", 10, 10), assets}),
              LayerRoom("rOther", {Layer("X", 30, 0), Layer("Y", 31, 5)})},
             {}, {a, b, run_test::Object("c")});
        main_ = LayerNamed("Main");
    }
    // Looks up by instance id, not element id, and gives null when the room has no element for
    // that instance. Adding an instance again replaces its element, so call this again after such
    // a call instead of keeping the pointer.
    CLayerInstanceElement* ElementOf(CRoom* room, int32_t instance_id) {
        auto* slot = room->m_instanceElementMap.Find(instance_id);
        return slot ? static_cast<CLayerInstanceElement*>(slot->value) : nullptr;
    }
    // Sorts a copy of the log, so comparisons don't depend on the order in which instances were
    // destroyed. The log itself keeps its order.
    static std::vector<std::string> Destroyed() {
        std::vector<std::string> out = run_test::Ran();
        std::sort(out.begin(), out.end());
        return out;
    }

    // Null until LoadGame runs. Once a test destroys the layer this pointer is stale, so such
    // tests look the layer up by name again.
    CLayer* main_ = nullptr;
};

TEST_F(LayerInstancesTest, AddingNeedsALayerAndALiveInstance) {
    LoadGame();
    // The one live instance here gets id 100001. The later calls that pass 100001 can therefore
    // fail on the layer alone.
    room_.CreateInstanceLayer(main_, 2, 0, 0);
    for (double id : {5.0, -1.0, 100999.0})
        EXPECT_EQ(ErrorOf("layer_add_instance", {N(10), N(id)}),
                  "layer_add_instance() - could not find specified instance")
            << id;
    EXPECT_EQ(ErrorOf("layer_add_instance", {N(99), N(100001)}),
              "layer_add_instance() - could not find specified layer in current room");
    // Layer 10 still exists in room_, but without a current room the look-up fails with the same
    // message as for an unknown layer.
    Run_Room = nullptr;
    EXPECT_EQ(ErrorOf("layer_add_instance", {N(10), N(100001)}),
              "layer_add_instance() - could not find specified layer in current room");
}

TEST_F(LayerInstancesTest, ReAddingAnInstanceGivesItANewElementAtItsPlace) {
    LoadGame();
    CInstance* a = room_.CreateInstanceLayer(main_, 2, 0, 0);
    CInstance* b = room_.CreateInstanceLayer(main_, 2, 0, 0);
    CInstance* c = room_.CreateInstanceLayer(main_, 2, 0, 0);
    // The id is copied out before the call because the call replaces the element it is read from.
    const int32_t old_id = ElementOf(&room_, b->m_id)->m_id;
    // Layer names match without regard to case. The -1 comes back from a call that worked, so it
    // doesn't signal failure.
    EXPECT_EQ(Real("layer_add_instance", {S("main"), N(b->m_id)}), -1);
    EXPECT_GT(ElementOf(&room_, b->m_id)->m_id, old_id);
    // New elements go to the front, so the list was c, b, a and is now b, c, a. The count of 3
    // below shows that the old element of b was taken off.
    EXPECT_EQ(LayerInstances(main_).front(), b);
    EXPECT_EQ(main_->m_elements.count, 3);

    a->Deactivate();
    // Deactivate sets the instance's state at once, but the move between the room's lists waits
    // for this call.
    UpdateActiveLists();
    Call("layer_add_instance", {N(10), N(a->m_id)});
    EXPECT_EQ(LayerInstances(main_), (std::vector<CInstance*>{b, c, a})) << "deactivated: at the end";
}

TEST_F(LayerInstancesTest, TheLastInstanceLeavingADynamicLayerTakesTheLayer) {
    LoadGame();
    // No layer of the game has depth 77, so the room makes a dynamic one for this instance.
    CInstance* a = room_.CreateInstanceDepth(77, 2, 0, 0);
    const int32_t dynamic = a->m_layerId;
    ASSERT_TRUE(CLayerManager::GetLayerFromID(&room_, dynamic)->m_dynamic);
    // Back onto its own layer: the layer it goes to must stay.
    Call("layer_add_instance", {N(dynamic), N(a->m_id)});
    // Taking the instance off its layer leaves that layer empty for a moment. If it were removed
    // then, the instance would have no layer to go back to.
    ASSERT_NE(CLayerManager::GetLayerFromID(&room_, dynamic), nullptr);
    EXPECT_EQ(a->m_layerId, dynamic);
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, dynamic)->m_elements.count, 1);

    Call("layer_add_instance", {N(10), N(a->m_id)});
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, dynamic), nullptr);
    EXPECT_EQ(a->m_layerId, 10);
    EXPECT_EQ(a->m_depth, 10) << "an instance takes its layer's depth";
}

TEST_F(LayerInstancesTest, InAnotherRoomOnlyTheIdIsRecordedAndASecondCallMovesIt) {
    LoadGame();
    CRoom* other = Room_Data(1);
    Call("layer_set_target_room", {N(1)});
    // No instance 123 exists. For a room that isn't running this is no error, unlike in the
    // current room, because just the id is stored.
    Call("layer_add_instance", {N(30), N(123)});
    CLayerInstanceElement* first = ElementOf(other, 123);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_layer->m_id, 30);
    EXPECT_EQ(first->m_pInstance, nullptr);
    // The new element can be found by its own id as well as by the instance id.
    EXPECT_EQ(CLayerManager::GetElementFromID(other, first->m_id, nullptr), first);

    // An instance id has one element per room, so the second call must take the element off layer
    // 30 before 31 gets it. After this, first must not be used.
    Call("layer_add_instance", {S("y"), N(123)});
    EXPECT_EQ(CLayerManager::GetLayerFromID(other, 30)->m_elements.count, 0);
    ASSERT_NE(ElementOf(other, 123), nullptr);
    EXPECT_EQ(ElementOf(other, 123)->m_layer->m_id, 31);
    EXPECT_EQ(CLayerManager::GetLayerFromID(other, 31)->m_elements.count, 1);
}

TEST_F(LayerInstancesTest, HasInstanceByIdOrByObjectAndItsDescendants) {
    LoadGame();
    CLayer* assets = LayerNamed("Assets");
    CInstance* b = room_.CreateInstanceLayer(main_, 1, 0, 0);
    CInstance* elsewhere = room_.CreateInstanceLayer(assets, 2, 0, 0);
    struct Case {
        double value;
        double result;
    };
    // Values are instance ids or object indices. 0 matches because b's object 1 descends from
    // object 0. 2 fails because the sole instance of that object is on Assets, not on layer 10.
    const Case cases[] = {
        {double(b->m_id), 1}, {double(elsewhere->m_id), -1}, {1, 1}, {0, 1}, {2, -1}, {-3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Real("layer_has_instance", {N(10), N(c.value)}), c.result) << c.value;
    b->Deactivate();
    UpdateActiveLists();
    EXPECT_EQ(Real("layer_has_instance", {N(10), N(0)}), 1) << "deactivated instances count";

    // An unknown instance id writes to the console and yields -1, where layer_add_instance raises
    // an error. The object index 2 above gave -1 as well.
    EXPECT_EQ(ConsoleOf("layer_has_instance", {N(10), N(100500)}),
              "layer_has_instance() - could not find specified instance\n");
    EXPECT_EQ(result_.real, -1);
    EXPECT_EQ(ConsoleOf("layer_has_instance", {N(99), N(0)}),
              "layer_has_instance() - could not find specified layer in current room\n");
}

TEST_F(LayerInstancesTest, DestroyingALayersInstancesLeavesItsOtherElements) {
    LoadGame();
    CLayer* assets = LayerNamed("Assets");
    CInstance* a = room_.CreateInstanceLayer(assets, 0, 0, 0);
    CInstance* b = room_.CreateInstanceLayer(assets, 1, 0, 0);
    EXPECT_EQ(Real("layer_destroy_instances", {S("Assets")}), -1);
    // The second entry starts with 1: b's own event ran in place of the one it would inherit from
    // a.
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"0:100001:0", "1:100002:1"}));
    EXPECT_TRUE(a->m_instanceFlags & kInstanceDeleted);
    EXPECT_TRUE(b->m_instanceFlags & kInstanceDeleted);
    ASSERT_EQ(assets->m_elements.count, 1);
    EXPECT_EQ(assets->m_elements.first->m_type, eLayerElementType_Sprite);

    CInstance* c = room_.CreateInstanceDepth(55, 0, 0, 0);
    CInstance* d = room_.CreateInstanceDepth(55, 0, 0, 0);
    const int32_t dynamic = c->m_layerId;
    ASSERT_EQ(d->m_layerId, dynamic);
    Call("layer_destroy_instances", {N(dynamic)});
    // Unlike moving the last instance away, destroying the instances keeps the emptied dynamic
    // layer, so its id stays usable.
    ASSERT_NE(CLayerManager::GetLayerFromID(&room_, dynamic), nullptr) << "the dynamic layer stays, empty";
    EXPECT_EQ(CLayerManager::GetLayerFromID(&room_, dynamic)->m_elements.count, 0);
    // Two entries from Assets plus one each for c and d; the log is not cleared between the calls.
    EXPECT_EQ(run_test::Ran().size(), 4u);

    EXPECT_EQ(ConsoleOf("layer_destroy_instances", {N(99)}),
              "layer_destroy_instances() - can't find specified layer\n");
    Run_Room = nullptr;
    // Without a current room the call does nothing and prints nothing, not even the message for a
    // missing layer.
    EXPECT_EQ(ConsoleOf("layer_destroy_instances", {N(10)}), "");
}

// A Destroy event that destroys the layer its instance was on, as a script would.
void DestroyMainLayer(CInstance* self, CInstance*) {
    // Logged before the layer goes, so this entry precedes those of the instances destroyed by the
    // nested call. It has two parts, without the event object.
    run_test::Ran().push_back("3:" + std::to_string(self->m_id));
    RValue name = S("Main");
    RValue* args[1] = {&name};
    RValue result = RValue_Undefined();
    int32_t id = -1;
    Builtin_FindId("layer_destroy", &id);
    Builtin_Call(self, self, result, 1, id, args);
    RValue_Free(&name);
    RValue_Free(&result);
}

TEST_F(LayerInstancesTest, ADestroyEventThatDestroysTheLayerEndsTheWalk) {
    // The position in the table is the event code: a is given code 3 and so runs DestroyMainLayer,
    // b code 1 and Record<1>. The table is static so that it outlives the call that hands over its
    // address.
    static GameCodeScriptEntry table[] = {
        {"tsk_Object_a", reinterpret_cast<void*>(&run_test::Record<0>), nullptr},
        {"tsk_Object_b", reinterpret_cast<void*>(&run_test::Record<1>), nullptr},
        {"tsk_Object_c", reinterpret_cast<void*>(&run_test::Record<2>), nullptr},
        {"tsk_Object_d", reinterpret_cast<void*>(&DestroyMainLayer), nullptr},
    };
    GameCode_SetScriptTable(table, 4);
    pack::ObjectRecord a = run_test::Object("a");
    run_test::Handle(a, kEventDestroy, 0, 3);
    pack::ObjectRecord b = run_test::Object("b");
    run_test::Handle(b, kEventDestroy, 0, 1);
    Load({LayerRoom("rGame", {Layer("Main", 10, 10), Layer("Other", 11, 20)})}, {}, {a, b});
    CLayer* main = LayerNamed("Main");
    room_.CreateInstanceLayer(main, 1, 0, 0);
    room_.CreateInstanceLayer(main, 1, 0, 0);
    // Being first, it is destroyed while the other two are still on the layer. Its event then
    // destroys them and the layer in the middle of the outer walk, which must not go on to
    // elements that are gone.
    room_.CreateInstanceLayer(main, 0, 0, 0);  // first in the list
    Call("layer_destroy_instances", {N(10)});
    // One entry per instance: neither the nested call nor the outer walk ran an event twice.
    EXPECT_EQ(Destroyed(), (std::vector<std::string>{"1:100001:1", "1:100002:1", "3:100003"}));
    EXPECT_EQ(LayerNamed("Main"), nullptr);
    // Every element went back to its pool once: new elements are all records of their own.
    std::set<CLayerInstanceElement*> elements;
    // A record returned twice would also be handed out twice, and the set would hold fewer than
    // six pointers.
    for (int i = 0; i < 6; ++i)
        elements.insert(ElementOf(&room_, room_.CreateInstanceLayer(LayerNamed("Other"), 1, 0, 0)->m_id));
    EXPECT_EQ(elements.size(), 6u);
}

TEST_F(LayerInstancesTest, DestroyingALayerDestroysItsActiveInstances) {
    LoadGame();
    CInstance* a = room_.CreateInstanceLayer(main_, 0, 0, 0);
    CInstance* b = room_.CreateInstanceLayer(main_, 1, 0, 0);
    b->Deactivate();
    UpdateActiveLists();
    Call("layer_destroy", {S("MAIN")});
    EXPECT_EQ(LayerNamed("Main"), nullptr);
    EXPECT_EQ(run_test::Ran(), std::vector<std::string>{"0:100001:0"}) << "not the deactivated one";
    EXPECT_TRUE(a->m_instanceFlags & kInstanceDeleted);
    EXPECT_FALSE(b->m_instanceFlags & kInstanceDeleted);
    // The deactivated instance outlives its layer, so its on-layer flag has to be cleared.
    EXPECT_FALSE(b->m_instanceFlags & kInstanceOnLayer);
}

TEST_F(LayerInstancesTest, ActivationStopsAtTheFirstInstanceAlreadyInTheWantedState) {
    LoadGame();
    CInstance* a = room_.CreateInstanceLayer(main_, 2, 0, 0);
    CInstance* b = room_.CreateInstanceLayer(main_, 2, 0, 0);
    CInstance* c = room_.CreateInstanceLayer(main_, 2, 0, 0);
    // Newest first on the layer: order a, b, c from the front.
    CLayerManager::RemoveInstance(&room_, a);
    CLayerManager::RemoveInstance(&room_, b);
    CLayerManager::RemoveInstance(&room_, c);
    // Adding puts an element at the front, so inserting c, b, a gives a, b, c.
    for (CInstance* i : {c, b, a}) CLayerManager::AddInstanceToLayer(&room_, main_, i);
    ASSERT_EQ(LayerInstances(main_), (std::vector<CInstance*>{a, b, c}));

    // B deactivated earlier in the same stage: the walk stops at B.
    b->Deactivate();
    // A is deactivated, B already is, so the walk ends there and C stays active.
    EXPECT_EQ(Real("instance_deactivate_layer", {N(10)}), 0);
    EXPECT_TRUE(a->IsDeactivated());
    EXPECT_FALSE(c->IsDeactivated());
    UpdateActiveLists();
    Call("instance_deactivate_layer", {N(10)});
    EXPECT_TRUE(c->IsDeactivated()) << "after the changes were carried out";
    UpdateActiveLists();

    // A, B active and C deactivated.
    for (CInstance* i : {a, b}) i->Activate();
    UpdateActiveLists();
    ASSERT_EQ(LayerInstances(main_).back(), c);
    ASSERT_TRUE(c->IsDeactivated());
    // C is last, behind the active A and B. A walk from the front would stop at once, so
    // activation has to start from the back.
    Call("instance_activate_layer", {S("main")});
    EXPECT_FALSE(c->IsDeactivated());
    EXPECT_TRUE(Run_ActivationQueue().Contains(c));
    // B was active already and must not be queued a second time.
    EXPECT_FALSE(Run_ActivationQueue().Contains(b));
    UpdateActiveLists();
    EXPECT_TRUE(room_.HoldsInstance(c));
    EXPECT_EQ(LayerInstances(main_).front(), c) << "an activated element moves to the front";
    c->Deactivate();
    UpdateActiveLists();
    Call("instance_deactivate_layer", {N(10)});
    EXPECT_TRUE(a->IsDeactivated());
    EXPECT_TRUE(b->IsDeactivated());

    Run_Room = nullptr;
    EXPECT_EQ(ConsoleOf("instance_activate_layer", {N(10)}), "");
    EXPECT_EQ(result_.real, 0);
}

}  // namespace
