// The engine operations behind the game built-ins: the run state's defaults (score, lives, health
// and their captions), room requests, ending and restarting the game with the game-end code
// entries, and unpacking zip archives into the save area. Room changes are only requested here
// (RequestedRoom); the frame carries them out at its end.
#pragma once

#include <cstdint>
#include <vector>

struct RefString;

// The game's run state that scripts read and write through built-in variables.
struct GameRunState {
    bool waitingForDebugger = false;
    int32_t transitionKind = 0;
    int32_t score = 0;
    bool showScore = true;
    bool showScoreSetByScript = false;  // every assignment sets it; the saved state keeps it
    RefString* captionScore = nullptr;  // none: an empty text
    int32_t lives = -1;
    bool showLives = false;
    RefString* captionLives = nullptr;
    double health = 100.0;
    bool showHealth = false;
    RefString* captionHealth = nullptr;
    int32_t cursorSprite = -1;
};
extern GameRunState g_RunState;

// Back to the defaults of a game that has not started (GameRunning and the view being drawn
// too); captions released, "Health: " for health. The application surface is the room drawing's.
void Game_InitRunState();
// Releases the caption texts.
void Game_FreeRunState();

// Room requests. While the game is ending (RequestedRoom -100 or -400) each only logs
// "Unable to change room when exiting the game". A request for a room that does not exist, or
// past either end of the room order, ends the game at the end of the frame (-400).
void Room_Goto(int32_t index);
void Room_GotoPrevious();
void Room_GotoNext();
void Room_Restart();

// The code indices of the game-end entries ("GMEN"), in order; each runs at most once per list.
void Game_SetEndCodeEntries(const std::vector<uint32_t>& code_indices);
// Forgets the entries and their code objects.
void Game_FreeEndCodeEntries();
// True while the game-end entries run; game_end then only stores its code.
bool Game_EndScriptsRunning();

// Runs the game-end entries not yet run (global object as self and other), then requests the
// end of the game (-100).
void Game_End();
// Requests a restart (-200).
void Game_Restart();

// Unpacks the archive at `zip_path` (a real path) into the save-area folder `destination`.
// Entry i below `slot_count` gets "<destination>/<name>" in slot i of `name_buffer` (each slot
// `slot_length` bytes, always terminated). Entries whose name would leave the destination are
// logged and skipped, as are symbolic links. Returns the number of entries, 0 when the archive does not open.
int32_t Zip_Unzip(const char* zip_path, const char* destination, int32_t slot_count, int32_t slot_length,
                  char* name_buffer);
