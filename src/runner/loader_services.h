// Services of other subsystems that the game-data loader calls: resource resets, the prepare
// steps, textures and graphics start-up, the room order and the compiled game's code record.
// Each owner installs its entry at start-up (InitGame's install list in runner/startup.cpp). An
// entry still null waits for an owner not built yet, named beside it; the loader then does what
// the step would do with nothing loaded (preparations succeed, no texture is made).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/game_data_reader.h"

class IniFile;
struct GameCodeInfo;

struct LoaderServices {
    // The compiled game fills the record; it installs this before main runs. Waits for the
    // game's compiled scripts (subsystem 15) in vespertune; the fixture game installs its own.
    void (*GameCode_GetInfo)(GameCodeInfo* info) = nullptr;
    // Input: reads "CLICK_ON_TAP" of "IPAD_OPTIONS" from options.ini.
    void (*Input_ReadIni)(const IniFile& ini) = nullptr;
    // Loads a native library and calls one function with the argument text. Waits for native
    // extensions (subsystem 12).
    void (*NativeLib_CallSymbol)(const char* library, const char* symbol, const char* argument) = nullptr;

    // Rooms: the header's words 3 and 4 and the room order that follows the header.
    void (*Room_SetLastInstanceID)(int32_t id) = nullptr;
    void (*Room_SetLastTileID)(int32_t id) = nullptr;
    bool (*Room_LoadOrder)(const GameDataImage& image, const GameDataChunk& header,
                           std::string* error) = nullptr;
    // Rooms, version-2 data: a fresh camera manager and the default camera before the chunk walk.
    void (*CameraManager_Reset)() = nullptr;

    // Textures: one texture from image data inside the game data (its id, negative on failure);
    // the extra value of version-2 records; the texture groups after the texture chunk.
    int32_t (*Texture_CreateFromFileData)(const uint8_t* data, size_t size_bound, bool scale) = nullptr;
    void (*Texture_SetExtra)(int32_t id, uint32_t extra) = nullptr;
    void (*TextureGroups_Update)() = nullptr;

    // Graphics start-up and the initial render state (rendering back end, sprites and drawing).
    bool (*GR_D3D_Init)(void* window, int32_t width, int32_t height, uint32_t flags) = nullptr;
    int32_t (*Display_GetWidth)() = nullptr;
    int32_t (*Display_GetHeight)() = nullptr;
    void (*Background_InitTextures)() = nullptr;
    void (*Sprite_InitTextures)() = nullptr;
    void (*GPUState_Push)() = nullptr;

    // The prepare chain.
    void (*Audio_Init)() = nullptr;  // waits for audio (subsystem 8)
    void (*Run_ResetGlobals)() = nullptr;
    bool (*Extension_Prepare)() = nullptr;  // waits for native extensions (subsystem 12)
    bool (*TimeLine_Prepare)() = nullptr;   // waits for timelines (subsystem 14)
    bool (*Object_Prepare)() = nullptr;
    bool (*Room_Prepare)() = nullptr;
    bool (*Sequence_Prepare)() = nullptr;  // waits for sequences (subsystem 14)
    void (*Audio_Prepare)() = nullptr;     // waits for audio (subsystem 8)
};
LoaderServices& Loader_Services();
