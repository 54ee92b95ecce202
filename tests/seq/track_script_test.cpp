// The script view of tracks, keyframes and keyframe stores: their accessors as scripts reach them.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/variable_names.h"
#include "playback_fixture.h"
#include "seq/track_script.h"
#include "seq_test_support.h"
#include "support/script_error_catch.h"

namespace {

using seq_test::ArrayOf;
using seq_test::Get;
using seq_test::Set;
using seq_test::StructOf;
using seq_test::Text;

class TrackScriptTest : public seq_test::PlaybackTest {
protected:
    void TearDown() override {
        // Releases the values kept by the test before the base fixture takes down its own state.
        for (RValue& v : values_) RValue_Free(&v);
        PlaybackTest::TearDown();
    }
    // Holds a value until TearDown and returns a reference to the stored copy, so a test can use a
    // temporary array without freeing it itself.
    const RValue& Keep(RValue value) { return values_.emplace_back(value); }
    const RValue& Array(const std::vector<RValue>& items) { return Keep(ArrayOf(items)); }

    static std::vector<HbObjectBase*> Objects(const RValue& array) {
        std::vector<HbObjectBase*> out;
        // Anything but an array gives an empty list, so a wrong property shows as a failed
        // comparison. The elements themselves are taken to hold objects.
        if (array.Kind() != kValueArray) return out;
        for (int32_t i = 0; i < array.arr->Length(); ++i) out.push_back(array.arr->ElementAt(i)->obj);
        return out;
    }
    static std::vector<CSequenceBaseTrack*> Children(const CSequenceBaseTrack* t) {
        std::vector<CSequenceBaseTrack*> out;
        // The bound of 16 keeps a list that was accidentally linked into a ring from hanging the
        // test; it would show up as a wrong result instead.
        for (CSequenceBaseTrack* c = t->m_subTracksFirst; c && out.size() < 16; c = c->m_next)
            out.push_back(c);
        return out;
    }
    static std::string ConsoleOf(const std::function<void()>& call) {
        testing::internal::CaptureStdout();
        call();
        return testing::internal::GetCapturedStdout();
    }
    // A keyframe with one key per channel, the keys made in this order.
    static Keyframe<CRealTrackKey*>* RealKeyframe(const std::vector<int32_t>& channels,
                                                  std::vector<CRealTrackKey*>* keys = nullptr) {
        auto* keyframe = new Keyframe<CRealTrackKey*>;
        std::vector<CTrackKeyBase*> made;
        for (int32_t c : channels) {
            auto* key = new CRealTrackKey;
            // ReplaceChannelKeys gets no separate list of channels, so each key has to carry its
            // own number before it is handed over.
            key->m_channel = c;
            made.push_back(key);
            if (keys) keys->push_back(key);
        }
        keyframe->ReplaceChannelKeys(made);
        return keyframe;
    }

    // A deque, because adding at the end leaves references to earlier elements valid. With a
    // vector, the references returned by Keep could dangle after the next call.
    std::deque<RValue> values_;
};

TEST_F(TrackScriptTest, NamesSetTheSubTypeAndReadOnlyPropertiesRefuse) {
    CSequence* s = NewSequence(60);
    CSequenceBaseTrack* track = AddTrack(s, kTrackReal);
    // Setting the name also picks the subtype, without regard to case: "IMAGE_ANGLE" gives 8 and
    // "frameSize" gives 20. A name that is not known, or an empty one, gives 0.
    const struct {
        const char* name;
        int32_t subType;
    } names[] = {{"IMAGE_ANGLE", 8},       {"image_blend", 10}, {"Position", 14}, {"frameSize", 20},
                 {"paragraphspacing", 23}, {"wobble", 0},       {"", 0}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        Set(track, "name", Text(n.name));
        EXPECT_EQ(Get(track, "subType").real, n.subType);
    }
    // A real written to traits is cut to a whole number, not rounded, so 6.7 reads back as an
    // int32 of 6.
    Set(track, "traits", RValue_Real(6.7));
    const RValue traits = Get(track, "traits");
    EXPECT_EQ(traits.Kind(), kValueInt32);
    EXPECT_EQ(traits.v32, 6);
    EXPECT_EQ(Get(track, "type").real, kTrackReal);
    for (const char* property : {"type", "subType", "linked", "linkedTrack"}) {
        SCOPED_TRACE(property);
        EXPECT_EQ(ScriptErrorOf([&] { Set(track, property, RValue_Real(1)); }), "Unable to set property");
    }
    EXPECT_EQ(ScriptErrorOf([&] { Get(track, "type", 0); }),
              "trying to index a property which is not an array");

    // A value out of bounds is reported on the console and not as a script error, so the script
    // runs on and the earlier value 1 stays.
    EXPECT_EQ(ConsoleOf([&] { Set(track, "interpolation", RValue_Real(1)); }), "");
    EXPECT_EQ(ConsoleOf([&] { Set(track, "interpolation", RValue_Real(2)); }),
              "Trying to set interpolation property of track to out-of-bounds value 2.000000\n");
    EXPECT_EQ(Get(track, "interpolation").real, 1);
}

TEST_F(TrackScriptTest, VisibleAndEnabledKeepOneTagAndNoMapWhenNoneIsNeeded) {
    CSequence* s = NewSequence(60);
    for (const char* property : {"visible", "enabled"}) {
        SCOPED_TRACE(property);
        // A fresh track for each property, since the first expectation depends on the tag map not
        // having been created yet.
        CSequenceBaseTrack* track = AddTrack(s, kTrackGraphic);
        Set(track, property, RValue_Real(1));
        EXPECT_EQ(track->m_tags, nullptr) << "true on a track without tags makes no map";
        Set(track, property, RValue_Real(0));
        // Written twice on purpose: the second write must find the existing tag, or the count
        // would be 2 and a single reset to true would not undo it.
        Set(track, property, RValue_Real(0));
        ASSERT_NE(track->m_tags, nullptr);
        EXPECT_EQ(track->m_tags->Count(), 1u);
        EXPECT_EQ(Get(track, property).real, 0);
        EXPECT_FALSE(std::string(property) == "visible" ? track->IsVisible() : track->IsEnabled());
        Set(track, property, RValue_Real(1));
        // Setting true removes the tag but leaves the map in place, now empty, so afterwards a
        // non-null m_tags does not mean that the track carries tags.
        EXPECT_EQ(track->m_tags->Count(), 0u);
        EXPECT_TRUE(track->IsVisible() && track->IsEnabled());
    }
}

TEST_F(TrackScriptTest, LinksAreFoundOnceTheirTargetExistsAndKeyframesFollowTheChain) {
    CSequence* s = NewSequence(60);
    CSequenceBaseTrack* start = AddTrack(s, kTrackReal);
    CSequenceBaseTrack* middle = AddTrack(s, kTrackReal);
    // The link stores an id, not a pointer, so it can name a track that does not exist yet. Until
    // then it reads as not linked, with -1 for the track.
    start->SetTag(new TagLink(middle->m_id + 1));  // the next track made
    EXPECT_EQ(Get(start, "linked").real, 0);
    EXPECT_EQ(Get(start, "linkedTrack").real, -1);
    CSequenceBaseTrack* end = AddTrack(s, kTrackReal);
    // The link was made on the guess that ids are consecutive; without this check a wrong guess
    // would look like a link that fails to resolve.
    ASSERT_EQ(end->m_id, middle->m_id + 1);
    EXPECT_EQ(Get(start, "linked").real, 1);
    EXPECT_EQ(Get(start, "linkedTrack").obj, end);
    AddKey<CRealTrackKey>(end, 4, 1, [](CRealTrackKey* k, int) { k->m_value = 1; });

    // start -> end holds the keyframes; a link to start reads and writes end's.
    middle->SetTag(new TagLink(start->m_id));
    EXPECT_EQ(Get(middle, "linkedTrack").obj, start) << "one link only";
    // The chain is middle, start, end. linkedTrack stops after one step, while keyframes follows
    // the links to the last track and returns that store's content.
    const RValue& keyframes = Keep(Get(middle, "keyframes"));
    auto* end_store = static_cast<CKeyFrameStoreBase*>(end->GetKeyframeStore());
    EXPECT_EQ(Objects(keyframes), (std::vector<HbObjectBase*>{end_store->m_keyframes[0]}));
    EXPECT_EQ(Get(middle, "keyframes", 0).obj, end_store->m_keyframes[0]);
    EXPECT_EQ(ScriptErrorOf([&] { Get(middle, "keyframes", 1); }),
              "trying to access index 1 from an array with 1 elements");
    auto* added = new Keyframe<CRealTrackKey*>;
    // The assignment replaces the whole list, so the keyframe already there has to be passed again
    // to be kept. Both end up in end's store although middle was written.
    Set(middle, "keyframes", Array({StructOf(added), StructOf(end_store->m_keyframes[0])}));
    ASSERT_EQ(end_store->m_count, 2);
    EXPECT_EQ(end_store->m_keyframes[0], added);

    // Refusals change nothing.
    auto* graphic = new Keyframe<CGraphicTrackKey*>;
    // The second case puts a valid keyframe before the bad entry, so an assignment that stored
    // entries while still checking them would be caught by the count.
    const struct {
        const char* what;
        RValue value;
        int64_t index;
        const char* error;
    } refusals[] = {
        {"element write", RValue_Real(0), 0,
         "Can't currently set an individual element of the keyframes property"},
        {"not a keyframe", Array({StructOf(added), StructOf(end)}), kArrayNoIndex,
         "Invalid value found in keyframe array passed to keyframes property"},
        {"another key kind", Array({StructOf(graphic)}), kArrayNoIndex,
         "Invalid value found in keyframe array passed to keyframes property"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ScriptErrorOf([&] { Set(middle, "keyframes", r.value, r.index); }), r.error);
        EXPECT_EQ(end_store->m_count, 2);
    }

    CSequenceBaseTrack* group = AddTrack(s, kTrackGroup);
    // A group has no keyframe store. Reading says so with -1, but writing is an error even for an
    // empty array.
    EXPECT_EQ(Get(group, "keyframes").real, -1);
    EXPECT_EQ(ScriptErrorOf([&] { Set(group, "keyframes", Array({})); }), "Track data is corrupted");
}

TEST_F(TrackScriptTest, ClipMaskPartsTakeOnlyTracksOfTheirOwnType) {
    CSequence* s = NewSequence(60);
    auto* clip = static_cast<CSequenceClipMaskTrack*>(AddTrack(s, kTrackClipMask));
    CSequenceBaseTrack* mask = Track_Create(kTrackClipMaskMask);
    CSequenceBaseTrack* subject = Track_Create(kTrackClipMaskSubject);
    EXPECT_EQ(Get(clip, "mask").real, -1);
    Set(clip, "mask", StructOf(mask));
    // A track of the wrong part type is refused just like a plain number, and the part set before
    // must survive the refusal.
    EXPECT_EQ(ScriptErrorOf([&] { Set(clip, "mask", StructOf(subject)); }),
              "Attempting to set mask track to an invalid value");
    EXPECT_EQ(ScriptErrorOf([&] { Set(clip, "subject", RValue_Real(3)); }),
              "Attempting to set subject track to an invalid value");
    Set(clip, "subject", StructOf(subject));
    EXPECT_EQ(Get(clip, "mask").obj, mask) << "the mask is left as it was";
    EXPECT_EQ(Get(clip, "subject").obj, subject);
    int count = 0;
    TrackScript_Properties(kTrackClipMask, &count);
    EXPECT_EQ(count, 12);
}

TEST_F(TrackScriptTest, ChildTracksAreRebuiltInArrayOrderWithoutCycles) {
    CSequence* s = NewSequence(60);
    CSequenceBaseTrack* parent = AddTrack(s, kTrackGroup);
    CSequenceBaseTrack* a = AddChild(parent, kTrackReal);
    CSequenceBaseTrack* b = AddChild(a, kTrackReal);  // a grandchild
    CSequenceBaseTrack* top = AddTrack(s, kTrackGraphic);

    // top was the sequence's second track, so this also takes it out of that list. b stays under
    // a, because moving a track brings its children along.
    Set(parent, "tracks", Array({StructOf(top), StructOf(a)}));
    EXPECT_EQ(Children(parent), (std::vector<CSequenceBaseTrack*>{top, a}));
    EXPECT_EQ(top->m_parent, parent);
    EXPECT_EQ(s->m_tracksFirst, parent) << "taken out of the sequence's list";
    // parent was followed by top in the sequence's list, so the link to it has to be gone;
    // otherwise top would be reachable from two lists.
    EXPECT_EQ(parent->m_next, nullptr);
    EXPECT_EQ(Objects(Keep(Get(parent, "tracks"))), (std::vector<HbObjectBase*>{top, a}));

    // b lies under a, which lies under parent, so giving b its own ancestor would close a ring.
    // The last case starts with a valid track, to show that the check covers the full array before
    // tracks are moved.
    const struct {
        const char* what;
        CSequenceBaseTrack* target;
        RValue value;
        const char* error;
    } refusals[] = {
        {"itself", a, Array({StructOf(a)}), "Invalid array passed to tracks property"},
        {"its parent", b, Array({StructOf(parent)}), "Invalid array passed to tracks property"},
        {"one track twice", parent, Array({StructOf(top), StructOf(top)}),
         "Invalid array passed to tracks property"},
        {"not a track", parent, Array({StructOf(top), RValue_Real(1)}),
         "Entry 1 in array passed to tracks property is not a track"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ScriptErrorOf([&] { Set(r.target, "tracks", r.value); }), r.error);
        // Both levels are compared after each refusal, as a half-done move could damage the
        // target's list or the one that a track came from.
        EXPECT_EQ(Children(parent), (std::vector<CSequenceBaseTrack*>{top, a}));
        EXPECT_EQ(Children(a), (std::vector<CSequenceBaseTrack*>{b}));
    }
    EXPECT_EQ(ScriptErrorOf([&] { Set(parent, "tracks", RValue_Real(1), 0); }),
              "Can't currently set an individual element of the tracks property");

    // The grandchild moves up: its old list loses it.
    Set(parent, "tracks", Array({StructOf(b), StructOf(a), StructOf(top)}));
    EXPECT_EQ(Children(parent), (std::vector<CSequenceBaseTrack*>{b, a, top}));
    // b has one parent at a time: joining parent's list must unlink it from a, or two lists would
    // share its m_next.
    EXPECT_TRUE(Children(a).empty());
    EXPECT_EQ(b->m_parent, parent);
}

TEST_F(TrackScriptTest, KeyframeScalarsAndChannelsReadSortedButIndexInBucketOrder) {
    std::vector<CRealTrackKey*> keys;
    // The channels are given out of order, 3, 1, 2, so that a sorted read cannot pass by chance.
    Keyframe<CRealTrackKey*>* keyframe = RealKeyframe({3, 1, 2}, &keys);
    Set(keyframe, "frame", RValue_Real(2.5));
    Set(keyframe, "length", RValue_Real(4));
    Set(keyframe, "stretch", RValue_Real(1));
    EXPECT_EQ(keyframe->Frame(), 2.5f);
    EXPECT_EQ(Get(keyframe, "length").real, 4);
    EXPECT_EQ(Get(keyframe, "stretch").real, 1);
    EXPECT_EQ(Get(keyframe, "disabled").real, 0);

    // The keys as the channel map yields them, which need not be by channel number. Reading one
    // index follows this order while reading the whole array sorts, so element i of the two can be
    // different keys.
    std::vector<CTrackKeyBase*> bucket_order;
    keyframe->CollectChannelKeys(&bucket_order);
    const RValue& whole = Keep(Get(keyframe, "channels"));
    std::vector<int32_t> channels;
    for (HbObjectBase* obj : Objects(whole)) channels.push_back(static_cast<CTrackKeyBase*>(obj)->m_channel);
    EXPECT_EQ(channels, (std::vector<int32_t>{1, 2, 3}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Get(keyframe, "channels", i).obj, bucket_order[static_cast<size_t>(i)]);
    EXPECT_EQ(ScriptErrorOf([&] { Get(keyframe, "channels", 3); }),
              "trying to access index 3 from an array with 3 elements");

    // A later key of a channel replaces an earlier one.
    auto* again = new CRealTrackKey;
    again->m_channel = 1;
    // keys[1] and again both have channel 1, and the later one wins. Channel 2 is not in the array
    // and disappears, leaving again on 1 and keys[0] on 3.
    Set(keyframe, "channels", Array({StructOf(keys[1]), StructOf(keys[0]), StructOf(again)}));
    // The vector still held three keys from before; a size of 2 shows that CollectChannelKeys
    // starts it afresh instead of appending.
    keyframe->CollectChannelKeys(&bucket_order);
    ASSERT_EQ(bucket_order.size(), 2u);
    const RValue& sorted = Keep(Get(keyframe, "channels"));
    EXPECT_EQ(Objects(sorted), (std::vector<HbObjectBase*>{again, keys[0]}));

    auto* colour = new CColorTrackKey;
    const struct {
        const char* what;
        RValue value;
        int64_t index;
        const char* error;
    } refusals[] = {
        {"element write", RValue_Real(0), 1,
         "Can't currently set an individual element of the channels property"},
        {"not a key", Array({StructOf(again), StructOf(keyframe)}), kArrayNoIndex,
         "Entry 1 in array passed to channels property is not an keyframe channel"},
        {"another key kind", Array({StructOf(colour)}), kArrayNoIndex,
         "Entry 0 in array passed to channels property is not an keyframe channel"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ScriptErrorOf([&] { Set(keyframe, "channels", r.value, r.index); }), r.error);
        // Collected again after each refusal, because the first entry of the second case is a
        // valid key and must not have replaced the map's content.
        keyframe->CollectChannelKeys(&bucket_order);
        EXPECT_EQ(bucket_order.size(), 2u);
    }
}

TEST_F(TrackScriptTest, AStoresOwnKeyframesPropertyReadsAndReplacesItsKeyframes) {
    auto* store = new CKeyFrameStore<CRealTrackKey*>;
    // The property is looked up on the store itself by its name's slot, without a track in
    // between, and then read and written through the general property calls.
    RValue* property = store->FindSlot(Variable_FindOrAddSlot("keyframes"));
    ASSERT_NE(property, nullptr) << "an own property";
    auto read = [&](int64_t index) {
        // Starts as undefined, so a read that raises a script error before filling it leaves no
        // stray value behind.
        RValue out = RValue_Undefined();
        Property_Get(&out, property, store, index);
        return out;
    };
    auto write = [&](const RValue& value, int64_t index = kArrayNoIndex) {
        Property_Set(property, &value, store, index);
    };
    Keyframe<CRealTrackKey*>* first = RealKeyframe({0});
    Keyframe<CRealTrackKey*>* second = RealKeyframe({0});
    // Passed in the reverse of the order of creation, so a store that sorted or appended by age
    // would be told apart from one that keeps the array's order.
    write(Array({StructOf(second), StructOf(first)}));
    ASSERT_EQ(store->m_count, 2);
    EXPECT_EQ(store->m_keyframes[0], second) << "array order, not sorted";
    EXPECT_EQ(Objects(Keep(read(kArrayNoIndex))), (std::vector<HbObjectBase*>{second, first}));
    EXPECT_EQ(read(1).obj, first);
    EXPECT_EQ(ScriptErrorOf([&] { read(2); }), "trying to access index 2 from an array with 2 elements");
    EXPECT_EQ(ScriptErrorOf([&] { write(RValue_Real(0), 0); }),
              "Can't currently set an individual element of the keyframes property");
    // The store is an object but not a keyframe, so the check must look at the kind of object. The
    // two keyframes from before stay in place.
    EXPECT_EQ(ScriptErrorOf([&] { write(Array({StructOf(store)})); }),
              "Invalid value found in keyframe array passed to keyframes property");
    EXPECT_EQ(store->m_count, 2);
}

}  // namespace
