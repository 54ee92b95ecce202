/*
 * Each writer here adds one chunk to the GameDataWriter and fills its payload in order through the
 * returned ChunkBuilder. An offset whose target comes later goes out as a Ref to a label name, and
 * a Label call puts that name at the target. The function records point at labels placed outside
 * this code, so the caller's first-use labels must match those names exactly.
 */
#include "pack/chunk_writers.h"

#include <stdexcept>

#include "room/room_order_offset.h"

namespace pack {

namespace {

// An empty text is no text: offset 0.
void OptionalString(ChunkBuilder& c, const std::string& text) {
    if (text.empty())
        c.NullString();
    else
        c.String(text);
}

}  // namespace

void WriteHeaderChunk(GameDataWriter& writer, const HeaderInfo& h) {
    ChunkBuilder& c = writer.AddChunk(h.tag);
    const uint8_t v = h.bytecode_version;
    const uint32_t order_at = Room_OrderOffset(v);

    c.U8(h.debugger_disabled ? 1 : 0);
    c.U8(v);
    c.U16(0);
    c.String(h.game_name);
    OptionalString(c, h.config_name);
    c.U32(h.last_instance_id);
    c.U32(h.last_tile_id);
    c.U32(h.game_id);
    c.Bytes(h.guid, sizeof h.guid);
    OptionalString(c, h.project_name);
    // Before version 8 the room order overlaps the major version word.
    if (order_at > 0x2C) {
        c.U32(h.major_version);
        c.Zeros(12);
        c.U32(h.window_width);
        c.U32(h.window_height);
        c.U32(h.window_flags);
        c.F32(h.game_speed);
        c.Zeros(24);
        if (v >= 10) c.String(h.display_name);
        if (v >= 11) c.U64(h.value_104);
        if (v >= 12) c.I64(h.value_112);
        if (v >= 13) c.U32(h.value_120);
        if (v >= 14) c.U32(h.debugger_port);
    }
    // With 4-byte string offsets the fields up to the project name end at 44 (0x2C), the block
    // above runs to 100, and the versioned fields bring version 14 and later to 128. A field added
    // or resized here needs the same change in Room_OrderOffset.
    if (c.Size() != order_at) throw std::logic_error("header layout out of step with the room order offset");
    c.I32(static_cast<int32_t>(h.room_order.size()));
    for (int32_t room : h.room_order) c.I32(room);
}

uint32_t FunctionChunkLocalsOffset(const FunctionChunkInfo& info) {
    // One count word plus three words per record: two functions give 28. The old layout writes
    // neither the count nor a locals part.
    return 4 + 12 * static_cast<uint32_t>(info.functions.size());
}

void WriteFunctionChunk(GameDataWriter& writer, const FunctionChunkInfo& info) {
    ChunkBuilder& c = writer.AddChunk("FUNC");
    if (info.new_layout) c.U32(static_cast<uint32_t>(info.functions.size()));
    for (const FunctionRecord& f : info.functions) {
        c.String(f.name);
        c.U32(f.use_count);
        if (f.first_use_label.empty())
            c.U32(0);
        else
            c.Ref(f.first_use_label);
    }
    if (!info.new_layout) return;
    c.U32(static_cast<uint32_t>(info.code_locals.size()));
    for (const CodeLocalsRecord& code : info.code_locals) {
        c.U32(static_cast<uint32_t>(code.local_names.size()));
        OptionalString(c, code.code_name);
        for (size_t i = 0; i < code.local_names.size(); ++i) {
            c.U32(static_cast<uint32_t>(i));  // the local's index; the runtime does not read it
            OptionalString(c, code.local_names[i]);
        }
    }
}

void WriteScriptChunk(GameDataWriter& writer, const std::vector<ScriptEntry>& scripts) {
    ChunkBuilder& c = writer.AddChunk("SCPT");
    c.U32(static_cast<uint32_t>(scripts.size()));
    for (size_t i = 0; i < scripts.size(); ++i) {
        // An empty entry still takes its word, so position i stays the script's index.
        if (scripts[i].empty)
            c.U32(0);
        else
            c.Ref("SCPT.record." + std::to_string(i));
    }
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (scripts[i].empty) continue;
        c.Label("SCPT.record." + std::to_string(i));
        c.String(scripts[i].name);
        // The top bit marks a constructor: code index 5 goes out as 0x80000005, so an index must
        // stay below 0x80000000.
        c.U32(scripts[i].code_index | (scripts[i].constructor ? 0x80000000u : 0u));
    }
}

}  // namespace pack
