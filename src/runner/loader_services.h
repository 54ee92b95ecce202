// Services of other subsystems that the game-data loader calls: resource resets, the prepare
// steps, textures and graphics start-up, the room order and the compiled game's code record.
// Each owner installs its function here when its module starts. Interim: a null entry is a module
// that has not landed yet, and the loader then does what the step would do with nothing loaded
// (resets and preparations succeed, no texture is made, graphics start-up succeeds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/game_data_reader.h"

class IniFile;
struct GameCodeInfo;

struct LoaderServices {
    // The compiled game fills the record (the game's compiled-code issue installs it).
    void (*GameCode_GetInfo)(GameCodeInfo* info) = nullptr;
    // The input module reads "CLICK_ON_TAP" of "IPAD_OPTIONS" from options.ini.
    void (*Input_ReadIni)(const IniFile& ini) = nullptr;
    // Loads a native library and calls one function with the argument text.
    void (*NativeLib_CallSymbol)(const char* library, const char* symbol, const char* argument) = nullptr;

    // Rooms: the header's words 3 and 4 and the room order that follows the header.
    void (*Room_SetLastInstanceID)(int32_t id) = nullptr;
    void (*Room_SetLastTileID)(int32_t id) = nullptr;
    bool (*Room_LoadOrder)(const GameDataImage& image, const GameDataChunk& header,
                           std::string* error) = nullptr;
    // Version-2 data: the camera manager and the default camera before the chunk walk.
    void (*CameraManager_Reset)() = nullptr;

    // Textures: one texture from image data inside the game data (its id, negative on failure);
    // the extra value of version-2 records; the texture groups after the texture chunk.
    int32_t (*Texture_CreateFromFileData)(const uint8_t* data, size_t size_bound, bool scale) = nullptr;
    void (*Texture_SetExtra)(int32_t id, uint32_t extra) = nullptr;
    void (*TextureGroups_Update)() = nullptr;

    // Graphics start-up and the initial render state.
    bool (*GR_D3D_Init)(void* window, int32_t width, int32_t height, uint32_t flags) = nullptr;
    int32_t (*Display_GetWidth)() = nullptr;
    int32_t (*Display_GetHeight)() = nullptr;
    void (*Background_InitTextures)() = nullptr;
    void (*Sprite_InitTextures)() = nullptr;
    void (*GPUState_Push)() = nullptr;

    // The prepare chain.
    void (*Audio_Init)() = nullptr;
    void (*Run_ResetGlobals)() = nullptr;
    bool (*Extension_Prepare)() = nullptr;
    bool (*TimeLine_Prepare)() = nullptr;
    bool (*Object_Prepare)() = nullptr;
    void (*Room_Prepare)() = nullptr;
    bool (*Sequence_Prepare)() = nullptr;
    void (*Audio_Prepare)() = nullptr;

    // At the end of a pass.
    void (*Path_FreeList)() = nullptr;
    void (*TimeLine_FreeList)() = nullptr;
};
LoaderServices& Loader_Services();
