// The object chunk "OBJT": u32 n, n record offsets (0 for an empty index), then each record with
// its physics fields (from bytecode version 6; friction, awake and kinematic from 9), its points
// and its event list: per event type the handler offsets, each handler {subtype, action count,
// action offsets} and each action a record whose word at byte 32 is the code id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"

namespace pack {

struct ObjectHandler {
    int32_t subtype = 0;
    std::vector<int32_t> action_code_ids;  // the first action's id is the handler's code
};

struct ObjectRecord {
    bool empty = false;
    std::string name;
    uint32_t sprite_word = 0xFFFFFFFFu;
    bool visible = true, solid = false, persistent = false;
    int32_t depth = 0, parent = -1, mask = -1;
    bool uses_physics = false, sensor = false, awake = true, kinematic = false;
    int32_t shape_kind = 0, collision_group = 0;
    float density = 0.5f, restitution = 0.1f, linear_damping = 0.1f, angular_damping = 0.1f, friction = 0.2f;
    std::vector<float> points;  // x, y pairs
    // events[type] lists the handlers of that event type.
    std::vector<std::vector<ObjectHandler>> events;
};

// An event record at the current position: the action count, the action offsets and the actions,
// each 32 unread bytes and the code id; labels start with `label`.
void WriteEventRecord(ChunkBuilder& c, const std::string& label, const std::vector<int32_t>& action_code_ids);

void WriteObjectChunk(GameDataWriter& writer, const std::vector<ObjectRecord>& objects,
                      uint8_t bytecode_version);

}  // namespace pack
