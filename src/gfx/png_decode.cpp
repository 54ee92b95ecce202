/*
 * Turns a PNG held in memory into a block of 8-bit RGBA pixels, or reads just its size. PNG_Decode
 * checks the signature and starts a MemoryReader behind it; ReadImage drives libpng through that
 * reader and leaves the pixels in a PngRead, from which they are taken before it frees the rest.
 * PNG_ReadHeader parses the first chunk by hand without starting libpng. Failures are written to
 * the debug console.
 */
#include <png.h>

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gfx/image_decode.h"
#include "gfx/texture_resample.h"

// At 2 or more, PNG_Decode shrinks images when its caller passes halve; 1 keeps full size.
int g_TextureGlobalScale = 1;

namespace {

constexpr size_t kSignatureBytes = 8;
constexpr png_alloc_size_t kMaxPngChunkBytes = png_alloc_size_t{8} << 20;

// One read from memory; libpng reaches it through its io pointer.
struct MemoryReader {
    const uint8_t* data;
    size_t length;
    size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Comparing with the bytes left cannot wrap, since position starts at 8 in data of at least
    // that length and never passes length. png_error does not return, so a cut file does not reach
    // the copy.
    if (count > reader->length - reader->position) png_error(png, "read past the end of the data");
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

bool HasSignature(const void* data, size_t length) {
    return length >= kSignatureBytes &&
           png_sig_cmp(static_cast<png_const_bytep>(data), 0, kSignatureBytes) == 0;
}

// Everything one decode owns, released together on every path out.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;

    ~PngRead() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
        MemoryManager::Free(rows);
        MemoryManager::Free(pixels);
    }
    // Hands the block over and clears the member, so the destructor does not free what the caller
    // now owns.
    uint8_t* TakePixels() {
        uint8_t* out = pixels;
        pixels = nullptr;
        return out;
    }
};

bool CreateStructs(PngRead& read, MemoryReader& reader) {
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!read.png) return false;
    read.info = png_create_info_struct(read.png);
    read.endInfo = png_create_info_struct(read.png);
    if (!read.info || !read.endInfo) return false;
    png_set_read_fn(read.png, &reader, ReadFromMemory);
    // libpng refuses oversized headers and ancillary chunks before allocating for them.
    png_set_user_limits(read.png, kMaxImageSize, kMaxImageSize);
    png_set_chunk_malloc_max(read.png, kMaxPngChunkBytes);
    // The reader already stands behind the signature; without this libpng would look for those 8
    // bytes in the header chunk.
    png_set_sig_bytes(read.png, static_cast<int>(kSignatureBytes));
    return true;
}

bool SizeAcceptable(png_uint_32 width, png_uint_32 height) {
    return width > 0 && height > 0 && width <= static_cast<png_uint_32>(kMaxImageSize) &&
           height <= static_cast<png_uint_32>(kMaxImageSize);
}

// The libpng part of the decode. Kept apart so that nothing with a destructor lives in the frame
// that libpng jumps back into.
bool ReadImage(PngRead& read, MemoryReader& reader, int* width, int* height) {
    if (!CreateStructs(read, reader)) return false;
    // Later libpng errors land here. The blocks allocated by then are still known, because read
    // lives in the caller's frame, and its destructor there releases them.
    if (setjmp(png_jmpbuf(read.png))) return false;

    png_read_info(read.png, read.info);
    const int colorType = png_get_color_type(read.png, read.info);
    const int bitDepth = png_get_bit_depth(read.png, read.info);
    bool paletteAlpha = false;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_bytep alpha = nullptr;
        int count = 0;
        png_color_16p colour = nullptr;
        paletteAlpha = png_get_tRNS(read.png, read.info, &alpha, &count, &colour) != 0 && count > 0;
    }
    // Every result has 8 bits per channel and four channels.
    if (bitDepth == 16) png_set_strip_16(read.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(read.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(read.png);
    // These kinds bring no alpha channel, so an opaque fourth byte is added.
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_RGB ||
        (colorType == PNG_COLOR_TYPE_PALETTE && !paletteAlpha)) {
        png_set_filler(read.png, 0xFF, PNG_FILLER_AFTER);
    }
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    int depth = 0;
    int type = 0;
    png_get_IHDR(read.png, read.info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    if (!SizeAcceptable(w, h)) return false;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(read.png);
        if (paletteAlpha) png_set_tRNS_to_alpha(read.png);
    }
    png_set_interlace_handling(read.png);
    // Applies the transforms to info, so the row size below is that of the output; the png_set
    // calls must come before it.
    png_read_update_info(read.png, read.info);
    const size_t rowBytes = png_get_rowbytes(read.png, read.info);
    // The result assumes four bytes a pixel: a width of 100 must give rows of 400.
    if (rowBytes != static_cast<size_t>(w) * 4) return false;

    read.pixels = static_cast<uint8_t*>(MemoryManager::Alloc(rowBytes * h, __FILE__, __LINE__, false));
    read.rows =
        static_cast<png_bytep*>(MemoryManager::Alloc(sizeof(png_bytep) * h, __FILE__, __LINE__, false));
    for (png_uint_32 y = 0; y < h; ++y) read.rows[y] = read.pixels + rowBytes * y;
    png_read_image(read.png, read.rows);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace

uint32_t* PNG_Decode(const void* data, size_t length, int* width, int* height, bool halve) {
    *width = -1;
    *height = -1;
    if (!data || !HasSignature(data, length)) {
        DebugConsole().Output("Not a PNG\n");
        DebugConsole().Output("ReadPNG :: a PNG error occured\n");
        return nullptr;
    }
    // Declared outside the block so that it outlives the libpng state that points to it.
    MemoryReader reader{static_cast<const uint8_t*>(data), length, kSignatureBytes};
    int w = 0;
    int h = 0;
    uint32_t* pixels = nullptr;
    {
        PngRead read;
        if (!ReadImage(read, reader, &w, &h)) {
            DebugConsole().Output("ReadPNG :: a PNG error occured\n");
            return nullptr;
        }
        pixels = reinterpret_cast<uint32_t*>(read.TakePixels());
    }
    if (halve) {
        // Halves in place once for each factor of two: scale 4 turns 100 x 60 into 50 x 30, then
        // 25 x 15, and scale 3 halves once. It stops before a side would reach 0. The block keeps
        // its allocated size.
        for (int scale = g_TextureGlobalScale; scale >= 2 && w >= 2 && h >= 2; scale >>= 1) {
            HalfTextureRGBA(w / 2, h / 2, pixels, w, h, pixels);
            w /= 2;
            h /= 2;
        }
    }
    *width = w;
    *height = h;
    return pixels;
}

void PNG_Free(uint32_t* pixels) {
    MemoryManager::Free(pixels);
}

bool PNG_ReadHeader(const void* data, size_t length, int* width, int* height, const char* who) {
    if (!data || !HasSignature(data, length)) {
        DebugConsole().Output("Not a PNG\n");
        DebugConsole().Output("%s :: a PNG error occured\n", who);
        return false;
    }
    // The header chunk comes first: its length (13), its type, then width and height big-endian.
    const auto* bytes = static_cast<const uint8_t*>(data);
    const auto be32 = [](const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
               static_cast<uint32_t>(p[2]) << 8 | p[3];
    };
    // 24 bytes cover the signature, chunk length, type, width and height. Sizes above 0x7FFFFFFF
    // would not fit an int; zero and sizes beyond kMaxImageSize still pass here. On failure the
    // outputs stay untouched.
    if (length < 24 || be32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0 ||
        be32(bytes + 16) > 0x7FFFFFFF || be32(bytes + 20) > 0x7FFFFFFF) {
        DebugConsole().Output("%s :: a PNG error occured\n", who);
        return false;
    }
    *width = static_cast<int>(be32(bytes + 16));
    *height = static_cast<int>(be32(bytes + 20));
    return true;
}
