// The command line of a pass: joining the program's arguments into one text, splitting it into
// words for the parameter list, and the runner switches those words set.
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
};
extern RunnerOptionsState RunnerOptions;

// Joins the arguments after the program name: each followed by one blank, one holding a blank or
// a tab wrapped in double quotes. The caller appends the default game.
std::string Runner_JoinArguments(int argc, const char* const* argv);

// Splits `text` into words (bytes 1..32 separate; a double quote toggles quoting and is dropped),
// appends every word to the parameter list and applies the options among them. Null: only the
// per-pass resets.
void Runner_ParseCommandLine(const char* text);

// The words of the last parse, options and their arguments alike.
int Runner_GetParameterCount();
// A word of the parameter list, null when `index` is out of range.
const char* Runner_GetParameter(int index);
