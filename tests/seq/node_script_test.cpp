// The script view of evaluation nodes: transform writes rebuild the matrix, colour and matrix
// writes raise their flags, and the per-kind values answer only for their kind of track.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "gfx/matrix.h"
#include "seq/sequence_track.h"
#include "seq/track_eval_node.h"
#include "seq_test_support.h"
#include "support/script_error_catch.h"

namespace {

using seq_test::ArrayOf;
using seq_test::Get;
using seq_test::Set;

// Fixture that owns every script value a test keeps: arrays read from a node or built as input go
// into values_ and are freed in TearDown. Its static helpers flatten script arrays and matrices
// into float vectors, so that a whole value can be compared at once.
class NodeScriptTest : public seq_test::SeqTest {
protected:
    void TearDown() override {
        for (RValue& v : values_) RValue_Free(&v);
        values_.clear();
        SeqTest::TearDown();
    }
    // Takes over the value, so the caller must not free it. A deque keeps references to its
    // elements valid when more are appended, so a reference returned earlier survives later calls;
    // a vector could move its elements.
    const RValue& Keep(RValue value) { return values_.emplace_back(value); }
    const RValue& Numbers(const std::vector<double>& numbers) {
        std::vector<RValue> items;
        for (double n : numbers) items.push_back(RValue_Real(n));
        return Keep(ArrayOf(items));
    }
    // The kind test sits in the loop condition, so a value that isn't an array gives an empty
    // vector and fails the comparison without arr being touched.
    static std::vector<float> Floats(const RValue& array) {
        std::vector<float> out;
        for (int32_t i = 0; array.Kind() == kValueArray && i < array.arr->Length(); ++i)
            out.push_back(static_cast<float>(array.arr->ElementAt(i)->real));
        return out;
    }
    static std::vector<float> Elements(const Matrix4x4& m) { return {&m.m[0][0], &m.m[0][0] + 16}; }
    // Translation sits in the last row: element 12 is m[3][0] and element 13 is m[3][1].
    static std::vector<float> Identity(float x = 0, float y = 0) {
        std::vector<float> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        m[12] = x;
        m[13] = y;
        return m;
    }
    std::deque<RValue> values_;
};

TEST_F(NodeScriptTest, TransformWritesRebuildTheMatrixFromTheIdentity) {
    auto* node = new TrackEvalNode;
    // Before the first transform write the matrix reads as sixteen zeros, not as the identity.
    EXPECT_EQ(Floats(Keep(Get(node, "matrix"))), std::vector<float>(16, 0.0f));
    Set(node, "posx", RValue_Real(10));
    EXPECT_EQ(Elements(node->m_matrix), Identity(10));
    // With scale 1 and no rotation, x becomes 10 - 5 = 5.
    Set(node, "xorigin", RValue_Real(5));
    EXPECT_EQ(node->m_matrix.m[3][0], 5) << "the origin comes off before the position goes on";
    EXPECT_TRUE(node->m_flags & TrackEvalNode::kOriginXGiven);

    // A second node, so that the position and origin set above don't enter the comparison.
    auto* turned = new TrackEvalNode;
    Set(turned, "rotation", RValue_Real(90));
    Matrix4x4 expected;
    Matrix_BuildRotationZ(expected, 90);
    EXPECT_EQ(Elements(turned->m_matrix), Elements(expected));

    // Element 12 is the x translation. The write goes to the matrix alone and leaves the stored
    // position at 10.
    Set(node, "matrix", RValue_Real(40), 12);
    EXPECT_EQ(Get(node, "matrix", 12).real, 40);
    // A matrix element stands for the combined transform, so writing one raises all three group
    // flags. The mask keeps other bits out of the comparison.
    const int32_t groups = (1 << kSubTypeRotation) | (1 << kSubTypePosition) | (1 << kSubTypeScale);
    EXPECT_EQ(node->m_callMask & groups, groups);
    // The rebuild starts from the stored fields, so x is 10 - 5 = 5 again and the 40 is gone.
    Set(node, "posy", RValue_Real(2));
    EXPECT_EQ(Elements(node->m_matrix), Identity(5, 2)) << "a written element is lost at the next rebuild";

    EXPECT_EQ(ScriptErrorOf([&] { Get(node, "matrix", 16); }),
              "trying to access index 16 from an array with 16 elements");
    EXPECT_EQ(ScriptErrorOf([&] { Set(node, "matrix", RValue_Real(1), -1); }),
              "Trying to access index -1 from an array with 16 elements");
    EXPECT_EQ(ScriptErrorOf([&] {
                  Set(node, "matrix", Numbers({1, 2, 3}));
              }),
              "Invalid array passed to matrix property");
    std::vector<double> sixteen;
    // Each element equals its own index, so m[3][3] must be 3 * 4 + 3 = 15.
    for (int i = 0; i < 16; ++i) sixteen.push_back(i);
    Set(turned, "matrix", Numbers(sixteen));
    EXPECT_EQ(turned->m_matrix.m[3][3], 15);
    // A scalar property refuses any index given here, even 0.
    EXPECT_EQ(ScriptErrorOf([&] { Set(node, "posx", RValue_Real(1), 0); }),
              "trying to index a property which is not an array");
}

TEST_F(NodeScriptTest, ColoursReadAlphaFirstWholeAndRedFirstByElement) {
    auto* node = new TrackEvalNode;
    EXPECT_EQ(Floats(Keep(Get(node, "colormultiply"))), (std::vector<float>{1, 1, 1, 1}));
    // Both spellings reach the same value: it is written under one and read back under the other.
    // The whole array starts with alpha, so this is alpha 0.5 and red 1, while the node stores red
    // at 0 and alpha at 3.
    Set(node, "colourmultiply", Numbers({0.5, 1, 0, 0}));
    EXPECT_EQ(Floats(Keep(Get(node, "colormultiply"))), (std::vector<float>{0.5, 1, 0, 0}));
    EXPECT_EQ(Get(node, "colormultiply", 0).real, 1) << "element 0 is red";
    EXPECT_TRUE(node->m_callMask & (1 << kSubTypeColourMultiply));

    // A fresh node has an empty call mask, which lets the test see that an element write leaves it
    // empty.
    auto* plain = new TrackEvalNode;
    Set(plain, "colormultiply", RValue_Real(0.25), 3);
    EXPECT_EQ(plain->m_colourMultiply[3], 0.25f);
    EXPECT_EQ(plain->m_callMask, 0) << "an element write raises no flag";
    // A single number is taken as a packed colour: 255 fills only the low byte, which is red, so
    // red becomes 1 and alpha stays 0.
    Set(plain, "coloradd", RValue_Real(255));
    EXPECT_EQ(std::vector<float>(plain->m_colourAdd, plain->m_colourAdd + 4),
              (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(plain->m_callMask, 1 << kSubTypeColourAdd);
    EXPECT_EQ(plain->m_colourMultiply[0], 1) << "the multiply values are untouched";

    // The message says colorAdd even though the property was written with the other spelling.
    EXPECT_EQ(ScriptErrorOf([&] { Set(plain, "colouradd", Numbers({1})); }),
              "Invalid array passed to colorAdd property");
    EXPECT_EQ(ScriptErrorOf([&] { Set(plain, "colormultiply", Numbers({1})); }),
              "Invalid array passed to colorMultiply property");
    EXPECT_EQ(ScriptErrorOf([&] { Get(plain, "coloradd", 4); }),
              "trying to access index 4 from an array with 4 elements");
    EXPECT_EQ(ScriptErrorOf([&] { Set(plain, "coloradd", RValue_Real(1), 4); }),
              "Trying to access index 4 from an array with 4 elements");
}

TEST_F(NodeScriptTest, KindValuesAnswerOnlyForTheirTrackAndTreeLinksAreReadOnly) {
    // Without a track or parent, each read falls back to a fixed number: -4 for the instance, -1
    // for the others.
    auto* bare = new TrackEvalNode;
    EXPECT_EQ(Get(bare, "spriteIndex").real, -1);
    EXPECT_EQ(Get(bare, "instanceID").real, -4);
    EXPECT_EQ(Get(bare, "track").real, -1);
    EXPECT_EQ(Get(bare, "parent").real, -1);

    auto* graphic = new TrackEvalNode;
    graphic->m_track = Track_Create(kTrackGraphic);
    graphic->m_spriteIndex = 3;
    EXPECT_EQ(Get(graphic, "spriteIndex").real, 3);
    EXPECT_EQ(Get(graphic, "instanceID").real, -4);
    // The field itself holds 0, so -1 is the answer for a track of the wrong kind. That is why the
    // ignored write below is checked on the field.
    EXPECT_EQ(Get(graphic, "frameSizeX").real, -1);
    Set(graphic, "frameSizeX", RValue_Real(64));
    EXPECT_EQ(graphic->m_frameSizeX, 0) << "ignored on other tracks";
    EXPECT_EQ(graphic->m_callMask, 0);

    auto* text = new TrackEvalNode;
    text->m_track = Track_Create(kTrackText);
    Set(text, "frameSizeY", RValue_Real(32));
    Set(text, "lineSpacing", RValue_Real(2));
    EXPECT_EQ(Get(text, "frameSizeY").real, 32);
    EXPECT_EQ(text->m_callMask, (1 << kSubTypeFrameSize) | (1 << kSubTypeLineSpacing));

    // Both directions are linked by hand, because parent is read from the child and activeTracks
    // from the parent's first child.
    graphic->m_parent = text;
    text->m_firstChild = graphic;
    EXPECT_EQ(Get(graphic, "parent").obj, text);
    EXPECT_EQ(Get(text, "activeTracks", 0).obj, graphic);
    EXPECT_EQ(Get(text, "track").obj, text->m_track);
    for (const char* property :
         {"spriteIndex", "sequence", "track", "parent", "activeTracks", "instanceID"}) {
        SCOPED_TRACE(property);
        EXPECT_EQ(ScriptErrorOf([&] { Set(text, property, RValue_Real(1)); }), "Unable to set property");
    }
}

}  // namespace
