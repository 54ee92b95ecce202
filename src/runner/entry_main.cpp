// The program's entry point: joins the command line, then runs passes of the game until one ends
// without naming the next game.
#include <unistd.h>

#include <string>

#include "audio/audio_engine.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/gc_collector.h"
#include "core/memory_manager.h"
#include "platform/linux_window.h"
#include "run/room_flow.h"
#include "runner/command_line.h"
#include "runner/main_loop.h"
#include "runner/startup.h"

int main(int argc, char** argv) {
    DebugConsole().Output(
        "\n***************************************\n*     Hobbworks Linux Runner V1.3    *\n"
        "***************************************\t \n");
    CommandLine = Runner_JoinArguments(argc, argv);
    CommandLine.append("-game game.unx");
    DebugConsole().Output("CommandLine: %s\n", CommandLine.c_str());

    std::string exe = Platform_GetExePath();
    size_t slash = exe.find_last_of("/\\");
    if (slash != std::string::npos) {
        std::string directory = exe.substr(0, slash);
        if (directory.empty()) directory = "/";
        if (chdir(directory.c_str()) != 0) DebugConsole().Output("Unable to enter %s\n", directory.c_str());
    }

    RestartRequested = true;
    while (RestartRequested) {
        MemoryManager_Init();
        DebugConsole().Output("MemoryManager allocated: %d\n",
                              static_cast<int>(MemoryManager_GetStats().heapBytes));
        Runner_ParseCommandLine(CommandLine.c_str());
        RestartRequested = false;

        InitGame();
        Runner_Init();
        if (GameRunning) Runner_ShowSplash();
        Runner_MainLoop();

        Run_End();
        Runner_Shutdown();
        EndGame();
        Window_Destroy();
        PendingGameFile = RunnerOptions.exitFile;
        Runner_PrepareRestart();
        GameRunning = false;
        RequestedRoom = kRoomNone;
    }
    // Passes keep the engine; its threads end here, before the globals they use are destroyed.
    Audio_Shutdown();
    return GameLoadFailed ? 1 : 0;
}
