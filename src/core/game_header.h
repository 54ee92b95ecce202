// The records of the header chunk ("GEN8", older "GEN7"/"GENL") and the options chunk ("OPTN"):
// the game's identity, window size and flags, the bytecode version and the game's option switches.
// The runner's readers fill them; every subsystem reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr float kDefaultGameSpeed = 60.0f;

// Header state. Before any header: 800 x 480 with flags 2 (vertical-blank synchronisation).
struct GameHeader {
    bool debuggerDisabled = true;
    std::string gameName;
    std::string configName = "Default";
    std::string projectName;
    std::string displayName;
    uint32_t gameId = 0;
    uint8_t guid[16] = {};
    uint64_t value104 = 0;
    int64_t value112 = -1;
    uint32_t value120 = 0;
    uint32_t debuggerPort = 0;
    int32_t headerFormat = 0;  // 800 after the pre-pass; 700 for "GEN7"/"GENL" in the walk
    // Word 18 (from version 8): the frames per second of a layer-mode game, handed to the frame
    // timer by the walk's reader. A file without one (0, below 1 or not a number) runs at 60.
    float gameSpeed = kDefaultGameSpeed;
    int32_t applicationSurfaceWidth = 800;
    int32_t applicationSurfaceHeight = 480;
};
extern GameHeader g_GameHeader;
// The caption of the runtime's dialogs: "Made with Tessel".
extern const char* RuntimeCaption;
extern uint8_t BytecodeVersion;
extern int32_t g_WindowWidthFromHeader;
extern int32_t g_WindowHeightFromHeader;
extern uint32_t g_WindowFlags;

constexpr uint32_t kWindowFlagFullscreen = 0x1;

struct GameOptions {
    bool flags[26] = {};
    int32_t numberAfterFlag4 = 100;
    uint32_t windowColour = 0xFFFFFFu;  // 24-bit, as the chunk gives it
    int32_t number14 = 0, number21 = 0, number36 = 0, number40 = 0;
    const char* text52 = nullptr;
    int32_t nonZeroFlag = 255;
    // -sleepmargin, "@@SleepMargin" and display_set_sleep_margin; only read back by scripts.
    int32_t sleepMarginMs = 10;
    uint32_t drawColour = 0xFF000000u;  // opaque black
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
    std::vector<std::string> extraNames;
    std::vector<std::string> extraValues;
};
extern GameOptions g_GameOptions;
extern bool CollisionCompatibilityMode;

constexpr int kOptionFlagFullscreen = 0;
constexpr int kOptionFlagAudioGroups = 2;
constexpr int kOptionFlagShowCursor = 4;

// The window colour as window_get_colour reads it: alpha 255.
inline uint32_t Options_WindowColour() {
    return g_GameOptions.windowColour | 0xFF000000u;
}
