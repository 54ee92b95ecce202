/*
 * Exercises the sequence object model: change stamps, playback modes, track creation, tags and
 * links, the sequence table, track path hashing, and how the garbage collector frees these
 * objects. The cases work on shared global state, namely a change serial, a track id counter with
 * its id map, and tables of sequences and animation curves, so several of them depend on empty
 * tables at the start and on the order in which objects are made. Lifetime cases take a weak
 * reference first, drop what holds the object, run a collection and then ask the weak reference
 * whether the object is still alive. Cases with many inputs walk a local table of inputs and
 * expected results.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "draw/hooks.h"
#include "seq/seq_install.h"
#include "seq/sequence_track.h"
#include "seq_test_support.h"

namespace {

using seq_test::SeqTest;

// Adds nothing to the fixture but a suite name. Cases such as the slot table one expect zero slots
// on entry, so sequences and curves left by an earlier case must be gone before the next one
// starts.
class SequenceModelTest : public SeqTest {};

// Runs a collection to its end: start it, wait for the collector's thread to go idle, then process
// what it queued for freeing. Weak references are only worth checking after all three steps. An
// object released by the freeing of another one needs a second call.
void Collect() {
    GC_Collect(4);
    GC_WaitForThreadIdle();
    GC_ProcessFreeLists();
}

// An object whose refresh is counted.
class CountingObject : public CSequenceBaseClass {
public:
    // Reached through IsChangedSince, not called by the test itself, so the count tells how often
    // a query found the cache stamp out of date.
    void UpdateCache() override { ++updates; }
    int updates = 0;
};

// Taking a stamp hands out the current serial and then advances it. With a serial of 10, the new
// object is stamped 10 and the serial reads 11; Next returns 11 and leaves 12, which is the stamp
// MarkChanged gets later.
TEST_F(SequenceModelTest, StampsComeFromOneSerialAndRefreshOncePerSerial) {
    const int32_t before = SequenceChangeSerial_Get();
    EXPECT_GE(before, 1);
    CountingObject a;
    EXPECT_EQ(a.m_changeStamp, before);
    EXPECT_EQ(a.m_cacheStamp, before);
    EXPECT_EQ(SequenceChangeSerial_Get(), before + 1);
    EXPECT_EQ(SequenceChangeSerial_Next(), before + 1);
    EXPECT_EQ(SequenceChangeSerial_Get(), before + 2);

    // The cache stamp is behind the serial: one refresh, then none until a stamp is taken.
    EXPECT_FALSE(a.IsChangedSince(a.m_changeStamp));
    // The same query again on purpose: the first one refreshed and brought the cache stamp up to
    // date, so this one must leave the count at 1.
    EXPECT_FALSE(a.IsChangedSince(a.m_changeStamp));
    EXPECT_EQ(a.updates, 1);
    // The comparison is strict: an object counts as changed only for a stamp older than its own,
    // so its own stamp gives false and one less gives true.
    EXPECT_TRUE(a.IsChangedSince(a.m_changeStamp - 1));

    // Saved before MarkChanged overwrites the stamp; a reader holding this older value must then
    // see a change.
    const int32_t old_stamp = a.m_changeStamp;
    a.MarkChanged();
    EXPECT_EQ(a.m_changeStamp, before + 2);
    EXPECT_TRUE(a.IsChangedSince(old_stamp));
    EXPECT_FALSE(a.IsChangedSince(a.m_changeStamp));
    // MarkChanged moved the serial on, so the first of the two queries above refreshed again and
    // the second did not: one more update, not two.
    EXPECT_EQ(a.updates, 2);
}

TEST_F(SequenceModelTest, NewSequenceHasItsDefaultsAndEventProperties) {
    CSequence* s = CSequenceManager::NewSequence();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_kind, 8);
    EXPECT_EQ(s->m_loopMode, CSequence::kOnce);
    EXPECT_EQ(s->m_loopMode, 0);
    EXPECT_FLOAT_EQ(s->m_playbackSpeed, 30);
    EXPECT_EQ(s->m_playbackSpeedType, 0);
    EXPECT_FLOAT_EQ(s->m_length, 0);
    EXPECT_FLOAT_EQ(s->m_xOrigin, 0);
    EXPECT_FLOAT_EQ(s->m_yOrigin, 0);
    EXPECT_FLOAT_EQ(s->m_volume, 1);
    EXPECT_FALSE(s->m_fromGameData);
    EXPECT_EQ(s->m_tracksFirst, nullptr);
    EXPECT_EQ(s->m_tracksLast, nullptr);
    EXPECT_EQ(s->m_eventFunctions->Capacity(), 128u);
    EXPECT_STREQ(s->m_className, "Sequence");
    ASSERT_NE(s->m_prototype, nullptr);
    EXPECT_STREQ(s->m_prototype->m_className, "SequencePrototype");
    // Native-class prototypes stand alone and give their structs the default text method.
    EXPECT_EQ(s->m_prototype->m_prototype, nullptr);
    RValue* to_string = s->m_prototype->FindSlot(Variable_FindOrAddSlot("toString"));
    ASSERT_NE(to_string, nullptr);
    ASSERT_EQ(to_string->Kind(), kValueStruct);
    EXPECT_EQ(to_string->obj->m_kind, kObjectMethod);
    // Each event variable exists from the start and holds the number -1, meaning no handler.
    // Sequence_Prepare later swaps in a method where a function id is known.
    for (const char* name :
         {"event_create", "event_destroy", "event_clean_up", "event_step", "event_step_begin",
          "event_step_end", "event_async_system", "event_broadcast_message"}) {
        RValue* v = s->GetVarByName(name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v->Kind(), kValueNumber) << name;
        EXPECT_EQ(v->real, -1) << name;
    }
}

TEST_F(SequenceModelTest, PlaybackFollowsTheLoopModeNumbers) {
    CSequence* s = CSequenceManager::NewSequence();
    s->m_length = 60;
    // Head and direction go in and come back changed, against a length of 60. Loop mode adds or
    // subtracts the length: 60.25 becomes 0.25 and -0.5 becomes 59.5. Ping-pong mirrors at the
    // ends: 61 becomes 120 - 61 = 59 and turns round, while 121 is mirrored at both ends, giving
    // 121 - 120 = 1 with the direction as it was.
    struct Case {
        int32_t mode;
        float head, direction;
        float wantHead, wantDirection;
        bool finished, wrapped;
    } cases[] = {
        {0, 60.2f, 1, 60, 1, true, true},        // once: the end it travels to finishes
        {0, 61, -1, 60, -1, false, false},       // but not the end behind it
        {0, -0.5f, -1, 0, -1, true, true},       //
        {0, 0, 1, 0, 1, false, false},           // forwards from 0 does not
        {0, 30, 1, 30, 1, false, false},         //
        {1, 60.25f, 1, 0.25f, 1, false, true},   // loop wraps
        {1, -0.5f, -1, 59.5f, -1, false, true},  //
        {1, 60, 1, 0, 1, false, true},           // the length itself wraps to 0
        {2, 61, 1, 59, -1, false, true},         // ping-pong reflects and turns
        {2, -1, -1, 1, 1, false, true},          //
        {2, 121, 1, 1, 1, false, true},          //
        {7, 120, 1, 120, 1, false, false},       // an unknown mode leaves it
    };
    for (const Case& c : cases) {
        s->m_loopMode = c.mode;
        float head = c.head, direction = c.direction;
        // Both flags start true, so a row that expects false passes only if ApplyPlaybackMode
        // writes them even when nothing happens.
        bool finished = true, wrapped = true;
        s->ApplyPlaybackMode(head, direction, finished, wrapped);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << c.head);
        EXPECT_FLOAT_EQ(head, c.wantHead);
        EXPECT_FLOAT_EQ(direction, c.wantDirection);
        EXPECT_EQ(finished, c.finished);
        EXPECT_EQ(wrapped, c.wrapped);
    }
}

TEST_F(SequenceModelTest, TrackTypesMakeTheirClasses) {
    // The type name, script class and prototype name can't be derived from one another: type 4
    // pairs SequenceColourTrack with SequenceColourPrototype, and type 9 has its own type name but
    // the plain SequenceTrack class. hasStore says whether the track has a field for a keyframe
    // store, not whether the field is filled.
    struct Case {
        int32_t type;
        const char* name;
        const char* scriptClass;
        const char* prototype;
        bool hasStore;
    } cases[] = {
        {1, "GraphicTrack", "SequenceTrack", "SequenceTrackPrototype", true},
        {2, "AudioTrack", "SequenceTrack", "SequenceTrackPrototype", true},
        {3, "RealTrack", "SequenceRealTrack", "SequenceRealTrackPrototype", true},
        {4, "ColourTrack", "SequenceColourTrack", "SequenceColourPrototype", true},
        {5, "BoolTrack", "SequenceTrack", "SequenceTrackPrototype", true},
        {6, "StringTrack", "SequenceTrack", "SequenceTrackPrototype", true},
        {7, "SequenceTrack", "SequenceTrack", "SequenceTrackPrototype", true},
        {8, "ClipMaskTrack", "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype", false},
        {9, "ClipMask_Mask", "SequenceTrack", "SequenceTrackPrototype", false},
        {10, "ClipMask_Subject", "SequenceTrack", "SequenceTrackPrototype", false},
        {11, "GroupTrack", "SequenceTrack", "SequenceTrackPrototype", false},
        {13, "SpriteFramesTrack", "SequenceTrack", "SequenceTrackPrototype", true},
        {14, "InstanceTrack", "SequenceTrack", "SequenceTrackPrototype", true},
        {17, "TextTrack", "SequenceTrack", "SequenceTrackPrototype", true},
    };
    int32_t last_id = -1;
    std::vector<CSequenceBaseTrack*> tracks;
    for (const Case& c : cases) {
        EXPECT_STREQ(TrackType_Name(c.type), c.name);
        EXPECT_EQ(TrackType_FromName(c.name), c.type);
        CSequenceBaseTrack* t = Track_Create(c.type);
        ASSERT_NE(t, nullptr) << c.name;
        tracks.push_back(t);
        // Registers the track as a global object so that a collection during the loop can't free
        // it; the matching removal for each track is at the end of the test.
        GC_AddGlobalObject(t);
        EXPECT_EQ(t->m_type, c.type);
        EXPECT_EQ(t->m_kind, 10);
        EXPECT_STREQ(t->m_className, c.scriptClass) << c.name;
        ASSERT_NE(t->m_prototype, nullptr);
        EXPECT_STREQ(t->m_prototype->m_className, c.prototype) << c.name;
        EXPECT_EQ(t->GetKeyframeStoreField() != nullptr, c.hasStore) << c.name;
        EXPECT_GT(t->m_id, last_id) << "ids only grow";
        last_id = t->m_id;
        EXPECT_EQ(Track_Find(t->m_id), t);
    }
    // These are the gaps in the numbering and the values just outside it. Creation must refuse
    // them with null and must do so before an id is taken, which the Track_NextId check below
    // relies on.
    for (int32_t unused : {0, 12, 15, 16, 18, -1}) {
        EXPECT_EQ(Track_Create(unused), nullptr) << unused;
        EXPECT_EQ(TrackType_Name(unused), nullptr) << unused;
    }
    EXPECT_EQ(TrackType_FromName("NoTrack"), -1);
    EXPECT_EQ(Track_NextId(), last_id + 1) << "refused types take no id";
    for (CSequenceBaseTrack* t : tracks) GC_RemoveGlobalObject(t);
}

// Setting a tag of a type already present swaps it rather than adding another, so four calls leave
// three tags and the link reads 6, not 5. The track takes over the tags it is given, hence no
// delete here.
TEST_F(SequenceModelTest, TagsHoldOnePerType) {
    CSequenceGroupTrack track;
    EXPECT_EQ(track.GetTag(kTagLink), nullptr);
    track.SetTag(new TagInvisible);
    track.SetTag(new TagDisable);
    track.SetTag(new TagLink(5));
    track.SetTag(new TagLink(6));  // replaces (and deletes) the first link
    ASSERT_NE(track.m_tags, nullptr);
    EXPECT_EQ(track.m_tags->Count(), 3u);
    EXPECT_EQ(static_cast<TagLink*>(track.GetTag(kTagLink))->m_linkedId, 6);
    EXPECT_EQ(track.GetTag(kTagInvisible)->m_tagType, 1);
    EXPECT_EQ(track.GetTag(kTagDisable)->m_tagType, 2);
}

// A track's keyframes come from the last track its links lead to, or from its own store when there
// is no link or the link can't be resolved yet.
TEST_F(SequenceModelTest, LinksResolveThroughTheMapAndCacheTheirTrack) {
    auto* three = seq_test::GraphicStore(3);
    auto* five = seq_test::GraphicStore(5);
    CSequenceGraphicTrack a, b;
    a.m_keyframeStore = three;
    EXPECT_EQ(CSequenceBaseTrack::GetLinkedTrack(&a), nullptr);
    EXPECT_EQ(CSequenceBaseTrack::GetResolvedKeyframeCount(&a), 3) << "no link: its own store";

    // A link to an id not in the map: no linked track, asked again later.
    // Asking for an id takes it; the next track takes the one after, the target the third.
    const int32_t future = Track_NextId() + 2;
    a.SetTag(new TagLink(future));
    EXPECT_EQ(CSequenceBaseTrack::GetLinkedTrack(&a), nullptr);
    // An unresolved link is not an error: the track falls back to its own store, and the failed
    // lookup is not remembered, so the link works once its target exists.
    EXPECT_EQ(CSequenceBaseTrack::ResolveKeyframeStore(&a), three);
    CSequenceGraphicTrack later;
    // Must be declared after the track above it. If NextId returned 20, the link holds 22, the
    // first track takes 21 and this one takes 22.
    CSequenceGraphicTrack target;
    ASSERT_EQ(target.m_id, future);
    target.m_keyframeStore = five;
    EXPECT_EQ(CSequenceBaseTrack::GetLinkedTrack(&a), &target);
    // A successful lookup is stored in the tag, so later calls need not go through the id map.
    EXPECT_EQ(static_cast<TagLink*>(a.GetTag(kTagLink))->m_resolved, &target);

    // Chains end at the final track; its store is used.
    b.SetTag(new TagLink(a.m_id));
    // The path is b to a to target. The middle track has a store with 3 keyframes, but it is
    // passed over and the count is the target's 5.
    EXPECT_EQ(CSequenceBaseTrack::GetFinalLinkedTrack(&b), &target);
    EXPECT_EQ(CSequenceBaseTrack::GetResolvedKeyframeCount(&b), 5);
    EXPECT_EQ(CSequenceBaseTrack::GetResolvedKeyframeCount(&later), 0) << "no store";
}

// With a linked to b and b linked to a, the walk stops at the last track before it would return to
// one already seen. Starting at a it ends at b and uses 7 keyframes; starting at b it ends at a
// and uses 2.
TEST_F(SequenceModelTest, LinkCyclesEndTheChainAndAreReportedOnce) {
    auto* two = seq_test::GraphicStore(2);
    auto* seven = seq_test::GraphicStore(7);
    CSequenceGraphicTrack a, b;
    a.m_keyframeStore = two;
    b.m_keyframeStore = seven;
    a.SetTag(new TagLink(b.m_id));
    b.SetTag(new TagLink(a.m_id));
    testing::internal::CaptureStdout();
    EXPECT_EQ(CSequenceBaseTrack::GetFinalLinkedTrack(&a), &b);
    EXPECT_EQ(CSequenceBaseTrack::GetResolvedKeyframeCount(&a), 7);
    EXPECT_EQ(CSequenceBaseTrack::GetResolvedKeyframeCount(&b), 2);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line_a = "track link cycle at track " + std::to_string(a.m_id) + "\n";
    const std::string line_b = "track link cycle at track " + std::to_string(b.m_id) + "\n";
    EXPECT_NE(out.find(line_a), std::string::npos) << out;
    // Equal positions from the front and from the back mean a single occurrence, although the walk
    // from a ran twice during the capture.
    EXPECT_EQ(out.find(line_a), out.rfind(line_a)) << "once per track: " << out;
    EXPECT_NE(out.find(line_b), std::string::npos) << out;

    // A track linking to itself.
    CSequenceGraphicTrack self;
    self.SetTag(new TagLink(self.m_id));
    // The capture here only keeps the expected cycle message out of the test output; its text is
    // not checked.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CSequenceBaseTrack::GetFinalLinkedTrack(&self), &self);
    testing::internal::GetCapturedStdout();

    // A chain longer than the step limit ends there too.
    std::vector<CSequenceGraphicTrack*> chain;
    for (int i = 0; i < 80; ++i) chain.push_back(new CSequenceGraphicTrack);
    // Links each track to the next and leaves the last one without a link, so there is no cycle
    // and only the step limit can end the walk.
    for (int i = 0; i + 1 < 80; ++i) chain[i]->SetTag(new TagLink(chain[i + 1]->m_id));
    testing::internal::CaptureStdout();
    // The walk follows 64 links and then gives up, so it ends at element 64 instead of the real
    // end, element 79.
    EXPECT_EQ(CSequenceBaseTrack::GetFinalLinkedTrack(chain[0]), chain[64]);
    testing::internal::GetCapturedStdout();
    for (CSequenceGraphicTrack* t : chain) delete t;
}

// The lookup goes by a curve's index in the global curve table, not by its place in the track. The
// track holds c1, c0, c1, yet index 0 finds c0 in second place; index 2 is a valid place but no
// curve has that index, so the result is null.
TEST_F(SequenceModelTest, FindCurveByIndexGivesTheFirstMatch) {
    CSequenceRealTrack track;
    CAnimCurve* c0 = AnimCurve_Create();
    CAnimCurve* c1 = AnimCurve_Create();
    track.AddCurve(c1);
    track.AddCurve(c0);
    track.AddCurve(c1);
    EXPECT_EQ(track.m_curveCount, 3);
    EXPECT_EQ(track.m_curveCapacity, 4);
    EXPECT_EQ(CSequenceBaseTrack::FindCurveByIndex(&track, 0), c0);
    EXPECT_EQ(CSequenceBaseTrack::FindCurveByIndex(&track, 1), c1);
    EXPECT_EQ(CSequenceBaseTrack::FindCurveByIndex(&track, 2), nullptr);
}

// Gives each sequence a name buffer of its own, since m_name can't point at a string literal.
char* Name(const char* text) {
    return String_Duplicate(text);
}

TEST_F(SequenceModelTest, SequenceTableSlotsGrowByDoublingAndReuseTheLowest) {
    EXPECT_EQ(CSequenceManager::SequenceSlotCount(), 0);
    std::vector<CSequence*> s;
    // Expected table size after each insertion: a full table doubles, so the third sequence takes
    // it from 2 to 4 slots, the fourth fits, and the fifth takes it to 8.
    const int32_t slots_after[] = {1, 2, 4, 4, 8};
    for (int32_t i = 0; i < 5; ++i) {
        s.push_back(CSequenceManager::NewSequence());
        EXPECT_EQ(s.back()->m_id, i);
        EXPECT_EQ(CSequenceManager::SequenceSlotCount(), slots_after[i]);
    }
    EXPECT_EQ(CSequenceManager::SequenceLiveCount(), 5);
    s[1]->m_name = Name("walk");
    s[3]->m_name = Name("walk");
    s[4]->m_name = Name("run");

    // With five sequences in eight slots, index 5 lies inside the table but is empty and index 8
    // lies past its end. Both must give the same answer as -1, and slot 0 exists without a name.
    struct Lookup {
        int32_t index;
        bool exists;
        const char* name;
    } lookups[] = {{-1, false, nullptr}, {0, true, nullptr},  {1, true, "walk"},
                   {4, true, "run"},     {5, false, nullptr}, {8, false, nullptr}};
    for (const Lookup& l : lookups) {
        EXPECT_EQ(CSequenceManager::SequenceExists(l.index), l.exists) << l.index;
        EXPECT_EQ(CSequenceManager::GetSequence(l.index) != nullptr, l.exists) << l.index;
        if (l.name)
            EXPECT_STREQ(CSequenceManager::GetSequenceName(l.index), l.name);
        else
            EXPECT_EQ(CSequenceManager::GetSequenceName(l.index), nullptr) << l.index;
    }
    EXPECT_EQ(CSequenceManager::FindSequence("walk"), s[1]) << "the lower slot";
    EXPECT_EQ(CSequenceManager::FindSequenceIndex("run"), 4);
    EXPECT_EQ(CSequenceManager::FindSequenceIndex("Run"), -1);
    EXPECT_EQ(CSequenceManager::FindSequenceIndex(""), -1) << "unnamed never match";
    EXPECT_EQ(CSequenceManager::FindSequence(nullptr), nullptr);

    EXPECT_TRUE(CSequenceManager::HasSequence(s[0]));
    EXPECT_TRUE(CSequenceManager::RemoveSequence(s[0]));
    EXPECT_FALSE(CSequenceManager::HasSequence(s[0]));
    EXPECT_FALSE(CSequenceManager::RemoveSequence(s[0])) << "not in the table any more";
    EXPECT_EQ(CSequenceManager::GetSequence(0), nullptr);
    EXPECT_EQ(CSequenceManager::SequenceLiveCount(), 4);
    // Slots 0 and 5 to 7 are free at this point. The lowest is reused, so an id can come to mean a
    // different sequence after a removal.
    CSequence* again = CSequenceManager::NewSequence();
    EXPECT_EQ(again->m_id, 0);
    EXPECT_EQ(CSequenceManager::GetSequence(0), again);

    s[4]->m_fromGameData = true;
    EXPECT_FALSE(CSequenceManager::RemoveSequence(s[4])) << "game-data sequences stay";
    EXPECT_TRUE(CSequenceManager::HasSequence(s[4]));
}

// Being in the table is what keeps a sequence alive; the local pointers don't count. Removal
// itself does not destroy the object, the next collection does.
TEST_F(SequenceModelTest, RemovedSequencesAreCollected) {
    CSequence* kept = CSequenceManager::NewSequence();
    CSequence* dropped = CSequenceManager::NewSequence();
    CWeakRef* watch_kept = gc_test::Watch(kept);
    CWeakRef* watch_dropped = gc_test::Watch(dropped);
    CSequenceManager::RemoveSequence(dropped);
    Collect();
    EXPECT_TRUE(gc_test::Alive(watch_kept));
    EXPECT_FALSE(gc_test::Alive(watch_dropped));
}

// The pointers are made-up addresses, which works because hashing and comparing use only the
// pointer values and never follow them.
TEST_F(SequenceModelTest, TrackPathsHashAndCompareByTheirPointers) {
    auto* p1 = reinterpret_cast<HbObjectBase*>(uintptr_t{0x1000});
    auto* p2 = reinterpret_cast<HbObjectBase*>(uintptr_t{0x80000001});
    HbObjectBase* one[] = {p1};
    HbObjectBase* two[] = {p1, p2};
    HbObjectBase* other[] = {p1, p1};
    const TrackPath empty{}, a{one, 1}, b{two, 2}, b2{two, 2}, c{other, 2};
    // k = 0: s = 7: (w << 24) | (w >> 7); k = 1: s = 8: (w << 23) | (w >> 8).
    const uint32_t h1 = (0x1000u << 24) | (0x1000u >> 7);
    // Worked through in 32 bits: 0x1000 shifted left by 24 drops out and shifted right by 7 is
    // 0x20, so h1 is 0x20. For the second pointer both shifts give 0x00800000, so h2 is
    // 0x00800020. Its top bit is set, so a signed right shift would fill the upper bits and give
    // another result.
    const uint32_t h2 = h1 ^ ((0x80000001u << 23) | (0x80000001u >> 8));
    EXPECT_EQ(TrackPath_Hash(empty), 0);
    EXPECT_EQ(static_cast<uint32_t>(TrackPath_Hash(a)), h1);
    EXPECT_EQ(static_cast<uint32_t>(TrackPath_Hash(b)), h2);
    // Covers paths where one is the start of the other, in both directions, and paths of equal
    // length that differ only in the last pointer.
    struct Case {
        const TrackPath& x;
        const TrackPath& y;
        bool equal;
    } cases[] = {{empty, empty, true}, {a, b, false}, {b, a, false},
                 {b, b2, true},        {b, c, false}, {a, empty, false}};
    for (const Case& k : cases) EXPECT_EQ(TrackPath_Equals(k.x, k.y), k.equal);
}

// Only has to be a real function that the registry can find by name; no expectation here reads its
// result.
void CountedBuiltin(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue_Real(1);
}

// Each sequence maps an event index to a function id, in the order of the event names: 0 is
// event_create, 3 event_step, 4 event_step_begin, 6 event_async_system. Prepare looks up each id
// and stores a method in the variable of that name. The ids must be inserted before Prepare runs.
TEST_F(SequenceModelTest, PrepareTurnsEventIdsIntoMethodsOnEverySequence) {
    ASSERT_TRUE(Builtin_Register("seq_test_event", &CountedBuiltin, 0));
    int32_t function = -1;
    ASSERT_TRUE(Builtin_FindId("seq_test_event", &function));
    CSequence* first = CSequenceManager::NewSequence();
    CSequence* behind = CSequenceManager::NewSequence();
    CSequence* third = CSequenceManager::NewSequence();
    first->m_eventFunctions->Insert(0, function);  // event_create
    first->m_eventFunctions->Insert(6, function);  // event_async_system
    first->m_eventFunctions->Insert(3, -77);       // no such function: stays -1
    first->m_eventFunctions->Insert(9, function);  // no event of that index
    third->m_eventFunctions->Insert(4, function);  // behind an emptied slot
    // Leaves a hole at slot 1 between two live sequences, so Prepare has to skip an empty slot and
    // carry on rather than stop there.
    CSequenceManager::RemoveSequence(behind);
    EXPECT_TRUE(Sequence_Prepare());

    // A method is stored as a struct value whose object has the method kind, so both kinds are
    // checked, and the object pointer before it is followed.
    auto is_method = [](CSequence* s, const char* name) {
        const RValue* v = s->GetVarByName(name);
        return v && v->Kind() == kValueStruct && v->obj && v->obj->m_kind == kObjectMethod;
    };
    EXPECT_TRUE(is_method(first, "event_create"));
    EXPECT_TRUE(is_method(first, "event_async_system"));
    EXPECT_EQ(first->GetVarByName("event_step")->real, -1);
    EXPECT_EQ(first->GetVarByName("event_destroy")->real, -1);
    EXPECT_EQ(first->GetVarByName("event_broadcast_message")->real, -1);
    EXPECT_TRUE(is_method(third, "event_step_begin")) << "a sequence behind an empty slot is prepared";
}

// Freeing everything empties the tables at once, but the objects themselves only go with the next
// collection, once nothing in the tables holds them.
TEST_F(SequenceModelTest, FreeAllUnpinsSequencesAndCurves) {
    CSequence* s = CSequenceManager::NewSequence();
    CAnimCurve* curve = AnimCurve_Create();
    CWeakRef* watch_s = gc_test::Watch(s);
    CWeakRef* watch_curve = gc_test::Watch(curve);
    ASSERT_NE(CSequenceManager::CreateInstance(), nullptr);
    Sequence_FreeAll();
    EXPECT_EQ(CSequenceManager::SequenceSlotCount(), 0);
    EXPECT_EQ(CSequenceManager::InstanceLiveCount(), 0);
    EXPECT_EQ(AnimCurve_SlotCount(), 0);
    Collect();
    EXPECT_FALSE(gc_test::Alive(watch_s));
    EXPECT_FALSE(gc_test::Alive(watch_curve));
}

TEST_F(SequenceModelTest, AFreedTrackTakesItsCurvesOutOfTheListAndItsIdOutOfTheMap) {
    CSequence* s = CSequenceManager::NewSequence();
    CSequenceBaseTrack* track = Track_Create(kTrackReal);
    s->m_tracksFirst = s->m_tracksLast = track;
    // The track was put into the sequence by writing the fields directly, so the collector has to
    // be told of the new reference by hand.
    GC_WriteBarrier(s, track);
    CAnimCurve* own = AnimCurve_Create();
    CAnimCurve* other = AnimCurve_Create();
    track->AddCurve(own);
    // Copied now because the track can't be read after it has been collected.
    const int32_t id = track->m_id;
    CWeakRef* watch_track = gc_test::Watch(track);
    CWeakRef* watch_own = gc_test::Watch(own);

    // Reachable through the sequence: kept.
    Collect();
    ASSERT_TRUE(gc_test::Alive(watch_track));
    EXPECT_EQ(Track_Find(id), track);

    s->m_tracksFirst = s->m_tracksLast = nullptr;
    // The first collection frees the track, and that takes its curve out of the curve table. The
    // curve was still held by the table until then, so it takes the second collection below to
    // free it.
    Collect();
    EXPECT_FALSE(gc_test::Alive(watch_track));
    EXPECT_EQ(Track_Find(id), nullptr);
    EXPECT_FALSE(AnimCurve_Exists(0)) << "the track's curve left the list";
    // The other curve keeps index 1 after slot 0 empties; indices don't shift when a curve leaves.
    EXPECT_EQ(AnimCurve_GetByIndex(1), other);
    EXPECT_EQ(AnimCurve_LiveCount(), 1);
    Collect();
    EXPECT_FALSE(gc_test::Alive(watch_own)) << "and could be collected";
}

TEST_F(SequenceModelTest, ASpritesSequenceLivesUntilTheSpriteLetsItGo) {
    Seq_InstallHooks();
    // A record of zeros: no name, no keyframes, tracks or events.
    const uint8_t record[48] = {};
    const GameDataImage image(record, sizeof record);
    // Start values other than zero, so the zeros expected below show that the load wrote both
    // origins.
    float x = 5, y = 6;
    std::string error;
    CSequence* s = Sprite_LoadSequence(image, 0, &x, &y, &error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    CWeakRef* watch = gc_test::Watch(s);
    Collect();
    EXPECT_TRUE(gc_test::Alive(watch)) << "held outside script values, yet kept";
    // Ends the sprite's hold on the sequence; the object stays until the collection that follows.
    Sprite_FreeSequence(s);
    Collect();
    EXPECT_FALSE(gc_test::Alive(watch));
}

}  // namespace
