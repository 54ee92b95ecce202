// Saved games and the saved rooms inside them, through the real queued load: the input is queued
// as a script's buffer and the load runs as the next step starts it, into a running game with
// rooms, layers, views, instances and tiles. A refused load must leave that game as it was, so a
// later input meets a sound game either way.
#include <cstdlib>

#include "core/runtime_error.h"
#include "data/buffer_table.h"
#include "fuzz_game.h"
#include "fuzz_support.h"
#include "run/saved_game.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!fuzz::StartGame(fuzz_game::Build(true))) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t id = fuzz::BufferWith(data, size);
    Game_LoadFromBuffer(id);
    try {
        Game_RunQueuedLoad();
    } catch (const HbTSKException&) {
        // "Save game format has changed", raised after the load was abandoned.
    }
    Buffer_Free(id);
    return 0;
}
