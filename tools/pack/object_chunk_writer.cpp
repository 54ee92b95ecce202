/*
 * Turns object records into a tree of offset tables: objects, then event types, handlers and
 * actions. At each level the references are written first and the labelled records after them, and
 * each label extends its parent's, so names stay unique in the chunk.
 */
#include "pack/object_chunk_writer.h"

namespace pack {

void WriteEventRecord(ChunkBuilder& c, const std::string& label,
                      const std::vector<int32_t>& action_code_ids) {
    c.U32(static_cast<uint32_t>(action_code_ids.size()));
    for (size_t a = 0; a < action_code_ids.size(); ++a) c.Ref(label + ".action." + std::to_string(a));
    for (size_t a = 0; a < action_code_ids.size(); ++a) {
        c.Label(label + ".action." + std::to_string(a));
        c.Zeros(32);  // the action's own fields, which the runtime does not read
        c.I32(action_code_ids[a]);
    }
}

void WriteObjectChunk(GameDataWriter& writer, const std::vector<ObjectRecord>& objects,
                      uint8_t bytecode_version) {
    ChunkBuilder& c = writer.AddChunk("OBJT");
    const std::string prefix = "OBJT.";
    c.U32(static_cast<uint32_t>(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i) {
        // An empty object still takes a table slot, so later ones keep their index: with object 1
        // of 3 empty, the table holds OBJT.0, zero and OBJT.2.
        if (objects[i].empty)
            c.U32(0);
        else
            c.Ref(prefix + std::to_string(i));
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        const ObjectRecord& o = objects[i];
        if (o.empty) continue;
        const std::string label = prefix + std::to_string(i);
        c.Label(label);
        c.String(o.name);
        c.U32(o.sprite_word);
        c.U32(o.visible);
        c.U32(o.solid);
        c.I32(o.depth);
        c.U32(o.persistent);
        c.I32(o.parent);
        c.I32(o.mask);
        if (bytecode_version >= 6) {
            c.U32(o.uses_physics);
            c.U32(o.sensor);
            c.I32(o.shape_kind);
            c.F32(o.density);
            c.F32(o.restitution);
            c.I32(o.collision_group);
            c.F32(o.linear_damping);
            c.F32(o.angular_damping);
            // Counts pairs, so 6 floats give 3 points. From version 9 three more fields stand
            // between this count and the coordinates.
            c.U32(static_cast<uint32_t>(o.points.size() / 2));
            if (bytecode_version >= 9) {
                c.F32(o.friction);
                c.U32(o.awake);
                c.U32(o.kinematic);
            }
            for (float p : o.points) c.F32(p);
        }
        // The event type is not stored but is the position in this list, so a type without
        // handlers still needs its reference and a zero count.
        c.U32(static_cast<uint32_t>(o.events.size()));
        for (size_t t = 0; t < o.events.size(); ++t) c.Ref(label + ".type." + std::to_string(t));
        for (size_t t = 0; t < o.events.size(); ++t) {
            const std::string type_label = label + ".type." + std::to_string(t);
            c.Label(type_label);
            c.U32(static_cast<uint32_t>(o.events[t].size()));
            for (size_t h = 0; h < o.events[t].size(); ++h)
                c.Ref(type_label + ".handler." + std::to_string(h));
            for (size_t h = 0; h < o.events[t].size(); ++h) {
                const ObjectHandler& handler = o.events[t][h];
                const std::string handler_label = type_label + ".handler." + std::to_string(h);
                c.Label(handler_label);
                c.I32(handler.subtype);
                // Continues the handler's record straight after its subtype; passing the handler's
                // label keeps action labels apart, as in OBJT.2.type.0.handler.1.action.0.
                WriteEventRecord(c, handler_label, handler.action_code_ids);
            }
        }
    }
}

}  // namespace pack
