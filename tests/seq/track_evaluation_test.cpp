// Track evaluation: the active key, the node tree and its matrices and combined values, graphic
// and instance tracks; and the sequences' events: broadcasts, moments and event methods.
#include <cmath>

#include "core/gc_collector.h"
#include "core/weak_ref.h"
#include "data/ds_map.h"
#include "playback_fixture.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/instance_commands.h"

namespace {

using run_loop_test::Log;
using seq_test::PlaybackTest;

class EvaluationTest : public PlaybackTest {};

TEST_F(EvaluationTest, TheActiveKeyCoversItsSpanAndTheLastKeyTheEnd) {
    StartRoom();
    CSequence* s = NewSequence(40);
    CSequenceBaseTrack* plain = AddTrack(s, kTrackGraphic);
    // Starts at 10 and lasts 5, so it is active from 10 up to but not including 15: 14.99 finds it
    // and 15 does not.
    AddKey<CGraphicTrackKey>(plain, 10, 5, [](CGraphicTrackKey*, int) {});
    AddKey<CGraphicTrackKey>(plain, 35, 5, [](CGraphicTrackKey*, int) {});
    CSequenceBaseTrack* stretched = AddTrack(s, kTrackGraphic);
    // The final true stretches the key, so its length of 1 is ignored and it holds until the next
    // key starts at 20. That next key is not stretched and ends at 21.
    AddKey<CGraphicTrackKey>(
        stretched, 10, 1, [](CGraphicTrackKey*, int) {}, true);
    AddKey<CGraphicTrackKey>(stretched, 20, 1, [](CGraphicTrackKey*, int) {});
    // Head 40 is both the end of the key at 35 and the end of the sequence. By the half-open rule
    // nothing would be active there, but the last key still counts, so a finished sequence keeps
    // showing its final key.
    struct Case {
        CSequenceBaseTrack* track;
        float head;
        int32_t want;
    } cases[] = {
        {plain, 9.99f, -1}, {plain, 10, 0},         {plain, 14.99f, 0}, {plain, 15, -1},     {plain, 40, 1},
        {stretched, 10, 0}, {stretched, 19.99f, 0}, {stretched, 20, 1}, {stretched, 21, -1},
    };
    for (const Case& c : cases) {
        auto* store = static_cast<CKeyFrameStoreBase*>(c.track->GetKeyframeStore());
        EXPECT_EQ(Keyframes_FindActiveAt(store, c.head, s->m_length), c.want) << "head " << c.head;
    }
}

TEST_F(EvaluationTest, NodesArePositionalAndSkipParameterAndDisabledTracks) {
    StartRoom();
    CSequence* s = NewSequence(60, 1, 1, 0);
    CSequenceBaseTrack* a = AddTrack(s, kTrackGraphic);
    AddReal(a, kSubTypePosition, {3, 4});
    AddTrack(s, kTrackReal);
    CSequenceBaseTrack* off = AddTrack(s, kTrackGroup);
    // Disabling the group removes its child from the tree as well. With the real track skipped
    // too, four top-level tracks yield two nodes, so a node's place in the list is not its track's
    // index.
    off->SetTag(new TagDisable);
    AddChild(off, kTrackGraphic);
    CSequenceBaseTrack* b = AddTrack(s, kTrackGroup);
    CSequenceBaseTrack* child = AddChild(b, kTrackGraphic);
    CLayerSequenceElement* e = Place(s);
    // The nodes are built during the update, so the tree can be read only after the sequence has
    // been placed and updated once.
    Update();
    const std::vector<TrackEvalNode*> top = Nodes(Instance(e)->m_rootNodes);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]->m_track, a);
    EXPECT_EQ(top[1]->m_track, b);
    EXPECT_FLOAT_EQ(top[0]->m_posX, 3);
    EXPECT_EQ(top[0]->m_callMask & 0x4000, 0x4000);
    ASSERT_NE(top[1]->m_firstChild, nullptr);
    EXPECT_EQ(top[1]->m_firstChild->m_track, child);
    EXPECT_EQ(top[1]->m_firstChild->m_parent, top[1]);
    // The walk has to leave the track path as it found it; an unmatched push on a skipped or
    // nested track would show here as a depth above 0.
    EXPECT_EQ(TrackPath_Depth(), 0);
}

TEST_F(EvaluationTest, AGraphicTrackMapsItsSpritesOriginToItsPosition) {
    StartRoom();
    const int32_t sprite = AddSpriteWithOrigin(8, 4);
    CSequence* s = NewSequence(60, 1, 1, 0);
    CSequenceBaseTrack* g = AddTrack(s, kTrackGraphic);
    AddKey<CGraphicTrackKey>(g, 0, 60, [sprite](CGraphicTrackKey* k, int) { k->m_spriteIndex = sprite; });
    AddReal(g, kSubTypePosition, {100, 50});
    AddReal(g, kSubTypeRotation, {90});
    AddReal(g, kSubTypeScale, {2, 2});
    CSequenceBaseTrack* missing = AddTrack(s, kTrackGraphic);
    // No sprite has index 77. The node must still exist, because it is reached below through the
    // first node's m_next.
    AddKey<CGraphicTrackKey>(missing, 0, 60, [](CGraphicTrackKey* k, int) { k->m_spriteIndex = 77; });
    CLayerSequenceElement* e = Place(s);
    Update();
    const TrackEvalNode* n = Instance(e)->m_rootNodes;
    EXPECT_EQ(n->m_spriteIndex, sprite);
    // Multiplies the point as a row vector, so the translation sits in row 3 of the matrix and
    // each column yields one output coordinate.
    const auto apply = [n](float x, float y, float* ox, float* oy) {
        const Matrix4x4& m = n->m_matrix;
        *ox = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
        *oy = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
    };
    // The sprite's origin (8, 4) must land exactly on the track position (100, 50), whatever the
    // scale and rotation, since both turn about the origin.
    float x = 0, y = 0;
    apply(8, 4, &x, &y);
    EXPECT_NEAR(x, 100, 1e-3f);
    EXPECT_NEAR(y, 50, 1e-3f);
    // A pixel right of the origin: scaled by 2 and turned a quarter, upwards on the screen.
    apply(9, 4, &x, &y);
    // The offset from the origin is (1, 0). Scale makes it (2, 0), and a quarter turn makes it (0,
    // -2) because y grows downwards, which gives (100, 48).
    EXPECT_NEAR(x, 100, 1e-3f);
    EXPECT_NEAR(y, 48, 1e-3f);
    EXPECT_EQ(n->m_next->m_spriteIndex, -1) << "a key naming no sprite shows none";
}

TEST_F(EvaluationTest, ColoursAndGainsCombineDownTheTree) {
    StartRoom();
    CSequence* s = NewSequence(60, 1, 1, 0);
    CSequenceBaseTrack* group = AddTrack(s, kTrackGroup);
    // The colour word holds alpha in its top byte and red in its lowest, while the node's array
    // starts with red. 0x80 in the lowest byte therefore becomes 128/255, about 0.502, in element
    // 0.
    AddColour(group, kSubTypeColourMultiply, 0xFFFFFF80u);  // red 128
    AddReal(group, kSubTypeGain, {0.5f});
    CSequenceBaseTrack* tinted = AddChild(group, kTrackGraphic);
    AddColour(tinted, kSubTypeColourMultiply, 0xFFFF8080u);  // red and green 128
    AddReal(tinted, kSubTypeGain, {0.5f});
    // This child has no parameters of its own, so what its node shows is purely what came down
    // from the group.
    AddChild(group, kTrackGraphic);
    CLayerSequenceElement* e = Place(s);
    Update();
    const TrackEvalNode* parent = Instance(e)->m_rootNodes;
    const TrackEvalNode* child = parent->m_firstChild;
    const TrackEvalNode* plain = child->m_next;
    const float half = 128.0f / 255;
    // Channels multiply down the tree. Red is halved by group and child, 0.502 * 0.502 = 0.252;
    // green is halved by the child alone; blue and alpha stay 1. The gains go the same way, 0.5 *
    // 0.5 = 0.25.
    const float want_child[4] = {half * half, half, 1, 1};
    const float want_plain[4] = {half, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(child->m_colourMultiply[i], want_child[i], 1e-3f) << i;
        EXPECT_NEAR(plain->m_colourMultiply[i], want_plain[i], 1e-3f) << i;
    }
    EXPECT_NEAR(child->m_gain, 0.25f, 1e-6f);
    EXPECT_NEAR(plain->m_gain, 0.5f, 1e-6f);
}

TEST_F(EvaluationTest, InstanceTracksPoseTheirInstanceAndHideItOutsideItsKey) {
    StartRoom();
    CSequence* s = NewSequence(60, 1, 1, 0);
    CSequenceBaseTrack* t = AddTrack(s, kTrackInstance);
    // The key covers frames 0 to 5 and makes an instance of object 0, which is how InstancesOf
    // finds it after the update.
    AddInstanceKey(t, 0, 5, 0);
    AddReal(t, kSubTypePosition, {10, 20});
    AddReal(t, kSubTypeRotation, {0});
    AddReal(t, kSubTypeScale, {1, 1});
    AddColour(t, kSubTypeColourMultiply, 0x80FF0000u);  // blue, half alpha
    CLayerSequenceElement* e = Place(s);
    // Mirroring the element turns the track's x of 10 into -10 and the instance's x scale into -1,
    // while y is untouched.
    e->m_scaleX = -1;
    e->m_alpha = 0.5f;
    Update();
    std::vector<CInstance*> made = InstancesOf(0);
    ASSERT_EQ(made.size(), 1u);
    CInstance* i = made[0];
    EXPECT_TRUE(i->m_instanceFlags & kInstanceVisible);
    EXPECT_FLOAT_EQ(i->m_x, -10);
    EXPECT_FLOAT_EQ(i->m_y, 20);
    EXPECT_FLOAT_EQ(i->m_xScale, -1);
    EXPECT_FLOAT_EQ(i->m_yScale, 1);
    // The track's rotation is 0, but on the mirrored element the angle comes out as a full
    // negative turn. The comparison is on the raw number, so -360 and 0 are not interchangeable
    // here.
    EXPECT_NEAR(i->m_angle, -360, 1e-3f);
    // The blend keeps the three colour bytes and drops the top one. That byte goes into the alpha
    // instead, multiplied by the element's: 128/255 * 0.5 = 0.251.
    EXPECT_EQ(i->m_blend, 0xFF0000u);
    EXPECT_NEAR(i->m_alpha, 128.0f / 255 * 0.5f, 1e-3f);
    EXPECT_TRUE(i->m_instanceFlags & kInstanceInSequence);
    // Frame 6 lies past the key's end. The instance is hidden, not destroyed, so the pointer taken
    // earlier is still readable, while the node lets go of its id and reports -4.
    Instance(e)->m_headPosition = 6;
    Update();
    EXPECT_FALSE(i->m_instanceFlags & kInstanceVisible);
    EXPECT_EQ(Instance(e)->m_rootNodes->m_instanceId, -4);
}

// ---- Events ----

std::vector<std::string>& Heard() {
    // One log shared by the handlers and methods of this file. It survives from test to test, so
    // each test clears it before the part it checks.
    static std::vector<std::string> heard;
    return heard;
}

std::string MapText(const char* key) {
    // The map exists only while an event is being delivered, so this has to be called from inside
    // a handler or method. Outside, the id is -1.
    CDS_Map* map = DsMap_Get(EventDataMapId);
    if (!map) return "<no map>";
    // Walks the keys and compares their text, skipping keys that are not strings. The bracketed
    // results let a failed expectation tell a missing map from a missing key.
    for (const RValue* k = map->FindFirst(); k; k = map->FindNext(*k)) {
        const char* text = RValue_StringText(k);
        if (!text || std::string(text) != key) continue;
        const RValue& v = map->Find(*k)->value;
        if (v.Kind() == kValueString) return RValue_StringText(&v);
        return std::to_string(static_cast<int>(v.real));
    }
    return "<none>";
}

RValue& HearBroadcast(CInstance*, CInstance*, RValue& result, int, RValue**) {
    Heard().push_back("method:" + MapText("message"));
    return result;
}

TEST_F(EvaluationTest, BroadcastsGiveEachTextItsOwnMapAndSkipNewInstances) {
    auto o0 = run_test::Object("o0");
    run_test::Handle(o0, kEventOther, 76, On(0, [](CInstance* self) {
                         Heard().push_back(std::to_string(self->m_id) + ":" + MapText("event_type") + ":" +
                                           MapText("element_id") + ":" + MapText("message"));
                         // The log reaches two entries when the listener hears "one", so exactly
                         // then a second instance is born, in the middle of the broadcast. It must
                         // miss "one" and hear "two".
                         if (Heard().size() == 2) Instance_Create(0, 0, 0);
                     }));
    StartRoom({o0});
    Heard().clear();
    CInstance* listener = Instance_Create(0, 0, 0);
    CSequence* s = NewSequence(60, 1, 1, 0);
    seq_test::DefineMethod(s, "event_broadcast_message", HearBroadcast);
    seq_test::AddMessage(s->m_messageEventKeyframes, 0.5f, {"one", "two"});
    CLayerSequenceElement* e = Place(s);
    Update();
    const std::string me = std::to_string(listener->m_id) + ":sequence event:" + std::to_string(e->m_id);
    // Ids are handed out in sequence, so the instance made during the broadcast has the one after
    // the listener's.
    const std::string made = std::to_string(listener->m_id + 1);
    EXPECT_EQ(Heard(),
              (std::vector<std::string>{"method:one", me + ":one", "method:two", me + ":two",
                                        made + ":sequence event:" + std::to_string(e->m_id) + ":two"}));
    EXPECT_EQ(EventDataMapId, -1);
    // Both texts belong to one keyframe and so to one pending entry, and broadcasting leaves that
    // entry in the list; emptying it is a separate step.
    EXPECT_EQ(CSequenceManager::PendingMessages().count, 1);

    // The sprite list broadcasts as "sprite event".
    Heard().clear();
    // The 7 is the element id that listeners read from the map, and the last two arguments are the
    // head's span, 0 to 1, which includes the message at 0.5.
    CSequence::CollectMessageEvents(s, 7, 60, 1, 1, 0, 1);
    CSequenceManager::BroadcastSpriteMessages();
    // The log passes through two entries again and creates another instance, so the total is not
    // pinned. The check also guards the index below.
    ASSERT_GE(Heard().size(), 2u);
    EXPECT_EQ(Heard()[1], std::to_string(listener->m_id) + ":sprite event:7:one");
}

TEST_F(EvaluationTest, PendingEntriesOutliveTheSequenceThatMadeThemUntilTheyAreUsed) {
    StartRoom();
    CSequence* s = NewSequence(60, 1, 1, 0);
    Keyframe<CMessageEventKey*>* message = seq_test::AddMessage(s->m_messageEventKeyframes, 0.5f, {"kept"});
    // The sprite list is shared by all tests, so leftovers would spoil the count expected below.
    CSequenceManager::ClearSpriteMessages();
    CSequence::CollectMessageEvents(s, 3, 60, 1, 1, 0, 1);
    ASSERT_EQ(CSequenceManager::PendingSpriteMessages().count, 1);
    CWeakRef* watch = gc_test::Watch(message);
    // A script drops the sequence before the list is broadcast.
    ASSERT_TRUE(CSequenceManager::RemoveSequence(s));
    // The collection works on its own thread, so the result can be judged only after that thread
    // is idle and the free lists have been processed here.
    GC_Collect(4);
    GC_WaitForThreadIdle();
    GC_ProcessFreeLists();
    EXPECT_TRUE(gc_test::Alive(watch)) << "the pending list keeps its keyframe";
    Heard().clear();
    CSequenceManager::BroadcastSpriteMessages();
    CSequenceManager::ClearSpriteMessages();
    GC_Collect(4);
    GC_WaitForThreadIdle();
    GC_ProcessFreeLists();
    EXPECT_FALSE(gc_test::Alive(watch)) << "and lets it go once emptied";
}

TEST_F(EvaluationTest, PendingListsDoubleFromOne) {
    StartRoom();
    CSequence* s = NewSequence(60, 1, 1, 0);
    for (float at : {0.1f, 0.2f, 0.3f}) seq_test::AddMessage(s->m_messageEventKeyframes, at, {"m"});
    CSequenceManager::ClearSpriteMessages();
    // The span 0 to 0.25 takes the messages at 0.1 and 0.2, growing the capacity from 1 to 2. The
    // second call adds all three, and five entries need 2, 4, then 8.
    CSequence::CollectMessageEvents(s, 1, 60, 1, 1, 0, 0.25f);
    EXPECT_EQ(CSequenceManager::PendingSpriteMessages().count, 2);
    EXPECT_EQ(CSequenceManager::PendingSpriteMessages().capacity, 2);
    CSequence::CollectMessageEvents(s, 1, 60, 1, 1, 0, 0.5f);
    EXPECT_EQ(CSequenceManager::PendingSpriteMessages().count, 5);
    EXPECT_EQ(CSequenceManager::PendingSpriteMessages().capacity, 8);
    CSequenceManager::ClearSpriteMessages();
}

TEST_F(EvaluationTest, MomentsCallTheirMethodWithTheSequenceInstanceAsSelf) {
    StartRoom();
    CSequence* s = NewSequence(60, 1, 1, 0);
    auto* store = s->m_momentKeyframes;
    for (float at : {0.5f, 0.6f}) {
        auto* channels = new Keyframe<CMomentEventKey*>::ChannelMap(1);
        auto* key = new CMomentEventKey;
        // Only the moment at 0.5 gets a method. Comparing floats for equality works because both
        // sides are the same constant; the key at 0.6 stays bare to show that it is passed over.
        if (at == 0.5f) seq_test::DefineMethod(key, "event", seq_test::LogMethod<seq_test::kMoment>);
        channels->Insert(0, key);
        ASSERT_TRUE(store->AddKeyframe(false, channels, at, 0));
    }
    CLayerSequenceElement* e = Place(s);
    Update();
    ASSERT_EQ(seq_test::MethodLog().size(), 1u) << "a key without a method does nothing";
    EXPECT_EQ(seq_test::MethodLog()[0].self, Instance(e));

    // A moment whose sequence instance has gone by the time it runs is skipped.
    Instance(e)->m_headPosition = 0;
    seq_test::MethodLog().clear();
    CSequenceManager::ClearPendingForUpdate();
    CSequence::CollectMoments(Instance(e), s, 60);
    // The head is moved by hand from 0 to 1, a span holding both moments, 0.5 and 0.6, so two
    // entries wait when the instance is destroyed.
    Instance(e)->m_headPositionPrevious = 0;
    Instance(e)->m_headPosition = 1;
    CSequence::CollectMoments(Instance(e), s, 60);
    ASSERT_EQ(CSequenceManager::PendingMoments().count, 2);
    // The order matters: collect, destroy, then run. The entries now refer to an instance that is
    // gone, so RunMoments has to notice this before calling the method at 0.5.
    CSequenceManager::DestroyInstance(Instance(e));
    CSequenceManager::RunMoments();
    EXPECT_TRUE(seq_test::MethodLog().empty());
}

TEST_F(EvaluationTest, EventMethodsRunByNameAndSkipPausedAndFinishedInstances) {
    StartRoom();
    // Pairs without a sequence method give a null name, and EXPECT_STREQ accepts null only against
    // null, so the last two rows fail if a name appears.
    struct Row {
        int32_t type, subtype;
        const char* name;
    } rows[] = {{0, 0, "event_create"},
                {1, 0, "event_destroy"},
                {3, 0, "event_step"},
                {3, 1, "event_step_begin"},
                {3, 2, "event_step_end"},
                {12, 0, "event_clean_up"},
                {7, 75, "event_async_system"},
                {7, 76, "event_broadcast_message"},
                {7, 62, nullptr},
                {2, 0, nullptr}};
    for (const Row& r : rows) {
        const char* name = CSequenceManager::EventMethodName(r.type, r.subtype);
        EXPECT_STREQ(name, r.name) << r.type << "," << r.subtype;
    }
    CSequence* s = NewSequence(60, 1, 1, 0);
    seq_test::DefineMethod(s, "event_step", seq_test::LogMethod<seq_test::kStep>);
    seq_test::DefineMethod(s, "event_clean_up", seq_test::LogMethod<seq_test::kCleanUp>);
    CLayerSequenceElement* playing = Place(s);
    CLayerSequenceElement* paused = Place(s);
    CLayerSequenceElement* finished = Place(s);
    Instance(paused)->Pause();
    Instance(finished)->m_finished = true;
    CSequenceManager::PerformEvent(Run_Room, 3, 0);
    ASSERT_EQ(seq_test::MethodLog().size(), 1u);
    EXPECT_EQ(seq_test::MethodLog()[0].self, Instance(playing));
    seq_test::MethodLog().clear();
    // Clean-up reaches an instance that has finished, unlike the step event above. The sequence
    // defines no broadcast method, so the second call adds nothing to the log.
    CSequenceManager::PerformInstanceEvent(Instance(finished), 12, 0);
    CSequenceManager::PerformInstanceEvent(Instance(finished), 7, 76);
    EXPECT_EQ(seq_test::LoggedNames(), std::vector<std::string>{"clean_up"});
}

TEST_F(EvaluationTest, TheStepCallsTheSequenceMethodsJustBeforeTheInstancesEvents) {
    auto o0 = run_test::Object("o0");
    run_test::Handle(o0, kEventStep, 1, On(0, [](CInstance*) { Heard().push_back("begin"); }));
    run_test::Handle(o0, kEventStep, 0, On(1, [](CInstance*) { Heard().push_back("step"); }));
    run_test::Handle(o0, kEventStep, 2, On(2, [](CInstance*) { Heard().push_back("end"); }));
    StartRoom({o0});
    Instance_Create(0, 0, 0);
    Heard().clear();
    CSequence* s = NewSequence(60, 1, 1, 0);
    static constexpr const char* kNames[] = {"event_step_begin", "event_step", "event_step_end"};
    // The return type is spelled out because a deduced one would drop the reference, and the
    // lambda would no longer match the method's signature.
    seq_test::DefineMethod(s, kNames[0], [](CInstance*, CInstance*, RValue& r, int, RValue**) -> RValue& {
        Heard().push_back("sequence begin");
        return r;
    });
    seq_test::DefineMethod(s, kNames[1], [](CInstance*, CInstance*, RValue& r, int, RValue**) -> RValue& {
        Heard().push_back("sequence step");
        return r;
    });
    seq_test::DefineMethod(s, kNames[2], [](CInstance*, CInstance*, RValue& r, int, RValue**) -> RValue& {
        Heard().push_back("sequence end");
        return r;
    });
    CLayerSequenceElement* e = Place(s);
    // No Update call here: the step itself must advance the head, which the last expectation
    // confirms by finding it at 1.
    Run_Step();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"sequence begin", "begin", "sequence step", "step",
                                                 "sequence end", "end"}));
    EXPECT_EQ(Instance(e)->m_headPosition, 1) << "the update ran in the step";
}

}  // namespace
