// Sequence instances playing in a room: the instance table, the play head under the loop modes,
// pausing and finishing, the root transform of the element, and the bindings of instance tracks.
#include <algorithm>
#include <cmath>

#include "core/gc_collector.h"
#include "playback_fixture.h"
#include "run/instance.h"
#include "run/instance_commands.h"

namespace {

using run_loop_test::Log;
using seq_test::PlaybackTest;

// Slots are created as 0, 1, 2, 3, and the table size follows as 1, 2, 4, 4: the third creation
// doubles two slots to four, and the fourth fills the spare one without growing. Destroying an
// instance empties its slot but leaves the others in place, so indices held elsewhere stay valid.
TEST_F(PlaybackTest, TheInstanceTableDoublesFromOneAndReusesSlots) {
    std::vector<CSequenceInstance*> made;
    const int32_t slots[] = {1, 2, 4, 4};
    for (int i = 0; i < 4; ++i) {
        made.push_back(CSequenceManager::CreateInstance());
        EXPECT_EQ(made.back()->m_index, i);
        EXPECT_EQ(CSequenceManager::InstanceSlotCount(), slots[i]);
    }
    // These are the values an instance has before a sequence is named or an update has run; -1
    // stands for "none" in both the sequence index and the element id.
    const CSequenceInstance& fresh = *made[0];
    EXPECT_EQ(fresh.m_sequenceIndex, -1);
    EXPECT_EQ(fresh.m_headPosition, 0);
    EXPECT_EQ(fresh.m_headDirection, 1);
    EXPECT_EQ(fresh.m_speedScale, 1);
    EXPECT_EQ(fresh.m_volume, 1);
    EXPECT_EQ(fresh.m_elementId, -1);
    EXPECT_EQ(fresh.m_instanceBindings->Capacity(), 8u);
    EXPECT_EQ(fresh.m_audioBindings->Capacity(), 8u);
    EXPECT_EQ(fresh.m_kind, kObjectSequenceInstance);
    CSequenceManager::DestroyInstance(made[1]);
    // A null pointer must be accepted and change nothing: the live count below is 3, four made
    // less the one destroyed.
    CSequenceManager::DestroyInstance(nullptr);
    EXPECT_EQ(CSequenceManager::GetInstance(1), nullptr);
    EXPECT_EQ(CSequenceManager::InstanceLiveCount(), 3);
    EXPECT_EQ(CSequenceManager::CreateInstance()->m_index, 1) << "the first empty slot";
}

// Each row sets the head by hand, runs one update and compares. With speed type 1 the speed is the
// step per frame; with type 0 it is divided by the frame rate, so 30 at 60 fps moves the head from
// 10 to 10.5. The step is multiplied by the direction before the loop mode handles the two ends, 0
// and 60.
TEST_F(PlaybackTest, TheHeadMovesBySpeedAndTheLoopMode) {
    StartRoom();
    struct Case {
        const char* what;
        int32_t type;
        float speed;
        int32_t loop;
        float head, direction;
        float wantHead, wantDirection;
        bool finished, wrapped;
    } cases[] = {
        {"30 per second at 60 fps", 0, 30, 0, 10, 1, 10.5f, 1, false, false},
        {"2 per frame", 1, 2, 0, 10, 1, 12, 1, false, false},
        {"once reaches the end", 1, 0.5f, 0, 59.8f, 1, 60, 1, true, true},
        {"once backwards to 0", 1, 0.5f, 0, 0.25f, -1, 0, -1, true, true},
        {"once forwards from 0", 1, 0.5f, 0, 0, 1, 0.5f, 1, false, false},
        {"loop past the end", 1, 0.5f, 1, 59.75f, 1, 0.25f, 1, false, true},
        {"loop before 0", 1, 0.5f, 1, 0, -1, 59.5f, -1, false, true},
        {"ping-pong off the end", 1, 1.5f, 2, 59.5f, 1, 59, -1, false, true},
        {"ping-pong off 0", 1, 1.5f, 2, 0.5f, -1, 1, 1, false, true},
    };
    // At the ends, mode 0 clamps and finishes: 59.8 + 0.5 = 60.3 becomes 60. Mode 1 wraps by the
    // length: 59.75 + 0.5 = 60.25 becomes 0.25, and 0 - 0.5 becomes 59.5. Mode 2 reflects and
    // turns round: 59.5 + 1.5 = 61 is 1 too far, so the head lands on 59 with direction -1. The
    // wrapped flag is set in all three modes, finished in mode 0 alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLayerSequenceElement* e = Place(NewSequence(60, c.speed, c.type, c.loop));
        CSequenceInstance* instance = Instance(e);
        ASSERT_NE(instance, nullptr);
        // Head and direction are written before the first update, which must start from them and
        // not reset them to 0 and 1.
        instance->m_headPosition = c.head;
        instance->m_headDirection = c.direction;
        Update();
        EXPECT_NEAR(instance->m_headPosition, c.wantHead, 1e-4f);
        EXPECT_EQ(instance->m_headDirection, c.wantDirection);
        EXPECT_EQ(instance->m_finished, c.finished);
        EXPECT_EQ(instance->m_wrapped, c.wrapped);
        // The previous position is where the head stood before the step, not the wrapped or
        // clamped result.
        EXPECT_FLOAT_EQ(instance->m_headPositionPrevious, c.head);
        EXPECT_TRUE(instance->m_started);
        EXPECT_EQ(instance->m_elementId, e->m_id);
        // The element leaves the room here, so the next row's update has only its own element to
        // play.
        CLayerManager::RemoveElement(Run_Room, e->m_id, false, false);
    }
}

TEST_F(PlaybackTest, PausedAndFinishedInstancesWaitUnlessTheirElementAsks) {
    StartRoom();
    CSequence* s = NewSequence(60, 1, 1, 0);
    CSequenceBaseTrack* track = AddTrack(s, kTrackInstance);
    // The key is 61 long so that it still covers frame 60, where the head stops. The instance
    // released at the end of the test is then let go by finishing, not by its key running out.
    AddInstanceKey(track, 0, 61, 3);
    CLayerSequenceElement* e = Place(s);
    CSequenceInstance* instance = Instance(e);
    Update();
    ASSERT_EQ(InstancesOf(3).size(), 1u);
    CInstance* bound = InstancesOf(3)[0];
    EXPECT_TRUE(bound->m_instanceFlags & kInstanceInSequence);

    // The first update moved the head from 0 to 1 and left 0 as the previous position. Writing 5
    // while paused shows which of the two fields a later update touches.
    instance->Pause();
    EXPECT_FALSE(bound->m_instanceFlags & kInstanceInSequence) << "pausing lets the instances go";
    instance->m_headPosition = 5;
    Update();
    EXPECT_EQ(instance->m_headPosition, 5);
    EXPECT_EQ(instance->m_headPositionPrevious, 0) << "a paused instance is not updated";
    e->m_updateRequest = 1;
    Update();
    EXPECT_EQ(instance->m_headPositionPrevious, 5) << "the element's request forces an update";
    EXPECT_EQ(instance->m_headPosition, 5) << "which does not move a paused head";
    // A request is good for one update; it is cleared once served, so a paused instance goes back
    // to waiting.
    EXPECT_EQ(e->m_updateRequest, 0u);
    instance->Play();
    Update();
    EXPECT_EQ(instance->m_headPosition, 6);

    // Finishing lets the game instances go; later frames skip the instance.
    instance->m_headPosition = 59.5f;
    Update();
    EXPECT_TRUE(instance->m_finished);
    EXPECT_FALSE(bound->m_instanceFlags & kInstanceInSequence);
    instance->m_headPosition = 30;
    Update();
    EXPECT_EQ(instance->m_headPosition, 30);
    // Moved back into range by a script, a requested update plays it again.
    e->m_updateRequest = 1;
    Update();
    EXPECT_FALSE(instance->m_finished);
    Update();
    EXPECT_EQ(instance->m_headPosition, 31);
}

// The expected position is element position plus layer offset minus sequence origin: 0 - 10 gives
// -10, and 30 + 5 gives 35. The last row has none of these, so the key's own position of 7, 8 must
// come through unchanged.
TEST_F(PlaybackTest, TheElementsTransformAndTheSequenceOriginMoveTheContent) {
    StartRoom();
    struct Case {
        const char* what;
        float originX, originY, x, y, layerX;
        float wantX, wantY;
    } cases[] = {
        {"origin only", 10, 20, 0, 0, 0, -10, -20},
        {"element position and layer offset", 0, 0, 30, 40, 5, 35, 40},
        {"no transform", 0, 0, 0, 0, 0, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSequence* s = NewSequence(60, 1, 1, 1);
        s->m_xOrigin = c.originX;
        s->m_yOrigin = c.originY;
        CSequenceBaseTrack* track = AddTrack(s, kTrackInstance);
        AddInstanceKey(track, 0, 60, 0);
        // A wanted x of 7 marks the row without a transform. The other rows key the position at 0,
        // 0, so that what is measured there is the root transform alone.
        const bool moved = c.wantX != 7;
        AddReal(track, kSubTypePosition, {moved ? 0.0f : 7.0f, moved ? 0.0f : 8.0f});
        layer_->m_xoffset = c.layerX;
        CLayerSequenceElement* e = Place(s);
        e->m_x = c.x;
        e->m_y = c.y;
        Update();
        std::vector<CInstance*> made = InstancesOf(0);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_FLOAT_EQ(made[0]->m_x, c.wantX);
        EXPECT_FLOAT_EQ(made[0]->m_y, c.wantY);
        CLayerManager::RemoveElement(Run_Room, e->m_id, false, false);
        CSequenceManager::DestroyInstance(Instance(e));
        // The layer is shared by the rows, so its offset must not leak into the next one.
        layer_->m_xoffset = 0;
    }
}

TEST_F(PlaybackTest, TwoKeysOfAnObjectMakeTwoInstancesInSequenceAfterTheirCreateEvents) {
    auto o3 = run_test::Object("o3");
    run_test::Handle(o3, kEventPreCreate, 0, Logs(0, "precreate"));
    // The handler records the instance id and whether the in-sequence flag is already set, giving
    // entries such as "create:<id>:1".
    run_test::Handle(o3, kEventCreate, 0, On(1, [](CInstance* self) {
                         Log().push_back("create:" + std::to_string(self->m_id) + ":" +
                                         std::to_string((self->m_instanceFlags & kInstanceInSequence) != 0));
                     }));
    StartRoom({run_test::Object("o0"), run_test::Object("o1"), run_test::Object("o2"), o3});
    CSequence* s = NewSequence(60, 1, 1, 0);
    CSequenceBaseTrack* track = AddTrack(s, kTrackInstance);
    AddInstanceKey(track, 0, 10, 3);
    AddInstanceKey(track, 10, 10, 3);
    AddInstanceKey(track, 20, 10, -1);  // names nothing
    CLayerSequenceElement* e = Place(s);
    // Entries logged while the room started are dropped, so the count of four below covers just
    // the two instances made by the update.
    Log().clear();
    Update();
    EXPECT_EQ(TrackPath_Depth(), 0);
    const std::vector<CInstance*> made = InstancesOf(3);
    // Both instances exist after one update although the second key starts at frame 10. They are
    // made up front and hidden until the head reaches their key.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(Log().size(), 4u);
    EXPECT_EQ(Log()[0].rfind("precreate:", 0), 0u);
    // Entry 1 belongs to the first instance, so its Create event runs before the second instance
    // logs anything.
    EXPECT_EQ(Log()[1], "create:" + std::to_string(made[0]->m_id) + ":1") << "in sequence already in Create";
    for (CInstance* i : made) {
        EXPECT_TRUE(i->m_instanceFlags & kInstanceSequenceCreated);
        EXPECT_EQ(i->m_sequenceInstance, Instance(e));
        EXPECT_EQ(i->m_layerId, layer_->m_id);
        EXPECT_EQ(i->m_x, 0);
    }
    EXPECT_EQ(Instance(e)->m_instanceBindings->Count(), 2u);
    // Only the key active at the head shows its instance.
    EXPECT_TRUE(made[0]->m_instanceFlags & kInstanceVisible);
    EXPECT_FALSE(made[1]->m_instanceFlags & kInstanceVisible);
    EXPECT_EQ(Instance(e)->m_rootNodes->m_instanceId, made[0]->m_id);

    // The sequence instance owns them: destroying it destroys them.
    CSequenceManager::DestroyInstance(Instance(e));
    // Destruction marks the instances and does not free them yet, which is why the saved pointers
    // can still be read.
    for (CInstance* i : made) EXPECT_TRUE(i->m_instanceFlags & kInstanceDeleted);
}

// The inner sequence has one key, but the outer one plays it at 0 and again at 20, so the key
// alone cannot identify a binding: two uses must give two instances. The third nested key names
// sequence 99, which does not exist, and must add nothing. GetObjects, in contrast, lists object 2
// once however often it is used.
TEST_F(PlaybackTest, ANestedSequenceUsedTwiceBindsItsKeysTwice) {
    StartRoom();
    CSequence* inner = NewSequence(10, 1, 1, 0);
    AddInstanceKey(AddTrack(inner, kTrackInstance), 0, 10, 2);
    CSequence* outer = NewSequence(60, 1, 1, 0);
    CSequenceBaseTrack* nest = AddTrack(outer, kTrackSequence);
    for (float at : {0.0f, 20.0f})
        AddKey<CSequenceTrackKey>(nest, at, 10,
                                  [inner](CSequenceTrackKey* k, int) { k->m_sequenceIndex = inner->m_id; });
    AddKey<CSequenceTrackKey>(nest, 40, 10, [](CSequenceTrackKey* k, int) { k->m_sequenceIndex = 99; });
    CLayerSequenceElement* e = Place(outer);
    Update();
    EXPECT_EQ(InstancesOf(2).size(), 2u);
    EXPECT_EQ(Instance(e)->m_instanceBindings->Count(), 2u);
    EXPECT_EQ(outer->GetObjects(), std::vector<int32_t>{2});
    EXPECT_EQ(TrackPath_Depth(), 0);
}

TEST_F(PlaybackTest, OverridesMadeBeforeTheFirstUpdateDecideTheInstances) {
    StartRoom();
    CInstance* existing = Instance_Create(1, 0, 0);
    const int32_t existing_id = existing->m_id;
    // The override argument takes an object index or an instance id. The id must be well above the
    // small object indices used here, or the two could not be told apart.
    ASSERT_GE(existing_id, 10000);
    struct Case {
        const char* what;
        int32_t target, override_value;
        int32_t wantObject0, wantObject1, wantObject3;
        bool existingBound;
    } cases[] = {
        {"object index", 3, 1, 1, 1, 0, false},
        {"an existing instance", 3, -1, 1, 0, 0, true},
        {"every object", -3, 0, 2, 0, 0, false},
    };
    // The sequence has one key of object 3 and one of object 0. Replacing 3 by 1 gives one
    // instance each of objects 0 and 1. Replacing 3 by the existing instance creates only object
    // 0. Target -3 matches both keys, so two instances of object 0 appear. Object 3 is not created
    // in any row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSequence* s = NewSequence(60, 1, 1, 0);
        CSequenceBaseTrack* track = AddTrack(s, kTrackInstance);
        AddInstanceKey(track, 0, 60, 3);
        AddInstanceKey(track, 60, 1, 0);
        CLayerSequenceElement* e = Place(s);
        CSequenceInstance* instance = Instance(e);
        {
            // The binding is made with the sequence on the track path, and the block ends the
            // scope before the update does its own walk.
            const TrackPathScope at_sequence(s);
            instance->BindInstanceTracks(s->m_tracksFirst, c.target,
                                         c.override_value == -1 ? existing_id : c.override_value, -1);
        }
        Update();
        EXPECT_EQ(InstancesOf(0).size(), static_cast<size_t>(c.wantObject0));
        // Object 1 counts the existing instance too.
        EXPECT_EQ(InstancesOf(1).size(), static_cast<size_t>(c.wantObject1) + 1);
        EXPECT_EQ(InstancesOf(3).size(), static_cast<size_t>(c.wantObject3));
        EXPECT_EQ(existing->m_sequenceInstance == instance, c.existingBound);
        CSequenceManager::DestroyInstance(instance);
        EXPECT_FALSE(existing->m_instanceFlags & kInstanceDeleted)
            << "a bound instance outlives the sequence";
        EXPECT_FALSE(existing->m_instanceFlags & kInstanceInSequence);
        CLayerManager::RemoveElement(Run_Room, e->m_id, false, false);
        // Instances destroyed with the sequence are only marked; sweeping them leaves the existing
        // one alone in the room for the next row.
        Run_Room->RemoveMarkedInstances();
    }
}

TEST_F(PlaybackTest, ASequenceThatHoldsItselfStopsNestingAndSaysSoOnce) {
    StartRoom();
    CSequence* s = NewSequence(60, 1, 1, 1);
    // The nesting track comes first, so its node heads each level and the loop at the end can
    // follow first children straight down.
    CSequenceBaseTrack* nest = AddTrack(s, kTrackSequence);
    AddKey<CSequenceTrackKey>(nest, 0, 60, [s](CSequenceTrackKey* k, int) { k->m_sequenceIndex = s->m_id; });
    AddInstanceKey(AddTrack(s, kTrackInstance), 0, 60, 0);
    run_test::Console().clear();
    CLayerSequenceElement* e = Place(s);
    Update();
    Update();
    EXPECT_EQ(TrackPath_Depth(), 0);
    const std::string line =
        "sequence " + std::to_string(s->m_id) + " nests itself too deeply; nesting stopped\n";
    EXPECT_EQ(run_test::Console(), line) << "once per sequence";
    // The outermost sequence counts as a level of its own, so there is one instance for it and one
    // for each permitted nesting.
    EXPECT_EQ(InstancesOf(0).size(), static_cast<size_t>(kMaxSequenceNesting) + 1);
    // Collecting the objects walks the same self-reference, so it must stop as well, and object 0
    // is still listed once.
    EXPECT_EQ(s->GetObjects(), std::vector<int32_t>{0});
    // The node tree is as deep as the walk went.
    int depth = 0;
    for (TrackEvalNode* n = Instance(e)->m_rootNodes; n; n = n->m_firstChild) ++depth;
    EXPECT_EQ(depth, kMaxSequenceNesting + 1);
}

TEST_F(PlaybackTest, WithAudioOffAudioTracksGetNoBindings) {
    StartRoom();
    CSequence* s = NewSequence(60, 1, 1, 0);
    AddKey<CAudioTrackKey>(AddTrack(s, kTrackAudio), 0, 60,
                           [](CAudioTrackKey* k, int) { k->m_soundIndex = 0; });
    CLayerSequenceElement* e = Place(s);
    Update();
    EXPECT_EQ(Instance(e)->m_audioBindings->Count(), 0u);
    // The track keeps its node in the tree; the node just has no voice.
    EXPECT_EQ(Instance(e)->m_rootNodes->m_voice, -1);
}

TEST_F(PlaybackTest, RoomSequenceListsMakeASequenceLayerOfValidIndices) {
    StartRoom();
    NewSequence(10);
    NewSequence(10);
    // Two sequences exist, with indices 0 and 1. Entries 5 and -1 name none and are skipped
    // without stopping the rest of the list.
    CSequenceManager::AddRoomSequences(Run_Room, {1, 5, -1, 0});
    CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, "Sequence");
    ASSERT_NE(layer, nullptr);
    std::vector<int32_t> indices;
    for (CLayerElementBase* el = layer->m_elements.first; el; el = el->m_flink) {
        auto* e = static_cast<CLayerSequenceElement*>(el);
        EXPECT_EQ(e->m_x, 0);
        // An element added this way has no sequence instance yet.
        EXPECT_EQ(e->m_instanceIndex, -1);
        indices.push_back(e->m_sequenceIndex);
    }
    // Sorting keeps the test independent of the order in which the layer links its elements.
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1}));
}

}  // namespace
