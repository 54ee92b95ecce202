// CPU-side images. Decoded pixels are wrapped in a BitmapLoader, which hands out TBitmap frames;
// those become CBitmap32, the 32-bit working image that sprites crop, key, smooth and resize
// before the pixels become a texture. CBitmap32::ToTBitmap goes back the other way for saving.
//
// A TBitmap or BitmapLoader keeps its image as one memory-manager block: a 52-byte header (a BMP
// file header without its type field, then the 40-byte information header, little-endian)
// followed by the pixel rows, top row first, unpadded. Every size is computed in 64 bits; an image
// whose bytes cannot be held gives an invalid CBitmap32, a TBitmap without image or a null frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// IBitmap pixel formats.
constexpr int kPixelFormat1 = 1;   // 1 bit per pixel
constexpr int kPixelFormat4 = 2;   // 4 bits
constexpr int kPixelFormat8 = 3;   // 8 bits
constexpr int kPixelFormat15 = 4;  // 15 bits
constexpr int kPixelFormat16 = 5;  // 16 bits
constexpr int kPixelFormat24 = 6;  // 24 bits, bytes 0, 1, 2 per pixel
constexpr int kPixelFormat32 = 7;  // 32 bits (and every other depth)

// The image block's header.
constexpr uint32_t kBitmapHeaderSize = 52;
constexpr uint32_t kBitmapInfoHeaderSize = 40;
// The largest pixel block or image block any bitmap holds: the sizes are 32-bit fields.
constexpr int64_t kMaxBitmapBytes = INT32_MAX;

// Bytes of one unpadded row of `width` pixels in `format`; negative for a negative width.
int64_t Bitmap_RowBytes(int format, int width);
// The format for a header's bits per pixel (1, 4, 8, 15, 16, 24; anything else is 32).
int Bitmap_FormatForBits(int bitsPerPixel);

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual void SetWidth(int width) = 0;
    virtual int GetWidth() const = 0;
    virtual void SetHeight(int height) = 0;
    virtual int GetHeight() const = 0;
    virtual void SetPixelFormat(int format) = 0;
    virtual int GetPixelFormat() const = 0;
    // The first pixel row, allocating the image on first use (null when it cannot be held). Sets
    // `rowPointer` to the start of `row` and `rowBytes` to the row length, each when given.
    virtual uint8_t* Lock(int row, uint8_t** rowPointer, int* rowBytes) = 0;
    virtual void Unlock(void* token) = 0;
    // Becomes a copy of `source`: its size and, when it has one, its whole image block.
    virtual void Assign(const IBitmap* source) = 0;
    virtual void FreeImage() = 0;
    virtual void* GetShared() const = 0;
    // Takes ownership of a memory-manager block holding header and rows.
    virtual void Attach(uint8_t* block, uint32_t blockSize) = 0;
};

class TBitmap final : public IBitmap {
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void SetWidth(int width) override;
    int GetWidth() const override { return width_; }
    void SetHeight(int height) override;
    int GetHeight() const override { return height_; }
    void SetPixelFormat(int format) override;
    int GetPixelFormat() const override { return format_; }
    uint8_t* Lock(int row, uint8_t** rowPointer, int* rowBytes) override;
    void Unlock(void*) override {}
    void Assign(const IBitmap* source) override;
    void FreeImage() override;
    void* GetShared() const override { return nullptr; }
    void Attach(uint8_t* block, uint32_t blockSize) override;

    // The image block (header and rows) and its size; null and 0 without an image.
    const uint8_t* Block() const { return block_; }
    uint32_t BlockSize() const { return blockSize_; }

private:
    // Takes `block` when its header describes rows of `format` that lie inside it; else frees it.
    void TakeBlock(uint8_t* block, uint32_t blockSize, bool formatFromHeader);

    uint8_t* block_ = nullptr;
    uint8_t* pixels_ = nullptr;  // into block_
    uint32_t blockSize_ = 0;
    int format_ = kPixelFormat32;
    int width_ = 0;
    int height_ = 0;
    int64_t rowBytes_ = 0;
};

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual int GetFrameCount() const = 0;
    // A new frame the caller owns, or null past the last frame.
    virtual std::unique_ptr<TBitmap> GetFrame(int index) const = 0;
};

class BitmapLoader final : public IBitmapLoader {
public:
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    int GetFrameCount() const override { return frameCount_; }
    std::unique_ptr<TBitmap> GetFrame(int index) const override;

private:
    BitmapLoader() = default;
    friend std::unique_ptr<BitmapLoader> BitmapLoader_CreateFromRGBA(const void*, int, int);

    uint8_t* block_ = nullptr;
    uint32_t blockSize_ = 0;
    int frameCount_ = 0;
};

// Wraps width x height RGBA pixels, in the decoders' byte order, as a one-frame loader; a size
// that cannot be held gives a loader without frames.
std::unique_ptr<BitmapLoader> BitmapLoader_CreateFromRGBA(const void* pixels, int width, int height);

struct BitmapBoundingBox {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// The 32-bit working image: width x height RGBA pixels, rows top first. An invalid bitmap has no
// pixels and size 0, and every operation on it does nothing.
class CBitmap32 {
public:
    CBitmap32() = default;  // invalid
    virtual ~CBitmap32();
    CBitmap32(CBitmap32&& other) noexcept;
    CBitmap32& operator=(CBitmap32&& other) noexcept;
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    static CBitmap32 CreateCopy(const CBitmap32& other);
    // The rectangle with top-left (x, y); invalid unless it lies wholly inside a valid source.
    static CBitmap32 CreateCrop(const CBitmap32& source, int x, int y, int width, int height);
    // Sizes below 1 become 1; red from bits 16-23 of `colour`, green 8-15, blue 0-7, alpha 255.
    static CBitmap32 CreateFilled(int width, int height, uint32_t colour);
    // A 24- or 32-bit source with alpha forced to 255, then the background steps.
    static CBitmap32 CreateOpaque(IBitmap* source, bool removeBackground, bool smooth);
    static CBitmap32 CreateFromBitmap(IBitmap* source, bool removeBackground, bool smooth);
    // A 32-bit source with its alpha kept, then the background steps.
    static CBitmap32 CreateFromBitmap32(IBitmap* source, bool removeBackground, bool smooth);
    static CBitmap32 CreateFromImage(IBitmap* source, bool removeBackground, bool smooth, bool keepAlpha);

    // Each alpha becomes at most the mean of the mask pixel's red, green and blue.
    void SetAlphaFromBitmap(const CBitmap32* mask);
    // Nearest-neighbour resampling to the new size.
    void Resize(int width, int height);
    // The columns and rows holding visible pixels, as (left, top, right, bottom).
    BitmapBoundingBox GetBoundingBox() const;
    // A 32-bit TBitmap holding the same bytes; null for an invalid bitmap.
    std::unique_ptr<TBitmap> ToTBitmap() const;

    bool IsValid() const { return valid_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // The pixel block and its size in bytes (width x height x 4).
    const uint8_t* GetData(int* byteCount) const {
        if (byteCount) *byteCount = byteCount_;
        return pixels_;
    }
    uint8_t* GetData(int* byteCount) {
        if (byteCount) *byteCount = byteCount_;
        return pixels_;
    }

private:
    // Becomes a valid, zero-filled width x height bitmap; stays invalid when that cannot be held.
    bool Allocate(int width, int height);
    static CBitmap32 FromRows(IBitmap* source, bool keepAlpha, bool removeBackground, bool smooth);
    void RemoveBackground();
    void BleedColours();
    void SmoothEdges();
    uint8_t* PixelAt(int x, int y) { return pixels_ + (static_cast<int64_t>(y) * width_ + x) * 4; }
    const uint8_t* PixelAt(int x, int y) const {
        return pixels_ + (static_cast<int64_t>(y) * width_ + x) * 4;
    }

    bool valid_ = false;
    int width_ = 0;
    int height_ = 0;
    int byteCount_ = 0;
    uint8_t* pixels_ = nullptr;
};
