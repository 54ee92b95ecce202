// Input recordings for the runs of the real game: a short text script of key events, turned into
// the raw frame file that the runner's "-playback" reads (one 5146-byte record per step).
//
// Script lines are "FRAME KEY down" or "FRAME KEY up" ("#" starts a comment, blank lines are
// skipped). A key down at frame f is pressed in step f and held from it; a key up at frame f is
// released in step f. Frames never go back. The file ends one step after the last event.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {

constexpr size_t kRecordSize = 5146;

// A script line the writer refuses; the message names the line ("line 3: ...").
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The key code of a key name as the game's keys are named (Left, Up, Right, Down, Escape, Space,
// Enter, A..Z, 0..9); -1 for a name it does not know.
int KeyCode(const std::string& name);

// The raw frame file of a script; throws ScriptError.
std::vector<uint8_t> RecordingFromScript(const std::string& script);

}  // namespace e2e
