/*
 * Checks the keyframe data model from single keys up to whole sequences: construction values,
 * ownership, garbage collection, sorted insertion, change stamps, range searches and the binding
 * of moment events. Keys go into a channel map, AddKeyframe wraps the map in a keyframe, and the
 * store keeps those keyframes ordered by frame. Searches then report index ranges into that order,
 * and the stamps tell a caller whether something below the store is newer than a given serial.
 * Small helpers build maps and stores so that each test can state its frames as plain numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "seq/keyframe_store.h"
#include "seq/sequence_track.h"
#include "seq_test_support.h"

namespace {

using seq_test::SeqTest;

class KeyframeStoreTest : public SeqTest {};

// Runs a collection to its end. The wait comes before the free lists are processed, so that the
// collector's thread has finished before a test asks what is still alive.
void Collect() {
    GC_Collect(4);
    GC_WaitForThreadIdle();
    GC_ProcessFreeLists();
}

// Large enough to come from the heap, where the manager counts blocks.
char* Text(const char* s) {
    const size_t n = std::strlen(s) + 1;
    // Only the first n bytes are filled, terminator included; the extra 65536 are there for size
    // alone and stay unwritten.
    auto* copy = static_cast<char*>(MemoryManager::Alloc(n + 65536, __FILE__, __LINE__, false));
    std::memcpy(copy, s, n);
    return copy;
}

using GraphicStore = CKeyFrameStore<CGraphicTrackKey*>;
using GraphicMap = Keyframe<CGraphicTrackKey*>::ChannelMap;

// The map belongs to the caller until AddKeyframe accepts it. After a refusal it is still the
// caller's to reuse or delete.
GraphicMap* OneKey() {
    auto* map = new GraphicMap(1);
    map->Insert(0, new CGraphicTrackKey);
    return map;
}

// A store of keyframes at (frame, length).
GraphicStore* StoreOf(const std::vector<std::pair<float, float>>& frames) {
    // The order of the pairs does not matter, since the store sorts them, but the same pair given
    // twice would fail the expectation below.
    auto* store = new GraphicStore;
    for (const auto& [frame, length] : frames)
        EXPECT_TRUE(store->AddKeyframe(false, OneKey(), frame, length));
    return store;
}

TEST_F(KeyframeStoreTest, KeysStartWithTheirConstructionValuesAndClasses) {
    CGraphicTrackKey graphic;
    CAudioTrackKey audio;
    CRealTrackKey real;
    CColorTrackKey colour;
    CBoolTrackKey boolean;
    CStringTrackKey string;
    CSequenceTrackKey sequence;
    CSpriteFramesTrackKey frames;
    CInstanceTrackKey instance;
    CMessageEventKey message;
    CMomentEventKey moment;
    CTextTrackKey text;
    EXPECT_EQ(graphic.m_spriteIndex, -1);
    EXPECT_EQ(audio.m_soundIndex, -1);
    EXPECT_EQ(audio.m_emitterIndex, -1);
    EXPECT_EQ(audio.m_playbackMode, 0);
    EXPECT_EQ(real.m_value, 0);
    EXPECT_EQ(real.m_curveIndex, -1);
    EXPECT_FALSE(real.m_hasEmbeddedCurve);
    EXPECT_EQ(real.m_embeddedCurve, nullptr);
    EXPECT_EQ(colour.m_colour, 0xFFFFFFFFu);
    EXPECT_EQ(colour.m_curveIndex, -1);
    EXPECT_EQ(colour.m_embeddedCurve, nullptr);
    EXPECT_FALSE(boolean.m_value);
    EXPECT_EQ(string.m_value, nullptr);
    EXPECT_EQ(sequence.m_sequenceIndex, -1);
    EXPECT_EQ(frames.m_imageIndex, 0);
    EXPECT_EQ(instance.m_objectIndex, -1);
    EXPECT_EQ(message.m_messageCount, 0);
    EXPECT_EQ(message.m_messages, nullptr);
    EXPECT_EQ(moment.m_eventName, nullptr);
    EXPECT_EQ(text.m_text, nullptr);
    EXPECT_FALSE(text.m_wrap);
    EXPECT_EQ(text.m_alignment, 0u);
    EXPECT_EQ(text.m_fontIndex, -1);
    // The script variable starts at -1 while the native name starts at null; these are two
    // separate places, and preparing the sequence later moves from one to the other.
    ASSERT_NE(moment.GetVarByName("event"), nullptr);
    EXPECT_EQ(moment.GetVarByName("event")->real, -1);

    // Pairs each key with its class name. The moment key carries the plain "SequenceKeyframeData",
    // without a word for its kind.
    struct Case {
        CTrackKeyBase* key;
        const char* name;
    } cases[] = {{&graphic, "SequenceGraphicKeyframeData"},   {&audio, "SequenceAudioKeyframeData"},
                 {&real, "SequenceRealKeyframeData"},         {&colour, "SequenceColourKeyframeData"},
                 {&boolean, "SequenceBoolKeyframeData"},      {&string, "SequenceStringKeyframeData"},
                 {&sequence, "SequenceSequenceKeyframeData"}, {&frames, "SequenceSpriteFramesKeyframeData"},
                 {&instance, "SequenceInstanceKeyframeData"}, {&message, "SequenceMessageEventKeyframeData"},
                 {&moment, "SequenceKeyframeData"},           {&text, "SequenceTextKeyframeData"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.key->m_kind, kObjectTrackKey);
        EXPECT_EQ(c.key->m_channel, -1);
        EXPECT_STREQ(c.key->m_className, c.name);
        ASSERT_NE(c.key->m_prototype, nullptr);
        // The prototype's name is the class name with "Prototype" added. Both sides are strings so
        // that the text is compared and not the pointers.
        EXPECT_EQ(std::string(c.key->m_prototype->m_className), std::string(c.name) + "Prototype");
    }
}

// The sanitizer build's leak check covers the texts too.
TEST_F(KeyframeStoreTest, KeysFreeTheTextsTheyOwn) {
    // Each class makes its shared prototype on first use; that stays, so it is made before counting.
    for (CTrackKeyBase* key : std::vector<CTrackKeyBase*>{new CStringTrackKey, new CTextTrackKey,
                                                          new CMomentEventKey, new CMessageEventKey})
        key->Release(false);
    // Taken after the prototypes exist, so the later difference comes from texts and the message
    // array alone.
    const int64_t before = MemoryManager_GetStats().heapBlocks;
    auto* string = new CStringTrackKey;
    string->m_value = Text("hello");
    auto* text = new CTextTrackKey;
    text->m_text = Text("words");
    auto* moment = new CMomentEventKey;
    moment->m_eventName = Text("fn");
    auto* message = new CMessageEventKey;
    // The count is set along with the array, since the array itself does not record how many
    // entries it has.
    message->m_messageCount = 2;
    message->m_messages = static_cast<char**>(MemoryManager::Alloc(65536, __FILE__, __LINE__, true));
    message->m_messages[0] = Text("a");
    message->m_messages[1] = Text("b");
    auto* empty = new CStringTrackKey;  // never given a text
    // Six blocks: "hello", "words", "fn", the message array, "a" and "b". The key objects do not
    // show up in this count, and the key without a text adds nothing.
    EXPECT_EQ(MemoryManager_GetStats().heapBlocks, before + 6);
    for (CTrackKeyBase* key : std::vector<CTrackKeyBase*>{string, text, moment, message, empty})
        key->Release(false);
    // Back at the starting count, so the message key has freed its two strings as well as the
    // array that held them.
    EXPECT_EQ(MemoryManager_GetStats().heapBlocks, before);
}

TEST_F(KeyframeStoreTest, ChannelMapsGrowReplaceAndGiveTheFirstKeyInBucketOrder) {
    Keyframe<CAudioTrackKey*> keyframe;
    EXPECT_EQ(keyframe.m_kind, kObjectKeyframe);
    EXPECT_STREQ(keyframe.m_className, "SequenceKeyframe");
    EXPECT_STREQ(keyframe.m_prototype->m_className, "SequenceKeyframePrototype");
    EXPECT_EQ(keyframe.Frame(), 0);
    EXPECT_EQ(keyframe.Length(), 0);
    EXPECT_FALSE(keyframe.m_stretch);
    EXPECT_FALSE(keyframe.m_disabled);
    // Even an untouched keyframe has a map, with one slot and a threshold of 0. The capacity then
    // goes 1, 2, 4 as the first, second and third channel are put in.
    EXPECT_EQ(keyframe.m_channels->Capacity(), 1u);
    EXPECT_EQ(keyframe.m_channels->GrowThreshold(), 0u);
    EXPECT_EQ(keyframe.FirstKey(), nullptr);

    auto* a = new CAudioTrackKey;
    auto* b = new CAudioTrackKey;
    auto* c = new CAudioTrackKey;
    auto* d = new CAudioTrackKey;
    // A refused null must leave no entry behind, or a walk over the map would meet a used slot
    // without a key.
    EXPECT_FALSE(keyframe.SetChannel(9, nullptr)) << "no null key";
    EXPECT_EQ(keyframe.m_channels->Count(), 0u);
    ASSERT_TRUE(keyframe.SetChannel(5, a));
    EXPECT_EQ(keyframe.m_channels->Capacity(), 1u);
    ASSERT_TRUE(keyframe.SetChannel(2, b));
    EXPECT_EQ(keyframe.m_channels->Capacity(), 2u);
    ASSERT_TRUE(keyframe.SetChannel(7, c));
    EXPECT_EQ(keyframe.m_channels->Capacity(), 4u);
    // Channel 2 already has a key, so its value is replaced in place: the count stays 3 and b is
    // no longer in the map.
    ASSERT_TRUE(keyframe.SetChannel(2, d));
    EXPECT_EQ(keyframe.m_channels->Count(), 3u);
    EXPECT_EQ(keyframe.m_channels->Find(2)->value, d) << "the second key of a channel stays";

    // The first key is the first entry of the walk the core map gives.
    CAudioTrackKey* walk_first = nullptr;
    // A hash of 0 marks an empty slot. The first used slot depends on how the channels hash, so
    // the first key need be neither the lowest channel nor the one added first.
    for (uint32_t i = 0; i < keyframe.m_channels->Capacity() && !walk_first; ++i)
        if (keyframe.m_channels->SlotAt(i).hash != 0) walk_first = keyframe.m_channels->SlotAt(i).value;
    EXPECT_EQ(keyframe.FirstKey(), walk_first);
}

TEST_F(KeyframeStoreTest, MarkingKeepsKeysAndAFreedKeyframeLeavesThemAlive) {
    auto* store = StoreOf({{0, 1}});
    // Only the store is made a root, so the keyframe and its key survive the first collection just
    // because marking reaches them through it.
    GC_AddGlobalObject(store);
    CGraphicTrackKey* key = store->At(0)->FirstKey();
    CWeakRef* watch_key = gc_test::Watch(key);
    CWeakRef* watch_keyframe = gc_test::Watch(store->At(0));
    Collect();
    EXPECT_TRUE(gc_test::Alive(watch_key)) << "store -> keyframe -> key";
    EXPECT_TRUE(gc_test::Alive(watch_keyframe));

    // A script holds the key; the keyframe goes.
    GC_AddGlobalObject(key);
    // Setting the count to 0 hides the keyframe from marking without freeing it by hand. The key
    // is a root of its own by now, so the collection must take the keyframe and leave the key.
    store->m_count = 0;
    Collect();
    EXPECT_FALSE(gc_test::Alive(watch_keyframe));
    ASSERT_TRUE(gc_test::Alive(watch_key));
    // Reading a field shows that the key still has its contents after the keyframe that held it
    // has gone.
    EXPECT_EQ(key->m_spriteIndex, -1);
    GC_RemoveGlobalObject(key);
    GC_RemoveGlobalObject(store);
}

TEST_F(KeyframeStoreTest, StoresAreNamedPlainObjectsMadeByTracksAndSequences) {
    GraphicStore store;
    EXPECT_EQ(store.m_kind, kObjectKeyframeStore);
    EXPECT_STREQ(store.m_className, "SequenceKeyframeStore");
    EXPECT_EQ(store.GetKeyframeCount(), 0);
    EXPECT_EQ(store.m_capacity, 0);

    CSequence* sequence = CSequenceManager::NewSequence();
    ASSERT_NE(sequence->m_messageEventKeyframes, nullptr);
    ASSERT_NE(sequence->m_momentKeyframes, nullptr);
    // These track types come with a keyframe store of their own; types 8 and 11, checked at the
    // end, are created without one.
    for (int32_t type : {1, 2, 3, 4, 5, 6, 7, 13, 14, 17}) {
        CSequenceBaseTrack* track = Track_Create(type);
        SCOPED_TRACE(type);
        ASSERT_NE(track, nullptr);
        ASSERT_NE(track->GetKeyframeStore(), nullptr);
        EXPECT_EQ(track->GetKeyframeStore()->m_kind, kObjectKeyframeStore);
    }
    for (int32_t type : {8, 11}) EXPECT_EQ(Track_Create(type)->GetKeyframeStore(), nullptr);
}

TEST_F(KeyframeStoreTest, AddKeyframeSortsRefusesDuplicatesAndBadNumbersAndGrowsByDoubling) {
    auto* store = StoreOf({{10, 5}, {20, 0}});
    // Capacity follows the count by doubling: two keyframes fit in 2, the third raises it to 4,
    // the fourth still fits and the fifth raises it to 8.
    EXPECT_EQ(store->m_capacity, 2);
    const int32_t stamp = store->m_changeStamp;
    // One map is offered five times. The four refusals must leave it untouched and still owned by
    // the test, or the accepted call further down would pass a map already deleted.
    auto* kept = OneKey();
    EXPECT_FALSE(store->AddKeyframe(true, kept, 10, 1)) << "exact duplicate";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN compares false with everything, so it would have no place in a sorted list, and infinite
    // frames or lengths are refused as well.
    EXPECT_FALSE(store->AddKeyframe(true, kept, nan, 1));
    EXPECT_FALSE(store->AddKeyframe(true, kept, 3, inf));
    EXPECT_FALSE(store->AddKeyframe(true, kept, -inf, 1));
    EXPECT_EQ(store->GetKeyframeCount(), 2);
    // A refused call must not look like a change, so the stamp has to stay too.
    EXPECT_EQ(store->m_changeStamp, stamp);

    // Frame 15 goes between 10 and 20, so the keyframe at 20 moves from index 1 to index 2. The
    // first argument becomes the keyframe's stretch flag.
    ASSERT_TRUE(store->AddKeyframe(true, kept, 15, 2));
    EXPECT_EQ(store->m_capacity, 4);
    ASSERT_EQ(store->GetKeyframeCount(), 3);
    EXPECT_EQ(store->At(1)->Frame(), 15);
    EXPECT_EQ(store->At(1)->Length(), 2);
    EXPECT_TRUE(store->At(1)->m_stretch);
    EXPECT_FALSE(store->At(1)->m_disabled);
    EXPECT_EQ(store->At(1)->m_channels, kept) << "the keyframe took the map";
    EXPECT_EQ(store->At(0)->Frame(), 10);
    EXPECT_EQ(store->At(2)->Frame(), 20);
    EXPECT_GT(store->m_changeStamp, store->At(1)->m_changeStamp) << "keyframe, then store";
    ASSERT_TRUE(store->AddKeyframe(false, OneKey(), 1, 0));
    EXPECT_EQ(store->At(0)->Frame(), 1);
    ASSERT_TRUE(store->AddKeyframe(false, OneKey(), 30, 0));
    EXPECT_EQ(store->m_capacity, 8);

    // A full store refuses before it would overflow its capacity.
    const int32_t count = store->m_count;
    // The limit is reached by raising the count alone; the array does not have that many entries.
    // The refusal therefore has to come before the store looks at its keyframes, and the real
    // count is put back before the store is used again.
    store->m_count = GraphicStore::kMaxKeyframes;
    auto* refused = OneKey();
    EXPECT_FALSE(store->AddKeyframe(false, refused, 99, 0));
    store->m_count = count;
    // The store did not take this map, so the test still owns it.
    delete refused;
}

TEST_F(KeyframeStoreTest, StampsRiseFromNewerKeysAndFromTheCurvesRealKeysName) {
    auto* store = StoreOf({{0, 1}});
    // Asking once lets the store's stamp catch up with the keys below it, so that the value read
    // next is settled.
    store->IsChangedSince(0);
    const int32_t before = store->m_changeStamp;
    EXPECT_FALSE(store->IsChangedSince(before));
    // A newer key put into the old keyframe.
    store->At(0)->SetChannel(1, new CGraphicTrackKey);
    EXPECT_TRUE(store->IsChangedSince(before));

    // Real keyframes follow the curve in the slot their key names, not the embedded curve.
    CAnimCurve* listed = AnimCurve_Create();
    ASSERT_GE(listed->m_index, 0);
    auto* real_store = new CKeyFrameStore<CRealTrackKey*>;
    auto* real_map = new Keyframe<CRealTrackKey*>::ChannelMap(1);
    auto* real_key = new CRealTrackKey;
    // This key names a listed curve and also has an embedded one, with the flag set, so the test
    // can change each in turn and see which one counts.
    real_key->m_curveIndex = listed->m_index;
    real_key->m_hasEmbeddedCurve = true;
    real_key->m_embeddedCurve = new CAnimCurve;
    real_map->Insert(0, real_key);
    ASSERT_TRUE(real_store->AddKeyframe(false, real_map, 0, 1));
    // The colour key names the same listed curve and serves as the contrast: changing that curve
    // must move the real store and not this one.
    auto* colour_store = new CKeyFrameStore<CColorTrackKey*>;
    auto* colour_map = new Keyframe<CColorTrackKey*>::ChannelMap(1);
    auto* colour_key = new CColorTrackKey;
    colour_key->m_curveIndex = listed->m_index;
    colour_map->Insert(0, colour_key);
    ASSERT_TRUE(colour_store->AddKeyframe(false, colour_map, 0, 1));
    // Moving the serial on keeps the changes below apart from the stamps recorded here.
    SequenceChangeSerial_Next();
    const int32_t real_stamp = real_store->m_changeStamp;
    const int32_t colour_stamp = colour_store->m_changeStamp;
    EXPECT_FALSE(real_store->IsChangedSince(real_stamp));

    real_key->m_embeddedCurve->MarkChanged();
    SequenceChangeSerial_Next();
    EXPECT_FALSE(real_store->IsChangedSince(real_stamp)) << "the embedded curve is not consulted";
    listed->MarkChanged();
    SequenceChangeSerial_Next();
    // The keyframe is asked before the store, to show that the change is found at its level and
    // then passed up.
    EXPECT_TRUE(real_store->At(0)->IsChangedSince(real_stamp));
    EXPECT_TRUE(real_store->IsChangedSince(real_stamp));
    EXPECT_FALSE(colour_store->IsChangedSince(colour_stamp)) << "colour keyframes look at their keys";
}

constexpr int32_t kNone = -1;

// One search and its expected answer. The playhead moves from previous to head, and the sign of
// direction tells a backward move or a wrap from a plain forward one. Results are two index
// ranges: the first for the part before a wrap or bounce, the second for the part after it. Both
// ends of a range are included, in the order of travel, so a backward move can give first 2 and
// last 0; kNone in both means an empty range.
struct SearchCase {
    const char* what;
    int32_t mode;
    float previous, head, direction;
    bool inclusive, wrapped;
    bool found;
    int32_t first0, last0, first1, last1;
};

TEST_F(KeyframeStoreTest, FindKeyframesFollowsBoundsAndModes) {
    // A at 0 (length 0), B at 10 (length 5), C at 20 (length 0); sequence length 20, one frame a step.
    auto* store = StoreOf({{0, 0}, {10, 5}, {20, 0}});
    // A plain move includes its start and leaves out its end: 10 to 11 finds B at 10, 9 to 10 does
    // not. B covers 10 to 15, so 12 to 13 and 15 to 16 find it too, while 16 down to 15 stops
    // short of it. In a loop, 19 to 1 forward splits into 19 to 20, giving C, and 0 to 1, giving
    // A. A ping-pong bounce reports only the keyframe at the turning end, in the second range.
    const SearchCase cases[] = {
        {"once 9-10: B on the open upper bound", 0, 9, 10, 1, false, false, false, kNone, kNone, kNone,
         kNone},
        {"once 10-11", 0, 10, 11, 1, false, false, true, 1, 1, kNone, kNone},
        {"once 12-13: B's span reaches", 0, 12, 13, 1, false, false, true, 1, 1, kNone, kNone},
        {"once 15-16: closed lower bound", 0, 15, 16, 1, false, false, true, 1, 1, kNone, kNone},
        {"once 16-15: open lower bound", 0, 16, 15, -1, false, false, false, kNone, kNone, kNone, kNone},
        {"once 19-20 inclusive", 0, 19, 20, 1, true, false, true, 2, 2, kNone, kNone},
        {"once 19-20", 0, 19, 20, 1, false, false, false, kNone, kNone, kNone, kNone},
        {"once 10-9", 0, 10, 9, -1, false, false, true, 1, 1, kNone, kNone},
        {"once 1-0 inclusive", 0, 1, 0, -1, true, false, true, 0, 0, kNone, kNone},
        {"once 1-0", 0, 1, 0, -1, false, false, false, kNone, kNone, kNone, kNone},
        {"once 0-20 inclusive", 0, 0, 20, 1, true, false, true, 0, 2, kNone, kNone},
        {"once 20-0 inclusive", 0, 20, 0, -1, true, false, true, 2, 0, kNone, kNone},
        {"loop 19-1: C then A", 1, 19, 1, 1, true, false, true, 2, 2, 0, 0},
        {"loop from exactly 20", 1, 20, 1, 1, true, false, true, kNone, kNone, 0, 0},
        {"loop full lap", 1, 5, 5, 1, true, true, true, 1, 2, 0, 0},
        {"loop forward", 1, 10, 11, 1, true, false, true, 1, 1, kNone, kNone},
        {"loop down over 0", 1, 1, 19, -1, true, false, true, 0, 0, 2, 2},
        {"ping-pong bounce at the end", 2, 19.5f, 19.5f, -1, true, false, true, kNone, kNone, 2, 2},
        {"ping-pong no bounce, end", 2, 19, 20, 1, true, false, false, kNone, kNone, kNone, kNone},
        {"ping-pong no bounce, start", 2, 1, 0, -1, true, false, false, kNone, kNone, kNone, kNone},
        {"ping-pong bounce at 0", 2, 0.5f, 0.5f, 1, true, false, true, kNone, kNone, 0, 0},
        {"unknown mode", 3, 0, 20, 1, true, false, false, kNone, kNone, kNone, kNone},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled with 7, which is no expected result, so a search that leaves an entry unwritten
        // fails even when it finds nothing.
        int32_t first[2] = {7, 7}, last[2] = {7, 7};
        // The 1 and 20 are the frames per step and the sequence length that the expected ranges
        // were worked out for.
        EXPECT_EQ(store->FindKeyframes(c.mode, first, last, c.inclusive, c.wrapped, 1, 20, c.previous, c.head,
                                       c.direction),
                  c.found);
        EXPECT_EQ(first[0], c.first0);
        EXPECT_EQ(last[0], c.last0);
        EXPECT_EQ(first[1], c.first1);
        EXPECT_EQ(last[1], c.last1);
    }
}

TEST_F(KeyframeStoreTest, SearchEdgeStores) {
    // Left unset on purpose of the check below: even an empty store has to write -1 into all four
    // entries before it returns false.
    int32_t first[2], last[2];
    GraphicStore empty;
    EXPECT_FALSE(empty.FindKeyframes(0, first, last, true, false, 1, 20, 0, 20, 1));
    for (int32_t i : {0, 1}) {
        EXPECT_EQ(first[i], -1);
        EXPECT_EQ(last[i], -1);
    }
    // An earlier, longer keyframe under a later one is not reported.
    auto* overlap = StoreOf({{0, 10}, {2, 1}});
    EXPECT_FALSE(overlap->FindKeyframes(0, first, last, false, false, 1, 20, 5, 6, 1));

    // A list put in any order: every probe stays inside the array.
    auto* reversed = StoreOf({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}});
    std::swap(reversed->m_keyframes[0], reversed->m_keyframes[4]);
    std::swap(reversed->m_keyframes[1], reversed->m_keyframes[3]);
    // The swaps write the array directly and bypass the setters, so the copied spans have to be
    // dropped by hand or the search would still use the sorted ones.
    reversed->InvalidateSpans();
    // Steps of 0.5 are exact in a float, so both loops end on 6 and give 15 values each, or 675
    // searches over three modes. They include standing still, where direction is 0, and positions
    // before the first and past the last keyframe.
    for (float from = -1; from <= 6; from += 0.5f)
        for (float to = -1; to <= 6; to += 0.5f)
            for (int32_t mode : {0, 1, 2}) {
                if (reversed->FindKeyframes(mode, first, last, true, false, 1, 5, from, to, to - from)) {
                    // With a list out of order, which keyframes are found is left open. The only
                    // rule is that indices stay between -1 and 4, so a caller can use them without
                    // reading outside the array.
                    for (int32_t i : {0, 1}) {
                        EXPECT_GE(first[i], -1);
                        EXPECT_LT(first[i], 5);
                        EXPECT_GE(last[i], -1);
                        EXPECT_LT(last[i], 5);
                    }
                }
            }
}

// The search reads a copy of the frames; moving a keyframe must reach it.
TEST_F(KeyframeStoreTest, TheSearchSeesAKeyframeMovedOrResized) {
    auto* store = StoreOf({{0, 0}, {10, 1}, {20, 0}});
    int32_t first[2], last[2];
    // This first search also makes the store copy the spans; without it, the searches after the
    // move could build a fresh copy and prove nothing about a stale one.
    ASSERT_TRUE(store->FindKeyframes(0, first, last, false, false, 1, 20, 9.5f, 10.5f, 1));
    EXPECT_EQ(first[0], 1);
    // Moving the keyframe to 12 makes it cover 12 to 13. The old window around 10 must now be
    // empty, and the one around 12 must find it at the same index.
    store->At(1)->SetFrame(12);
    EXPECT_FALSE(store->FindKeyframes(0, first, last, false, false, 1, 20, 9.5f, 10.5f, 1));
    ASSERT_TRUE(store->FindKeyframes(0, first, last, false, false, 1, 20, 11.5f, 12.5f, 1));
    EXPECT_EQ(first[0], 1);
    // With length 5 it covers 12 to 17, so 15.5 to 16.5 now lies inside it, which it did not while
    // the length was 1.
    store->At(1)->SetLength(5);
    ASSERT_TRUE(store->FindKeyframes(0, first, last, false, false, 1, 20, 15.5f, 16.5f, 1));
    EXPECT_EQ(first[0], 1);
}

int g_momentCalls = 0;
void MomentBuiltin(RValue& result, CInstance*, CInstance*, int, RValue*) {
    ++g_momentCalls;
    result = RValue_Real(0);
}

TEST_F(KeyframeStoreTest, PrepareBindsMomentsOnceAndFreesTheirNames) {
    // The function has to be registered before the sequence is prepared, because that is when
    // names are looked up.
    ASSERT_TRUE(Builtin_Register("seq_test_moment", &MomentBuiltin, 0));
    CSequence* sequence = CSequenceManager::NewSequence();
    // Adds a moment with a heap copy of the name, which the key owns. The key is returned so that
    // the test can look at it after preparing.
    auto add = [&](float frame, const char* name) {
        auto* map = new Keyframe<CMomentEventKey*>::ChannelMap(1);
        auto* key = new CMomentEventKey;
        key->m_eventName = Text(name);
        map->Insert(0, key);
        EXPECT_TRUE(sequence->m_momentKeyframes->AddKeyframe(false, map, frame, 0));
        return key;
    };
    CMomentEventKey* found = add(0, "seq_test_moment");
    CMomentEventKey* missing = add(5, "no_such_function");
    // A name that matches no function does not make preparing fail; the result is true with one of
    // the two unresolved.
    EXPECT_TRUE(Sequence_Prepare());
    // Names are dropped whether or not they were found, so a missing function is not looked up
    // again on the next call.
    EXPECT_EQ(found->m_eventName, nullptr);
    EXPECT_EQ(missing->m_eventName, nullptr);
    const RValue* event = found->GetVarByName("event");
    ASSERT_NE(event, nullptr);
    // The bound function is stored as a method object in the script variable, replacing the -1 it
    // started with. The unresolved key keeps that -1.
    EXPECT_EQ(event->Kind(), kValueStruct);
    ASSERT_NE(event->obj, nullptr);
    EXPECT_EQ(event->obj->m_kind, kObjectMethod);
    EXPECT_EQ(missing->GetVarByName("event")->real, -1);
    EXPECT_TRUE(Sequence_Prepare()) << "nothing left to resolve";
    EXPECT_EQ(found->GetVarByName("event")->obj, event->obj);
}

}  // namespace
