// The runner's settings: the command-line switches the loader reads and the settings of the
// section "Linux" of options.ini. Interim: only the fields the loader needs; the command line
// fills them when it lands (tests set them directly).
#pragma once

#include <string>

struct RunnerOptions {
    std::string gameName;    // "-game"
    bool inAWindow = false;  // "-inawindow"
    bool noAudio = false;    // "-noaudio"
    bool noErrors = false;   // "-noerrors"

    // From options.ini.
    std::string displayName;            // the window caption; empty: the header's display name
    int orientation[4] = {0, 0, 0, 0};  // landscape, landscape flipped, portrait, portrait flipped
    bool debug = false;
    int debugOverlayFlags = 0;
    bool traceScripts = false;
};
extern RunnerOptions g_RunnerOptions;

class IniFile;
// Reads the section "Linux" of options.ini (exact, case-sensitive keys; missing keys change nothing).
void RunnerOptions_ReadIni(const IniFile& ini);

// Registers the built-in function families in their fixed order. Interim: empty until the
// start-up issue fills it.
void InitTSKFunctions();
