// Loads object definitions into the run loop's table the way the game data does, for benchmarks
// that need real objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/game_data_writer.h"
#include "pack/object_chunk_writer.h"
#include "run/object_chunk.h"
#include "core/game_data_reader.h"

// Writes the objects' "OBJT" chunk into `bytes`, which must outlive the objects (they read names
// from it), and loads it; false when the chunk does not load.
inline bool Bench_LoadObjects(const std::vector<pack::ObjectRecord>& objects, std::vector<uint8_t>* bytes) {
    pack::GameDataWriter writer;
    pack::WriteObjectChunk(writer, objects, 17);
    *bytes = writer.Build();
    GameDataImage image(bytes->data(), bytes->size());
    std::vector<GameDataChunk> chunks;
    std::string error;
    if (!image.Chunks(&chunks, &error)) return false;
    for (const GameDataChunk& chunk : chunks)
        if (std::string(chunk.tag) == "OBJT") return Object_Load(image, chunk, 17, &error);
    return false;
}
