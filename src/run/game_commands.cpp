/*
 * Keeps the run state and turns room, end and restart commands into a single pending value,
 * RequestedRoom, where a later accepted request replaces an earlier one. Room requests are refused
 * once an end is pending; next, previous and restart all finish in Room_Goto, which checks that
 * the room exists. Game_End first runs the stored end entries, whose code objects this code
 * creates and deletes.
 */
#include "run/game_commands.h"

#include "core/code_object.h"
#include "core/console.h"
#include "core/game_state.h"
#include "core/gc_roots.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"
#include "draw/draw_state.h"
#include "gfx/hooks.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_list.h"
#include "run/room_flow.h"
#include "run/run_frame.h"

GameRunState g_RunState;

namespace {

// The pointer is cleared before the release, so the run state never holds a released text and a
// second call does nothing.
void ReleaseCaption(RefString** caption) {
    RefString* old = *caption;
    *caption = nullptr;
    if (old) RefString::Release(old);
}

// Gives null when the allocation fails; otherwise the caller holds a text to hand to
// ReleaseCaption.
RefString* NewCaption(const char* text) {
    auto* record =
        static_cast<RefString*>(MemoryManager::Alloc(sizeof(RefString), __FILE__, __LINE__, false));
    if (record) record->Init(text);
    return record;
}

struct EndCodeEntry {
    uint32_t codeIndex;
    CCode* code;  // made when the entry first runs
    bool ran;
};

struct EndCodeState {
    std::vector<EndCodeEntry> entries;
    bool running = false;
};

EndCodeState& EndCode() {
    static EndCodeState state;
    return state;
}

// A pending restart is not refused here, so a later room request replaces it.
bool RefusedWhileEnding() {
    if (RequestedRoom != kRoomEndGame && RequestedRoom != kRoomEndForNewGame) return false;
    DebugConsole().Output("Unable to change room when exiting the game\n");
    return true;
}

// The request is recorded before the error is raised: a script that catches the error still
// leaves the game ending rather than in an undefined room.
void EndForBadRequest(const char* message) {
    RequestedRoom = kRoomEndForNewGame;
    Runtime_ErrorText(message);
}

}  // namespace

void Game_InitRunState() {
    // Captions go first, because the assignment below overwrites their pointers.
    Game_FreeRunState();
    g_RunState = GameRunState{};
    g_RunState.captionHealth = NewCaption("Health: ");
    Run_StepCounter = 0;
    Run_DrawEnabled = true;
    View_CurrentIndex = 0;
    GameRunning = false;
}

void Game_FreeRunState() {
    ReleaseCaption(&g_RunState.captionScore);
    ReleaseCaption(&g_RunState.captionLives);
    ReleaseCaption(&g_RunState.captionHealth);
}

void Room_Goto(int32_t index) {
    if (RefusedWhileEnding()) return;
    RequestedRoom = index;
    g_RunState.transitionKind = 0;
    if (!Room_Exists(index)) {
        RequestedRoom = kRoomEndForNewGame;
        Runtime_Error("Unexisting room number: %d", index);
    }
}

void Room_GotoPrevious() {
    if (RefusedWhileEnding()) return;
    // The refusal check has to come before this lookup: otherwise a failed lookup would replace a
    // pending -100 with -400.
    const int32_t previous = Room_Previous(Run_RoomIndex);
    if (previous < 0) return EndForBadRequest("Moving to previous room before the first room.");
    Room_Goto(previous);
}

void Room_GotoNext() {
    if (RefusedWhileEnding()) return;
    const int32_t next = Room_Next(Run_RoomIndex);
    if (next < 0) return EndForBadRequest("Moving to next room after the last room.");
    Room_Goto(next);
}

void Room_Restart() {
    Room_Goto(Run_RoomIndex);
}

void Game_SetEndCodeEntries(const std::vector<uint32_t>& code_indices) {
    Game_FreeEndCodeEntries();
    for (uint32_t index : code_indices) EndCode().entries.push_back({index, nullptr, false});
}

void Game_FreeEndCodeEntries() {
    // Entries that never ran hold null, which delete accepts. Do not call this from an end entry,
    // since Game_End is then still looping over the list.
    for (EndCodeEntry& entry : EndCode().entries) delete entry.code;
    EndCode().entries.clear();
}

bool Game_EndScriptsRunning() {
    return EndCode().running;
}

void Game_End() {
    EndCodeState& state = EndCode();
    // A nested call leaves RequestedRoom alone; the outer call sets it after its loop.
    if (state.running) return;
    state.running = true;
    // The destructor resets the flag even when an entry leaves by an exception.
    struct ClearRunning {
        ~ClearRunning() { EndCode().running = false; }
    } clear_running;
    CInstance* global = reinterpret_cast<CInstance*>(g_pGlobalObject);
    for (EndCodeEntry& entry : state.entries) {
        if (entry.ran) continue;
        // Marked before it runs: if the second of three entries throws, the next Game_End
        // continues with the third.
        entry.ran = true;
        if (!entry.code) entry.code = new CCode(static_cast<int32_t>(entry.codeIndex), 0);
        RValue result = RValue_Undefined();
        Code_ExecuteWrapper(global, global, entry.code, &result, 0);
        RValue_Free(&result);
    }
    // Set last, so it overrides any room an end entry requested.
    RequestedRoom = kRoomEndGame;
}

// The debugger's event category of room switches, restarts, saves and loads.
constexpr int kDebugEventRoom = 2;

void Game_Restart() {
    RequestedRoom = kRoomRestartGame;
    if (Debug_EventLogActive()) Debug_LogEvent(kDebugEventRoom, "Game restarted");
}
