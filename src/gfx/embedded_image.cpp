/*
 * Reads a table of named texture-page entries from its chunk and answers lookups by name. Loading
 * checks the records against the file image and fills a local list, which replaces the shared one
 * only once the whole chunk has passed. Names and entries are kept as pointers into that image, so
 * the image must outlive the table.
 */
#include "gfx/embedded_image.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/game_data_reader.h"
#include "gfx/texture_table.h"

namespace {

std::vector<EmbeddedImage> g_Images;

std::string ErrorAt(uint64_t offset, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "EMBI: %s at offset 0x%llx", what,
                  static_cast<unsigned long long>(offset));
    return text;
}

}  // namespace

bool EmbeddedImage_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    // Emptied first, so an early return below leaves nothing from an earlier load.
    g_Images.clear();
    ChunkReader r(image, chunk);
    const uint32_t version = r.U32();
    const uint32_t count = r.U32();
    if (!r.Ok()) {
        *error = r.Error();
        return false;
    }
    if (version != 1) {
        *error = ErrorAt(chunk.offset, "unsupported version");
        return false;
    }
    // A record takes 8 bytes; the count is checked before it sizes the vector.
    if (!CountFits(count, 8, r.Remaining())) {
        *error = ErrorAt(chunk.offset + 4, "image count runs past the end of the chunk");
        return false;
    }
    std::vector<EmbeddedImage> images(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = chunk.offset + r.Position();
        const uint32_t name = r.U32();
        const uint32_t entry = r.U32();
        EmbeddedImage& e = images[i];
        if (name != 0) {
            e.name = image.String(name);
            if (!e.name) {
                *error = ErrorAt(at, "image name outside the file");
                return false;
            }
        }
        // Zero means no entry and leaves the pointer null. The end is summed in 64 bits, since an
        // offset near 4 GiB would wrap in 32.
        if (entry != 0) {
            // The drawers read the entry in place (and write a target size of 0 back as 1).
            if (uint64_t{entry} + sizeof(TPageEntry) > image.Size()) {
                *error = ErrorAt(at + 4, "texture-page entry outside the file");
                return false;
            }
            e.entry = reinterpret_cast<TPageEntry*>(const_cast<uint8_t*>(image.Data()) + entry);
        }
    }
    g_Images = std::move(images);
    return true;
}

TPageEntry* EmbeddedImage_Find(const char* name, bool substring) {
    if (!name) return nullptr;
    for (const EmbeddedImage& image : g_Images) {
        if (!image.name) continue;
        // The first match in table order ends the search, even when its entry is null.
        if (substring ? std::strstr(image.name, name) != nullptr : std::strcmp(image.name, name) == 0)
            return image.entry;
    }
    return nullptr;
}

int EmbeddedImage_Count() {
    return static_cast<int>(g_Images.size());
}

void EmbeddedImage_FreeAll() {
    g_Images.clear();
}
