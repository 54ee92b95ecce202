// The layer manager: the only code that links or unlinks a room's layers and elements.
// Interim: the two room hooks the room record calls; the layers issue builds the layers of a room
// record and returns them to their pools.
#pragma once

#include <cstdint>
#include <string>

class CRoom;
class GameDataImage;

class CLayerManager {
public:
    // The room's layers from the record's layer list at `layer_list` (a file offset, 0 none).
    // False with `error` set when the list is damaged.
    static bool BuildRoomLayers(CRoom* room, const GameDataImage& image, uint32_t layer_list,
                                std::string* error);
    // Every layer and element back to its pool; the room's three maps emptied.
    static void CleanRoomLayers(CRoom* room);
};
