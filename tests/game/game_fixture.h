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
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_engine.h"
#include "core/builtin_table.h"
#include "core/game_state.h"
#include "core/memory_manager.h"
#include "pack/audio_chunk_writer.h"
#include "pack/chunk_writers.h"
#include "pack/extension_chunk_writer.h"
#include "pack/font_chunk_writer.h"
#include "pack/object_chunk_writer.h"
#include "pack/room_chunk_writer.h"
#include "pack/sprite_chunk_writer.h"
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
    // The title layout: the title room first (256 x 224, a persistent controller and the title in
    // it), the game room second, sprites 2 (subtitle) and 9 (logo) and font 0 on one page.
    bool title = false;
    // A test's own art (pages, sprites, fonts, curves), written where the title's goes; layers
    // {name, depth} added to the game room after its own; sprites of objects by object index.
    std::function<void(pack::GameDataWriter&)> art;
    std::vector<std::pair<std::string, int32_t>> layers;
    std::map<int32_t, uint32_t> objectSprites;
    // Objects placed in the game room's "Instances" layer, in this order (they come back when the
    // room restarts).
    std::vector<int32_t> roomObjects;
    // The game room's size, and the window's, when not 0 (the game's own screen is 256 x 224).
    int32_t roomWidth = 0, roomHeight = 0;
};

// The title layout's art, one 64 x 64 page: the logo red 32 x 8 with its origin at its centre, the
// subtitle green 40 x 6, and every glyph of font 0 the same white 8 x 8 block (codes 32 to 126),
// advancing 8.
constexpr int32_t kTitleRoomWidth = 256, kTitleRoomHeight = 224;
constexpr int32_t kTitleWindowWidth = 512, kTitleWindowHeight = 448;
constexpr int32_t kLogoWidth = 32, kLogoHeight = 8, kSubtitleWidth = 40, kSubtitleHeight = 6, kGlyph = 8;
constexpr int32_t kControllerObject = 2, kTitleObject = 5;

inline void FillRect(std::vector<uint8_t>* rgba, int x0, int y0, int w, int h, uint32_t abgr) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            for (int c = 0; c < 4; ++c) (*rgba)[(y * 64 + x) * 4 + c] = static_cast<uint8_t>(abgr >> (8 * c));
}

inline pack::TexturePageEntry PageRect(int x, int y, int w, int h) {
    pack::TexturePageEntry e;
    e.fields[0] = static_cast<uint16_t>(x);
    e.fields[1] = static_cast<uint16_t>(y);
    e.fields[2] = e.fields[6] = e.fields[8] = static_cast<uint16_t>(w);
    e.fields[3] = e.fields[7] = e.fields[9] = static_cast<uint16_t>(h);
    return e;
}

// A clear 64 x 64 art page, for FillRect.
inline std::vector<uint8_t> BlankArtPage() {
    return std::vector<uint8_t>(64 * 64 * 4, 0);
}

// Sprites "spr0", "spr1", ... of one pixel on page entry `entry`: the indices a test has no art
// for.
inline std::vector<pack::SpriteRecord> PlaceholderSprites(size_t count, int32_t entry) {
    std::vector<pack::SpriteRecord> sprites(count);
    for (size_t i = 0; i < sprites.size(); ++i) {
        sprites[i].name = "spr" + std::to_string(i);
        sprites[i].width = sprites[i].height = 1;
        sprites[i].frames = {entry};
    }
    return sprites;
}

// The page's entries first (the texture chunk points them at the page it makes), the page, then
// the sprites, each with the whole sprite as its box.
inline void WriteArtPage(pack::GameDataWriter& writer, const std::vector<uint8_t>& rgba,
                         const std::vector<pack::TexturePageEntry>& entries,
                         std::vector<pack::SpriteRecord> sprites) {
    pack::WriteTexturePageChunk(writer, entries);
    pack::TextureRecord page;
    page.image = pack::EncodePng(64, 64, rgba);
    pack::WriteTextureChunk(writer, true, {page});
    for (pack::SpriteRecord& sprite : sprites) {
        sprite.bbox_right = sprite.width - 1;
        sprite.bbox_bottom = sprite.height - 1;
    }
    pack::WriteSpriteChunk(writer, 2, sprites);
}

inline void WriteTitleArt(pack::GameDataWriter& writer) {
    std::vector<uint8_t> rgba = BlankArtPage();
    FillRect(&rgba, 0, 0, kLogoWidth, kLogoHeight, 0xFF0000FFu);
    FillRect(&rgba, 0, 16, kSubtitleWidth, kSubtitleHeight, 0xFF00FF00u);
    // Glyphs are sampled with a pixel around them: a clear border inside the entry.
    FillRect(&rgba, 1, 33, kGlyph, kGlyph, 0xFFFFFFFFu);
    std::vector<pack::SpriteRecord> sprites = PlaceholderSprites(10, 2);
    sprites[9].width = kLogoWidth;
    sprites[9].height = kLogoHeight;
    sprites[9].x_origin = kLogoWidth / 2;
    sprites[9].y_origin = kLogoHeight / 2;
    sprites[9].frames = {0};
    sprites[2].width = kSubtitleWidth;
    sprites[2].height = kSubtitleHeight;
    sprites[2].frames = {1};
    WriteArtPage(writer, rgba,
                 {PageRect(0, 0, kLogoWidth, kLogoHeight), PageRect(0, 16, kSubtitleWidth, kSubtitleHeight),
                  PageRect(0, 32, kGlyph + 2, kGlyph + 2)},
                 std::move(sprites));
    pack::FontRecord font;
    font.name = "fntMenu";
    font.face = "Block";
    font.page_entry = 2;
    for (int code = 32; code <= 126; ++code) {
        pack::FontGlyphRecord glyph;
        glyph.code = static_cast<uint16_t>(code);
        glyph.x = glyph.y = 1;
        glyph.w = glyph.h = static_cast<int16_t>(kGlyph);
        glyph.shift = static_cast<int16_t>(kGlyph);
        font.glyphs.push_back(glyph);
    }
    pack::WriteFontChunk(writer, {font}, true);
}

// The title room: the controller (persistent) and the title on its instance layer.
inline pack::RoomRecord TitleRoom() {
    pack::RoomRecord room;
    room.name = "rTitle";
    room.speed = 60;
    room.width = kTitleRoomWidth;
    room.height = kTitleRoomHeight;
    room.colour = 0;
    room.flags = 0x20000;
    pack::RoomInstanceEntry controller;
    controller.object = kControllerObject;
    controller.id = 100001;
    pack::RoomInstanceEntry title;
    title.object = kTitleObject;
    title.id = 100002;
    room.instances = {controller, title};
    pack::LayerRecord layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.type = 2;
    layer.instances = {100001, 100002};
    room.layers = {layer};
    return room;
}

inline std::vector<uint8_t> GameFile(const GameLayout& layout = {}) {
    const std::vector<std::string> scripts = ReadTables().at("scripts");

    pack::HeaderInfo header;
    header.display_name = "Game Code";
    header.window_width = layout.title ? kTitleWindowWidth : layout.roomWidth ? layout.roomWidth : kRoomWidth;
    header.window_height = layout.title        ? kTitleWindowHeight
                           : layout.roomHeight ? layout.roomHeight
                                               : kRoomHeight;
    header.room_order = layout.title ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0};
    header.last_instance_id =
        (layout.title ? 100002 : 100000) + static_cast<uint32_t>(layout.roomObjects.size());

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
        // Placed once in the title room, it keeps the mode and the stick maps into the game room.
        object.persistent = layout.title && name == "oGlobalController";
        if (const auto sprite = layout.objectSprites.find(static_cast<int32_t>(objects.size()));
            sprite != layout.objectSprites.end())
            object.sprite_word = sprite->second;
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
    room.width = layout.roomWidth ? layout.roomWidth : kRoomWidth;
    room.height = layout.roomHeight ? layout.roomHeight : kRoomHeight;
    room.flags = 0x20000;  // a record with layers
    for (const char* name : {"GUI", "Enemy", "Instances"}) {
        pack::LayerRecord layer;
        layer.name = name;
        layer.id = static_cast<int32_t>(room.layers.size()) + 1;
        layer.type = 2;
        layer.depth = 100 * static_cast<int32_t>(room.layers.size());
        if (std::string(name) == "Instances") {
            for (size_t i = 0; i < layout.roomObjects.size(); ++i) {
                pack::RoomInstanceEntry placed;
                placed.object = layout.roomObjects[i];
                placed.id = static_cast<int32_t>(header.last_instance_id - layout.roomObjects.size() + i + 1);
                room.instances.push_back(placed);
                layer.instances.push_back(placed.id);
            }
        }
        room.layers.push_back(layer);
    }
    for (const auto& [name, depth] : layout.layers) {
        pack::LayerRecord layer;
        layer.name = name;
        layer.id = static_cast<int32_t>(room.layers.size()) + 1;
        layer.type = 2;
        layer.depth = depth;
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
        // The title's intro sound (7) lasts long enough to be still playing after a slow start-up.
        const int frames = i == 10 ? kSongSeconds * rate : i == 7 ? 2 * rate : rate / 20;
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
    if (layout.title) WriteTitleArt(writer);
    if (layout.art) layout.art(writer);
    pack::WriteCodeChunk(writer, code);
    pack::WriteScriptChunk(writer, script_chunk);
    pack::WriteListChunk(writer, "GLOB", globals);
    pack::WriteObjectChunk(writer, objects, header.bytecode_version);
    if (layout.title)
        pack::WriteRoomChunk(writer, {TitleRoom(), room}, header.bytecode_version);
    else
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

// Writes the game file into `folder` and starts the game on it in this process as the runner does,
// running its first frame. `initialised` is set once InitGame has succeeded (from then on the game
// must be ended).
inline bool StartGameIn(const std::string& folder, const std::vector<uint8_t>& game_file,
                        bool* initialised = nullptr) {
    if (chdir(folder.c_str()) != 0) return false;
    tessel_test::WriteFileBytes("game.unx", game_file);
    MemoryManager_Init();
    GameLoadedInThisProcess() = true;
    CommandLine = "-game game.unx";
    Runner_ParseCommandLine(CommandLine.c_str());
    if (!InitGame()) return false;
    if (initialised) *initialised = true;
    Runner_Init();
    if (!GameRunning) return false;
    Run_Frame();
    return true;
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
            // As the program's pass ends: a game that ended asks for no room any more.
            GameRunning = false;
            RequestedRoom = kRoomNone;
            // As the program ends: the audio threads stop and the output device closes.
            Audio_Shutdown();
        }
        SaveAreaTest::TearDown();
    }

    // False (with the failure reported) when the runtime did not start.
    bool Start(const GameLayout& layout = {}) { return StartOn(GameFile(layout)); }
    // The same on a game file made elsewhere (the one the build packs).
    bool StartOn(const std::vector<uint8_t>& game_file) {
        if (!tessel_test::KeepGLDriverLoaded()) return false;
        return StartGameIn(work_.Path(), game_file, &started_);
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
