// Parameter tracks: the row cache built from keys and curves, its look-up, colour packing, the
// evaluation of sub-tracks into a node's values, the speed integral and sprite-frame positions.
#include <cstring>

#include "seq/sequence_track.h"
#include "seq/track_eval_node.h"
#include "seq_test_support.h"

namespace {

// Describes one keyframe with a single key on channel 0. Real keys use value and colour keys use
// colour; with curve_index -1 and no embedded curve the key is plain. The defaults allow short
// lists such as {10, 1, false, 3}: position 10, length 1, not stretched, value 3.
struct Kf {
    float position;
    float length = 1;
    bool stretch = false;
    float value = 0;
    int32_t curve_index = -1;
    CAnimCurve* embedded = nullptr;
    uint32_t colour = 0xFFFFFFFFu;
};

// A curve of one linear channel through the points (x, y).
CAnimCurve* Curve(std::vector<std::pair<float, float>> points, bool listed = false) {
    // A listed curve is made by AnimCurve_Create and keys name it by its m_index; an unlisted one
    // is reached only through the key's embedded pointer.
    CAnimCurve* curve = listed ? AnimCurve_Create() : new CAnimCurve;
    auto* channel = new CAnimCurveChannel;
    std::vector<CCurvePoint*> made;
    for (auto [x, y] : points) {
        auto* p = new CCurvePoint;
        p->m_posx = x;
        p->m_value = y;
        made.push_back(p);
    }
    channel->SetPoints(made);
    curve->SetChannels({channel});
    return curve;
}

// The branch not taken is discarded at compile time, so each key type needs only its own member,
// m_value or m_colour.
template <typename Key>
void Fill(Key* key, const Kf& k) {
    key->m_curveIndex = k.curve_index;
    key->m_hasEmbeddedCurve = k.embedded != nullptr;
    key->m_embeddedCurve = k.embedded;
    if constexpr (std::is_same_v<Key, CRealTrackKey>)
        key->m_value = k.value;
    else
        key->m_colour = k.colour;
}

// Adds to whatever the store already holds, so a test can also extend a track it has evaluated. It
// returns void because ASSERT_TRUE needs that; a failed assertion leaves the remaining keyframes
// out, and the caller carries on.
template <typename Key>
void AddKeyframes(CSequenceBaseTrack* track, const std::vector<Kf>& frames) {
    // The cast is unchecked, so Key must be the key type that this track's store really holds.
    auto* store = static_cast<CKeyFrameStore<Key*>*>(track->GetKeyframeStore());
    for (const Kf& k : frames) {
        auto* channels = new typename Keyframe<Key*>::ChannelMap(1);
        auto* key = new Key;
        key->m_channel = 0;
        Fill(key, k);
        channels->Insert(0, key);
        ASSERT_TRUE(store->AddKeyframe(k.stretch, channels, k.position, k.length));
    }
}

// Track, Key and type must describe the same kind of track, since nothing checks the casts.
template <typename Track, typename Key>
Track* Param(int32_t type, const std::vector<Kf>& frames, int32_t interpolation, int32_t sub_type) {
    auto* track = static_cast<Track*>(Track_Create(type));
    track->m_interpolation = interpolation;
    track->m_subType = sub_type;
    AddKeyframes<Key>(track, frames);
    return track;
}

// Interpolation 1 is linear and 0 holds the left value. Sub-type 0 serves tracks that are
// evaluated directly; those put under a parent need a real sub-type.
CSequenceRealTrack* Real(const std::vector<Kf>& frames, int32_t interpolation = 1, int32_t sub_type = 0) {
    return Param<CSequenceRealTrack, CRealTrackKey>(kTrackReal, frames, interpolation, sub_type);
}

CSequenceColorTrack* Colour(const std::vector<Kf>& frames, int32_t interpolation = 1, int32_t sub_type = 0) {
    return Param<CSequenceColorTrack, CColorTrackKey>(kTrackColour, frames, interpolation, sub_type);
}

// Evaluating also builds the row cache, and some tests call this only for that effect. The start
// value -999 makes a failed evaluation stand out in the caller's comparison too.
float Value(CSequenceParameterTrack* track, float head, float length = 100, int32_t row = 0) {
    float v = -999;
    EXPECT_TRUE(track->EvaluateReal(row, &v, head, length)) << "head " << head;
    return v;
}

// Reads the cache as it stands, so the track must have been evaluated first; at() throws if the
// row doesn't exist.
std::vector<std::pair<float, float>> Points(CSequenceParameterTrack* track, int32_t row) {
    std::vector<std::pair<float, float>> out;
    for (const ParamTrackPoint& p : track->m_rows.at(static_cast<size_t>(row)).points)
        out.emplace_back(p.position, p.value);
    return out;
}

// Appends at the tail and keeps both directions of the list linked. Order matters to the tests:
// when two sub-tracks drive the same value, the later one wins.
void AddSub(CSequenceBaseTrack* parent, CSequenceBaseTrack* sub) {
    sub->m_parent = parent;
    if (!parent->m_subTracksFirst) {
        parent->m_subTracksFirst = parent->m_subTracksLast = sub;
        return;
    }
    parent->m_subTracksLast->m_next = sub;
    sub->m_previous = parent->m_subTracksLast;
    parent->m_subTracksLast = sub;
}

class ParameterTrackTest : public seq_test::SeqTest {};

TEST_F(ParameterTrackTest, RowsInterpolateLinearlyOrHoldTheLeftValue) {
    struct Case {
        int32_t interpolation;
        float first_length;
        float head;
        float expected;
    };
    // The keys are 1 at 0 and 3 at 10. Heads outside them take the nearest end's value. With
    // length 1, head 5 is halfway and gives 2. With length 4, the first value holds until 4, so
    // head 2 gives 1 and head 7, halfway from 4 to 10, gives 2. Stepped rows stay at 1 until the
    // second key is reached.
    const Case cases[] = {
        {1, 1, -5, 1}, {1, 1, 5, 2}, {1, 1, 20, 3}, {0, 1, 5, 1},    {0, 1, 10, 3},
        {1, 1, 0, 1},  {1, 4, 2, 1}, {1, 4, 7, 2},  {0, 4, 9.9f, 1},
    };
    for (const Case& c : cases) {
        CSequenceRealTrack* track = Real({{0, c.first_length, false, 1}, {10, 1, false, 3}}, c.interpolation);
        EXPECT_FLOAT_EQ(Value(track, c.head), c.expected)
            << "interpolation " << c.interpolation << " length " << c.first_length << " head " << c.head;
    }
}

TEST_F(ParameterTrackTest, HoldPointsFollowStretchAndLength) {
    struct Case {
        bool colour;
        std::vector<Kf> frames;
        std::vector<std::pair<float, float>> points;  // row 0 (alpha for colour tracks)
    };
    const uint32_t opaque = 0xFF000000u;
    // With track length 20, a stretched last keyframe holds to 21. A stretched one before another
    // holds up to it, so a real row has two points at 10 and jumps. Colour rows end other holds
    // one earlier: 9 instead of 10, and 2 instead of 3. A span of only 0.5 or 1 gets no hold
    // point, as with the keyframe at 20.5, which has just 0.5 left before 21.
    const Case cases[] = {
        {false, {{10, 1, true, 4}}, {{10, 4}, {21, 4}}},
        {false, {{0, 1, true, 4}, {10, 1, false, 5}}, {{0, 4}, {10, 4}, {10, 5}}},
        {false, {{0, 1, true, 4}, {0.5f, 1, false, 5}}, {{0, 4}, {0.5f, 5}}},
        {false, {{0, 3, false, 4}}, {{0, 4}, {3, 4}}},
        {false, {{20.5f, 3, true, 4}}, {{20.5f, 4}}},
        {true, {{10, 1, true, 0, -1, nullptr, opaque}}, {{10, 1}, {21, 1}}},
        {true,
         {{0, 1, true, 0, -1, nullptr, opaque}, {10, 1, false, 0, -1, nullptr, 0}},
         {{0, 1}, {9, 1}, {10, 0}}},
        {true, {{0, 3, false, 0, -1, nullptr, opaque}}, {{0, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        // Both branches are cast to the common base because the conditional operator needs one
        // type.
        CSequenceParameterTrack* track = c.colour ? static_cast<CSequenceParameterTrack*>(Colour(c.frames))
                                                  : static_cast<CSequenceParameterTrack*>(Real(c.frames));
        // Called to build the rows; its length of 20 is what puts the stretched ends at 21.
        Value(track, 0, 20);
        EXPECT_EQ(Points(track, 0), c.points) << (c.colour ? "colour" : "real") << " case " << (&c - cases);
    }
}

TEST_F(ParameterTrackTest, ColourKeysGiveOneComponentPerRow) {
    CSequenceColorTrack* track = Colour({{0, 1, false, 0, -1, nullptr, 0x80FF0000u}});
    // Rows run alpha, red, green, blue. In 0x80FF0000 alpha is 0x80, or 128/255, and the byte in
    // bits 16-23 is blue, so row 3 is 1.
    const float expected[] = {128.0f / 255, 0, 0, 1};
    for (int32_t row = 0; row < 4; ++row) {
        float v = -1;
        ASSERT_TRUE(track->EvaluateRow(row, &v, 0, 10));
        EXPECT_FLOAT_EQ(v, expected[row]) << row;
    }
    // The packed word has the same byte order as the key's colour; the mask leaves alpha out of
    // this comparison.
    uint32_t word = 0;
    ASSERT_TRUE(track->Evaluate(0, &word, 0, 10));
    EXPECT_EQ(word & 0x00FFFFFFu, 0x00FF0000u) << "red low byte, blue in bits 16-23";
}

TEST_F(ParameterTrackTest, CurveKeysStretchTheirSamplesOverTheKeyframe) {
    // An embedded one-channel curve read for row 1 uses channel 0.
    CSequenceRealTrack* embedded = Real({{2, 4, false, 0, -1, Curve({{0, 0}, {1, 10}})}});
    // The keyframe runs from 2 to 6, so head 4 is at 0.5 on the curve's x axis, where the value is
    // 5.
    EXPECT_FLOAT_EQ(Value(embedded, 4, 100, 1), 5);
    EXPECT_EQ(Points(embedded, 1).front(), std::make_pair(2.0f, 0.0f));
    EXPECT_EQ(Points(embedded, 1).back(), std::make_pair(6.0f, 10.0f));

    // The curve list's slot; a stretched last keyframe lasts to length + 1.
    CAnimCurve* listed = Curve({{0, 0}, {1, 1}}, true);
    CSequenceRealTrack* global = Real({{0, 1, true, 0, listed->m_index}});
    // The keyframe runs from 0 to 20 + 1 = 21, so head 21 reads the curve's end and head 10.5 its
    // middle.
    EXPECT_FLOAT_EQ(Value(global, 21, 20), 1);
    EXPECT_FLOAT_EQ(Value(global, 10.5f, 20), 0.5f);

    // A stretched keyframe before another lasts until it.
    CSequenceRealTrack* until_next = Real({{0, 1, true, 0, listed->m_index}, {8, 1, false, 7}});
    // Here the keyframe ends at 8, not 21, so head 4 is the middle.
    EXPECT_FLOAT_EQ(Value(until_next, 4, 20), 0.5f);

    // Colour curves are scaled by 1/255.
    CSequenceColorTrack* colour = Colour({{0, 10, false, 0, -1, Curve({{0, 0}, {1, 255}})}});
    float v = 0;
    // Head 5 of 10 samples the curve at 127.5, and 127.5 / 255 is 0.5.
    ASSERT_TRUE(colour->EvaluateRow(2, &v, 5, 20));
    EXPECT_NEAR(v, 0.5f, 1e-6);
}

TEST_F(ParameterTrackTest, AMissingCurveIsLoggedOncePerRebuildAndAddsNothing) {
    // Index 7 names no curve in the list, and the key has no embedded one to use instead.
    CSequenceRealTrack* track = Real({{0, 4, false, 0, 7}});
    // Capture has to start before the evaluation, because that is when the rows are built and the
    // message is printed. Comparing the whole output also shows that it is printed exactly once.
    testing::internal::CaptureStdout();
    float v = 0;
    EXPECT_FALSE(track->EvaluateReal(0, &v, 1, 10));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not find anim curve.\n");
    // The row itself exists, or at() would throw; it just holds no points, which is why the
    // evaluation returned false.
    EXPECT_TRUE(Points(track, 0).empty());
}

TEST_F(ParameterTrackTest, ColourComponentsOutsideTheRangeAreClamped) {
    // A curve from -10 to 300 (in 1/255 steps) on every row: below 0 packs as 0, not as full.
    CSequenceColorTrack* track = Colour({{0, 10, false, 0, -1, Curve({{0, -10}, {1, 300}})}});
    // The odd start value proves that the zero below was written by Evaluate and not left over.
    uint32_t word = 0x12345678u;
    ASSERT_TRUE(track->Evaluate(0, &word, 0, 20));
    EXPECT_EQ(word, 0u);
    // At the end of the keyframe every component is 300/255, above 1, so each byte packs as 255.
    ASSERT_TRUE(track->Evaluate(0, &word, 10, 20));
    EXPECT_EQ(word, 0xFFFFFFFFu);
}

TEST_F(ParameterTrackTest, DisabledOrEmptyTracksDoNotEvaluate) {
    uint32_t word = 0;
    CSequenceRealTrack* disabled = Real({{0, 1, false, 1}});
    // The track has a usable key, so the tag alone makes the evaluation fail.
    disabled->SetTag(new TagDisable);
    EXPECT_FALSE(disabled->Evaluate(0, &word, 0, 10));
    EXPECT_FALSE(Real({})->Evaluate(0, &word, 0, 10));
    EXPECT_FALSE(Colour({})->Evaluate(0, &word, 0, 10));
    // These tracks have a valid key, so each call fails only because of its argument: a null
    // output or a negative row.
    EXPECT_FALSE(Real({{0, 1, false, 1}})->Evaluate(0, nullptr, 0, 10));
    float v = 0;
    EXPECT_FALSE(Real({{0, 1, false, 1}})->EvaluateRow(0, nullptr, 0, 10));
    EXPECT_FALSE(Real({{0, 1, false, 1}})->EvaluateRow(-1, &v, 0, 10));
}

TEST_F(ParameterTrackTest, RowsAreRebuiltOnlyAfterTheStoreChanged) {
    CSequenceRealTrack* track = Real({{0, 1, false, 1}, {10, 1, false, 3}});
    EXPECT_FLOAT_EQ(Value(track, -5), 1);
    track->m_rows[0].points[0].value = 42;  // seen only while the cache is taken as current
    EXPECT_FLOAT_EQ(Value(track, -5), 42);
    // The global serial moves on but this track's own store didn't change, so the planted 42 must
    // survive.
    SequenceChangeSerial_Next();  // an unrelated change elsewhere
    EXPECT_FLOAT_EQ(Value(track, -5), 42);
    // Adding through the store marks it as changed. The new first key at -10 can show its 8 only
    // once the rows are rebuilt.
    AddKeyframes<CRealTrackKey>(track, {{-10, 1, false, 8}});
    EXPECT_FLOAT_EQ(Value(track, -20), 8);
    EXPECT_FLOAT_EQ(Value(track, 20), 3);
}

TEST_F(ParameterTrackTest, SpeedIntegralAddsTheAreaUnderTheRow) {
    struct Case {
        int32_t interpolation;
        std::vector<Kf> frames;
        float start, head, expected;
    };
    const std::vector<Kf> ramp = {{0, 1, false, 1}, {10, 1, false, 3}};
    // The ramp averages 2 over 0 to 10, giving 20; stepped, it stays at 1 and gives 10. Up to 5 it
    // averages 1.5, giving 7.5. Outside the keys the end values continue: 1 * 5 before and 3 * 5
    // after, so -5 to 15 gives 5 + 20 + 15 = 40. An empty or reversed range gives 0, and so does a
    // row of negative speeds.
    const Case cases[] = {
        {1, ramp, 0, 10, 20},
        {0, ramp, 0, 10, 10},
        {1, ramp, 0, 5, 7.5f},
        {1, ramp, -5, 0, 5},
        {1, ramp, 10, 15, 15},
        {1, ramp, 5, 5, 0},
        {1, ramp, 10, 0, 0},
        {1, ramp, -5, 15, 40},
        {1, {{0, 1, false, 2}}, 3, 7, 8},
        {1, {{0, 1, false, -1}, {10, 1, false, -3}}, 0, 10, 0},
    };
    for (const Case& c : cases) {
        CSequenceRealTrack* track = Real(c.frames, c.interpolation);
        // SpeedIntegral reads the cached row and doesn't build it, so one evaluation must come
        // first.
        Value(track, 0);
        // Starting at -1 shows that the cases expecting 0 really write their result.
        float out = -1;
        ASSERT_TRUE(SpeedIntegral(track, 0, &out, c.start, c.head)) << (&c - cases);
        EXPECT_NEAR(out, c.expected, 1e-4) << "case " << (&c - cases);
    }
    float out = 0;
    EXPECT_FALSE(SpeedIntegral(Real({}), 0, &out, 0, 1));
    EXPECT_FALSE(SpeedIntegral(Real(ramp), 0, &out, 0, 1)) << "the row is not built yet";
    EXPECT_FALSE(SpeedIntegral(Real(ramp), 0, nullptr, 0, 1));
}

TEST_F(ParameterTrackTest, SpriteFramesMoveBetweenKeyframes) {
    // Builds a track with the first count rows of the table: frame 2 over positions 0 to 4, then
    // frame 6 over 4 to 5.
    auto make = [](int count) {
        auto* track = static_cast<CSequenceSpriteFramesTrack*>(Track_Create(kTrackSpriteFrames));
        auto* store = static_cast<CKeyFrameStore<CSpriteFramesTrackKey*>*>(track->m_keyframeStore);
        const float frames[][3] = {{0, 4, 2}, {4, 1, 6}};  // position, length, frame
        for (int i = 0; i < count; ++i) {
            auto* channels = new Keyframe<CSpriteFramesTrackKey*>::ChannelMap(1);
            auto* key = new CSpriteFramesTrackKey;
            key->m_imageIndex = static_cast<int32_t>(frames[i][2]);
            channels->Insert(0, key);
            store->AddKeyframe(false, channels, frames[i][0], frames[i][1]);
        }
        return track;
    };
    struct Case {
        int keyframes;
        float head, frame;
        int32_t active, next;
    };
    // Between keyframes the frame moves towards the next one: head 2 is halfway from 2 to 6, so 4.
    // The last keyframe has no next and advances by one frame over its length: 6.5 at head 4.5,
    // and 2.5 at head 2 when the first stands alone. A keyframe's start belongs to it, so head 4
    // gives 6. Outside the keyframes the frame and both indices are -1.
    const Case cases[] = {
        {2, 0, 2, 0, 1},     {2, 2, 4, 0, 1},     {2, 4, 6, 1, -1},   {2, 4.5f, 6.5f, 1, -1},
        {1, 2, 2.5f, 0, -1}, {2, -1, -1, -1, -1}, {2, 9, -1, -1, -1},
    };
    for (const Case& c : cases) {
        CSequenceSpriteFramesTrack* track = make(c.keyframes);
        EXPECT_FLOAT_EQ(track->GetFrameAt(c.head), c.frame) << c.keyframes << " at " << c.head;
        // Starting at -2 tells an index that was never written from the answer -1.
        int32_t active = -2, next = -2;
        CSequenceSpriteFramesTrack::FindKeyframeAt(static_cast<CKeyFrameStoreBase*>(track->m_keyframeStore),
                                                   c.head, &active, &next);
        EXPECT_EQ(active, c.active) << c.head;
        EXPECT_EQ(next, c.next) << c.head;
    }
}

// Fixture for evaluating sub-tracks into a node. Tests hang tracks under parent_ with AddSub, call
// Run for a head position and read the results from node_. The node keeps its state between runs,
// so tests with several cases call Fresh for each one.
class SubTrackTest : public seq_test::SeqTest {
protected:
    CSequenceBaseTrack* parent_ = nullptr;
    TrackEvalNode* node_ = nullptr;
    void SetUp() override {
        SeqTest::SetUp();
        Fresh();
    }
    // A new graphic track without sub-tracks and a new node.
    void Fresh() {
        parent_ = Track_Create(kTrackGraphic);
        node_ = new TrackEvalNode;
    }
    // The default mask -1 has every bit set, so values marked as evaluated once stay held unless a
    // test clears their bit.
    void Run(float head, int32_t mask = -1, float length = 100) {
        EvaluateSubTracks(parent_, node_, mask, head, length);
    }
};

TEST_F(SubTrackTest, ANewNodeHoldsTheConstructionValues) {
    TrackEvalNode node;
    EXPECT_EQ(node.m_kind, kObjectTrackEvalNode);
    EXPECT_EQ(node.m_lastHead, -1);
    // Scale, gain, pitch and image speed start at 1, the neutral factor, so a node without
    // sub-tracks changes nothing through them.
    EXPECT_EQ(node.m_scaleX, 1);
    EXPECT_EQ(node.m_scaleY, 1);
    EXPECT_EQ(node.m_gain, 1);
    EXPECT_EQ(node.m_pitch, 1);
    EXPECT_EQ(node.m_imageSpeed, 1);
    EXPECT_EQ(node.m_imageOffset, 0);
    // Multiplying by 1 and adding 0 leaves a colour as it is.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(node.m_colourMultiply[i], 1);
        EXPECT_EQ(node.m_colourAdd[i], 0);
    }
}

TEST_F(SubTrackTest, EachSubTypeDrivesItsValue) {
    struct Case {
        int32_t sub_type;
        float TrackEvalNode::*first;
        float TrackEvalNode::*second;
    };
    // The sub-type number is also the bit raised in m_callMask. A null second member marks a
    // sub-type that fills one value and ignores channel 1.
    const Case cases[] = {
        {5, &TrackEvalNode::m_gain, nullptr},
        {6, &TrackEvalNode::m_pitch, nullptr},
        {7, &TrackEvalNode::m_falloff, nullptr},
        {8, &TrackEvalNode::m_rotation, nullptr},
        {14, &TrackEvalNode::m_posX, &TrackEvalNode::m_posY},
        {15, &TrackEvalNode::m_scaleX, &TrackEvalNode::m_scaleY},
        {16, &TrackEvalNode::m_xOrigin, &TrackEvalNode::m_yOrigin},
        {17, &TrackEvalNode::m_imageSpeed, nullptr},
        {18, &TrackEvalNode::m_imageIndex, nullptr},
        {20, &TrackEvalNode::m_frameSizeX, &TrackEvalNode::m_frameSizeY},
        {21, &TrackEvalNode::m_characterSpacing, nullptr},
        {22, &TrackEvalNode::m_lineSpacing, nullptr},
        {23, &TrackEvalNode::m_paragraphSpacing, nullptr},
    };
    for (const Case& c : cases) {
        Fresh();
        // Channel 0 gives 5 and channel 1 gives 9.
        CSequenceRealTrack* sub = Real({{0, 1, false, 5}}, 1, c.sub_type);
        auto* store = static_cast<CKeyFrameStore<CRealTrackKey*>*>(sub->m_keyframeStore);
        auto* second = new CRealTrackKey;
        second->m_channel = 1;
        second->m_value = 9;
        store->At(0)->SetChannel(1, second);
        // SetChannel works on the keyframe and not through the store, so the store has to be told;
        // cached rows are rebuilt only after it reports a change.
        store->MarkChanged();
        AddSub(parent_, sub);
        Run(0);
        EXPECT_EQ(node_->*c.first, 5) << c.sub_type;
        if (c.second) {
            EXPECT_EQ(node_->*c.second, 9) << c.sub_type;
        }
        // Equality shows that the sub-type raises its own bit and no other.
        EXPECT_EQ(node_->m_callMask, 1 << c.sub_type);
        // Only image speed (17) and image index (18) raise a node flag. An origin from a track
        // raises none, unlike an origin written by script.
        EXPECT_EQ(node_->m_flags, c.sub_type == 17 ? 4 : c.sub_type == 18 ? 8 : 0) << c.sub_type;
    }
}

// The two rows of a position track are looked up together when their points stand at the same
// positions; a curve on one channel moves its points, and each row must still give its own value.
TEST_F(SubTrackTest, BothRowsGiveTheirOwnValuesWhetherOrNotTheirPointsAlign) {
    struct Case {
        const char* name;
        int32_t interpolation;
        bool curve_on_second;
    };
    const Case cases[] = {
        {"aligned, linear", 1, false},
        {"aligned, stepped", 0, false},
        {"second curved, linear", 1, true},
        {"second curved, stepped", 0, true},
    };
    // The keyframes cover 0 to 10 and 20 to 30. The heads fall before the first, on their starts
    // and on the first one's end, inside both holds, in the gap at 14 and past the last.
    const float heads[] = {-1, 0, 3, 9.5f, 10, 14, 20, 22.5f, 29, 31, 45};
    for (const Case& c : cases) {
        Fresh();
        CSequenceRealTrack* sub =
            Real({{0, 10, false, 2}, {20, 10, false, 6}}, c.interpolation, kSubTypePosition);
        auto* store = static_cast<CKeyFrameStore<CRealTrackKey*>*>(sub->m_keyframeStore);
        for (int32_t i = 0; i < 2; ++i) {
            auto* second = new CRealTrackKey;
            second->m_channel = 1;
            second->m_value = i ? 11.0f : 3.0f;
            // Only the first keyframe's second channel gets the curve. Its inner points, such as x
            // 0.3 at position 3, give row 1 points that row 0 lacks, so the two rows no longer
            // align.
            if (c.curve_on_second && i == 0) {
                second->m_hasEmbeddedCurve = true;
                second->m_embeddedCurve = Curve({{0, 0}, {0.3f, 4}, {0.7f, 1}, {1, 8}});
            }
            store->At(i)->SetChannel(1, second);
        }
        store->MarkChanged();
        AddSub(parent_, sub);
        for (float head : heads) {
            Run(head);
            // Value looks up one row by itself, which makes it the reference. The comparison is
            // exact, so a shared look-up has to give the same float as the separate one.
            EXPECT_EQ(node_->m_posX, Value(sub, head, 100, 0)) << c.name << ", head " << head;
            EXPECT_EQ(node_->m_posY, Value(sub, head, 100, 1)) << c.name << ", head " << head;
        }
    }
}

TEST_F(SubTrackTest, ColoursUnpackAndRealOnlySubTypesSkipColourTracks) {
    // Node colours are stored red first: the byte in bits 16-23 lands in element 2 and alpha in
    // element 3.
    AddSub(parent_, Colour({{0, 1, false, 0, -1, nullptr, 0x80FF0000u}}, 1, kSubTypeColourAdd));
    AddSub(parent_, Colour({{0, 1, false, 0, -1, nullptr, 0xFF0000FFu}}, 1, kSubTypeColourMultiply));
    // This track would evaluate, but gain accepts only real tracks, so neither the value nor its
    // mask bit changes.
    AddSub(parent_, Colour({{0, 1, false, 0, -1, nullptr, 0xFF0000FFu}}, 1, kSubTypeGain));
    Run(0);
    EXPECT_FLOAT_EQ(node_->m_colourAdd[0], 0);
    EXPECT_FLOAT_EQ(node_->m_colourAdd[2], 1);
    EXPECT_FLOAT_EQ(node_->m_colourAdd[3], 128.0f / 255);
    EXPECT_FLOAT_EQ(node_->m_colourMultiply[0], 1);
    EXPECT_FLOAT_EQ(node_->m_colourMultiply[1], 0);
    EXPECT_EQ(node_->m_gain, 1) << "gain takes real tracks only";
    EXPECT_EQ(node_->m_callMask, (1 << kSubTypeColourAdd) | (1 << kSubTypeColourMultiply));
}

TEST_F(SubTrackTest, FailedEvaluationsKeepValuesButColoursFallBack) {
    // Each start value differs from both the construction value and the fallback, so a kept value
    // can be told from a reset one.
    node_->m_posX = 7;
    node_->m_xOrigin = 3;
    node_->m_colourAdd[0] = 0.5f;
    node_->m_colourMultiply[0] = 0.5f;
    AddSub(parent_, Real({}, 1, kSubTypePosition));
    AddSub(parent_, Colour({}, 1, kSubTypeColourAdd));
    AddSub(parent_, Colour({}, 1, kSubTypeColourMultiply));
    Run(0);
    EXPECT_EQ(node_->m_posX, 7) << "kept";
    EXPECT_EQ(node_->m_xOrigin, 0) << "origin is cleared at every evaluation";
    EXPECT_EQ(node_->m_colourAdd[0], 0) << "transparent black";
    EXPECT_EQ(node_->m_colourMultiply[0], 1) << "opaque white";
}

TEST_F(SubTrackTest, DisabledBoolAndStringSubTracksAreNotEvaluated) {
    // The key holds 5, so an evaluation in spite of the tag would show up in m_rotation.
    CSequenceRealTrack* disabled = Real({{0, 1, false, 5}}, 1, kSubTypeRotation);
    disabled->SetTag(new TagDisable);
    AddSub(parent_, disabled);
    // It claims the rotation sub-type, so evaluating it would raise that bit in the mask.
    CSequenceBaseTrack* flag = Track_Create(kTrackBool);
    flag->m_subType = kSubTypeRotation;
    AddSub(parent_, flag);
    AddSub(parent_, Track_Create(kTrackString));
    Run(0);
    EXPECT_EQ(node_->m_rotation, 0);
    EXPECT_EQ(node_->m_callMask, 0);
}

TEST_F(SubTrackTest, OnceOnlyValuesAreHeldWhileTheMaskKeepsTheirBit) {
    // The row is 1 + head up to 10, which makes it plain at which head a held value was taken.
    CSequenceRealTrack* once = Real({{0, 1, false, 1}, {10, 1, false, 11}}, 1, kSubTypePosition);
    once->m_evaluateOnce = true;
    AddSub(parent_, once);
    Run(0);
    EXPECT_FLOAT_EQ(node_->m_posX, 1);
    Run(5);
    EXPECT_FLOAT_EQ(node_->m_posX, 1) << "held";
    EXPECT_NE(node_->m_persistentMask & (1 << kSubTypePosition), 0);
    // Clearing the position bit in the mask drops the hold, so the value is taken again at head 5:
    // 1 + 5 = 6.
    Run(5, ~(1 << kSubTypePosition));
    EXPECT_FLOAT_EQ(node_->m_posX, 6) << "the mask let the bit go";

    // An ordinary position sub-track after it clears the bit: both run, the later one wins.
    Fresh();
    once = Real({{0, 1, false, 1}, {10, 1, false, 11}}, 1, kSubTypePosition);
    once->m_evaluateOnce = true;
    AddSub(parent_, once);
    // Added second, so it runs second. It overwrites the once-only value and clears the persistent
    // bit, which lets the first track run again in the next pass. At head 5 this row gives 150.
    AddSub(parent_, Real({{0, 1, false, 100}, {10, 1, false, 200}}, 1, kSubTypePosition));
    Run(0);
    EXPECT_FLOAT_EQ(node_->m_posX, 100);
    Run(5);
    EXPECT_FLOAT_EQ(node_->m_posX, 150);
    EXPECT_EQ(node_->m_persistentMask & (1 << kSubTypePosition), 0);
}

TEST_F(SubTrackTest, ImageSpeedGivesTheOffsetFromTheActiveKeyframe) {
    // The offset is counted from the start of the parent's active keyframe, so the parent needs
    // one of its own; here it covers 0 to 20.
    auto* store = static_cast<CKeyFrameStore<CGraphicTrackKey*>*>(parent_->GetKeyframeStore());
    auto* channels = new Keyframe<CGraphicTrackKey*>::ChannelMap(1);
    channels->Insert(0, new CGraphicTrackKey);
    ASSERT_TRUE(store->AddKeyframe(false, channels, 0, 20));
    AddSub(parent_, Real({{0, 1, false, 1}, {10, 1, false, 3}}, 1, kSubTypeImageSpeed));
    // Speed at head 10 is 3, while the offset is the area under the speed row from 0 to 10: an
    // average of 2 times 10, or 20.
    Run(10, -1, 20);
    EXPECT_FLOAT_EQ(node_->m_imageSpeed, 3);
    EXPECT_FLOAT_EQ(node_->m_imageOffset, 20);
    // Past its last key the speed stays at 3, so ten more positions add 30 to the 20.
    Run(20, -1, 20);
    EXPECT_FLOAT_EQ(node_->m_imageOffset, 50) << "the last keyframe still counts at the end";
    Run(25, -1, 20);
    EXPECT_EQ(node_->m_imageOffset, -1) << "no keyframe is active";

    // Tracks other than graphic and instance tracks get no offset.
    CSequenceBaseTrack* audio = Track_Create(kTrackAudio);
    AddSub(audio, Real({{0, 1, false, 1}}, 1, kSubTypeImageSpeed));
    // The node still holds -1 from the run before. The speed is 1 at head 1, so counting an offset
    // here would have changed it.
    EvaluateSubTracks(audio, node_, -1, 1, 20);
    EXPECT_EQ(node_->m_imageOffset, -1);
    EXPECT_EQ(node_->m_flags, TrackEvalNode::kImageSpeedSet);
}

}  // namespace

TEST_F(SubTrackTest, LinkedSubTracksTakeTheFinalTracksValuesAndItsDisabledTag) {
    struct Case {
        bool colour;
        bool disabled;
        float expected;  // position x, or the multiply's green
    };
    // An enabled source passes on its value: position 5, or green 0 from a pure red. With a
    // disabled source, position keeps the 7 set before the run, while the multiply falls back to
    // opaque white, so green is 1.
    const Case cases[] = {{false, false, 5}, {false, true, 7}, {true, false, 0}, {true, true, 1}};
    for (const Case& c : cases) {
        Fresh();
        node_->m_posX = 7;
        CSequenceParameterTrack* source =
            c.colour
                ? static_cast<CSequenceParameterTrack*>(Colour({{0, 1, false, 0, -1, nullptr, 0xFF0000FFu}}))
                : Real({{0, 1, false, 5}});
        // The tag goes on the source and not on the linked track, so the link must be followed
        // before the disabled check can have an effect.
        if (c.disabled) source->SetTag(new TagDisable);
        // The linked track has no keyframes of its own, so a value can come only from the source.
        // The sub-type is still the linked track's and decides which node value is driven.
        CSequenceParameterTrack* linked =
            c.colour ? static_cast<CSequenceParameterTrack*>(Colour({}, 1)) : Real({}, 1);
        linked->m_subType = c.colour ? kSubTypeColourMultiply : kSubTypePosition;
        // The link names the source by id; the source is never added under parent_, so it can't
        // drive the node directly.
        linked->SetTag(new TagLink(source->m_id));
        AddSub(parent_, linked);
        Run(0);
        const float got = c.colour ? node_->m_colourMultiply[1] : node_->m_posX;
        EXPECT_FLOAT_EQ(got, c.expected) << c.colour << c.disabled;
    }
}
