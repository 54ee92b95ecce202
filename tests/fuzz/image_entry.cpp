#include "image_entry.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "draw/sprite.h"
#include "gfx/image_decode.h"

namespace fuzz {

namespace {

// The sprite path walks every pixel about a dozen times; under the fuzzing instrumentation a
// legitimately large image takes minutes, which hides real hangs, so big ones are left to the
// decoder target. The size is read from the header the loader will pick.
constexpr int64_t kMaxSpritePixels = int64_t{1} << 20;

int64_t DeclaredPixels(const uint8_t* data, size_t size) {
    int width = 0, height = 0;
    if (size >= 10 && std::memcmp(data, "GIF8", 4) == 0) {
        width = data[6] | data[7] << 8;
        height = data[8] | data[9] << 8;
    } else if (size >= 4 && std::memcmp(data, "\x89PNG", 4) == 0) {
        PNG_ReadHeader(data, size, &width, &height, "fuzz");
    } else if (size >= 3 && std::memcmp(data, "\xFF\xD8\xFF", 3) == 0) {
        // The first start-of-frame segment holds the height and the width.
        for (size_t i = 2; i + 9 <= size;) {
            if (data[i] != 0xFF) break;
            const uint8_t marker = data[i + 1];
            const size_t length = data[i + 2] << 8 | data[i + 3];
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                height = data[i + 5] << 8 | data[i + 6];
                width = data[i + 7] << 8 | data[i + 8];
                break;
            }
            i += 2 + length;
        }
    }
    return int64_t{width} * height;
}

}  // namespace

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
    if (DeclaredPixels(data, size) > kMaxSpritePixels) return false;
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
