// The script view of keyframe data: one class per key kind, as scripts read and write it.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "core/gc_test_support.h"
#include "core/script_objects.h"
#include "seq/anim_curve.h"
#include "seq/track_keys.h"
#include "seq_test_support.h"
#include "support/script_error_catch.h"

namespace {

using seq_test::ArrayOf;
using seq_test::Get;
using seq_test::Set;
using seq_test::StructOf;
using seq_test::Text;

// Fixture that gathers script values needing release in one list, so a test can build nested
// arrays and strings inline and leave the freeing to the end.
class KeyScriptTest : public seq_test::SeqTest {
protected:
    // Kept values are released first, while the curves and the base fixture's objects still exist,
    // since a kept value could refer to them.
    void TearDown() override {
        for (RValue& v : values_) RValue_Free(&v);
        values_.clear();
        AnimCurve_FreeAll();
        SeqTest::TearDown();
    }
    // The returned reference stays good while further values are kept, because a deque does not
    // move its elements when it grows at the end. A vector here would leave earlier references
    // dangling.
    const RValue& Keep(RValue value) { return values_.emplace_back(value); }
    const RValue& Array(const std::vector<RValue>& items) { return Keep(ArrayOf(items)); }
    // A value that is not an array gives an empty vector, so a wrong kind shows up as a failed
    // comparison. Elements are read as reals without a look at their kind, so pass just arrays of
    // reals.
    static std::vector<double> Numbers(const RValue& array) {
        std::vector<double> out;
        for (int32_t i = 0; array.Kind() == kValueArray && i < array.arr->Length(); ++i)
            out.push_back(array.arr->ElementAt(i)->real);
        return out;
    }
    // Takes over the value: the text is copied out before the value is freed, so callers must not
    // use or keep it afterwards. A null text and an empty one both come back as "".
    static std::string TextOf(RValue value) {
        std::string text = RValue_StringText(&value) ? RValue_StringText(&value) : "";
        RValue_Free(&value);
        return text;
    }
    std::deque<RValue> values_;
};

TEST_F(KeyScriptTest, EveryClassStartsWithChannelAndIndicesAreUnchecked) {
    auto* graphic = new CGraphicTrackKey;
    // The channel is a whole number, so the fraction of 3.9 is dropped and 3 is stored.
    Set(graphic, "channel", RValue_Real(3.9));
    Set(graphic, "spriteIndex", RValue_Real(99999));
    EXPECT_EQ(graphic->m_channel, 3);
    // No sprite with this number is made here; the key stores the index as given and reads it back
    // without a lookup.
    EXPECT_EQ(Get(graphic, "spriteIndex").real, 99999);
    EXPECT_EQ(ScriptErrorOf([&] { Get(graphic, "spriteIndex", 0); }),
              "trying to index a property which is not an array");

    auto* moment = new CMomentEventKey;
    EXPECT_STREQ(moment->m_className, "SequenceKeyframeData");
    EXPECT_EQ(Get(moment, "channel").real, -1);
    // The property is looked up on the prototype and then on the object, to show that "event" is
    // an ordinary variable of each moment key and not an accessor shared through the prototype.
    EXPECT_EQ(moment->m_prototype->FindSlot(Variable_FindOrAddSlot("event")), nullptr) << "only channel";
    RValue* event = moment->FindSlot(Variable_FindOrAddSlot("event"));
    ASSERT_NE(event, nullptr) << "its own property";
    EXPECT_EQ(event->real, -1);

    auto* text = new CTextTrackKey;
    Set(text, "text", Text("hello"));
    Set(text, "text", Text("bye"));
    EXPECT_EQ(TextOf(Get(text, "text")), "bye");
    Set(text, "alignmentH", RValue_Real(1));
    Set(text, "alignmentV", RValue_Real(2));
    // Both alignments share one word: horizontal in the low byte, vertical in the byte above, so 1
    // and 2 give 0x201.
    EXPECT_EQ(text->m_alignment, 0x201u);
    // Only the low byte of 0x1FF is taken. The ninth bit must not spill into the vertical part, so
    // the word becomes 0x200 | 0xFF = 0x2FF and alignmentV still reads 2.
    Set(text, "alignmentH", RValue_Real(0x1FF));
    EXPECT_EQ(text->m_alignment, 0x2FFu);
    const RValue v = Get(text, "alignmentV");
    EXPECT_EQ(v.Kind(), kValueInt32);
    EXPECT_EQ(v.v32, 2);
    EXPECT_EQ(Get(text, "alignmentH").v32, 0xFF);

    auto* string_key = new CStringTrackKey;
    EXPECT_EQ(TextOf(Get(string_key, "value")), "");
    Set(string_key, "value", Text("go"));
    EXPECT_EQ(TextOf(Get(string_key, "value")), "go");
}

TEST_F(KeyScriptTest, SequenceKeysTakeASequenceByStructOrByAValidIndex) {
    CSequence* first = CSequenceManager::NewSequence();
    CSequence* second = CSequenceManager::NewSequence();
    auto* key = new CSequenceTrackKey;
    EXPECT_EQ(Get(key, "sequence").real, -1);
    Set(key, "sequence", StructOf(second));
    EXPECT_EQ(key->m_sequenceIndex, second->m_id);
    Set(key, "sequence", RValue_Real(first->m_id));
    EXPECT_EQ(Get(key, "sequence").obj, first);
    // Neither 99 nor -1 names a sequence, so -1 cannot be written to clear the property even
    // though an unset key reads as -1. A refused write leaves the earlier index in place.
    for (const RValue& bad : {RValue_Real(99), RValue_Real(-1)}) {
        EXPECT_EQ(ScriptErrorOf([&] { Set(key, "sequence", bad); }),
                  "Invalid sequence passed to sequence property of keyframe channel");
        EXPECT_EQ(key->m_sequenceIndex, first->m_id);
    }
}

TEST_F(KeyScriptTest, ColoursAreAlphaFirstBytesAndBadComponentsCountAsZero) {
    auto* key = new CColorTrackKey;
    EXPECT_EQ(Numbers(Keep(Get(key, "color"))), (std::vector<double>{1, 1, 1, 1}));
    // Array order is alpha, red, green, blue, while the word holds alpha in the top byte and red
    // in the lowest. Alpha 0.5 * 255 = 127.5 is cut to 127, or 0x7F, and reads back as 127/255
    // rather than 0.5.
    Set(key, "color", Array({RValue_Real(0.5), RValue_Real(1), RValue_Real(0), RValue_Real(0)}));
    EXPECT_EQ(key->m_colour, 0x7F0000FFu);
    EXPECT_EQ(Numbers(Keep(Get(key, "colour"))), (std::vector<double>{127.0 / 255, 1, 0, 0}));
    EXPECT_EQ(Get(key, "color", 1).real, 1) << "element 1 is red";

    // Components are scaled by 255, cut to an integer and masked to a byte, not clamped: 1.5 gives
    // 382 = 0x17E, whose low byte is 126, and -1/255 gives -1, whose low byte is 0xFF. Values with
    // no usable integer count as 0.
    const struct {
        const char* what;
        double component;
        uint32_t red;
    } components[] = {
        {"1.5 keeps the low 8 bits of 382", 1.5, 126},
        {"negative", -1.0 / 255, 0xFF},
        {"NaN", NAN, 0},
        {"infinity", INFINITY, 0},
        {"beyond 64 bits", 1e30, 0},
    };
    for (const auto& c : components) {
        SCOPED_TRACE(c.what);
        Set(key, "colour", Array({RValue_Real(1), RValue_Real(c.component), RValue_Real(0), RValue_Real(0)}));
        EXPECT_EQ(key->m_colour & 0xFFu, c.red);
    }

    // A plain number is stored as the packed word itself. 65280 is 0xFF00, which is full green
    // with alpha 0.
    Set(key, "color", RValue_Real(65280));
    EXPECT_EQ(Numbers(Keep(Get(key, "color"))), (std::vector<double>{0, 0, 1, 0}));
    for (const char* property : {"color", "colour"}) {
        SCOPED_TRACE(property);
        // Two elements are too few for a colour. The message says "color" under both spellings,
        // and the word written before stays.
        EXPECT_EQ(ScriptErrorOf([&] {
                      Set(key, property, Array({RValue_Real(1), RValue_Real(1)}));
                  }),
                  "Invalid array passed to color property");
        EXPECT_EQ(key->m_colour, 65280u);
        EXPECT_EQ(ScriptErrorOf([&] { Get(key, property, 4); }),
                  "trying to access index 4 from an array with 4 elements");
        EXPECT_EQ(ScriptErrorOf([&] { Get(key, property, -1); }),
                  "trying to access index -1 from an array with 4 elements");
    }
}

TEST_F(KeyScriptTest, CurvesAreEmbeddedOrListedAndAValueWriteDropsThem) {
    // Eight curves are made so that index 7 names a listed one, while 99 stays out of range.
    for (int i = 0; i < 8; ++i) AnimCurve_Create();
    CAnimCurve* listed = AnimCurve_GetByIndex(7);
    auto* embedded = new CAnimCurve;
    ASSERT_EQ(embedded->m_index, -1);

    auto* real = new CRealTrackKey;
    auto* colour = new CColorTrackKey;
    // The casts give both keys one element type; a braced list of two unrelated pointer types
    // would not compile.
    for (HbObjectBase* key : {static_cast<HbObjectBase*>(real), static_cast<HbObjectBase*>(colour)}) {
        EXPECT_EQ(Get(key, "curve").real, -1);
        Set(key, "curve", StructOf(embedded));
        EXPECT_EQ(Get(key, "curve").obj, embedded);
        Set(key, "curve", RValue_Real(7));
        EXPECT_EQ(Get(key, "curve").obj, listed);
        Set(key, "curve", StructOf(AnimCurve_GetByIndex(2)));
        EXPECT_EQ(Get(key, "curve").obj, AnimCurve_GetByIndex(2)) << "a listed curve is kept by its index";
        EXPECT_EQ(ScriptErrorOf([&] { Set(key, "curve", RValue_Real(99)); }),
                  "Invalid curve passed to curve property of keyframe channel");
        EXPECT_EQ(Get(key, "curve").obj, AnimCurve_GetByIndex(2));
    }
    EXPECT_EQ(real->m_curveIndex, 2);
    EXPECT_FALSE(real->m_hasEmbeddedCurve);
    // Writing a value must also drop the curve index, otherwise the key would go on reporting the
    // curve set before.
    Set(real, "value", RValue_Real(0.25));
    EXPECT_EQ(Get(real, "value").real, 0.25);
    EXPECT_EQ(Get(real, "curve").real, -1);
    Set(colour, "color", RValue_Real(0));
    EXPECT_EQ(Get(colour, "curve").real, -1);
}

TEST_F(KeyScriptTest, EventsAreNewStringsAndAreReplacedOnlyByAnArrayOfStrings) {
    auto* key = new CMessageEventKey;
    Set(key, "events", Array({Keep(Text("start")), Keep(Text("stop"))}));
    ASSERT_EQ(key->m_messageCount, 2);
    const RValue& events = Keep(Get(key, "events"));
    ASSERT_EQ(events.arr->Length(), 2);
    EXPECT_STREQ(RValue_StringText(events.arr->ElementAt(1)), "stop");
    EXPECT_EQ(TextOf(Get(key, "events", 0)), "start");
    EXPECT_EQ(ScriptErrorOf([&] { Get(key, "events", 2); }),
              "Trying to access entry 2 in an array with 2 elements");
    EXPECT_EQ(ScriptErrorOf([&] { Set(key, "events", Keep(Text("x")), 0); }),
              "Can't currently set an individual element of the events property");
    EXPECT_EQ(ScriptErrorOf([&] {
                  Set(key, "events", Array({Keep(Text("a")), RValue_Real(1)}));
              }),
              "Entry 1 in array passed to events property is not a string");
    // Entry 0 of the refused array was a valid string, yet the list as a whole stays as it was.
    EXPECT_EQ(TextOf(Get(key, "events", 1)), "stop") << "old events kept";
    // An empty array is a valid write and clears the list.
    Set(key, "events", Array({}));
    EXPECT_EQ(key->m_messageCount, 0);
}

TEST_F(KeyScriptTest, KeysKeepTheirCurvesAndSequencesAliveAcrossACollection) {
    auto* embedded = new CAnimCurve;
    CWeakRef* curve_watch = gc_test::Watch(embedded);
    auto* colour = new CColorTrackKey;
    // The fields are set directly, and the curve is reachable only through this key, which is what
    // marking has to follow.
    colour->m_hasEmbeddedCurve = true;
    colour->m_embeddedCurve = embedded;
    auto* sequence_key = new CSequenceTrackKey;
    CSequence* sequence = CSequenceManager::NewSequence();
    // The key holds the sequence by number, not by pointer, so marking has to turn the index back
    // into an object.
    sequence_key->m_sequenceIndex = sequence->m_id;
    CWeakRef* sequence_watch = gc_test::Watch(sequence);
    gc_test::Keep("colourKey", colour);
    gc_test::Keep("sequenceKey", sequence_key);
    GC_Collect(4);
    GC_WaitForThreadIdle();
    GC_ProcessFreeLists();
    EXPECT_TRUE(gc_test::Alive(curve_watch));
    EXPECT_TRUE(gc_test::Alive(sequence_watch));
}

}  // namespace
