// STAND-IN bodies for the game-data loader; see loader_seam.h.
#include "runner/loader_seam.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/save_area.h"
#include "gfx/gl_backend_seam.h"
#include "runner/command_line.h"
#include "runner/game_data_reader.h"
#include "runner/linux_window.h"
#include "runner/startup.h"

// Runner_HeaderPrePass replaces these three together, and Runner_InitGraphics passes them to the
// graphics start-up.
int32_t g_HeaderWindowWidth = 800;
int32_t g_HeaderWindowHeight = 480;
uint32_t g_HeaderWindowFlags = 2;

namespace {

// Owned here: RunnerLoadGame fills it and Runner_FreeGameData releases it, so a pointer from
// Runner_GetGameImage is valid only until the next load or free.
uint8_t* g_image = nullptr;
size_t g_imageSize = 0;

}  // namespace

const char* RunnerOptions_GetIniDisplayName() {
    return "";
}

bool GameOptions_ShowCursor() {
    return true;
}

void RunnerLoadGame() {
    const std::string& name = RunnerOptions.gameFile;
    ReleaseConsole().Output("RunnerLoadGame: %s\n", name.c_str());
    if (name.empty()) std::exit(1);
    // A repeated load releases the earlier image before its pointer is overwritten.
    Runner_FreeGameData();
    // The bundle has priority; the save area is read only when the bundle has no file of that
    // name.
    g_image = reinterpret_cast<uint8_t*>(LoadSave_BundleFileExists(name.c_str())
                                             ? LoadSave_ReadBundleFile(name.c_str(), &g_imageSize)
                                             : LoadSave_ReadSaveFile(name.c_str(), &g_imageSize));
    // An empty file is treated like a missing one.
    if (!g_image || g_imageSize == 0) {
        std::string text = "Unable to find game!!: " + name;
        ShowMessage(text.c_str());
        std::exit(1);
    }
    ReleaseConsole().Output("Loaded File %s(%d)\n", name.c_str(), static_cast<int>(g_imageSize));
    GameDataImage file(g_image, g_imageSize);
    if (file.IsForm()) ReleaseConsole().Output("IFF wad found\n");
}

void Runner_HeaderPrePass(const uint8_t* image, size_t size) {
    GameDataImage file(image, size);
    std::vector<GameDataChunk> chunks;
    std::string error;
    if (!file.IsForm()) return;
    if (!file.Chunks(&chunks, &error)) {
        ShowMessage(error.c_str());
        std::exit(1);
    }
    for (const GameDataChunk& chunk : chunks) {
        // Empty chunks are passed over, and the return at the end of the body means that only the
        // first filled header chunk is used.
        if (chunk.length == 0 || std::string(chunk.tag) != "GEN8") continue;
        ReleaseConsole().Output("Get Header Information\n");
        ChunkReader header(file, chunk);
        header.U8();
        uint8_t version = header.U8();
        if (version >= 8) {
            // Three consecutive 4-byte words from offset 60, so they end before offset 72. They
            // are stored only when all three reads succeeded, which keeps a half-read size out of
            // the window settings.
            header.Seek(60);
            int32_t width = header.I32();
            int32_t height = header.I32();
            uint32_t flags = header.U32();
            if (header.Ok()) {
                g_HeaderWindowWidth = width;
                g_HeaderWindowHeight = height;
                // Windowed mode clears bit 0 and keeps the other bits: flags 7 become 6.
                g_HeaderWindowFlags = RunnerOptions.inAWindow ? flags & ~1u : flags;
            }
        }
        if (version >= 10) {
            header.Seek(100);
            const char* display = header.String("display name");
            if (header.Ok() && display) Game_SetDisplayName(display);
        }
        // A failed read ends the process here, before InitTSKFunctions is reached.
        if (!header.Ok()) {
            ShowMessage(header.Error().c_str());
            std::exit(1);
        }
        ReleaseConsole().Output("InitTSKFunctions\n");
        InitTSKFunctions();
        return;
    }
}

const uint8_t* Runner_GetGameImage() {
    return g_image;
}

size_t Runner_GetGameImageSize() {
    return g_imageSize;
}

bool LoadGameData() {
    ReleaseConsole().Output("LoadGameData()\n");
    if (!g_image) return false;
    GameDataImage file(g_image, g_imageSize);
    std::vector<GameDataChunk> chunks;
    std::string error;
    // The walk only logs: a chunk of 3145728 bytes is listed as 3.00MB.
    if (file.IsForm() && file.Chunks(&chunks, &error)) {
        for (const GameDataChunk& chunk : chunks)
            ReleaseConsole().Output("Process Chunk: %s   %d  (%4.2fMB)\n", chunk.tag,
                                    static_cast<int>(chunk.length), chunk.length / 1048576.0);
    }
    return true;
}

bool Runner_PrepareChain() {
    return true;
}

bool Runner_InitGraphics() {
    // Depends on the header pre-pass having run; before that, the initial 800 x 480 and flags 2
    // are passed.
    return GR_D3D_Init(g_HeaderWindowWidth, g_HeaderWindowHeight, g_HeaderWindowFlags);
}

void Runner_FreeGameData() {
    MemoryManager::Free(g_image);
    // With the pointer null, LoadGameData returns false until another image is loaded.
    g_image = nullptr;
    g_imageSize = 0;
}
