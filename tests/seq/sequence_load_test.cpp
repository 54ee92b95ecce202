// Reading sequences from game files built with the pack writer: every field of every track type,
// the loader's rules (track order, snapped event positions, links, refused duplicates) and damaged
// chunks, which stop the load with a message instead of reading past the record.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include "core/chunk_registry.h"
#include "core/little_endian.h"
#include "core/path_text.h"
#include "draw/hooks.h"
#include "draw/sprite.h"
#include "pack/anim_curve_chunk_writer.h"
#include "pack/chunk_writers.h"
#include "pack/sequence_chunk_writer.h"
#include "pack/sprite_chunk_writer.h"
#include "seq/seq_install.h"
#include "seq/sequence_load.h"
#include "seq/sequence_track.h"
#include "seq_test_support.h"
#include "support/test_support.h"

namespace {

using pack::SeqKey;
using pack::SeqKeyframe;
using pack::SeqTrack;
using pack::SequenceRecord;

// Sequence records are packed into an in-memory game file, read back by the loader and compared
// with the objects it built. Small helpers build the records and find keys and tracks in the
// result, and an empty function is registered where event names have to resolve. In
// SequenceLoadTest, Load packs into bytes_ and Read runs the chunk readers over it, so a test can
// change bytes_ between the two steps or fill it by hand. SpriteSequenceTest sends the same kind
// of record through the sprite loader instead. Loaded sequences land in global tables, which the
// base fixture empties around each test.
void Nop(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// The type is given without its prefix: "FooTrack" is stored as "TKFooTrack", as the unknown-type
// message shows. A SeqTrack made without this helper keeps an empty type name.
SeqTrack Track(const std::string& type, const std::string& name = "") {
    SeqTrack t;
    t.type_name = pack::SeqTrackTypeName(type);
    t.name = name;
    return t;
}

// Starts from the record's defaults and lets the callable set just the fields a test cares about.
// One SeqKey serves several track types, so the same index field is a sprite for a graphic track,
// a sound for an audio track and a font for a text track.
template <typename F>
SeqKey Key(F fill) {
    SeqKey k;
    fill(k);
    return k;
}

// The position is in frames. A length of 1 without stretch is the plain case; the real track below
// passes 10 and true to see both fields survive.
SeqKeyframe Frame(float position, std::vector<SeqKey> keys, float length = 1, bool stretch = false) {
    SeqKeyframe k;
    k.position = position;
    k.length = length;
    k.stretch = stretch;
    k.keys = std::move(keys);
    return k;
}

// Two points, from at 0 and to at 1. Checks read the second point, so OneChannelCurve(0, 5) is
// recognised by the value 5.
pack::AnimCurveRecord OneChannelCurve(float from, float to) {
    pack::AnimCurveRecord curve;
    curve.channels = {{"c", 0, 16, {{0, from}, {1, to}}}};
    return curve;
}

// The cast is unchecked, so K has to be the key class of the track's own type. The keyframe
// argument is a position in the store, not a frame number, while the channel is looked up by its
// number: the audio key sits on channel 2 with nothing on 0 or 1. A channel without a key gives
// null.
template <typename K>
K* KeyAt(CSequenceBaseTrack* track, int32_t keyframe, int32_t channel) {
    auto* store = static_cast<CKeyFrameStore<K*>*>(track->GetKeyframeStore());
    auto* slot = store->At(keyframe)->m_channels->Find(channel);
    return slot ? slot->value : nullptr;
}

// Follows the sibling links only; sub-tracks need a call of their own with the parent's first
// sub-track.
std::vector<CSequenceBaseTrack*> TrackList(CSequenceBaseTrack* first) {
    std::vector<CSequenceBaseTrack*> list;
    for (CSequenceBaseTrack* t = first; t; t = t->m_next) list.push_back(t);
    return list;
}

class SequenceLoadTest : public seq_test::SeqTest {
protected:
    // Packs the curves (when any) and the sequences and runs both chunks' readers in file order.
    bool Load(const std::vector<std::optional<SequenceRecord>>& sequences, std::string* error,
              const std::vector<pack::AnimCurveRecord>& curves = {}) {
        pack::GameDataWriter w;
        // Goes in front of the sequence chunk, so that Read, which follows file order, has the
        // curves loaded before the sequences that refer to them by index.
        if (!curves.empty()) pack::WriteAnimCurveChunk(w, curves);
        // An odd-sized chunk first, so the sequence chunk starts unaligned unless the writer pads.
        w.AddRawChunk("DAFL", {1, 2, 3});
        pack::WriteSequenceChunk(w, sequences);
        // Kept in the member because Read builds its image over this memory, and because the
        // damage test fills the same member and calls Read directly.
        bytes_ = w.Build();
        return Read(error);
    }
    // Stops at the first reader that fails and leaves that reader's message in error. Chunks other
    // than ACRV and SEQN are passed over, so the three-byte DAFL chunk affects only the layout.
    bool Read(std::string* error) {
        GameDataImage image(bytes_.data(), bytes_.size());
        std::vector<GameDataChunk> chunks;
        if (!image.Chunks(&chunks, error)) return false;
        for (const GameDataChunk& chunk : chunks) {
            if (std::strcmp(chunk.tag, "ACRV") == 0 && !AnimCurve_Load(image, chunk, error)) return false;
            if (std::strcmp(chunk.tag, "SEQN") == 0) {
                seqn_ = chunk;
                if (!Sequence_Load(image, chunk, error)) return false;
            }
        }
        return true;
    }
    // For a test with a single sequence, which therefore gets index 0. A failed load is recorded
    // with EXPECT, since ASSERT cannot be used in a function that returns a value; callers check
    // the pointer themselves before going on.
    CSequence* LoadOne(const SequenceRecord& record, const std::vector<pack::AnimCurveRecord>& curves = {}) {
        std::string error;
        EXPECT_TRUE(Load({record}, &error, curves)) << error;
        return CSequenceManager::GetSequence(0);
    }

    std::vector<uint8_t> bytes_;
    GameDataChunk seqn_{};
};

// One track of every type, each with a keyframe whose fields differ from the key's defaults.
SequenceRecord EveryTrackType() {
    SequenceRecord s;
    s.name = "intro";
    s.loop_mode = 2;
    // Differs from 30, the speed a sequence has when nothing was loaded into it.
    s.playback_speed = 24;
    s.playback_speed_type = 1;
    s.length = 90;
    s.x_origin = -12;
    s.y_origin = 34;
    s.volume = 0.5f;

    SeqTrack graphic = Track("GraphicTrack", "ship");
    graphic.sub_type = 3;
    graphic.traits = 7;
    graphic.evaluate_once = true;
    // Two of these come back as the disable and invisible tags. Type 0, the one that makes a link,
    // is left out, so the check can ask that no link tag appears.
    graphic.tags = {{2, 0}, {1, 0}, {9, 0}};
    // The second entry carries another type name and must be stepped over without making a curve,
    // leaving a count of 1.
    graphic.curves = {{"TKAnimCurve", OneChannelCurve(0, 5)}, {"TKSomethingElse", {}}};
    graphic.keyframes = {Frame(0, {Key([&](SeqKey& k) {
                                   k.channel = 0;
                                   k.index = 4;
                               })})};
    SeqTrack position = Track("RealTrack", "position");
    position.sub_type = 14;
    position.interpolation = 1;
    // Two ways to attach a curve: this key names a listed curve by index, and the next one carries
    // its curve inside the keyframe. Index 3 is the last of the four curves the test packs.
    SeqKey real0 = Key([&](SeqKey& k) {
        k.channel = 0;
        k.value = 2.5f;
        k.curve_index = 3;
    });
    SeqKey real1 = Key([&](SeqKey& k) {
        k.channel = 1;
        k.value = -1;
    });
    real1.embedded_curve = OneChannelCurve(1, 2);
    // Both keys share one keyframe, on channels 0 and 1, so the reader has to get past a key
    // without a curve to reach the one that embeds it.
    position.keyframes = {Frame(5, {real0, real1}, 10, true)};
    SeqTrack tint = Track("ColourTrack", "tint");
    tint.sub_type = 10;
    tint.keyframes = {Frame(6, {Key([&](SeqKey& k) {
                                k.channel = 0;
                                k.colour = 0x80FF0000u;
                            })})};
    // Stored as position, tint and read back as tint, position, since sub-track lists are reversed
    // just like the top-level list.
    graphic.sub_tracks = {position, tint};

    SeqTrack audio = Track("AudioTrack");
    audio.keyframes = {Frame(1, {Key([&](SeqKey& k) {
                                 // A channel other than 0 shows that the key is entered under its
                                 // stored channel and not under its place in the keyframe.
                                 k.channel = 2;
                                 k.index = 5;
                                 k.emitter = 6;
                                 k.mode = 1;
                             })})};
    // A whole word is stored but only its low byte decides: 0x100 has low byte 0 and loads as
    // false, 0x101 has low byte 1 and loads as true.
    SeqTrack flag = Track("BoolTrack");
    flag.keyframes = {Frame(2, {Key([&](SeqKey& k) {
                                k.channel = 0;
                                k.word = 0x100;
                            })}),
                      Frame(3, {Key([&](SeqKey& k) {
                                k.channel = 0;
                                k.word = 0x101;
                            })})};
    SeqTrack words = Track("StringTrack");
    // The second keyframe sets no text, and its key must end up with a null pointer and not an
    // empty string.
    words.keyframes = {Frame(4, {Key([&](SeqKey& k) {
                                 k.channel = 0;
                                 k.text = "hello";
                             })}),
                       Frame(5, {Key([&](SeqKey& k) { k.channel = 0; })})};
    SeqTrack nested = Track("SequenceTrack");
    nested.keyframes = {Frame(7, {Key([&](SeqKey& k) {
                                  k.channel = 0;
                                  k.index = 3;
                              })})};
    SeqTrack frames = Track("SpriteFramesTrack");
    frames.keyframes = {Frame(8, {Key([&](SeqKey& k) {
                                  k.channel = 0;
                                  k.index = 9;
                              })})};
    SeqTrack instance = Track("InstanceTrack");
    instance.keyframes = {Frame(9, {Key([&](SeqKey& k) {
                                    k.channel = 0;
                                    k.index = 11;
                                })})};
    SeqTrack text = Track("TextTrack");
    text.keyframes = {Frame(10, {Key([&](SeqKey& k) {
                                k.channel = 0;
                                k.index = 2;
                                k.word = 1;
                                // Three different bytes show which are kept: 0x01 and 0x02 give
                                // 0x0201, and the 0x03 above them is dropped.
                                k.alignment = 0x30201;
                                k.text = "score";
                            })}),
                      Frame(11, {Key([&](SeqKey& k) {
                                k.channel = 0;
                                // Non-zero but not 1, which tells a test for exactly 1 apart from
                                // a test for any set bit.
                                k.word = 2;
                            })})};
    // The order matters to the test, which finds a track by counting back: record i of these
    // twelve loads at position 11 - i, so audio (1) is at 10 and text (7) at 4.
    s.tracks = {graphic,
                audio,
                flag,
                words,
                nested,
                frames,
                instance,
                text,
                Track("GroupTrack"),
                Track("ClipMaskTrack"),
                Track("ClipMask_Mask"),
                Track("ClipMask_Subject")};
    // Five entries, of which {5, ""} has no name and is not counted. "on_missing" is never
    // registered, and index 0 appears twice with different functions so that the winner can be
    // told.
    s.event_functions = {{0, "on_create"}, {3, "on_missing"}, {-1, "on_create"}, {5, ""}, {0, "on_step"}};
    pack::SeqMessageKeyframe message;
    message.position = 12;
    // An empty text still takes a slot, so channel 0 has two messages with the second one null.
    // Channel 3 has no messages but still gets a key.
    message.channels = {{0, {"go", ""}}, {3, {}}};
    s.messages = {message};
    pack::SeqMomentKeyframe moment;
    moment.position = 20;
    // Each entry is channel, name count and name. The second has count 0, so its key exists
    // without an event name.
    moment.channels = {{0, 1, "moment_fn"}, {1, 0, ""}};
    s.moments = {moment};
    return s;
}

TEST_F(SequenceLoadTest, EveryFieldOfEveryTrackTypeRoundTrips) {
    // Both names have to be in the table before the load, because the loader stores the built-in's
    // id and not the name. The ids are looked up here to compare with what it stored.
    Builtin_Register("on_create", Nop, 0);
    Builtin_Register("on_step", Nop, 0);
    int32_t create_id = -1, step_id = -1;
    ASSERT_TRUE(Builtin_FindId("on_create", &create_id));
    ASSERT_TRUE(Builtin_FindId("on_step", &step_id));
    // Four curves make index 3, which the position track's first key uses, a valid one.
    std::vector<pack::AnimCurveRecord> listed(4, OneChannelCurve(0, 1));
    CSequence* s = LoadOne(EveryTrackType(), listed);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->m_name, "intro");
    EXPECT_EQ(s->m_loopMode, 2);
    EXPECT_EQ(s->m_playbackSpeed, 24);
    EXPECT_EQ(s->m_playbackSpeedType, 1);
    EXPECT_EQ(s->m_length, 90);
    EXPECT_EQ(s->m_xOrigin, -12.0f);
    EXPECT_EQ(s->m_yOrigin, 34.0f);
    EXPECT_EQ(s->m_volume, 0.5f);
    EXPECT_EQ(s->m_id, 0);
    EXPECT_TRUE(s->m_fromGameData);

    // Four named entries count; index -1 and the unknown name enter nothing; a later index 0
    // replaces the earlier one.
    EXPECT_EQ(s->m_eventFunctionCount, 4);
    auto* event0 = s->m_eventFunctions->Find(0);
    ASSERT_NE(event0, nullptr);
    // Holds the id of on_step, the later of the two entries for index 0.
    EXPECT_EQ(event0->value, step_id);
    EXPECT_EQ(s->m_eventFunctions->Find(3), nullptr);
    EXPECT_EQ(s->m_eventFunctions->Find(-1), nullptr);

    ASSERT_EQ(s->m_messageEventKeyframes->m_count, 1);
    auto* message_frame = s->m_messageEventKeyframes->At(0);
    EXPECT_EQ(message_frame->Frame(), 12);
    EXPECT_EQ(message_frame->Length(), 0);
    CMessageEventKey* message = message_frame->m_channels->Find(0)->value;
    ASSERT_EQ(message->m_messageCount, 2);
    EXPECT_STREQ(message->m_messages[0], "go");
    EXPECT_EQ(message->m_messages[1], nullptr);
    EXPECT_EQ(message_frame->m_channels->Find(3)->value->m_messageCount, 0);
    // Both channels belong to one keyframe, so a single moment frame shows the named and the
    // nameless case.
    auto* moment_frame = s->m_momentKeyframes->At(0);
    EXPECT_STREQ(moment_frame->m_channels->Find(0)->value->m_eventName, "moment_fn");
    EXPECT_EQ(moment_frame->m_channels->Find(1)->value->m_eventName, nullptr) << "count 0: no name";

    // The list runs from the last record to the first.
    const std::vector<CSequenceBaseTrack*> tracks = TrackList(s->m_tracksFirst);
    // The record's tracks in reverse order.
    const int32_t expected_types[] = {
        kTrackClipMaskSubject, kTrackClipMaskMask, kTrackClipMask, kTrackGroup, kTrackText,  kTrackInstance,
        kTrackSpriteFrames,    kTrackSequence,     kTrackString,   kTrackBool,  kTrackAudio, kTrackGraphic};
    // Fatal on a mismatch, since the checks below index this list with fixed positions.
    ASSERT_EQ(tracks.size(), std::size(expected_types));
    for (size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(tracks[i]->m_type, expected_types[i]) << i;
        EXPECT_EQ(tracks[i]->m_parent, nullptr);
    }
    // The last link must point at the track that was stored first, in step with the reversed list.
    EXPECT_EQ(s->m_tracksLast, tracks.back());

    CSequenceBaseTrack* graphic = tracks.back();
    EXPECT_STREQ(graphic->m_name, "ship");
    EXPECT_EQ(graphic->m_subType, 3);
    EXPECT_EQ(graphic->m_traits, 7);
    EXPECT_TRUE(graphic->m_evaluateOnce);
    EXPECT_NE(graphic->GetTag(kTagDisable), nullptr);
    EXPECT_NE(graphic->GetTag(kTagInvisible), nullptr);
    EXPECT_EQ(graphic->GetTag(kTagLink), nullptr);
    ASSERT_EQ(graphic->m_curveCount, 1) << "only the TKAnimCurve entry makes a curve";
    CAnimCurve* track_curve = graphic->m_curves[0];
    // A curve made for a track is entered in the curve list, unlike the embedded one checked
    // further down.
    EXPECT_TRUE(AnimCurve_IsListed(track_curve));
    ASSERT_EQ(track_curve->m_channels.size(), 1u);
    EXPECT_EQ(track_curve->m_channels[0]->m_points[1]->m_value, 5);
    EXPECT_EQ(KeyAt<CGraphicTrackKey>(graphic, 0, 0)->m_spriteIndex, 4);

    const std::vector<CSequenceBaseTrack*> subs = TrackList(graphic->m_subTracksFirst);
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_STREQ(subs[0]->m_name, "tint");
    EXPECT_STREQ(subs[1]->m_name, "position");
    // Sub-tracks point back to the graphic track, while the top-level tracks above have no parent.
    for (CSequenceBaseTrack* sub : subs) EXPECT_EQ(sub->m_parent, graphic);
    auto* position = static_cast<CSequenceRealTrack*>(subs[1]);
    EXPECT_EQ(position->m_subType, 14);
    EXPECT_EQ(position->m_interpolation, 1);
    auto* position_frame = static_cast<CKeyFrameStore<CRealTrackKey*>*>(position->m_keyframeStore)->At(0);
    EXPECT_EQ(position_frame->Frame(), 5);
    EXPECT_EQ(position_frame->Length(), 10);
    EXPECT_TRUE(position_frame->m_stretch);
    CRealTrackKey* r0 = KeyAt<CRealTrackKey>(position, 0, 0);
    EXPECT_EQ(r0->m_channel, 0);
    EXPECT_EQ(r0->m_value, 2.5f);
    EXPECT_EQ(r0->m_curveIndex, 3);
    // A key that only names a curve by index must not claim to own an embedded one.
    EXPECT_FALSE(r0->m_hasEmbeddedCurve);
    CRealTrackKey* r1 = KeyAt<CRealTrackKey>(position, 0, 1);
    EXPECT_EQ(r1->m_value, -1);
    ASSERT_TRUE(r1->m_hasEmbeddedCurve);
    ASSERT_NE(r1->m_embeddedCurve, nullptr);
    EXPECT_FALSE(AnimCurve_IsListed(r1->m_embeddedCurve)) << "embedded curves stay out of the list";
    EXPECT_EQ(r1->m_embeddedCurve->m_channels[0]->m_points[1]->m_value, 2);
    auto* tint = static_cast<CSequenceColorTrack*>(subs[0]);
    EXPECT_EQ(tint->m_interpolation, 0);
    EXPECT_EQ(KeyAt<CColorTrackKey>(tint, 0, 0)->m_colour, 0x80FF0000u);

    // Position 10 is the audio track and 2 is the channel it was stored on; the literal positions
    // that follow count back through the record in the same way.
    CAudioTrackKey* audio = KeyAt<CAudioTrackKey>(tracks[10], 0, 2);
    EXPECT_EQ(audio->m_soundIndex, 5);
    EXPECT_EQ(audio->m_emitterIndex, 6);
    EXPECT_EQ(audio->m_playbackMode, 1);
    EXPECT_FALSE(KeyAt<CBoolTrackKey>(tracks[9], 0, 0)->m_value) << "only the low byte counts";
    EXPECT_TRUE(KeyAt<CBoolTrackKey>(tracks[9], 1, 0)->m_value);
    EXPECT_STREQ(KeyAt<CStringTrackKey>(tracks[8], 0, 0)->m_value, "hello");
    EXPECT_EQ(KeyAt<CStringTrackKey>(tracks[8], 1, 0)->m_value, nullptr);
    EXPECT_EQ(KeyAt<CSequenceTrackKey>(tracks[7], 0, 0)->m_sequenceIndex, 3);
    EXPECT_EQ(KeyAt<CSpriteFramesTrackKey>(tracks[6], 0, 0)->m_imageIndex, 9);
    EXPECT_EQ(KeyAt<CInstanceTrackKey>(tracks[5], 0, 0)->m_objectIndex, 11);
    CTextTrackKey* text = KeyAt<CTextTrackKey>(tracks[4], 0, 0);
    EXPECT_STREQ(text->m_text, "score");
    EXPECT_TRUE(text->m_wrap);
    EXPECT_EQ(text->m_alignment, 0x0201u) << "horizontal low byte, vertical the next";
    EXPECT_EQ(text->m_fontIndex, 2);
    EXPECT_FALSE(KeyAt<CTextTrackKey>(tracks[4], 1, 0)->m_wrap) << "wrap only when exactly 1";
}

TEST_F(SequenceLoadTest, EventKeyframesSnapToTheEndAndLoseTheirLength) {
    // The stored position goes into both a message and a moment keyframe, and both must load at
    // the second value.
    struct Case {
        float stored, loaded;
    };
    // With length 10, a position 0.0001 short of the end snaps to it, while 9.9 is 0.1 short and
    // stays. 10.5 is past the end and is not pulled back, and 0 and 10 show that exact positions
    // do not move.
    const Case cases[] = {{9.9999f, 10}, {9.9f, 9.9f}, {10.5f, 10.5f}, {0, 0}, {10, 10}};
    for (const Case& c : cases) {
        SequenceRecord s;
        s.length = 10;
        pack::SeqMessageKeyframe message;
        message.position = c.stored;
        // Any non-zero length would do here; it must read back as 0.
        message.length = 5;
        message.channels = {{0, {"m"}}};
        pack::SeqMomentKeyframe moment;
        moment.position = c.stored;
        moment.length = 5;
        moment.channels = {{0, 1, "f"}};
        s.messages = {message};
        s.moments = {moment};
        // Loads again without emptying the tables in between, and the new sequence is expected at
        // index 0 each time.
        CSequence* seq = LoadOne(s);
        ASSERT_NE(seq, nullptr);
        // An exact comparison works because an unsnapped position is passed through unchanged, so
        // 9.9f comes back as the same float.
        EXPECT_EQ(seq->m_messageEventKeyframes->At(0)->Frame(), c.loaded) << c.stored;
        EXPECT_EQ(seq->m_messageEventKeyframes->At(0)->Length(), 0);
        EXPECT_EQ(seq->m_momentKeyframes->At(0)->Frame(), c.loaded) << c.stored;
        EXPECT_EQ(seq->m_momentKeyframes->At(0)->Length(), 0);
    }
}

TEST_F(SequenceLoadTest, AnEmptyOffsetLeavesADefaultSequenceBetweenLoadedOnes) {
    SequenceRecord a, c;
    a.name = "a";
    c.name = "c";
    std::string error;
    // The missing record still uses up index 1, so "c" stays at index 2 and references by index
    // keep their meaning.
    ASSERT_TRUE(Load({a, std::nullopt, c}, &error)) << error;
    // The count includes the empty entry.
    EXPECT_EQ(Sequence_GameDataCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        CSequence* s = CSequenceManager::GetSequence(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_id, i);
        EXPECT_TRUE(s->m_fromGameData);
    }
    CSequence* empty = CSequenceManager::GetSequence(1);
    // No name and no tracks: the entry is an object with its defaults, not a null pointer in the
    // table.
    EXPECT_EQ(empty->m_name, nullptr);
    EXPECT_EQ(empty->m_playbackSpeed, 30);
    EXPECT_EQ(empty->m_tracksFirst, nullptr);
    EXPECT_STREQ(CSequenceManager::GetSequence(2)->m_name, "c");
}

TEST_F(SequenceLoadTest, LinkedTracksFillTheirTargetsStoreAndDuplicatesAreRefused) {
    // Track ids are handed out in read order: the first track of the record takes the next one.
    const int32_t target_id = Track_NextId() + 1;
    SequenceRecord s;
    SeqTrack target = Track("RealTrack", "target");
    // Frame 0 is used twice with values 1 and 9, so the stored value tells which keyframe was
    // kept.
    target.keyframes = {Frame(0, {Key([&](SeqKey& k) { k.value = 1; })}),
                        Frame(0, {Key([&](SeqKey& k) { k.value = 9; })}),
                        Frame(4, {Key([&](SeqKey& k) { k.value = 2; })})};
    // The flag is set in the file only to show that it does not carry over to the loaded keyframe.
    target.keyframes[2].disabled = true;
    SeqTrack linked = Track("RealTrack", "linked");
    linked.tags = {{0, 999999}, {0, target_id}};  // the second link replaces the first
    // Frame 8 is free in the target's store, so this keyframe is accepted there as a third entry.
    linked.keyframes = {Frame(8, {Key([&](SeqKey& k) { k.value = 3; })})};
    s.tracks = {target, linked};
    CSequence* seq = LoadOne(s);
    ASSERT_NE(seq, nullptr);
    // The list is reversed: the target was stored first and is therefore last, and the linked
    // track is first.
    auto* target_track = static_cast<CSequenceRealTrack*>(seq->m_tracksLast);
    auto* linked_track = static_cast<CSequenceRealTrack*>(seq->m_tracksFirst);
    ASSERT_EQ(target_track->m_id, target_id);
    EXPECT_EQ(CSequenceBaseTrack::GetFinalLinkedTrack(linked_track), target_track);
    auto* store = static_cast<CKeyFrameStore<CRealTrackKey*>*>(target_track->m_keyframeStore);
    // Four keyframes were stored. The target keeps those at 0 and 4, the linked track adds the one
    // at 8, and the second at 0 is refused.
    ASSERT_EQ(store->m_count, 3);
    EXPECT_EQ(store->At(0)->FirstKey()->m_value, 1) << "the second keyframe at 0 is not stored";
    EXPECT_EQ(store->At(1)->Frame(), 4);
    EXPECT_FALSE(store->At(1)->m_disabled) << "loaded keyframes start enabled";
    EXPECT_EQ(store->At(2)->FirstKey()->m_value, 3);
    // The keyframe went to the target and not to both, so the linked track's own store stays
    // empty.
    EXPECT_EQ(linked_track->m_keyframeStore->GetKeyframeCount(), 0);
}

// A record of hand-written words, for the damage the writer cannot make.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    // Low byte first, as the file stores its words: 1 becomes 01 00 00 00. This lets the result be
    // searched for in the packed bytes.
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

// Each case packs a record, optionally overwrites words in the packed bytes, and reads the result.
// The load must fail with the given message followed by an offset inside the chunk, and must leave
// no sequence behind.
TEST_F(SequenceLoadTest, DamagedChunksStopTheLoadWithTheirMessage) {
    struct Case {
        const char* name;
        // Runs on the record before packing, whereas the damage works on finished bytes. A case
        // whose damage is null is already wrong in its record.
        std::function<void(SequenceRecord&)> shape;
        // Applied to the packed file; gets the offset of the SEQN payload.
        std::function<void(std::vector<uint8_t>&, size_t)> damage;
        const char* message;
    };
    // Finds the first place at or after from where the four bytes occur. The word must be present,
    // because a miss gives the size of the vector, which is no position that put can write to.
    const auto find_word = [](std::vector<uint8_t>& bytes, size_t from, uint32_t word) {
        const std::vector<uint8_t> w = Words({word});
        auto at =
            std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), w.begin(), w.end());
        return static_cast<size_t>(at - bytes.begin());
    };
    // Overwrites four bytes in place, low byte first. The file keeps its size, so the other
    // offsets in it remain valid.
    const auto put = [](std::vector<uint8_t>& bytes, size_t at, uint32_t word) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(word >> (8 * i));
    };
    // The channel number acts as a marker, which finds the key in the packed bytes without working
    // out its offset. The word in front of it is the keyframe's channel count.
    const auto graphic_with_marker = [](SequenceRecord& s) {
        SeqTrack t = Track("GraphicTrack");
        t.keyframes = {Frame(0, {Key([&](SeqKey& k) {
                                 k.channel = 0x5A5A5A5A;
                                 k.index = 1;
                             })})};
        s.tracks = {t};
    };
    const Case cases[] = {
        {"truncated keyframe block",
         [](SequenceRecord& s) {
             SeqTrack t = Track("GraphicTrack");
             // Enough keyframes for the cut of 48 bytes to land among them, past the words that
             // follow the track.
             for (int i = 0; i < 4; ++i)
                 t.keyframes.push_back(Frame(static_cast<float>(i), {Key([&](SeqKey& k) { k.index = i; })}));
             s.tracks = {t};
         },
         [&](std::vector<uint8_t>& bytes, size_t payload) {
             // Cut the last chunk inside its keyframes; the FORM and chunk lengths follow.
             bytes.erase(bytes.end() - 48, bytes.end());
             // Both lengths have to agree with the shorter file, otherwise walking the chunks
             // could fail before the sequence reader runs. The outer length leaves out the 8 bytes
             // of the FORM head, and the chunk's own length sits in the word just before its
             // payload.
             put(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
             put(bytes, payload - 4, static_cast<uint32_t>(bytes.size() - payload));
         },
         "SEQN: keyframe count runs past the end of the chunk"},
        {"channel count 2^31 - 1", graphic_with_marker,
         [&](std::vector<uint8_t>& bytes, size_t payload) {
             // The largest signed 32-bit count: a check that multiplies it by a key size in 32
             // bits would overflow.
             put(bytes, find_word(bytes, payload, 0x5A5A5A5A) - 4, 0x7FFFFFFF);
         },
         "SEQN: channel count runs past the end of the chunk"},
        {"curve entry past the end",
         [](SequenceRecord& s) {
             SeqTrack t = Track("GroupTrack");
             t.curves = {{"TKAnimCurve", OneChannelCurve(0, 1)}};
             s.tracks = {t};
         },
         [&](std::vector<uint8_t>& bytes, size_t payload) {
             // The track header's curve entry count: after type, name, subType, traits, once, tags.
             const size_t record = payload + 12;
             // The 40 bytes are ten words: name, loop mode, speed, speed type, length, two
             // origins, volume, message keyframe count and track count. The first track follows at
             // once, as the record has no messages.
             const size_t track = record + 40;
             // Six words precede the curve entry count, 6 * 4 = 24. A count of 1000 cannot fit in
             // what is left of the chunk.
             put(bytes, track + 24, 1000);
         },
         "SEQN: curve entry count runs past the end of the chunk"},
        {"unknown track type", [](SequenceRecord& s) { s.tracks = {Track("FooTrack")}; }, nullptr,
         "SEQN: unknown track type \"TKFooTrack\""},
        {"missing track type",
         [](SequenceRecord& s) {
             // Left without a type name, which the message reports as an empty string in quotes.
             SeqTrack t;
             s.tracks = {t};
         },
         nullptr, "SEQN: unknown track type \"\""},
        {"100 nested sub-tracks",
         [](SequenceRecord& s) {
             SeqTrack inner = Track("GroupTrack");
             // Each pass wraps the tree in one more group, so 100 passes give 101 levels, well
             // over the limit of 64.
             for (int i = 0; i < 100; ++i) {
                 SeqTrack outer = Track("GroupTrack");
                 outer.sub_tracks = {inner};
                 inner = outer;
             }
             s.tracks = {inner};
         },
         nullptr, "SEQN: sub-tracks nested deeper than 64 levels"},
        {"record offset outside the chunk", [](SequenceRecord&) {},
         [&](std::vector<uint8_t>& bytes, size_t payload) { put(bytes, payload + 8, 0xFFFFFF00u); },
         "SEQN: sequence record offset outside the chunk"},
        {"message text outside the image",
         [](SequenceRecord& s) {
             pack::SeqMessageKeyframe m;
             // Again a marker in the channel field, here to find the message key.
             m.channels = {{0x6B6B6B6B, {"x"}}};
             s.messages = {m};
         },
         [&](std::vector<uint8_t>& bytes, size_t payload) {
             // Channel and message count take 8 bytes, so this overwrites the string offset of the
             // first text with one far outside the file.
             put(bytes, find_word(bytes, payload, 0x6B6B6B6B) + 8, 0xFFFFFFF0u);
         },
         "SEQN: message text (string offset 0xfffffff0 is not a string of the file)"},
        {"embedded curve points past the end",
         [](SequenceRecord& s) {
             SeqTrack t = Track("RealTrack");
             // The marker is the key's first word; the curve packed after it is reached by
             // counting words from there.
             SeqKey k = Key([&](SeqKey& k) { k.channel = 0x4C4C4C4C; });
             k.embedded_curve = OneChannelCurve(0, 1);
             t.keyframes = {Frame(0, {k})};
             s.tracks = {t};
         },
         [&](std::vector<uint8_t>& bytes, size_t payload) {
             // channel, value, flag, index, skipped word, channel count, name, type, iterations:
             // then the point count.
             put(bytes, find_word(bytes, payload, 0x4C4C4C4C) + 36, 0x10000000);
         },
         "SEQN: point count 268435456 runs past the end of the chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceRecord s;
        c.shape(s);
        pack::GameDataWriter w;
        // The string chunk goes in first, which leaves the sequence chunk last in the file. The
        // truncating case cuts from the end, and the upper bound on the reported offset relies on
        // it too.
        w.AddStringChunk();
        pack::WriteSequenceChunk(w, {s});
        bytes_ = w.Build();
        GameDataChunk chunk{};
        ASSERT_TRUE(tessel_test::FindChunk(bytes_, "SEQN", &chunk));
        if (c.damage) c.damage(bytes_, chunk.offset);
        std::string error;
        EXPECT_FALSE(Read(&error));
        // A prefix match: rfind with position 0 can only succeed at the very start of the text.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        uint32_t at = 0;
        // Scans from where the expected message ends, so the offset has to follow it directly. The
        // value read is then checked against the chunk's range.
        ASSERT_EQ(std::sscanf(error.c_str() + std::strlen(c.message), " at offset 0x%" SCNx32, &at), 1)
            << error;
        EXPECT_GE(at, chunk.offset) << error;
        EXPECT_LE(at, bytes_.size()) << error;
        // Also needed by the next case, which loads into the same tables.
        EXPECT_EQ(CSequenceManager::SequenceLiveCount(), 0) << "nothing of the chunk stays";
        EXPECT_EQ(Sequence_GameDataCount(), 0);
    }
}

TEST_F(SequenceLoadTest, KeyframeBlocksAlignFromTheStartOfTheFile) {
    // A chunk starting at file offset 1 whose keyframe block would begin at file offset 85: the
    // reader moves to 88, over three bytes the writer left.
    pack::ByteWriter b;
    // One byte in front moves the payload to file offset 1, so alignment counted from the file and
    // alignment counted from the chunk give different results.
    b.U8(0);
    const size_t payload = b.Size();
    b.U32(1);
    b.U32(1);
    // Record offsets count from the start of the file: 1 + 12 = 13.
    b.U32(static_cast<uint32_t>(payload + 12));
    for (uint32_t word : {0u, 0u, 0u, 0u}) b.U32(word);  // name, loop mode, speed, speed type
    b.F32(10);
    for (uint32_t word : {0u, 0u}) b.U32(word);  // origin
    b.F32(1);
    b.U32(0);  // message keyframes
    b.U32(1);  // tracks
    // Offset 13 plus the record's 40 bytes, which is 53.
    const size_t type_name_at = b.Size();
    for (int i = 0; i < 8; ++i) b.U32(0);  // the track header; its type name is patched below
    // The header's 32 bytes end at 85, and 85 % 4 is 1. Counted from the payload the position
    // would be 84, which is already aligned, so a reader aligning from the chunk would not move.
    ASSERT_EQ(b.Size() % 4, 1u);
    // Without the move to 88 the reader would take the count from bytes 0, 0, 0, 1 and get
    // 16777216 instead of 1.
    b.Zeros(3);
    b.U32(1);  // keyframes
    b.F32(3);
    b.F32(1);
    b.U32(0);
    b.U32(0);
    b.U32(1);  // channels
    b.U32(0);
    b.U32(1);
    b.U32(0);  // event functions
    b.U32(0);  // moment keyframes
    // The type name is placed after the record, where its offset is first known, and the zero byte
    // written after it ends the string.
    b.PatchU32(type_name_at, static_cast<uint32_t>(b.Size()));
    b.Bytes("TKBoolTrack");
    b.U8(0);
    bytes_ = b.Data();
    // Described by hand since there is no chunk head in these bytes: the payload starts at 1 and
    // runs to the end of the data, including the type name.
    const GameDataChunk chunk{"SEQN", static_cast<uint32_t>(payload),
                              static_cast<uint32_t>(bytes_.size() - payload)};
    GameDataImage image(bytes_.data(), bytes_.size());
    std::string error;
    ASSERT_TRUE(Sequence_Load(image, chunk, &error)) << error;
    CSequenceBaseTrack* track = CSequenceManager::GetSequence(0)->m_tracksFirst;
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->GetKeyframeStore()->GetKeyframeCount(), 1);
    // Frame 3 and the true value below come out right only if the block was read from offset 88.
    EXPECT_EQ(static_cast<CKeyFrameStore<CBoolTrackKey*>*>(track->GetKeyframeStore())->At(0)->Frame(), 3);
    EXPECT_TRUE(KeyAt<CBoolTrackKey>(track, 0, 0)->m_value);
}

// The tests above call Sequence_Load themselves, so this one checks that the tag leads to the same
// function through the registry.
TEST_F(SequenceLoadTest, TheChunkReaderIsRegistered) {
    Seq_RegisterChunkReaders();
    EXPECT_EQ(ChunkRegistry_Reader("SEQN"), &Sequence_Load);
}

// Sequences embedded in a sprite record, read through Sprite_Load. The sprite holds such a
// sequence itself, and it never gets an index in the sequence table.
class SpriteSequenceTest : public seq_test::SeqTest {
protected:
    void SetUp() override {
        SeqTest::SetUp();
        Sprite_Init();
        Seq_InstallHooks();
        // A global that other tests read too, so the old value is kept and put back in TearDown.
        was_v2_ = GameDataV2;
        GameDataV2 = true;
    }
    void TearDown() override {
        // The sprite table is reset before the base fixture takes down the collector, because a
        // loaded sprite still refers to its sequence.
        Sprite_Init();
        GameDataV2 = was_v2_;
        SeqTest::TearDown();
    }
    // Packs one sprite carrying the sequence and loads it. A non-zero damage_at names a marker
    // word, and the word in front of it is overwritten before the load; 0 means no damage, so it
    // cannot serve as a marker. False means that the chunk or the marker was not found, or that
    // the loader refused the chunk.
    bool LoadSprite(const SequenceRecord& sequence, std::string* error, uint32_t damage_at = 0) {
        pack::SpriteRecord sprite;
        sprite.name = "spr";
        sprite.width = sprite.height = 8;
        // Chosen to differ from the sequence's origin of 12 and -3, so the test can tell which of
        // the two the sprite ends up with.
        sprite.x_origin = 1;
        sprite.y_origin = 2;
        sprite.extended = true;
        sprite.layout_version = 2;
        sprite.sequence_record = sequence;
        pack::GameDataWriter w;
        pack::WriteTexturePageChunk(w, std::vector<pack::TexturePageEntry>(1));
        w.AddRawChunk("DAFL", {1});
        pack::WriteSpriteChunk(w, 2, {sprite});
        bytes_ = w.Build();
        GameDataChunk chunk{};
        if (!tessel_test::FindChunk(bytes_, "SPRT", &chunk)) return false;
        if (damage_at) {
            const std::vector<uint8_t> marker = Words({damage_at});
            // Searches from the sprite payload on, so equal bytes in an earlier chunk cannot be
            // hit.
            auto it = std::search(bytes_.begin() + chunk.offset, bytes_.end(), marker.begin(), marker.end());
            if (it == bytes_.end()) return false;
            // The marker is the key's channel, so the word before it is the channel count, which
            // becomes 0xFFFFFFFF.
            for (int i = 0; i < 4; ++i) *(it - 4 + i) = 0xFF;  // the word before the marker
        }
        GameDataImage image(bytes_.data(), bytes_.size());
        return Sprite_Load(image, chunk, error);
    }
    std::vector<uint8_t> bytes_;
    bool was_v2_ = false;
};

TEST_F(SpriteSequenceTest, TheSpritesOwnSequenceGivesItsOrigin) {
    SequenceRecord s;
    s.name = "spr_seq";
    s.x_origin = 12;
    s.y_origin = -3;
    SeqTrack frames = Track("SpriteFramesTrack");
    frames.keyframes = {Frame(0, {Key([&](SeqKey& k) { k.index = 0; })}, 1),
                        Frame(1, {Key([&](SeqKey& k) { k.index = 1; })}, 1)};
    s.tracks = {frames};
    std::string error;
    ASSERT_TRUE(LoadSprite(s, &error)) << error;
    CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite, nullptr);
    // The sequence's origin replaces the 1 and 2 written in the sprite record.
    EXPECT_EQ(sprite->m_xOrigin, 12);
    EXPECT_EQ(sprite->m_yOrigin, -3);
    ASSERT_NE(sprite->m_sequence, nullptr);
    EXPECT_STREQ(sprite->m_sequence->m_name, "spr_seq");
    EXPECT_TRUE(sprite->m_sequence->HasSpriteFramesTrack());
    EXPECT_EQ(CSequenceManager::SequenceLiveCount(), 0) << "not entered in the sequence table";
}

TEST_F(SpriteSequenceTest, ADamagedEmbeddedSequenceLeavesTheSpriteOut) {
    SequenceRecord s;
    SeqTrack t = Track("GraphicTrack");
    t.keyframes = {Frame(0, {Key([&](SeqKey& k) { k.channel = 0x5A5A5A5A; })})};
    s.tracks = {t};
    std::string error;
    // The load as a whole still succeeds: damage in one embedded sequence costs that sprite and
    // not the chunk.
    ASSERT_TRUE(LoadSprite(s, &error, 0x5A5A5A5A)) << error;
    EXPECT_EQ(Sprite_Data(0), nullptr) << "the damaged sprite is left out";

    // The message the sprite loader reports: the sequence offset is word 76 of the first entry.
    GameDataChunk chunk{};
    ASSERT_TRUE(tessel_test::FindChunk(bytes_, "SPRT", &chunk));
    // The first word of the payload is skipped and the next one is the file offset of the first
    // sprite entry.
    const uint32_t entry = LE_ReadU32(bytes_.data() + chunk.offset + 4);
    // The 76 is added as bytes. The word found there is a file offset too, and the 4 steps over
    // one word in front of the sequence record itself.
    const uint32_t record = LE_ReadU32(bytes_.data() + entry + 76) + 4;
    GameDataImage image(bytes_.data(), bytes_.size());
    float x = 0, y = 0;
    // Called directly on the bytes LoadSprite damaged, because the load above returned true and so
    // gave no message to check. The sprite path puts SPRT in front where the sequence chunk has
    // SEQN.
    EXPECT_EQ(Sprite_LoadSequence(image, record, &x, &y, &error), nullptr);
    EXPECT_EQ(error.rfind("SPRT: channel count runs past the end of the chunk at offset 0x", 0), 0u) << error;
    // A start 8 bytes past the end of the file has to be refused before anything is read.
    EXPECT_EQ(Sprite_LoadSequence(image, static_cast<uint32_t>(bytes_.size()) + 8, &x, &y, &error), nullptr);
    EXPECT_EQ(error.rfind("SPRT: position past the end of the chunk", 0), 0u) << error;
}

}  // namespace
