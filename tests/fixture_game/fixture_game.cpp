// The fixture game: the runtime linked with a small compiled game of the end-to-end tests' own.
// Every handler writes one line to the debug log, so a test can read back what ran and in which
// order. Its game file comes from the tests (tests/e2e/fixture_game_test.cpp lays out the objects
// and rooms whose code ids name the entries below).
#include <cstdint>

#include "core/code_object.h"
#include "core/console.h"
#include "run/game_commands.h"
#include "run/instance.h"
#include "run/room_flow.h"
#include "run/run_frame.h"
#include "runner/code_linking.h"
#include "runner/loader_services.h"

namespace {

// Step events of the whole game (one per instance and step).
int32_t g_steps = 0;
// The Step event that moves to the second room, and the one that ends the game.
constexpr int32_t kRoomChangeStep = 10;
constexpr int32_t kLastStep = 30;

void Note(const char* what, const CInstance* self) {
    DebugConsole().Output("fixture: %s %d\n", what, self ? static_cast<int>(self->m_id) : -1);
}

void PreCreate(CInstance* self, CInstance*) {
    Note("Pre-Create", self);
}
void Create(CInstance* self, CInstance*) {
    Note("Create", self);
}
void CreationCode(CInstance* self, CInstance*) {
    Note("creation code", self);
}
void GameStart(CInstance* self, CInstance*) {
    Note("Game Start", self);
}
void RoomCreationCode(CInstance*, CInstance*) {
    DebugConsole().Output("fixture: room creation code %d\n", static_cast<int>(Run_RoomIndex));
}
void RoomStart(CInstance* self, CInstance*) {
    Note("Room Start", self);
}
void Step(CInstance* self, CInstance*) {
    ++g_steps;
    if (g_steps == kRoomChangeStep) {
        Note("room_goto_next", self);
        Room_GotoNext();
    } else if (g_steps == kLastStep) {
        Note("game_end", self);
        Game_End();
    }
}
void GameEnd(CInstance* self, CInstance*) {
    DebugConsole().Output("fixture: Game End %d after %d Step events, step counter %d\n",
                          self ? static_cast<int>(self->m_id) : -1, static_cast<int>(g_steps),
                          static_cast<int>(Run_StepCounter));
}

GameCodeScriptEntry g_scripts[] = {
    {"tsk_Object_fixture_PreCreate_0", reinterpret_cast<void*>(&PreCreate), nullptr},
    {"tsk_Object_fixture_Create_0", reinterpret_cast<void*>(&Create), nullptr},
    {"tsk_RoomCC_instance_Create", reinterpret_cast<void*>(&CreationCode), nullptr},
    {"tsk_Object_fixture_Other_2", reinterpret_cast<void*>(&GameStart), nullptr},
    {"tsk_RoomCC_room_Create", reinterpret_cast<void*>(&RoomCreationCode), nullptr},
    {"tsk_Object_fixture_Other_4", reinterpret_cast<void*>(&RoomStart), nullptr},
    {"tsk_Object_fixture_Step_0", reinterpret_cast<void*>(&Step), nullptr},
    {"tsk_Object_fixture_Other_3", reinterpret_cast<void*>(&GameEnd), nullptr},
};

GameCodeNameRecord* g_noNames[] = {nullptr};

void GetInfo(GameCodeInfo* info) {
    info->scriptCount = static_cast<int32_t>(sizeof g_scripts / sizeof g_scripts[0]);
    info->scripts = g_scripts;
    info->variables = g_noNames;
    info->functions = g_noNames;
}

// The compiled game announces itself to the loader before main runs.
const bool g_installed = [] {
    Loader_Services().GameCode_GetInfo = GetInfo;
    return true;
}();

}  // namespace
