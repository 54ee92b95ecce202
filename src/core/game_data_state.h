// The game data of the pass: the file's image, which stays in memory for the whole pass, and what
// the runner's walk found in it (code, scripts, texture pages). The runner fills it; the readers of
// other subsystems look things up in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/vm_buffer.h"

class IniFile;
struct GameCodeInfo;

// Deletes the options ini where its type is complete.
struct OptionsIniDeleter {
    void operator()(IniFile* ini) const;
};

// One record of the code chunk as the loader checked it: the code bytes lie inside the image and end
// on an instruction boundary, the entry offset starts an instruction of them.
struct CodeChunkRecord {
    const char* name = nullptr;
    uint8_t* code = nullptr;  // start of the block of code bytes (shared between records)
    uint32_t length = 0;
    uint32_t entryOffset = 0;
    int32_t locals = 0;
    int32_t argumentWord = 0;
    const char* source = nullptr;  // from the debug side file; null when it has none
};

// The loaded game data: the image stays in memory for the whole pass.
struct GameDataState {
    uint8_t* image = nullptr;
    size_t size = 0;
    bool ownsImage = false;
    bool fromBundle = false;
    std::string path;
    std::string optionsPath;
    // The options.ini read beside the game data; null when there was none.
    std::unique_ptr<IniFile, OptionsIniDeleter> options;
    bool haveCode = false;
    uint32_t codeCount = 0;
    std::vector<CodeChunkRecord> codeRecords;  // by code index
    // One buffer per distinct block of code (bytes and length), holding its decoded tables for the
    // pass once the loader has verified it.
    std::vector<std::unique_ptr<VMBuffer>> decodedBlocks;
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
