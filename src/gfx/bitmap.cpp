/*
 * Converts decoded pixels between image blocks with a header and bare RGBA rows, and edits the
 * latter. TBitmap and BitmapLoader hold blocks of one layout: WriteHeader fills in the header, and
 * TakeBlock checks it before a TBitmap adopts a block. A loader copies its block for each frame,
 * FromRows reads a frame through Lock into a CBitmap32, and ToTBitmap writes one back through
 * Lock. Each object owns its block and releases it through MemoryManager, so blocks are copied or
 * moved, not shared. New images are sized by ImageBytes or CBitmap32::Allocate.
 */
#include "gfx/bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/little_endian.h"
#include "core/memory_manager.h"

namespace {

// Header field offsets inside the image block.
constexpr int kFieldFileSize = 0;
// Offsets are two less than in a BMP file because the type field is absent: the width is at 16
// here, at 18 there.
constexpr int kFieldDataOffset = 8;
constexpr int kFieldInfoSize = 12;
constexpr int kFieldWidth = 16;
constexpr int kFieldHeight = 20;
constexpr int kFieldPlanes = 24;
constexpr int kFieldBits = 26;
constexpr int kFieldCompression = 28;

// Bytes of a width x height image in `format`, or -1 when it cannot be held.
int64_t ImageBytes(int format, int width, int height) {
    // Tested before multiplying, since two negative sizes give a positive product: -4 x -4 at 32
    // bits would pass as 64 bytes.
    if (width < 0 || height < 0) return -1;
    const int64_t bytes = Bitmap_RowBytes(format, width) * height;
    // Holds back room for the header, so callers can add 52 and stay within the limit. An empty
    // image gives 0, not -1, and so gets a block with just a header.
    return bytes <= kMaxBitmapBytes - kBitmapHeaderSize ? bytes : -1;
}

int BitsForFormat(int format) {
    switch (format) {
        case kPixelFormat1:
            return 1;
        case kPixelFormat4:
            return 4;
        case kPixelFormat8:
            return 8;
        case kPixelFormat15:
            return 15;
        case kPixelFormat16:
            return 16;
        case kPixelFormat24:
            return 24;
        default:
            return 32;
    }
}

// Bytes 4 to 7 and those from 32 on are not written here, so the block must arrive zero-filled.
void WriteHeader(uint8_t* block, uint32_t blockSize, int width, int height, int format) {
    LE_WriteU32(block + kFieldFileSize, blockSize);
    LE_WriteU32(block + kFieldDataOffset, kBitmapHeaderSize);
    LE_WriteU32(block + kFieldInfoSize, kBitmapInfoHeaderSize);
    LE_WriteU32(block + kFieldWidth, static_cast<uint32_t>(width));
    LE_WriteU32(block + kFieldHeight, static_cast<uint32_t>(height));
    block[kFieldPlanes] = 1;
    block[kFieldPlanes + 1] = 0;
    block[kFieldBits] = static_cast<uint8_t>(BitsForFormat(format));
    block[kFieldBits + 1] = 0;
    LE_WriteU32(block + kFieldCompression, 0);
}

// A zero-filled 32-bit image block of width x height pixels, its header written; null when it
// cannot be held.
uint8_t* NewImageBlock(int width, int height, uint32_t* blockSize) {
    const int64_t bytes = ImageBytes(kPixelFormat32, width, height);
    if (bytes < 0) return nullptr;
    const auto size = static_cast<uint32_t>(bytes + kBitmapHeaderSize);
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
    if (!block) return nullptr;
    WriteHeader(block, size, width, height, kPixelFormat32);
    *blockSize = size;
    return block;
}

}  // namespace

int64_t Bitmap_RowBytes(int format, int width) {
    const int64_t w = width;
    switch (format) {
        case kPixelFormat1:
            return w / 8;
        case kPixelFormat4:
            return w / 2;
        case kPixelFormat8:
            return w;
        case kPixelFormat15:
        case kPixelFormat16:
            // A 15-bit pixel also occupies two bytes: 10 pixels take 20 bytes in either format.
            return 2 * w;
        case kPixelFormat24:
            return 3 * w;
        default:
            return 4 * w;
    }
}

int Bitmap_FormatForBits(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
            return kPixelFormat1;
        case 4:
            return kPixelFormat4;
        case 8:
            return kPixelFormat8;
        case 15:
            return kPixelFormat15;
        case 16:
            return kPixelFormat16;
        case 24:
            return kPixelFormat24;
        default:
            return kPixelFormat32;
    }
}

// ---- TBitmap ----

TBitmap::~TBitmap() {
    FreeImage();
}

// Changes only the description, not an existing block; Lock compares the two later. The cached row
// length must follow every change of width or format.
void TBitmap::SetWidth(int width) {
    width_ = width;
    rowBytes_ = Bitmap_RowBytes(format_, width_);
}

void TBitmap::SetHeight(int height) {
    height_ = height;
    rowBytes_ = Bitmap_RowBytes(format_, width_);
}

void TBitmap::SetPixelFormat(int format) {
    format_ = format;
    rowBytes_ = Bitmap_RowBytes(format_, width_);
}

// The return value is the first row whatever `row` is, and serves callers as the success test.
// With an image present, the current size must still fit its block: a 4 x 4 32-bit image has 52 +
// 64 = 116 bytes, so after SetHeight(8), which needs 180, Lock gives null until FreeImage lets it
// allocate anew.
uint8_t* TBitmap::Lock(int row, uint8_t** rowPointer, int* rowBytes) {
    if (!block_) {
        const int64_t bytes = ImageBytes(format_, width_, height_);
        if (bytes < 0) return nullptr;
        const auto size = static_cast<uint32_t>(bytes + kBitmapHeaderSize);
        block_ = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
        if (!block_) return nullptr;
        // The whole header, not only the data offset, so that Assign of this bitmap keeps its size.
        WriteHeader(block_, size, width_, height_, format_);
        blockSize_ = size;
        pixels_ = block_ + kBitmapHeaderSize;
    } else if ((pixels_ - block_) + rowBytes_ * std::max(height_, 0) > blockSize_) {
        // The size was changed after the image was made: its rows are not all in the block.
        return nullptr;
    }
    if (rowPointer) *rowPointer = pixels_ + static_cast<int64_t>(row) * rowBytes_;
    if (rowBytes) *rowBytes = static_cast<int>(rowBytes_);
    return pixels_;
}

// Size and format survive, so the next Lock makes a zero-filled image of the same shape.
void TBitmap::FreeImage() {
    MemoryManager::Free(block_);
    block_ = nullptr;
    pixels_ = nullptr;
    blockSize_ = 0;
}

// Overwrites `block_` without freeing it, so callers run FreeImage first. Ownership passes in on
// every path: a rejected block is freed here, and the bitmap keeps its former size and format.
void TBitmap::TakeBlock(uint8_t* block, uint32_t blockSize, bool formatFromHeader) {
    // A shorter block would end inside the header that is read next.
    if (!block || blockSize < kBitmapHeaderSize) {
        MemoryManager::Free(block);
        return;
    }
    const uint32_t dataOffset = LE_ReadU32(block + kFieldDataOffset);
    const int width = LE_ReadI32(block + kFieldWidth);
    const int height = LE_ReadI32(block + kFieldHeight);
    // Attach passes false and has its rows taken as 32-bit whatever the header says; Assign passes
    // true, so that a copied 24-bit image stays 24-bit.
    const int format =
        formatFromHeader ? Bitmap_FormatForBits(LE_ReadU16(block + kFieldBits)) : kPixelFormat32;
    const int64_t bytes = ImageBytes(format, width, height);
    // The sum is made in 64 bits, so a large offset cannot wrap. A 4 x 4 32-bit image at offset 52
    // needs 116 bytes: a block of 116 is taken, one of 115 is freed.
    if (bytes < 0 || static_cast<int64_t>(dataOffset) + bytes > blockSize) {
        MemoryManager::Free(block);
        return;
    }
    block_ = block;
    blockSize_ = blockSize;
    pixels_ = block + dataOffset;
    width_ = width;
    height_ = height;
    format_ = format;
    rowBytes_ = Bitmap_RowBytes(format_, width_);
}

void TBitmap::Assign(const IBitmap* source) {
    FreeImage();
    if (!source) return;
    // The size is taken over even if no image can be copied; the format changes only when
    // TakeBlock accepts the copied block.
    width_ = source->GetWidth();
    height_ = source->GetHeight();
    rowBytes_ = Bitmap_RowBytes(format_, width_);
    const auto* other = dynamic_cast<const TBitmap*>(source);
    if (!other || !other->block_) return;
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(other->blockSize_, __FILE__, __LINE__, false));
    if (!copy) return;
    std::memcpy(copy, other->block_, other->blockSize_);
    TakeBlock(copy, other->blockSize_, true);
}

// The block belongs to this bitmap from the call on, even if its header is rejected, so the caller
// must not free it.
void TBitmap::Attach(uint8_t* block, uint32_t blockSize) {
    FreeImage();
    TakeBlock(block, blockSize, false);
}

// ---- BitmapLoader ----

std::unique_ptr<BitmapLoader> BitmapLoader_CreateFromRGBA(const void* pixels, int width, int height) {
    // The constructor is private and open to this friend function, which std::make_unique is not.
    std::unique_ptr<BitmapLoader> loader(new BitmapLoader());
    if (!pixels) return loader;
    uint32_t size = 0;
    uint8_t* block = NewImageBlock(width, height, &size);
    if (!block) return loader;
    // Reads width x height x 4 bytes, so the input rows must be contiguous, without padding.
    std::memcpy(block + kBitmapHeaderSize, pixels, size - kBitmapHeaderSize);
    loader->block_ = block;
    loader->blockSize_ = size;
    // The frame count stays 0 on the earlier returns, which keeps GetFrame away from a null block.
    loader->frameCount_ = 1;
    return loader;
}

BitmapLoader::~BitmapLoader() {
    MemoryManager::Free(block_);
}

std::unique_ptr<TBitmap> BitmapLoader::GetFrame(int index) const {
    if (index < 0 || index >= frameCount_) return nullptr;
    // Each call makes a separate copy, so a frame can be edited or outlive the loader.
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(blockSize_, __FILE__, __LINE__, false));
    if (!copy) return nullptr;
    std::memcpy(copy, block_, blockSize_);
    auto frame = std::make_unique<TBitmap>();
    frame->Attach(copy, blockSize_);
    return frame;
}

// ---- CBitmap32 ----

CBitmap32::~CBitmap32() {
    MemoryManager::Free(pixels_);
}

// The source is left invalid with a null block, so its destructor does not release the pixels
// taken here.
CBitmap32::CBitmap32(CBitmap32&& other) noexcept
    : valid_(std::exchange(other.valid_, false)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      byteCount_(std::exchange(other.byteCount_, 0)),
      pixels_(std::exchange(other.pixels_, nullptr)) {}

CBitmap32& CBitmap32::operator=(CBitmap32&& other) noexcept {
    // Without this test, a self-move would free the pixels and then keep the pointer to them.
    if (this != &other) {
        MemoryManager::Free(pixels_);
        valid_ = std::exchange(other.valid_, false);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        byteCount_ = std::exchange(other.byteCount_, 0);
        pixels_ = std::exchange(other.pixels_, nullptr);
    }
    return *this;
}

bool CBitmap32::Allocate(int width, int height) {
    const int64_t bytes = width >= 0 && height >= 0 ? static_cast<int64_t>(width) * height * 4 : -1;
    // No header is added here, so the whole limit is available: 23170 x 23170 needs 2147395600
    // bytes and fits, 23171 x 23171 needs 2147580964 and does not.
    if (bytes < 0 || bytes > kMaxBitmapBytes) return false;
    // A 0-pixel image is valid and has no block.
    uint8_t* pixels = nullptr;
    if (bytes > 0) {
        pixels =
            static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(bytes), __FILE__, __LINE__, true));
        if (!pixels) return false;
    }
    // The old pixels go only once the new ones exist, so a failed call leaves the bitmap
    // unchanged.
    MemoryManager::Free(pixels_);
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    byteCount_ = static_cast<int>(bytes);
    valid_ = true;
    return true;
}

CBitmap32 CBitmap32::CreateCopy(const CBitmap32& other) {
    CBitmap32 copy;
    if (other.valid_ && copy.Allocate(other.width_, other.height_) && other.byteCount_ > 0)
        std::memcpy(copy.pixels_, other.pixels_, other.byteCount_);
    return copy;
}

CBitmap32 CBitmap32::CreateCrop(const CBitmap32& source, int x, int y, int width, int height) {
    CBitmap32 crop;
    if (!source.valid_ || x < 0 || y < 0 || width < 0 || height < 0) return crop;
    // Added in 64 bits so that a large x and width cannot overflow. In a source 100 wide, x 60
    // with width 40 fits exactly; x 61 does not.
    if (static_cast<int64_t>(x) + width > source.width_ || static_cast<int64_t>(y) + height > source.height_)
        return crop;
    if (!crop.Allocate(width, height) || crop.byteCount_ == 0) return crop;
    for (int row = 0; row < height; ++row)
        std::memcpy(crop.PixelAt(0, row), source.PixelAt(x, y + row), static_cast<size_t>(width) * 4);
    return crop;
}

CBitmap32 CBitmap32::CreateFilled(int width, int height, uint32_t colour) {
    CBitmap32 filled;
    if (!filled.Allocate(std::max(width, 1), std::max(height, 1))) return filled;
    // Bytes are stored red first: 0xFF8000 becomes 255, 128, 0, 255.
    const uint8_t rgba[4] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                             static_cast<uint8_t>(colour), 255};
    // The index is 64-bit because the largest image has 2147483644 bytes, and the step past its
    // last pixel would overflow an int.
    for (int64_t i = 0; i < filled.byteCount_; i += 4) std::memcpy(filled.pixels_ + i, rgba, 4);
    return filled;
}

// Callers must pass a non-null source of 24 or 32 bits: any format but 24 is read as four bytes
// per pixel.
CBitmap32 CBitmap32::FromRows(IBitmap* source, bool keepAlpha, bool removeBackground, bool smooth) {
    CBitmap32 image;
    const int format = source->GetPixelFormat();
    if (!image.Allocate(source->GetWidth(), source->GetHeight())) return image;
    if (image.byteCount_ == 0) return image;
    int rowBytes = 0;
    uint8_t* row = nullptr;
    // Returns a new invalid bitmap, as `image` is already valid and zero-filled by now.
    if (!source->Lock(0, &row, &rowBytes)) return CBitmap32();
    for (int y = 0; y < image.height_; ++y, row += rowBytes) {
        uint8_t* out = image.PixelAt(0, y);
        if (format == kPixelFormat24) {
            for (int x = 0; x < image.width_; ++x, out += 4) {
                std::memcpy(out, row + 3 * x, 3);
                out[3] = 255;
            }
        } else {
            std::memcpy(out, row, static_cast<size_t>(image.width_) * 4);
            if (!keepAlpha)
                for (int x = 0; x < image.width_; ++x) out[4 * x + 3] = 255;
        }
    }
    source->Unlock(nullptr);
    // The order matters: keying creates the transparent pixels that the other two steps look for.
    // `smooth` has no effect without `removeBackground`.
    if (removeBackground) {
        image.RemoveBackground();
        image.BleedColours();
        if (smooth) image.SmoothEdges();
    }
    return image;
}

CBitmap32 CBitmap32::CreateOpaque(IBitmap* source, bool removeBackground, bool smooth) {
    if (!source) return CBitmap32();
    const int format = source->GetPixelFormat();
    if (format != kPixelFormat24 && format != kPixelFormat32) return CBitmap32();
    return FromRows(source, false, removeBackground, smooth);
}

CBitmap32 CBitmap32::CreateFromBitmap(IBitmap* source, bool removeBackground, bool smooth) {
    return CreateOpaque(source, removeBackground, smooth);
}

CBitmap32 CBitmap32::CreateFromBitmap32(IBitmap* source, bool removeBackground, bool smooth) {
    // A 24-bit source gives an invalid bitmap here rather than an opaque one, so CreateFromImage
    // with `keepAlpha` also needs 32 bits.
    if (!source || source->GetPixelFormat() != kPixelFormat32) return CBitmap32();
    return FromRows(source, true, removeBackground, smooth);
}

CBitmap32 CBitmap32::CreateFromImage(IBitmap* source, bool removeBackground, bool smooth, bool keepAlpha) {
    return keepAlpha ? CreateFromBitmap32(source, removeBackground, smooth)
                     : CreateFromBitmap(source, removeBackground, smooth);
}

// The bottom-left pixel supplies the key. Every pixel with exactly its three colour bytes turns
// transparent, wherever it lies: with key 255, 0, 255, a pixel of 255, 0, 254 stays visible.
void CBitmap32::RemoveBackground() {
    if (width_ <= 0 || height_ <= 0) return;
    uint8_t key[3];
    std::memcpy(key, PixelAt(0, height_ - 1), 3);
    for (int64_t i = 0; i < byteCount_; i += 4)
        if (std::memcmp(pixels_ + i, key, 3) == 0) pixels_[i + 3] = 0;
}

void CBitmap32::BleedColours() {
    // Transparent pixels take a visible neighbour's colour, so filtering does not darken edges.
    // Only visible pixels are read as sources, and only transparent ones change, so one in-place
    // pass gives the same result as reading a copy.
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            uint8_t* p = PixelAt(x, y);
            if (p[3] != 0) continue;
            // The first visible neighbour wins, in the order left, right, above, below. Diagonals
            // do not count, and a pixel with none keeps its colour.
            const uint8_t* from = nullptr;
            if (x > 0 && PixelAt(x - 1, y)[3] != 0)
                from = PixelAt(x - 1, y);
            else if (x + 1 < width_ && PixelAt(x + 1, y)[3] != 0)
                from = PixelAt(x + 1, y);
            else if (y > 0 && PixelAt(x, y - 1)[3] != 0)
                from = PixelAt(x, y - 1);
            else if (y + 1 < height_ && PixelAt(x, y + 1)[3] != 0)
                from = PixelAt(x, y + 1);
            if (from) std::memcpy(p, from, 3);
        }
}

void CBitmap32::SmoothEdges() {
    // In place: a pixel worn down to 0 counts as transparent for the pixels after it.
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // Each transparent pixel takes 32 from the visible pixels around it. Along a straight
            // edge a pixel has three such neighbours, so 255 falls to 159.
            if (PixelAt(x, y)[3] != 0) continue;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height_ - 1); ++ny)
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width_ - 1); ++nx) {
                    uint8_t& alpha = PixelAt(nx, ny)[3];
                    // The test stops the byte from wrapping below 0. An alpha of 255 ends no lower
                    // than 31; only multiples of 32 can reach 0.
                    if (alpha >= 32) alpha -= 32;
                }
        }
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* mask) {
    if (!mask || !valid_) return;
    // Only the overlap from the top-left corner changes; pixels beyond a smaller mask keep their
    // alpha.
    const int width = std::min(width_, mask->width_);
    const int height = std::min(height_, mask->height_);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* m = mask->PixelAt(x, y);
            // The mask's own alpha is ignored. A mask pixel of 90, 120, 150 has mean 120: alpha
            // 200 drops to 120, alpha 100 stays.
            const int mean = (m[0] + m[1] + m[2]) / 3;
            uint8_t& alpha = PixelAt(x, y)[3];
            if (mean < alpha) alpha = static_cast<uint8_t>(mean);
        }
}

void CBitmap32::Resize(int width, int height) {
    if (!valid_ || (width == width_ && height == height_)) return;
    CBitmap32 resized;
    // A size that cannot be held leaves the bitmap as it was.
    if (!resized.Allocate(width, height)) return;
    for (int y = 0; y < height; ++y) {
        const int64_t sy = static_cast<int64_t>(height_) * y / height;
        for (int x = 0; x < width; ++x) {
            // Rounds down: going from 4 columns to 2 reads columns 0 and 2, from 2 to 4 reads 0,
            // 0, 1, 1. The test below fails only for an empty source, whose enlarged image stays
            // zero-filled.
            const int64_t sx = static_cast<int64_t>(width_) * x / width;
            if (sx < width_ && sy < height_)
                std::memcpy(resized.PixelAt(x, y), PixelAt(static_cast<int>(sx), static_cast<int>(sy)), 4);
        }
    }
    *this = std::move(resized);
}

BitmapBoundingBox CBitmap32::GetBoundingBox() const {
    BitmapBoundingBox box;
    if (!valid_ || width_ == 0 || height_ == 0) return box;
    // Starts inverted so that the first visible pixel sets all four sides. An 8 x 8 image without
    // one returns 7, 7, 0, 0; a single pixel at (3, 5) returns 3, 5, 3, 5, as right and bottom are
    // inclusive.
    box.left = static_cast<float>(width_ - 1);
    box.top = static_cast<float>(height_ - 1);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            if (PixelAt(x, y)[3] == 0) continue;
            const auto fx = static_cast<float>(x);
            const auto fy = static_cast<float>(y);
            box.left = std::min(box.left, fx);
            box.top = std::min(box.top, fy);
            box.right = std::max(box.right, fx);
            box.bottom = std::max(box.bottom, fy);
        }
    return box;
}

std::unique_ptr<TBitmap> CBitmap32::ToTBitmap() const {
    if (!valid_) return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(kPixelFormat32);
    bitmap->SetWidth(width_);
    bitmap->SetHeight(height_);
    if (byteCount_ == 0) return bitmap;
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = nullptr;
        // The first Lock allocates from the size and format set above; later ones reuse that
        // block. It needs 52 bytes more than this bitmap, so one close to the limit gives null.
        if (!bitmap->Lock(y, &row, nullptr)) return nullptr;
        std::memcpy(row, PixelAt(0, y), static_cast<size_t>(width_) * 4);
        bitmap->Unlock(nullptr);
    }
    return bitmap;
}
