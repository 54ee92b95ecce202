// The saved game state: the run globals, the global variables, the cameras, every stored room with
// its instances and the input state, written into a buffer or a save-area file, and a queued load
// that replaces the running game at the start of the next step. A load reads and checks the whole
// state before anything of the running game changes, so a damaged, cut or foreign save is refused
// whole and leaves the game as it was.
#pragma once

#include <cstdint>

#include "core/object_base.h"

class IBuffer;

// The format version a saved state starts with.
constexpr int32_t kSavedGameVersion = 852;

// Writes the state at the buffer's position; false when the buffer is missing or could not take
// every byte.
bool Game_SaveToBuffer(int32_t buffer_id);
bool Game_WriteState(IBuffer* buffer);
// Writes the state into the save-area file `name`, replacing it whole or (on any failure, reported
// with a warning on the debug console) not at all.
bool Game_Save(const char* name);
// Reads the save-area file (else the bundle file) `name` and queues it; false with a warning when
// there is no name or file, or a load is already queued.
bool Game_Load(const char* name);
// Queues the script's buffer (held until the load runs); a later call in the same step replaces it.
bool Game_LoadFromBuffer(int32_t buffer_id);
// The queued load, run first in each step: false when nothing was queued or the state was refused.
bool Game_RunQueuedLoad();
// Whether a load waits for the next step.
bool Game_LoadQueued();
// Drops a queued load without running it (the end of the game).
void Game_ClearQueuedLoad();

// The built-ins: game_save(name), game_load(name), game_save_buffer(buffer), game_load_buffer(buffer).
void F_GameSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameLoad(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameSaveBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameLoadBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
