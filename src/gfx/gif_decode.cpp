#include <gif_lib.h>

#include <cstring>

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
    if (count < 0 || static_cast<size_t>(count) > reader->length - reader->position) return 0;
    std::memcpy(out, reader->data + reader->position, static_cast<size_t>(count));
    reader->position += static_cast<size_t>(count);
    return count;
}

// The transparent index of the last graphics-control block with its flag set, or -1.
int TransparentIndex(const SavedImage& image) {
    int index = -1;
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        if (block.Function == GRAPHICS_EXT_FUNC_CODE && block.ByteCount == 4 && (block.Bytes[0] & 1)) {
            index = block.Bytes[3];
        }
    }
    return index;
}

}  // namespace

uint32_t* ReadGIF(const void* data, size_t length, int* width, int* height) {
    if (!data) return nullptr;
    MemoryReader reader{static_cast<const uint8_t*>(data), length, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (!gif) return nullptr;
    if (DGifSlurp(gif) == GIF_ERROR || gif->ImageCount < 1) {
        DGifCloseFile(gif, &error);
        DebugConsole().Output("ReadGIF :: a GIF error occured\n");
        return nullptr;
    }
    const int screenWidth = gif->SWidth;
    const int screenHeight = gif->SHeight;
    if (screenWidth <= 0 || screenHeight <= 0 || screenWidth > kMaxImageSize ||
        screenHeight > kMaxImageSize) {
        DGifCloseFile(gif, &error);
        return nullptr;
    }
    const size_t count = static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight);
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, true));

    const SavedImage& image = gif->SavedImages[0];
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    if (map && image.RasterBits) {
        const int transparent = TransparentIndex(image);
        const GifImageDesc& desc = image.ImageDesc;
        // Only the image's own raster is read; it lands at its place on the screen, clipped.
        for (int y = 0; y < desc.Height; ++y) {
            const int screenY = desc.Top + y;
            if (screenY < 0 || screenY >= screenHeight) continue;
            const GifByteType* row = image.RasterBits + static_cast<size_t>(y) * desc.Width;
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
                px[3] = index == transparent ? 0 : 255;
            }
        }
    }
    DGifCloseFile(gif, &error);
    *width = screenWidth;
    *height = screenHeight;
    return pixels;
}
