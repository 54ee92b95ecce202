// The room list: one template room per room resource of the game data, the parallel list of room
// names, and the "ROOM" chunk reader that fills both.
#pragma once

#include <cstdint>
#include <string>

#include "core/game_data_reader.h"
#include "room/room_order_offset.h"

class CRoom;

// What reading a room record needs of the game-data header.
struct RoomLoadSettings {
    int32_t formatVersion = 0;  // the header's second byte; physics fields from 6 on
    bool layerMode = false;
    float gameFrameRate = 30;  // a room's physics world runs at it in layer mode
};
// The settings of the loaded header: its format version, the layer mode and the game timer's rate.
RoomLoadSettings Room_SettingsFromHeader();

// Empties the rooms, the names and the order; port scales 1, GUI size -1 by -1 (follow the
// window), GUI maximise off with unset offsets (2147483648.0) and scales 1, drawing GUI false.
void Room_Init();
// The prepare step: nothing to prepare.
bool Room_Prepare();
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
// core/hooks.h) answers with it once Room_InstallHooks has run.
const char* Room_NameOf(int32_t index);

int32_t Room_CountExisting();
// The lowest index whose room exists and whose name equals `name` byte for byte; -1 none.
int32_t Room_Find(const char* name);
// The lowest index holding the room; -1 none.
int32_t Room_IndexOf(const CRoom* room);
// A new blank room (640 by 480, speed 30, nothing in it) named "__newroom<index>"; its index.
int32_t Room_Add();
// A new room copying the room at `index` with entries of its own; -1 when `index` holds no room.
int32_t Room_Duplicate(int32_t index);
// Replaces the room at `index` by a copy of `source` whose instances are created at once. The
// replaced room goes without any event: its instances, layers, views, backgrounds and owned
// entries are freed (the name and the shared creation code stay). False when either holds no room.
bool Room_Assign(int32_t index, int32_t source);

// The room order from the header chunk: the count and entries at the format version's offset.
// False with `error` when the header cannot hold them or the count is negative.
bool Room_LoadOrder(const GameDataImage& image, const GameDataChunk& header, std::string* error);
int32_t Room_OrderCount();
// The first and last entries of the order; -1 when it is empty.
int32_t Room_First();
int32_t Room_Last();
// The entry before and after `room` in the order; -1 at the start or the end, for a room that
// is not in the order and for an order of fewer than 2 entries.
int32_t Room_Previous(int32_t room);
int32_t Room_Next(int32_t room);

int32_t Room_GetLastInstanceID();
void Room_SetLastInstanceID(int32_t id);
int32_t Room_GetLastTileID();
void Room_SetLastTileID(int32_t id);
// In layer mode, before the chunks are read: a camera whose id becomes the default camera id.
void Room_CreateDefaultCamera();
int32_t Room_GetDefaultCameraID();
void Room_SetDefaultCameraID(int32_t id);

// The view defaults room drawing starts from.
struct RoomGuiState {
    float portScaleX = 1, portScaleY = 1;
    float windowOffsetX = 0, windowOffsetY = 0;
    float guiWidth = -1, guiHeight = -1;  // -1: follow the window
    bool guiMaximise = false;
    double maximiseOffsetX = 2147483648.0, maximiseOffsetY = 2147483648.0;  // unset
    double maximiseScaleX = 1.0, maximiseScaleY = 1.0;
    bool drawingGui = false;
};
RoomGuiState& Room_Gui();
// The frame of the cursor sprite; the run loop advances it, `Room_FreeAll` resets it.
extern int32_t Room_CursorFrame;

// Frees every room, name, room creation code and the order; the layer pools' free records go
// and the cursor frame is 0 again. The list ends empty.
void Room_FreeAll();

// Plugs the "ROOM" reader into the chunk walk.
void Room_RegisterChunkReaders();
// Layer mode, before the chunks are read: the cameras of the last pass go and the default camera
// takes the first id.
void Room_ResetCameras();
