// Writer of the sprite chunk "SPRT".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"
#include "pack/sequence_chunk_writer.h"

namespace pack {

// "SPRT": u32 count, the entries' file offsets (0 for an empty slot), then the entries: name,
// width, height, the box as left, right, bottom, top, transparent, smooth, preload, bbox mode,
// collision kind, x and y origin, then the layout.
// Plain layout: the frame count, the frames ("TPAG" entry offsets), the mask count and the packed
// masks. Extended layout: -1, layout version, type; from header major version 2 the playback
// speed and its type, then by layout version the sequence offset (2 and up) and the nine-slice
// offset (3 and up); then the type's body. Bitmap bodies carry the frame count only from major
// version 2. Masks are packed height rows of (width + 7) / 8 bytes, the most significant bit
// leftmost.
struct SpriteNineSlice {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = true;
    int32_t tile_modes[5] = {};
};

struct SpriteRecord {
    bool empty = false;
    std::string name;  // empty writes offset 0
    int32_t width = 0, height = 0;
    int32_t bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bbox_mode = 0;
    int32_t collision_kind = 0;  // 0 rectangle, 1 precise, 2 rotated rectangle
    int32_t x_origin = 0, y_origin = 0;
    std::vector<int32_t> frames;  // "TPAG" entry indices; below 0 writes 0
    // One width x height byte mask per entry (non-zero = solid), packed by the writer.
    std::vector<std::vector<uint8_t>> masks;
    // Plain layout of newer data: 0 at word 56 and the frame count at word 60.
    bool count_after_zero = false;

    bool extended = false;
    uint32_t layout_version = 1;
    int32_t type = 0;  // 0 bitmap, 1 vector, 2 skeleton
    float playback_speed = 30.0f;
    int32_t playback_speed_type = 0;
    // The sprite's own sequence, written after a skipped word and aligned in the file; none
    // writes offset 0.
    std::optional<SequenceRecord> sequence_record;
    bool has_nine_slice = false;
    SpriteNineSlice nine_slice;
    // Vector bodies: the format version and, from version 8, "TPAG" entry indices; then `body`.
    int32_t vector_version = 8;
    std::vector<int32_t> vector_textures;
    // Vector data after the header above; skeleton bodies and bodies of other types whole.
    std::vector<uint8_t> body;
};

// The mask packed as the chunk keeps it.
std::vector<uint8_t> PackSpriteMask(int32_t width, int32_t height, const std::vector<uint8_t>& mask);
void WriteSpriteChunk(GameDataWriter& writer, int32_t major_version,
                      const std::vector<SpriteRecord>& sprites);

}  // namespace pack
