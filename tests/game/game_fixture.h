// The game's tables as a test reads them from tests/game/code_tables.txt, a game file laid out
// the way the compiled game expects (code entries in table order, the fourteen objects with their
// events, the scripts, a room with the "GUI", "Enemy" and "Instances" layers and the "Background" background
// layer, sounds 0 to 15 with an 8-second song as sound 10), and the runtime started on it in this process
// with the real mixer writing to a file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "core/builtin_table.h"
#include "core/game_state.h"
#include "core/memory_manager.h"
#include "pack/audio_chunk_writer.h"
#include "pack/chunk_writers.h"
#include "pack/extension_chunk_writer.h"
#include "pack/object_chunk_writer.h"
#include "pack/room_chunk_writer.h"
#include "platform/linux_window.h"
#include "run/object.h"
#include "run/room_flow.h"
#include "run/run_frame.h"
#include "runner/command_line.h"
#include "runner/startup.h"
#include "support/test_support.h"
#include "support/x_display.h"

namespace game_test {

// The three lists, by section name ("variables", "functions", "scripts").
inline std::map<std::string, std::vector<std::string>> ReadTables() {
    std::ifstream in(TESSEL_SOURCE_DIR "/tests/game/code_tables.txt");
    std::map<std::string, std::vector<std::string>> tables;
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        tables[section].push_back(line);
    }
    return tables;
}

inline bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

constexpr int32_t kRoomWidth = 1280;
constexpr int32_t kRoomHeight = 720;
constexpr int32_t kSongSeconds = 8;

inline const std::vector<std::string>& Objects() {
    static const std::vector<std::string> objects = {
        "oShadow",         "oScore",      "oGlobalController", "objHttpManager", "oWarning", "oTitle",
        "oBeatController", "oBackground", "oScreenshot",       "oPlayerExplode", "oBullet",  "oGUI",
        "oEnemy",          "oPlayer"};
    return objects;
}

// {type, subtype} of an event function's name "tsk_Object_<object>_<event>_<number>".
inline bool EventOf(const std::string& name, const std::string& object, int32_t* type, int32_t* subtype) {
    const std::string prefix = "tsk_Object_" + object + "_";
    if (!StartsWith(name, prefix)) return false;
    const std::string rest = name.substr(prefix.size());
    const size_t underscore = rest.rfind('_');
    const std::string event = rest.substr(0, underscore);
    const std::string number = rest.substr(underscore + 1);
    static const std::map<std::string, int32_t> types = {
        {"Create", kEventCreate},      {"Destroy", kEventDestroy},     {"Alarm", kEventAlarm},
        {"Step", kEventStep},          {"Collision", kEventCollision}, {"Other", kEventOther},
        {"Draw", kEventDraw},          {"KeyPress", kEventKeyPress},   {"Gesture", kEventGesture},
        {"PreCreate", kEventPreCreate}};
    *type = types.at(event);
    if (*type == kEventCollision) {
        for (size_t i = 0; i < Objects().size(); ++i)
            if (Objects()[i] == number) *subtype = static_cast<int32_t>(i);
    } else {
        *subtype = std::stoi(number);
    }
    return true;
}

struct GameLayout {
    // Code entries whose names are exchanged in the file (a file the table does not match).
    int swapA = -1;
    int swapB = -1;
};

inline std::vector<uint8_t> GameFile(const GameLayout& layout = {}) {
    const std::vector<std::string> scripts = ReadTables().at("scripts");

    pack::HeaderInfo header;
    header.display_name = "Game Code";
    header.window_width = kRoomWidth;
    header.window_height = kRoomHeight;
    header.room_order = {0};
    header.last_instance_id = 100000;

    pack::CodeChunkInfo code;
    for (const std::string& name : scripts) code.records.push_back({name, {}, {}, 0, 0});
    if (layout.swapA >= 0) std::swap(code.records[layout.swapA].name, code.records[layout.swapB].name);

    std::vector<pack::ScriptEntry> script_chunk;
    std::vector<uint32_t> globals;
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (StartsWith(scripts[i], "tsk_Script_"))
            script_chunk.push_back({false, scripts[i], static_cast<uint32_t>(i),
                                    StartsWith(scripts[i], "tsk_Script____struct___")});
        if (StartsWith(scripts[i], "tsk_GlobalScript_")) globals.push_back(static_cast<uint32_t>(i));
    }

    std::vector<pack::ObjectRecord> objects;
    for (const std::string& name : Objects()) {
        pack::ObjectRecord object;
        object.name = name;
        object.events.resize(kEventTypeCount);
        for (size_t i = 0; i < scripts.size(); ++i) {
            int32_t type = 0, subtype = 0;
            if (EventOf(scripts[i], name, &type, &subtype))
                object.events[type].push_back({subtype, {static_cast<int32_t>(i)}});
        }
        objects.push_back(object);
    }

    pack::RoomRecord room;
    room.name = "rGame";
    room.speed = 60;
    room.width = kRoomWidth;
    room.height = kRoomHeight;
    room.flags = 0x20000;  // a record with layers
    for (const char* name : {"GUI", "Enemy", "Instances"}) {
        pack::LayerRecord layer;
        layer.name = name;
        layer.id = static_cast<int32_t>(room.layers.size()) + 1;
        layer.type = 2;
        layer.depth = 100 * static_cast<int32_t>(room.layers.size());
        room.layers.push_back(layer);
    }
    pack::LayerRecord sky;
    sky.name = "Background";
    sky.id = static_cast<int32_t>(room.layers.size()) + 1;
    sky.type = 1;
    sky.depth = 100 * static_cast<int32_t>(room.layers.size());
    room.layers.push_back(sky);

    std::vector<pack::SoundRecord> sounds;
    std::vector<pack::AudioEntry> audio;
    for (int i = 0; i < 16; ++i) {
        const int rate = 8000;
        const int frames = i == 10 ? kSongSeconds * rate : rate / 20;
        std::vector<int16_t> samples(static_cast<size_t>(frames));
        for (int f = 0; f < frames; ++f)
            samples[static_cast<size_t>(f)] = static_cast<int16_t>((f % 40) * 200 - 4000);
        sounds.push_back(
            {false, "snd" + std::to_string(i), 0, "snd" + std::to_string(i) + ".wav", 1.0f, 0, i});
        audio.push_back({false, pack::BuildWav(samples, 1, rate)});
    }

    pack::ExtensionFunctionRecord speak;
    speak.name = "Speak";
    speak.external_name = "Speak";
    speak.id = 1;
    speak.arg_count = 1;
    speak.arg_kinds = {1};
    pack::ExtensionFunctionRecord stop;
    stop.name = "SpeakStop";
    stop.external_name = "SpeakStop";
    stop.id = 2;
    pack::ExtensionFileRecord file;
    file.file_name = "voxlet.so";
    file.functions = {speak, stop};
    pack::ExtensionPackageRecord package;
    package.name = "Voxlet";
    package.files = {file};

    pack::GameDataWriter writer;
    pack::WriteHeaderChunk(writer, header);
    pack::OptionsInfo options;
    options.flags = 1ull << 2;  // the audio engine with its groups
    pack::WriteOptionsChunk(writer, options);
    pack::WriteExtensionChunk(writer, {package});
    pack::WriteSoundChunk(writer, sounds);
    pack::WriteAudioChunk(writer, audio);
    pack::WriteCodeChunk(writer, code);
    pack::WriteScriptChunk(writer, script_chunk);
    pack::WriteListChunk(writer, "GLOB", globals);
    pack::WriteObjectChunk(writer, objects, header.bytecode_version);
    pack::WriteRoomChunk(writer, {room}, header.bytecode_version);
    return writer.Build();
}

// The library's file-writing back end, for every test of the process (the library reads its
// configuration once, when it is first loaded).
inline void UseWaveOutput(const std::string& folder) {
    const std::string conf = folder + "/alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers = wave\nfrequency = 48000\nchannels = stereo\n"
                           "sample-type = int16\nperiod_size = 480\nperiods = 3\n[wave]\nfile = "
                        << folder << "/out.wav\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
}

// Set once a game was loaded in this process: the name records then hold bound ids.
inline bool& GameLoadedInThisProcess() {
    static bool loaded = false;
    return loaded;
}

// The runtime started on GameFile() in a folder of its own, the first room running.
class GameRun : public tessel_test::SaveAreaTest {
protected:
    void SetUp() override {
        SaveAreaTest::SetUp();
        UseWaveOutput(work_.Path());
    }
    void TearDown() override {
        if (started_) {
            Run_End();
            Runner_Shutdown();
            EndGame();
            Window_Destroy();
            // As the program ends: the audio threads stop and the output device closes.
            Audio_Shutdown();
        }
        SaveAreaTest::TearDown();
    }

    // False (with the failure reported) when the runtime did not start.
    bool Start(const GameLayout& layout = {}) {
        if (!tessel_test::KeepGLDriverLoaded()) return false;
        if (chdir(work_.Path().c_str()) != 0) return false;
        tessel_test::WriteFileBytes("game.unx", GameFile(layout));
        MemoryManager_Init();
        GameLoadedInThisProcess() = true;
        CommandLine = "-game game.unx";
        Runner_ParseCommandLine(CommandLine.c_str());
        if (!InitGame()) return false;
        started_ = true;
        Runner_Init();
        if (!GameRunning) return false;
        Run_Frame();
        return true;
    }

    // Replaces a registered built-in's handler for the rest of the process; the old one is given
    // back so the replacement can call it.
    static BuiltinHandler Replace(const char* name, BuiltinHandler handler) {
        int32_t id = -1;
        EXPECT_TRUE(Builtin_FindId(name, &id)) << name;
        if (id < 0) return nullptr;
        const BuiltinHandler old = g_BuiltinTable.entries[id].handler;
        g_BuiltinTable.entries[id].handler = handler;
        return old;
    }

    tessel_test::TempDir work_;
    bool started_ = false;
};

}  // namespace game_test
