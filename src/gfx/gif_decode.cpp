/*
 * Decodes the first image of an in-memory GIF into a block of 32-bit pixels the size of the GIF's
 * whole screen. ReadGIF opens giflib over a MemoryReader, whose position ReadFromMemory advances
 * as the library asks for bytes. ReadFirstImage then walks the records into a FirstImage, and
 * ReadGIF paints that raster through a colour map. Failure returns null and leaves width and
 * height unwritten; on success the block comes from MemoryManager and passes to the caller.
 */
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gfx/image_decode.h"

namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t length;
    size_t position;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    // Position never passes length, so the subtraction cannot wrap. A request is met whole or not
    // at all: with 10 bytes left, asking for 12 returns 0 and moves nothing.
    if (count < 0 || static_cast<size_t>(count) > reader->length - reader->position) return 0;
    std::memcpy(out, reader->data + reader->position, static_cast<size_t>(count));
    reader->position += static_cast<size_t>(count);
    return count;
}

// The first image's descriptor, its raster (de-interlaced) and the transparent index of the last
// graphics-control block before it that has its flag set. Records after the first image are never
// read, and the raster is sized only once the descriptor is known to fit kMaxImageSize.
struct FirstImage {
    GifImageDesc desc{};
    std::vector<GifPixelType> raster;
    int transparent = -1;
};

bool ReadFirstImage(GifFileType* gif, FirstImage* image) {
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        // A file that ends before any image counts as a failure.
        if (type == TERMINATE_RECORD_TYPE) return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            // A block is its length byte, then its bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4 && (block[1] & 1))
                image->transparent = block[4];
            // The extension's remaining blocks must be drained before the next record type can be
            // read; giflib sets block to null at the end of the chain.
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
        const GifImageDesc& desc = gif->Image;
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > kMaxImageSize || desc.Height > kMaxImageSize)
            return false;
        image->desc = desc;
        image->raster.resize(static_cast<size_t>(desc.Width) * static_cast<size_t>(desc.Height));
        GifPixelType* rows = image->raster.data();
        if (desc.Interlace) {
            // Interlaced rows arrive in four passes. For a height of 10 they are rows 0 and 8,
            // then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
            constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < desc.Height; y += kStep[pass])
                    if (DGifGetLine(gif, rows + static_cast<size_t>(y) * desc.Width, desc.Width) == GIF_ERROR)
                        return false;
        } else if (DGifGetLine(gif, rows, desc.Width * desc.Height) == GIF_ERROR) {
            return false;
        }
        return true;
    }
}

}  // namespace

uint32_t* ReadGIF(const void* data, size_t length, int* width, int* height) {
    if (!data) return nullptr;
    // giflib keeps a pointer to this local, so the decoder has to be closed before the function
    // returns.
    MemoryReader reader{static_cast<const uint8_t*>(data), length, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (!gif) return nullptr;
    const int screenWidth = gif->SWidth;
    const int screenHeight = gif->SHeight;
    if (screenWidth <= 0 || screenHeight <= 0 || screenWidth > kMaxImageSize ||
        screenHeight > kMaxImageSize) {
        DGifCloseFile(gif, &error);
        return nullptr;
    }
    FirstImage image;
    if (!ReadFirstImage(gif, &image)) {
        DGifCloseFile(gif, &error);
        DebugConsole().Output("ReadGIF :: a GIF error occured\n");
        return nullptr;
    }
    const size_t count = static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight);
    // The block starts zeroed, so whatever the image does not cover stays transparent black, as
    // does the whole screen when there is no colour map.
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, true));

    // The image's own map takes precedence over the screen's. Both belong to the decoder, which
    // therefore stays open until painting is done.
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (map) {
        const int transparent = image.transparent;
        const GifImageDesc& desc = image.desc;
        // Only the image's own raster is read; it lands at its place on the screen, clipped.
        for (int y = 0; y < desc.Height; ++y) {
            // With Top 90 on a screen 100 high, rows 0 to 9 of a 20-row image are painted and the
            // rest skipped.
            const int screenY = desc.Top + y;
            if (screenY < 0 || screenY >= screenHeight) continue;
            const GifPixelType* row = image.raster.data() + static_cast<size_t>(y) * desc.Width;
            auto* out = reinterpret_cast<uint8_t*>(pixels + static_cast<size_t>(screenY) * screenWidth);
            for (int x = 0; x < desc.Width; ++x) {
                const int screenX = desc.Left + x;
                if (screenX < 0 || screenX >= screenWidth) continue;
                const int index = row[x];
                // An index beyond the map stays transparent black.
                if (index >= map->ColorCount) continue;
                uint8_t* px = out + static_cast<size_t>(screenX) * 4;
                px[0] = map->Colors[index].Red;
                px[1] = map->Colors[index].Green;
                px[2] = map->Colors[index].Blue;
                // Without a transparent index the value is -1, which no pixel equals, so alpha is
                // 255. A transparent pixel keeps its map colour and loses only its alpha.
                px[3] = index == transparent ? 0 : 255;
            }
        }
    }
    DGifCloseFile(gif, &error);
    *width = screenWidth;
    *height = screenHeight;
    return pixels;
}
