/*
 * Loads the data file into one image that the whole pass shares through Runner_GameData, then
 * walks its chunks twice. The first walk takes the header, the code and string counts and the
 * variable links; the second hands each non-empty chunk to its reader through Dispatch. Both walks
 * check the frame and build the chunk list afresh, since the list is not stored. A step that fails
 * answers false, and the later steps rely on what it would have set. The debug side file is kept
 * apart in g_Debug, whose image the look-ups at the end read in place.
 */
#include "runner/game_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/audio_sound.h"
#include "core/chunk_registry.h"
#include "core/code_object.h"
#include "core/console.h"
#include "core/ini_file.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/path_text.h"
#include "core/runner_options.h"
#include "core/save_area.h"
#include "core/script.h"
#include "core/variable_names.h"
#include "draw/background.h"
#include "draw/particle.h"
#include "draw/sprite.h"
#include "ext/extension_calls.h"
#include "ext/native_lib.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/texture_table.h"
#include "input/io_state.h"
#include "physics/physics_assert.h"
#include "platform/linux_window.h"
#include "room/room_list.h"
#include "run/object_chunk.h"
#include "run/room_flow.h"
#include "runner/code_linking.h"
#include "runner/header_options.h"
#include "runner/hooks.h"
#include "runner/options_ini.h"
#include "runner/script_chunk.h"
#include "runner/startup.h"
#include "seq/sequence_manager.h"
#include "seq/timeline.h"
#include "vm/breakpoints.h"

namespace {

// Compares exactly four bytes, so the tag in the chunk record needs no terminating zero.
bool TagIs(const GameDataChunk& chunk, const char* tag) {
    return std::memcmp(chunk.tag, tag, 4) == 0;
}

// The ".hbdebug" side file.
struct DebugFile {
    // Owned here and released by FreeDebugFile. Every offset below counts from the start of this
    // image, not from a chunk, and a null image means that no debug file is loaded.
    uint8_t* image = nullptr;
    size_t size = 0;
    std::string path;
    uint32_t entryCount = 0;
    uint32_t entries = 0;  // offset of the u32 entries
    uint32_t textCount = 0;
    uint32_t texts = 0;  // offset of the u32 text offsets
    uint32_t instanceCount = 0;
    uint32_t instances = 0;
    uint32_t scripts = 0;  // offset of the "SCPT" payload
};
DebugFile g_Debug;

// Resets the whole record as well as freeing the image, so the counts fall to zero and no look-up
// can follow an offset into freed memory. Calling it with nothing loaded is part of normal use:
// ReadDebugFile starts with it.
void FreeDebugFile() {
    MemoryManager::Free(g_Debug.image);
    g_Debug = DebugFile{};
}

std::string ExecutablePath() {
    char exe[4096];
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure gives -1 and therefore an empty path.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, n) : std::string();
}

// Folders and devices answer false; a symbolic link answers for the file it points to, because
// stat follows links.
bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A native library named by the data: only from the read-only bundle's options.ini, and only a
// bare file name, which the loader looks for in the bundle and beside the executable, so a file
// the game can write never chooses code to run.
void RunPreGraphicsLibraries(const IniFile& ini) {
    // In file order: the list holds the newest section first.
    std::vector<const IniSection*> sections;
    // Inserting each section at the front turns the newest-first list round: a list of C, B, A
    // becomes A, B, C, and the libraries are called in the order the file names them.
    for (const IniSection* s = ini.Sections(); s; s = s->next) sections.insert(sections.begin(), s);
    const auto key_of = [](const IniSection* s, const char* name) -> const IniKey* {
        for (const IniKey* k = s->keys; k; k = k->next)
            if (k->name == name) return k;
        return nullptr;
    };
    for (const IniSection* section : sections) {
        const IniKey* file = key_of(section, "PreGraphicsInitFile");
        if (!file) continue;
        const std::string& name = file->value;
        const bool bare =
            !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
        // A refused name skips its own section; the sections after it are still handled.
        if (!ini.FromBundle() || !bare) {
            ReleaseConsole().Output(
                "PreGraphicsInitFile %s ignored: %s\n", name.c_str(),
                ini.FromBundle() ? "not a bare file name" : "options.ini is not from the bundle");
            continue;
        }
        // The argument is optional, and a section without one passes an empty string.
        const IniKey* arg = key_of(section, "PreGraphicsInitArg");
        NativeLib_CallSymbol(name.c_str(), "PreGraphicsInitialisation", arg ? arg->value.c_str() : "");
    }
}

void ReadOptionsIni(const std::string& game_path) {
    // A backslash counts as the separator when the path has no slash at all. "/opt/demo/game.unx"
    // leads to "/opt/demo/options.ini"; a path with no separator names no folder, so the function
    // returns before optionsPath is set.
    size_t slash = game_path.rfind('/');
    if (slash == std::string::npos) slash = game_path.rfind('\\');
    if (slash == std::string::npos) return;
    const std::string path = game_path.substr(0, slash + 1) + "options.ini";
    Runner_GameData().optionsPath = path;
    ReleaseConsole().Output("Checking if INIFile exists at %s\n", path.c_str());
    if (!FileExists(path)) return;
    ReleaseConsole().Output("INIFile %s Exists, loading....\n", path.c_str());
    // The state owns the parsed file and keeps it after this function returns. The settings are
    // read before the libraries are called, so a library starts with the input and runner options
    // already in place.
    Runner_GameData().options.reset(new IniFile(path.c_str()));
    const IniFile& ini = *Runner_GameData().options;
    IO_ReadIniOptions(ini);
    RunnerOptions_ReadIni(ini);
    RunPreGraphicsLibraries(ini);
}

void ReadDebugFile(const std::string& game_path) {
    FreeDebugFile();
    const size_t slash = game_path.find_last_of("/\\");
    size_t dot = game_path.rfind('.');
    // A dot inside a folder name is not an extension. For "/opt/v1.2/game" the last dot lies
    // before the last slash, so the suffix goes on the end: "/opt/v1.2/game.hbdebug". For
    // "/opt/v1.2/game.unx" it replaces ".unx".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = game_path.size();
    const std::string path = game_path.substr(0, dot) + ".hbdebug";
    if (!LoadSave_BundleFileExists(path.c_str())) return;
    size_t size = 0;
    uint8_t* image = reinterpret_cast<uint8_t*>(LoadSave_ReadBundleFile(path.c_str(), &size));
    if (!image) return;
    // A file of the wrong length is dropped without a message, and the game starts without debug
    // information. The size test comes first because the length word occupies bytes 4 to 7.
    if (size < 8 || static_cast<uint64_t>(LE_ReadU32(image + 4)) + 8 != size) {
        MemoryManager::Free(image);
        return;
    }
    // The image is handed to g_Debug before the walk, so each error exit below can release it
    // through FreeDebugFile.
    g_Debug.image = image;
    g_Debug.size = size;
    g_Debug.path = path;
    GameDataImage file(image, size);
    std::vector<GameDataChunk> chunks;
    std::string error;
    if (!file.Chunks(&chunks, &error)) {
        ReleaseConsole().Output("%s: %s (debug information ignored)\n", path.c_str(), error.c_str());
        FreeDebugFile();
        return;
    }
    for (const GameDataChunk& chunk : chunks) {
        ReleaseConsole().Output("Process Chunk: %.4s   %d\n", chunk.tag, static_cast<int>(chunk.length));
        ChunkReader r(file, chunk);
        if (TagIs(chunk, "DBGI")) {
            const uint32_t n = r.Count(4, "entry count");
            // Reader positions count from the chunk's payload, and adding chunk.offset makes them
            // file offsets. With the payload at 16 and three entries, the entries start at 20, the
            // text count is at 32 and the text offsets start at 36.
            const uint32_t entries = chunk.offset + r.Position();
            r.Skip(4 * n);
            const uint32_t m = r.Count(4, "text count");
            // The four fields are set together once both counts have been read, so a chunk cut
            // short never leaves a count without its table.
            if (r.Ok()) {
                g_Debug.entryCount = n;
                g_Debug.entries = entries;
                g_Debug.textCount = m;
                g_Debug.texts = chunk.offset + r.Position();
            }
        } else if (TagIs(chunk, "INST")) {
            const uint32_t n = r.U32();
            g_Debug.instances = chunk.offset + r.Position();
            // A count the chunk cannot hold names nothing: every look-up answers none.
            g_Debug.instanceCount = r.Ok() && uint64_t{n} * 4 <= r.Remaining() ? n : 0;
        } else if (TagIs(chunk, "SCPT")) {
            g_Debug.scripts = chunk.offset;
        }
        // One bad chunk discards the whole side file, including what earlier chunks supplied. The
        // game itself still loads.
        if (!r.Ok()) {
            ReleaseConsole().Output("%s: %s (debug information ignored)\n", path.c_str(), r.Error().c_str());
            FreeDebugFile();
            return;
        }
    }
}

// A file whose frame does not hold together never starts: the walk would read nothing or run
// past the image.
bool CheckFrame(const uint8_t* image, size_t size, std::vector<GameDataChunk>* chunks) {
    const std::string& name = Runner_GameData().path;
    char text[512];
    // A file too short to hold the eight-byte frame reports a length word of 0, which avoids
    // reading past its end just for the message.
    const uint32_t length = size >= 8 ? LE_ReadU32(image + 4) : 0;
    if (size < 8 || std::memcmp(image, "FORM", 4) != 0) {
        std::snprintf(text, sizeof text,
                      "%s is not a game-data file: no \"FORM\" (length word %u, file size %zu)", name.c_str(),
                      length, size);
        ShowMessage(text);
        return false;
    }
    // The length word leaves out the tag and itself, hence the 8: a 1000-byte file must say 992.
    // The sum is done in 64 bits because in 32 bits a word of 0xFFFFFFFF would wrap round to 7.
    if (static_cast<uint64_t>(length) + 8 != size) {
        std::snprintf(text, sizeof text, "%s is damaged: its length word %u does not match its file size %zu",
                      name.c_str(), length, size);
        ShowMessage(text);
        return false;
    }
    std::string error;
    // The chunk list is filled here for the caller, who may walk it once this function has
    // answered true.
    if (!GameDataImage(image, size).Chunks(chunks, &error)) {
        std::snprintf(text, sizeof text, "%s is damaged: %s", name.c_str(), error.c_str());
        ShowMessage(text);
        return false;
    }
    return true;
}

// Every pass looks in the same places, in this order: the bundle, beside the program (the working
// directory, which main makes the program's folder), then the save area. The save prefix is left
// to the last because a later pass still holds the one the game before it built. Nothing found:
// the name itself, which names the file in the messages.
std::string FindGameFile(const std::string& name, bool* from_bundle) {
    char mapped[LoadSave_PathBufferSize];
    *from_bundle = false;
    // Both calls must succeed: the name has to exist in the bundle and its mapped path has to be
    // built in the buffer. Otherwise the search goes on and from_bundle stays false.
    if (LoadSave_BundleFileExists(name.c_str()) && LoadSave_GetBundleFilePath(mapped, name.c_str()) == 0) {
        *from_bundle = true;
        return mapped;
    }
    ReleaseConsole().Output("not in bundle\n");
    // A relative name is looked up from the working directory and comes back unchanged, without a
    // folder in front.
    if (FileExists(name)) return name;
    if (LoadSave_GetSaveFilePath(mapped, name.c_str()) == 0 && FileExists(mapped)) return mapped;
    return name;
}

// Puts the game file's path before the error and answers false, so a caller can report and leave
// in one statement.
bool Stop(const std::string& error) {
    ShowMessage((Runner_GameData().path + ": " + error).c_str());
    return false;
}

// Labels the memory context for as long as the object lives. The destructor pops the label on
// every way out of the scope, early returns included, which keeps pushes and pops paired.
struct MemoryContext {
    explicit MemoryContext(const char* label) { MemoryManager_PushContext(label); }
    ~MemoryContext() { MemoryManager_PopContext(); }
};

// "GLOB" and "GMEN": u32 count, then the u32 entries.
bool ReadTexturePages(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    std::vector<uint32_t> entries;
    if (!ReadU32List(image, chunk, &entries, error)) return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Each entry needs 22 bytes inside the file. In a 1000-byte file an offset of 978 is the
        // last that passes, since 978 + 22 is 1000. The error position skips the count word, so
        // entry 2 is reported at payload offset 12.
        if (static_cast<uint64_t>(entries[i]) + 22 > image.Size()) {
            *error = ChunkErrorAt(chunk, chunk.offset + 4 + 4 * i, "texture-page entry outside the file");
            return false;
        }
    }
    // The list replaces the old one after all its entries have passed; a refused chunk leaves the
    // state as it was.
    Runner_GameData().texturePageEntries = std::move(entries);
    Runner_GameData().haveTexturePages = true;
    return true;
}

// Picks the reader for one chunk. Tags with their own branch are tested first, then the registry's
// ignored tags, then its dispatched ones. A false answer ends the load with the text in error, so
// a tag that nobody knows is logged and answered with true.
bool Dispatch(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    GameDataState& state = Runner_GameData();
    if (TagIs(chunk, "GEN8")) return Header_Read(image, chunk, error);
    if (TagIs(chunk, "GEN7") || TagIs(chunk, "GENL")) {
        // The older header tags set the format again here, as Header_Read itself does not touch
        // it. A "GEN8" chunk relies on the value from Header_PrePass.
        g_GameHeader.headerFormat = 700;
        return Header_Read(image, chunk, error);
    }
    if (TagIs(chunk, "OPTN")) {
        // Options_Read answers false with no text when it does not know the chunk's layout. That
        // counts as success and leaves the default options standing, so the text has to be empty
        // before the call for the two cases to be told apart.
        error->clear();
        return Options_Read(image, chunk, error) || error->empty();
    }
    if (TagIs(chunk, "CODE")) return CODE_Prepare(state.image, state.size, chunk, error);
    if (TagIs(chunk, "FUNC")) return FUNC_Link(state.image, state.size, chunk, error);
    if (TagIs(chunk, "GLOB")) {
        if (!ReadU32List(image, chunk, &state.globalInitScripts, error)) return false;
        std::vector<int32_t> codes(state.globalInitScripts.begin(), state.globalInitScripts.end());
        Script_SetGlobalInitialisers(codes.data(), static_cast<int32_t>(codes.size()));
        return true;
    }
    if (TagIs(chunk, "GMEN")) return ReadU32List(image, chunk, &state.gameEndScripts, error);
    if (TagIs(chunk, "TPAG")) return ReadTexturePages(image, chunk, error);
    if (TagIs(chunk, "TXTR")) return Texture_LoadChunk(image, chunk, error);
    if (TagIs(chunk, "NINE")) {
        ReleaseConsole().Output("Nine-slice resource type not handled yet\n");
        return true;
    }
    if (TagIs(chunk, "SCPT")) return Script_Load(image, chunk, error);
    if (ChunkRegistry_IsIgnored(chunk.tag)) return true;
    if (ChunkRegistry_IsDispatched(chunk.tag)) {
        // The flag has the value it holds at this point of the walk: the one from "OPTN" if that
        // chunk came earlier in the file, otherwise the default.
        if (TagIs(chunk, "AGRP") && !g_GameOptions.flags[kOptionFlagAudioGroups]) return true;
        const ChunkReaderFunction reader = ChunkRegistry_Reader(chunk.tag);
        if (!reader) return true;
        if (!reader(image, chunk, error)) return false;
        // The shape sprites are loaded after the "EMBI" reader has succeeded, not merely when the
        // chunk is met.
        if (TagIs(chunk, "EMBI")) Particle_LoadShapeSprites();
        return true;
    }
    // Logs the tag both as text and as a little-endian number: "ABCD" is shown as 1145258561.
    ReleaseConsole().Output("unknown Chunk %.4s:%d\n", chunk.tag, LE_ReadI32(chunk.tag));
    return true;
}

}  // namespace

// Settles where the data comes from, reads the side files, then gets the image and checks its
// frame. Data embedded in the program takes precedence over a named file. The chunk contents are
// not interpreted yet.
bool RunnerLoadGame() {
    GameDataState& state = Runner_GameData();
    ReleaseConsole().Output("RunnerLoadGame: %s\n", RunnerOptions.gameFile.c_str());

    // Without a compiled game (tests of the data alone) there is no record to bind.
    delete state.codeInfo;
    state.codeInfo = nullptr;
    // The record is released into the state only when there is a compiled game; otherwise it is
    // destroyed on return and codeInfo stays null.
    auto info = std::make_unique<GameCodeInfo>();
    // A program without a compiled function table runs the game data's bytecode.
    const bool compiled = GameCode_GetInfo(info.get());
    g_CompiledMode = compiled && info->scripts != nullptr;
    if (compiled) {
        state.codeInfo = info.release();
        // Code objects bind to their compiled entries when the chunk readers create them.
        GameCode_SetScriptTable(state.codeInfo->scripts, state.codeInfo->scriptCount);
        // A negative script count becomes 0 before the unsigned cast. Runner_HeaderPrePass later
        // replaces this number with the count in the "CODE" chunk, if there is one with a payload.
        state.codeCount = static_cast<uint32_t>(std::max(0, state.codeInfo->scriptCount));
    }

    const bool embedded = state.codeInfo && state.codeInfo->embeddedData != nullptr;
    std::string path;
    state.fromBundle = false;
    if (embedded) {
        // With embedded data the program stands in for the game file, so options.ini and the debug
        // file are looked for beside the executable.
        path = ExecutablePath();
    } else {
        const std::string& name = RunnerOptions.gameFile;
        if (name.empty()) return false;
        path = FindGameFile(name, &state.fromBundle);
    }
    ReleaseConsole().Output("RunnerLoadGame() - %s\n", path.c_str());
    // The found path replaces the requested name, and the failure message further down prints it.
    RunnerOptions.gameFile = path;
    state.path = path;
    ReleaseConsole().Output("HBW Game launching. Game file: %s\n", path.c_str());

    ReadOptionsIni(path);
    ReadDebugFile(path);

    ReleaseConsole().Output("Reading File %s\n", path.c_str());
    // An embedded image belongs to the program and must not be freed, which is what ownsImage
    // records. Pointer and size are cleared next, so a failed read cannot leave the previous image
    // in the state.
    if (state.ownsImage) MemoryManager::Free(state.image);
    state.image = nullptr;
    state.size = 0;
    state.ownsImage = false;
    if (embedded) {
        state.image = state.codeInfo->embeddedData;
        state.size = state.codeInfo->embeddedSize;
    } else {
        MemoryContext context("WAD file");
        size_t size = 0;
        state.image =
            reinterpret_cast<uint8_t*>(path.empty() ? nullptr : LoadSave_ReadFile(path.c_str(), &size));
        state.size = state.image ? size : 0;
        state.ownsImage = state.image != nullptr;
        if (state.image)
            ReleaseConsole().Output("Loaded File %s(%d)\n", path.c_str(), static_cast<int>(size));
        else
            DebugConsole().Output("FAILED to load File %s\n", path.c_str());
    }
    if (!state.image) {
        char text[2200];
        std::snprintf(text, sizeof text, "Unable to find game!!: %s", RunnerOptions.gameFile.c_str());
        ShowMessage(text);
        return false;
    }
    // This test is for the log alone. CheckFrame decides whether loading goes on, and it accepts
    // "FORM" and no other tag.
    if (state.size >= 4 &&
        (std::memcmp(state.image, "FORM", 4) == 0 || std::memcmp(state.image, "MROF", 4) == 0))
        ReleaseConsole().Output("IFF wad found\n");
    std::vector<GameDataChunk> chunks;
    if (!CheckFrame(state.image, state.size, &chunks)) return false;
    // Set by the first load that gets this far and then kept: Runner_FreeGameData carries it over
    // into the following passes.
    if (state.firstPath.empty()) state.firstPath = path;
    return true;
}

// Stores the given image in the state and reads what must be known before the window exists, such
// as its size and flags. The other chunks are left for LoadGameData.
bool Runner_HeaderPrePass(uint8_t* image, size_t size) {
    GameDataState& state = Runner_GameData();
    state.image = image;
    state.size = size;
    std::vector<GameDataChunk> chunks;
    if (!CheckFrame(image, size, &chunks)) return false;
    const GameDataImage file(image, size);
    std::string error;
    for (const GameDataChunk& chunk : chunks) {
        if (chunk.length == 0) continue;
        if (TagIs(chunk, "GEN7") || TagIs(chunk, "GEN8") || TagIs(chunk, "GENL")) {
            if (!Header_PrePass(file, chunk, &error)) return Stop(error);
        } else if (TagIs(chunk, "CODE")) {
            ReleaseConsole().Output("Code_Load()\n");
            ChunkReader r(file, chunk);
            const uint32_t count = r.Count(4, "code count");
            if (!r.Ok()) return Stop(r.Error());
            state.haveCode = true;
            state.codeCount = count;
        } else if (TagIs(chunk, "STRG")) {
            ReleaseConsole().Output("ID_STRG\n");
            ChunkReader r(file, chunk);
            const uint32_t count = r.Count(4, "string count");
            if (!r.Ok()) return Stop(r.Error());
            state.stringCount = count;
            // Skips the count word: with the payload at 1000, the string entries start at 1004.
            state.stringEntries = chunk.offset + 4;
        } else if (TagIs(chunk, "VARI")) {
            ReleaseConsole().Output("VARI_Load()\n");
            // The text is shared by the whole loop, so it is emptied first. A link that fails
            // without giving a reason does not stop start-up.
            error.clear();
            if (!VARI_Link(image, size, chunk, &error) && !error.empty()) return Stop(error);
        }
    }
    return true;
}

// Brings the subsystems back to their starting state, then fills them from the chunks in file
// order. The resets and defaults must come first: run after the walk, Options_SetDefaults would
// overwrite what "OPTN" had just set.
bool LoadGameData() {
    GameDataState& state = Runner_GameData();
    ReleaseConsole().Output("LoadGameData()\n");
    ReleaseConsole().Output("initialise everything!\n");
    ChunkRegistry_RunResets();
    Script_Init();
    Options_SetDefaults();
    Physics_SetAssertHandler();
    // Layer mode: the cameras of the last pass go and the default camera takes the first id.
    if (GameDataV2) Room_ResetCameras();

    Runner_CreateGlobals(state.codeInfo);
    // The globals have been created by now even when there is no image to read.
    if (!state.image) return false;

    std::vector<GameDataChunk> chunks;
    if (!CheckFrame(state.image, state.size, &chunks)) return false;
    const GameDataImage file(state.image, state.size);
    std::string error;
    for (const GameDataChunk& chunk : chunks) {
        ReleaseConsole().Output("Process Chunk: %.4s   %d  (%4.2fMB)\n", chunk.tag,
                                static_cast<int>(chunk.length), chunk.length / 1048576.0);
        // Empty chunks are logged but never reach a reader, which would otherwise have to cope
        // with a missing first word.
        if (chunk.length == 0) continue;
        // Memory taken while this chunk is read is counted under its tag; the label goes at the
        // end of each turn of the loop.
        MemoryContext context(chunk.tag);
        error.clear();
        if (!Dispatch(file, chunk, &error)) return Stop(error);
    }
    Runner_BindCompiledNames(state.codeInfo);
    return true;
}

// Textures are prepared after the graphics device has started, and not at all if it fails to.
bool Runner_InitGraphics(void* window) {
    ReleaseConsole().Output("GR_D3D_Init()\n");
    // Width and height are limited separately, so the proportions can change: a header asking for
    // 800 by 2000 on a 1366 by 768 display gives 800 by 768.
    const int32_t width = std::min(g_WindowWidthFromHeader, static_cast<int32_t>(Display_GetWidth()));
    const int32_t height = std::min(g_WindowHeightFromHeader, static_cast<int32_t>(Display_GetHeight()));
    if (!GR_D3D_Init(window, width, height, g_WindowFlags)) return false;
    ReleaseConsole().Output("Background_InitTextures()\n");
    Background_PrepareTextures();
    ReleaseConsole().Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    return true;
}

// Prepares each subsystem in a fixed order and stops at the first that fails. What the earlier
// steps set up is not undone here.
bool Runner_PrepareChain() {
    tagIConsole& log = ReleaseConsole();
    auto failed = [](const char* message) {
        ShowMessage(message);
        return false;
    };
    // Bad bytecode stops the start-up before anything can run it, a debugger's breakpoints included.
    std::string code_error;
    if (!Runner_PreDecodeCode(&code_error)) {
        // This flag makes main return 1 when the passes end.
        GameLoadFailed = true;
        return Stop(code_error);
    }
    Audio_Init();
    Run_ResetGlobals();
    log.Output("Extension_Prepare() \n");
    if (!Extension_Prepare()) return failed("Failed to prepare extension packages.");
    log.Output("Script_Prepare() \n");
    if (!Script_Prepare()) return failed("Failed to compile the scripts.");
    log.Output("TimeLine_Prepare() \n");
    if (!TimeLine_Prepare()) return failed("Failed to compile the actions in the time lines.");
    log.Output("Object_Prepare() \n");
    if (!Object_PrepareAll()) return failed("Failed to compile the actions in the objects.");
    log.Output("Room_Prepare() \n");
    Room_Prepare();  // always succeeds
    if (!Sequence_Prepare()) return failed("Failed to prepare Sequences");
    Audio_PrepareAll();
    log.Output("InitGraphics() \n");
    // The state is pushed after the last step that can fail, so a failed chain leaves no extra
    // entry on the stack.
    GPUState::Push();
    log.Output("Finished PrepareGame() \n");
    return true;
}

void Runner_FreeGameData() {
    GameDataState& state = Runner_GameData();
    // The path and timeline lists go with their readers' resets (scripts may have added to them).
    for (const char* tag : {"PATH", "TMLN"}) ChunkRegistry_RunReset(tag);
    // The patched words go with the image: nothing may write into it afterwards.
    Breakpoints_Forget();
    // Embedded data is left alone, as the program still needs it for another pass.
    if (state.ownsImage) MemoryManager::Free(state.image);
    delete state.codeInfo;
    // The assignment below wipes the whole record, so the first path is moved out and put back.
    // Wiping also clears the image and codeInfo pointers, which no longer point to live memory.
    std::string first = std::move(state.firstPath);
    state = GameDataState{};
    state.firstPath = std::move(first);
    FreeDebugFile();
    Variable_SetMaxLocals(0);
    // The next pass asks the program again.
    g_CompiledMode = true;
}

// The bytes stay owned by this module: the pointer holds until the game data is freed or another
// debug file is read.
const uint8_t* Debug_GetSideFileBytes(size_t* size) {
    *size = g_Debug.image ? g_Debug.size : 0;
    return g_Debug.image;
}

const char* Debug_GetInstanceCodeName(int32_t n) {
    if (!g_Debug.image || n < 0 || static_cast<uint32_t>(n) >= g_Debug.instanceCount) return nullptr;
    // With the table at 5000, n = 3 reads the word at 5012, which is itself a file offset. An
    // offset of 0 means no name.
    const uint32_t offset = LE_ReadU32(g_Debug.image + g_Debug.instances + 4 * static_cast<uint64_t>(n));
    if (offset == 0 || offset >= g_Debug.size) return nullptr;
    // The text is returned in place, not copied, so a terminating zero must exist before the image
    // ends; otherwise a caller's string functions would run past it.
    if (!std::memchr(g_Debug.image + offset, 0, g_Debug.size - offset)) return nullptr;
    return reinterpret_cast<const char*>(g_Debug.image + offset);
}

// Goes through two tables: the index picks an entry, and the entry holds the number of a text
// offset. With entries at 20 and texts at 36, index 2 reads the word at 28; if that is 1, the
// text's offset is at 40.
const char* Debug_GetSourceText(int32_t index) {
    if (!g_Debug.image || index < 0 || static_cast<uint32_t>(index) >= g_Debug.entryCount) return nullptr;
    const uint32_t entry = LE_ReadU32(g_Debug.image + g_Debug.entries + 4 * static_cast<uint64_t>(index));
    // The entry comes from the file, so it needs its own range check besides the one on index.
    if (entry >= g_Debug.textCount) return nullptr;
    const uint32_t offset = LE_ReadU32(g_Debug.image + g_Debug.texts + 4 * static_cast<uint64_t>(entry));
    if (offset == 0 || offset >= g_Debug.size) return nullptr;
    if (!std::memchr(g_Debug.image + offset, 0, g_Debug.size - offset)) return nullptr;
    return reinterpret_cast<const char*>(g_Debug.image + offset);
}
