/*
 * Keeps the template rooms in a list addressed by room index, with a parallel list of names and a
 * separate play order, filled from the game data or by run-time calls. A slot can be empty, so
 * lookups go through Room_Data or test for null. Creation codes are shared between a room and its
 * copies; a replaced room therefore parks its code in g_retiredCodes, and FreeRooms deletes each
 * code once. Room_Load replaces rooms and names but leaves the order alone, while Room_FreeAll
 * drops all three.
 */
#include "room/room_list.h"

#include <cstring>
#include <set>
#include <vector>

#include "core/chunk_registry.h"
#include "core/code_object.h"
#include "core/game_header.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/rvalue.h"
#include "core/timing.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"

int32_t Room_CursorFrame = 0;

namespace {

std::vector<CRoom*> g_rooms;
// Owned copies, freed in FreeRooms; an entry is null where the slot is empty.
std::vector<char*> g_roomNames;
std::vector<int32_t> g_roomOrder;
// Creation codes of rooms replaced by Room_Assign; freed with the others.
std::vector<CCode*> g_retiredCodes;
int32_t g_lastInstanceId = 0;
int32_t g_lastTileId = 0;
int32_t g_defaultCameraId = -1;
RoomGuiState g_gui;

void FreeRooms();

char* NewRoomName(size_t index) {
    // The duplicate is needed because the temporary std::string dies at the end of the statement.
    return String_Duplicate(("__newroom" + std::to_string(index)).c_str());
}

// A room added at run time takes the next index in both lists.
int32_t Append(CRoom* room) {
    // Taken before either push: with 5 slots in the list the room gets index 5 and the name
    // "__newroom5".
    const size_t index = g_rooms.size();
    g_roomNames.push_back(NewRoomName(index));
    g_rooms.push_back(room);
    return static_cast<int32_t>(index);
}

// The replaced room's instances and records go; no event runs, so its lists are emptied before
// the teardown sees them.
void ReleaseReplaced(CRoom* room) {
    room->DeleteInstances();
    room->DeleteDeactivatedInstances();
    room->m_active = CRoomInstanceList{};
    room->m_deactivated = CRoomInstanceList{};
    // Copies of this room may still use the code, so the pointer is parked and cleared before the
    // delete. The same code can be parked twice; the set in FreeRooms drops the duplicate.
    if (room->m_creationCode) g_retiredCodes.push_back(room->m_creationCode);
    room->m_creationCode = nullptr;
    delete room;
}

}  // namespace

RoomLoadSettings Room_SettingsFromHeader() {
    RoomLoadSettings settings;
    settings.formatVersion = BytecodeVersion;
    settings.layerMode = GameDataV2;
    settings.gameFrameRate = static_cast<float>(GameTimer.GetFPS());
    return settings;
}

void Room_Init() {
    Room_FreeAll();
    g_gui = RoomGuiState{};
}

bool Room_Prepare() {
    return true;
}

RoomGuiState& Room_Gui() {
    return g_gui;
}

bool Room_Load(const GameDataImage& image, const GameDataChunk& chunk, const RoomLoadSettings& settings,
               std::string* error) {
    ChunkReader r(image, chunk);
    const uint32_t count = r.U32();
    // Each table entry takes 4 bytes, so the count is checked against the chunk before it sizes
    // the vector.
    r.CheckCount(count, 4, ("room table of " + std::to_string(count) + " rooms").c_str());
    std::vector<uint32_t> records(r.Ok() ? count : 0);
    for (uint32_t& record : records) record = r.U32();
    if (!r.Ok()) {
        if (error) *error = r.Error();
        return false;
    }
    // The old rooms go only after the whole offset table has been read, so a damaged table leaves
    // them in place. A record that fails later leaves the new list partly filled.
    FreeRooms();
    g_rooms.assign(count, nullptr);
    g_roomNames.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        if (records[i] == 0) continue;
        auto* room = new CRoom;
        // Stored before loading, so FreeRooms can still reach and delete the room when its record
        // fails.
        g_rooms[i] = room;
        if (!room->LoadFromChunk(image, records[i], static_cast<int32_t>(i), settings, error)) return false;
        // The first word of a room record is the offset of its name.
        const char* name = image.String(LE_ReadU32(image.Data() + records[i]));
        g_roomNames[i] = String_Duplicate(name ? name : "");
    }
    CCameraManager::SetFirstSlotForNewCameras(CCameraManager::LastCreatedSlot());
    return true;
}

bool Room_LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    return Room_Load(image, chunk, Room_SettingsFromHeader(), error);
}

int32_t Room_Count() {
    return static_cast<int32_t>(g_rooms.size());
}

bool Room_Exists(int32_t index) {
    return Room_Data(index) != nullptr;
}

CRoom* Room_Data(int32_t index) {
    if (index < 0 || index >= Room_Count()) return nullptr;
    return g_rooms[static_cast<size_t>(index)];
}

const char* Room_NameOf(int32_t index) {
    if (!Room_Exists(index)) return "<undefined>";
    const char* name = g_roomNames[static_cast<size_t>(index)];
    // Empty text means a room without a stored name, as opposed to "<undefined>" for no room at
    // all.
    return name ? name : "";
}

int32_t Room_CountExisting() {
    int32_t count = 0;
    // The comparison adds 0 or 1: a list of room, null, room counts 2 here, while Room_Count gives
    // 3.
    for (const CRoom* room : g_rooms) count += room != nullptr;
    return count;
}

int32_t Room_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_rooms.size(); ++i)
        if (g_rooms[i] && g_roomNames[i] && std::strcmp(g_roomNames[i], name) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t Room_IndexOf(const CRoom* room) {
    if (!room) return -1;
    for (size_t i = 0; i < g_rooms.size(); ++i)
        if (g_rooms[i] == room) return static_cast<int32_t>(i);
    return -1;
}

int32_t Room_Add() {
    auto* room = new CRoom;
    room->CreateBlankRecord();
    return Append(room);
}

int32_t Room_Duplicate(int32_t index) {
    if (!Room_Exists(index)) return -1;
    auto* room = new CRoom;
    // The copy takes its slot before Assign fills it, so Room_IndexOf already finds it during the
    // copying.
    const int32_t copy = Append(room);
    room->m_ownsEntries = true;
    room->Assign(Room_Data(index), false, false);
    return copy;
}

bool Room_Assign(int32_t index, int32_t source) {
    if (!Room_Exists(index) || !Room_Exists(source)) return false;
    auto* room = new CRoom;
    CRoom* const replaced = g_rooms[static_cast<size_t>(index)];
    // A room assigned onto itself is copied before it goes.
    if (index == source) room->Assign(replaced, false, true);
    ReleaseReplaced(replaced);
    g_rooms[static_cast<size_t>(index)] = room;
    // A different source is copied only now, when the new room already sits in its slot while
    // Assign creates the instances.
    if (index != source) room->Assign(Room_Data(source), false, true);
    return true;
}

bool Room_LoadOrder(const GameDataImage& image, const GameDataChunk& header, std::string* error) {
    ChunkReader r(image, header);
    // The version is the second byte and selects where the count lies: version 9 reads it at 0x64,
    // version 11 at 0x70.
    r.Skip(1);
    const uint8_t version = r.U8();
    r.Seek(Room_OrderOffset(version));
    const int32_t count = r.I32();
    // The sign is tested before the cast to size_t, which would turn -1 into a huge size.
    if (r.Ok() && count < 0) r.Fail("room order has a negative count " + std::to_string(count));
    if (r.Ok()) r.CheckCount(count, 4, ("room order of " + std::to_string(count) + " rooms").c_str());
    std::vector<int32_t> order(r.Ok() ? static_cast<size_t>(count) : 0);
    for (int32_t& entry : order) entry = r.I32();
    if (!r.Ok()) {
        if (error) *error = r.Error();
        return false;
    }
    // Replaced only once every entry has been read, so a failure keeps the earlier order.
    g_roomOrder = std::move(order);
    return true;
}

int32_t Room_OrderCount() {
    return static_cast<int32_t>(g_roomOrder.size());
}

int32_t Room_First() {
    return g_roomOrder.empty() ? -1 : g_roomOrder.front();
}

int32_t Room_Last() {
    return g_roomOrder.empty() ? -1 : g_roomOrder.back();
}

int32_t Room_Previous(int32_t room) {
    // Starts at 1 because the first entry has nothing before it. For the order 4, 2, 7 the room
    // before 2 is 4, and 4 itself gives -1.
    for (size_t k = 1; k < g_roomOrder.size(); ++k)
        if (g_roomOrder[k] == room) return g_roomOrder[k - 1];
    return -1;
}

int32_t Room_Next(int32_t room) {
    // Searches from the back, so a repeated room answers with its last place that has a successor:
    // in 1, 2, 1, 3 the room after 1 is 3. The test runs before the decrement, which ends the loop
    // at once for 0 or 1 entries.
    for (size_t k = g_roomOrder.size(); k-- > 1;)
        if (g_roomOrder[k - 1] == room) return g_roomOrder[k];
    return -1;
}

int32_t Room_GetLastInstanceID() {
    return g_lastInstanceId;
}
void Room_SetLastInstanceID(int32_t id) {
    g_lastInstanceId = id;
}
int32_t Room_GetLastTileID() {
    return g_lastTileId;
}
void Room_SetLastTileID(int32_t id) {
    g_lastTileId = id;
}

void Room_CreateDefaultCamera() {
    g_defaultCameraId = CCameraManager::CreateCamera()->GetID();
}
int32_t Room_GetDefaultCameraID() {
    return g_defaultCameraId;
}
void Room_SetDefaultCameraID(int32_t id) {
    g_defaultCameraId = id;
}

namespace {

void FreeRooms() {
    // A creation code is shared by a template and its copies, so it goes once, with the templates.
    std::set<CCode*> codes(g_retiredCodes.begin(), g_retiredCodes.end());
    g_retiredCodes.clear();
    for (CRoom* room : g_rooms) {
        if (!room) continue;
        // The code pointer has to be collected while the room still exists.
        if (room->m_creationCode) codes.insert(room->m_creationCode);
        delete room;
    }
    for (CCode* code : codes) delete code;
    for (char* name : g_roomNames) MemoryManager::Free(name);
    g_rooms.clear();
    g_roomNames.clear();
}

}  // namespace

void Room_FreeAll() {
    // Cleared first, so nothing finds a current room while the rooms are being freed. The GUI
    // state, the last ids and the default camera id are not reset here.
    Run_Room = nullptr;
    FreeRooms();
    g_roomOrder.clear();
    CLayerManager::Finalise();
    Room_CursorFrame = 0;
}

void Room_RegisterChunkReaders() {
    Runner_RegisterChunkReader("ROOM", Room_LoadChunk, Room_FreeAll);
}

void Room_ResetCameras() {
    CCameraManager::Reset();
    Room_CreateDefaultCamera();
}
