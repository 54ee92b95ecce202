// Game files of one room, as the writer makes them; the header is the caller's, with the room
// order and the last instance id filled in.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pack/chunk_writers.h"
#include "pack/object_chunk_writer.h"
#include "pack/room_chunk_writer.h"
#include "run/object.h"

namespace tessel_test {

// One room of instances 100001, 100002, ... in order, instance i of object `instance_objects[i]`.
inline std::vector<uint8_t> OneRoomGameOf(const std::vector<pack::ObjectRecord>& objects,
                                          const std::vector<int32_t>& instance_objects,
                                          pack::HeaderInfo header) {
    pack::RoomRecord room;
    room.name = "rOnly";
    room.speed = 60;
    for (size_t i = 0; i < instance_objects.size(); ++i) {
        pack::RoomInstanceEntry instance;
        instance.id = 100001 + static_cast<int32_t>(i);
        instance.object = instance_objects[i];
        room.instances.push_back(instance);
    }
    header.last_instance_id = 100000 + static_cast<int32_t>(instance_objects.size());
    header.room_order = {0};
    pack::GameDataWriter writer;
    pack::WriteHeaderChunk(writer, header);
    pack::WriteObjectChunk(writer, objects, header.bytecode_version);
    pack::WriteRoomChunk(writer, {room}, header.bytecode_version);
    return writer.Build();
}

// An object with these handlers, {event type, subtype, code id}.
inline pack::ObjectRecord ObjectWith(const char* name, const std::vector<std::array<int32_t, 3>>& handlers) {
    pack::ObjectRecord object;
    object.name = name;
    object.events.resize(kEventTypeCount);
    for (const auto& [type, subtype, code] : handlers) object.events[type].push_back({subtype, {code}});
    return object;
}

// One object with `handlers` and one instance of it.
inline std::vector<uint8_t> OneRoomGame(const std::vector<std::array<int32_t, 3>>& handlers,
                                        const pack::HeaderInfo& header) {
    return OneRoomGameOf({ObjectWith("oOnly", handlers)}, {0}, header);
}

}  // namespace tessel_test
