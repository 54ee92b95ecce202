// The runner's settings: the command-line switches and the settings of the section "Linux" of
// options.ini. The runner fills them (command line, options.ini); the platform and input read them.
#pragma once

#include <cstdint>
#include <string>

// The runner switches. Set by Runner_ParseCommandLine; string switches are replaced, never cut.
struct RunnerOptionsState {
    bool debug = false;
    int32_t debugOverlayFlags = 0;
    bool trace = false;
    bool vmTrace = false;
    bool noExtensions = false;  // "-ext": native extension calls return at once
    bool noErrors = false;      // clears the show-errors option
    bool codeExecution = true;  // "-oldexec" clears it
    bool noAudio = false;
    bool inAWindow = false;
    bool steam = false;
    bool intel = false;
    bool networkDebug = false;  // explicit opt-in only: it logs packets in the clear
    // The debugger link, opt-in only: "-debugger", "-debuggerwait" (waits for the debugger) and
    // "-debuggerping <port>" (pings 127.0.0.1 at that port until a debugger connects) turn it on.
    bool debugger = false;
    bool debuggerWait = false;
    int32_t debuggerPingPort = 0;
    bool record = false;
    bool playback = false;
    std::string minidumpDir;
    std::string gameFile;
    std::string exitFile;
    std::string dir;
    std::string hbDebugPath;
    std::string recordFile;
    std::string playbackFile;
    std::string profileDumpFile;
    int32_t profileDumpFrames = 0;
    int32_t sleepMargin = 10;

    // From options.ini, section "Linux".
    std::string displayName;            // the window caption; empty: the header's display name
    int orientation[4] = {0, 0, 0, 0};  // landscape, landscape flipped, portrait, portrait flipped
    // How secure map files bind to the machine: the index whose identifier byte picks the mixing
    // position, and the 8-bit constants mixed into the byte there at an even or odd position.
    // Files written with other values do not load.
    int32_t secureMapIndex = 5;       // "SecureMapIndex", 0 or more
    int32_t secureMapMixEven = 0xA7;  // "SecureMapMixEven", 0 to 255
    int32_t secureMapMixOdd = 0x39;   // "SecureMapMixOdd", 0 to 255
};
extern RunnerOptionsState RunnerOptions;
