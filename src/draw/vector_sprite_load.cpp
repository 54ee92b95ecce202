// Reading vector data blocks: items, shapes, fills, subshapes, frames and run-length masks, and
// the textures of bitmaps and gradients. ".hbs" files come from the save area, which the player
// can write, so every count and index is checked against what the block holds; a block that does
// not hold together is refused whole and the sprite keeps what it had.
#include <zlib.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "core/console.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/save_area.h"
#include "draw/sprite.h"
#include "draw/vector_sprite.h"
#include "gfx/image_decode.h"
#include "gfx/texture_table.h"

namespace {

// The largest ".hbs" file read.
constexpr size_t kMaxVectorFileBytes = size_t{256} << 20;

// Thrown by BlockReader and caught in LoadVectorData. `what` points at a string literal, so
// nothing has to own or free it; `offset` counts bytes from the start of the block.
struct Refused {
    const char* what;
    uint64_t offset;
};

// A cursor over memory it does not own. It keeps at_ <= size_: a read calls Need before it moves,
// and Pad stops at the end. Left() relies on that, because its unsigned subtraction would
// otherwise wrap to a huge number and let every later check pass.
class BlockReader {
public:
    BlockReader(const uint8_t* data, const uint8_t* end)
        : data_(data), size_(static_cast<uint64_t>(end - data)) {}

    uint64_t Offset() const { return at_; }
    uint64_t Left() const { return size_ - at_; }
    [[noreturn]] void Fail(const char* what) const { throw Refused{what, at_}; }
    [[noreturn]] void FailAt(const char* what, uint64_t at) const { throw Refused{what, at}; }

    // Compares with the bytes left instead of adding to the position, so a huge `bytes` cannot
    // wrap round and pass.
    void Need(uint64_t bytes, const char* what) const {
        if (bytes > Left()) Fail(what);
    }
    int32_t I32(const char* what) {
        Need(4, what);
        const int32_t v = LE_ReadI32(data_ + at_);
        at_ += 4;
        return v;
    }
    float F32(const char* what) {
        Need(4, what);
        const float v = LE_ReadF32(data_ + at_);
        at_ += 4;
        return v;
    }
    // A count of records of at least `record` bytes each that must still fit in the block.
    int32_t Count(const char* what, uint64_t record) {
        const uint64_t at = at_;
        const int32_t n = I32(what);
        // The product is taken in 64 bits, where a 31-bit count times a small record size cannot
        // overflow. With 40 bytes left and records of 20, a count of 2 passes and 3 is refused.
        // The offset reported is that of the count word, not of the data after it.
        if (n < 0 || static_cast<uint64_t>(n) * record > Left()) FailAt(what, at);
        return n;
    }
    const uint8_t* Bytes(uint64_t n, const char* what) {
        Need(n, what);
        const uint8_t* p = data_ + at_;
        at_ += n;
        return p;
    }
    // Padding to a multiple of 4; the block may end inside it.
    void Pad(uint64_t n) { at_ = std::min(size_, at_ + ((4 - n % 4) % 4)); }

    // A 3 x 3 matrix row by row (a, c, tx, b, d, ty, three unread) as a row-vector 4 x 4 matrix.
    Matrix4x4 Matrix(const char* what) {
        float f[9];
        for (float& v : f) v = F32(what);
        Matrix4x4 m{};
        m.m[0][0] = f[0];
        m.m[1][0] = f[1];
        m.m[3][0] = f[2];
        m.m[0][1] = f[3];
        m.m[1][1] = f[4];
        m.m[3][1] = f[5];
        m.m[2][2] = 1;
        m.m[3][3] = 1;
        return m;
    }
    // n x k floats.
    void Floats(std::vector<float>* out, int32_t n, int k, const char* what) {
        const uint64_t count = static_cast<uint64_t>(n) * static_cast<uint64_t>(k);
        Need(count * 4, what);
        out->resize(count);
        for (uint64_t i = 0; i < count; ++i) (*out)[i] = LE_ReadF32(data_ + at_ + 4 * i);
        at_ += count * 4;
    }
    // n x k index words, each cut to 16 bits and checked against `limit`.
    void Indices(std::vector<uint16_t>* out, int32_t n, int k, uint32_t limit, const char* what) {
        const uint64_t count = static_cast<uint64_t>(n) * static_cast<uint64_t>(k);
        Need(count * 4, what);
        out->resize(count);
        for (uint64_t i = 0; i < count; ++i) {
            // The cut comes before the check, so the upper half of the word never matters: 0x10005
            // becomes 5 and passes when `limit` is 6. A limit of 0x10000 lets every value through,
            // and a limit of 0 refuses any entry at all.
            const uint16_t v = static_cast<uint16_t>(LE_ReadU32(data_ + at_ + 4 * i));
            if (v >= limit) FailAt(what, at_ + 4 * i);
            (*out)[i] = v;
        }
        at_ += count * 4;
    }

private:
    const uint8_t* data_;
    uint64_t size_;
    uint64_t at_ = 0;
};

// A negative id means no texture. Resetting both fields makes a second call on the same owner do
// nothing, so an id is not given back twice.
void FreeTexture(int32_t* id, GLTexture** texture) {
    if (*id >= 0) Texture_Free(*id);
    *id = -1;
    *texture = nullptr;
}

// Decoded pixels become a texture without the magic test that image files get: pixels whose first
// bytes happen to spell an image magic are still pixels.
void StoreTexture(VectorItem* item, uint32_t* pixels, int width, int height) {
    item->textureId = Texture_CreateFromRGBA(width, height, pixels);
    item->texture = item->textureId >= 0 ? Texture_GetGLTexture(item->textureId) : nullptr;
    item->width = width;
    item->height = height;
}

// The library reports a broken JPEG as a script error; here it is only an image without pixels.
uint32_t* DecodeJPEG(const uint8_t* data, size_t length, int* width, int* height) {
    try {
        return ReadJPEG(data, length, width, height);
    } catch (const HbTSKException&) {
        return nullptr;
    }
}

// Inflates exactly `pixels` bytes of alpha; false when the stream holds fewer or is broken.
bool InflateAlpha(const uint8_t* data, size_t length, uint8_t* out, size_t pixels) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(std::min<size_t>(length, std::numeric_limits<uInt>::max()));
    z.next_out = out;
    z.avail_out = static_cast<uInt>(pixels);
    int status = Z_OK;
    while (z.avail_out > 0 && status == Z_OK) status = inflate(&z, Z_NO_FLUSH);
    inflateEnd(&z);
    return z.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END);
}

// Returns a new fill for the caller to own, or null for an unknown kind, of which only the kind
// word is consumed. A null fill keeps its place in the shape's list, so later fill indices still
// match and users of the list must test for null.
VectorFillStyle* ReadFill(BlockReader& r, int32_t version,
                          const std::vector<std::unique_ptr<VectorItem>>& items, size_t items_read) {
    const int32_t kind = r.I32("fill kind");
    auto fill = std::make_unique<VectorFillStyle>();
    fill->kind = kind;
    switch (kind) {
        case kVectorFillSolid:
            fill->colour = static_cast<uint32_t>(r.I32("solid colour"));
            break;
        case kVectorFillGradient: {
            fill->type = r.I32("gradient type");
            if (version >= 8) fill->pageEntry = r.I32("gradient page entry");
            fill->matrix = r.Matrix("gradient matrix");
            // A stop is two words, ratio and colour, hence 8 bytes.
            const int32_t stops = r.Count("gradient stop count", 8);
            fill->stops.resize(static_cast<size_t>(stops));
            for (VectorGradientStop& s : fill->stops) {
                s.ratio = r.I32("gradient stop");
                s.colour = static_cast<uint32_t>(r.I32("gradient stop"));
            }
            // Done after the last read of this fill. A refusal earlier on therefore finds no
            // texture here, and a texture made here is soon reachable through the shape, where
            // VectorItem_FreeTextures can find it. A gradient with a page entry of 0 or more gets
            // no texture of its own.
            if (fill->pageEntry < 0) VectorGradient_CreateTexture(fill.get());
            break;
        }
        case kVectorFillBitmap: {
            fill->mode = r.I32("bitmap fill mode");
            fill->bitmapId = r.I32("bitmap fill id");
            fill->matrix = r.Matrix("bitmap fill matrix");
            // Only items before the current shape are searched, because later slots of the list
            // are still null. The first bitmap with the id wins when ids repeat; with no match,
            // bitmapItem keeps its initial value.
            for (size_t i = 0; i < items_read; ++i)
                if (items[i]->kind == kVectorItemBitmap && items[i]->id == fill->bitmapId) {
                    fill->bitmapItem = static_cast<int32_t>(i);
                    break;
                }
            break;
        }
        default:
            return nullptr;
    }
    return fill.release();
}

// Reads three header words, then the counts, then the arrays in the order of those counts. The
// shape's fills and stroke colours must have been read already, since the header's indices are
// checked against them.
void ReadSubshape(BlockReader& r, int32_t version, const VectorShape& shape, VectorSubshape* s) {
    const uint64_t header = r.Offset();
    s->word0 = r.I32("subshape header");
    s->fillIndex = r.I32("subshape header");
    s->lineIndex = r.I32("subshape header");
    // A negative index passes unchecked, so users must test the sign first. An index in range can
    // still lead to a null fill, when ReadFill did not know its kind.
    if (s->fillIndex >= 0 && static_cast<size_t>(s->fillIndex) >= shape.fills.size())
        r.FailAt("fill index past the fills", header + 4);
    if (s->lineIndex >= 0 && static_cast<size_t>(s->lineIndex) >= shape.strokeColours.size())
        r.FailAt("line index past the stroke colours", header + 8);
    // Each array entry takes at least 4 bytes, so no count may exceed the words left.
    int32_t counts[9] = {};
    // Version 5 adds the two fill fringe counts and version 6 the two stroke fringe counts. Counts
    // that are not read stay 0, so the calls below leave those arrays empty without further
    // version tests.
    const int count_words = version >= 6 ? 9 : version >= 5 ? 7 : 5;
    // This bounds each count alone, not their sum; Floats and Indices check again with the real
    // entry size when they reach each array.
    for (int i = 0; i < count_words; ++i) counts[i] = r.Count("subshape count", 4);
    const auto [points, pairs, triangles, stroke_points, stroke_triangles, fill_edges, fill_offsets,
                stroke_edges, stroke_offsets] = counts;
    r.Floats(&s->points, points, 2, "points");
    r.Indices(&s->pairs, pairs, 2, 0x10000, "index pairs");
    // The limit is the point count, so every stored index can be used on s->points as a point
    // number; the coordinates are at twice that number.
    r.Indices(&s->triangles, triangles, 3, static_cast<uint32_t>(points), "triangle index past the points");
    r.Floats(&s->strokePoints, stroke_points, 2, "stroke points");
    r.Indices(&s->strokeTriangles, stroke_triangles, 3, static_cast<uint32_t>(stroke_points),
              "stroke triangle index past the stroke points");
    r.Indices(&s->fillFringeEdges, fill_edges, 2, static_cast<uint32_t>(points),
              "fringe edge past the points");
    r.Floats(&s->fillFringeOffsets, fill_offsets, 2, "fringe offsets");
    r.Indices(&s->strokeFringeEdges, stroke_edges, 2, static_cast<uint32_t>(stroke_points),
              "stroke fringe edge past the stroke points");
    r.Floats(&s->strokeFringeOffsets, stroke_offsets, 2, "stroke fringe offsets");
}

void ReadShapeItem(BlockReader& r, int32_t version, std::vector<std::unique_ptr<VectorItem>>& items,
                   size_t index) {
    VectorItem* item = items[index].get();
    for (int32_t& w : item->words) w = r.I32("shape item words");
    // The smallest shape is its three counts, 12 bytes.
    const int32_t shapes = r.Count("shape count", 12);
    item->shapes.resize(static_cast<size_t>(shapes));
    for (VectorShape& shape : item->shapes) {
        const int32_t fills = r.Count("fill count", 4);
        const int32_t lines = r.Count("line count", 4);
        const int32_t subshapes = r.Count("subshape count", 4);
        shape.fills.resize(static_cast<size_t>(fills));
        // Each fill goes into its slot at once, so if a later read is refused, the textures made
        // so far are found and freed through the item.
        for (auto& fill : shape.fills) fill.reset(ReadFill(r, version, items, index));
        shape.strokeColours.resize(static_cast<size_t>(lines));
        for (uint32_t& c : shape.strokeColours) c = static_cast<uint32_t>(r.I32("stroke colours"));
        // A subshape header is at least 32 bytes.
        if (static_cast<uint64_t>(subshapes) * 32 > r.Left()) r.Fail("subshapes past the end");
        shape.subshapes.resize(static_cast<size_t>(subshapes));
        for (VectorSubshape& s : shape.subshapes) ReadSubshape(r, version, shape, &s);
    }
}

void ReadBitmapItem(BlockReader& r, int32_t version, VectorItem* item, const uint8_t* tables,
                    size_t tables_length) {
    const int32_t kind = r.I32("bitmap kind");
    const uint64_t size_at = r.Offset();
    const int32_t width = r.I32("bitmap size");
    const int32_t height = r.I32("bitmap size");
    item->width = width;
    item->height = height;
    // From version 8 the item holds only a size and a page entry; no pixel data follows, and no
    // texture is made here.
    if (version >= 8) {
        item->pageEntry = r.I32("bitmap page entry");
        return;
    }
    const int32_t n = r.Count("bitmap data length", 1);
    const int32_t e = r.Count("bitmap alpha length", 1);
    const int32_t t = r.Count("bitmap palette length", 1);
    // Each length was checked alone, but together they may still exceed the block, so Bytes checks
    // the sum. The padding also follows the sum: lengths 10, 3 and 0 make 13 bytes and 3 of
    // padding.
    const uint64_t block = static_cast<uint64_t>(n) + static_cast<uint64_t>(e) + static_cast<uint64_t>(t);
    const uint64_t data_at = r.Offset();
    const uint8_t* data = r.Bytes(block, "bitmap data past the end");
    r.Pad(block);
    // Tested before decoding, because the palette and raw cases allocate width * height pixels.
    if (width < 0 || height < 0 || width > kVectorMaxBitmapSide || height > kVectorMaxBitmapSide)
        r.FailAt("bitmap size out of range", size_at);
    if (const char* fault = VectorBitmap_Decode(item, kind, width, height, data, static_cast<size_t>(n),
                                                data + n, static_cast<size_t>(e), data + n + e,
                                                static_cast<size_t>(t), tables, tables_length))
        r.FailAt(fault, data_at);
}

// Toward zero, saturating; NaN is 0 (bounds come from the file).
int32_t TruncToInt(float v) {
    if (!(v == v)) return 0;
    // The clamp is done in double because float cannot hold 2147483647 exactly, and converting a
    // value outside the int32 range would be undefined. So 99.8 gives 99, -0.5 gives 0 and 1e12
    // gives 2147483647.
    return static_cast<int32_t>(std::clamp(static_cast<double>(std::trunc(v)), -2147483648.0, 2147483647.0));
}

// Everything a block gives a sprite, kept apart until the whole block has been read.
struct VectorData {
    std::vector<std::unique_ptr<VectorItem>> items;
    std::unique_ptr<VectorFrameData> frames;
    std::vector<const uint8_t*> maskBlocks;
    std::vector<int32_t> maskLengths;
    int32_t maskWidth = 0, maskHeight = 0;

    // Frees the textures made before a refusal, and slots not yet reached are null, which
    // VectorItem_FreeTextures accepts. After a successful load the items have been moved to the
    // sprite, so nothing is left here to free.
    ~VectorData() {
        for (auto& item : items) VectorItem_FreeTextures(item.get());
    }
};

// Needs the items to be complete, since every element's item index is checked against them. The
// mask blocks it collects are pointers into the data block and are valid only as long as that
// memory is.
void ReadFrames(BlockReader& r, VectorData* v) {
    auto fd = std::make_unique<VectorFrameData>();
    fd->word0 = r.I32("frame data header");
    // 20 bytes is the least a frame takes: its element count and four bounds.
    const int32_t frames = r.Count("frame count", 20);
    fd->frameCount = frames;
    // Bounds are stored as multiples of 0.05, here and for frames and elements: a stored 2000
    // becomes 100.
    fd->left = r.F32("frame data header") * 0.05f;
    fd->right = r.F32("frame data header") * 0.05f;
    fd->top = r.F32("frame data header") * 0.05f;
    fd->bottom = r.F32("frame data header") * 0.05f;
    const int32_t masks = r.Count("mask count", 4);
    const uint64_t size_at = r.Offset();
    v->maskWidth = r.I32("mask size");
    v->maskHeight = r.I32("mask size");
    // The size is checked only when masks follow; without masks LoadVectorData does not use it.
    // The limit covers all masks together, because SetVectorMasks expands each one to width *
    // height bytes.
    if (masks > 0) {
        if (v->maskWidth < 0 || v->maskHeight < 0 || v->maskWidth > kVectorMaxMaskSide ||
            v->maskHeight > kVectorMaxMaskSide ||
            static_cast<uint64_t>(masks) * static_cast<uint64_t>(v->maskWidth) *
                    static_cast<uint64_t>(v->maskHeight) >
                kVectorMaxMaskBytes)
            r.FailAt("mask size out of range", size_at);
    }
    fd->frames.resize(static_cast<size_t>(frames));
    for (VectorFrame& f : fd->frames) {
        // An element takes 25 words: 4 for flags and indices, 4 each for mult and add, 4 bounds
        // and 9 for the matrix, so 100 bytes.
        const int32_t elements = r.Count("element count", 100);
        f.left = r.F32("frame bounds") * 0.05f;
        f.right = r.F32("frame bounds") * 0.05f;
        f.top = r.F32("frame bounds") * 0.05f;
        f.bottom = r.F32("frame bounds") * 0.05f;
        f.elements.resize(static_cast<size_t>(elements));
        for (VectorElement& el : f.elements) {
            el.drawn = r.I32("element");
            const uint64_t item_at = r.Offset();
            el.itemIndex = r.I32("element");
            if (el.itemIndex < 0 || static_cast<size_t>(el.itemIndex) >= v->items.size())
                r.FailAt("element item index past the items", item_at);
            el.depth = r.I32("element");
            el.clipDepth = r.I32("element");
            for (int32_t& m : el.mult) m = r.I32("element");
            for (int32_t& a : el.add) a = r.I32("element");
            // add2 repeats add except for its first entry, which is always 0.
            el.add2[0] = 0;
            for (int k = 1; k < 4; ++k) el.add2[k] = el.add[k];
            el.left = r.F32("element") * 0.05f;
            el.right = r.F32("element") * 0.05f;
            el.top = r.F32("element") * 0.05f;
            el.bottom = r.F32("element") * 0.05f;
            el.matrix = r.Matrix("element matrix");
        }
    }
    const uint64_t mask_bytes = static_cast<uint64_t>(v->maskWidth) * static_cast<uint64_t>(v->maskHeight);
    for (int32_t i = 0; i < masks; ++i) {
        const int32_t length = r.Count("mask length", 1);
        const uint64_t at = r.Offset();
        const uint8_t* block = r.Bytes(static_cast<uint64_t>(length), "mask past the end");
        r.Pad(static_cast<uint64_t>(length));
        uint64_t filled = 0;
        // A byte stands for a run of its low 7 bits plus one, so 1 to 128 mask bytes; 0x83 adds 4.
        // Runs may cover less than the mask but not more, and checking it here lets SetVectorMasks
        // expand them later without failing on this size.
        for (int32_t k = 0; k < length; ++k) filled += (block[k] & 0x7Fu) + 1;
        if (filled > mask_bytes) r.FailAt("mask runs past the mask", at);
        v->maskBlocks.push_back(block);
        v->maskLengths.push_back(length);
    }
    v->frames = std::move(fd);
}

}  // namespace

// Frees the item's own texture and those of its gradient fills, but keeps the item itself. It can
// be called again, because each id is set to -1 once freed.
void VectorItem_FreeTextures(VectorItem* item) {
    if (!item) return;
    FreeTexture(&item->textureId, &item->texture);
    for (VectorShape& shape : item->shapes)
        for (auto& fill : shape.fills)
            if (fill) FreeTexture(&fill->textureId, &fill->texture);
}

// Returns null when the block may be kept and a text when it must be refused. Null does not mean
// that a texture exists: an unknown kind, an empty size or an image the decoder rejects also
// returns null and leaves textureId at -1.
const char* VectorBitmap_Decode(VectorItem* item, int32_t kind, int32_t width, int32_t height,
                                const uint8_t* data, size_t n, const uint8_t* alpha, size_t e,
                                const uint8_t* palette, size_t t, const uint8_t* tables,
                                size_t tables_length) {
    item->textureId = -1;
    item->texture = nullptr;
    int w = 0, h = 0;
    switch (kind) {
        case 0:
        case 1:
        case 2: {
            uint32_t* pixels = nullptr;
            if (kind == 0 && tables && tables_length > 0) {
                // The shared tables and the image data lie apart in the block, while the decoder
                // takes one run of bytes, so they are joined in a copy with the tables first.
                std::vector<uint8_t> joined(tables, tables + tables_length);
                joined.insert(joined.end(), data, data + n);
                pixels = DecodeJPEG(joined.data(), joined.size(), &w, &h);
            } else {
                pixels = DecodeJPEG(data, n, &w, &h);
            }
            if (!pixels) return nullptr;
            if (kind == 2) {
                // Counted from the decoded size, not the size in the block, because one alpha byte
                // is needed for each pixel that was really decoded.
                const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
                std::vector<uint8_t> a(count);
                if (!InflateAlpha(alpha, e, a.data(), count)) {
                    MemoryManager::Free(pixels);
                    return "alpha shorter than the image";
                }
                // Replaces the top byte of each pixel with its alpha and keeps the lower 24 bits.
                for (size_t i = 0; i < count; ++i)
                    pixels[i] = (pixels[i] & 0x00FFFFFFu) | (uint32_t{a[i]} << 24);
            }
            StoreTexture(item, pixels, w, h);
            MemoryManager::Free(pixels);
            return nullptr;
        }
        case 3: {
            uint32_t* pixels = PNG_Decode(data, n, &w, &h, false);
            if (!pixels) return nullptr;
            StoreTexture(item, pixels, w, h);
            // Pixels from the PNG decoder go back through its own free function, unlike those of
            // the JPEG and GIF readers.
            PNG_Free(pixels);
            return nullptr;
        }
        case 4: {
            uint32_t* pixels = ReadGIF(data, n, &w, &h);
            if (!pixels) return nullptr;
            StoreTexture(item, pixels, w, h);
            MemoryManager::Free(pixels);
            return nullptr;
        }
        case 5:
        case 8: {
            if (width <= 0 || height <= 0) return nullptr;
            // Rows are stored padded to a multiple of 4: a width of 5 takes 8 bytes a row. The
            // padding is skipped when reading and is not copied to the texture.
            const size_t row = (static_cast<size_t>(width) + 3) & ~size_t{3};
            if (n < row * static_cast<size_t>(height)) return "palette rows shorter than the bitmap";
            // A partial last entry does not count: 1023 palette bytes give 255 colours, and index
            // 255 is then refused rather than read past the end.
            const size_t colours = t / 4;
            std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    const uint8_t index = data[static_cast<size_t>(y) * row + static_cast<size_t>(x)];
                    if (index >= colours) return "palette index past the palette";
                    pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                        LE_ReadU32(palette + 4 * size_t{index});
                }
            StoreTexture(item, pixels.data(), width, height);
            return nullptr;
        }
        case 6:
        case 7:
        case 9: {
            if (width <= 0 || height <= 0) return nullptr;
            const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
            if (n < bytes) return "raw pixels shorter than the bitmap";
            std::vector<uint32_t> pixels(bytes / 4);
            // Copied as bytes because `data` need not be aligned for 32-bit access.
            std::memcpy(pixels.data(), data, bytes);
            StoreTexture(item, pixels.data(), width, height);
            return nullptr;
        }
        default:
            return nullptr;
    }
}

// Blends between the two stops around p, after clamping p to 0..255. Before the first stop or
// after the last one it returns that stop's colour, and 0 when there are no stops. It scans
// forward, so it expects ratios in rising order.
uint32_t VectorGradient_Sample(const VectorFillStyle* fill, int32_t p) {
    const std::vector<VectorGradientStop>& stops = fill->stops;
    if (stops.empty()) return 0;
    p = std::clamp(p, 0, 255);
    if (p < stops[0].ratio) return stops[0].colour;
    size_t i = 1;
    while (i < stops.size() && stops[i].ratio < p) ++i;
    if (i >= stops.size()) return stops.back().colour;
    // Ratios come from the file as they are: in 64 bits no pair of them overflows.
    const int64_t e = stops[i - 1].ratio, d = stops[i].ratio;
    // f is the weight of the upper stop, from 0 to 256. With ratios 0 and 255 and p = 128 it is
    // 32768 / 255 = 128, so a channel going from 0 to 255 gives 128 * 255 / 256 = 127. d equals e
    // only when the first two stops share the ratio p, and the test avoids dividing by zero.
    const int64_t f = d == e ? 0 : ((p - e) * 256) / (d - e);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int64_t hi = (stops[i].colour >> shift) & 0xFF, lo = (stops[i - 1].colour >> shift) & 0xFF;
        const int64_t byte = (f * hi) / 256 + ((256 - f) * lo) / 256;
        out |= static_cast<uint32_t>(byte & 0xFF) << shift;
    }
    return out;
}

// Type 1 gives a 64 x 64 image of rings round the pixel (31, 31), type 0 a strip of 256 x 1. Other
// types leave the fill without a texture.
void VectorGradient_CreateTexture(VectorFillStyle* fill) {
    std::vector<uint32_t> pixels;
    int size = 0, rows = 0;
    if (fill->type == 1) {
        size = rows = 64;
        pixels.resize(64 * 64);
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) {
                const float dx = static_cast<float>(c - 31), dy = static_cast<float>(r - 31);
                const float distance = std::sqrt(dx * dx + dy * dy);
                // Distance 31 maps to 255. The corner (63, 63) is about 45 away and gives 372,
                // which VectorGradient_Sample clamps to the end of the range.
                pixels[static_cast<size_t>(r) * 64 + static_cast<size_t>(c)] =
                    VectorGradient_Sample(fill, static_cast<int32_t>(distance / 31.0f * 255.0f));
            }
    } else if (fill->type == 0) {
        size = 256;
        rows = 1;
        pixels.resize(256);
        for (int i = 0; i < 256; ++i) pixels[static_cast<size_t>(i)] = VectorGradient_Sample(fill, i);
    } else {
        return;
    }
    fill->textureId = Texture_CreateFromRGBA(size, rows, pixels.data());
    fill->texture = fill->textureId >= 0 ? Texture_GetGLTexture(fill->textureId) : nullptr;
}

// Reads everything into a local VectorData first and touches the sprite only after the last check
// has passed, so a false return leaves the sprite as it was. `error` may be null; its offset
// counts from `data`.
bool CSprite::LoadVectorData(const uint8_t* data, const uint8_t* end, int32_t x_origin, int32_t y_origin,
                             VectorDataError* error) {
    if (!data || !end || end < data) {
        if (error) *error = {"no data", 0};
        return false;
    }
    VectorData v;
    try {
        BlockReader r(data, end);
        const int32_t head = r.I32("header");
        int32_t version = 4;
        uint64_t tables_length = static_cast<uint64_t>(head);
        // The top bit of the first word says that a version word follows; the other 31 bits are
        // the length of the tables. 0x80000010 means 16 bytes of tables and an explicit version,
        // while plain 16 means the same length and version 4.
        if (head < 0) {
            tables_length = static_cast<uint32_t>(head) & 0x7FFFFFFFu;
            version = r.I32("version");
        }
        const uint8_t* tables = r.Bytes(tables_length, "tables past the end");
        r.Pad(tables_length);
        const int32_t items = r.Count("item count", 4);
        v.items.resize(static_cast<size_t>(items));
        for (size_t i = 0; i < v.items.size(); ++i) {
            v.items[i] = std::make_unique<VectorItem>();
            VectorItem* item = v.items[i].get();
            const int32_t kind = r.I32("item kind");
            // An item of another kind consists of its kind word alone. It keeps its slot so that
            // the elements' item indices still match.
            if (kind != kVectorItemShape && kind != kVectorItemBitmap) continue;
            item->kind = kind;
            item->id = r.I32("item id");
            if (kind == kVectorItemShape)
                ReadShapeItem(r, version, v.items, i);
            else
                ReadBitmapItem(r, version, item, tables_length ? tables : nullptr, tables_length);
        }
        ReadFrames(r, &v);
    } catch (const Refused& fault) {
        if (error) *error = {fault.what, fault.offset};
        return false;
    }

    // Releases the old textures before the new items take their place; moving over them first
    // would lose the ids.
    FreeVectorData();
    m_vectorItems = std::move(v.items);
    m_vectorItemCount = static_cast<int32_t>(m_vectorItems.size());
    m_vectorFrameData = std::move(v.frames);
    const VectorFrameData& fd = *m_vectorFrameData;
    const auto masks = static_cast<int32_t>(v.maskBlocks.size());
    if (masks > 0) {
        m_width = v.maskWidth;
        m_height = v.maskHeight;
        // Width, height and m_preciseMasks must be set before SetVectorMasks, which reads all
        // three. A sprite already marked as loaded keeps its m_preciseMasks, and if that is false
        // the masks of the new block are not expanded.
        if (!m_vectorLoaded) m_preciseMasks = true;
        // One mask per frame, as opposed to masks shared between frames: 10 masks for 10 frames
        // sets it, 1 mask for 10 frames does not.
        m_separateMasks = masks == fd.frameCount;
        SetVectorMasks(v.maskBlocks.data(), v.maskLengths.data(), masks);
    } else {
        m_width = TruncToInt(fd.right);
        m_height = TruncToInt(fd.bottom);
        if (!m_vectorLoaded) m_preciseMasks = false;
        SetVectorMasks(nullptr, nullptr, 0);
    }
    if (!m_vectorLoaded) {
        m_bboxMode = kBBoxAutomatic;
        m_preload = true;
    }
    if (!m_vectorLoaded || m_preciseMasks) {
        m_bboxLeft = std::trunc(fd.left);
        m_bboxTop = std::trunc(fd.top);
        m_bboxRight = std::trunc(fd.right);
        m_bboxBottom = std::trunc(fd.bottom);
        m_xOrigin = x_origin;
        m_yOrigin = y_origin;
    }
    m_frameCount = fd.frameCount;
    m_transparent = true;
    // The radius reaches from the origin to the farthest corner of the box: bounds 0, 0, 30, 40
    // with the origin at 0, 0 give 50. A NaN corner is passed over because std::max keeps its
    // first argument when the comparison fails.
    double largest = 0;
    for (float cx : {m_bboxLeft, m_bboxRight})
        for (float cy : {m_bboxTop, m_bboxBottom})
            largest = std::max(largest, std::hypot(double{cx} - m_xOrigin, double{cy} - m_yOrigin));
    m_boundingRadius = largest >= 2147483647.0 ? 0x7FFFFFFF : static_cast<int32_t>(largest);
    return true;
}

// Expands the runs into one byte per pixel, 0 or 1. The old masks are dropped first, so after a
// false return the sprite has none. Nothing points into `blocks` afterwards, so the caller may
// free them.
bool CSprite::SetVectorMasks(const uint8_t* const* blocks, const int32_t* lengths, int32_t count) {
    if (m_masksReady) {
        m_masks.clear();
        m_masksReady = false;
    }
    if (count <= 0 || !m_preciseMasks) return true;
    const size_t bytes =
        static_cast<size_t>(std::max(m_width, 0)) * static_cast<size_t>(std::max(m_height, 0));
    std::vector<std::vector<uint8_t>> masks(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        std::vector<uint8_t>& mask = masks[static_cast<size_t>(i)];
        // Pixels that no run covers stay 0.
        mask.assign(bytes, 0);
        size_t at = 0;
        for (int32_t k = 0; k < lengths[i]; ++k) {
            const uint8_t c = blocks[i][k];
            const size_t run = (c & 0x7Fu) + 1u;
            // `at` never exceeds `bytes`, so the subtraction cannot wrap.
            if (run > bytes - at) return false;
            std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(at), run, static_cast<uint8_t>(c >> 7));
            at += run;
        }
    }
    m_masks = std::move(masks);
    m_masksReady = true;
    return true;
}

// The texture ids are held in the items, so they are given back before clear() drops them. Masks,
// size and bounds are left alone.
void CSprite::FreeVectorData() {
    for (auto& item : m_vectorItems) VectorItem_FreeTextures(item.get());
    m_vectorItems.clear();
    m_vectorFrameData.reset();
    m_vectorItemCount = 0;
}

// The file's memory can be freed straight after the load, because the sprite holds expanded masks
// and textures and no pointers into it. m_type changes only on success, so a refused file does not
// turn another kind of sprite into a vector one.
bool Sprite_LoadVectorFile(CSprite* sprite, const char* path, int32_t x_origin, int32_t y_origin) {
    if (!sprite || !path) return false;
    size_t size = 0;
    char* data = LoadSave_ReadGameFile(path, kMaxVectorFileBytes, &size);
    if (!data) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    VectorDataError fault;
    const bool loaded = sprite->LoadVectorData(bytes, bytes + size, x_origin, y_origin, &fault);
    MemoryManager::Free(data);
    if (!loaded) {
        DebugConsole().Output("sprite_add: %s: vector data: %s at offset 0x%" PRIx64 "\n", path,
                              fault.what.c_str(), fault.offset);
        return false;
    }
    sprite->m_type = kSpriteVector;
    return true;
}
