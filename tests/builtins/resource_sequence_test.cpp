// The sequence and animation-curve rows on the real sequence model: sequences, tracks, keyframes
// and curves made through the rows or built in code, keyframes read back as maps, and the
// collector freeing what a script destroyed.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "builtins/resource_functions.h"
#include "core/game_header.h"
#include "core/path_text.h"
#include "data/ds_ids.h"
#include "data/ds_map.h"
#include "run_call_support.h"
#include "seq/seq_test_support.h"
#include "seq/sequence_instance.h"
#include "seq/sequence_track.h"

namespace {

// Script calls go through the registered rows to the real sequence and curve model, and the tests
// check the answers against the C++ objects behind them. Call and Real return a result, Error
// returns the message a call raised, and StructOf wraps an object so it can be passed as an
// argument. Keyframes come back as ds map ids, which Entries and Keys turn into standard
// containers for comparison. SetUp must turn the layer model on before registering, or the
// sequence and curve rows would be absent, and TearDown destroys the maps the calls left behind.
class ResourceSequenceTest : public seq_test::SeqTest {
protected:
    void SetUp() override {
        SeqTest::SetUp();
        savedV2_ = GameDataV2;
        GameDataV2 = true;
        g_GameHeader.headerFormat = 800;
        InitResourceFunctions();
    }
    void TearDown() override {
        DS_DestroyAll();
        GameDataV2 = savedV2_;
        SeqTest::TearDown();
    }
    // Runs a collection to its end on the calling thread's side: start it, wait until the
    // collector thread is idle, then process the free lists. Checking a weak reference before the
    // last step could still find the object.
    static void Collect() {
        GC_Collect(4);
        GC_WaitForThreadIdle();
        GC_ProcessFreeLists();
    }
    static V Call(const char* name, const std::vector<V>& args = {}) { return CallOn(nullptr, name, args); }
    static double Real(const char* name, const std::vector<V>& args = {}) { return Call(name, args).Real(); }
    // Gives the text of the error the call raised, or an empty string when it raised none, so
    // comparing with "" asserts success.
    static std::string Error(const char* name, const std::vector<V>& args = {}) {
        return ErrorOfCall(nullptr, name, args);
    }
    // Builds a struct value around an existing object by filling the fields by hand; flags must be
    // set too, as the local value starts uninitialised or default.
    static V StructOf(HbObjectBase* obj) {
        RValue value;
        value.obj = obj;
        value.flags = 0;
        value.kind = kValueStruct;
        return V::Of(value);
    }
    // The map's entries by key (numbers in their value, texts quoted).
    static std::map<std::string, std::string> Entries(int id) {
        std::map<std::string, std::string> entries;
        CDS_Map* map = DsMap_Get(id);
        if (!map) return {{"<no map>", ""}};
        map->ForEach([&](const DsMapEntry& e) {
            // The quotes keep a text apart from a number that prints the same. Numbers use
            // std::to_string, which writes six decimals, so 2 becomes "2.000000".
            const std::string value = e.value.Kind() == kValueString
                                          ? "\"" + std::string(RValue_StringText(&e.value)) + "\""
                                          : std::to_string(e.value.real);
            entries[RValue_StringText(&e.key)] = value;
        });
        return entries;
    }
    static std::set<std::string> Keys(int id) {
        std::set<std::string> keys;
        for (const auto& [k, v] : Entries(id)) keys.insert(k);
        return keys;
    }

    // A track of the type with one keyframe at 2, length 3, holding `key` on channel 0.
    template <typename Track, typename Key>
    static Track* WithKeyframe(int32_t type, Key* key) {
        // Neither cast is checked at run time, so the Track and Key arguments must agree with the
        // type number passed in; a mismatch would treat the store as holding another key type.
        auto* track = static_cast<Track*>(Track_Create(type));
        auto* store = static_cast<CKeyFrameStore<Key*>*>(track->GetKeyframeStore());
        auto* channels = new typename CKeyFrameStore<Key*>::ChannelMap(1);
        channels->Insert(0, key);
        // The channel map is handed to the store and not freed here. The test fails at this point
        // if the keyframe is refused, before a reader call could blame the wrong code.
        EXPECT_TRUE(store->AddKeyframe(false, channels, 2, 3));
        return track;
    }

    bool savedV2_ = false;
};

TEST_F(ResourceSequenceTest, AccessorsStoreAndReadTheSequenceFields) {
    V seq = Call("sequence_create");
    // The kind is asserted first because the next line casts the object pointer without a check.
    ASSERT_EQ(seq.Raw().Kind(), kValueStruct);
    auto* s = static_cast<CSequence*>(seq.Raw().obj);
    // The first sequence made gets id 0, which lets the calls below reach the same object by the
    // number 0.
    EXPECT_EQ(s->m_id, 0);
    EXPECT_EQ(Call("sequence_get_name", {seq}).Text(), "") << "a new sequence has no name";
    // Negative speeds are stored as 0, and so are negative lengths below: -3 and -1 both end up as
    // 0.
    Call("sequence_fps", {seq, -3});
    EXPECT_EQ(s->m_playbackSpeed, 0);
    Call("sequence_length", {0, -1});
    EXPECT_EQ(s->m_length, 0);
    Call("sequence_length", {0, 40});
    Call("sequence_fps", {0, 24.5});
    Call("sequence_loopmode", {0, 2});
    Call("sequence_name", {0, "walk"});
    // The same sequence is read by name, by struct and by id. The name lookup works because
    // sequence_name stored "walk" just before.
    EXPECT_EQ(Real("sequence_get_length", {"walk"}), 40) << "by name";
    EXPECT_EQ(Real("sequence_get_fps", {seq}), 24.5) << "by struct";
    EXPECT_EQ(Real("sequence_get_loopmode", {0}), 2) << "by id";
    EXPECT_EQ(Call("sequence_get_name", {0}).Text(), "walk");
    EXPECT_EQ(Real("sequence_get_length", {"nope"}), -1) << "not found leaves the initial result";
    EXPECT_EQ(Real("sequence_get_fps", {7}), -1);
    // A missing argument raises an error, whereas a sequence that cannot be found, as with id 7
    // above, quietly gives -1.
    EXPECT_EQ(Error("sequence_length", {0}), "sequence_length() - wrong number of arguments");
    EXPECT_EQ(Error("sequence_get_objects", {}), "sequence_get_objects() - wrong number of arguments");
}

TEST_F(ResourceSequenceTest, CreateTakesTheFirstFreeSlotAndDestroyFreesIt) {
    std::vector<V> made;
    for (int i = 0; i < 3; ++i) made.push_back(Call("sequence_create"));
    // The slot table grows from 1 to 2 to 4, so three sequences leave one slot empty.
    EXPECT_EQ(CSequenceManager::SequenceSlotCount(), 4) << "doubling from 1";
    auto* second = static_cast<CSequence*>(made[1].Raw().obj);
    // The weak reference is taken while the object is certainly alive, so its later state shows
    // whether the collector freed it.
    CWeakRef* watch = gc_test::Watch(second);
    Call("sequence_destroy", {1});
    EXPECT_EQ(Real("sequence_exists", {1}), 0);
    EXPECT_EQ(Real("sequence_exists", {made[1]}), 0) << "a struct the table no longer holds";
    EXPECT_EQ(Real("sequence_exists", {"2"}), 1) << "a string is read as an id";
    // Slot 1, just freed, is taken again although slot 3 is also empty, so ids are reused and an
    // old number may come to name a new sequence.
    EXPECT_EQ(static_cast<CSequence*>(Call("sequence_create").Raw().obj)->m_id, 1);
    // Drops the test's own handles before collecting, so they are not what decides whether the
    // destroyed struct survives.
    made.clear();
    Collect();
    EXPECT_FALSE(gc_test::Alive(watch)) << "the destroyed sequence went to the collector";

    CSequence* loaded = CSequenceManager::GetSequence(0);
    // Setting the flag by hand makes sequence 0 count as loaded with the game, which
    // sequence_destroy refuses to remove.
    loaded->m_fromGameData = true;
    EXPECT_EQ(Error("sequence_destroy", {0}),
              "sequence_destroy() - can't delete a sequence created in the IDE");
    EXPECT_EQ(Real("sequence_exists", {0}), 1) << "and it stays";
    EXPECT_EQ(Error("sequence_destroy", {9}), "sequence_destroy() - specified sequence not valid");
    EXPECT_EQ(Error("sequence_destroy", {}), "sequence_destroy() - requires a sequence ID or object");
    EXPECT_EQ(Error("sequence_get", {9}), "sequence_get() - specified sequence not valid");
    EXPECT_EQ(Error("sequence_get", {}), "sequence_get() - requires a sequence ID");
    // The pointer comparison shows that the row returns the stored object and not a copy of it.
    EXPECT_EQ(Call("sequence_get", {0}).Raw().obj, loaded);
    EXPECT_EQ(Error("sequence_exists", {}), "sequence_exists() - requires a sequence ID or struct");
}

TEST_F(ResourceSequenceTest, CreatingCallsCheckTheirTypes) {
    struct Case {
        const char* name;
        int32_t type;
        const char* error;  // "" when the type is taken
        const char* cls;
    };
    // The three calls accept different numbers: 8 makes a clip mask track but is refused for a
    // keyframe, and 11 makes a plain track but is refused for keyframe data. Rows with an error
    // have no class name.
    const std::vector<Case> cases = {
        {"sequence_track_new", 1, "", "SequenceTrack"},
        {"sequence_track_new", 3, "", "SequenceRealTrack"},
        {"sequence_track_new", 4, "", "SequenceColourTrack"},
        {"sequence_track_new", 8, "", "SequenceClipMaskTrack"},
        {"sequence_track_new", 11, "", "SequenceTrack"},
        {"sequence_track_new", 12, "Unsupported track type", nullptr},
        {"sequence_track_new", 15, "Unsupported track type", nullptr},
        {"sequence_track_new", 0, "Unsupported track type", nullptr},
        {"sequence_keyframe_new", 1, "", "SequenceKeyframe"},
        {"sequence_keyframe_new", 16, "", "SequenceKeyframe"},
        {"sequence_keyframe_new", 8, "Unsupported keyframe type", nullptr},
        {"sequence_keyframe_new", 18, "Unsupported keyframe type", nullptr},
        {"sequence_keyframedata_new", 2, "", "SequenceAudioKeyframeData"},
        {"sequence_keyframedata_new", 17, "", "SequenceTextKeyframeData"},
        {"sequence_keyframedata_new", 15, "", "SequenceMessageEventKeyframeData"},
        {"sequence_keyframedata_new", 11, "Unsupported keyframe type", nullptr},
    };
    for (const Case& c : cases) {
        // The call is made once for its error text and, when the type is accepted, a second time
        // for its result. Refused types leave the loop at the next line, so no struct is expected
        // from them.
        EXPECT_EQ(Error(c.name, {c.type}), c.error) << c.name << " " << c.type;
        if (!c.cls) continue;
        V made = Call(c.name, {c.type});
        ASSERT_EQ(made.Raw().Kind(), kValueStruct) << c.name << " " << c.type;
        EXPECT_STREQ(made.Raw().obj->m_className, c.cls) << c.name << " " << c.type;
    }
    // The message says sequencetrack_new while the row is called sequence_track_new. The texts are
    // compared whole, so a change to either spelling shows up here.
    EXPECT_EQ(Error("sequence_track_new", {}), "sequencetrack_new() - requires a type parameter");
    EXPECT_EQ(Error("sequence_keyframe_new", {}), "sequencekeyframe_new() - requires a type parameter");
    EXPECT_EQ(Error("sequence_keyframedata_new", {}),
              "sequencekeyframedata_new() - requires a type parameter");
}

TEST_F(ResourceSequenceTest, TrackAccessorsByStructAndId) {
    CSequence* s = CSequenceManager::NewSequence();
    CSequenceBaseTrack* a = Track_Create(kTrackGraphic);
    CSequenceBaseTrack* b = Track_Create(kTrackGroup);
    CSequenceBaseTrack* sub = Track_Create(kTrackReal);
    // The list is linked by hand: a is first, b follows it and is last. The tail pointer has to
    // match the end of the chain, just as b's first and last sub-track are both sub.
    s->m_tracksFirst = a;
    a->m_next = b;
    s->m_tracksLast = b;
    b->m_subTracksFirst = b->m_subTracksLast = sub;
    for (int i = 0; i < 3; ++i) {
        CAnimCurve* curve = AnimCurve_Create();
        b->AddCurve(curve);
    }
    V tracks = Call("sequence_get_tracks", {s->m_id});
    ASSERT_EQ(tracks.Raw().Kind(), kValueArray);
    // The count is 2, not 3: sub hangs below b, and the sequence's list covers its top level
    // without descending.
    ASSERT_EQ(tracks.Raw().arr->Length(), 2);
    // The arrays hold track ids rather than structs, in list order.
    EXPECT_EQ(tracks.Raw().arr->ElementAt(0)->real, a->m_id);
    EXPECT_EQ(tracks.Raw().arr->ElementAt(1)->real, b->m_id);
    EXPECT_EQ(Real("sequence_track_get_type", {b->m_id}), kTrackGroup);
    EXPECT_EQ(Real("sequence_track_get_type", {StructOf(sub)}), kTrackReal);
    EXPECT_EQ(Call("sequence_track_get_name", {a->m_id}).Text(), "");
    V curves = Call("sequence_track_get_animcurves", {b->m_id});
    ASSERT_EQ(curves.Raw().arr->Length(), 3);
    // Checks the order as well as the content, since each position must carry the index of the
    // curve at the same position in the track.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(curves.Raw().arr->ElementAt(i)->real, b->m_curves[i]->m_index);
    V subs = Call("sequence_track_get_tracks", {b->m_id});
    ASSERT_EQ(subs.Raw().arr->Length(), 1);
    EXPECT_EQ(subs.Raw().arr->ElementAt(0)->real, sub->m_id);
    EXPECT_EQ(Real("sequence_track_get_numkeyframes", {a->m_id}), 0);
    // An unknown id and a struct of the wrong class both give -1 without an error; the missing
    // argument below is what raises one.
    EXPECT_EQ(Real("sequence_track_get_type", {123456}), -1) << "an id the track map does not hold";
    EXPECT_EQ(Real("sequence_track_get_type", {StructOf(s)}), -1) << "a struct of another kind";
    EXPECT_EQ(Error("sequence_track_get_tracks", {}),
              "sequence_track_get_tracks() - wrong number of arguments");
}

TEST_F(ResourceSequenceTest, KeyframesAsMapsWithTheKeysOfTheirType) {
    auto* graphic_key = new CGraphicTrackKey;
    graphic_key->m_spriteIndex = 5;
    auto* graphic = WithKeyframe<CSequenceGraphicTrack>(kTrackGraphic, graphic_key);
    auto* real_key = new CRealTrackKey;
    // 0.5 is exact in binary floating point, so the float stored here and the double expected
    // later print the same text.
    real_key->m_value = 0.5f;
    auto* real = WithKeyframe<CSequenceRealTrack>(kTrackReal, real_key);
    auto* text_key = new CTextTrackKey;
    // The map splits this one field into the two keys alignmentV and alignmentH. The check on the
    // text track covers the key names, not their values.
    text_key->m_alignment = 0x0102;
    auto* text = WithKeyframe<CSequenceTextTrack>(kTrackText, text_key);
    auto* string_key = new CStringTrackKey;
    auto* string_track = WithKeyframe<CSequenceStringTrack>(kTrackString, string_key);
    auto* frames = WithKeyframe<CSequenceSpriteFramesTrack>(kTrackSpriteFrames, new CSpriteFramesTrackKey);
    // Keeps a struct value for each of the five tracks in scope until the test ends; hold[1] is
    // also used to pass the real track by struct instead of by id.
    V hold[] = {StructOf(graphic), StructOf(real), StructOf(text), StructOf(string_track), StructOf(frames)};

    const int map = static_cast<int>(Real("sequence_track_get_keyframe", {graphic->m_id, 0}));
    // A valid map id is never negative here, as -1 is the answer when no map is made.
    ASSERT_GE(map, 0);
    // Formats as Entries does, so the expected and actual texts match digit for digit.
    const auto n = [](double x) { return std::to_string(x); };
    // Whole maps are compared, so an additional key fails the test just as a missing one does.
    EXPECT_EQ(
        Entries(map),
        (std::map<std::string, std::string>{
            {"key", n(2)}, {"length", n(3)}, {"stretch", n(0)}, {"disabled", n(0)}, {"sprite_index", n(5)}}));
    const int real_map = static_cast<int>(Real("sequence_track_get_keyframe", {hold[1], 0}));
    // A real keyframe without a curve still carries the curve_index key, with -1 as its value.
    EXPECT_EQ(Entries(real_map), (std::map<std::string, std::string>{{"key", n(2)},
                                                                     {"length", n(3)},
                                                                     {"stretch", n(0)},
                                                                     {"disabled", n(0)},
                                                                     {"value", n(0.5)},
                                                                     {"curve_index", n(-1)}}));
    EXPECT_EQ(Keys(static_cast<int>(Real("sequence_track_get_keyframe", {text->m_id, 0}))),
              (std::set<std::string>{"key", "length", "stretch", "disabled", "text", "wrap", "alignmentV",
                                     "alignmentH", "font_index"}));
    const int string_map = static_cast<int>(Real("sequence_track_get_keyframe", {string_track->m_id, 0}));
    // The two quotes matter: an empty text is stored as a quoted empty string, while operator[] on
    // a missing key would give a string with no quotes at all.
    EXPECT_EQ(Entries(string_map)["value"], "\"\"");
    EXPECT_EQ(Real("sequence_track_get_numkeyframes", {graphic->m_id}), 1);

    EXPECT_EQ(Real("sequence_track_get_keyframe", {frames->m_id, 0}), -1) << "sprite frames give no map";
    // The track has one keyframe, so 0 is the sole valid index; the positions on both sides of it,
    // -1 and 1, give -1.
    EXPECT_EQ(Real("sequence_track_get_keyframe", {graphic->m_id, -1}), -1);
    EXPECT_EQ(Real("sequence_track_get_keyframe", {graphic->m_id, 1}), -1);
}

TEST_F(ResourceSequenceTest, EveryKeyframeTypeHasItsOwnKeys) {
    // These four come with each type tested below, and every case adds its own keys to a copy of
    // this set.
    const std::set<std::string> base = {"key", "length", "stretch", "disabled"};
    struct Case {
        CSequenceBaseTrack* track;
        std::set<std::string> extra;
    };
    const std::vector<Case> cases = {
        {WithKeyframe<CSequenceAudioTrack>(kTrackAudio, new CAudioTrackKey),
         {"sound_index", "emitter_index", "mode"}},
        {WithKeyframe<CSequenceColorTrack>(kTrackColour, new CColorTrackKey), {"value"}},
        {WithKeyframe<CSequenceBoolTrack>(kTrackBool, new CBoolTrackKey), {"value"}},
        {WithKeyframe<CSequenceSequenceTrack>(kTrackSequence, new CSequenceTrackKey), {"sequence_index"}},
        {WithKeyframe<CSequenceInstanceTrack>(kTrackInstance, new CInstanceTrackKey), {"object_index"}},
    };
    for (const Case& c : cases) {
        std::set<std::string> keys = base;
        keys.insert(c.extra.begin(), c.extra.end());
        EXPECT_EQ(Keys(static_cast<int>(Real("sequence_track_get_keyframe", {c.track->m_id, 0}))), keys)
            << "track type " << c.track->m_type;
    }
    auto* colour = new CColorTrackKey;
    // The top bit is set, so the reading must be unsigned: 0xFF0000FF is 4278190335, and a signed
    // 32-bit reading would give -16776961 instead.
    colour->m_colour = 0xFF0000FFu;
    auto* track = WithKeyframe<CSequenceColorTrack>(kTrackColour, colour);
    EXPECT_EQ(Entries(static_cast<int>(Real("sequence_track_get_keyframe", {track->m_id, 0})))["value"],
              std::to_string(double(0xFF0000FFu)))
        << "the colour as an integer";
    // Tracks of these two types are created without a keyframe, and asking for index 0 must give
    // -1 rather than an empty map.
    for (int32_t type : {kTrackGroup, kTrackClipMask}) {
        CSequenceBaseTrack* plain = Track_Create(type);
        EXPECT_EQ(Real("sequence_track_get_keyframe", {plain->m_id, 0}), -1) << type;
    }
}

TEST_F(ResourceSequenceTest, CurvesAndChannels) {
    V curve = Call("animcurve_create");
    ASSERT_EQ(curve.Raw().Kind(), kValueStruct);
    auto* c = static_cast<CAnimCurve*>(curve.Raw().obj);
    auto* up = new CAnimCurveChannel;
    up->SetName("up");
    auto* p0 = new CCurvePoint;
    auto* p1 = new CCurvePoint;
    // With p0 left at its defaults, the channel runs from value 0 at position 0 to value 10 at
    // position 1; the evaluations further down depend on these numbers.
    p1->m_posx = 1;
    p1->m_value = 10;
    up->SetPoints({p0, p1});
    auto* other = new CAnimCurveChannel;
    other->SetName("other");
    // The order sets the channel indexes: up is 0 and other is 1.
    c->SetChannels({up, other});

    // The failures differ by kind of argument: an unknown name gives -1, but an index beyond the
    // two channels raises an error.
    EXPECT_EQ(Real("animcurve_get_channel", {curve, "nope"}), -1) << "silently";
    EXPECT_EQ(Error("animcurve_get_channel", {curve, 5}),
              "animcurve_get_channel() - specified channel index out of range");
    // A channel struct passed as the curve raises an error, while the numeric id 99 that matches
    // no curve gives a silent -1.
    EXPECT_EQ(
        Error("animcurve_get_channel", {StructOf(up), 0}),
        "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
    EXPECT_EQ(Real("animcurve_get_channel", {99, 0}), -1) << "an id that names no curve";
    V channel = Call("animcurve_get_channel", {c->m_index, "up"});
    EXPECT_EQ(channel.Raw().obj, up);
    EXPECT_EQ(Call("animcurve_get_channel", {curve, 1}).Raw().obj, other);
    EXPECT_EQ(Real("animcurve_get_channel_index", {curve, "other"}), 1);
    EXPECT_EQ(Real("animcurve_get_channel_index", {curve, "nope"}), -1);
    // Unlike animcurve_get_channel, this row raises an error for an unknown curve id; a missing
    // channel name still gives -1.
    EXPECT_EQ(Error("animcurve_get_channel_index", {99, "up"}),
              "animcurve_get_channel_index() - specified curve not valid");
    EXPECT_EQ(Error("animcurve_get_channel_index", {curve, 1}),
              "animcurve_get_channel_index() - second parameter should be a string");

    // Positions are limited to 0..1 before the lookup, so 2 reads the end value 10 and -1 the
    // start value 0. Halfway, 0.5 gives 0 + 0.5 * 10 = 5.
    EXPECT_EQ(Real("animcurve_channel_evaluate", {channel, 2}), 10) << "clamped to 1";
    EXPECT_EQ(Real("animcurve_channel_evaluate", {channel, -1}), 0) << "clamped to 0";
    EXPECT_EQ(Real("animcurve_channel_evaluate", {channel, 0.5}), 5);
    // A curve struct is not accepted where a channel is needed; the channel must first be fetched
    // with animcurve_get_channel.
    EXPECT_EQ(Error("animcurve_channel_evaluate", {curve, 0}),
              "animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
    EXPECT_EQ(Error("animcurve_channel_evaluate", {channel}),
              "animcurvechannel_evaluate() - wrong number of arguments");

    EXPECT_EQ(Call("animcurve_get", {c->m_index}).Raw().obj, c);
    EXPECT_EQ(Error("animcurve_get", {StructOf(up)}), "animcurve_get() - specified curve not valid");
    EXPECT_EQ(Error("animcurve_get", {}), "animcurve_get() - requires a curve ID");
    EXPECT_STREQ(Call("animcurve_channel_new").Raw().obj->m_className, "AnimationCurveChannel");
    EXPECT_STREQ(Call("animcurve_point_new").Raw().obj->m_className, "CurvePoint");
}

TEST_F(ResourceSequenceTest, DestroyingCurves) {
    CAnimCurve* loaded = AnimCurve_Create();
    // Marks the curve as one that came with the game, which is what makes animcurve_destroy refuse
    // it and leave it in place.
    loaded->m_builtIn = true;
    V made = Call("animcurve_create");
    auto* c = static_cast<CAnimCurve*>(made.Raw().obj);
    // Watched before the destroy, for the same reason as with sequences: the weak reference is
    // read after the collection to see whether the curve has gone.
    CWeakRef* watch = gc_test::Watch(c);
    EXPECT_EQ(Error("animcurve_destroy", {loaded->m_index}),
              "animcurve_destroy() - can't delete a curve created in the IDE");
    EXPECT_EQ(Real("animcurve_exists", {loaded->m_index}), 1);
    EXPECT_EQ(Real("animcurve_exists", {made}), 1);
    Call("animcurve_destroy", {made});
    EXPECT_EQ(Real("animcurve_exists", {made}), 0);
    // The script still holds the struct after destroying it, but the struct no longer names a
    // curve, so a second destroy raises an error instead of acting twice.
    EXPECT_EQ(Error("animcurve_destroy", {made}), "animcurve_destroy() - specified curve not valid");
    EXPECT_EQ(Error("animcurve_destroy", {}), "animcurve_destroy() - requires a curve ID or object");
    EXPECT_EQ(Error("animcurve_exists", {}), "animcurve_exists() - requires an animcurve ID or struct");
    // Overwrites the last handle the test holds on the curve, so the collection is free to take
    // it.
    made = V(0);
    Collect();
    EXPECT_FALSE(gc_test::Alive(watch)) << "a destroyed script curve is collected";
}

TEST_F(ResourceSequenceTest, SuppressedCountErrorsReturnTheInitialResult) {
    // Gives id 0 a real target. If sequence_destroy went on after its argument check failed, it
    // would remove this sequence and the last line would notice.
    Call("sequence_create");
    const bool saved = g_RuntimeErrorsSuppressed;
    // With errors suppressed, a failed check does not stop the call by raising, so each row has to
    // return by itself and leave its result at -1.
    g_RuntimeErrorsSuppressed = true;
    for (const char* name : {"sequence_destroy", "sequence_get", "animcurve_destroy", "sequence_keyframe_new",
                             "sequence_keyframedata_new", "sequence_track_new"}) {
        // Two arguments are one too many for each of these rows, although the first alone could be
        // valid.
        V result = Call(name, {0, 1});
        EXPECT_TRUE(result.IsNumber()) << name;
        EXPECT_EQ(result.Real(), -1) << name;
    }
    // Restored before the final call. The loop uses EXPECT and not ASSERT, so a failed check
    // cannot skip this line and leave errors suppressed for later tests.
    g_RuntimeErrorsSuppressed = saved;
    EXPECT_EQ(Real("sequence_exists", {0}), 1) << "the sequence was not destroyed";
}

TEST_F(ResourceSequenceTest, OverrideObjectNeedsASequenceInstance) {
    EXPECT_EQ(Error("sequence_instance_override_object", {1, 2}),
              "sequence_instance_override_object() - wrong number of arguments");
    // With the right number of arguments, the plain number 1 is still refused, as the first
    // argument must stand for a sequence instance.
    EXPECT_EQ(Error("sequence_instance_override_object", {1, 2, 3}),
              "sequence_instance_override_object() - specified sequence instance is not valid");
    CSequenceInstance* instance = CSequenceManager::CreateInstance();
    // No sequence was made in this test, so index 5 names nothing and the instance itself is valid
    // while its sequence is not.
    instance->m_sequenceIndex = 5;
    EXPECT_EQ(Error("sequence_instance_override_object", {StructOf(instance), 2, 100001}), "")
        << "a sequence that no longer exists: nothing happens";
    // The track path must be empty again after the early exit; an entry left on it would carry
    // into the next walk over tracks.
    EXPECT_EQ(TrackPath_Depth(), 0);
}

}  // namespace

TEST_F(ResourceSequenceTest, CreatedStructsExposeTheirMembers) {
    struct Members {
        HbObjectBase* obj;
        std::vector<const char*> writable, readOnly;
    };
    // Objects are made through the script rows, so the members checked are those a script would
    // find on a freshly created struct.
    auto* sequence = static_cast<HbObjectBase*>(Call("sequence_create").Raw().obj);
    auto* track = static_cast<HbObjectBase*>(Call("sequence_track_new", {3}).Raw().obj);
    auto* clip = static_cast<HbObjectBase*>(Call("sequence_track_new", {8}).Raw().obj);
    auto* keyframe = static_cast<HbObjectBase*>(Call("sequence_keyframe_new", {1}).Raw().obj);
    // The clip mask track is listed with its own mask and subject, plus type, which it has in
    // common with the other track.
    const Members all[] = {
        {sequence,
         {"name", "loopmode", "playbackSpeed", "playbackSpeedType", "length", "xorigin", "yorigin", "volume",
          "messageEventKeyframes", "momentKeyframes", "tracks"},
         {}},
        {track,
         {"name", "traits", "tracks", "visible", "enabled", "keyframes", "interpolation"},
         {"type", "subType", "linked", "linkedTrack"}},
        {clip, {"mask", "subject"}, {"type"}},
        {keyframe, {"frame", "length", "stretch", "disabled", "channels"}, {}},
    };
    for (const Members& m : all) {
        ASSERT_NE(m.obj, nullptr);
        for (const char* name : m.writable) EXPECT_NE(seq_test::Accessor(m.obj, name), nullptr) << name;
        for (const char* name : m.readOnly) {
            ASSERT_NE(seq_test::Accessor(m.obj, name), nullptr) << name;
            // Finding an accessor does not show that it refuses writes, so the read-only names are
            // also assigned 1 and must raise this exact message.
            EXPECT_EQ(ScriptErrorOf([&] { seq_test::Set(m.obj, name, RValue_Real(1)); }),
                      "Unable to set property")
                << name;
        }
    }
    for (const char* event :
         {"event_create", "event_destroy", "event_clean_up", "event_step", "event_step_begin",
          "event_step_end", "event_async_system", "event_broadcast_message"}) {
        // The event name is first turned into a variable slot number, and FindSlot then looks for
        // that slot on the sequence itself. A null result means the sequence has no such member.
        RValue* own = sequence->FindSlot(Variable_FindOrAddSlot(event));
        ASSERT_NE(own, nullptr) << event;
        // On a new sequence each event member already exists and holds -1, so a script can read it
        // before assigning anything.
        EXPECT_EQ(own->real, -1) << event;
    }
}
