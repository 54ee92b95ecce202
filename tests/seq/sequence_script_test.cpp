// The script view of sequences and sequence instances: the accessors scripts reach through the
// classes' shared prototypes, over sequences in a started room.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "net/async_load.h"
#include "playback_fixture.h"
#include "run/event_dispatch.h"
#include "run/run_install.h"
#include "seq_test_support.h"
#include "support/script_error_catch.h"

namespace {

using seq_test::ArrayOf;
using seq_test::Get;
using seq_test::Set;
using seq_test::StructOf;
using seq_test::Text;

// Properties are read and written through Get and Set, as a script would, and the results are then
// checked against the native fields. RValues that hold arrays need freeing, so the fixture owns
// them until the end of the test.
class SequenceScriptTest : public seq_test::PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        Run_InstallSequenceHooks();
    }
    void TearDown() override {
        // Held values are released before the base fixture takes down the objects they refer to.
        for (RValue& v : values_) RValue_Free(&v);
        PlaybackTest::TearDown();
    }
    // An array value freed at the end of the test.
    const RValue& Array(const std::vector<RValue>& items) { return values_.emplace_back(ArrayOf(items)); }

    // The walk stops at 16 tracks, far more than a test here links, so a list wrongly joined into
    // a ring fails the comparison and does not hang.
    static std::vector<CSequenceBaseTrack*> Forward(CSequenceBaseTrack* first) {
        std::vector<CSequenceBaseTrack*> out;
        for (CSequenceBaseTrack* t = first; t && out.size() < 16; t = t->m_next) out.push_back(t);
        return out;
    }
    // Each track goes in at the front, so the result is in list order and can be compared directly
    // with what Forward gives.
    static std::vector<CSequenceBaseTrack*> Backward(CSequenceBaseTrack* last) {
        std::vector<CSequenceBaseTrack*> out;
        for (CSequenceBaseTrack* t = last; t && out.size() < 16; t = t->m_previous)
            out.insert(out.begin(), t);
        return out;
    }
    static std::vector<CSequenceBaseTrack*> Tracks(const CSequence* s) { return Forward(s->m_tracksFirst); }
    // Both directions of the list agree.
    static void ExpectLinked(CSequenceBaseTrack* first, CSequenceBaseTrack* last,
                             const std::vector<CSequenceBaseTrack*>& expected) {
        EXPECT_EQ(Forward(first), expected);
        EXPECT_EQ(Backward(last), expected);
    }
    // A value that is not an array gives an empty list. Elements are read as objects without a
    // check of their kind, so use it on arrays known to hold structs.
    static std::vector<HbObjectBase*> Objects(const RValue& array) {
        std::vector<HbObjectBase*> out;
        if (array.Kind() != kValueArray) return out;
        for (int32_t i = 0; i < array.arr->Length(); ++i) out.push_back(array.arr->ElementAt(i)->obj);
        return out;
    }
    // The call's standard output is returned in place of being printed. GoogleTest allows one
    // capture of stdout at a time, so calls must not be nested.
    static std::string ConsoleOf(const std::function<void()>& call) {
        testing::internal::CaptureStdout();
        call();
        return testing::internal::GetCapturedStdout();
    }

    std::deque<RValue> values_;  // references to its elements stay valid as it grows
};

TEST_F(SequenceScriptTest, SequenceScalarsConvertClampAndWarnWithoutStoring) {
    CSequence* s = NewSequence(60);
    Set(s, "name", Text("intro"));
    // Reading a string property hands over a value that the reader has to free.
    RValue name = Get(s, "name");
    EXPECT_STREQ(RValue_StringText(&name), "intro");
    RValue_Free(&name);
    // The last argument is an array index; leaving it out means a plain access. Index 0 already
    // counts as an indexed access and is refused on scalars.
    EXPECT_EQ(ScriptErrorOf([&] { Get(s, "name", 0); }), "trying to index a property which is not an array");
    EXPECT_EQ(ScriptErrorOf([&] { Set(s, "length", RValue_Real(5), 1); }),
              "trying to index a property which is not an array");
    EXPECT_FLOAT_EQ(s->m_length, 60) << "an indexed write changes nothing";

    struct EnumCase {
        const char* property;
        double value;
        int32_t stored;
        const char* console;
    };
    const EnumCase cases[] = {
        {"loopmode", 2, 2, ""},
        {"loopmode", 3, 2, "Trying to set loopmode property of sequence to out-of-bounds value 3.000000\n"},
        {"loopmode", -1, 2, "Trying to set loopmode property of sequence to out-of-bounds value -1.000000\n"},
        {"playbackSpeedType", 1, 1, ""},
        {"playbackSpeedType", 2, 1,
         "Trying to set playbackSpeedType property of sequence to out-of-bounds value 2.000000\n"},
    };
    // The rows run in order on one sequence, so after a refused value the property still reads
    // what an earlier row stored: loopmode stays 2 after 3 and -1. An out-of-range mode is a
    // console warning, not a script error, so the script carries on.
    for (const EnumCase& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
        EXPECT_EQ(ConsoleOf([&] { Set(s, c.property, RValue_Real(c.value)); }), c.console);
        EXPECT_EQ(Get(s, c.property).real, c.stored);
    }

    // Length and volume have a floor of 0, so -5 is stored as 0.
    Set(s, "length", RValue_Real(-5));
    Set(s, "volume", RValue_Real(-5));
    Set(s, "playbackSpeed", RValue_Real(-2));
    Set(s, "xorigin", RValue_Real(3.5));
    EXPECT_EQ(s->m_length, 0);
    EXPECT_EQ(s->m_volume, 0);
    EXPECT_EQ(s->m_playbackSpeed, -2) << "speed is stored unchecked";
    EXPECT_EQ(Get(s, "xorigin").real, 3.5);
}

// Tracks form a doubly linked list threaded through the tracks themselves, while scripts see an
// array. A write checks the whole array first and relinks afterwards, so a refused write must
// leave both directions of the list as they were.
TEST_F(SequenceScriptTest, TracksReadAsArraysAndAreReplacedWholeAfterEveryEntryIsChecked) {
    CSequence* s = NewSequence(60);
    CSequenceBaseTrack* a = AddTrack(s, kTrackGraphic);
    CSequenceBaseTrack* b = AddTrack(s, kTrackGraphic);
    CSequenceBaseTrack* c = AddTrack(s, kTrackReal);
    const std::vector<CSequenceBaseTrack*> abc{a, b, c};

    const RValue& read = values_.emplace_back(Get(s, "tracks"));
    EXPECT_EQ(Objects(read), (std::vector<HbObjectBase*>{a, b, c}));
    EXPECT_EQ(Get(s, "tracks", 1).obj, b);
    EXPECT_EQ(ScriptErrorOf([&] { Get(s, "tracks", 5); }),
              "trying to access index 5 from an array with 3 elements");
    // Index -1 is reported as out of range like any other, so it is not the marker for "no index";
    // that is kArrayNoIndex.
    EXPECT_EQ(ScriptErrorOf([&] { Get(s, "tracks", -1); }),
              "trying to access index -1 from an array with 3 elements");

    // Writing back what was just read relinks tracks that are already in this list, and must lose
    // none of them.
    Set(s, "tracks", read);
    ExpectLinked(s->m_tracksFirst, s->m_tracksLast, abc);

    struct Refusal {
        const char* what;
        RValue value;
        int64_t index;
        const char* error;
    };
    // In the second row the first entry is a valid track and the second is a number; linking while
    // checking would already have moved c. The last row matters because a track has one pair of
    // links: listed twice, it would bend the list into a loop.
    const Refusal refusals[] = {
        {"element write", RValue_Real(1), 0,
         "Can't currently set an individual element of the tracks property"},
        {"not a track", Array({StructOf(c), RValue_Real(3)}), kArrayNoIndex,
         "Entry 1 in array passed to tracks property is not a track"},
        {"a sequence among tracks", Array({StructOf(s)}), kArrayNoIndex,
         "Entry 0 in array passed to tracks property is not a track"},
        {"one track twice", Array({StructOf(c), StructOf(a), StructOf(c)}), kArrayNoIndex,
         "Invalid array passed to tracks property"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ScriptErrorOf([&] { Set(s, "tracks", r.value, r.index); }), r.error);
        ExpectLinked(s->m_tracksFirst, s->m_tracksLast, abc);
    }

    // A length with no element storage.
    RValue hollow = ArrayOf({});
    // The array claims two elements but has no storage to read them from, so the setter must look
    // at the pointer before the entries.
    hollow.arr->m_items = nullptr;
    hollow.arr->m_length = 2;
    EXPECT_EQ(ScriptErrorOf([&] { Set(s, "tracks", hollow); }), "Invalid array passed to tracks property");
    // Storage and length are put back first, so that freeing works on a consistent, empty array.
    hollow.arr->m_items = hollow.arr->m_inline;
    hollow.arr->m_length = 0;
    RValue_Free(&hollow);

    Set(s, "tracks", RValue_Real(4));  // not an array: ignored
    ExpectLinked(s->m_tracksFirst, s->m_tracksLast, abc);

    // The array names c and a but not b: the list takes the array's order, and the track left out
    // is unlinked.
    Set(s, "tracks", Array({StructOf(c), StructOf(a)}));
    ExpectLinked(s->m_tracksFirst, s->m_tracksLast, {c, a});
    EXPECT_EQ(b->m_next, nullptr);
    EXPECT_EQ(b->m_previous, nullptr) << "a dropped track keeps no links into the list";
    Set(s, "tracks", Array({}));
    EXPECT_EQ(s->m_tracksFirst, nullptr);
    EXPECT_EQ(s->m_tracksLast, nullptr);
}

// Since a track can be in one list at a time, assigning it elsewhere must first take it out of
// where it is, be that another sequence or a parent's subtracks, and mend the neighbours' links
// and the list's ends.
TEST_F(SequenceScriptTest, ATrackTakenFromAnotherListLeavesThatListWhole) {
    CSequence* from = NewSequence(60);
    CSequence* to = NewSequence(60);
    CSequenceBaseTrack* a = AddTrack(from, kTrackGraphic);
    CSequenceBaseTrack* b = AddTrack(from, kTrackGraphic);
    CSequenceBaseTrack* c = AddTrack(from, kTrackGraphic);
    CSequenceBaseTrack* own = AddTrack(to, kTrackGraphic);
    CSequenceBaseTrack* parent = AddTrack(to, kTrackReal);
    CSequenceBaseTrack* child0 = AddChild(parent, kTrackReal);
    CSequenceBaseTrack* child1 = AddChild(parent, kTrackReal);

    // Three kinds of entry are mixed: b from the middle of another sequence, own already in this
    // one, and child0 from the front of a parent's subtracks. The parent itself is not in the
    // array and so drops out of the sequence, yet it keeps child1.
    Set(to, "tracks", Array({StructOf(b), StructOf(own), StructOf(child0)}));
    ExpectLinked(to->m_tracksFirst, to->m_tracksLast, {b, own, child0});
    ExpectLinked(from->m_tracksFirst, from->m_tracksLast, {a, c});
    ExpectLinked(parent->m_subTracksFirst, parent->m_subTracksLast, {child1});
    EXPECT_EQ(child0->m_parent, parent) << "parent links are left alone";

    // The last track of a list, then the only one.
    Set(to, "tracks", Array({StructOf(c)}));
    ExpectLinked(from->m_tracksFirst, from->m_tracksLast, {a});
    Set(to, "tracks", Array({StructOf(a), StructOf(c)}));
    EXPECT_EQ(from->m_tracksFirst, nullptr);
    EXPECT_EQ(from->m_tracksLast, nullptr);
    ExpectLinked(to->m_tracksFirst, to->m_tracksLast, {a, c});
}

TEST_F(SequenceScriptTest, KeyframeListsAreWholeValuesStoredInArrayOrder) {
    CSequence* s = NewSequence(60);
    std::vector<CKeyframeBase*> keys;
    // The frames are deliberately out of order, to show that the store keeps the order of the
    // array: 5, 1, 3.
    for (float frame : {5.0f, 1.0f, 3.0f}) {
        auto* k = new Keyframe<CMomentEventKey*>;
        k->SetFrame(frame);
        keys.push_back(k);
    }
    Set(s, "momentKeyframes", Array({StructOf(keys[0]), StructOf(keys[1]), StructOf(keys[2])}));
    // The same store object is checked throughout: writes refill it and do not replace it.
    CKeyFrameStoreBase* store = s->m_momentKeyframes;
    ASSERT_EQ(store->m_count, 3);
    EXPECT_EQ(store->m_capacity, 4) << "raised to the next power of two";
    EXPECT_EQ(std::vector<CKeyframeBase*>(store->m_keyframes, store->m_keyframes + 3), keys) << "not sorted";
    const RValue& read = values_.emplace_back(Get(s, "momentKeyframes"));
    EXPECT_EQ(Objects(read), (std::vector<HbObjectBase*>{keys[0], keys[1], keys[2]}));
    EXPECT_EQ(ScriptErrorOf([&] { Get(s, "momentKeyframes", 0); }),
              "trying to index a property which is not an array");
    // A store without keyframes reads as an empty array, so scripts can ask for its length without
    // a special case.
    const RValue& none = values_.emplace_back(Get(s, "messageEventKeyframes"));
    EXPECT_EQ(none.Kind(), kValueArray);
    EXPECT_EQ(none.arr->Length(), 0);

    EXPECT_EQ(ScriptErrorOf([&] { Set(s, "momentKeyframes", RValue_Real(0), 0); }),
              "Can't currently set an individual element of the keyframes property");
    // The first key is valid and the sequence after it is not; the store must still hold its three
    // keys afterwards.
    EXPECT_EQ(ScriptErrorOf([&] {
                  Set(s, "momentKeyframes", Array({StructOf(keys[0]), StructOf(s)}));
              }),
              "Invalid value found in keyframe array passed to keyframes property");
    EXPECT_EQ(store->m_count, 3) << "a bad entry changes nothing";
    auto* graphic = new Keyframe<CGraphicTrackKey*>;
    EXPECT_EQ(ScriptErrorOf([&] {
                  Set(s, "momentKeyframes", Array({StructOf(keys[1]), StructOf(graphic)}));
              }),
              "Invalid value found in keyframe array passed to keyframes property")
        << "a keyframe of another key kind";
    EXPECT_EQ(store->m_count, 3);

    // The capacity would pass 32 bits: a length above 2^30 is refused before any element is read.
    RValue huge = ArrayOf({});
    // The next power of two above 2^30 is 2^31, one more than a signed 32-bit integer can hold.
    // The array has no elements behind its claimed length, so the refusal has to come from the
    // length alone.
    huge.arr->m_length = CKeyFrameStoreBase::kMaxKeyframes + 1;
    EXPECT_EQ(ScriptErrorOf([&] { Set(s, "momentKeyframes", huge); }),
              "Invalid value found in keyframe array passed to keyframes property");
    // The length goes back to 0 before the free, which would otherwise go through elements that do
    // not exist.
    huge.arr->m_length = 0;
    RValue_Free(&huge);
    EXPECT_EQ(store->m_count, 3);

    Set(s, "momentKeyframes", Array({StructOf(keys[2])}));
    EXPECT_EQ(store->m_count, 1);
    EXPECT_EQ(store->m_capacity, 4) << "never shrunk";
    Set(s, "momentKeyframes", Array({}));
    EXPECT_EQ(store->m_count, 0);

    // A sequence whose store is gone reads -1 and refuses writes.
    auto* messages = s->m_messageEventKeyframes;
    s->m_messageEventKeyframes = nullptr;
    EXPECT_EQ(Get(s, "messageEventKeyframes").real, -1);
    EXPECT_EQ(ScriptErrorOf([&] { Set(s, "messageEventKeyframes", Array({})); }),
              "Sequence data is corrupted");
    // The store is handed back so that the sequence is whole again when the test ends.
    s->m_messageEventKeyframes = messages;
}

// A value that names no sequence is answered with a console note and no script error; only an
// indexed write raises one. Without a sequence the property reads as the number -1, and afterwards
// as the sequence's struct.
TEST_F(SequenceScriptTest, InstanceSequenceIsWrittenByStructOrIndexWithConsoleNotes) {
    CSequence* s = NewSequence(60);
    CSequenceBaseTrack* track = AddTrack(s, kTrackGraphic);
    CSequenceInstance* instance = CSequenceManager::CreateInstance();
    RValue fresh = Get(instance, "sequence");
    EXPECT_EQ(fresh.Kind(), kValueNumber);
    EXPECT_EQ(fresh.real, -1) << "a new instance names no sequence";

    struct Case {
        const char* what;
        RValue value;
        const char* console;
        int32_t index;
    };
    const Case cases[] = {
        {"no sequence there", RValue_Real(99), "sequence property - specified sequence does not exist\n", -1},
        {"a null struct", StructOf(nullptr), "sequence property - invalid sequence specified\n", -1},
        {"a track", StructOf(track), "sequence property - specified object is not a sequence\n", -1},
        {"by index", RValue_Real(s->m_id), "setting sequence ID 0!!!\n", 0},
        {"by struct", StructOf(s), "setting sequence ID 0!!!\n", 0},
    };
    // The expected notes contain the ID 0 as text, so the sequence must really be number 0.
    ASSERT_EQ(s->m_id, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ConsoleOf([&] { Set(instance, "sequence", c.value); }), c.console);
        EXPECT_EQ(instance->m_sequenceIndex, c.index);
    }
    EXPECT_EQ(Get(instance, "sequence").obj, s);
    EXPECT_EQ(ScriptErrorOf([&] { Set(instance, "sequence", RValue_Real(0), 0); }),
              "trying to index a property which is not an array");
}

TEST_F(SequenceScriptTest, InstanceHeadSpeedAndVolumeAreClampedAndReadOnlyOnesRefuse) {
    CSequence* s = NewSequence(60);
    CSequenceInstance* instance = CSequenceManager::CreateInstance();
    // The upper limit for the head is the length of the instance's sequence, so one has to be
    // named before the clamping is tested.
    instance->m_sequenceIndex = s->m_id;

    struct HeadCase {
        double value;
        float stored;
    };
    // With a length of 60, 1000 becomes 60 and -3 becomes 0. NaN is false in every ordered
    // comparison, so a plain pair of limit checks could let it through; it must be stored as 0.
    for (const HeadCase& c : {HeadCase{1000, 60}, HeadCase{-3, 0}, HeadCase{12.5, 12.5f}, HeadCase{NAN, 0}}) {
        SCOPED_TRACE(c.value);
        // A value unlike the expected results shows that setting the head writes the previous
        // position too, and with the clamped value.
        instance->m_headPositionPrevious = 7;
        Set(instance, "headPosition", RValue_Real(c.value));
        EXPECT_EQ(instance->m_headPosition, c.stored);
        EXPECT_EQ(instance->m_headPositionPrevious, c.stored);
    }
    // Direction keeps only the sign, and 0 counts as backwards: -2 and 0 give -1, while 5 gives 1.
    for (const auto& [value, direction] : std::vector<std::pair<double, float>>{{-2, -1}, {0, -1}, {5, 1}}) {
        Set(instance, "headDirection", RValue_Real(value));
        EXPECT_EQ(Get(instance, "headDirection").real, direction) << value;
    }
    // Volume has a floor of 0, but the speed scale may be negative and is stored as given.
    Set(instance, "volume", RValue_Real(-5));
    Set(instance, "speedScale", RValue_Real(-2.5));
    EXPECT_EQ(instance->m_volume, 0);
    EXPECT_EQ(instance->m_speedScale, -2.5f);

    instance->m_finished = true;
    EXPECT_EQ(Get(instance, "paused").real, 0);
    EXPECT_EQ(Get(instance, "finished").real, 1);
    // These properties can be read, but a write raises an error even when the value would fit.
    for (const char* property :
         {"paused", "finished", "activeTracks", "elementID", "async_load", "event_data"}) {
        SCOPED_TRACE(property);
        EXPECT_EQ(ScriptErrorOf([&] { Set(instance, property, RValue_Real(1)); }), "Unable to set property");
    }
    EXPECT_TRUE(instance->m_finished);

    const RValue& tracks = values_.emplace_back(Get(instance, "activeTracks"));
    EXPECT_EQ(tracks.Kind(), kValueArray);
    EXPECT_EQ(tracks.arr->Length(), 0);
    // Both map ids are read from globals at the time of the access, not from the instance. They
    // are set back to -1 so that later tests do not see them.
    AsyncLoadMapId = 4;
    EventDataMapId = 9;
    EXPECT_EQ(Get(instance, "async_load").real, 4);
    EXPECT_EQ(Get(instance, "event_data").real, 9);
    AsyncLoadMapId = EventDataMapId = -1;
}

// The property searches the room's layers for the element playing this instance and remembers its
// id. Two elements play the same sequence here, so a search that matched the sequence and not the
// instance would return the first one.
TEST_F(SequenceScriptTest, ElementIdIsFoundOnTheRoomsLayersAndKeptWhileTheElementPlaysIt) {
    CSequence* s = NewSequence(60);
    CSequenceInstance* loose = CSequenceManager::CreateInstance();
    EXPECT_EQ(Get(loose, "elementID").real, -1) << "no room";
    StartRoom();
    CLayerSequenceElement* first = Place(s);
    CLayerSequenceElement* second = Place(s);
    CSequenceInstance* instance = Instance(second);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(Get(instance, "elementID").real, second->m_id);
    EXPECT_EQ(instance->m_elementId, second->m_id) << "cached";
    EXPECT_EQ(Get(loose, "elementID").real, -1) << "no element plays it";
    // A failed search stores nothing that could pass for an id.
    EXPECT_EQ(loose->m_elementId, -1);

    // A cached id whose element plays another instance is looked up again.
    instance->m_elementId = first->m_id;
    EXPECT_EQ(Get(instance, "elementID").real, second->m_id);
    EXPECT_EQ(ScriptErrorOf([&] { Get(instance, "elementID", 0); }),
              "trying to index a property which is not an array");
}

}  // namespace
