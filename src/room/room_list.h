// The room list: one template room per room resource of the game data, the parallel list of room
// names, and the "ROOM" chunk reader that fills both.
#pragma once

#include <cstdint>
#include <string>

#include "runner/game_data_reader.h"

class CRoom;

// What reading a room record needs of the game-data header.
struct RoomLoadSettings {
    int32_t formatVersion = 0;  // the header's second byte; physics fields from 6 on
    bool layerMode = false;
    float gameFrameRate = 30;  // a room's physics world runs at it in layer mode
};
// The settings of the loaded header: its format version, the layer mode and the game timer's rate.
RoomLoadSettings Room_SettingsFromHeader();

// Empties the room list and the names.
void Room_Init();
// The "ROOM" reader: one template per nonzero record offset, in index order. False with `error`
// ("ROOM: room <i>: <what> at offset 0x…") when the chunk or a record is damaged.
bool Room_Load(const GameDataImage& image, const GameDataChunk& chunk, const RoomLoadSettings& settings,
               std::string* error);
// The same with the header's settings, as the chunk walk calls it.
bool Room_LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);

// Slots in the list, empty ones included.
int32_t Room_Count();
bool Room_Exists(int32_t index);
// The room, or null out of range or for an empty slot.
CRoom* Room_Data(int32_t index);
// The room's name; "<undefined>" out of range or for an empty slot. `Room_Name` (the core's hook,
// core/error_hooks.h) answers with it once Room_RegisterChunkReaders has run.
const char* Room_NameOf(int32_t index);

// Frees every room, name and room creation code; the list ends empty.
void Room_FreeAll();

// Plugs the "ROOM" reader into the chunk walk and installs the `Room_Name` hook.
void Room_RegisterChunkReaders();
