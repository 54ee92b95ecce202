// Vertex formats as scripts build them: element layout, ids, the builder's refusals, the look-up
// cache, teardown, and byte swapping of vertex data.
#include "gfx/vertex_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/graphics_window_fixture.h"
#include "gfx/vertex_builtin_calls.h"

namespace {

using gfx_test::FormatOf;
using gfx_test::VCall;
using gfx_test::VError;

// Every test ends with the reset form of FreeAll, which also drops a format still under
// construction. Without it, a test that stops between begin and end would make the next test's
// begin fail. The formats go before the base class tears down because freeing them flushes the
// vertex batch.
class VertexFormatBuiltins : public gfx_test::GraphicsWindowTest {
protected:
    void TearDown() override {
        VertexFormat_FreeAll(true);
        GraphicsWindowTest::TearDown();
    }
};

// Two floats take 8 bytes and a colour takes 4, so position sits at 0, colour at 8 and texcoord at
// 12, and the stride is 12 + 8 = 20.
TEST_F(VertexFormatBuiltins, ElementsPackInDeclarationOrder) {
    const int id = FormatOf({"position", "colour", "texcoord"});
    const VertexFormat* f = VertexFormat_Find(id);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->elementCount, 3);
    const uint32_t offsets[3] = {0, 8, 12};
    const uint32_t types[3] = {2, 5, 2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f->elements[i].offset, offsets[i]) << i;
        EXPECT_EQ(f->elements[i].type, types[i]) << i;
        // An element's bit follows its index in the format, not its usage, so three elements give
        // the mask 1 | 2 | 4 = 7.
        EXPECT_EQ(f->elements[i].bit, 1u << i) << i;
    }
    EXPECT_EQ(f->stride, 20u);
    EXPECT_EQ(f->allElementsMask, 7u);
    // This mask goes by usage instead: bits 1, 2 and 4 stand for position, colour and texture
    // coordinate.
    EXPECT_EQ(f->usageMask, 0b10110u);
    ASSERT_NE(f->glElements, nullptr) << "the GL description is built at the end";
    EXPECT_EQ(f->glElements[1].normalised, 1);

    // The spellings "color" and "textcoord" must build the same elements as "colour" and
    // "texcoord".
    const VertexFormat* n = VertexFormat_Find(FormatOf({"position_3d", "normal", "color", "textcoord"}));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->stride, 12u + 12 + 4 + 8);
    EXPECT_EQ(n->elements[1].usage, 3u);
    EXPECT_EQ(n->elements[2].usage, 2u);
}

TEST_F(VertexFormatBuiltins, IdsCountUpWithBit24AndAreNeverReused) {
    const int first = FormatOf({"position"});
    EXPECT_EQ(first & kVertexFormatIdBit, kVertexFormatIdBit);
    VCall("vertex_format_delete", {static_cast<double>(first)});
    const int second = FormatOf({"position"});
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(VertexFormat_Find(first), nullptr);
    // Ids that share a bucket (the low 7 bits) are told apart.
    for (int i = 0; i < 127; ++i) FormatOf({"colour"});
    // The 127 colour formats took the ids second + 1 to second + 127, so this one is second + 128
    // and has the same low 7 bits as second.
    const int sameBucket = FormatOf({"normal"});
    EXPECT_EQ(sameBucket & 127, second & 127);
    ASSERT_NE(VertexFormat_Find(second), nullptr);
    // Type 2 belongs to the position format and usage 3 to the normal format, so a look-up that
    // stopped at the bucket without comparing ids would fail one of these checks.
    EXPECT_EQ(VertexFormat_Find(second)->elements[0].type, 2u);
    EXPECT_EQ(VertexFormat_Find(sameBucket)->elements[0].usage, 3u);
}

TEST_F(VertexFormatBuiltins, BuilderRefusalsNameTheCalledFamilyMember) {
    struct Case {
        const char* call;
        std::vector<double> args;
        const char* message;
    };
    // No format under construction.
    const Case idle[] = {
        {"vertex_format_end", {}, "vertex_format_end(): Can't end format, you haven't started one yet."},
        {"vertex_format_add_position", {}, "vertex_format_add_position(): haven't started a new format."},
        {"vertex_format_add_position_3d",
         {},
         "vertex_format_add_position_3d(): haven't started a new format."},
        {"vertex_format_add_normal", {}, "vertex_format_add_normal(): haven't started a new format."},
        {"vertex_format_add_color", {}, "vertex_format_add_colour(): haven't started a new format."},
        {"vertex_format_add_texcoord", {}, "vertex_format_add_textcoord(): haven't started a new format."},
        {"vertex_format_add_custom", {1, 1}, "vertex_format_add_custom(): haven't started a new format."},
        {"vertex_format_add_custom", {7, 1}, "vertex_format_add_custom(): illegal types"},
        {"vertex_format_add_custom", {0, 1}, "vertex_format_add_custom(): illegal types"},
        {"vertex_format_add_custom", {1, 15}, "vertex_format_add_custom(): illegal usage"},
        {"vertex_format_add_custom", {1, 0}, "vertex_format_add_custom(): illegal usage"},
        {"vertex_format_begin", {1}, "vertex_format_begin(): Illegal argument count"},
    };
    // No format is open here, yet bad custom arguments still report the type or usage, so those
    // checks come before the one for a started format. Types 0 and 7 and usages 0 and 15 lie just
    // outside the accepted ranges. Alternative spellings report one shared name: add_color answers
    // as add_colour.
    for (const Case& c : idle) EXPECT_EQ(VError(c.call, c.args), c.message) << c.call;

    // The -1 is a real numeric result of a successful begin; VCall gives -12345 when the result is
    // not a number.
    EXPECT_EQ(VCall("vertex_format_begin"), -1);
    EXPECT_EQ(VError("vertex_format_begin"),
              "vertex_format_begin(): Can't start a new format, still creating another one.");
    // Each element owns one bit of a 32-bit mask, so 32 is the limit. The refused additions must
    // leave the builder intact, as the end call below still yields all 32 elements.
    for (int i = 0; i < 31; ++i) EXPECT_EQ(VError("vertex_format_add_position"), "") << i;
    EXPECT_EQ(VError("vertex_format_add_position"), "") << "the 32nd element";
    EXPECT_EQ(VError("vertex_format_add_position"), "vertex_format_add_position(): Too many elements");
    EXPECT_EQ(VError("vertex_format_add_colour"), "vertex_format_add_colour(): Too many elements");
    EXPECT_EQ(VError("vertex_format_add_custom", {1, 1}), "vertex_format_add_custom(): Too many elements");
    const VertexFormat* full = VertexFormat_Find(static_cast<int>(VCall("vertex_format_end")));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->elementCount, 32);
    // The full mask is an edge case, because shifting a 32-bit one left by 32 is undefined in C++.
    EXPECT_EQ(full->allElementsMask, 0xFFFFFFFFu);
}

TEST_F(VertexFormatBuiltins, CustomElementsStoreUsagesFiveAndSixAsTextureCoordinates) {
    VCall("vertex_format_begin");
    const double usages[] = {5, 6, 7, 14};
    for (double u : usages) VCall("vertex_format_add_custom", {6, u});
    const VertexFormat* f = VertexFormat_Find(static_cast<int>(VCall("vertex_format_end")));
    ASSERT_NE(f, nullptr);
    // Usages 5 and 6 become 4, while 7 and 14 are stored unchanged. Each type 6 element takes 4
    // bytes, hence the stride of 16.
    const uint32_t stored[] = {4, 4, 7, 14};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f->elements[i].usage, stored[i]) << i;
    EXPECT_EQ(f->stride, 16u);
}

TEST_F(VertexFormatBuiltins, FindKeepsNoDeletedFormatInItsCache) {
    const int id = FormatOf({"position"});
    const VertexFormat* f = VertexFormat_Find(id);
    // The repeated look-up makes sure the format has been found recently before it is deleted, so
    // a stale cache entry would show up as a non-null result below.
    EXPECT_EQ(VertexFormat_Find(id), f);
    EXPECT_TRUE(VertexFormat_Exists(id));
    VCall("vertex_format_delete", {static_cast<double>(id)});
    EXPECT_EQ(VertexFormat_Find(id), nullptr);
    EXPECT_FALSE(VertexFormat_Exists(id));
    EXPECT_EQ(VError("vertex_format_delete", {static_cast<double>(id)}), "") << "unknown ids are ignored";
    EXPECT_EQ(VError("vertex_format_delete", {12345}), "");
}

TEST_F(VertexFormatBuiltins, DeleteAndFreeAllFlushTheBatchFirst) {
    const int id = FormatOf({"position", "colour"});
    Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 3);
    VCall("vertex_format_delete", {static_cast<double>(id)});
    EXPECT_EQ(g_VertexBatch.used, 0);
    // The delete above emptied the batch, so it needs new vertices before FreeAll can show its own
    // flush.
    Graphics_ReserveVertices(kPrimTriangleList, nullptr, 16, 3);
    VertexFormat_FreeAll();
    EXPECT_EQ(g_VertexBatch.used, 0);
}

TEST_F(VertexFormatBuiltins, FreeAllEmptiesTheRegistryAndItsResetFormDropsTheBuilder) {
    const int a = FormatOf({"position"});
    // This look-up gives the cache an entry that FreeAll has to drop as well.
    VertexFormat_Find(a);
    VCall("vertex_format_begin");
    VertexFormat_FreeAll();
    EXPECT_EQ(VertexFormat_Find(a), nullptr);
    EXPECT_NE(VError("vertex_format_begin"), "") << "the plain form keeps the format being built";
    VertexFormat_FreeAll(true);
    // This successful begin also opens the format that the next two calls extend and finish.
    EXPECT_EQ(VError("vertex_format_begin"), "");
    VCall("vertex_format_add_position");
    EXPECT_NE(VertexFormat_Find(static_cast<int>(VCall("vertex_format_end"))), nullptr);
}

TEST_F(VertexFormatBuiltins, SwapEndianReversesEachComponentWithinTheBlock) {
    // (float2, colour, ubyte4): 4 components of 4 bytes per 16-byte vertex.
    VCall("vertex_format_begin");
    VCall("vertex_format_add_position");
    VCall("vertex_format_add_colour");
    VCall("vertex_format_add_custom", {6, 1});
    const VertexFormat* f = VertexFormat_Find(static_cast<int>(VCall("vertex_format_end")));
    ASSERT_NE(f, nullptr);
    // Each byte starts out holding its own index, so its value after the swap tells where it came
    // from.
    auto bytes = [](int n) {
        std::vector<uint8_t> b(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        return b;
    };
    // The byte that position i holds once the vertices from `first` (an offset) are swapped.
    auto swapped = [](int i, int first, int end, int size) {
        // The position is taken relative to the first swapped byte, modulo the block. For first 40
        // and size 48, byte 0 gives p = 8, which is inside the 32 swapped bytes, so it holds (40 +
        // 8 + 3) % 48 = 3. Byte 36 gives p = 44, outside the range, and keeps its value.
        const int p = ((i - first) % size + size) % size;
        if (p >= end - first) return i;
        const int component = p - p % 4;
        return (first + component + 3 - p % 4) % size;
    };
    struct Case {
        const char* name;
        int64_t count, offset, size;
        bool wrap;
        int blockSize, swappedFrom, swappedBytes;  // the expected swapped range
    };
    // With a stride of 16, a count of 9 from offset 16 in 48 bytes is cut to (48 - 16) / 16 = 2
    // vertices. When wrapping, 7 is cut to 32 / 16 = 2, since going round again would swap the
    // same bytes back.
    const Case cases[] = {
        {"two vertices", 2, 0, 48, false, 48, 0, 32},
        {"count cut to the block", 9, 16, 48, false, 48, 16, 32},
        {"offset past the block", 1, 60, 48, false, 48, 0, 0},
        {"wrapping from the end", 2, 40, 48, true, 48, 40, 32},
        {"wrapping count cut to size / stride", 7, 0, 32, true, 32, 0, 32},
        {"no size and wrap: nothing", 2, 0, -1, true, 48, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data = bytes(c.blockSize);
        VertexFormat_SwapEndian(f, data.data(), c.count, c.offset, c.size, c.wrap);
        for (int i = 0; i < c.blockSize; ++i) {
            const int expected = c.swappedBytes == 0
                                     ? i
                                     : swapped(i, c.swappedFrom, c.swappedFrom + c.swappedBytes, c.blockSize);
            ASSERT_EQ(data[static_cast<size_t>(i)], expected) << "byte " << i;
        }
    }
    // A null block must be accepted; the check is simply that the call returns.
    VertexFormat_SwapEndian(f, nullptr, 1, 0, 16, false);
}

}  // namespace
