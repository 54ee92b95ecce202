// The game-data file: finding and reading it whole with its side files (options.ini and the
// ".hbdebug" debug file), the header pre-pass before the window exists, the chunk walk that hands
// each chunk to the reader its subsystem registered, the prepare chain and the graphics step.
//
// Start-up calls, in order: RunnerLoadGame, Runner_HeaderPrePass, (window), Runner_InitGraphics,
// LoadGameData, Runner_PrepareChain; Runner_FreeGameData at the end of a pass. A false answer
// stops start-up with exit code 1; the message (if any) has been shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/game_data_reader.h"

struct GameCodeInfo;

// A subsystem's chunk reader. False with `error` set ("<TAG>: <what> at offset 0x…") stops the load.
using ChunkReaderFunction = bool (*)(const GameDataImage& image, const GameDataChunk& chunk,
                                     std::string* error);

// How a subsystem plugs into the walk: at its start-up it registers the reader of its tag (one of
// the tags the dispatcher knows: "TGIN", "EMBI", "SHDR", "FEDS", "SPRT", "BGND", "FONT", "ROOM",
// "OBJT", "PATH", "TMLN", "SEQN", "ACRV", "SOND", "AUDO", "AGRP", "EXTN", "TAGS", "LANG"; "SCPT"
// is registered by the runner). `reset`, when given, runs before every walk to free what an earlier
// pass loaded. Registering a tag again replaces its reader. A known tag without a reader is
// skipped after its "Process Chunk" line. False for a tag the dispatcher does not know.
bool Runner_RegisterChunkReader(const char* tag, ChunkReaderFunction reader, void (*reset)() = nullptr);
// Embedded images: after "EMBI" the particle shapes are rebuilt with this. Waits for particle
// systems (subsystem 5).
extern void (*ParticleShapes_RebuildTextures)();

// The loaded game data: the image stays in memory for the whole pass.
struct GameDataState {
    uint8_t* image = nullptr;
    size_t size = 0;
    bool ownsImage = false;
    bool fromBundle = false;
    std::string path;
    std::string optionsPath;
    bool haveCode = false;
    uint32_t codeCount = 0;
    uint32_t stringCount = 0;
    uint32_t stringEntries = 0;  // file offset of the string chunk's entries
    std::vector<uint32_t> globalInitScripts;
    std::vector<uint32_t> gameEndScripts;
    std::vector<uint32_t> texturePageEntries;  // file offsets of 22-byte entries
    bool haveTexturePages = false;
    std::vector<int32_t> textures;
    GameCodeInfo* codeInfo = nullptr;
    // The first game file of the process, kept across passes.
    std::string firstPath;
};
GameDataState& Runner_GameData();

bool RunnerLoadGame();
bool Runner_HeaderPrePass(uint8_t* image, size_t size);
bool LoadGameData();
bool Runner_PrepareChain();
bool Runner_InitGraphics(void* window = nullptr);
void Runner_FreeGameData();

// The text of debug-information entry `index`; null out of range.
const char* Debug_GetSourceText(int32_t index);

// The texture chunk reader (exposed for its tests).
bool Texture_LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error);
