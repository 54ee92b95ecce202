/*
 * Carries one pass of the program from its first initialisation to its teardown. InitGame installs
 * the hooks and chunk readers that loading relies on. Runner_Init then loads the file, opens the
 * window, starts graphics and the VM, and ends in PrepareGame, which loads the game's data and
 * starts the run. Runner_Shutdown and EndGame take the pass apart in an order set by what still
 * uses what. Passes are linked by globals: Runner_PrepareRestart turns PendingGameFile into the
 * CommandLine of the next pass and sets RestartRequested.
 */
#include "runner/startup.h"
#include "audio/audio_builtins.h"
#include "audio/audio_engine.h"
#include "audio/audio_sound.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "builtins/file_builtins.h"
#include "builtins/interaction_builtins.h"
#include "builtins/math_builtins.h"
#include "builtins/misc_builtins.h"
#include "builtins/platform_functions.h"
#include "builtins/platform_stubs.h"
#include "builtins/resource_functions.h"
#include "core/builtin_table.h"
#include "core/builtin_variables.h"
#include "core/code_object.h"
#include "core/console.h"
#include "core/crc32.h"
#include "core/game_state.h"
#include "core/gc_collector.h"
#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/runtime_builtins.h"
#include "core/runtime_error.h"
#include "core/script.h"
#include "core/thread.h"
#include "core/timing.h"
#include "core/variable_names.h"
#include "data/buffer_builtins.h"
#include "data/buffer_table.h"
#include "data/data_install.h"
#include "data/ds_ids.h"
#include "data/value_compare.h"
#include "draw/background.h"
#include "draw/draw_state.h"
#include "draw/font.h"
#include "draw/graphics_builtins.h"
#include "draw/particle.h"
#include "draw/particle_builtins.h"
#include "draw/primitives.h"
#include "draw/skeleton_errors.h"
#include "draw/sprite.h"
#include "ext/extension_package.h"
#include "gfx/builtin_image.h"
#include "gfx/effects_manager.h"
#include "gfx/gif_writer.h"
#include "gfx/gl_backend.h"
#include "gfx/gpu_state.h"
#include "gfx/graphics_core.h"
#include "gfx/matrix_light_builtins.h"
#include "gfx/overlay_flags.h"
#include "gfx/shader.h"
#include "gfx/shader_builtins.h"
#include "gfx/texture_group.h"
#include "gfx/texture_table.h"
#include "gfx/vertex_buffer.h"
#include "gfx/vertex_format.h"
#include "input/gamepad_builtins.h"
#include "input/gesture.h"
#include "input/io_state.h"
#include "net/async_load.h"
#include "net/http_request.h"
#include "net/net_install.h"
#include "net/push.h"
#include "net/socket_table.h"
#include "physics/physics_builtins.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "platform/dialog_window.h"
#include "platform/hooks.h"
#include "platform/linux_window.h"
#include "room/camera_builtins.h"
#include "room/layer_builtins.h"
#include "room/room.h"
#include "room/room_install.h"
#include "room/room_list.h"
#include "room/view_camera.h"
#include "room/window_mapping.h"
#include "run/builtin_vars.h"
#include "run/deferred_queues.h"
#include "run/game_builtins.h"
#include "run/game_commands.h"
#include "run/highscore.h"
#include "run/instance.h"
#include "run/object.h"
#include "run/object_chunk.h"
#include "run/path.h"
#include "run/room_flow.h"
#include "run/run_frame.h"
#include "run/run_install.h"
#include "runner/asset_tags.h"
#include "runner/command_line.h"
#include "runner/game_data.h"
#include "runner/header_options.h"
#include "runner/hooks_install.h"
#include "runner/languages.h"
#include "runner/main_loop.h"
#include "seq/seq_install.h"
#include "seq/sequence_manager.h"
#include "seq/timeline.h"
#include "vm/debug_link.h"
#include "vm/interpreter.h"
#include "vm/vm_install.h"

std::string CommandLine;
bool RestartRequested = false;
bool GameLoadFailed = false;
std::string PendingGameFile;

namespace {

// Runs a start-up or shutdown step; a script exception escaping it ends the program through the
// unhandled-exception path.
template <typename Step>
void Guarded(Step step) {
    // Only HbTSKException is caught, and other C++ exceptions pass through. A throw skips the rest
    // of the step, so the calls after it in the same lambda do not run.
    try {
        step();
    } catch (const HbTSKException& exception) {
        Exception_HandleUnhandled(exception.value);
    }
}

// The chunk readers, by owner. The readers' resets run in registration order, rooms before paths.
void RegisterChunkReaders() {
    Texture_RegisterWithLoader();  // TGIN, EMBI
    Shader_RegisterWithLoader();
    FEDS_RegisterWithLoader();
    Background_RegisterWithLoader();
    Sprite_RegisterWithLoader();
    Font_RegisterWithLoader();
    Object_RegisterChunkReader();
    Room_RegisterChunkReaders();
    Path_RegisterChunkReaders();
    Tags_RegisterChunkReaders();
    Language_RegisterChunkReaders();
    Seq_RegisterChunkReaders();
    Extension_RegisterChunkReader();
    Audio_RegisterChunkReaders();  // SOND, AUDO, AGRP
}

}  // namespace

bool InitGame() {
    // Comes first so that the handler is in place for allocations made by the steps below.
    MemoryManager_SetFailureHandler(MemoryFailure_Report);
    Timing_Init();
    BuiltinImage_Init();
    Draw_InitPrimitives();
    CRC32_InitTable();
    Thread_SetMainThread();
    Guarded([] {
        Runner_InstallHooks();
        // Has to happen before Runner_Init, whose PrepareGame loads the chunks these readers
        // serve.
        RegisterChunkReaders();
        Game_InitRunState();
        Hobb_EventHook();
        g_ApplicationSurfaceDraw = true;
        GlobalVars_Reset();
        BuiltinVar_Init();
        HighScore_Reset();
    });
    return true;
}

// Brings up the runner in a fixed order, each stage announced on the release console, so the last
// line printed shows how far a failed start got. It reports nothing to its caller: a file that
// cannot be loaded or a header that is refused ends the process with status 1, and a failure to
// load the game data shows in GameLoadFailed.
void Runner_Init() {
    tagIConsole& out = ReleaseConsole();
    Guarded([&out] {
        out.Output("Create Error Form\n");
        out.Output(
            "\n***************************************\n*     Hobbworks Runner v%d.%d(%d)[r%d]    *\n"
            "***************************************\t \n",
            1, 0, 999, 32908);
        RefStringLock_Init();
        // The loader has shown its message when it gives up.
        if (!RunnerLoadGame()) std::exit(1);
        out.Output("Get Resolution\n");
        GameDataState& data = Runner_GameData();
        // Needs the image RunnerLoadGame has just read, and has to precede the window, whose size
        // comes from the two header globals.
        if (!Runner_HeaderPrePass(data.image, data.size)) std::exit(1);
        out.Output("Create Window\n");
        Window_InitViews();
        Dialog_InstallHooks();
        CreateDesktopWindow(g_WindowWidthFromHeader, g_WindowHeightFromHeader);
        out.Output("Init Graphics\n");
        if (!Runner_InitGraphics()) return;
        out.Output("IO Init\n");
        IO_Init();
        out.Output("Process Messages\n");
        out.Output("Splash!\n");
        out.Output("Start Frame\n");
        // Follows Runner_InitGraphics, because a frame and the particle textures after it need
        // working graphics.
        Start_Frame();
        out.Output("Part Create Textures\n");
        Particle_InitTextures();
        out.Output("Debug Init Remote Interface\n");
        Debug_InitRemoteInterface();
        out.Output("VM Init\n");
        VM_Init();
        // With a non-zero Debug in options.ini this is 2, and it is set before the game starts
        // running in PrepareGame.
        overlayFlags = static_cast<uint32_t>(RunnerOptions.debugOverlayFlags);
        out.Output("Create Load Form\n");
        out.Output("Do The Work\n");
        PrepareGame();
        // Checked after PrepareGame so that errors counted while the game loads are included. Only
        // the last one is quoted, with the total in front.
        if (Spine_ErrorCount > 0)
            Runtime_Error(
                "Spine Errors Detected: %d errors found - last error:\n%s\n see console output for further "
                "errors",
                Spine_ErrorCount, Spine_LastError.c_str());
    });
}

// Loads the game's data, then runs the prepare chain, then starts the run. It returns false at the
// first failure, and Run_Start is then not reached. Only a failure of LoadGameData sets
// GameLoadFailed; a false from Runner_PrepareChain leaves the flag as it was.
bool PrepareGame() {
    // The seed is in whole seconds, so two passes started within the same second get the same
    // std::rand sequence.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    CRC32_InitTable();
    if (!LoadGameData()) {
        DebugConsole().Output("Failed to load the game\n");
        GameLoadFailed = true;
        return false;
    }
    ReleaseConsole().Output("PrepareGame()\n");
    // Read from the game data, so it has to wait until LoadGameData has succeeded.
    Game_SetEndCodeEntries(Runner_GameData().gameEndScripts);
    if (!Runner_PrepareChain()) return false;
    ReleaseConsole().Output("Run_Start\n");
    Run_Start();
    Audio_PostSystemStatus();
    return true;
}

// Registers the function families one after another. Moving a call, or putting a new family
// between two others, shifts the ids of the functions registered after it. The names printed carry
// no line break until "Fini", so they form a single console line, and a start that stops halfway
// ends on the name of the group it was in.
void InitTSKFunctions() {
    // Built-in ids follow this order; families not built yet register nothing.
    tagIConsole& out = ReleaseConsole();
    out.Output("HighScore..");
    HighScore_Load();
    out.Output("Game..");
    Function_Game_Register();
    out.Output("Math..");
    InitMathFunctions();
    out.Output("Graphic..");
    Graphics_RegisterFunctions();
    // Some families print no name of their own: cameras come under "Graphic..", vertex formats and
    // buffers under "Shaders..", layers under "Hobb..".
    InitCameraFunctions();
    out.Output("Action..");
    InitActionFunctions();
    out.Output("File..");
    InitFileFunctions();
    out.Output("Resource..");
    InitResourceFunctions();
    out.Output("Interaction..");
    InitInteractionFunctions();
    out.Output("3D..");
    Init3DFunctions();
    out.Output("Particle..");
    InitParticleFunctions();
    out.Output("Misc..");
    InitMiscFunctions();
    out.Output("DS..");
    InitDSFunctions();
    out.Output("Sound..");
    AudioFunctions_Register();
    out.Output("Physics..");
    Function_Physics_Register();
    out.Output("Gamepad..");
    Gamepad_RegisterFunctions();
    out.Output("Buffers..");
    InitBufferFunctions();
    out.Output("Networking..");
    InitNetworkingFunctions();
    out.Output("Shaders..");
    InitShaderFunctions();
    VertexFormat_RegisterFunctions();
    VertexBuffer_RegisterFunctions();
    InitPushFunctions();
    out.Output("Hobb..");
    InitHobbFunctions();
    InitWin8Functions();
    InitLayerFunctions();
    out.Output("Fini\n");
}

// Belongs before EndGame, which shuts down the same g_Profiler that is dumped here.
void Runner_Shutdown() {
    Guarded([] {
        IO_End();
        CProfiler::DumpAtExit(&g_Profiler);
    });
}

// Frees the pass so that another can start in the same process. The order matters: users go before
// what they use, such as rooms and instances before objects, sprites and fonts before textures,
// and textures before the graphics back end. A script exception in one step skips the steps after
// it.
void EndGame() {
    Guarded([] {
        Hobb_Shutdown();
        // Saved while the run state is still there; Game_FreeRunState comes much later.
        HighScore_Save();
        // Before anything the save area's name depends on goes: open files hold player data.
        File_CloseAll();
        Gestures_Free();
        Debug_ShutdownRemoteInterface();
        Network_FreeAllSockets();
        Builtin_ClearTable();
        Code_Free();
        Variable_FreeCodeLocals();
        Room_FreeAll();
        // After the rooms: their worlds take their joints' records with them.
        Joint_FreeAll();
        PhysicsFixture_FreeAll();
        Run_FreeCarriedInstances();
        InstanceIdMap_DeleteAll();
        Run_FreeQueues();
        Object_FreeAll();
        Background_FreeAll();
        Sprite_FreeAll();
        Sequence_FreeAll();
        TimeLine_Free();
        Font_Shutdown();
        Particle_Shutdown();
        Texture_FreeAll();
        VertexFormat_FreeAll();
        Graphics_Shutdown();
        Graphics_ShutdownBackEnd();
        Draw_ResetState(true);
        Script_Free();
        Game_FreeEndCodeEntries();
        Game_FreeRunState();
        BuiltinVar_Clear();
        // Compressed sounds decode from the game data on the Ogg threads.
        Audio_StopStreams();
        // Has to stay behind the audio stop, since the streams read from this memory.
        Runner_FreeGameData();
        Http_Shutdown();
        VM_Shutdown();
        Async_ClearRequests();
        GifWriter_FreeAll();
        Buffer_FreeAll();
        DS_DestroyAll();
        // A headless run skips the full collection, but GC_Reset below runs in both cases.
        if (!HeadlessMode) GC_CollectAll();
        GC_Reset();
        // The reset emptied the remembered set that roots the global object: the next pass makes
        // its own, or its first full collection would free every instance reachable only from this.
        GC_ReleaseGlobals();
        CProfiler::Shutdown(&g_Profiler);
    });
}

// Takes the file name left in PendingGameFile, if there is one. With none, CommandLine and
// RestartRequested stay as they are. The name is cleared whether it was accepted or refused, so
// one request is handled once.
void Runner_PrepareRestart() {
    if (PendingGameFile.empty()) return;
    // The next pass re-splits the line, and the grammar has no escape for a quote.
    if (PendingGameFile.find('"') != std::string::npos) {
        DebugConsole().Output("Restart refused: the game file name %s holds a double quote\n",
                              PendingGameFile.c_str());
    } else {
        // The quotes keep a name with spaces in one word: my game.dat becomes -game "my game.dat".
        CommandLine = "-game \"" + PendingGameFile + "\"";
        RestartRequested = true;
    }
    PendingGameFile.clear();
}

// Resolves the path on the first call and keeps it in a static string that is not changed
// afterwards, so the returned pointer stays valid for later calls and must not be freed.
const char* Platform_GetExePath() {
    static std::string path;
    static bool read = false;
    if (read) return path.c_str();
    // Set before the attempt, so a failed read is remembered too and later calls return "" without
    // trying again.
    read = true;
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) break;
        // readlink adds no terminator and cuts a long path without an error. A result that fills
        // the buffer may therefore be cut: 4096 bytes in a buffer of 4096 leads to another try
        // with 8192.
        if (static_cast<size_t>(n) < buffer.size()) {
            path.assign(buffer.data(), static_cast<size_t>(n));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    DebugConsole().Output("ExeName= %s\n", path.c_str());
    return path.c_str();
}
