// A game file of one object and one room that holds one instance of it (id 100001), as the
// writer makes it; the header is the caller's, with the room order and the instance id filled in.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pack/chunk_writers.h"
#include "pack/object_chunk_writer.h"
#include "pack/room_chunk_writer.h"
#include "run/object.h"

namespace tessel_test {

// `handlers` are {event type, subtype, code id}.
inline std::vector<uint8_t> OneRoomGame(const std::vector<std::array<int32_t, 3>>& handlers,
                                        pack::HeaderInfo header) {
    pack::ObjectRecord object;
    object.name = "oOnly";
    object.events.resize(kEventTypeCount);
    for (const auto& [type, subtype, code] : handlers) object.events[type].push_back({subtype, {code}});
    pack::RoomRecord room;
    room.name = "rOnly";
    room.speed = 60;
    pack::RoomInstanceEntry instance;
    instance.id = 100001;
    room.instances = {instance};
    header.last_instance_id = 100001;
    header.room_order = {0};
    pack::GameDataWriter writer;
    pack::WriteHeaderChunk(writer, header);
    pack::WriteObjectChunk(writer, {object}, header.bytecode_version);
    pack::WriteRoomChunk(writer, {room}, header.bytecode_version);
    return writer.Build();
}

}  // namespace tessel_test
