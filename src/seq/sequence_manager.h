// The sequence manager: sequences, their instances and the sequence elements of rooms.
// Interim: `AddRoomSequences` only records the sequence lists that rooms hand over, until the
// sequences issue builds the "Sequence" layer and its elements.
#pragma once

#include <cstdint>
#include <vector>

class CRoom;

class CSequenceManager {
public:
    // The room record's sequence list: its sequence indices in list order.
    static void AddRoomSequences(CRoom* room, const std::vector<int32_t>& sequences);

    struct RoomSequences {
        CRoom* room;
        std::vector<int32_t> sequences;
    };
    // What rooms have handed over, in call order; cleared by ClearRoomSequences.
    static const std::vector<RoomSequences>& HandedRoomSequences();
    static void ClearRoomSequences();
};
