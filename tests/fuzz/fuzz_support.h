// What every fuzz target shares: the runtime started once as the program starts it (hooks, chunk
// readers, built-in functions), a private HOME and working folder, and built-in calls by name that
// turn a script error into an ordinary failed call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/object_base.h"
#include "core/rvalue.h"

namespace fuzz {

// Once per process: a fresh HOME and working folder (with "assets/"), InitGame and the built-in
// function families. Later calls do nothing.
void InitRuntime();

// Calls the registered built-in `name` with `args`; the result is the caller's to free. A script
// error raised inside is caught and gives undefined.
RValue Call(const char* name, std::vector<RValue> args);
// The same for a handler that is not in the table (yet).
RValue CallHandler(BuiltinHandler handler, std::vector<RValue> args, int argc = -1);
// A string value of the bytes (an embedded zero ends the text as a script's string would).
RValue Text(const uint8_t* data, size_t size);

// A buffer of the script buffer table holding a copy of the bytes; free with Buffer_Free.
int32_t BufferWith(const uint8_t* data, size_t size);

// Writes the game file into the bundle and starts it as the program does: the loader, the
// header pre-pass, the chunk walk, the prepare chain and the first room. False when any step
// refuses the file.
bool StartGame(const std::vector<uint8_t>& game);

// Makes a copy of the bytes, in a block of exactly their size so a read past the end is caught, the
// pass's game-data image (as the loader's own read would).
uint8_t* UseAsGameData(const uint8_t* data, size_t size);
// After a load: what the readers made points into the image, so it goes first, as at the end of a
// run; then the loader's process-wide state is reset for the next input.
void EndGameDataLoad();

// The collector runs between a game's frames, and inputs are not frames: what an input lets go of
// waits for a collection. Held for the length of an input, this runs a complete one after every
// 256th input, so a long run's memory stays flat.
struct CollectNowAndThen {
    CollectNowAndThen() = default;
    CollectNowAndThen(const CollectNowAndThen&) = delete;
    CollectNowAndThen& operator=(const CollectNowAndThen&) = delete;
    ~CollectNowAndThen();
};

// The working folder made by InitRuntime.
const std::string& WorkFolder();

}  // namespace fuzz
