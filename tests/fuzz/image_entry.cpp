#include "image_entry.h"

#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "draw/sprite.h"
#include "gfx/image_decode.h"

namespace fuzz {

void DecodeImages(const uint8_t* data, size_t size) {
    int width = 0, height = 0;
    PNG_ReadHeader(data, size, &width, &height, "fuzz");
    for (bool halve : {false, true}) PNG_Free(PNG_Decode(data, size, &width, &height, halve));
    if (size >= 8) QOIF_GetInfo(data, &width, &height);
    QOIF_Free(QOIF_Decode(data, size, &width, &height));
    try {
        MemoryManager::Free(ReadJPEG(data, size, &width, &height));
    } catch (const HbTSKException&) {
        // A library error is raised as a script error once the decoder is clean.
    }
    MemoryManager::Free(ReadGIF(data, size, &width, &height));
}

bool LoadSpriteImage(const uint8_t* data, size_t size) {
    // One plain load, and a keyed, smoothed strip whose count comes from the data.
    const int32_t count = size > 0 ? data[size - 1] % 8 : 1;
    bool loaded = false;
    for (const bool transparent : {false, true}) {
        CSprite sprite;
        try {
            loaded = sprite.LoadFromData(data, size, transparent ? count : 1, true, transparent, transparent,
                                         0, 0, !transparent) ||
                     loaded;
        } catch (const HbTSKException&) {
            // JPEG library errors.
        }
    }
    return loaded;
}

}  // namespace fuzz
