// Vector sprites on a real GL context: blocks written with the pack writer and read back into the
// model (versions, fills, gradients, every bitmap kind, frames, masks), hostile blocks refused
// whole, ".hbs" files and "SPRT" bodies, and frames replayed into the batch and onto the screen
// (colours, fringes, mirroring, chunking, stencil masks and the states they leave).
#include <gtest/gtest.h>
#include <zlib.h>

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/little_endian.h"
#include "core/path_text.h"
#include "core/rvalue.h"
#include "core/save_area.h"
#include "draw/graphics_builtins_handlers.h"
#include "draw/sprite.h"
#include "draw/vector_sprite.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_window_fixture.h"
#include "gfx/image_fixtures.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_batch.h"
#include "pack/chunk_writers.h"
#include "pack/game_data_writer.h"
#include "pack/sprite_chunk_writer.h"
#include "pack/vector_data_writer.h"
#include "support/test_support.h"

namespace {

using pack::VectorDataDesc;
using pack::VectorElementDesc;
using pack::VectorFillDesc;
using pack::VectorItemDesc;
using pack::VectorShapeDesc;
using pack::VectorSubshapeDesc;

// Shapes, bounds and element offsets are described in twentieths of a pixel, so pixel values are
// multiplied by this on the way in. An element's left of 20 reads back as 1, and a tx of 100 draws
// five pixels further right. Fringe offsets are directions and are not scaled by it.
constexpr float kTwips = 20;

// A square of pixels x0..x1, y0..y1 as fill triangles, with outward fringe offsets of one unit.
VectorSubshapeDesc Square(float x0, float y0, float x1, float y1, int32_t fill = 0) {
    VectorSubshapeDesc s;
    s.fill = fill;
    // Points run top left, top right, bottom right, bottom left, with y downwards. Tests rely on
    // this order when they index vertices: point 0 is the top left corner and point 1 the top
    // right.
    s.points = {x0 * kTwips, y0 * kTwips, x1 * kTwips, y0 * kTwips,
                x1 * kTwips, y1 * kTwips, x0 * kTwips, y1 * kTwips};
    s.triangles = {0, 1, 2, 0, 2, 3};
    // Pairs of point indices, one pair for each side, with 3, 0 closing the loop. Drawn with
    // antialiasing, each side becomes two triangles, so a square yields 4 x 6 = 24 fringe vertices
    // ahead of its 6 fill vertices.
    s.fillFringeEdges = {0, 1, 1, 2, 2, 3, 3, 0};
    // One x, y pair for each point, in the order of the points. A list whose length doesn't match
    // the points costs the subshape its fringe when drawn.
    s.fillFringeOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
    return s;
}

// Wraps the subshapes in a shape item with a single shape. Each subshape's fill is an index into
// fills. No stroke colours are set, so a caller that gives a subshape a line must also fill
// strokeColours, or the line index is out of range and the block is refused.
VectorItemDesc ShapeItem(std::vector<VectorSubshapeDesc> subshapes, std::vector<VectorFillDesc> fills,
                         int32_t id = 1) {
    VectorItemDesc item;
    item.kind = 1;
    item.id = id;
    VectorShapeDesc shape;
    shape.fills = std::move(fills);
    shape.subshapes = std::move(subshapes);
    item.shapes = {shape};
    return item;
}

// Colours hold alpha in the top byte and red in the lowest: 0xFF0000FF is opaque red and
// 0xFFFF0000 opaque blue.
VectorFillDesc Solid(uint32_t colour) {
    VectorFillDesc f;
    f.kind = 1;
    f.colour = colour;
    return f;
}

// One frame of the given elements over the items, bounds 0..w, 0..h pixels.
VectorDataDesc OneFrame(std::vector<VectorItemDesc> items, std::vector<VectorElementDesc> elements,
                        float w = 64, float h = 64, int32_t version = 8) {
    // The default version 8 suits solid fills. Tests that want a gradient to carry its own texture
    // pass 7, since a version 8 gradient goes by a page entry of the sprite.
    VectorDataDesc d;
    d.version = version;
    d.items = std::move(items);
    d.right = w * kTwips;
    d.bottom = h * kTwips;
    // The frame repeats the sprite's bounds as they are now. A test that changes d.right or
    // d.bottom afterwards leaves the frame's own bounds as they were.
    pack::VectorFrameDesc frame;
    frame.right = d.right;
    frame.bottom = d.bottom;
    frame.elements = std::move(elements);
    d.frames = {frame};
    return d;
}

// Places an item by its index in the item list, not by its id. A clip depth of 0 makes an ordinary
// visible element; any other value used here makes it a mask for the elements above it up to that
// depth.
VectorElementDesc Element(int32_t item, int32_t depth = 1, int32_t clip = 0) {
    VectorElementDesc e;
    e.item = item;
    e.depth = depth;
    e.clipDepth = clip;
    return e;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes) {
    // compress takes size as the room available and hands back the length used, so the buffer
    // starts at the worst case and is trimmed afterwards. Without the trim, the stream would be
    // followed by unused zero bytes.
    uLongf size = compressBound(bytes.size());
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, bytes.data(), bytes.size());
    out.resize(size);
    return out;
}

// Sets the switch and the level through the same handlers a script call reaches. Both outlive a
// single draw, so leaving out the level puts it back to 1 and a test can't inherit another's 0.5.
void SetAntialiasing(bool on, double level = 1) {
    RValue result{}, arg = RValue_Real(on ? 1 : 0), lv = RValue_Real(level);
    F_DrawEnableSwfAa(result, nullptr, nullptr, 1, &arg);
    F_DrawSetSwfAaLevel(result, nullptr, nullptr, 1, &lv);
}

class VectorSpriteTest : public gfx_test::GraphicsWindowTest {
protected:
    void SetUp() override {
        GraphicsWindowTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be checked here before the lines below use the window.
        if (IsSkipped() || HasFatalFailure()) return;
        Sprite_Init();
        // Off by default, so a draw yields the fill triangles alone and vertex counts stay simple:
        // 6 for a square rather than 30.
        SetAntialiasing(false);
        Graphics_ResetBatch();
        Graphics_Clear(0, 0, 1, 1.0f);
    }
    void TearDown() override {
        SetAntialiasing(false);
        // The member sprite isn't destroyed until after TearDown has returned, so it is cleared by
        // hand here, ahead of the base class's TearDown.
        sprite_.Clear();
        Sprite_Init();
        GraphicsWindowTest::TearDown();
    }

    // Loads the block into sprite_ as a run-time vector sprite; the refusal's text on failure.
    bool Load(const std::vector<uint8_t>& block, std::string* why = nullptr) {
        VectorDataError error;
        const bool ok = sprite_.LoadVectorData(block.data(), block.data() + block.size(), 0, 0, &error);
        // The type changes only on success, so a refused block leaves the sprite entirely as it
        // was. m_vectorLoaded is left alone; the test for sprites from game data sets it itself.
        if (ok) sprite_.m_type = kSpriteVector;
        if (why) *why = error.what;
        return ok;
    }

    // The batch after one draw, whatever its layout, as (x, y, colour, u, v).
    struct V {
        float x, y;
        uint32_t colour;
        float u, v;
    };
    // Returns only the vertices still waiting in the batch when the draw ends. Whatever went out
    // during the draw, for example because the texture changed between two subshapes, is not in
    // the result. The batch isn't flushed afterwards, so a test can still look at its layout and
    // texture.
    std::vector<V> Draw(int32_t frame = 0, uint32_t colour = 0xFFFFFF, float x = 0, float y = 0, float xs = 1,
                        float ys = 1, float angle = 0, float alpha = 1) {
        // Room for the whole draw and pending state applied first, so its vertices all stay in the batch.
        Graphics_ReserveVertices(kPrimTriangleList, nullptr, 24, 4096);
        Graphics_FlushBatch();
        Graphics_ResetBatch();
        sprite_.DrawVector(frame, colour, sprite_.m_xOrigin, sprite_.m_yOrigin, x, y, xs, ys, angle, alpha);
        std::vector<V> out;
        for (int i = 0; i < g_VertexBatch.used; ++i) {
            // The stride is that of the layout in use, so the offset is worked out from the batch
            // rather than from either vertex type.
            const uint8_t* at = g_VertexBatch.storage + static_cast<size_t>(i) * g_VertexBatch.stride;
            if (g_VertexBatch.layout == 24) {
                TexturedVertex t;
                // Copied out rather than read through a cast pointer, because the storage is plain
                // bytes and may not be aligned for the vertex type.
                std::memcpy(&t, at, sizeof t);
                out.push_back({t.x, t.y, t.colour, t.u, t.v});
            } else {
                ColourVertex c;
                std::memcpy(&c, at, sizeof c);
                // Untextured vertices have no coordinates; zeros fill the gap so that both layouts
                // fit one result type.
                out.push_back({c.x, c.y, c.colour, 0, 0});
            }
        }
        return out;
    }
    // Draws frame 0 at scale 1 with origin and position 0, so a shape's pixel coordinates are also
    // its screen coordinates. The flush at the end sends what is still pending; pixels read before
    // it could lack the last vertices.
    void Show() {
        Graphics_ResetBatch();
        Graphics_Clear(0, 0, 1, 1.0f);
        sprite_.DrawVector(0, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 0, 1);
        Graphics_FlushBatch();
    }

    // Opaque colours drawn at 254 / 255 alpha come out a step or two darker.
    static bool Shows(int x, int y, uint32_t rgb) {
        const uint32_t p = Pixel(x, y);
        // Only the red, green and blue bytes are compared; alpha is ignored. The bytes become
        // signed before subtracting, since an unsigned 254 - 255 would wrap to a huge value
        // instead of -1.
        for (int k = 0; k < 3; ++k)
            if (std::abs(static_cast<int>(Byte(p, k)) - static_cast<int>(Byte(rgb, k))) > 3) return false;
        return true;
    }
    // Byte 0 is red, 1 green and 2 blue: Byte(0x00FF00, 1) is 0xFF.
    static uint32_t Byte(uint32_t word, int k) { return (word >> (8 * k)) & 0xFF; }

    CSprite sprite_;
};

// ---- the model ----

TEST_F(VectorSpriteTest, ABlockRoundTripsIntoTheModel) {
    VectorItemDesc bitmap;
    bitmap.kind = 2;
    bitmap.id = 40;
    bitmap.bitmapKind = 6;
    bitmap.width = bitmap.height = 1;
    bitmap.data = {1, 2, 3, 4};
    VectorFillDesc gradient;
    gradient.kind = 2;
    gradient.gradientType = 1;
    // The six numbers fill the matrix row by row as x scale, y's share in x, x offset, then the
    // same for y. So 2, 3, 4 land in m[0][0], m[1][0], m[3][0], and 5, 6, 7 in m[0][1], m[1][1],
    // m[3][1].
    gradient.matrix = {2, 3, 4, 5, 6, 7};
    gradient.stops = {{0, 0xFF0000FF}, {255, 0xFFFF0000}};
    VectorFillDesc earlier;
    earlier.kind = 3;
    earlier.bitmapId = 40;
    // Refers to id 41, which belongs to a bitmap placed after the shape. A fill finds only bitmaps
    // already read, so this one is expected to stay unresolved.
    VectorFillDesc later = earlier;
    later.bitmapId = 41;
    // A kind the reader doesn't know. Its place in the list is kept as a null entry, so the
    // indices of the other fills don't shift.
    VectorFillDesc absent;
    absent.kind = 9;
    VectorSubshapeDesc s = Square(0, 0, 10, 10, 1);
    // 65537 is 0x10001, whose low 16 bits are 1, so the list reads back as 0, 1, 2.
    s.triangles = {0, 65537, 2};  // only the low 16 bits count
    s.line = 0;
    s.strokePoints = {0, 0, 20, 0, 20, 20};
    s.strokeTriangles = {0, 1, 2};
    s.strokeFringeEdges = {0, 1};
    s.strokeFringeOffsets = {0, -1, 0, -1, 0, 1};
    VectorItemDesc shape = ShapeItem({s}, {Solid(0xFF00FF00), gradient, earlier, later, absent});
    shape.words = {7, 8, 9, 10};
    shape.shapes[0].strokeColours = {0xFF123456};
    VectorItemDesc empty;
    empty.kind = 7;
    VectorItemDesc later_bitmap = bitmap;
    later_bitmap.id = 41;
    VectorElementDesc e = Element(1, 3, 0);
    e.mult = {256, 128, 64, 32};
    // The first component, 10, reads back from add2 as 0, while the other three come back as
    // written. add2 is therefore not a plain copy of this list.
    e.add = {10, 20, 30, 40};
    e.left = 20;
    e.matrix = {1, 2, 3, 4, 5, 6};
    // Item order matters: the bitmap is 0, the shape 1, the empty item 2 and the later bitmap 3.
    // Version 7 gives the gradient a texture of its own, which the textureId check below depends
    // on.
    VectorDataDesc d = OneFrame({bitmap, shape, empty, later_bitmap}, {e}, 99, 49, 7);
    d.word0 = 77;

    ASSERT_TRUE(Load(pack::WriteVectorData(d)));
    ASSERT_EQ(sprite_.m_vectorItemCount, 4);
    // An item of kind 7 still takes up a slot, so the indices that elements use stay valid.
    EXPECT_EQ(sprite_.m_vectorItems[2]->kind, kVectorItemEmpty);
    const VectorItem& item = *sprite_.m_vectorItems[1];
    EXPECT_EQ(item.kind, kVectorItemShape);
    EXPECT_EQ(std::vector<int32_t>(item.words, item.words + 4), (std::vector<int32_t>{7, 8, 9, 10}));
    const VectorShape& sh = item.shapes.at(0);
    ASSERT_EQ(sh.fills.size(), 5u);
    EXPECT_EQ(sh.fills[0]->colour, 0xFF00FF00u);
    const VectorFillStyle& g = *sh.fills[1];
    EXPECT_EQ(g.stops.size(), 2u);
    EXPECT_EQ(g.matrix.m[0][0], 2);
    EXPECT_EQ(g.matrix.m[0][1], 5) << "b";
    EXPECT_EQ(g.matrix.m[1][0], 3) << "c";
    EXPECT_EQ(g.matrix.m[1][1], 6);
    EXPECT_EQ(g.matrix.m[3][0], 4);
    EXPECT_EQ(g.matrix.m[3][1], 7);
    EXPECT_TRUE(Texture_Exists(g.textureId));
    // The id 40 has been resolved to the item's index, 0.
    EXPECT_EQ(sh.fills[2]->bitmapItem, 0);
    EXPECT_EQ(sh.fills[3]->bitmapItem, -1) << "only a later item has the id";
    EXPECT_EQ(sh.fills[4], nullptr);
    EXPECT_EQ(sh.strokeColours, (std::vector<uint32_t>{0xFF123456}));
    const VectorSubshape& sub = sh.subshapes.at(0);
    EXPECT_EQ(sub.triangles, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(sub.fillFringeEdges.size(), 8u);
    EXPECT_EQ(sub.strokeFringeOffsets.size(), 6u);
    EXPECT_TRUE(Texture_Exists(sprite_.m_vectorItems[0]->textureId));

    const VectorFrameData& fd = *sprite_.m_vectorFrameData;
    EXPECT_EQ(fd.word0, 77);
    // Bounds are stored in pixels: 99 x 20 = 1980 was written and 1980 / 20 is read back.
    EXPECT_FLOAT_EQ(fd.right, 99);
    EXPECT_FLOAT_EQ(fd.bottom, 49);
    const VectorElement& el = fd.frames.at(0).elements.at(0);
    EXPECT_EQ(el.depth, 3);
    EXPECT_EQ(std::vector<int32_t>(el.mult, el.mult + 4), (std::vector<int32_t>{256, 128, 64, 32}));
    EXPECT_EQ(std::vector<int32_t>(el.add2, el.add2 + 4), (std::vector<int32_t>{0, 20, 30, 40}));
    EXPECT_FLOAT_EQ(el.left, 1);
    // Unlike left, the matrix offset isn't divided on loading: 6 stays 6. The change to pixels
    // shows only in drawn vertices, so dividing here as well would shift elements to a twentieth
    // of their offset.
    EXPECT_EQ(el.matrix.m[1][0], 2);
    EXPECT_EQ(el.matrix.m[3][1], 6);

    // No masks: the size from the bounds, not precise, and the radius truncated.
    EXPECT_EQ(sprite_.m_width, 99);
    EXPECT_EQ(sprite_.m_height, 49);
    EXPECT_FALSE(sprite_.m_preciseMasks);
    // The diagonal of the bounds: the root of 99 x 99 + 49 x 49 = 12202 is about 110.46, cut to
    // 110.
    EXPECT_EQ(sprite_.m_boundingRadius, 110);
    EXPECT_EQ(sprite_.m_frameCount, 1);
    // The right edge equals the width, not the width less one.
    EXPECT_EQ(sprite_.m_bboxRight, 99);
}

TEST_F(VectorSpriteTest, EachVersionReadsItsOwnSubshapeLayout) {
    struct Case {
        int32_t version;
        // The expected number of edge indices. Version 4 has no fringes, 5 adds those of fills,
        // and 6 those of strokes too: a square's four sides give 8, and the single stroke edge
        // gives 2.
        size_t fillFringe, strokeFringe;
    } cases[] = {{4, 0, 0}, {5, 8, 0}, {6, 8, 2}, {8, 8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The description is the same for each version, fringes included, so the differences in
        // the loaded model come from the version alone.
        VectorSubshapeDesc s = Square(0, 0, 4, 4);
        s.line = 0;
        s.strokePoints = {0, 0, 1, 0, 1, 1};
        s.strokeTriangles = {0, 1, 2};
        s.strokeFringeEdges = {0, 1};
        s.strokeFringeOffsets = {0, 1, 0, 1, 0, 1};
        VectorItemDesc item = ShapeItem({s}, {Solid(0xFFFFFFFF)});
        item.shapes[0].strokeColours = {0xFFFFFFFF};
        const std::vector<uint8_t> block =
            pack::WriteVectorData(OneFrame({item}, {Element(0)}, 4, 4, c.version));
        if (c.version == 4) {
            EXPECT_EQ(LE_ReadI32(block.data()), 0) << "head 0 means version 4";
        }
        ASSERT_TRUE(Load(block));
        const VectorSubshape& sub = sprite_.m_vectorItems[0]->shapes[0].subshapes[0];
        EXPECT_EQ(sub.fillFringeEdges.size(), c.fillFringe);
        EXPECT_EQ(sub.strokeFringeEdges.size(), c.strokeFringe);
        // Stroke triangles follow the fringe lists that vary, so a reader that misjudged the
        // layout would be likely to lose its place before them.
        EXPECT_EQ(sub.strokeTriangles.size(), 3u);
    }
}

TEST_F(VectorSpriteTest, GradientsSampleAndBakeTheirTextures) {
    VectorFillStyle fill;
    EXPECT_EQ(VectorGradient_Sample(&fill, 100), 0u) << "no stops";
    fill.stops = {{10, 0xFF0000FF}, {255, 0xFFFF0000}};
    EXPECT_EQ(VectorGradient_Sample(&fill, 5), 0xFF0000FFu) << "below the first ratio";
    EXPECT_EQ(VectorGradient_Sample(&fill, 999), 0xFFFF0000u) << "clamped past the last";
    fill.stops = {{0, 0xFF0000FF}, {255, 0xFFFF0000}};
    // f = 128 * 256 / 255 = 128: each channel the truncated mean.
    // The two halves truncate apart: opaque alpha comes out 127 + 127.
    EXPECT_EQ(VectorGradient_Sample(&fill, 128), 0xFE7F007Fu);
    // A position below 0 is clamped, so this gives the first stop.
    EXPECT_EQ(VectorGradient_Sample(&fill, -4), 0xFF0000FFu);
    // Ratios far outside 0..255, as a damaged file may hold them, still blend: 0 lies halfway.
    fill.stops = {{INT32_MIN, 0xFF0000FF}, {INT32_MAX, 0xFFFF0000}};
    // The stops lie 2^32 - 1 apart, more than 32 bits can hold as a signed difference. With wider
    // arithmetic, 2^31 x 256 / (2^32 - 1) again truncates to 128, hence the same colour as in the
    // middle of 0..255.
    EXPECT_EQ(VectorGradient_Sample(&fill, 0), 0xFE7F007Fu);

    // Type 0 bakes a strip of 256 x 1 and type 1 a square of 64 x 64. Type 2 is unknown and gets
    // no texture, which a width of 0 marks here.
    struct Case {
        int32_t type;
        int w, h;
    } cases[] = {{0, 256, 1}, {1, 64, 64}, {2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        VectorFillStyle f;
        f.type = c.type;
        f.stops = fill.stops;
        VectorGradient_CreateTexture(&f);
        if (c.w == 0) {
            EXPECT_EQ(f.textureId, -1);
            continue;
        }
        const TextureEntry* t = Texture_GetEntry(f.textureId);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, c.w);
        EXPECT_EQ(t->height, c.h);
        EXPECT_NE(f.texture, nullptr);
        // This fill belongs to no sprite, so its texture is freed by its id here.
        Texture_Free(f.textureId);
    }
}

TEST_F(VectorSpriteTest, BitmapKindsDecodeIntoTextures) {
    const std::vector<uint8_t> rgb(4 * 2 * 3, 200);
    const std::vector<uint8_t> jpeg = image_fixtures::WriteJpeg(4, 2, 3, rgb);
    // The shared tables: everything before the frame header, so the two halves join into the file.
    size_t sof = 2;
    while (sof + 1 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
    // The first two bytes are the start marker, so the search begins after them and stops at the
    // FF C0 of the frame header. The tables keep the start marker and the body has none, which
    // means the body can't be decoded without them.
    const std::vector<uint8_t> tables(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(sof));
    const std::vector<uint8_t> body(jpeg.begin() + static_cast<std::ptrdiff_t>(sof), jpeg.end());
    const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 9};
    const std::vector<uint8_t> png = pack::EncodePng(2, 2, rgba);
    image_fixtures::GifSpec gif;
    gif.screenWidth = gif.width = 3;
    gif.screenHeight = gif.height = 1;
    gif.globalMap = {255, 0, 0, 0, 255, 0};
    gif.indices = {0, 1, 0};
    // One alpha byte for each pixel: 4 x 2 = 8, compressed as the format stores them.
    const std::vector<uint8_t> alpha = Deflate(std::vector<uint8_t>(8, 0x40));
    // Rows of 3 palette bytes padded to 4.
    const std::vector<uint8_t> indices = {0, 1, 0, 0xEE, 1, 1, 0, 0xEE};
    // Four bytes an entry, red first: opaque red, then blue at alpha 128.
    const std::vector<uint8_t> palette = {255, 0, 0, 255, 0, 0, 255, 128};
    // Raw pixels that start like a JPEG are still pixels.
    const std::vector<uint8_t> raw = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4};

    struct Case {
        const char* name;
        int32_t kind, width, height;
        std::vector<uint8_t> data, alpha, palette;
        // Chooses whether the shared tables are passed along. Only the first case needs them.
        bool tables;
        int w, h;  // 0: no texture
        uint32_t firstPixel;
    } cases[] = {
        {"jpeg after tables", 0, 0, 0, body, {}, {}, true, 4, 2, 0},
        {"jpeg alone", 1, 0, 0, jpeg, {}, {}, false, 4, 2, 0},
        {"jpeg with alpha", 2, 0, 0, jpeg, alpha, {}, false, 4, 2, 0},
        {"png", 3, 0, 0, png, {}, {}, false, 2, 2, 0xFF0000FF},
        {"gif", 4, 0, 0, image_fixtures::WriteGif(gif), {}, {}, false, 3, 1, 0},
        {"palette", 5, 3, 2, indices, {}, palette, false, 3, 2, 0},
        {"palette 8", 8, 3, 2, indices, {}, palette, false, 3, 2, 0},
        {"raw", 6, 2, 1, raw, {}, {}, false, 2, 1, 0},
        {"raw 7", 7, 2, 1, raw, {}, {}, false, 2, 1, 0},
        {"raw 9", 9, 2, 1, raw, {}, {}, false, 2, 1, 0},
        {"unknown kind", 10, 2, 1, raw, {}, {}, false, 0, 0, 0},
        {"broken jpeg", 1, 0, 0, {0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, {}, {}, false, 0, 0, 0},
        {"broken png", 3, 0, 0, {0x89, 'P', 'N', 'G'}, {}, {}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorItem item;
        const char* fault =
            VectorBitmap_Decode(&item, c.kind, c.width, c.height, c.data.data(), c.data.size(),
                                c.alpha.data(), c.alpha.size(), c.palette.data(), c.palette.size(),
                                c.tables ? tables.data() : nullptr, c.tables ? tables.size() : 0);
        // A picture that can't be decoded, or a kind nobody knows, is not a fault: the call
        // reports none and the item simply stays without a texture. Faults are kept for data that
        // contradicts its own sizes, as the next test shows.
        EXPECT_EQ(fault, nullptr);
        if (c.w == 0) {
            EXPECT_EQ(item.textureId, -1);
            continue;
        }
        const TextureEntry* t = Texture_GetEntry(item.textureId);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(item.texture, t->texture);
        EXPECT_EQ(item.width, c.w);
        EXPECT_EQ(item.height, c.h);
        // The item stands alone here, outside a sprite, so its textures are released by hand on
        // each pass.
        VectorItem_FreeTextures(&item);
    }
}

TEST_F(VectorSpriteTest, BitmapsThatContradictThemselvesAreFaults) {
    const std::vector<uint8_t> jpeg = image_fixtures::WriteJpeg(4, 2, 3, std::vector<uint8_t>(24, 90));
    // Each case misses its needed size or range by a little. The 4 x 2 picture needs 8 alpha bytes
    // and gets 7; an 8-byte palette has entries 0 and 1, and index 2 is used; rows of 3 pad to 4,
    // so two need 8 bytes, not 5; and 2 x 2 raw pixels need 16 bytes, not 15.
    struct Case {
        const char* name;
        int32_t kind, width, height;
        std::vector<uint8_t> data, alpha, palette;
    } cases[] = {
        {"alpha too short", 2, 0, 0, jpeg, Deflate(std::vector<uint8_t>(7, 1)), {}},
        {"alpha not zlib", 2, 0, 0, jpeg, {1, 2, 3, 4}, {}},
        {"palette index past the palette", 5, 2, 1, {0, 2, 0, 0}, {}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"palette rows short", 5, 3, 2, {0, 0, 0, 0, 0}, {}, {1, 2, 3, 4}},
        {"raw short", 6, 2, 2, std::vector<uint8_t>(15, 1), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorItem item;
        EXPECT_NE(VectorBitmap_Decode(&item, c.kind, c.width, c.height, c.data.data(), c.data.size(),
                                      c.alpha.data(), c.alpha.size(), c.palette.data(), c.palette.size(),
                                      nullptr, 0),
                  nullptr);
        // A fault leaves no texture behind, so the caller has nothing to free.
        EXPECT_EQ(item.textureId, -1);
    }
}

TEST_F(VectorSpriteTest, MasksGiveTheSizeAndTurnARunTimeSpritePrecise) {
    VectorDataDesc d = OneFrame({ShapeItem({Square(0, 0, 4, 4)}, {Solid(0xFFFFFFFF)})}, {Element(0)}, 4, 4);
    // 5 x 3 differs on purpose from the 4 x 4 bounds: the width and height checked below can then
    // only have come from the masks.
    d.maskWidth = 5;
    d.maskHeight = 3;
    std::vector<uint8_t> mask(15, 0);
    // Alternating bytes give runs of length one, while the second mask is a single run of 15.
    // Together they cover both extremes of the run packing.
    for (int i = 0; i < 15; i += 2) mask[static_cast<size_t>(i)] = 1;
    std::vector<uint8_t> long_run(15, 1);
    d.masks = {mask, long_run};
    d.frames.push_back(d.frames[0]);
    sprite_.m_preciseMasks = false;
    ASSERT_TRUE(Load(pack::WriteVectorData(d)));
    EXPECT_EQ(sprite_.m_width, 5);
    EXPECT_EQ(sprite_.m_height, 3);
    EXPECT_TRUE(sprite_.m_preciseMasks);
    ASSERT_TRUE(sprite_.m_masksReady);
    ASSERT_EQ(sprite_.m_masks.size(), 2u);
    EXPECT_EQ(sprite_.m_masks[0], mask);
    EXPECT_EQ(sprite_.m_masks[1], long_run);
    // The arguments are frame, x, y. In the first mask byte 2 is set and byte 1 is clear; in the
    // second all bytes are set.
    EXPECT_TRUE(sprite_.MaskAt(0, 2, 0));
    EXPECT_FALSE(sprite_.MaskAt(0, 1, 0));
    EXPECT_TRUE(sprite_.MaskAt(1, 1, 0));

    // Count 0 drops the list.
    EXPECT_TRUE(sprite_.SetVectorMasks(nullptr, nullptr, 0));
    EXPECT_FALSE(sprite_.m_masksReady);
    EXPECT_TRUE(sprite_.m_masks.empty());
}

TEST_F(VectorSpriteTest, AGameDataSpriteWithoutPreciseMasksKeepsItsBox) {
    VectorDataDesc d = OneFrame({ShapeItem({Square(0, 0, 4, 4)}, {Solid(0xFFFFFFFF)})}, {Element(0)}, 30, 20);
    // Marks the sprite as one from game data. With precise masks off, its own box and origin win
    // over those of the block and over the origin passed to the call.
    sprite_.m_vectorLoaded = true;
    sprite_.m_preciseMasks = false;
    sprite_.m_bboxLeft = 3;
    sprite_.m_bboxRight = 7;
    sprite_.m_xOrigin = 2;
    const std::vector<uint8_t> block = pack::WriteVectorData(d);
    ASSERT_TRUE(sprite_.LoadVectorData(block.data(), block.data() + block.size(), 9, 9));
    EXPECT_EQ(sprite_.m_bboxLeft, 3);
    EXPECT_EQ(sprite_.m_bboxRight, 7);
    EXPECT_EQ(sprite_.m_xOrigin, 2);
    EXPECT_FALSE(sprite_.m_preciseMasks);
    EXPECT_TRUE(sprite_.m_transparent);

    // With precise masks on, the same block now replaces the box with 0..30 and takes the origin
    // from the call, 9 and 8.
    sprite_.m_preciseMasks = true;
    ASSERT_TRUE(sprite_.LoadVectorData(block.data(), block.data() + block.size(), 9, 8));
    EXPECT_EQ(sprite_.m_bboxLeft, 0);
    EXPECT_EQ(sprite_.m_bboxRight, 30);
    EXPECT_EQ(sprite_.m_xOrigin, 9);
    EXPECT_EQ(sprite_.m_yOrigin, 8);
}

// ---- hostile blocks ----

TEST_F(VectorSpriteTest, BoundsBeyondIntegersSaturate) {
    VectorDataDesc d = OneFrame({}, {});
    // The values are changed after OneFrame, so only the sprite's bounds are extreme. Not-a-number
    // becomes 0 and 1e30 the largest int; converting either one directly with a cast would be
    // undefined behaviour.
    d.right = std::nanf("");
    d.bottom = 1e30f;
    ASSERT_TRUE(Load(pack::WriteVectorData(d)));
    EXPECT_EQ(sprite_.m_width, 0);
    EXPECT_EQ(sprite_.m_height, 2147483647);
    EXPECT_EQ(sprite_.m_boundingRadius, 0x7FFFFFFF);
}

TEST_F(VectorSpriteTest, EveryTruncationIsRefusedAndLeavesTheSpriteAsItWas) {
    VectorItemDesc bitmap;
    bitmap.kind = 2;
    bitmap.bitmapKind = 6;
    bitmap.width = bitmap.height = 1;
    bitmap.data = {1, 2, 3, 4};
    VectorSubshapeDesc s = Square(0, 0, 4, 4);
    s.line = 0;
    s.strokePoints = {0, 0, 1, 0, 1, 1};
    s.strokeTriangles = {0, 1, 2};
    VectorItemDesc shape = ShapeItem({s}, {Solid(0xFFFFFFFF)});
    shape.shapes[0].strokeColours = {0xFF0000FF};
    // Tables, a bitmap, strokes and a mask are all present, so the cuts below fall inside many
    // different parts of the format. The 3-byte table also brings in a length that is not a
    // multiple of four.
    VectorDataDesc d = OneFrame({bitmap, shape}, {Element(1)}, 4, 4, 7);
    d.tables = {1, 2, 3};
    d.maskWidth = d.maskHeight = 4;
    d.masks = {std::vector<uint8_t>(16, 1)};
    const std::vector<uint8_t> block = pack::WriteVectorData(d);
    ASSERT_TRUE(Load(block));
    // Kept to compare addresses only. If a failed load rebuilt the items, even with equal
    // contents, the pointer would be expected to change.
    const VectorItem* before = sprite_.m_vectorItems[0].get();
    // The last mask's padding may be cut; anything before it may not.
    for (size_t n = 0; n + 3 < block.size(); ++n) {
        // A copy of exactly n bytes, so the end pointer handed to the loader is also the end of
        // the data. At n = 0 the block is empty and must be refused too.
        const std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        std::string why;
        EXPECT_FALSE(Load(cut, &why)) << n;
        EXPECT_FALSE(why.empty());
    }
    // Checked after all the refusals, so it shows that none of them replaced part of the model
    // loaded first.
    EXPECT_EQ(sprite_.m_vectorItems[0].get(), before);
    EXPECT_EQ(sprite_.m_width, 4);
    EXPECT_EQ(sprite_.m_vectorItemCount, 2);
}

TEST_F(VectorSpriteTest, IndicesAndCountsOutsideTheirArraysAreRefused) {
    // Builds a valid block, lets the caller spoil one value in the description, and only then
    // writes it. Each case thus differs from the good block by its edit alone.
    const auto block_with = [](const std::function<void(VectorDataDesc&)>& edit) {
        VectorSubshapeDesc s = Square(0, 0, 4, 4);
        s.line = 0;
        s.strokePoints = {0, 0, 1, 0, 1, 1};
        s.strokeTriangles = {0, 1, 2};
        VectorItemDesc shape = ShapeItem({s}, {Solid(0xFFFFFFFF)});
        shape.shapes[0].strokeColours = {0xFF0000FF};
        VectorDataDesc d = OneFrame({shape}, {Element(0)}, 4, 4, 7);
        edit(d);
        return pack::WriteVectorData(d);
    };
    const auto sub = [](VectorDataDesc& d) -> VectorSubshapeDesc& {
        return d.items[0].shapes[0].subshapes[0];
    };
    // The word offset of the item count: head, version, no tables.
    const auto patch = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        // The block comes in by value, so patching changes a copy and good stays intact for the
        // later cases.
        LE_WriteU32(b.data() + at, v);
        return b;
    };
    const std::vector<uint8_t> good = block_with([](VectorDataDesc&) {});
    // Limits are tested at the first bad value: four points allow indices 0 to 3, so 4 is refused,
    // and a mask side of 16385 is one above the cap. In the patched cases the item count is at
    // byte 8 and the first item starts at 12; skipping its kind and id (8 bytes) and four words
    // (16) leads to the shape count at 36.
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        const char* what;
    } cases[] = {
        {"triangle index one past", block_with([&](VectorDataDesc& d) { sub(d).triangles[5] = 4; }),
         "triangle"},
        {"stroke index one past", block_with([&](VectorDataDesc& d) { sub(d).strokeTriangles[2] = 3; }),
         "stroke"},
        {"fringe edge one past", block_with([&](VectorDataDesc& d) { sub(d).fillFringeEdges[7] = 4; }),
         "fringe"},
        {"fill index one past", block_with([&](VectorDataDesc& d) { sub(d).fill = 1; }), "fill index"},
        {"line index one past", block_with([&](VectorDataDesc& d) { sub(d).line = 1; }), "line index"},
        {"element item one past", block_with([](VectorDataDesc& d) { d.frames[0].elements[0].item = 1; }),
         "item index"},
        {"negative element item", block_with([](VectorDataDesc& d) { d.frames[0].elements[0].item = -1; }),
         "item index"},
        {"mask runs past the mask", block_with([](VectorDataDesc& d) {
             d.maskWidth = d.maskHeight = 2;
             d.masks = {std::vector<uint8_t>(4, 1)};
             // With the width cut to 1, the mask holds 1 x 2 = 2 bytes while its runs still
             // describe 4.
             d.maskWidth = 1;  // the runs were packed for four bytes
         }),
         "mask runs"},
        {"mask side above the cap", block_with([](VectorDataDesc& d) {
             d.maskWidth = 16385;
             d.maskHeight = 1;
             d.masks = {std::vector<uint8_t>(1, 1)};
         }),
         "mask size"},
        {"item count near 2^31", patch(good, 8, 0x7FFFFFFF), "item count"},
        {"negative item count", patch(good, 8, 0x80000001), "item count"},
        {"tables longer than the block", patch(good, 0, 0xFFFFFFF0), "tables"},
        {"shape count near 2^31", patch(good, 12 + 8 + 16, 0x7FFFFFFE), "shape count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(Load(c.block, &why));
        // The refusal's text must name the right part. Otherwise a block turned down for some
        // unrelated reason would pass the test.
        EXPECT_NE(why.find(c.what), std::string::npos) << why;
        // The sprite has loaded nothing so far, so a refused block must not leave even an empty
        // frame record.
        EXPECT_EQ(sprite_.m_vectorFrameData, nullptr);
    }
    // The unedited block loads, which shows that the refusals above came from the edits. It has to
    // come last, since a loaded sprite would break the null check in the loop.
    EXPECT_TRUE(Load(good));
    EXPECT_FALSE(sprite_.LoadVectorData(nullptr, nullptr, 0, 0));
}

TEST_F(VectorSpriteTest, SpriteChunksReportBadVectorBodiesAndKeepTheRest) {
    pack::GameDataWriter w;
    // One page entry, so that index 0 in the sprite's texture list below refers to something.
    std::vector<pack::TexturePageEntry> entries(1);
    pack::WriteTexturePageChunk(w, entries);
    pack::SpriteRecord good;
    good.name = "spr_vector";
    good.extended = true;
    good.type = 1;
    good.x_origin = 2;
    // Makes the sprite precise, and so the origin given with the data takes effect, as checked
    // further down.
    good.collision_kind = 1;
    good.vector_textures = {0};
    good.body = pack::WriteVectorData(
        OneFrame({ShapeItem({Square(0, 0, 8, 6)}, {Solid(0xFFFFFFFF)})}, {Element(0)}, 8, 6));
    pack::SpriteRecord bad = good;
    bad.name = "spr_bad";
    // Half a body breaks off inside the vector data, while the chunk's own list of sprites stays
    // well formed. The damage is thus confined to the second sprite.
    bad.body.resize(bad.body.size() / 2);
    pack::WriteSpriteChunk(w, 2, {good, bad});
    const std::vector<uint8_t> bytes = w.Build();
    GameDataChunk chunk{};
    ASSERT_TRUE(tessel_test::FindChunk(bytes, "SPRT", &chunk));
    GameDataImage image(bytes.data(), bytes.size());
    const bool was_v2 = GameDataV2;
    GameDataV2 = true;
    std::string error;
    ASSERT_TRUE(Sprite_Load(image, chunk, &error)) << error;
    GameDataV2 = was_v2;
    const CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_type, kSpriteVector);
    EXPECT_EQ(s->m_frames.size(), 1u);
    EXPECT_EQ(s->m_vectorItemCount, 1);
    EXPECT_EQ(s->m_width, 8);
    EXPECT_EQ(s->m_xOrigin, 2) << "precise: the origin given with the data";
    // The bad sprite's slot is null and loading still succeeds. The index isn't reused, so sprite
    // numbers keep matching the data.
    EXPECT_EQ(Sprite_Data(1), nullptr);
    EXPECT_TRUE(Logged("SPRT: sprite 1: vector data: ")) << gfx_test::WindowLog();
}

class VectorFileTest : public VectorSpriteTest {
protected:
    void SetUp() override {
        VectorSpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const char* home = std::getenv("HOME");
        oldHome_ = home ? home : "";
        setenv("HOME", home_.Path().c_str(), 1);
        Game_SetDisplayName("VectorFiles");
        // Read only once HOME points to the temporary folder and the display name is set, so that
        // the files written below go where the loader looks for them.
        saveArea_ = Platform_GetSavePrePend();
    }
    void TearDown() override {
        setenv("HOME", oldHome_.c_str(), 1);
        Game_SetDisplayName("");
        VectorSpriteTest::TearDown();
    }
    tessel_test::TempDir home_;
    std::string oldHome_, saveArea_;
};

TEST_F(VectorFileTest, SpriteAddReadsHbsFilesAndRefusesBadOnes) {
    // An 8 x 8 square within 12 x 10 bounds: the width of 12 expected below proves that the size
    // comes from the bounds and not from the shape.
    std::vector<uint8_t> block = pack::WriteVectorData(
        OneFrame({ShapeItem({Square(0, 0, 8, 8)}, {Solid(0xFFFFFFFF)})}, {Element(0)}, 12, 10));
    tessel_test::WriteFileBytes(saveArea_ + "ship.hbs", block);
    block.resize(block.size() - 30);
    tessel_test::WriteFileBytes(saveArea_ + "cut.hbs", block);

    const int32_t index = Sprite_Add("ship.hbs", 1, false, false, false, true, 3, 4);
    ASSERT_GE(index, 0);
    const CSprite* s = Sprite_Data(index);
    EXPECT_EQ(s->m_type, kSpriteVector);
    EXPECT_EQ(s->m_width, 12);
    EXPECT_EQ(s->m_xOrigin, 3);
    EXPECT_EQ(s->m_yOrigin, 4);

    EXPECT_EQ(Sprite_Add("cut.hbs", 1, false, false, false, true, 0, 0), -1);
    EXPECT_TRUE(Logged("cut.hbs: vector data: ")) << gfx_test::WindowLog();
    EXPECT_EQ(Sprite_Add("missing.hbs", 1, false, false, false, true, 0, 0), -1);

    // A failed load into an existing sprite leaves its type and size alone.
    CSprite keep;
    EXPECT_FALSE(Sprite_LoadVectorFile(&keep, "cut.hbs", 0, 0));
    EXPECT_EQ(keep.m_type, kSpriteBitmap);
    EXPECT_EQ(keep.m_width, 1);
}

// ---- drawing ----

TEST_F(VectorSpriteTest, SolidColoursGoThroughTheDrawColourAndTheTransform) {
    // Multipliers count in 256ths, so 256 keeps a channel, 512 doubles it and 0 removes it; the
    // add is applied afterwards. Starting from 254 in each channel: red 254 - 10 = 244 (F4), green
    // 508 clamped to 255 (FF), blue 0 + 40 (28), alpha 254 (FE).
    VectorElementDesc tinted = Element(0);
    tinted.mult = {256, 512, 0, 256};
    tinted.add = {-10, 0, 40, 0};
    ASSERT_TRUE(Load(pack::WriteVectorData(
        OneFrame({ShapeItem({Square(0, 0, 10, 10)}, {Solid(0xFFFFFFFF)})}, {Element(0), tinted}))));
    const auto v = Draw();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].colour, 0xFEFEFEFEu) << "255 x 255 / 256";
    EXPECT_EQ(v[6].colour, 0xFE28FFF4u) << "clamped and offset";

    SetAntialiasing(true);
    // Two elements, each with 24 fringe vertices before its 6 triangle vertices. Alpha 0.5 becomes
    // 127, and 127 x 255 / 256 gives the 126 expected. Vertex 2 lies on the outer edge, where
    // alpha fades to 0.
    const auto half = Draw(0, 0xFFFFFF, 0, 0, 1, 1, 0, 0.5f);
    ASSERT_EQ(half.size(), 2u * (24 + 6));
    EXPECT_EQ(half[0].colour >> 24, 126u) << "main alpha";
    EXPECT_EQ(half[2].colour >> 24, 0u) << "fringe alpha from the add alone";
}

TEST_F(VectorSpriteTest, FringeEdgesComeFirstAndWidenToTheLevel) {
    ASSERT_TRUE(Load(pack::WriteVectorData(
        OneFrame({ShapeItem({Square(10, 10, 20, 20)}, {Solid(0xFFFFFFFF)})}, {Element(0)}))));
    EXPECT_EQ(Draw().size(), 6u) << "antialiasing off: triangles only";
    SetAntialiasing(true, 1);
    const auto v = Draw();
    ASSERT_EQ(v.size(), 24u + 6u);
    // Edge (0, 1): A0, A1, B0, B0, A1, B1, with B one pixel out along the offset.
    EXPECT_NEAR(v[0].x, 10, 1e-3);
    EXPECT_NEAR(v[1].x, 20, 1e-3);
    EXPECT_NEAR(v[2].x, 9, 1e-3);
    EXPECT_NEAR(v[2].y, 9, 1e-3);
    EXPECT_NEAR(v[3].x, 9, 1e-3);
    EXPECT_NEAR(v[4].x, 20, 1e-3);
    EXPECT_NEAR(v[5].x, 21, 1e-3);
    EXPECT_NEAR(v[24].x, 10, 1e-3) << "then the triangles";
    // The outer vertex moves by the level, from 10 to 9.5. At scale 2 the corner itself lies at 20
    // and the outer vertex at 19.5, so the offset must be divided by the scale before the
    // transform; otherwise the fringe would grow to a full pixel.
    SetAntialiasing(true, 0.5);
    EXPECT_NEAR(Draw()[2].x, 9.5f, 1e-3);
    // Twice the scale: still half a pixel on screen.
    EXPECT_NEAR(Draw(0, 0xFFFFFF, 0, 0, 2, 2)[2].x, 19.5f, 1e-3);
}

TEST_F(VectorSpriteTest, PlacementMirrorsWrapsFramesAndDrawsNothingWithoutData) {
    VectorDataDesc d = OneFrame({ShapeItem({Square(0, 0, 10, 5)}, {Solid(0xFFFFFFFF)})}, {Element(0)});
    d.frames.push_back(d.frames[0]);
    d.frames[1].elements[0].matrix.tx = 100;  // frame 1 is five pixels to the right
    ASSERT_TRUE(Load(pack::WriteVectorData(d)));
    sprite_.m_xOrigin = 4;
    // A vertex lands at position + scale x (point - origin). With scale -1, x = 0 gives 50 + 4 =
    // 54 and x = 10 gives 50 - 6 = 44.
    auto v = Draw(0, 0xFFFFFF, 50, 20, -1, 1);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 54) << "the origin, mirrored";
    EXPECT_FLOAT_EQ(v[1].x, 44);
    EXPECT_FLOAT_EQ(v[2].y, 25);
    EXPECT_FLOAT_EQ(Draw(-1, 0xFFFFFF, 50, 20)[0].x, 51) << "frame -1 is frame 1";
    // With two frames, 3 wraps to 1 just as -1 does. Frame 1 puts the corner at 50 - 4 + 5 = 51,
    // where frame 0 would give 46.
    EXPECT_FLOAT_EQ(Draw(3, 0xFFFFFF, 50, 20)[0].x, 51);
    const auto turned = Draw(0, 0xFFFFFF, 50, 20, 1, 1, 90);
    EXPECT_NEAR(turned[1].x, 50, 1e-3) << "a quarter turn about the origin";
    // The corner at (10, 0) lies 6 right of the origin, so after the turn it is 6 above or below.
    // The check takes the absolute value and leaves the direction of rotation open.
    EXPECT_NEAR(std::fabs(turned[1].y - 20), 6, 1e-3);

    CSprite empty;
    empty.m_type = kSpriteVector;
    Graphics_ResetBatch();
    empty.DrawVector(0, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(g_VertexBatch.used, 0);
}

TEST_F(VectorSpriteTest, OversizedSubshapesAreSkippedAndLongOnesChunked) {
    VectorSubshapeDesc huge;
    huge.fill = 0;
    huge.line = 0;
    // 70000 points are more than a 16-bit index can address. Both the fill and the stroke of this
    // subshape must be left out, although their own triangles use only the first three points.
    huge.points.assign(2 * 70000, 1.0f);
    huge.triangles = {0, 1, 2};
    huge.strokePoints = {0, 0, 20, 0, 20, 20};
    huge.strokeTriangles = {0, 1, 2};
    VectorSubshapeDesc aa = Square(0, 0, 4, 4);
    // Here the points are fine and only the fringe offsets are too many. The whole subshape is
    // skipped, not just its fringe, since the final count has room for one square alone.
    aa.fillFringeOffsets.assign(2 * 70000, 0.0f);
    VectorSubshapeDesc odd = Square(0, 0, 4, 4);
    odd.fillFringeOffsets.resize(6);  // three offsets for four points
    VectorItemDesc item = ShapeItem({huge, aa, odd}, {Solid(0xFFFFFFFF)});
    item.shapes[0].strokeColours = {0xFFFFFFFF};
    ASSERT_TRUE(Load(pack::WriteVectorData(OneFrame({item}, {Element(0)}))));
    SetAntialiasing(true);
    const auto v = Draw();
    EXPECT_TRUE(Logged("SWF subshape has too many verts!!"));
    EXPECT_TRUE(Logged("SWF subshape has too many aa verts!!"));
    EXPECT_EQ(v.size(), 6u) << "only the subshape with mismatched offsets, and without its fringe";

    // 20000 triangles of a 100 x 100 pixel grid of points: the batch never takes more than it holds.
    VectorSubshapeDesc grid;
    grid.fill = 0;
    for (int y = 0; y <= 100; ++y)
        for (int x = 0; x <= 100; ++x) {
            grid.points.push_back(static_cast<float>(x) * kTwips);
            grid.points.push_back(static_cast<float>(y) * kTwips);
        }
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 0; x < 100; ++x) {
            // The top left point of the cell. A row has 101 points, so i + 101 is the point below
            // and i + 102 the one diagonally opposite.
            const uint32_t i = y * 101 + x;
            grid.triangles.insert(grid.triangles.end(), {i, i + 1, i + 102, i, i + 102, i + 101});
        }
    ASSERT_TRUE(
        Load(pack::WriteVectorData(OneFrame({ShapeItem({grid}, {Solid(0xFF00FF00)})}, {Element(0)}))));
    SetAntialiasing(false);
    const int before = g_VertexBatch.batchCount;
    Show();
    // 60000 vertices need at least this many full batches; the division rounds down, so the bound
    // also holds if the last one is partly filled.
    EXPECT_GE(g_VertexBatch.batchCount - before, 60000 / Graphics_GetMaxBatchVertices());
    // The first and last cells are both checked, so a chunk lost at either end would show. The
    // point at x = 101 lies just outside the grid and must stay black.
    EXPECT_TRUE(Shows(1, 1, 0x00FF00u)) << std::hex << Pixel(1, 1);
    EXPECT_TRUE(Shows(99, 99, 0x00FF00u)) << std::hex << Pixel(99, 99);
    EXPECT_TRUE(Shows(101, 50, 0u)) << std::hex << Pixel(101, 50);
}

TEST_F(VectorSpriteTest, BitmapAndGradientFillsAreTextured) {
    VectorItemDesc bitmap;
    bitmap.kind = 2;
    bitmap.id = 5;
    bitmap.bitmapKind = 5;
    bitmap.width = bitmap.height = 2;
    // Rows are padded to four bytes, so the pixels are 0, 1 and then 1, 0: a checkerboard of red
    // and blue.
    bitmap.data = {0, 1, 0, 0, 1, 0, 0, 0};
    bitmap.palette = {255, 0, 0, 255, 0, 0, 255, 255};
    VectorFillDesc fill;
    fill.kind = 3;
    fill.bitmapId = 5;
    fill.mode = 0;
    fill.matrix = {1 / (kTwips * 20), 0, 0, 0, 1 / (kTwips * 20), 0};  // a bitmap pixel per 20 screen pixels
    VectorFillDesc gradient;
    gradient.kind = 2;
    // Both stops are the same green, so the square's colour doesn't depend on where the gradient
    // is sampled.
    gradient.stops = {{0, 0xFF00FF00}, {255, 0xFF00FF00}};
    gradient.matrix = {0.1f, 0, 0, 0, 0.1f, 0};
    // The gradient's square comes first and the bitmap's second. The change of texture sends the
    // first one out, which is why only the second is still in the batch afterwards.
    VectorDataDesc d =
        OneFrame({bitmap, ShapeItem({Square(50, 0, 60, 10, 1), Square(0, 0, 40, 40, 0)}, {fill, gradient})},
                 {Element(1)}, 64, 64, 7);
    ASSERT_TRUE(Load(pack::WriteVectorData(d)));
    // Set to repeat beforehand so that the last check can tell a restored state from the clamping
    // that the bitmap fill switches on.
    GPUState::SetSamplerState(0, kSamplerAddressU, 0);
    const auto v = Draw();
    ASSERT_EQ(v.size(), 6u) << "the bitmap's square, after the gradient's went out on its own texture";
    // 40 pixels are 800 units; times 1 / 400 that is 2 bitmap pixels, and divided by the width of
    // 2 it gives u = 1.
    EXPECT_FLOAT_EQ(v[1].u, 1) << "40 pixels over a 2-pixel bitmap";
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu) << "textured: the draw colour alone";
    Show();
    EXPECT_TRUE(Shows(10, 10, 0x0000FFu)) << std::hex << Pixel(10, 10);
    EXPECT_TRUE(Shows(30, 10, 0xFF0000u)) << std::hex << Pixel(30, 10);
    EXPECT_TRUE(Shows(10, 30, 0xFF0000u)) << std::hex << Pixel(10, 30);
    EXPECT_TRUE(Shows(30, 30, 0x0000FFu)) << std::hex << Pixel(30, 30);
    EXPECT_TRUE(Shows(55, 5, 0x00FF00u)) << std::hex << Pixel(55, 5);
    EXPECT_EQ(GPUState::GetSamplerState(0, kSamplerAddressU), 0u) << "repeat comes back after mode 0 clamped";
}

TEST_F(VectorSpriteTest, SolidFillsAreUntexturedWithoutPageEntries) {
    ASSERT_TRUE(Load(pack::WriteVectorData(
        OneFrame({ShapeItem({Square(0, 0, 4, 4)}, {Solid(0xFFFFFFFF)})}, {Element(0)}))));
    // The returned vertices aren't needed; the draw leaves its batch in place and the two checks
    // read the layout and texture from there.
    Draw();
    EXPECT_EQ(g_VertexBatch.layout, 16);
    EXPECT_EQ(g_VertexBatch.texture, nullptr);
    // A version-8 gradient naming an entry the sprite lacks ends its shape.
    VectorFillDesc gradient;
    gradient.kind = 2;
    gradient.pageEntry = 3;
    gradient.stops = {{0, 0xFFFFFFFF}};
    ASSERT_TRUE(Load(pack::WriteVectorData(
        OneFrame({ShapeItem({Square(0, 0, 4, 4, 1), Square(0, 0, 4, 4, 0)}, {Solid(0xFFFFFFFF), gradient})},
                 {Element(0)}))));
    // The gradient subshape is drawn first and stops the shape there, so the solid one after it,
    // although valid, yields no vertices either.
    EXPECT_TRUE(Draw().empty());
}

// ---- masks ----

class VectorMaskTest : public VectorSpriteTest {
protected:
    // Item 0 a 20 x 20 square at (10, 10), item 1 one at (20, 20), items 2 to 4 full squares in red,
    // green and blue.
    void LoadMasked(std::vector<VectorElementDesc> elements) {
        // The fifth square lies below the others, at y 60 to 80 and outside both masks, so it can
        // only appear when no mask is in force.
        ASSERT_TRUE(
            Load(pack::WriteVectorData(OneFrame({ShapeItem({Square(10, 10, 30, 30)}, {Solid(0xFFFFFFFF)}),
                                                 ShapeItem({Square(20, 20, 40, 40)}, {Solid(0xFFFFFFFF)}),
                                                 ShapeItem({Square(0, 0, 50, 50)}, {Solid(0xFF0000FF)}),
                                                 ShapeItem({Square(0, 0, 50, 50)}, {Solid(0xFF00FF00)}),
                                                 ShapeItem({Square(0, 60, 50, 80)}, {Solid(0xFFFF0000)})},
                                                std::move(elements)))));
    }
    static uint32_t Stencil(int x, int y) {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        uint8_t value = 0;
        // GL counts rows from the bottom while the tests count from the top, hence the flip: in a
        // viewport 200 high, y = 15 reads row 184.
        glReadPixels(x, viewport[3] - 1 - y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
        return value;
    }
};

TEST_F(VectorMaskTest, AMaskHoldsTheElementsUpToItsClipDepth) {
    // The mask at depth 1 holds up to depth 5. Red, green and red again are drawn at 3, 4 and 5,
    // so red at (15, 15) also proves that depth 5 itself is still included and that higher depths
    // cover lower ones.
    LoadMasked({Element(0, 1, 5), Element(2, 3), Element(3, 4), Element(2, 5), Element(4, 6)});
    Show();
    EXPECT_TRUE(Shows(15, 15, 0x0000FFu)) << std::hex << Pixel(15, 15) << "inside the mask";
    EXPECT_TRUE(Shows(5, 5, 0u)) << std::hex << Pixel(5, 5) << "outside the mask";
    EXPECT_TRUE(Shows(40, 40, 0u)) << std::hex << Pixel(40, 40);
    EXPECT_TRUE(Shows(5, 70, 0xFF0000u))
        << std::hex << Pixel(5, 70) << "depth 6 is drawn after the mask is undone";
    // Undoing the mask must return the stencil to 0, or the next masked draw would start from
    // leftover values.
    EXPECT_EQ(Stencil(15, 15), 0u);
}

TEST_F(VectorMaskTest, NestedMasksShowOnlyTheirOverlap) {
    // The masks overlap only from 20 to 30 in both directions. Both reach to depth 9 and no
    // element lies beyond that, so it is the end of the frame and not a later element that has to
    // undo them.
    LoadMasked({Element(0, 1, 9), Element(1, 2, 9), Element(3, 3)});
    Show();
    EXPECT_TRUE(Shows(25, 25, 0x00FF00u)) << std::hex << Pixel(25, 25) << "both";
    EXPECT_TRUE(Shows(15, 15, 0u)) << std::hex << Pixel(15, 15) << "first only";
    EXPECT_TRUE(Shows(35, 35, 0u)) << std::hex << Pixel(35, 35) << "second only";
    EXPECT_EQ(Stencil(25, 25), 0u) << "masks open at the end are undone";
    EXPECT_EQ(Stencil(15, 15), 0u);
}

TEST_F(VectorMaskTest, TheStatesEndAsTheyStarted) {
    LoadMasked({Element(0, 1, 9), Element(2, 2)});
    const int render[6] = {kRenderStencilRef,  kRenderStencilEnable,    kRenderStencilFunc,
                           kRenderStencilPass, kRenderColorWriteEnable, kRenderZWriteEnable};
    // The states are set to chosen values first, so the draw has to save and bring back what it
    // found; resetting to fixed defaults would not be enough. The mask is still open when the
    // frame ends, so that path is covered too.
    const uint32_t values[6] = {3, 0, 5, 2, 0xF, 1};
    for (int k = 0; k < 6; ++k) GPUState::SetRenderState(render[k], values[k]);
    GPUState::SetSamplerState(0, kSamplerAddressU, 1);
    GPUState::SetSamplerState(0, kSamplerAddressV, 0);
    Draw();
    for (int k = 0; k < 6; ++k) EXPECT_EQ(GPUState::GetRenderState(render[k]), values[k]) << render[k];
    EXPECT_EQ(GPUState::GetSamplerState(0, kSamplerAddressU), 1u);
    EXPECT_EQ(GPUState::GetSamplerState(0, kSamplerAddressV), 0u);
    // Drops the vertices that Draw left pending before the states are reset, so they are not drawn
    // later under different states.
    Graphics_ResetBatch();
    GPUState::Reset();
}

}  // namespace
