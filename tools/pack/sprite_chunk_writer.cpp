/*
 * Writes one chunk in two passes: a table with one word per sprite, then a record for each sprite
 * that is not empty. References go out by label name before the label itself is placed, so table
 * words, sequence offsets and nine-slice offsets all point forward. Frame references use
 * "TPAG.entry." labels, which this code uses but does not place. Both record layouts share the
 * same opening fields and the same mask packing.
 */
#include "pack/sprite_chunk_writer.h"

namespace pack {

namespace {

void EntryRef(ChunkBuilder& c, int32_t index) {
    if (index < 0)
        c.U32(0);
    else
        c.Ref("TPAG.entry." + std::to_string(index));
}

// No length is stored per mask: each one packs to the size that the sprite's width and height
// give, so a reader can step from mask to mask with those alone.
void Masks(ChunkBuilder& c, const SpriteRecord& s) {
    c.U32(static_cast<uint32_t>(s.masks.size()));
    for (const std::vector<uint8_t>& mask : s.masks) {
        const std::vector<uint8_t> packed = PackSpriteMask(s.width, s.height, mask);
        c.Bytes(packed.data(), packed.size());
    }
}

void Frames(ChunkBuilder& c, const SpriteRecord& s) {
    for (int32_t frame : s.frames) EntryRef(c, frame);
}

}  // namespace

// Each row starts on a fresh byte. With width 10 a row takes (10 + 7) / 8 = 2 bytes, and the pixel
// at x = 9 sets 0x80 >> 1 = 0x40 in the second. A mask shorter than width x height leaves the
// remaining bits clear, and a size of zero or less packs to nothing.
std::vector<uint8_t> PackSpriteMask(int32_t width, int32_t height, const std::vector<uint8_t>& mask) {
    if (width <= 0 || height <= 0) return {};
    const size_t w = static_cast<size_t>(width), row = (w + 7) / 8;
    std::vector<uint8_t> packed(row * static_cast<size_t>(height), 0);
    for (size_t y = 0; y < static_cast<size_t>(height); ++y)
        for (size_t x = 0; x < w; ++x) {
            const size_t at = y * w + x;
            if (at < mask.size() && mask[at] != 0)
                packed[y * row + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
        }
    return packed;
}

void WriteSpriteChunk(GameDataWriter& writer, int32_t major_version,
                      const std::vector<SpriteRecord>& sprites) {
    ChunkBuilder& c = writer.AddChunk("SPRT");
    c.U32(static_cast<uint32_t>(sprites.size()));
    for (size_t i = 0; i < sprites.size(); ++i) {
        // An empty sprite still takes a table word, so later sprites keep their index.
        if (sprites[i].empty)
            c.U32(0);
        else
            c.Ref("SPRT.entry." + std::to_string(i));
    }
    const bool newer = major_version > 1;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const SpriteRecord& s = sprites[i];
        if (s.empty) continue;
        const std::string label = "SPRT.entry." + std::to_string(i);
        c.Label(label);
        if (s.name.empty())
            c.NullString();
        else
            c.String(s.name);
        c.I32(s.width);
        c.I32(s.height);
        // The box goes out as left, right, bottom, top, which is not the order the record declares
        // its fields in.
        c.I32(s.bbox_left);
        c.I32(s.bbox_right);
        c.I32(s.bbox_bottom);
        c.I32(s.bbox_top);
        c.U32(s.transparent ? 1 : 0);
        c.U32(s.smooth ? 1 : 0);
        c.U32(s.preload ? 1 : 0);
        c.I32(s.bbox_mode);
        c.I32(s.collision_kind);
        c.I32(s.x_origin);
        c.I32(s.y_origin);
        if (!s.extended) {
            if (s.count_after_zero) c.U32(0);
            c.U32(static_cast<uint32_t>(s.frames.size()));
            Frames(c, s);
            Masks(c, s);
            continue;
        }
        // This -1 stands where the plain layout has its zero word or frame count, and so tells the
        // two layouts apart.
        c.I32(-1);
        c.U32(s.layout_version);
        c.I32(s.type);
        // Decided once because each flag is used twice, for the reference here and for the label
        // after the body. If the two disagreed, a reference would have no label to resolve to.
        const bool with_sequence = newer && s.layout_version >= 2 && s.sequence_record.has_value();
        const bool with_nine_slice = newer && s.layout_version >= 3 && s.has_nine_slice;
        if (newer) {
            c.F32(s.playback_speed);
            c.I32(s.playback_speed_type);
            // The layout version alone decides whether the offset word exists. Without data it is
            // written as 0, so the words after it keep their place.
            if (s.layout_version >= 2) {
                if (with_sequence)
                    c.Ref(label + ".sequence");
                else
                    c.U32(0);
            }
            if (s.layout_version >= 3) {
                if (with_nine_slice)
                    c.Ref(label + ".nine");
                else
                    c.U32(0);
            }
        }
        if (s.type == 0) {
            if (newer) {
                c.U32(static_cast<uint32_t>(s.frames.size()));
                Frames(c, s);
            }
            Masks(c, s);
        } else if (s.type == 1) {
            c.I32(s.vector_version);
            if (s.vector_version >= 8) {
                c.U32(static_cast<uint32_t>(s.vector_textures.size()));
                for (int32_t t : s.vector_textures) EntryRef(c, t);
            }
            c.Bytes(s.body.data(), s.body.size());
        } else {
            c.Bytes(s.body.data(), s.body.size());
        }
        if (with_sequence) {
            // Alignment comes before the label, so the offset names the aligned position, where
            // the zero word stands ahead of the sequence record.
            c.AlignPayloadInFile();
            c.Align(4);
            c.Label(label + ".sequence");
            c.U32(0);
            WriteSequenceRecord(c, *s.sequence_record);
        }
        if (with_nine_slice) {
            c.Label(label + ".nine");
            const SpriteNineSlice& n = s.nine_slice;
            c.I32(n.left);
            c.I32(n.top);
            c.I32(n.right);
            c.I32(n.bottom);
            c.U32(n.enabled ? 1 : 0);
            for (int32_t mode : n.tile_modes) c.I32(mode);
        }
    }
}

}  // namespace pack
