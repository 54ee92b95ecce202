#include "room/room_list.h"

#include <set>
#include <vector>

#include "core/code_object.h"
#include "core/error_hooks.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/rvalue.h"
#include "core/timing.h"
#include "draw/camera_manager.h"
#include "room/room.h"
#include "runner/game_data.h"
#include "runner/header_options.h"

namespace {

std::vector<CRoom*> g_rooms;
std::vector<char*> g_roomNames;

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
}

bool Room_Load(const GameDataImage& image, const GameDataChunk& chunk, const RoomLoadSettings& settings,
               std::string* error) {
    ChunkReader r(image, chunk);
    const uint32_t count = r.U32();
    if (r.Ok() && count > r.Remaining() / 4)
        r.Fail("room table of " + std::to_string(count) + " rooms runs past the end of the chunk");
    std::vector<uint32_t> records(r.Ok() ? count : 0);
    for (uint32_t& record : records) record = r.U32();
    if (!r.Ok()) {
        if (error) *error = r.Error();
        return false;
    }
    Room_FreeAll();
    g_rooms.assign(count, nullptr);
    g_roomNames.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        if (records[i] == 0) continue;
        auto* room = new CRoom;
        g_rooms[i] = room;
        if (!room->LoadFromChunk(image, records[i], static_cast<int32_t>(i), settings, error)) return false;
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
    return name ? name : "";
}

void Room_FreeAll() {
    // A creation code is shared by a template and its copies, so it goes once, with the templates.
    std::set<CCode*> codes;
    for (CRoom* room : g_rooms) {
        if (!room) continue;
        if (room->m_creationCode) codes.insert(room->m_creationCode);
        delete room;
    }
    for (CCode* code : codes) delete code;
    for (char* name : g_roomNames) MemoryManager::Free(name);
    g_rooms.clear();
    g_roomNames.clear();
}

void Room_RegisterChunkReaders() {
    Runner_RegisterChunkReader("ROOM", Room_LoadChunk, Room_FreeAll);
    Room_Name = Room_NameOf;
}
