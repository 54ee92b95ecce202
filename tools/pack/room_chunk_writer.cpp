/*
 * Serialises rooms as a table of offsets followed by the records. Each room starts with a fixed
 * run of fields and references, whose length depends on the bytecode version and the room's flags,
 * and the lists it refers to come after it in the same order. One list helper serves them all, and
 * layers use it again for their own nested lists. The conditions that emit a reference are
 * repeated where its target is written, so the two places must change together.
 */
#include "pack/room_chunk_writer.h"

namespace pack {

namespace {

// A list: the count, then a reference to each entry; the entries follow under their labels.
template <typename Entry, typename Write>
void List(ChunkBuilder& c, const std::string& label, const std::vector<Entry>& entries, Write write) {
    // The label names the list and also prefixes its entries: ROOM.0.views leads to
    // ROOM.0.views.0, ROOM.0.views.1 and so on. An empty list still gets its label and a zero
    // count, so a reference to it resolves.
    c.Label(label);
    c.U32(static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) c.Ref(label + "." + std::to_string(i));
    for (size_t i = 0; i < entries.size(); ++i) {
        c.Label(label + "." + std::to_string(i));
        write(entries[i]);
    }
}

// Writes the fields common to all layers, then a tail chosen by the layer's type. The caller has
// already placed the layer's label; the label passed here serves only to name the nested lists.
void WriteLayer(ChunkBuilder& c, const std::string& label, const LayerRecord& layer) {
    if (layer.name.empty())
        c.NullString();
    else
        c.String(layer.name);
    c.I32(layer.id);
    c.I32(layer.type);
    c.I32(layer.depth);
    c.F32(layer.x_offset);
    c.F32(layer.y_offset);
    c.F32(layer.h_speed);
    c.F32(layer.v_speed);
    c.U32(layer.visible);
    c.U32(layer.effect_enabled);
    if (layer.effect_type.empty())
        c.NullString();
    else
        c.String(layer.effect_type);
    c.U32(static_cast<uint32_t>(layer.properties.size()));
    for (const LayerEffectProperty& p : layer.properties) {
        c.I32(p.type);
        c.String(p.name);
        if (p.value.empty())
            c.NullString();
        else
            c.String(p.value);
    }
    switch (layer.type) {
        case 1:
            c.U32(layer.bg_visible);
            c.U32(layer.bg_foreground);
            c.I32(layer.bg_sprite);
            c.U32(layer.bg_tile_h);
            c.U32(layer.bg_tile_v);
            c.U32(layer.bg_stretch);
            c.U32(layer.bg_colour);
            c.F32(layer.bg_image_index);
            c.F32(layer.bg_image_speed);
            c.I32(layer.bg_speed_type);
            break;
        case 2:
            c.U32(static_cast<uint32_t>(layer.instances.size()));
            for (int32_t id : layer.instances) c.I32(id);
            break;
        case 3: {
            // Tells an absent list from an empty one: absent gives a zero word, while present but
            // empty gives a reference to a list whose count is 0.
            const auto ref_or_zero = [&](bool present, const std::string& list) {
                if (present)
                    c.Ref(list);
                else
                    c.U32(0);
            };
            // The three words must stand together ahead of the list bodies, since the bodies vary
            // in length; the same has_ fields decide below which bodies follow.
            ref_or_zero(layer.has_tiles, label + ".tiles");
            ref_or_zero(layer.has_sprites, label + ".sprites");
            ref_or_zero(layer.has_sequences, label + ".sequences");
            const auto asset = [&](const LayerAssetRecord& a) {
                c.String(a.name);
                c.I32(a.index);
                c.I32(a.x);
                c.I32(a.y);
                c.F32(a.x_scale);
                c.F32(a.y_scale);
                c.U32(a.colour);
                c.F32(a.speed);
                c.I32(a.speed_type);
                c.F32(a.position);
                c.F32(a.angle);
            };
            if (layer.has_tiles)
                List(c, label + ".tiles", layer.tiles, [&](const LayerTileRecord& t) {
                    // The order in the braces is the order in the file. All the values must be
                    // int32_t for the list to compile, which is why the scales and the colour are
                    // written separately.
                    for (int32_t word : {t.x, t.y, t.sprite, t.left, t.top, t.width, t.height, t.depth, t.id})
                        c.I32(word);
                    c.F32(t.x_scale);
                    c.F32(t.y_scale);
                    c.U32(t.colour);
                });
            if (layer.has_sprites) List(c, label + ".sprites", layer.sprites, asset);
            if (layer.has_sequences) List(c, label + ".sequences", layer.sequences, asset);
            break;
        }
        case 4:
            c.I32(layer.tileset);
            c.I32(layer.map_width);
            c.I32(layer.map_height);
            // No cell count is stored, only the map's width and height, so the cells must number
            // their product: a 20 by 15 map needs 300.
            for (uint32_t cell : layer.cells) c.U32(cell);
            break;
        // A layer of another type ends after its effect properties, with no tail.
        default:
            break;
    }
}

}  // namespace

void WriteRoomChunk(GameDataWriter& writer, const std::vector<RoomRecord>& rooms, uint8_t bytecode_version) {
    ChunkBuilder& c = writer.AddChunk("ROOM");
    const std::string prefix = "ROOM.";
    c.U32(static_cast<uint32_t>(rooms.size()));
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (rooms[i].empty)
            c.U32(0);
        else
            c.Ref(prefix + std::to_string(i));
    }
    for (size_t i = 0; i < rooms.size(); ++i) {
        const RoomRecord& room = rooms[i];
        if (room.empty) continue;
        const std::string label = prefix + std::to_string(i);
        c.Label(label);
        c.String(room.name);
        if (room.caption.empty())
            c.NullString();
        else
            c.String(room.caption);
        c.I32(room.width);
        c.I32(room.height);
        c.I32(room.speed);
        c.U32(room.persistent);
        c.U32(room.colour);
        c.U32(room.show_colour);
        c.I32(room.creation_code);
        c.I32(room.flags);
        // These four references are unconditional, so their lists are written below for each room
        // that is not empty, even with no entries.
        c.Ref(label + ".backgrounds");
        c.Ref(label + ".views");
        c.Ref(label + ".instances");
        c.Ref(label + ".tiles");
        if (bytecode_version >= 6) {
            c.U32(room.physics);
            c.Zeros(16);
            c.F32(room.gravity_x);
            c.F32(room.gravity_y);
            c.F32(room.pixel_to_metre);
        } else if (room.flags >= 0x20000) {
            // Fills the 32 bytes that the physics branch would take (4 + 16 + 12), so the layer
            // reference lands at byte 0x58 of the record in either case. With lower flags nothing
            // follows it and no filler is needed.
            c.Zeros(0x58 - 0x38);
        }
        if (room.flags >= 0x20000) {
            if (room.has_layer_list)
                c.Ref(label + ".layers");
            else
                c.U32(0);
        }
        // Flags are compared as a whole number, not bit by bit, so a room that passes this test
        // also passed the one for layers, and this word always follows the layer word. Flags of
        // 0x20000 give layers but no sequences.
        if (room.flags >= 0x30000) c.Ref(label + ".sequences");

        List(c, label + ".backgrounds", room.backgrounds, [&](const RoomBackgroundEntry& b) {
            c.U32(b.visible);
            c.U32(b.foreground);
            c.I32(b.index);
            c.I32(b.x);
            c.I32(b.y);
            c.U32(b.tile_h);
            c.U32(b.tile_v);
            c.I32(b.h_speed);
            c.I32(b.v_speed);
            c.U32(b.stretch);
        });
        List(c, label + ".views", room.views, [&](const RoomViewEntryRecord& v) {
            c.U32(v.visible);
            for (int32_t word : {v.view_x, v.view_y, v.view_w, v.view_h, v.port_x, v.port_y, v.port_w,
                                 v.port_h, v.border_h, v.border_v, v.speed_h, v.speed_v, v.object})
                c.I32(word);
        });
        List(c, label + ".instances", room.instances, [&](const RoomInstanceEntry& e) {
            c.I32(e.x);
            c.I32(e.y);
            c.I32(e.object);
            c.I32(e.id);
            c.I32(e.creation_code);
            c.F32(e.x_scale);
            c.F32(e.y_scale);
            c.F32(e.image_speed);
            c.I32(e.image_index);
            c.U32(e.colour);
            c.F32(e.angle);
            c.I32(e.pre_create_code);
        });
        List(c, label + ".tiles", room.tiles, [&](const RoomTileEntry& t) {
            for (int32_t word : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id})
                c.I32(word);
            c.F32(t.x_scale);
            c.F32(t.y_scale);
            c.U32(t.colour);
        });
        // Repeats both conditions under which the layer reference was written; a room without a
        // layer list has a zero there and gets no label here.
        if (room.flags >= 0x20000 && room.has_layer_list)
            List(c, label + ".layers", room.layers, [&](const LayerRecord& layer) {
                // The callback receives only the entry, so its index comes from its address within
                // the vector: the third layer gives 2. This works because the list helper and this
                // lambda pass the entry by reference; a copy would have an unrelated address.
                WriteLayer(c, label + ".layers." + std::to_string(&layer - room.layers.data()), layer);
            });
        // Written by hand because these entries are plain words placed right after the count,
        // without the offset table the list helper would add.
        if (room.flags >= 0x30000) {
            c.Label(label + ".sequences");
            c.U32(static_cast<uint32_t>(room.sequences.size()));
            for (int32_t s : room.sequences) c.I32(s);
        }
    }
}

}  // namespace pack
