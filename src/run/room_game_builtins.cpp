// The room and game built-ins of the game family: room changes, ending and restarting the game,
// saving and loading it, and the fixed answers of transitions and the scheduler.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/arg_access.h"
#include "core/console.h"
#include "core/timing.h"
#include "room/room_list.h"
#include "run/event_dispatch.h"
#include "run/game_builtins.h"
#include "run/game_builtins_detail.h"
#include "run/game_commands.h"
#include "run/saved_game.h"

using namespace game_builtins;

namespace {

void F_RoomGoto(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Room_Goto(Arg_GetInt32(args, 0));
}

void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int, RValue*) {
    Room_GotoPrevious();
}

void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int, RValue*) {
    Room_GotoNext();
}

// Room_Previous is asked only about a room that exists; any other index gives -1 without reaching
// it. F_RoomNext keeps the same rule.
void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t room = Arg_GetInt32(args, 0);
    ReturnReal(result, Room_Exists(room) ? Room_Previous(room) : -1);
}

void F_RoomNext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t room = Arg_GetInt32(args, 0);
    ReturnReal(result, Room_Exists(room) ? Room_Next(room) : -1);
}

void F_RoomRestart(RValue&, CInstance*, CInstance*, int, RValue*) {
    Room_Restart();
}

// The exit code is stored before the early return, so a call made while the game-end scripts run
// still changes the code without ending the game a second time. Without an argument g_ExitCode
// keeps its earlier value.
void F_GameEnd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0) g_ExitCode = Arg_GetInt32(args, 0);
    if (Game_EndScriptsRunning()) return;
    DebugConsole().Output("###game_end###%d\n", g_ExitCode);
    Game_End();
}

void F_GameRestart(RValue&, CInstance*, CInstance*, int, RValue*) {
    Game_Restart();
}

// Shared by several table rows with different argument counts; it reads none of its arguments.
void F_ReturnMinusOne(RValue& result, CInstance*, CInstance*, int, RValue*) {
    ReturnReal(result, -1);
}

void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// The argument is in milliseconds and is capped at 3000, so a script cannot stall the frame longer
// with one call: 5000 becomes 3000, passed on as 3000000 microseconds. The test is written as a
// negated comparison so that NaN returns as well as zero and negative values.
void F_Sleep(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const double milliseconds = std::min(Arg_GetReal(args, 0), 3000.0);
    if (!(milliseconds > 0)) return;
    Timing_Sleep(static_cast<int64_t>(milliseconds * 1000), false);
}

}  // namespace

namespace game_builtins {

std::span<const GameBuiltin> RoomGameBuiltins() {
    // Static because the returned span only points at the rows, which must outlive the call.
    static const GameBuiltin rows[] = {
        GAME_BUILTIN("room_goto", F_RoomGoto, 1),
        GAME_BUILTIN("room_goto_previous", F_RoomGotoPrevious, 0),
        GAME_BUILTIN("room_goto_next", F_RoomGotoNext, 0),
        GAME_BUILTIN("room_previous", F_RoomPrevious, 1),
        GAME_BUILTIN("room_next", F_RoomNext, 1),
        GAME_BUILTIN("room_restart", F_RoomRestart, 0),
        GAME_BUILTIN_ANY("game_end", F_GameEnd),
        GAME_BUILTIN("game_restart", F_GameRestart, 0),
        GAME_BUILTIN("game_load", F_GameLoad, 1),
        GAME_BUILTIN("game_save", F_GameSave, 1),
        GAME_BUILTIN("game_save_buffer", F_GameSaveBuffer, 1),
        GAME_BUILTIN("game_load_buffer", F_GameLoadBuffer, 1),
        GAME_BUILTIN("transition_define", F_ReturnMinusOne, 2),
        GAME_BUILTIN("transition_exists", F_ReturnMinusOne, 1),
        GAME_BUILTIN("sleep", F_Sleep, 1),
        GAME_BUILTIN("scheduler_resolution_set", F_Nothing, 1),
        GAME_BUILTIN("scheduler_resolution_get", F_ReturnMinusOne, 0),
    };
    // Adding or removing a row means changing this count too.
    static_assert(std::size(rows) == 17);
    return rows;
}

}  // namespace game_builtins

// Here the arguments come as an array of pointers, while the built-in expects the values
// themselves in a row, so the first value is copied bytewise into a local array. The count passed
// on is at most 1; with 0 the built-in never reads the array.
void Game_EndDirect(int argc, RValue** args) {
    RValue values[1];
    if (argc > 0) std::memcpy(static_cast<void*>(&values[0]), args[0], sizeof(RValue));
    RValue result = RValue_Undefined();
    F_GameEnd(result, nullptr, nullptr, argc > 0 ? 1 : 0, values);
}

void Game_RestartDirect() {
    Game_Restart();
}
