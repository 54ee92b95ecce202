// The chunk-reader registry: each subsystem registers the reader of its game-data chunk at start-up,
// and the runner's walk of the file hands every chunk to the reader of its tag.
#pragma once

#include <string>

#include "core/game_data_reader.h"

// A subsystem's chunk reader. False with `error` set ("<TAG>: <what> at offset 0x…") stops the load.
using ChunkReaderFunction = bool (*)(const GameDataImage& image, const GameDataChunk& chunk,
                                     std::string* error);

// Registers the reader of one of the tags the walk dispatches: "TGIN", "EMBI", "SHDR", "FEDS",
// "SPRT", "BGND", "FONT", "ROOM", "OBJT", "PATH", "TMLN", "SEQN", "ACRV", "SOND", "AUDO", "AGRP",
// "EXTN", "TAGS", "LANG". `reset`, when given, runs before every walk to free what an earlier pass
// loaded. Registering a tag again replaces its reader. A known tag without a reader is skipped
// after its "Process Chunk" line. False for a tag the walk does not dispatch.
bool Runner_RegisterChunkReader(const char* tag, ChunkReaderFunction reader, void (*reset)() = nullptr);

// What the walk asks of the registry.
// True for a tag of the list above (with or without a registered reader).
bool ChunkRegistry_IsDispatched(const char* tag);
// True for the tags the walk knows and does not read ("VARI", "STRG", "DAFL", "HELP", "RASP",
// "PSPS", "STAT").
bool ChunkRegistry_IsIgnored(const char* tag);
// The reader registered for the first four bytes of `tag`; null when there is none.
ChunkReaderFunction ChunkRegistry_Reader(const char* tag);
// Runs every registered reset, in the order their tags were first registered.
void ChunkRegistry_RunResets();
// Runs the reset registered for `tag`, if any.
void ChunkRegistry_RunReset(const char* tag);
