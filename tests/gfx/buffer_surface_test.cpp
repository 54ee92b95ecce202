// Surface pixels moved into and out of buffers on a started graphics core: the byte layout, the
// offsets, what each buffer kind does with rows that do not fit, and the checks of the built-ins.
#include <gmock/gmock.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "data/buffer_builtins.h"
#include "data/buffer_table.h"
#include "gfx/bitmap.h"
#include "gfx/graphics_core.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/screen_read.h"
#include "gfx/texture_draw.h"
#include "support/script_error_catch.h"

namespace {

using gfx_test::GraphicsWindowTest;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

constexpr uint8_t kRed[4] = {0xFF, 0x00, 0x00, 0xFF};
constexpr uint8_t kGreen[4] = {0x00, 0xFF, 0x00, 0xFF};

// Runs each test on the window fixture's graphics core with an empty buffer table. The helpers
// prepare or read surfaces without the built-ins under test, so a fault in one built-in cannot be
// hidden by the matching fault in the other.
class BufferSurfaceTest : public GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone. Without this
        // check the lines below would run on a graphics core that may not have started.
        if (IsSkipped() || HasFatalFailure()) return;
        Graphics_InstallHooks();  // as start-up does
        Buffer_FreeAll();
    }
    void TearDown() override {
        // The buffers go first, while the graphics core is still up.
        Buffer_FreeAll();
        GraphicsWindowTest::TearDown();
    }

    // Runs a built-in the way a script call would, with every argument as a real and no calling
    // instances. The result is freed here, so tests judge a call by its effects on the buffer or
    // surface.
    static void Call(BuiltinHandler handler, std::initializer_list<double> arguments) {
        std::vector<RValue> args;
        for (double a : arguments) args.push_back(RValue_Real(a));
        RValue result = RValue_Undefined();
        handler(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        RValue_Free(&result);
    }

    // Green everywhere, the top row red, all by drawing.
    static int32_t DrawnSurface(int width, int height) {
        const int32_t surface = Surface_Create(width, height, -1);
        const int white = SolidTexture(1, 1, 0xFFFFFFFFu);
        EXPECT_TRUE(Surface_PushTarget(0, surface));
        Texture_DrawExt(white, 0x00FF00, 0, 0, 0, 0, width, height, 0, 1);
        // Draw colours have red in the low byte, so 0x0000FF is red. This one-pixel-high strip is
        // drawn second in order to cover the green.
        Texture_DrawExt(white, 0x0000FF, 0, 0, 0, 0, width, 1, 0, 1);
        EXPECT_TRUE(Surface_PopTarget());
        // Draws are batched, so they are flushed while the white texture still exists; it is freed
        // just after.
        Graphics_FlushBatch();
        Texture_Free(white);
        return surface;
    }

    // Bytes 0, 1, 2, ... as the whole surface.
    static std::vector<uint8_t> CountingPixels(int width, int height) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        // The values are i * 7 + 1 cut to a byte: 1, 8, 15 and so on, with byte 37 wrapping from
        // 260 to 4. None of the first 48 is 0, so these pixels cannot be mistaken for untouched
        // buffer bytes.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + 1);
        return pixels;
    }
    static void Upload(int32_t surface, const std::vector<uint8_t>& pixels) {
        // Writes straight into the surface's texture, bypassing the buffer built-ins. The vector
        // must hold width * height * 4 bytes.
        WriteTexturePixels(pixels.data(), Texture_GetGLTexture(Surface_GetTexture(surface)), 0, 0,
                           Surface_GetWidth(surface), Surface_GetHeight(surface));
    }

    static std::vector<uint8_t> Bytes(int32_t id, int32_t offset, int32_t count) {
        // Copies from the raw data without a range check, so the id must exist and offset + count
        // must lie inside the buffer.
        const IBuffer* buffer = Buffer_Get(id);
        return std::vector<uint8_t>(buffer->data + offset, buffer->data + offset + count);
    }
    // What the back end itself reads, rows top down.
    static std::vector<uint8_t> SurfaceBytes(int32_t surface) {
        const int width = Surface_GetWidth(surface), height = Surface_GetHeight(surface);
        auto bitmap = Surface_GetBitmap(surface, 0, 0, width, height);
        std::vector<uint8_t> bytes;
        // If no bitmap could be read the loop does not run, and the empty result fails the
        // caller's comparison instead of crashing.
        for (int y = 0; bitmap && y < height; ++y) {
            uint8_t* row = nullptr;
            bitmap->Lock(y, &row, nullptr);
            bytes.insert(bytes.end(), row, row + width * 4);
        }
        return bytes;
    }
};

TEST_F(BufferSurfaceTest, ADrawnSurfaceReadsAsRgbaRowsTopDownIntoAGrowingBuffer) {
    const int32_t surface = DrawnSurface(4, 3);
    // The buffer starts at size 0, so the read has to grow it to hold 4 * 3 * 4 = 48 bytes. It may
    // reserve more than that, which is why size is checked with "at least" but used_size exactly.
    const int32_t id = Buffer_Create(0, kBufferKindGrow, 1);
    Call(F_BufferGetSurface, {double(id), double(surface), 0});
    const IBuffer* buffer = Buffer_Get(id);
    ASSERT_GE(buffer->size, 48);
    EXPECT_EQ(buffer->used_size, 48);
    EXPECT_EQ(buffer->position, 48);
    std::vector<uint8_t> expected;
    // The first four pixels are the top row. Red coming first proves that rows are stored top
    // down, whatever order the back end reads them in.
    for (int i = 0; i < 12; ++i)
        expected.insert(expected.end(), i < 4 ? kRed : kGreen, (i < 4 ? kRed : kGreen) + 4);
    EXPECT_THAT(Bytes(id, 0, 48), ElementsAreArray(expected));
}

TEST_F(BufferSurfaceTest, PixelsGoInAtTheOffsetAndComeBackTheSame) {
    const int32_t surface = Surface_Create(4, 3, -1);
    const std::vector<uint8_t> pixels = CountingPixels(4, 3);
    // A fixed buffer: eight leading bytes, then the pixels.
    const int32_t source = Buffer_Create(56, kBufferKindFixed, 1);
    // The pixels start at byte 8 and end at 56, the buffer's exact size, so an offset applied
    // wrongly would miss bytes or run off the end.
    std::memcpy(Buffer_Get(source)->data + 8, pixels.data(), pixels.size());
    Call(F_BufferSetSurface, {double(source), double(surface), 8});
    EXPECT_EQ(SurfaceBytes(surface), pixels);
    EXPECT_EQ(Buffer_Get(source)->position, 0) << "setting moves nothing";

    // Read back at an offset from the start, whatever the position was.
    const int32_t copy = Buffer_Create(64, kBufferKindFixed, 4);
    Buffer_Get(copy)->position = 30;
    Call(F_BufferGetSurface, {double(copy), double(surface), 16});
    // The position ends behind the last byte written, 16 + 48 = 64. It is counted from the given
    // offset and not from the old position of 30.
    EXPECT_EQ(Buffer_Get(copy)->position, 64);
    EXPECT_EQ(Bytes(copy, 16, 48), pixels);
    EXPECT_EQ(Bytes(copy, 0, 16), std::vector<uint8_t>(16, 0));
}

TEST_F(BufferSurfaceTest, RowsThatDoNotFitAreLeftOutOfBuffersThatDoNotGrow) {
    const int32_t surface = Surface_Create(2, 2, -1);
    const std::vector<uint8_t> pixels = CountingPixels(2, 2);
    Upload(surface, pixels);
    // One row is 2 * 4 = 8 bytes, and the buffers below hold 12, a row and a half.
    const std::vector<uint8_t> firstRow(pixels.begin(), pixels.begin() + 8);
    for (int32_t kind : {kBufferKindFixed, kBufferKindWrap, kBufferKindFast}) {
        const int32_t id = Buffer_Create(12, kind, 1);
        Call(F_BufferGetSurface, {double(id), double(surface), 0});
        // The second row would end at byte 16, so it is dropped whole and bytes 8 to 11 stay 0.
        // The position stops after the last row that fitted, and the wrapping kind does not carry
        // the rest round to its start.
        EXPECT_EQ(Buffer_Get(id)->position, 8) << "kind " << kind;
        EXPECT_EQ(Bytes(id, 0, 8), firstRow) << "kind " << kind;
        EXPECT_EQ(Bytes(id, 8, 4), std::vector<uint8_t>(4, 0)) << "kind " << kind;
    }
}

TEST_F(BufferSurfaceTest, SettingFromARangeTheBufferDoesNotHoldChangesNothing) {
    const int32_t surface = Surface_Create(2, 2, -1);
    const std::vector<uint8_t> before = CountingPixels(2, 2);
    Upload(surface, before);
    const int32_t id = Buffer_Create(20, kBufferKindFixed, 1);
    // A fill that differs from the surface's pixels makes even a partial upload visible.
    std::memset(Buffer_Get(id)->data, 0xAB, 20);
    // The surface needs 16 bytes, so 4 is the last valid offset in 20: offset 5 would end at 21.
    // Adding 16 to 2147483647 overflows 32 bits and could look like a small or negative end.
    for (double offset : {5.0, 20.0, -1.0, 2147483647.0}) {
        Call(F_BufferSetSurface, {double(id), double(surface), offset});
        EXPECT_EQ(SurfaceBytes(surface), before) << "offset " << offset;
    }
    Call(F_BufferSetSurface, {double(id), double(surface), 4});
    EXPECT_EQ(SurfaceBytes(surface), std::vector<uint8_t>(16, 0xAB)) << "the last offset that fits";
}

TEST_F(BufferSurfaceTest, BothBuiltInsNameTheMissingBufferOrSurface) {
    const int32_t surface = Surface_Create(2, 2, -1);
    // 16 bytes is exactly what the 2 x 2 surface needs, so size cannot be the reason for the
    // errors below.
    const int32_t id = Buffer_Create(16, kBufferKindFixed, 1);
    for (BuiltinHandler handler : {F_BufferGetSurface, F_BufferSetSurface}) {
        EXPECT_THAT(ScriptErrorOf([&] {
                        Call(handler, {double(id + 7), double(surface), 0});
                    }),
                    HasSubstr("Illegal Buffer Index " + std::to_string(id + 7)));
        // The buffer is valid this time, so the call gets past that check and the message must
        // name the surface.
        EXPECT_THAT(ScriptErrorOf([&] {
                        Call(handler, {double(id), double(surface + 50), 0});
                    }),
                    HasSubstr("surface does not exist " + std::to_string(surface + 50)));
    }
    // A freed surface is missing too, and its buffer keeps its position.
    Surface_Free(surface, false);
    // A marker value: a read that went ahead would have moved the position, so finding 3
    // afterwards shows that the error came before any change to it.
    Buffer_Get(id)->position = 3;
    EXPECT_THAT(ScriptErrorOf([&] {
                    Call(F_BufferGetSurface, {double(id), double(surface), 0});
                }),
                HasSubstr("surface does not exist " + std::to_string(surface)));
    EXPECT_EQ(Buffer_Get(id)->position, 3);
}

}  // namespace
