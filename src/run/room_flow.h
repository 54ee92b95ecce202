// Starting and ending the game and its rooms: the first room with the game-start events, a room's
// creation order (Pre-Create, pre-create code, Create, creation code, then Game Start, the room's
// creation code and Room Start), persistent rooms kept and restored, persistent instances carried
// from room to room; and UpdateActiveLists, which carries out the instance changes that scripts
// made while instances were being walked.
#pragma once

#include <cstdint>
#include <vector>

class CRoom;

// (Re)starts the game: event lists, extension initialisers, room states, the first room.
void StartGame();
void StartRoom(int32_t room_index, bool game_start);
void EndRoom(bool game_end);
// Ends the current room and starts `room_index`; an index that names no room ends the game.
void SwitchRoom(int32_t room_index);
// Ends the room with Game End and destroys every room state.
void Run_End();
// The run's globals before the first room: score, lives, cursor, transition and the step count.
void Run_ResetGlobals();
// Activation changes, object changes, depth changes and the stream service, in that order.
void UpdateActiveLists();

// The current room's index; -1 before the first room and after the run.
extern int32_t Run_RoomIndex;
// The saved state of a room (a persistent room that was left, or the current one); null when none.
CRoom* Run_RoomState(int32_t room_index);
int32_t Run_RoomStateCount();
// A loaded game's room states in place of the running ones, which are destroyed (with GameDataV2
// their views forget their cameras first, so the cameras already loaded survive). The current room
// becomes the state at `current_index`, none outside the states. No event runs; the instances of
// the current room are left for the caller to enter into the id map and the collision tree.
void Run_ReplaceRoomStates(std::vector<CRoom*> states, int32_t current_index);
// Destroys the carried instances still waiting and frees the carried arrays (the game's end).
void Run_FreeCarriedInstances();
