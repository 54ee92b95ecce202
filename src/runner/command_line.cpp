/*
 * Turns one text of options into the fields of RunnerOptions and a list of words that can be read
 * back by index. Runner_JoinArguments builds such a text from argv, and Runner_ParseCommandLine
 * moves one cursor through it, word by word, until AtEnd finds only separators. Words that an
 * option takes as its argument go into g_parameters like the others, and the two getters read that
 * list until the next parse clears it.
 */
#include "runner/command_line.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/game_state.h"
#include "physics/physics_assert.h"

namespace {

std::vector<std::string> g_parameters;

// The terminating 0 is not a separator, which is what stops the skipping loops at the end of the
// text.
bool IsSeparator(unsigned char c) {
    return c >= 1 && c <= 32;
}

// Takes the next word from `*cursor`; at the end of the text the word is empty.
std::string TakeWord(const char** cursor) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    while (IsSeparator(*p)) ++p;
    std::string word;
    // Quotes may open and close inside a word: a"b c"d becomes ab cd. An unclosed quote takes the
    // rest of the text.
    bool quoted = false;
    for (; *p != 0; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (IsSeparator(*p) && !quoted) {
            break;
        } else {
            word.push_back(static_cast<char>(*p));
        }
    }
    *cursor = reinterpret_cast<const char*>(p);
    return word;
}

// An empty word cannot mark the end, since a pair of quotes gives one too. This test also keeps
// the trailing blank of a joined text from adding a word.
bool AtEnd(const char* cursor) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(cursor);
    while (IsSeparator(*p)) ++p;
    return *p == 0;
}

}  // namespace

std::string Runner_JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // The arguments -game and my game.win become -game "my game.win", which TakeWord splits
        // into the same two words.
        if (std::strpbrk(arg, " \t")) {
            line += '"';
            line += arg;
            line += '"';
        } else {
            line += arg;
        }
        line += ' ';
    }
    return line;
}

void Runner_ParseCommandLine(const char* text) {
    RunnerOptionsState& o = RunnerOptions;
    // Only the fields listed here start afresh. Others, such as trace, steam or sleepMargin, keep
    // their value from an earlier pass unless the text sets them.
    o.debug = false;
    o.noExtensions = false;
    o.record = false;
    o.playback = false;
    o.noAudio = false;
    o.inAWindow = false;
    o.debugOverlayFlags = 0;
    o.codeExecution = true;
    // The game and the next game are the pass's own: a restarted pass must not run "-exit" again.
    o.gameFile.clear();
    o.exitFile.clear();
    g_parameters.clear();
    // Failed physics checks become script errors from the first pass on.
    Physics_SetAssertHandler();
    if (!text) return;

    bool sawGame = false;
    const char* cursor = text;
    // Takes the next word whatever it is: in -game -debug the second word becomes the game file
    // and is not seen as an option. An option that ends the text gets an empty argument, which is
    // listed too.
    auto argument = [&]() {
        std::string word = TakeWord(&cursor);
        g_parameters.push_back(word);
        return word;
    };
    while (!AtEnd(cursor)) {
        std::string word = argument();
        const char* w = word.c_str();
        auto is = [w](const char* name) { return std::strcmp(w, name) == 0; };
        if (is("-debug")) {
            // Counts only ahead of the first -game: in -game a.win -debug the word is listed but
            // changes nothing.
            if (!sawGame) {
                o.debug = true;
                o.debugOverlayFlags = 2;
            }
        } else if (is("-trace")) {
            o.trace = true;
        } else if (is("-vmtrace")) {
            o.vmTrace = true;
        } else if (is("-ext")) {
            o.noExtensions = true;
        } else if (is("-noerrors")) {
            o.noErrors = true;
        } else if (is("-oldexec")) {
            o.codeExecution = false;
        } else if (is("-noaudio")) {
            o.noAudio = true;
        } else if (is("-inawindow")) {
            o.inAWindow = true;
        } else if (is("-minidump") || is("-fullminidump") || is("-outputdebugstring")) {
        } else if (is("-minidumpdir")) {
            o.minidumpDir = argument();
        } else if (is("-game")) {
            o.gameFile = argument();
            sawGame = true;
        } else if (is("-exit")) {
            o.exitFile = argument();
        } else if (is("-dir")) {
            o.dir = argument();
        } else if (is("-hbdebugpath")) {
            o.hbDebugPath = argument();
        } else if (is("-record")) {
            o.record = true;
            o.recordFile = argument();
        } else if (is("-steam")) {
            o.steam = true;
        } else if (is("-software")) {
        } else if (is("-intel")) {
            o.intel = true;
        } else if (is("-audiodebug")) {
            // Adds a bit to those already set: -debug -audiodebug gives 2 | 16 = 18.
            o.debugOverlayFlags |= 16;
        } else if (is("-debugger")) {
            o.debugger = true;
        } else if (is("-debuggerwait")) {
            o.debugger = o.debuggerWait = true;
        } else if (is("-debuggerping")) {
            o.debugger = true;
            // A missing or non-numeric word gives 0.
            o.debuggerPingPort = static_cast<int32_t>(std::strtol(argument().c_str(), nullptr, 10));
        } else if (is("-networkdebug")) {
            o.networkDebug = true;
        } else if (is("-vanillaGFX")) {
        } else if (is("-playback")) {
            o.playback = true;
            o.playbackFile = argument();
        } else if (is("-output")) {
            Console_LogFile(0).enabled = true;
            Console_LogFile(0).path = argument();
        } else if (is("-debugoutput")) {
            Console_LogFile(1).enabled = true;
            Console_LogFile(1).path = argument();
        } else if (is("-headless")) {
            HeadlessMode = true;
        } else if (is("-profiledump")) {
            o.profileDumpFile = argument();
            o.profileDumpFrames = static_cast<int32_t>(std::strtol(argument().c_str(), nullptr, 10));
        } else if (is("-sleepmargin")) {
            o.sleepMargin = static_cast<int32_t>(std::strtol(argument().c_str(), nullptr, 10));
        }
        // "-multivb", "-novb", "-compresstextures", "-manualvsync", "-nodirectinput", "-runTest"
        // and every other word: accepted, no effect.
    }
}

int Runner_GetParameterCount() {
    return static_cast<int>(g_parameters.size());
}

// The pointer belongs to the list and is valid only until the next Runner_ParseCommandLine.
const char* Runner_GetParameter(int index) {
    if (index < 0 || index >= static_cast<int>(g_parameters.size())) return nullptr;
    return g_parameters[index].c_str();
}
