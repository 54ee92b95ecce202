// Vertex buffers as scripts use them: the id table, the validating and unchecked writers, creation
// from byte buffers, submission into the batch, freezing into GL buffer objects, and the queries,
// drawn for real and read back.
#define GL_GLEXT_PROTOTYPES 1
#include "gfx/vertex_buffer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "core/error_checking.h"
#include "core/memory_manager.h"
#include "data/buffer_table.h"
#include "data/data_install.h"
#include "gfx/gl_draw.h"
#include "gfx/gl_vertex_buffer.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/screen_read.h"
#include "gfx/texture_draw.h"
#include "gfx/vertex_builtin_calls.h"

namespace {

using gfx_test::FormatOf;
using gfx_test::VCall;
using gfx_test::VError;
using gfx_test::WindowLog;

// A colour word (red in the low byte) as the 0xAARRGGBB value vertex_argb takes.
uint32_t ArgbWordForTest(uint32_t word) {
    // The mask keeps alpha and green where they are while the lowest and third bytes trade places,
    // so applying it twice gives the input back. For example 0x801000FF becomes 0x80FF0010.
    return (word & 0xFF00FF00u) | (word >> 16 & 0xFFu) | (word & 0xFFu) << 16;
}

// Collects what the memory failure handler reports. The handler is a lambda that captures nothing,
// so its text needs static storage. The string outlives a single test and has to be cleared before
// use.
std::string& MemoryFailures() {
    static std::string text;
    return text;
}

// Fixture that runs script-level vertex calls against a live window. SetUp puts the process-wide
// switches into a known state and TearDown empties the vertex buffer table. Tests that name ids
// such as 0 or 33 outright depend on that emptying.
class VertexBufferTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // The base set-up may skip or fail without leaving this function, so its result is tested
        // here before anything is registered. TearDown still runs in that case.
        if (IsSkipped() || HasFatalFailure()) return;
        Data_InstallHooks();
        gfx_test::RegisterVertexBuiltins();
        // The checking switch is global, so a test gets the validating writers unless it asks for
        // the unchecked ones.
        VertexBuffer_SetErrorChecking(true);
    }
    void TearDown() override {
        // Several tests finish with checking off. Restoring it here keeps that from leaking into
        // later tests, even when an ASSERT ended the test early.
        VertexBuffer_SetErrorChecking(true);
        // Walks a fixed range of ids, whether or not they hold a buffer. The largest id a test
        // creates is 64. A test that needs ids of 256 or more has to raise this bound.
        for (int id = 0; id < 256; ++id) VertexBuffer_Free(id);
        for (int id : bytes_) Buffer_Free(id);
        VertexFormat_FreeAll(true);
        GraphicsWindowTest::TearDown();
    }

    // A negative size selects the plain creation call, so this helper cannot pass a negative size
    // to the _ext call. Ids stay doubles because that is how scripts hold them.
    double NewBuffer(double size = -1) {
        return size < 0 ? VCall("vertex_create_buffer") : VCall("vertex_create_buffer_ext", {size});
    }
    // A byte buffer of `size` bytes, byte i holding i; its used size is `used`.
    int Bytes(int size, int used, int kind = kBufferKindFixed) {
        // Size and used size are set separately so that tests can tell which of the two a call
        // honours, as with 128 and 100. The fill value is cut to a byte, so the pattern repeats
        // after 255. The id is recorded for TearDown to free.
        const int id = Buffer_Create(size, kind, 1);
        IBuffer* b = Buffer_Get(id);
        for (int i = 0; i < size; ++i) b->data[i] = static_cast<uint8_t>(i);
        b->used_size = used;
        bytes_.push_back(id);
        return id;
    }
    // A (position, colour, texcoord) vertex through the validating writers.
    static void Vertex(double vb, float x, float y, double colour, float u, float v) {
        // Position, colour, texcoord is the declaration order of the format. Another order would
        // still find the right elements but would log an out-of-order warning. One call adds 8 + 4
        // + 8 = 20 bytes.
        VCall("vertex_position", {vb, x, y});
        VCall("vertex_colour", {vb, colour, 1});
        VCall("vertex_texcoord", {vb, u, v});
    }
    // A filled quad of two triangles from (x0, y0) to (x1, y1) in the format above.
    static void Quad(double vb, float x0, float y0, float x1, float y1, double colour) {
        // Both triangles share the diagonal from (x0, y0) to (x1, y1), so those two corners are
        // listed twice. The result is six vertices for a triangle list, with texture coordinates
        // running from 0 to 1.
        const float c[6][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1},
                               {x1, y1, 1, 1}, {x0, y1, 0, 1}, {x0, y0, 0, 0}};
        for (const auto& p : c) Vertex(vb, p[0], p[1], colour, p[2], p[3]);
    }
    // Dereferences without a check, so the id must name an existing buffer. VertexBuffer_Get
    // returns null for a deleted one.
    static VertexBuffer& Record(double id) { return *VertexBuffer_Get(static_cast<int32_t>(id)); }
    // Reads a T at a byte offset into the buffer's block. The memcpy avoids alignment and aliasing
    // trouble, and there is no bounds check, so the offset plus sizeof(T) must lie within the
    // block.
    template <typename T>
    static T At(double id, uint32_t offset) {
        T value;
        std::memcpy(&value, Record(id).data + offset, sizeof value);
        return value;
    }
    // Copies the whole window at four bytes per pixel. The size goes in by pointer and the
    // vector's length is computed from w and h after the call. The returned block belongs to the
    // caller and is released through MemoryManager.
    static std::vector<uint8_t> Screen() {
        int w = kWidth, h = kHeight;
        uint8_t* p = ReadScreenPixels(0, 0, &w, &h);
        std::vector<uint8_t> out(p, p + static_cast<size_t>(w) * h * 4);
        MemoryManager::Free(p);
        return out;
    }

    // Ids of the byte buffers made by Bytes, kept so that TearDown can free them.
    std::vector<int> bytes_;
};

TEST_F(VertexBufferTest, IdsTakeTheLowestEmptySlotAndTheTableDoubles) {
    std::vector<double> ids;
    // 33 buffers are one more than the first table of 32 slots holds, so the last creation makes
    // the table grow.
    for (int i = 0; i < 33; ++i) ids.push_back(NewBuffer());
    for (int i = 0; i < 33; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i);
    // Slot 5 is emptied before slot 2, yet 2 must be handed out first. Reuse therefore follows the
    // lowest number and not the order of deletion. Once both holes are filled, numbering goes on
    // at 33.
    VCall("vertex_delete_buffer", {5});
    VCall("vertex_delete_buffer", {2});
    EXPECT_EQ(NewBuffer(), 2);
    EXPECT_EQ(NewBuffer(), 5);
    EXPECT_EQ(NewBuffer(), 33);
    for (int i = 34; i < 65; ++i) EXPECT_EQ(NewBuffer(), i) << "the table grew 32 -> 64 -> 128";
}

TEST_F(VertexBufferTest, CreatedBlocksAndTheirReportedSize) {
    struct Case {
        double size;  // < -1000: vertex_create_buffer
        double capacity;
    };
    // Sizes below 256, negative ones included, are raised to 256, while 1000 is kept as it is.
    // 2147483648 is one more than a signed 32-bit integer holds and creation fails. A capacity of
    // -1 in this table marks that expected failure.
    const Case cases[] = {{-2000, 32768}, {10, 256}, {-5, 256}, {256, 256}, {1000, 1000}, {2147483648.0, -1}};
    for (const Case& c : cases) {
        const double id =
            c.size < -1000 ? VCall("vertex_create_buffer") : VCall("vertex_create_buffer_ext", {c.size});
        if (c.capacity < 0) {
            EXPECT_EQ(id, -1) << c.size;
            continue;
        }
        EXPECT_EQ(VCall("vertex_get_buffer_size", {id}), c.capacity) << c.size;
        EXPECT_EQ(VCall("vertex_get_number", {id}), 0);
    }
}

TEST_F(VertexBufferTest, QueriesAndDeletionRefuseMissingBuffers) {
    EXPECT_EQ(VError("vertex_get_number", {40}), "vertex_get_number: specified vertex buffer doesn't exists");
    EXPECT_EQ(VError("vertex_get_buffer_size", {40}), "Vertex Buffer index is out of range");
    EXPECT_EQ(VError("vertex_delete_buffer", {40}), "vertex_delete_buffer: Invalid vertex buffer specified");
    EXPECT_EQ(VError("vertex_delete_buffer", {-1}), "vertex_delete_buffer: Invalid vertex buffer specified");
    // No buffer exists in this test, so id 0 is missing as well. Getting the count message shows
    // that the number of arguments is tested before the id.
    EXPECT_EQ(VError("vertex_get_number", {0, 1}), "vertex_get_number: Illegal argument count");
    // With errors suppressed the calls return instead of stopping, which exposes their fallback
    // results: 0 for the vertex count, -1 for the size and for deletion. The flag is global and
    // must be cleared again. EXPECT does not leave the test, so the reset below is reached.
    g_RuntimeErrorsSuppressed = true;
    EXPECT_EQ(VCall("vertex_get_number", {40}), 0);
    EXPECT_EQ(VCall("vertex_get_buffer_size", {40}), -1);
    EXPECT_EQ(VCall("vertex_delete_buffer", {40}), -1);
    g_RuntimeErrorsSuppressed = false;
}

TEST_F(VertexBufferTest, BeginRefusesMissingFrozenBuffersAndUnknownFormats) {
    const double format = FormatOf({"position"});
    const double vb = NewBuffer();
    EXPECT_EQ(VError("vertex_begin", {99, format}), "Illegal vertex buffer specified");
    EXPECT_EQ(VError("vertex_begin", {vb, 12345}), "Illegal vertex format specified");
    // The refused begin calls above leave the buffer usable, so this one succeeds.
    VCall("vertex_begin", {vb, format});
    VCall("vertex_position", {vb, 1, 2});
    VCall("vertex_end", {vb});
    EXPECT_EQ(VCall("vertex_freeze", {vb}), 0);
    // The buffer still exists here, but once frozen it is reported with the same message as a
    // missing id.
    EXPECT_EQ(VError("vertex_begin", {vb, format}), "Illegal vertex buffer specified");
    EXPECT_EQ(VError("vertex_end", {vb}), "Illegal vertex buffer specified.");
    EXPECT_EQ(VError("vertex_position", {vb, 1, 2}), "VERTEX BUILDER: Illegal vertex buffer specified.");
}

TEST_F(VertexBufferTest, ValidatingWritersRefuseMisuseAndWriteNothing) {
    const double format = FormatOf({"position", "colour"});
    const double vb = NewBuffer();
    // This buffer never gets a vertex_begin, which separates the "must use vertex_begin" refusal
    // from that for an unknown id.
    const double idle = NewBuffer();
    VCall("vertex_begin", {vb, format});
    struct Case {
        const char* call;
        std::vector<double> args;
        const char* message;
    };
    // The rows cover a wrong count, an unknown id, a buffer that was not begun and an element the
    // format lacks. The format holds a two-float position and a colour, so the three-float calls
    // find nothing to match.
    const Case cases[] = {
        {"vertex_position", {vb, 1}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_argb", {vb, 1, 2}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_position", {77, 1, 2}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_position", {idle, 1, 2}, "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {"vertex_texcoord", {vb, 1, 2}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {"vertex_position_3d",
         {vb, 1, 2, 3},
         "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {"vertex_float3", {vb, 1, 2, 3}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(VError(c.call, c.args), c.message) << c.call;
    // A refused call must not mark an element as written, or the valid position below would be
    // rejected as a duplicate.
    EXPECT_EQ(Record(vb).writtenMask, 0u);

    VCall("vertex_position", {vb, 1, 2});
    // The position is written but the colour is still outstanding, so the vertex is incomplete and
    // a second position has no place to go.
    EXPECT_EQ(VError("vertex_position", {vb, 5, 6}),
              "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    EXPECT_EQ(At<float>(vb, 0), 1.0f) << "the refused write changed nothing";
    // Ending halfway through a vertex is refused and leaves the builder open. The colour that
    // follows can still complete the vertex, after which the end succeeds.
    EXPECT_EQ(VError("vertex_end", {vb}), "Must finish writing vertex before end.");
    VCall("vertex_colour", {vb, 0x332211, 0.5});
    EXPECT_EQ(VCall("vertex_get_number", {vb}), 1);
    VCall("vertex_end", {vb});
    EXPECT_EQ(Record(vb).contentFormatId, format);
    // One vertex of 8 position bytes and 4 colour bytes.
    EXPECT_EQ(Record(vb).writePosition, 12u);

    const double deleted = FormatOf({"position"});
    const double other = NewBuffer();
    VCall("vertex_begin", {other, deleted});
    // The format disappears while the buffer is still open. The next write has to notice this, so
    // a format that was valid at vertex_begin is not enough.
    VCall("vertex_format_delete", {deleted});
    EXPECT_EQ(VError("vertex_position", {other, 1, 2}), "VERTEX BUILDER: vertex format invalid\n\n");
}

TEST_F(VertexBufferTest, ValidatingWritersFindTheirElementAndWarnWhenOutOfOrder) {
    const double format = FormatOf({"position", "colour"});
    const double vb = NewBuffer();
    VCall("vertex_begin", {vb, format});
    // The whole log is compared below, so text left from earlier calls has to go first.
    WindowLog().clear();
    VCall("vertex_colour", {vb, 0x112233, 2.0});
    EXPECT_EQ(
        WindowLog(),
        "warning - vertex_colour - vertex buffer is being filled out of order, should be filled in same "
        "order as format declaration\n");
    // Only one of the two elements is there. The colour already sits at its declared offset 8, and
    // the count stays at 0 until the position fills offset 0.
    EXPECT_EQ(VCall("vertex_get_number", {vb}), 0);
    VCall("vertex_position", {vb, 3, 4});
    EXPECT_EQ(VCall("vertex_get_number", {vb}), 1) << "the vertex completes after the position";
    EXPECT_EQ(At<float>(vb, 0), 3.0f);
    EXPECT_EQ(At<uint32_t>(vb, 8), 0xFF112233u) << "alpha clamped to 255";

    struct Colour {
        const char* call;
        std::vector<double> values;
        uint32_t word;
    };
    // Each row gives the arguments after the buffer id and the word expected in memory, which has
    // red in its low byte. Alpha is clamped to 0 to 1 and scaled by 255 with the fraction dropped,
    // so 0.5 gives 0x7F and -1 gives 0.
    const Colour colours[] = {
        {"vertex_colour", {0xAB112233, 0.5}, 0x7F112233u},  // low 24 bits, trunc(127.5)
        {"vertex_color", {0x0000FF, -1}, 0x000000FFu},
        {"vertex_argb", {0x80FF0010}, 0x801000FFu},  // red and blue exchanged
    };
    for (const Colour& c : colours) {
        // The position comes first so that the colour call completes the vertex. The colour is
        // then the last four bytes before the write position.
        VCall("vertex_position", {vb, 0, 0});
        std::vector<double> args = {vb};
        args.insert(args.end(), c.values.begin(), c.values.end());
        VCall(c.call, args);
        EXPECT_EQ(At<uint32_t>(vb, Record(vb).writePosition - 4), c.word) << c.call;
    }

    // A float2 writer takes the next float2 of any usage.
    VCall("vertex_format_begin");
    VCall("vertex_format_add_colour");
    VCall("vertex_format_add_texcoord");
    VCall("vertex_format_add_custom", {6, 3});
    const double uvOnly = VCall("vertex_format_end");
    const double b = NewBuffer();
    VCall("vertex_begin", {b, uvOnly});
    VCall("vertex_argb", {b, 0});
    // The colour fills bytes 0 to 3, so this pair lands in the texcoord at offsets 4 and 8, and
    // the four-byte element follows at 12.
    VCall("vertex_float2", {b, 0.25, 0.75});
    EXPECT_EQ(At<float>(b, 4), 0.25f);
    EXPECT_EQ(At<float>(b, 8), 0.75f);
    VCall("vertex_ubyte4", {b, 1, 258, 3, 4});
    EXPECT_EQ(At<uint32_t>(b, 12), 0x04030201u) << "each argument's low byte";
    EXPECT_EQ(VCall("vertex_get_number", {b}), 1);
}

TEST_F(VertexBufferTest, TheBlockGrowsByHalfItsSizePlusOneVertex) {
    const double format = FormatOf({"position", "colour", "texcoord"});
    const double vb = NewBuffer(10);  // 256 bytes: 12 vertices of 20 bytes, the 13th grows it
    VCall("vertex_begin", {vb, format});
    // Twelve vertices take 240 of the 256 bytes. A thirteenth would end at 260, so its first
    // element triggers the growth to 404 bytes.
    for (int i = 0; i < 12; ++i) Vertex(vb, static_cast<float>(i), 0, 0, 0, 0);
    EXPECT_EQ(VCall("vertex_get_buffer_size", {vb}), 256);
    Vertex(vb, 12, 0, 0, 0, 0);
    EXPECT_EQ(VCall("vertex_get_buffer_size", {vb}), 256 + 128 + 20);
    EXPECT_EQ(At<float>(vb, 0), 0.0f);
    EXPECT_EQ(At<float>(vb, 11 * 20), 11.0f) << "growth keeps the vertices";
    EXPECT_EQ(At<float>(vb, 12 * 20), 12.0f);
}

TEST_F(VertexBufferTest, GrowthPastTheLargestBlockFailsWithTheMemoryMessage) {
    // The handler is global, so the previous one is saved here and put back at the end.
    const auto previous = MemoryManager_GetFailureHandler();
    MemoryFailures().clear();
    MemoryManager_SetFailureHandler([](const char* text, int) { MemoryFailures() += text; });
    const double format = FormatOf({"position", "colour", "texcoord"});
    // Growth is reached from the validating and from the unchecked writers, and both have to fail
    // in the same way.
    for (bool checking : {true, false}) {
        VertexBuffer_SetErrorChecking(checking);
        const double vb = NewBuffer(10);
        VCall("vertex_begin", {vb, format});
        // As if the block were full at the largest size: the next vertex cannot fit.
        Record(vb).writePosition = static_cast<uint32_t>(kVertexBufferMaxBytes) - 8;
        MemoryFailures().clear();
        VCall("vertex_position", {vb, 1, 2});
        // The reported size is the faked position plus one 20-byte vertex: with a limit of
        // 2147483647, that is 2147483647 - 8 + 20 = 2147483659. The sum exceeds a signed 32-bit
        // integer, so it has to be computed in a wider or unsigned type.
        EXPECT_EQ(MemoryFailures(), "Memory allocation failed: Attempting to allocate 2147483659 bytes\n")
            << "checking " << checking;
        EXPECT_EQ(VCall("vertex_get_buffer_size", {vb}), 256) << "the block is untouched";
        // The faked position lies far beyond the real 256-byte block, so it is reset before
        // anything else relies on the record.
        Record(vb).writePosition = 0;
    }
    MemoryManager_SetFailureHandler(previous);
}

TEST_F(VertexBufferTest, UncheckedWritersWriteInCallOrder) {
    const double format = FormatOf({"position", "colour", "texcoord"});
    VertexBuffer_SetErrorChecking(false);
    const double vb = NewBuffer();
    VCall("vertex_begin", {vb, format});
    VCall("vertex_texcoord", {vb, 5, 6});  // no search: lands first
    VCall("vertex_colour", {vb, 0x010203, 1});
    VCall("vertex_position", {vb, 7, 8});
    // The bytes lie in call order: texcoord at 0, colour at 8, position at 12. The count is still
    // 1 because the 20 bytes add up to one vertex whatever the order.
    EXPECT_EQ(At<float>(vb, 0), 5.0f);
    EXPECT_EQ(At<uint32_t>(vb, 8), 0xFF010203u);
    EXPECT_EQ(At<float>(vb, 12), 7.0f);
    EXPECT_EQ(VCall("vertex_get_number", {vb}), 1);
    EXPECT_EQ(VError("vertex_position", {77, 1, 2}), "") << "unknown ids are ignored";

    // The typed entries are the same writers.
    VertexPosition(static_cast<int32_t>(vb), 9, 10);
    VertexArgb(static_cast<int32_t>(vb), 0xFF0000FFu);
    VertexFloat2(static_cast<int32_t>(vb), 11, 12);
    EXPECT_EQ(VCall("vertex_get_number", {vb}), 2);
    EXPECT_EQ(At<float>(vb, 20), 9.0f);
    // The second vertex starts at byte 20, so its colour is at 28 and its last float at 36. Opaque
    // blue, 0xFF0000FF as an argument, is stored as 0xFFFF0000 because red and blue trade places.
    EXPECT_EQ(At<uint32_t>(vb, 28), 0xFFFF0000u);
    EXPECT_EQ(At<float>(vb, 36), 12.0f);

    // A buffer with no open vertex_begin takes nothing.
    const double idle = NewBuffer();
    VertexFloat4(static_cast<int32_t>(idle), 1, 2, 3, 4);
    VCall("vertex_float4", {idle, 1, 2, 3, 4});
    EXPECT_EQ(Record(idle).writePosition, 0u);

    VertexBuffer_SetErrorChecking(true);
    EXPECT_EQ(VError("vertex_position", {77, 1, 2}), "VERTEX BUILDER: Illegal vertex buffer specified.");

    // The release-mode switch reaches the writers through the core's hook.
    const auto before = VertexBuffer_SelectWriters;
    // The core calls whatever function this variable holds, so pointing it at the switch lets
    // Runner_SetReleaseMode choose the writers. In this pairing false turns checking off and true
    // turns it on.
    VertexBuffer_SelectWriters = VertexBuffer_SetErrorChecking;
    Runner_SetReleaseMode(false);
    EXPECT_EQ(VError("vertex_color", {77, 1, 2}), "");
    // The switch covers submission and freezing too, not just the element writers.
    EXPECT_EQ(VError("vertex_submit", {77, 4, -1}), "");
    Runner_SetReleaseMode(true);
    EXPECT_EQ(VError("vertex_color", {77, 1, 2}), "VERTEX BUILDER: Illegal vertex buffer specified.");
    EXPECT_EQ(VError("vertex_freeze", {77}), "vertex_freeze: Illegal vertex buffer specified.");
    VertexBuffer_SelectWriters = before;
}

TEST_F(VertexBufferTest, UncheckedWritesLargerThanTheStrideGrowFirst) {
    // A 4-byte format in a 4-byte block: a float4 call writes 16 bytes.
    VCall("vertex_format_begin");
    VCall("vertex_format_add_colour");
    const double format = VCall("vertex_format_end");
    const int bytes = Bytes(4, 4);
    const double vb =
        VCall("vertex_create_buffer_from_buffer_ext", {static_cast<double>(bytes), format, 0, 1});
    // Creation with an explicit count sizes the block exactly, without the minimum of 256. That
    // makes a block smaller than a single float4 write possible.
    ASSERT_EQ(VCall("vertex_get_buffer_size", {vb}), 4);
    VertexBuffer_SetErrorChecking(false);
    VCall("vertex_begin", {vb, format});
    VCall("vertex_float4", {vb, 1, 2, 3, 4});
    VertexFloat4(static_cast<int32_t>(vb), 5, 6, 7, 8);
    // Two writes of 16 bytes need 32. This is an ASSERT because the reads below would leave the
    // block if it had not grown.
    ASSERT_GE(Record(vb).capacity, 32u);
    EXPECT_EQ(At<float>(vb, 12), 4.0f);
    EXPECT_EQ(At<float>(vb, 28), 8.0f);
}

TEST_F(VertexBufferTest, TypedBeginEndAndDeleteCheckLikeTheBuiltins) {
    const double format = FormatOf({"position"});
    EXPECT_EQ(ScriptErrorOf([] { VertexBegin(90, 0); }), "Illegal vertex buffer specified");
    EXPECT_EQ(ScriptErrorOf([] { VertexEnd(90); }), "Illegal vertex buffer specified.");
    EXPECT_EQ(ScriptErrorOf([] { VertexDeleteBuffer(90); }),
              "vertex_delete_buffer: Invalid vertex buffer specified");
    const int32_t vb = static_cast<int32_t>(NewBuffer());
    VertexBegin(vb, static_cast<int32_t>(format));
    VertexPosition(vb, 1, 2);
    VertexEnd(vb);
    // The vertex built by the typed calls is visible to the script query, so both sets of entries
    // work on the same table.
    EXPECT_EQ(VCall("vertex_get_number", {static_cast<double>(vb)}), 1);
    VertexDeleteBuffer(vb);
    EXPECT_EQ(VertexBuffer_Get(vb), nullptr);
}

TEST_F(VertexBufferTest, CreationFromByteBuffers) {
    VCall("vertex_format_begin");
    VCall("vertex_format_add_position_3d");
    const double format = VCall("vertex_format_end");  // 12 bytes
    const double plain = Bytes(128, 100);
    const double vb = VCall("vertex_create_buffer_from_buffer", {plain, format});
    // 100 used bytes hold eight whole 12-byte vertices, 96 bytes, and the remaining four count for
    // nothing. The write position further down still keeps the full 100.
    EXPECT_EQ(VCall("vertex_get_number", {vb}), 8);
    EXPECT_EQ(VCall("vertex_get_buffer_size", {vb}), 256) << "max(used, 256)";
    EXPECT_EQ(Record(vb).writePosition, 100u);
    EXPECT_EQ(Record(vb).contentFormatId, format);
    EXPECT_EQ(Record(vb).data[99], 99);

    const double ext = VCall("vertex_create_buffer_from_buffer_ext", {plain, format, 10, 3});
    // Three vertices of 12 bytes, with no rounding up to 256. The source starts at byte 10, so the
    // last byte copied is 10 + 35 = 45.
    EXPECT_EQ(VCall("vertex_get_buffer_size", {ext}), 36);
    EXPECT_EQ(VCall("vertex_get_number", {ext}), 3);
    EXPECT_EQ(Record(ext).data[0], 10);
    EXPECT_EQ(Record(ext).data[35], 45);

    // The used size is 0 here and the copy is still accepted, so a wrap buffer is not limited by
    // its used size as a fixed one is.
    const double wrap = Bytes(40, 0, kBufferKindWrap);
    const double wrapped = VCall("vertex_create_buffer_from_buffer_ext", {wrap, format, 30, 2});
    EXPECT_EQ(Record(wrapped).data[9], 39);
    EXPECT_EQ(Record(wrapped).data[10], 0) << "the copy runs on from the wrap buffer's start";
    // Bytes 0 to 9 come from source positions 30 to 39. The copy then restarts at 0, which puts
    // source byte 23 - 10 = 13 at the end.
    EXPECT_EQ(Record(wrapped).data[23], 13);
}

TEST_F(VertexBufferTest, CreationFromByteBuffersRefusesBadInputWithMinusOne) {
    const double format = FormatOf({"position_3d"});
    const double plain = Bytes(128, 100);
    const double wrapEmpty = Bytes(1, 0, kBufferKindWrap);
    // The size is set on the record after creation, since Bytes made the buffer with one byte.
    Buffer_Get(static_cast<int32_t>(wrapEmpty))->size = 0;  // a wrap buffer with nothing to wrap over
    const char* kExt = "vertex_create_buffer_from_buffer_ext";
    const std::string outside = std::string(kExt) + ": offset or count outside the buffer";
    struct Case {
        const char* call;
        std::vector<double> args;
        std::string message;
    };
    const Case cases[] = {
        {"vertex_create_buffer_from_buffer",
         {plain},
         "vertex_create_buffer_from_buffer: Illegal argument count"},
        {"vertex_create_buffer_from_buffer",
         {99, format},
         "vertex_create_buffer_from_buffer: specified buffer doesn't exists"},
        {"vertex_create_buffer_from_buffer",
         {plain, 77},
         "vertex_create_buffer_from_buffer: specified vertex format doesn't exist"},
        {kExt, {plain, format, 0}, std::string(kExt) + ": Illegal argument count"},
        {kExt, {99, format, 0, 1}, std::string(kExt) + ": specified buffer doesn't exists"},
        {kExt, {plain, 77, 0, 1}, std::string(kExt) + ": specified vertex format doesn't exist"},
        {kExt, {plain, format, -1, 1}, outside},
        {kExt, {plain, format, 0, -1}, outside},
        {kExt, {plain, format, 0, 9}, outside},          // 108 bytes of 100 used
        {kExt, {plain, format, 90, 1}, outside},         // 90 + 12 past the used size
        {kExt, {plain, format, 0, 400000000}, outside},  // 4.8e9 bytes
        {kExt, {wrapEmpty, format, 0, 1}, outside},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VError(c.call, c.args), c.message) << c.call;
        // Every case runs twice: first to capture the message, then with errors suppressed to see
        // the -1 that the call returns.
        g_RuntimeErrorsSuppressed = true;
        EXPECT_EQ(VCall(c.call, c.args), -1) << c.message;
        g_RuntimeErrorsSuppressed = false;
    }
    // The lowest free slot is handed out first, so an empty slot 0 proves that none of the refused
    // calls left a buffer behind.
    EXPECT_EQ(VertexBuffer_Get(0), nullptr) << "no buffer was made";
    EXPECT_NE(VCall(kExt, {plain, format, 88, 1}), -1) << "the last 12 used bytes";
}

TEST_F(VertexBufferTest, SubmitRefusals) {
    const double format = FormatOf({"position", "colour"});
    const double vb = NewBuffer();
    EXPECT_EQ(VError("vertex_submit", {vb, 4}), "vertex_submit: Illegal argument count");
    EXPECT_EQ(VError("vertex_submit", {50, 4, -1}), "vertex_submit: Illegal vertex buffer specified.");
    // A buffer that was never begun gets the same refusal as one still being built, because no
    // vertex_end has given it finished content.
    EXPECT_EQ(VError("vertex_submit", {vb, 4, -1}),
              "vertex_submit: Must finish with vertex_end() before submitting.");
    VCall("vertex_begin", {vb, format});
    VCall("vertex_position", {vb, 1, 1});
    VCall("vertex_colour", {vb, 0, 1});
    VCall("vertex_end", {vb});
    // 0 and 7 lie just outside the primitive types; the submission of type 6 below gets past this
    // check.
    for (double prim : {0.0, 7.0})
        EXPECT_EQ(VError("vertex_submit", {vb, prim, -1}), "vertex_submit: Primitive type error.");
    // An accepted submission also returns -1, so the return value cannot be used to tell success
    // from refusal.
    EXPECT_EQ(VCall("vertex_submit", {vb, 6, -1}), -1);
    VCall("vertex_format_delete", {format});
    EXPECT_EQ(VError("vertex_submit", {vb, 4, -1}), "vertex_submit: vertex format invalid");
}

TEST_F(VertexBufferTest, LargeSubmissionsGoOutInBatchSizedPieces) {
    // A piece holds at most 16384 vertices and must not cut a primitive apart. For triangles that
    // rounds down to 5461 * 3 = 16383, while lines can use the full even number.
    EXPECT_EQ(VertexBuffer_SubmitPieceSize(kPrimTriangleList, 20), 16383);
    EXPECT_EQ(VertexBuffer_SubmitPieceSize(kPrimLineList, 20), 16384);
    EXPECT_EQ(VertexBuffer_SubmitPieceSize(kPrimPointList, 64), 9216) << "589824 / 64 bytes";
    EXPECT_EQ(VertexBuffer_SubmitPieceSize(kPrimTriangleList, 64), 9216);
    // With wide vertices the byte limit decides: 589824 / 100 gives 5898, which is already a
    // multiple of 3.
    EXPECT_EQ(VertexBuffer_SubmitPieceSize(kPrimTriangleList, 100), 5898 / 3 * 3);
    // Neighbouring triangles of a strip share vertices, so it cannot be cut into independent
    // pieces. A result of 0 means the primitive is not split.
    EXPECT_EQ(VertexBuffer_SubmitPieceSize(kPrimTriangleStrip, 20), 0);

    const double format = FormatOf({"position", "colour", "texcoord"});
    VertexBuffer_SetErrorChecking(false);
    const double vb = NewBuffer();
    VCall("vertex_begin", {vb, format});
    for (int i = 0; i < 20000; ++i) {
        VertexPosition(static_cast<int32_t>(vb), static_cast<float>(i % 7), 0);
        VertexColour(static_cast<int32_t>(vb), 0xFFFFFF, 1);
        VertexTexcoord(static_cast<int32_t>(vb), 0, 0);
    }
    VertexEnd(static_cast<int32_t>(vb));
    ASSERT_EQ(VCall("vertex_get_number", {vb}), 20000);
    VertexBuffer_SetErrorChecking(true);

    // PendingCount is compared with an exact total, so the batch has to be empty before the
    // submission.
    Graphics_FlushBatch();
    WindowLog().clear();
    VCall("vertex_submit", {vb, 4, -1});
    EXPECT_EQ(PendingCount(), 20000) << "16383 then 3617 vertices";
    // Comparing all 400000 bytes shows that the second piece follows the first directly, with no
    // gap or overlap at the seam.
    EXPECT_EQ(std::memcmp(g_VertexBatch.storage, Record(vb).data, 20000 * 20), 0);
    Graphics_ResetBatch();
    // A strip of 20000 vertices exceeds one piece and cannot be divided, so it is dropped with a
    // log line and no vertex reaches the batch.
    VCall("vertex_submit", {vb, 5, -1});
    EXPECT_EQ(PendingCount(), 0);
    EXPECT_TRUE(Logged("vertex_submit()::size exceeds maximum allowable size\n"));
}

TEST_F(VertexBufferTest, SubmittedBufferDrawsTheSamePixelsAsThePageDrawer) {
    const int page = MakeTexture(16, 16, [](int x, int y) {
        return 0xFF000000u | static_cast<uint32_t>(x * 16) | static_cast<uint32_t>(y * 16) << 8;
    });
    TPageEntry entry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(page)};
    Graphics_Clear(0, 0, 1, 1.0f);
    ASSERT_TRUE(TPageEntry_Draw(&entry, 40, 30, 1));
    // The vertices are copied out before the flush, while they are still pending in the batch.
    // They are then replayed through the script calls.
    const std::vector<TexturedVertex> drawn(Pending(), Pending() + 6);
    Graphics_FlushBatch();
    const std::vector<uint8_t> expected = Screen();

    VCall("vertex_format_begin");
    VCall("vertex_format_add_position_3d");
    VCall("vertex_format_add_colour");
    VCall("vertex_format_add_texcoord");
    const double format = VCall("vertex_format_end");
    const double vb = NewBuffer();
    VCall("vertex_begin", {vb, format});
    for (const TexturedVertex& v : drawn) {
        VCall("vertex_position_3d", {vb, v.x, v.y, v.z});
        // vertex_argb exchanges red and blue, so the stored word is exchanged beforehand and
        // arrives in the buffer unchanged.
        VCall("vertex_argb", {vb, static_cast<double>(ArgbWordForTest(v.colour))});
        VCall("vertex_texcoord", {vb, v.u, v.v});
    }
    VCall("vertex_end", {vb});
    // Clearing removes the first picture. Otherwise a submission that drew nothing would still
    // match it.
    Graphics_Clear(0, 0, 1, 1.0f);
    VCall("vertex_submit", {vb, 4, static_cast<double>(page)});
    Graphics_FlushBatch();
    EXPECT_EQ(Screen(), expected);
    // Guards against two equally blank screens: (47, 37) lies seven pixels inside the quad drawn
    // at (40, 30).
    EXPECT_NE(Pixel(47, 37), 0u) << "the quad was drawn at all";
}

TEST_F(VertexBufferTest, FreezingUploadsOnceAndRefusesFurtherBuilding) {
    const double format = FormatOf({"position", "colour"});
    const double vb = NewBuffer();
    EXPECT_EQ(VError("vertex_freeze", {vb, 1}), "vertex_freeze: Illegal argument count");
    EXPECT_EQ(VError("vertex_freeze", {60}), "vertex_freeze: Illegal vertex buffer specified.");
    VCall("vertex_begin", {vb, format});
    VCall("vertex_position", {vb, 1, 1});
    VCall("vertex_colour", {vb, 0, 1});
    // An open builder blocks freezing even when the vertex in it is complete.
    EXPECT_EQ(VError("vertex_freeze", {vb}), "vertex_freeze: must end the vertex builder first");
    VCall("vertex_end", {vb});
    EXPECT_EQ(VCall("vertex_freeze", {vb}), 0);
    ASSERT_NE(Record(vb).glBuffer, nullptr);
    ASSERT_TRUE(GLVertexBuffer_IsValid(Record(vb).glBuffer));
    GLint usage = 0, size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, *Record(vb).glBuffer->name);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // While a buffer is bound to GL_ARRAY_BUFFER, GL reads vertex pointers as offsets into it, so
    // the binding is cleared before drawing goes on.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(usage, GL_STATIC_DRAW);
    // The upload covers the 12 bytes of content and not the much larger block behind it.
    EXPECT_EQ(size, 12);
    EXPECT_EQ(VError("vertex_freeze", {vb}), "vertex_freeze: Illegal vertex buffer specified.");
    EXPECT_EQ(VError("vertex_position", {vb, 1, 1}), "VERTEX BUILDER: Illegal vertex buffer specified.");
    // Type 6 is accepted for an unfrozen buffer but refused for a frozen one, while type 5 works
    // for both.
    EXPECT_EQ(VError("vertex_submit", {vb, 6, -1}), "vertex_submit: Primitive type error.");
    EXPECT_EQ(VError("vertex_submit", {vb, 5, -1}), "");

    VertexBuffer_SetErrorChecking(false);
    // Without checking, the refusals turn into a silent -1.
    EXPECT_EQ(VCall("vertex_freeze", {vb}), -1) << "already frozen";
    EXPECT_EQ(VCall("vertex_freeze", {61}), -1);
    EXPECT_EQ(VCall("vertex_freeze", {NewBuffer()}), -1) << "no content";
    EXPECT_EQ(VCall("vertex_submit", {62, 4, -1}), -1);
    VCall("vertex_position", {vb, 1, 1});
    EXPECT_EQ(Record(vb).writePosition, 12u) << "unchecked writers leave a frozen buffer alone";
}

TEST_F(VertexBufferTest, AFrozenBufferIsOneDrawOfItsOwn) {
    const int white = SolidTexture(4, 4, 0xFFFFFFFFu);
    TPageEntry entry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(white)};
    const double format = FormatOf({"position", "colour", "texcoord"});
    const double vb = NewBuffer();
    VCall("vertex_begin", {vb, format});
    Quad(vb, 100, 100, 140, 140, 0x00FF00);
    VCall("vertex_end", {vb});
    ASSERT_EQ(VCall("vertex_freeze", {vb}), 0);

    Graphics_Clear(0, 0, 1, 1.0f);
    Graphics_FlushBatch();
    // Counting starts after the flush, so earlier work does not show up in the total.
    Graphics_ResetDrawCallCount();
    ASSERT_TRUE(TPageEntry_Draw(&entry, 10, 10, 1));
    VCall("vertex_submit", {vb, 4, -1});
    ASSERT_TRUE(TPageEntry_Draw(&entry, 20, 10, 1));
    Graphics_FlushBatch();
    // The frozen buffer cannot join the batch. The first sprite goes out before it and the second
    // starts a new batch, which gives 1 + 1 + 1 draws.
    EXPECT_EQ(Graphics_GetDrawCallCount(), 3);
    EXPECT_EQ(Pixel(120, 120), 0x00FF00u);
    EXPECT_EQ(Pixel(11, 11), 0xFFFFFFu);

    // No vertices: nothing drawn and the pending sprite stays in the batch.
    const double empty = NewBuffer();
    VCall("vertex_begin", {empty, format});
    VCall("vertex_end", {empty});
    ASSERT_EQ(VCall("vertex_freeze", {empty}), 0);
    ASSERT_TRUE(TPageEntry_Draw(&entry, 10, 10, 1));
    VCall("vertex_submit", {empty, 4, -1});
    // Six vertices are one sprite. An empty frozen buffer must not force the pending batch out.
    EXPECT_EQ(PendingCount(), 6);
}

TEST_F(VertexBufferTest, ALostGLBufferIsUploadedAgainWithTheSameVertices) {
    const double format = FormatOf({"position", "colour", "texcoord"});
    const double vb = NewBuffer();
    VCall("vertex_begin", {vb, format});
    Quad(vb, 60, 60, 90, 90, 0x0000FF);
    VCall("vertex_end", {vb});
    ASSERT_EQ(VCall("vertex_freeze", {vb}), 0);
    // Drops the GL side while the record stays frozen and keeps its vertices in memory. Submission
    // uses those to upload again.
    VertexBuffer_ReleaseAllGL();
    EXPECT_EQ(Record(vb).glBuffer, nullptr);
    EXPECT_TRUE(Record(vb).frozen);

    Graphics_Clear(0, 0, 1, 1.0f);
    VCall("vertex_submit", {vb, 4, -1});
    ASSERT_NE(Record(vb).glBuffer, nullptr) << "frozen again";
    EXPECT_EQ(Pixel(75, 75), 0x0000FFu);
    EXPECT_EQ(VError("vertex_position", {vb, 1, 1}), "VERTEX BUILDER: Illegal vertex buffer specified.");

    // A GL name that no longer exists is dropped and replaced too.
    glDeleteBuffers(1, Record(vb).glBuffer->name);
    Graphics_Clear(0, 0, 1, 1.0f);
    VCall("vertex_submit", {vb, 4, -1});
    EXPECT_TRUE(GLVertexBuffer_IsValid(Record(vb).glBuffer));
    EXPECT_EQ(Pixel(75, 75), 0x0000FFu);

    // The name is copied because deleting the vertex buffer also takes away the record that holds
    // it.
    const GLuint name = *Record(vb).glBuffer->name;
    VCall("vertex_delete_buffer", {vb});
    EXPECT_EQ(VertexBuffer_Get(static_cast<int32_t>(vb)), nullptr);
    EXPECT_EQ(glIsBuffer(name), GL_FALSE) << "deleting the buffer deletes its GL object";
}

TEST_F(VertexBufferTest, SubmissionCopiesWholeVerticesOnly) {
    // 100 bytes of a 12-byte format: 8 vertices, and 4 bytes that belong to none.
    const double format = FormatOf({"position_3d"});
    const double vb =
        VCall("vertex_create_buffer_from_buffer", {static_cast<double>(Bytes(100, 100)), format});
    // Reserving 16 vertices of 64 bytes makes sure the batch has the 1024 bytes that the memset
    // below fills.
    Graphics_ReserveVertices(kPrimPointList, nullptr, 16, 64);
    // 0xEE does not occur among the source bytes 0 to 99, so any byte copied past the last whole
    // vertex would show.
    std::memset(g_VertexBatch.storage, 0xEE, 1024);
    Graphics_ResetBatch();
    VCall("vertex_submit", {vb, 1, -1});
    ASSERT_EQ(PendingCount(), 8);
    // Byte 95 is the last of 8 * 12 = 96 copied bytes. The four after it must still hold the
    // marker.
    EXPECT_EQ(g_VertexBatch.storage[95], 95);
    for (int i = 96; i < 100; ++i) EXPECT_EQ(g_VertexBatch.storage[i], 0xEE) << "byte " << i;
    Graphics_ResetBatch();
}

}  // namespace
