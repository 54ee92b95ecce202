// CPU images: the image block of TBitmap and BitmapLoader, and the pixel work of CBitmap32.
#include "gfx/bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/little_endian.h"
#include "core/memory_manager.h"

namespace {

using Pixel = std::array<uint8_t, 4>;

// A width x height RGBA image, every pixel `fill`.
std::vector<uint8_t> Image(int width, int height, Pixel fill) {
    // The cast comes first so that the whole product is computed in size_t rather than in int.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], fill.data(), 4);
    return rgba;
}

// Overwrites the pixel at byte (y * width + x) * 4, so (2, 1) of a 3-wide image starts at byte 20.
// The caller must pass the image's own width and a position inside it, because neither is checked.
void Set(std::vector<uint8_t>& rgba, int width, int x, int y, Pixel p) {
    std::memcpy(&rgba[(static_cast<size_t>(y) * width + x) * 4], p.data(), 4);
}

// Reads a pixel as R, G, B, A from tightly packed rows. The image must be valid and the position
// inside it, which is why tests assert IsValid before looking at pixels that a failed creation
// would not have.
Pixel At(const CBitmap32& bitmap, int x, int y) {
    Pixel p;
    std::memcpy(p.data(), bitmap.GetData(nullptr) + (static_cast<size_t>(y) * bitmap.GetWidth() + x) * 4, 4);
    return p;
}

// A 32-bit frame holding `rgba`, as decoders hand images to the sprite code.
std::unique_ptr<TBitmap> Frame(const std::vector<uint8_t>& rgba, int width, int height) {
    // The loader is a temporary that dies at the end of this statement. The returned frame
    // outlives it because GetFrame hands out an owned copy.
    return BitmapLoader_CreateFromRGBA(rgba.data(), width, height)->GetFrame(0);
}

// Both flags are off, so neither background removal nor edge smoothing touches the pixels and the
// working image holds the same bytes as `rgba`. The frame is freed on return, so the result must
// not depend on it.
CBitmap32 FromRGBA(const std::vector<uint8_t>& rgba, int width, int height) {
    auto frame = Frame(rgba, width, height);
    return CBitmap32::CreateFromBitmap32(frame.get(), false, false);
}

// A zero-filled memory-manager block of `size` bytes starting with an image header.
uint8_t* Block(uint32_t size, uint32_t dataOffset, int width, int height, int bits) {
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
    // The pixel offset sits at byte 8 and a 40-byte info header starts at byte 12, with width at
    // 16, height at 20 and bit count at 26. Rows normally start at 12 + 40 = 52; tests pass other
    // offsets to build headers that lie.
    LE_WriteU32(block + 8, dataOffset);
    LE_WriteU32(block + 12, 40);
    // A negative size is stored as its two's complement bits, which is how the "negative width"
    // case gets into the header.
    LE_WriteU32(block + 16, static_cast<uint32_t>(width));
    LE_WriteU32(block + 20, static_cast<uint32_t>(height));
    block[26] = static_cast<uint8_t>(bits);
    return block;
}

TEST(BitmapLoaderTest, KeepsOneBlockOfHeaderAndRowsAndHandsOutOwnedCopies) {
    auto rgba = Image(3, 2, {1, 2, 3, 4});
    // One pixel differs from the fill, in the last column of the last row, so a wrong row order or
    // stride shows up in the byte comparison below.
    Set(rgba, 3, 2, 1, {9, 8, 7, 6});
    auto loader = BitmapLoader_CreateFromRGBA(rgba.data(), 3, 2);
    ASSERT_EQ(loader->GetFrameCount(), 1);
    // There is a single frame, so index 0 is the one valid index; those on either side give null.
    EXPECT_EQ(loader->GetFrame(1), nullptr);
    EXPECT_EQ(loader->GetFrame(-1), nullptr);

    auto frame = loader->GetFrame(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 3);
    EXPECT_EQ(frame->GetHeight(), 2);
    EXPECT_EQ(frame->GetPixelFormat(), kPixelFormat32);
    const uint8_t* block = frame->Block();
    // 52 header bytes plus 3 * 2 pixels of 4 bytes make 76, with no padding after a row.
    ASSERT_EQ(frame->BlockSize(), 52u + 3 * 2 * 4);
    EXPECT_EQ(LE_ReadU32(block + 8), 52u);
    EXPECT_EQ(LE_ReadU32(block + 12), 40u);
    EXPECT_EQ(LE_ReadU32(block + 16), 3u);
    EXPECT_EQ(LE_ReadU32(block + 20), 2u);
    // These are the plane count, bit count and compression fields of a standard bitmap info
    // header: one plane, 32 bits, uncompressed.
    EXPECT_EQ(LE_ReadU16(block + 24), 1);
    EXPECT_EQ(LE_ReadU16(block + 26), 32);
    EXPECT_EQ(LE_ReadU32(block + 28), 0u);
    // The rows follow the header in the order they were given, top row first, with no channel
    // swap.
    EXPECT_EQ(std::memcmp(block + 52, rgba.data(), rgba.size()), 0);

    // Each frame is a copy of its own.
    auto second = loader->GetFrame(0);
    EXPECT_NE(second->Block(), frame->Block());
    uint8_t* row = nullptr;
    int rowBytes = 0;
    // Locking row 1 moves the row pointer one stride of 3 * 4 = 12 bytes past the start of the
    // pixels.
    frame->Lock(1, &row, &rowBytes);
    EXPECT_EQ(rowBytes, 12);
    EXPECT_EQ(row, frame->Block() + 52 + 12);
    // Byte 8 of this row is the red of pixel (2, 1), set to 9 above. Clearing it in one frame must
    // leave the 9 in the other.
    row[8] = 0;
    EXPECT_EQ(second->Block()[52 + 12 + 8], 9);
}

TEST(BitmapLoaderTest, SizesThatCannotBeHeldGiveNoFrame) {
    // Just one pixel backs these calls, so the loader has to refuse the sizes before it reads any
    // pixels.
    const uint8_t pixel[4] = {};
    // The first element is spelled as a pair because the loop needs it to deduce the list's type.
    // 70000 * 70000 is 4.9 billion pixels, beyond 32 bits even before the factor of 4, and
    // INT32_MAX * 2 overflows a signed int.
    for (auto [width, height] : {std::pair{-1, 4}, {4, -1}, {70000, 70000}, {INT32_MAX, 2}}) {
        auto loader = BitmapLoader_CreateFromRGBA(pixel, width, height);
        EXPECT_EQ(loader->GetFrameCount(), 0) << width << " x " << height;
        EXPECT_EQ(loader->GetFrame(0), nullptr);
    }
}

TEST(TBitmapTest, LockAllocatesOnFirstUseWithTheHeaderWritten) {
    TBitmap bitmap;
    EXPECT_EQ(bitmap.GetPixelFormat(), kPixelFormat32);
    EXPECT_EQ(bitmap.Block(), nullptr);
    // Size and format are set before the first Lock, since that call sizes the block from them.
    bitmap.SetWidth(5);
    bitmap.SetHeight(3);
    bitmap.SetPixelFormat(kPixelFormat24);
    uint8_t* row = nullptr;
    int rowBytes = 0;
    uint8_t* pixels = bitmap.Lock(2, &row, &rowBytes);
    ASSERT_NE(pixels, nullptr);
    // Five pixels of three bytes give 15; rows are not padded to a multiple of four. Row 2
    // therefore starts at 2 * 15 = 30, and three rows take 45 bytes.
    EXPECT_EQ(rowBytes, 15);
    EXPECT_EQ(pixels, bitmap.Block() + 52);
    EXPECT_EQ(row, pixels + 30);
    EXPECT_EQ(bitmap.BlockSize(), 52u + 45);
    EXPECT_EQ(LE_ReadU32(bitmap.Block() + 8), 52u);
    // The block stays: a second lock returns the same rows.
    EXPECT_EQ(bitmap.Lock(0, nullptr, nullptr), pixels);

    // Growing the size of an existing image does not hand out rows past its block.
    bitmap.SetHeight(4);
    // Four rows would need 60 bytes and the block has 45. Lock refuses the whole image, even
    // though row 0 on its own would still fit.
    EXPECT_EQ(bitmap.Lock(0, &row, &rowBytes), nullptr);
    // Creating a working image from this bitmap must fail as well, or it would copy 15 bytes past
    // the block.
    EXPECT_EQ(CBitmap32::CreateFromBitmap(&bitmap, false, false).IsValid(), false);
    // The refusal left the block in place, so going back to the old height makes the same pixels
    // available again.
    bitmap.SetHeight(3);
    EXPECT_EQ(bitmap.Lock(0, nullptr, nullptr), pixels);

    bitmap.FreeImage();
    EXPECT_EQ(bitmap.Block(), nullptr);
    bitmap.SetWidth(70000);
    bitmap.SetHeight(70000);
    // With no block left, Lock would have to allocate one. The size is too large to hold, so it
    // returns null instead of a block sized by a wrapped product.
    EXPECT_EQ(bitmap.Lock(0, &row, &rowBytes), nullptr);
}

TEST(TBitmapTest, RowBytesFollowTheFormat) {
    struct Case {
        int format;
        int rowBytes;
    };
    // Width 17 is odd so that rounding shows: 17 * 1 / 8 gives 2 and 17 * 4 / 8 gives 8, both
    // rounded down. The 15-bit and 16-bit formats both take two bytes per pixel, and the unknown
    // format 99 counts as 32-bit, 17 * 4 = 68.
    for (Case c : {Case{kPixelFormat1, 2},
                   {kPixelFormat4, 8},
                   {kPixelFormat8, 17},
                   {kPixelFormat15, 34},
                   {kPixelFormat16, 34},
                   {kPixelFormat24, 51},
                   {kPixelFormat32, 68},
                   {99, 68}}) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.format);
        bitmap.SetWidth(17);
        bitmap.SetHeight(1);
        int rowBytes = 0;
        bitmap.Lock(0, nullptr, &rowBytes);
        EXPECT_EQ(rowBytes, c.rowBytes) << "format " << c.format;
    }
}

TEST(TBitmapTest, AssignCopiesTheBlockAndReadsTheFormatFromItsHeader) {
    struct Case {
        int bits;
        int format;
    };
    // Each pair is a header bit count and the format expected from it. The last one, 12 bits,
    // matches no format and falls back to 7, the 32-bit one.
    for (Case c : {Case{1, 1}, {4, 2}, {8, 3}, {15, 4}, {16, 5}, {24, 6}, {32, 7}, {12, 7}}) {
        TBitmap source;
        const int64_t rowBytes = Bitmap_RowBytes(c.format, 16);
        // The block is sized for the widest case, 16 * 4 bytes in each of two rows, so the rows
        // fit whichever bit count is patched in next.
        source.Attach(Block(52 + 16 * 4 * 2, 52, 16, 2, 32), 52 + 16 * 4 * 2);
        ASSERT_NE(source.Block(), nullptr);
        // The bit count changes after Attach has already accepted a 32-bit header. If the copy
        // reports the new format, it must have come from the header bytes and not from what the
        // source remembered.
        const_cast<uint8_t*>(source.Block())[26] = static_cast<uint8_t>(c.bits);
        TBitmap copy;
        copy.Assign(&source);
        ASSERT_NE(copy.Block(), nullptr) << c.bits;
        EXPECT_NE(copy.Block(), source.Block());
        EXPECT_EQ(copy.GetPixelFormat(), c.format) << c.bits;
        EXPECT_EQ(copy.GetWidth(), 16);
        EXPECT_EQ(copy.GetHeight(), 2);
        int bytes = 0;
        // Lock on a copy returns the existing pixels behind the header, and its stride follows the
        // format just read, for example 16 * 3 = 48 bytes at 24 bits.
        EXPECT_EQ(copy.Lock(0, nullptr, &bytes), copy.Block() + 52);
        EXPECT_EQ(bytes, rowBytes);
    }

    // Without a source block the copy has none either, but takes the size.
    TBitmap empty;
    empty.SetWidth(4);
    empty.SetHeight(4);
    TBitmap copy;
    // Assign has no header to read here, so the size has to come from the source object itself.
    copy.Assign(&empty);
    EXPECT_EQ(copy.Block(), nullptr);
    EXPECT_EQ(copy.GetWidth(), 4);
}

TEST(TBitmapTest, AssignKeepsTheSizeOfALockedBitmap) {
    TBitmap source;
    source.SetWidth(6);
    source.SetHeight(2);
    // This Lock creates the block and writes the header. Assign takes the size from the copied
    // header, so a header without it would lose the 6 x 2.
    source.Lock(0, nullptr, nullptr);
    TBitmap copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.GetWidth(), 6);
    EXPECT_EQ(copy.GetHeight(), 2);
    EXPECT_EQ(copy.GetPixelFormat(), kPixelFormat32);
}

TEST(TBitmapTest, BlocksWhoseRowsDoNotFitHaveNoImage) {
    struct Case {
        const char* what;
        uint32_t size;
        uint32_t dataOffset;
        int width;
        int height;
    };
    // A 4 x 4 image needs 64 bytes after the header, so 52 + 63 is one short, and offset 60 ends
    // at 124 in a block of 116. In 32-bit arithmetic 0xFFFFFFF0 + 64 would wrap to 48 and 0x10000
    // * 0x10000 * 4 to 0, both of which would seem to fit.
    const Case cases[] = {
        {"shorter than the header", 40, 52, 0, 0},       {"rows past the end", 52 + 63, 52, 4, 4},
        {"data offset past the end", 52 + 64, 60, 4, 4}, {"huge data offset", 52 + 64, 0xFFFFFFF0u, 4, 4},
        {"negative width", 52 + 64, 52, -4, 4},          {"huge size", 52 + 64, 52, 0x10000, 0x10000},
    };
    for (const Case& c : cases) {
        TBitmap attached;
        // The allocation is at least 52 bytes so that a complete header exists, while Attach is
        // still told the smaller c.size. The test does not free the block afterwards.
        attached.Attach(Block(std::max<uint32_t>(c.size, 52), c.dataOffset, c.width, c.height, 32), c.size);
        EXPECT_EQ(attached.Block(), nullptr) << c.what;
    }
    TBitmap exact;
    // The boundary from the other side: 116 bytes is exactly enough and must be accepted.
    exact.Attach(Block(52 + 64, 52, 4, 4, 32), 52 + 64);
    EXPECT_NE(exact.Block(), nullptr);

    // Assign reads the header of its own copy: a source whose header was changed after it was
    // attached must not lead the copy past its block.
    for (const Case& c : cases) {
        // These two cases are wrong through their block size alone. The source here has a full 116
        // bytes, so their header values would describe an image that fits.
        if (c.size < 52 || c.size == 52 + 63) continue;
        TBitmap source;
        // The header must be good at this point, or Attach would drop the block and there would be
        // nothing to corrupt.
        source.Attach(Block(52 + 64, 52, 4, 4, 32), 52 + 64);
        auto* header = const_cast<uint8_t*>(source.Block());
        LE_WriteU32(header + 8, c.dataOffset);
        LE_WriteU32(header + 16, static_cast<uint32_t>(c.width));
        LE_WriteU32(header + 20, static_cast<uint32_t>(c.height));
        TBitmap copy;
        copy.Assign(&source);
        EXPECT_EQ(copy.Block(), nullptr) << c.what;
    }
}

TEST(CBitmap32Test, CreateFilledClampsTheSizeAndReadsTheColourAsRedHigh) {
    // Width 0 and height -5 are both raised to 1, so the result is a valid single pixel. In
    // 0x123456 the high byte 0x12 becomes red, and alpha is filled in as 255.
    CBitmap32 tiny = CBitmap32::CreateFilled(0, -5, 0x123456);
    ASSERT_TRUE(tiny.IsValid());
    EXPECT_EQ(tiny.GetWidth(), 1);
    EXPECT_EQ(tiny.GetHeight(), 1);
    EXPECT_EQ(At(tiny, 0, 0), (Pixel{0x12, 0x34, 0x56, 255}));

    // 255 is 0x0000FF, so the low byte is blue. Six pixels of four bytes make the 24 bytes checked
    // below.
    CBitmap32 blue = CBitmap32::CreateFilled(3, 2, 255);
    int bytes = 0;
    const uint8_t* data = blue.GetData(&bytes);
    ASSERT_EQ(bytes, 24);
    for (int i = 0; i < bytes; i += 4)
        EXPECT_EQ(Pixel({data[i], data[i + 1], data[i + 2], data[i + 3]}), (Pixel{0, 0, 255, 255}));

    EXPECT_FALSE(CBitmap32::CreateFilled(70000, 70000, 0).IsValid());
}

TEST(CBitmap32Test, CreateCropCopiesTheRectangleInsideTheSource) {
    std::vector<uint8_t> rgba = Image(4, 3, {0, 0, 0, 255});
    // Each pixel stores its own column in red and row in green, so a cropped pixel tells where it
    // came from.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            Set(rgba, 4, x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 255});
    const CBitmap32 source = FromRGBA(rgba, 4, 3);

    // This rectangle ends exactly on the source's edges, 1 + 3 = 4 and 1 + 2 = 3. Crop pixel (2,
    // 1) must then be source pixel (3, 2).
    CBitmap32 crop = CBitmap32::CreateCrop(source, 1, 1, 3, 2);
    ASSERT_TRUE(crop.IsValid());
    EXPECT_EQ(crop.GetWidth(), 3);
    EXPECT_EQ(At(crop, 0, 0), (Pixel{1, 1, 0, 255}));
    EXPECT_EQ(At(crop, 2, 1), (Pixel{3, 2, 0, 255}));

    struct Case {
        int x, y, width, height;
    };
    // A rectangle that sticks out is refused, not clipped: 1 + 4 is past width 4 and 1 + 3 is past
    // height 3. The INT32_MAX case would turn negative if x + width were added as int and then
    // pass a plain comparison.
    for (Case c :
         {Case{1, 0, 4, 1}, {0, 1, 1, 3}, {-1, 0, 2, 2}, {0, -1, 2, 2}, {0, 0, -1, 2}, {INT32_MAX, 0, 2, 1}})
        EXPECT_FALSE(CBitmap32::CreateCrop(source, c.x, c.y, c.width, c.height).IsValid())
            << c.x << "," << c.y << " " << c.width << "x" << c.height;
    // An empty rectangle does not make an invalid source acceptable. On a valid source it is
    // allowed even at the far corner, where 4 + 0 still does not exceed 4.
    EXPECT_FALSE(CBitmap32::CreateCrop(CBitmap32(), 0, 0, 0, 0).IsValid());
    EXPECT_TRUE(CBitmap32::CreateCrop(source, 4, 3, 0, 0).IsValid());
}

TEST(CBitmap32Test, CreatorsTakeOnlyTheirFormatsAndOpaqueDropsTheAlpha) {
    std::vector<uint8_t> rgba = Image(2, 2, {10, 20, 30, 77});
    auto frame = Frame(rgba, 2, 2);

    CBitmap32 opaque = CBitmap32::CreateOpaque(frame.get(), false, false);
    ASSERT_TRUE(opaque.IsValid());
    EXPECT_EQ(At(opaque, 1, 1), (Pixel{10, 20, 30, 255}));
    CBitmap32 kept = CBitmap32::CreateFromBitmap32(frame.get(), false, false);
    EXPECT_EQ(At(kept, 1, 1), (Pixel{10, 20, 30, 77}));
    // The last argument chooses between the two creators above: true keeps the alpha of 77, false
    // forces 255.
    EXPECT_EQ(At(CBitmap32::CreateFromImage(frame.get(), false, false, true), 0, 0), (Pixel{10, 20, 30, 77}));
    EXPECT_EQ(At(CBitmap32::CreateFromImage(frame.get(), false, false, false), 0, 0),
              (Pixel{10, 20, 30, 255}));

    // 24-bit rows: three bytes per pixel, alpha 255.
    TBitmap rgb;
    rgb.SetPixelFormat(kPixelFormat24);
    rgb.SetWidth(2);
    rgb.SetHeight(1);
    uint8_t* row = rgb.Lock(0, nullptr, nullptr);
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    // Two pixels of three bytes fill the locked row exactly.
    std::memcpy(row, bytes, 6);
    CBitmap32 fromRgb = CBitmap32::CreateFromBitmap(&rgb, false, false);
    ASSERT_TRUE(fromRgb.IsValid());
    EXPECT_EQ(At(fromRgb, 1, 0), (Pixel{4, 5, 6, 255}));
    // This creator takes 32-bit sources alone, while CreateFromBitmap accepted the same 24-bit
    // image.
    EXPECT_FALSE(CBitmap32::CreateFromBitmap32(&rgb, false, false).IsValid());

    for (int format : {kPixelFormat1, kPixelFormat4, kPixelFormat8, kPixelFormat15, kPixelFormat16}) {
        TBitmap other;
        other.SetPixelFormat(format);
        other.SetWidth(8);
        other.SetHeight(1);
        EXPECT_FALSE(CBitmap32::CreateFromBitmap(&other, false, false).IsValid()) << format;
        EXPECT_FALSE(CBitmap32::CreateOpaque(&other, false, false).IsValid()) << format;
    }
    // A null source gives an invalid image, also when background removal and smoothing are
    // requested.
    EXPECT_FALSE(CBitmap32::CreateFromBitmap(nullptr, false, false).IsValid());
    EXPECT_FALSE(CBitmap32::CreateFromBitmap32(nullptr, true, true).IsValid());
}

// A 4 x 3 image on a green background keyed by its bottom-left pixel, with a red pixel at (1, 1)
// and a half-transparent blue one at (3, 0):
//   G G G B
//   G R G G
//   G G G G
constexpr Pixel kGreen{0, 200, 0, 255};
constexpr Pixel kRed{200, 0, 0, 255};
// Alpha 128 counts as visible, and it lets the tests tell a kept alpha from one forced to 255.
constexpr Pixel kBlue{0, 0, 200, 128};

// The bottom-left pixel (0, 2) must stay green, because its colour is the key for the whole image.
std::vector<uint8_t> KeyedImage() {
    std::vector<uint8_t> rgba = Image(4, 3, kGreen);
    Set(rgba, 4, 1, 1, kRed);
    Set(rgba, 4, 3, 0, kBlue);
    // The key ignores alpha: this green with alpha 9 is background too.
    Set(rgba, 4, 0, 0, {0, 200, 0, 9});
    return rgba;
}

TEST(CBitmap32Test, RemoveBackgroundKeysOnTheBottomLeftColourAndBleedsNeighbours) {
    auto frame = Frame(KeyedImage(), 4, 3);
    CBitmap32 keyed = CBitmap32::CreateFromBitmap32(frame.get(), true, false);
    ASSERT_TRUE(keyed.IsValid());
    // Visible pixels keep their alpha.
    EXPECT_EQ(At(keyed, 1, 1), kRed);
    // Partial transparency is no reason to be treated as background; the colour comparison
    // decides.
    EXPECT_EQ(At(keyed, 3, 0), kBlue);
    // Background pixels are transparent and take the colour of the first visible neighbour, tried
    // left, right, above, below.
    EXPECT_EQ(At(keyed, 0, 1), (Pixel{200, 0, 0, 0}));  // right: red
    EXPECT_EQ(At(keyed, 2, 1), (Pixel{200, 0, 0, 0}));  // left: red
    // Its left neighbour (1, 0) is background too and is skipped, although bleeding turns that
    // pixel red.
    EXPECT_EQ(At(keyed, 2, 0), (Pixel{0, 0, 200, 0}));  // right: blue, before below: nothing
    EXPECT_EQ(At(keyed, 1, 0), (Pixel{200, 0, 0, 0}));  // below: red
    EXPECT_EQ(At(keyed, 3, 1), (Pixel{0, 0, 200, 0}));  // above: blue
    // Its neighbours (1, 0) and (0, 1) both end up red with alpha 0, yet nothing spreads on to
    // this pixel. Colour is taken from visible neighbours, not from background that was itself
    // filled in, so the result does not depend on the scan order.
    EXPECT_EQ(At(keyed, 0, 0), (Pixel{0, 200, 0, 0}));  // no visible neighbour: the key colour
    EXPECT_EQ(At(keyed, 0, 2), (Pixel{0, 200, 0, 0}));
    EXPECT_EQ(At(keyed, 1, 2), (Pixel{200, 0, 0, 0}));  // above: red

    // The opaque form keys after forcing alpha 255.
    CBitmap32 opaque = CBitmap32::CreateOpaque(frame.get(), true, false);
    // Blue's alpha of 128 has become 255, and the green pixel that came in with alpha 9 still
    // matches the key and ends at 0.
    EXPECT_EQ(At(opaque, 3, 0), (Pixel{0, 0, 200, 255}));
    EXPECT_EQ(At(opaque, 0, 0)[3], 0);
}

TEST(CBitmap32Test, SmoothEdgesTakes32PerTransparentNeighbourOnlyWithRemoveBackground) {
    // A 3 x 3 image whose bottom row is background: the centre pixel touches three transparent
    // pixels, the middle row's ends two each.
    std::vector<uint8_t> rgba = Image(3, 3, {255, 255, 255, 255});
    // The row includes the bottom-left pixel, so black becomes the key and the whole row turns
    // transparent.
    for (int x = 0; x < 3; ++x) Set(rgba, 3, x, 2, {0, 0, 0, 255});
    // This pixel has no transparent neighbour, so its alpha of 40 must come through smoothing
    // unchanged.
    Set(rgba, 3, 0, 0, {255, 255, 255, 40});
    auto frame = Frame(rgba, 3, 3);

    CBitmap32 smooth = CBitmap32::CreateFromBitmap32(frame.get(), true, true);
    // Diagonals count here, unlike in the colour bleed: (0, 2), (1, 2) and (2, 2) take 96 off,
    // leaving 159. The pixel at (0, 1) touches two of them and ends at 191.
    EXPECT_EQ(At(smooth, 1, 1)[3], 255 - 3 * 32);
    EXPECT_EQ(At(smooth, 0, 1)[3], 255 - 2 * 32);
    EXPECT_EQ(At(smooth, 1, 0)[3], 255);
    EXPECT_EQ(At(smooth, 0, 0)[3], 40);

    // Smooth without remove background does nothing; remove background alone does not smooth.
    EXPECT_EQ(At(CBitmap32::CreateFromBitmap32(frame.get(), false, true), 1, 1)[3], 255);
    EXPECT_EQ(At(CBitmap32::CreateFromBitmap32(frame.get(), true, false), 1, 1)[3], 255);

    // Alphas below 32 are never reduced, so nothing wraps below 0.
    std::vector<uint8_t> faint = Image(2, 2, {9, 9, 9, 31});
    // Pixel (0, 1) is the bottom-left one and supplies the key. It touches (1, 0) diagonally, and
    // 31 - 32 stored in a byte would come out as 255, turning a faint pixel opaque.
    Set(faint, 2, 0, 1, {0, 0, 0, 255});
    CBitmap32 kept = CBitmap32::CreateFromBitmap32(Frame(faint, 2, 2).get(), true, true);
    EXPECT_EQ(At(kept, 1, 0)[3], 31);
}

TEST(CBitmap32Test, SetAlphaFromBitmapTakesTheSmallerOfAlphaAndMaskMean) {
    // The image is 3 x 2 and the mask 2 x 3, so neither contains the other and they share a 2 x 2
    // corner.
    CBitmap32 image = CBitmap32::CreateFilled(3, 2, 0xFFFFFF);
    // The mean of the three colours is rounded down: 61 / 3 gives 20 and 764 / 3 gives 254. The
    // mask's own alpha is 0 throughout and plays no part.
    std::vector<uint8_t> maskPixels = Image(2, 3, {10, 20, 31, 0});  // mean 20
    Set(maskPixels, 2, 1, 0, {255, 255, 254, 0});                    // mean 254
    CBitmap32 mask = FromRGBA(maskPixels, 2, 3);
    image.SetAlphaFromBitmap(&mask);
    EXPECT_EQ(At(image, 0, 0)[3], 20);
    EXPECT_EQ(At(image, 1, 0)[3], 254);
    EXPECT_EQ(At(image, 1, 1)[3], 20);
    // Outside the common rectangle nothing changes.
    EXPECT_EQ(At(image, 2, 0)[3], 255);
    // The smaller value wins: a brighter mask does not raise it again.
    CBitmap32 white = CBitmap32::CreateFilled(3, 2, 0xFFFFFF);
    image.SetAlphaFromBitmap(&white);
    EXPECT_EQ(At(image, 0, 0)[3], 20);
    // A null mask is ignored, and an invalid image stays invalid when given a good mask.
    image.SetAlphaFromBitmap(nullptr);
    CBitmap32 invalid;
    invalid.SetAlphaFromBitmap(&mask);
    EXPECT_FALSE(invalid.IsValid());
}

TEST(CBitmap32Test, ResizeSamplesTheNearestSourcePixel) {
    std::vector<uint8_t> rgba = Image(4, 4, {});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            Set(rgba, 4, x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255});
    CBitmap32 image = FromRGBA(rgba, 4, 4);
    // Halving takes source column floor(x * 4 / 2), so columns 0 and 1 come from 0 and 2, and rows
    // likewise. Nothing is averaged, which is why the coordinates stored in the pixels survive
    // intact.
    image.Resize(2, 2);
    ASSERT_EQ(image.GetWidth(), 2);
    int bytes = 0;
    image.GetData(&bytes);
    EXPECT_EQ(bytes, 16);
    EXPECT_EQ(At(image, 0, 0), (Pixel{0, 0, 7, 255}));
    EXPECT_EQ(At(image, 1, 0), (Pixel{2, 0, 7, 255}));
    EXPECT_EQ(At(image, 0, 1), (Pixel{0, 2, 7, 255}));
    EXPECT_EQ(At(image, 1, 1), (Pixel{2, 2, 7, 255}));

    // This resize starts from the 2 x 2 result, not the first image. Its column 1 holds the pixel
    // that was once in column 2, hence the red value of 2 below.
    image.Resize(5, 1);
    EXPECT_EQ(At(image, 4, 0), (Pixel{2, 0, 7, 255}));  // source column floor(2 * 4 / 5) = 1

    image.Resize(70000, 70000);  // cannot be held: unchanged
    EXPECT_EQ(image.GetWidth(), 5);
    CBitmap32 invalid;
    invalid.Resize(3, 3);
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_EQ(invalid.GetWidth(), 0);
}

TEST(CBitmap32Test, BoundingBoxWidensOverVisiblePixels) {
    std::vector<uint8_t> rgba = Image(5, 4, {255, 255, 255, 0});
    CBitmap32 clear = FromRGBA(rgba, 5, 4);
    // With nothing visible the box keeps its starting values, left and top at the last column and
    // row and right and bottom at 0. Here left > right marks it as empty.
    BitmapBoundingBox box = clear.GetBoundingBox();
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.top, 3);
    EXPECT_EQ(box.right, 0);
    EXPECT_EQ(box.bottom, 0);

    // Alpha 1 is already enough to be visible. The two pixels (1, 2) and (3, 1) each set different
    // sides of the box, and its edges are inclusive: columns 1 to 3, rows 1 to 2.
    Set(rgba, 5, 1, 2, {0, 0, 0, 1});
    Set(rgba, 5, 3, 1, {0, 0, 0, 255});
    box = FromRGBA(rgba, 5, 4).GetBoundingBox();
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 3);
    EXPECT_EQ(box.bottom, 2);

    box = CBitmap32().GetBoundingBox();
    EXPECT_EQ(box.left + box.top + box.right + box.bottom, 0);
}

TEST(CBitmap32Test, CopiesAndToTBitmapKeepTheBytesUnchanged) {
    std::vector<uint8_t> rgba = Image(3, 2, {1, 2, 3, 4});
    // A fully transparent pixel with colour in it shows that copying neither clears hidden colours
    // nor multiplies them by alpha.
    Set(rgba, 3, 2, 1, {250, 251, 252, 0});
    CBitmap32 image = FromRGBA(rgba, 3, 2);
    CBitmap32 copy = CBitmap32::CreateCopy(image);
    ASSERT_TRUE(copy.IsValid());
    // The copy has storage of its own, so changing one image cannot change the other.
    EXPECT_NE(copy.GetData(nullptr), image.GetData(nullptr));
    EXPECT_EQ(std::memcmp(copy.GetData(nullptr), rgba.data(), rgba.size()), 0);
    EXPECT_FALSE(CBitmap32::CreateCopy(CBitmap32()).IsValid());

    std::unique_ptr<TBitmap> saved = copy.ToTBitmap();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetPixelFormat(), kPixelFormat32);
    EXPECT_EQ(saved->GetWidth(), 3);
    EXPECT_EQ(saved->GetHeight(), 2);
    // Lock(0) returns the start of the pixels, and the rows follow each other without gaps, so one
    // comparison covers both.
    EXPECT_EQ(std::memcmp(saved->Lock(0, nullptr, nullptr), rgba.data(), rgba.size()), 0);
    // An invalid image has no pixels to save and gives null, not an empty bitmap.
    EXPECT_EQ(CBitmap32().ToTBitmap(), nullptr);

    // Round trip back into a working image.
    CBitmap32 back = CBitmap32::CreateFromBitmap32(saved.get(), false, false);
    EXPECT_EQ(At(back, 2, 1), (Pixel{250, 251, 252, 0}));
}

}  // namespace
