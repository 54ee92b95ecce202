// The object chunk "OBJT": u32 n and n record offsets (0 leaves the index without an object).
// Each record: name, sprite, visible, solid, depth, persistent, parent, mask; the physics fields
// from bytecode version 6 (friction, awake and kinematic from 9); the points as float pairs;
// then the event list: t offsets, one per event type, each to m handler offsets, each handler
// {subtype, action count, action offsets} with the code id at byte 32 of its first action.
#pragma once

#include <cstdint>
#include <string>

#include "core/game_data_reader.h"

class CEvent;

// Fills the object table, links parents, merges inherited handlers and adds the internal object.
// False with `error` naming "OBJT", the object index and the offset when the chunk is damaged;
// the table is then left empty.
// Plugs the "OBJT" reader into the chunk walk (with the header's bytecode version).
void Object_RegisterChunkReader();
// The prepare chain's step: the header's object options, then every object's events prepared.
bool Object_PrepareAll();

bool Object_Load(const GameDataImage& image, const GameDataChunk& chunk, int32_t bytecode_version,
                 std::string* error);

// The action of an event record at a file offset (action count, action offsets; the first
// action's word at byte 32 is the code id) as a new CEvent that owns its code, owned by `index`;
// null for offset 0. False with `error` set ("<TAG>: <owner> <index>: <what> at offset 0x…").
bool Event_ReadRecord(const GameDataImage& image, const GameDataChunk& chunk, const char* owner,
                      int32_t index, uint32_t record, CEvent** event, std::string* error);

// The marker that sprite words with bit 31 set (and bits 28-30 clear) leave for the debug overlay.
bool Object_SpriteOverlayMarker();
