/*
 * Brings the runtime up inside a fuzzing process and carries raw input bytes into it as strings,
 * buffers, a game file or a game-data image. Call finds a built-in by name and hands over to
 * CallHandler, which frees the arguments and turns a script error into undefined. StartGame runs
 * InitRuntime itself; the other helpers expect it to have run. The shared state is the work
 * folder's name and the process-wide loader state, which UseAsGameData fills and EndGameDataLoad
 * clears, so the two belong around one input.
 */
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cstdio>
#include <cstring>

#include "core/builtin_table.h"
#include "core/chunk_registry.h"
#include "core/game_header.h"
#include "core/gc_collector.h"
#include "core/memory_manager.h"
#include "core/runner_options.h"
#include "core/runtime_error.h"
#include "core/save_area.h"
#include "core/variable_names.h"
#include "data/buffer_table.h"
#include "room/camera_manager.h"
#include "runner/game_data.h"
#include "runner/header_options.h"
#include "runner/startup.h"

namespace fuzz {

namespace {

std::string g_work;

// mkdtemp replaces the six X at the end of the pattern in place, so it needs a writable string,
// and `path` then holds the real name.
std::string MakeFolder(const char* pattern) {
    std::string path = std::string("/tmp/") + pattern;
    if (!mkdtemp(path.data())) std::abort();
    return path;
}

}  // namespace

void InitRuntime() {
    // The folder's name doubles as the mark that start-up has been done: it is empty until the
    // first call sets it.
    if (!g_work.empty()) return;
    // Set ahead of InitGame, so whatever start-up derives from HOME lands in the fresh folder.
    setenv("HOME", MakeFolder("tessel-fuzz-home-XXXXXX").c_str(), 1);
    g_work = MakeFolder("tessel-fuzz-work-XXXXXX");
    if (chdir(g_work.c_str()) != 0) std::abort();
    mkdir("assets", 0755);
    Game_SetDisplayName("fuzz");
    MemoryManager_Init();
    InitGame();
    InitTSKFunctions();
}

RValue Call(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    BuiltinFunction* entry = nullptr;
    BuiltinHandler handler = nullptr;
    int32_t count = 0;
    if (!Builtin_FindId(name, &id) || !Builtin_GetById(id, &entry, &handler, &count) || !handler) {
        std::fprintf(stderr, "fuzz: no built-in %s\n", name);
        std::abort();
    }
    // Missing arguments are padded with undefined, as Builtin_Call does.
    const int argc = static_cast<int>(args.size());
    // argc was taken before the padding: a handler declared with 3 arguments and called with 1
    // finds two undefined fillers but still sees argc 1.
    if (count > argc) args.resize(static_cast<size_t>(count), RValue_Undefined());
    return CallHandler(handler, std::move(args), argc);
}

RValue CallHandler(BuiltinHandler handler, std::vector<RValue> args, int argc) {
    RValue result = RValue_Undefined();
    if (argc < 0) argc = static_cast<int>(args.size());
    // Never an empty array: a handler may look at its first argument.
    if (args.empty()) args.push_back(RValue_Undefined());
    try {
        handler(result, nullptr, nullptr, argc, args.data());
    } catch (const HbTSKException&) {
        RValue_Free(&result);
        result = RValue_Undefined();
    }
    // Reached after a normal return and after a script error alike, so a caller hands its string
    // arguments over and must not free them again.
    for (RValue& arg : args) RValue_Free(&arg);
    return result;
}

RValue Text(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    RValue value = RValue_Undefined();
    RValue_AssignString(&value, text.c_str());
    return value;
}

int32_t BufferWith(const uint8_t* data, size_t size) {
    const int32_t id = Buffer_Create(static_cast<int32_t>(size > 0 ? size : 1), kBufferKindGrow, 1);
    if (size > 0) std::memcpy(Buffer_Get(id)->data, data, size);
    return id;
}

bool StartGame(const std::vector<uint8_t>& game) {
    InitRuntime();
    FILE* file = std::fopen("assets/game.unx", "wb");
    if (!file) return false;
    const bool written = std::fwrite(game.data(), 1, game.size(), file) == game.size();
    // The file is closed even after a short write, and the close counts too, since buffered bytes
    // may reach the disk only then.
    if (std::fclose(file) != 0 || !written) return false;
    RunnerOptions.gameFile = "game.unx";
    try {
        return RunnerLoadGame() && Runner_HeaderPrePass(Runner_GameData().image, Runner_GameData().size) &&
               PrepareGame();
    } catch (const HbTSKException&) {
        return false;
    }
}

uint8_t* UseAsGameData(const uint8_t* data, size_t size) {
    auto* image = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
    if (size) std::memcpy(image, data, size);
    GameDataState& state = Runner_GameData();
    state.image = image;
    state.size = size;
    state.ownsImage = true;
    return image;
}

void EndGameDataLoad() {
    ChunkRegistry_RunResets();
    Runner_FreeGameData();
    CCameraManager::Reset();
    RunnerOptions = RunnerOptionsState{};
    g_GameHeader = GameHeader{};
    BytecodeVersion = 0;
    NewChunkLayout = false;
    Options_SetDefaults();
}

CollectNowAndThen::~CollectNowAndThen() {
    static uint32_t inputs = 0;
    if (++inputs % 256 == 0) GC_CollectAll();
}

const std::string& WorkFolder() {
    return g_work;
}

}  // namespace fuzz
