// The fixture game: the runtime linked with a small compiled game of the end-to-end tests' own.
// Every handler writes one line to the debug log, so a test can read back what ran and in which
// order. Its game file comes from the tests (tests/e2e/fixture_game_test.cpp lays out the objects
// and rooms whose code ids name the entries below). Built-ins and variables are reached through
// name records, as compiled game code reaches them.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/call_dispatch.h"
#include "core/code_object.h"
#include "core/console.h"
#include "core/crc32.h"
#include "core/runtime_error.h"
#include "core/rvalue.h"
#include "core/timing.h"
#include "data/ds_map.h"
#include "input/io_state.h"
#include "net/async_load.h"
#include "room/window_mapping.h"
#include "run/event_dispatch.h"
#include "run/game_commands.h"
#include "run/instance.h"
#include "run/room_flow.h"
#include "run/run_frame.h"
#include "run/variable_access.h"
#include "runner/code_linking.h"
#include "runner/hooks.h"
#include "runner/startup.h"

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

GameCodeNameRecord g_instanceCreateDepth{"instance_create_depth", -1};
GameCodeNameRecord g_instanceFind{"instance_find", -1};
GameCodeNameRecord g_collisionLine{"collision_line", -1};
GameCodeNameRecord g_gameEnd{"game_end", -1};
GameCodeNameRecord g_gameSave{"game_save", -1};
GameCodeNameRecord g_gameLoad{"game_load", -1};
GameCodeNameRecord g_lives{"fixture_lives", -1};
GameCodeNameRecord g_cameraGetDefault{"camera_get_default", -1};
GameCodeNameRecord g_cameraCreate{"camera_create", -1};
GameCodeNameRecord g_windowSetSize{"window_set_size", -1};
GameCodeNameRecord g_windowSetFullscreen{"window_set_fullscreen", -1};
GameCodeNameRecord g_windowGetFullscreen{"window_get_fullscreen", -1};

// A built-in called as compiled code calls it: by the id its name record was given at load.
RValue Call(CInstance* self, const GameCodeNameRecord& function, std::initializer_list<RValue> args) {
    std::vector<RValue> values(args);
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result = RValue_Undefined();
    Builtin_Call(self, self, result, static_cast<int>(pointers.size()), function.id, pointers.data());
    for (RValue& v : values) RValue_Free(&v);
    return result;
}
RValue Text(const char* text) {
    RValue value;
    RValue_InitString(&value, text);
    return value;
}

// A Step that goes through the game family once: makes an instance, finds one, tests a line and
// ends the game with an exit code.
void BuiltinStep(CInstance* self, CInstance*) {
    static bool done = false;
    DebugConsole().Output("fixture: step %d\n", static_cast<int>(Run_StepCounter));
    if (done) return;
    done = true;
    const RValue made = Call(self, g_instanceCreateDepth,
                             {RValue_Real(200), RValue_Real(100), RValue_Real(0), RValue_Real(0)});
    const RValue found = Call(self, g_instanceFind, {RValue_Real(0), RValue_Real(0)});
    const RValue hit = Call(self, g_collisionLine,
                            {RValue_Real(0), RValue_Real(0), RValue_Real(10), RValue_Real(10), RValue_Real(0),
                             RValue_Real(0), RValue_Real(1)});
    DebugConsole().Output("fixture: made %d, found %d, line %d\n", static_cast<int>(made.real),
                          static_cast<int>(found.real), static_cast<int>(hit.real));
    Call(self, g_gameEnd, {RValue_Real(3)});
}

// Saves a game in one process and loads it in the next (started with "-fixture-load").
bool Loading() {
    return CommandLine.find("-fixture-load") != std::string::npos;
}
void SaveOrLoadCreate(CInstance* self, CInstance*) {
    if (!Loading()) return;
    const RValue queued = Call(self, g_gameLoad, {Text("fixture.sav")});
    DebugConsole().Output("fixture: game_load %d\n", static_cast<int>(queued.real));
}
void SaveOrLoadStep(CInstance* self, CInstance*) {
    if (Loading()) {
        RValue lives = RValue_Undefined();
        Variable_ReadFromObject(reinterpret_cast<HbObjectBase*>(self), g_lives.id,
                                static_cast<int32_t>(kArrayNoIndex), &lives, false, false);
        DebugConsole().Output("fixture: loaded %d at %g, %g, alarm %d, lives %g\n",
                              static_cast<int>(self->m_id), self->m_x, self->m_y,
                              static_cast<int>(self->GetAlarm(0)), lives.real);
        RValue_Free(&lives);
    } else {
        self->m_x = 123;
        self->m_y = 45;
        self->SetAlarm(0, 17);
        RValue lives = RValue_Real(3);
        Variable_WriteToObject(reinterpret_cast<HbObjectBase*>(self), g_lives.id,
                               static_cast<int32_t>(kArrayNoIndex), &lives);
        const RValue saved = Call(self, g_gameSave, {Text("fixture.sav")});
        DebugConsole().Output("fixture: game_save %d\n", static_cast<int>(saved.real));
    }
    Call(self, g_gameEnd, {});
}

// The first Step of a layer-mode game: the default camera and the first camera a script makes.
void CameraStep(CInstance* self, CInstance*) {
    const RValue default_camera = Call(self, g_cameraGetDefault, {});
    const RValue created = Call(self, g_cameraCreate, {});
    DebugConsole().Output("fixture: step %d, default camera %d, camera_create %d\n",
                          static_cast<int>(Run_StepCounter), static_cast<int>(default_camera.real),
                          static_cast<int>(created.real));
    Call(self, g_gameEnd, {});
}

// Counts the steps that start within one second of real time from the first, then ends the game.
void PacedStep(CInstance* self, CInstance*) {
    static int64_t first = -1;
    static int32_t steps = 0;
    const int64_t now = Timing_Time();
    if (first < 0) first = now;
    if (now - first < 1000000) {
        ++steps;
        return;
    }
    DebugConsole().Output("fixture: %d steps in one second\n", static_cast<int>(steps));
    Call(self, g_gameEnd, {});
}

// A Gesture event: its subtype, the instance and the tap count of its event_data map (-1 when the
// map has none), with the step it ran in.
void GestureEvent(CInstance* self, CInstance*) {
    double taps = -1;
    if (CDS_Map* map = DsMap_Get(EventDataMapId)) {
        for (const RValue* key = map->FindFirst(); key; key = map->FindNext(*key)) {
            const char* text = RValue_StringText(key);
            if (text && std::string(text) == "tapcount") taps = map->Find(*key)->value.real;
        }
    }
    DebugConsole().Output("fixture: gesture %d %d tapcount %d step %d\n",
                          static_cast<int>(CurrentEvent().subtype), static_cast<int>(self->m_id),
                          static_cast<int>(taps), static_cast<int>(Run_StepCounter));
}

// The game's window handling: its size at creation, and fullscreen toggled by a key.
void WindowCreate(CInstance* self, CInstance*) {
    Call(self, g_windowSetSize, {RValue_Real(1024), RValue_Real(896)});
}
void WindowToggleFullscreen(CInstance* self, CInstance*) {
    const RValue full = Call(self, g_windowGetFullscreen, {});
    Call(self, g_windowSetFullscreen, {RValue_Real(full.real > 0.5 ? 0 : 1)});
}

// The replay object: a fixed seed at creation, one line per input event, and per Step the mouse in
// the room, keyboard_string, a random draw and a checksum of the whole per-step input set, so
// two runs can be compared step for step. The game ends after kReplaySteps steps.
GameCodeNameRecord g_randomSetSeed{"random_set_seed", -1};
GameCodeNameRecord g_random{"random", -1};
constexpr int32_t kReplaySteps = 150;
void ReplayCreate(CInstance* self, CInstance*) {
    Call(self, g_randomSetSeed, {RValue_Real(42)});
}
void ReplayEvent(CInstance*, CInstance*) {
    DebugConsole().Output("replay: event %d %d step %d\n", static_cast<int>(CurrentEvent().type),
                          static_cast<int>(CurrentEvent().subtype), static_cast<int>(Run_StepCounter));
}
void ReplayStep(CInstance* self, CInstance*) {
    std::vector<int32_t> words(kMouseDeviceCount * kRecordDeviceWords + kRecordKeyboardWords);
    for (int d = 0; d < kMouseDeviceCount; ++d) IO_GetStepDeviceWords(d, &words[d * kRecordDeviceWords]);
    IO_GetStepKeyboardWords(&words[kMouseDeviceCount * kRecordDeviceWords]);
    const char* text = IO_GetKeyboardString();
    const uint32_t sum = CRC32_Buffer(words.data(), static_cast<ptrdiff_t>(words.size() * sizeof(int32_t)));
    const RValue draw = Call(self, g_random, {RValue_Real(1000000)});
    DebugConsole().Output("replay: step %d mouse %d %d string \"%s\" random %.6f set %08x\n",
                          static_cast<int>(Run_StepCounter), static_cast<int>(Window_GetMouseRoomX(0)),
                          static_cast<int>(Window_GetMouseRoomY(0)), text, draw.real, sum);
    if (Run_StepCounter >= kReplaySteps) Game_End();
}

// The replayer object plays the recording "replay.rec" from its Create event and logs the "type"
// of every system asynchronous event it gets.
GameCodeNameRecord g_inputPlayback{"nimbo_input_playback", -1};
void ReplayerCreate(CInstance* self, CInstance*) {
    Call(self, g_inputPlayback, {Text("replay.rec")});
}
void ReplayerSystemEvent(CInstance* self, CInstance*) {
    const char* type = "";
    if (CDS_Map* map = DsMap_Get(AsyncLoadMapId)) {
        for (const RValue* key = map->FindFirst(); key; key = map->FindNext(*key)) {
            const char* text = RValue_StringText(key);
            if (text && std::string(text) == "type") type = RValue_StringText(&map->Find(*key)->value);
        }
    }
    DebugConsole().Output("replay: system event %d type %s step %d\n", static_cast<int>(self->m_id),
                          type ? type : "", static_cast<int>(Run_StepCounter));
}

// The key recorder records the keyboard from its Create event and saves the recording as
// "replay.rec" in its 100th step.
GameCodeNameRecord g_recordInputPlayback{"nimbo_record_input_playback", -1};
GameCodeNameRecord g_saveInputPlayback{"nimbo_save_input_playback", -1};
void KeyRecorderCreate(CInstance* self, CInstance*) {
    Call(self, g_recordInputPlayback, {RValue_Real(4)});
}
void KeyRecorderStep(CInstance* self, CInstance*) {
    if (Run_StepCounter == 99) Call(self, g_saveInputPlayback, {Text("replay.rec")});
}

// The audio object asks the audio family what it answers from its Create event, and logs the
// "event_type" and "status" of every system asynchronous event it gets.
GameCodeNameRecord g_audioSystem{"audio_system", -1};
GameCodeNameRecord g_audioSystemIsAvailable{"audio_system_is_available", -1};
GameCodeNameRecord g_audioSoundIsPlayable{"audio_sound_is_playable", -1};
GameCodeNameRecord g_audioPlaySound{"audio_play_sound", -1};
GameCodeNameRecord g_audioStopRecording{"audio_stop_recording", -1};
std::string Shown(const RValue& value) {
    if (value.Kind() != kValueNumber) return "untouched";
    return std::to_string(static_cast<int>(value.real));
}
void AudioCreate(CInstance* self, CInstance*) {
    DebugConsole().Output(
        "audio: system %s available %s playable %s play %s stop_recording %s\n",
        Shown(Call(self, g_audioSystem, {})).c_str(), Shown(Call(self, g_audioSystemIsAvailable, {})).c_str(),
        Shown(Call(self, g_audioSoundIsPlayable, {RValue_Real(0)})).c_str(),
        Shown(Call(self, g_audioPlaySound, {RValue_Real(0), RValue_Real(10), RValue_Real(0)})).c_str(),
        Shown(Call(self, g_audioStopRecording, {RValue_Real(0)})).c_str());
}
void AudioSystemEvent(CInstance* self, CInstance*) {
    std::string fields;
    if (CDS_Map* map = DsMap_Get(AsyncLoadMapId)) {
        for (const char* name : {"event_type", "status"}) {
            for (const RValue* key = map->FindFirst(); key; key = map->FindNext(*key)) {
                const char* text = RValue_StringText(key);
                if (!text || std::string(text) != name) continue;
                const char* value = RValue_StringText(&map->Find(*key)->value);
                fields += std::string(" ") + name + " " + (value ? value : "");
            }
        }
    }
    DebugConsole().Output("audio: system event %d%s step %d\n", static_cast<int>(self->m_id), fields.c_str(),
                          static_cast<int>(Run_StepCounter));
}
void AudioStep(CInstance*, CInstance*) {
    if (Run_StepCounter >= 10) Game_End();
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
    {"tsk_Object_builtins_Step_0", reinterpret_cast<void*>(&BuiltinStep), nullptr},
    {"tsk_Object_saver_Create_0", reinterpret_cast<void*>(&SaveOrLoadCreate), nullptr},
    {"tsk_Object_saver_Step_0", reinterpret_cast<void*>(&SaveOrLoadStep), nullptr},
    {"tsk_Object_camera_Step_0", reinterpret_cast<void*>(&CameraStep), nullptr},
    {"tsk_Object_paced_Step_0", reinterpret_cast<void*>(&PacedStep), nullptr},
    {"tsk_Object_gesture", reinterpret_cast<void*>(&GestureEvent), nullptr},
    {"tsk_Object_window_Create_0", reinterpret_cast<void*>(&WindowCreate), nullptr},
    {"tsk_Object_window_KeyPress_115", reinterpret_cast<void*>(&WindowToggleFullscreen), nullptr},
    {"tsk_Object_replay_Create_0", reinterpret_cast<void*>(&ReplayCreate), nullptr},
    {"tsk_Object_replay_event", reinterpret_cast<void*>(&ReplayEvent), nullptr},
    {"tsk_Object_replay_Step_0", reinterpret_cast<void*>(&ReplayStep), nullptr},
    {"tsk_Object_replayer_Create_0", reinterpret_cast<void*>(&ReplayerCreate), nullptr},
    {"tsk_Object_replayer_Other_75", reinterpret_cast<void*>(&ReplayerSystemEvent), nullptr},
    {"tsk_Object_keyrecorder_Create_0", reinterpret_cast<void*>(&KeyRecorderCreate), nullptr},
    {"tsk_Object_keyrecorder_Step_0", reinterpret_cast<void*>(&KeyRecorderStep), nullptr},
    {"tsk_Object_audio_Create_0", reinterpret_cast<void*>(&AudioCreate), nullptr},
    {"tsk_Object_audio_Other_75", reinterpret_cast<void*>(&AudioSystemEvent), nullptr},
    {"tsk_Object_audio_Step_0", reinterpret_cast<void*>(&AudioStep), nullptr},
};

GameCodeNameRecord* g_functions[] = {&g_instanceCreateDepth,
                                     &g_instanceFind,
                                     &g_collisionLine,
                                     &g_gameEnd,
                                     &g_gameSave,
                                     &g_gameLoad,
                                     &g_cameraGetDefault,
                                     &g_cameraCreate,
                                     &g_windowSetSize,
                                     &g_windowSetFullscreen,
                                     &g_windowGetFullscreen,
                                     &g_randomSetSeed,
                                     &g_random,
                                     &g_inputPlayback,
                                     &g_recordInputPlayback,
                                     &g_saveInputPlayback,
                                     &g_audioSystem,
                                     &g_audioSystemIsAvailable,
                                     &g_audioSoundIsPlayable,
                                     &g_audioPlaySound,
                                     &g_audioStopRecording,
                                     nullptr};
GameCodeNameRecord* g_variables[] = {&g_lives, nullptr};

void GetInfo(GameCodeInfo* info) {
    info->scriptCount = static_cast<int32_t>(sizeof g_scripts / sizeof g_scripts[0]);
    info->scripts = g_scripts;
    info->variables = g_variables;
    info->functions = g_functions;
}

// The compiled game announces itself to the loader before main runs.
const bool g_installed = [] {
    GameCode_GetInfo = [](GameCodeInfo* info) {
        GetInfo(info);
        return true;
    };
    return true;
}();

}  // namespace
