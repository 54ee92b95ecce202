/*
 * Turns the script chunk into a local array of records and hands it to the core's script table
 * only after every record has been read, so a damaged chunk changes nothing there.
 */
#include "runner/script_chunk.h"

#include <cstdio>
#include <vector>

#include "core/script.h"

bool Script_Load(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    ChunkReader reader(image, chunk);
    const uint32_t count = reader.Count(4, "script count");
    std::vector<ScriptRecord> records;
    if (reader.Ok()) records.resize(count, ScriptRecord{nullptr, 0});
    for (uint32_t i = 0; reader.Ok() && i < count; ++i) {
        const uint32_t at = reader.Position();
        const uint32_t offset = reader.U32();
        // The entry keeps its null name, so later scripts keep their index.
        if (offset == 0) continue;
        // Subtracting avoids the wrap that offset + 8 could have: in an image of 100 bytes, 92
        // passes and 93 leaves only 7 bytes.
        if (offset > image.Size() || image.Size() - offset < 8) {
            // Moves back so that the error gives the position of the bad offset.
            reader.Seek(at);
            char what[64];
            std::snprintf(what, sizeof what, "script record offset 0x%x outside the file", offset);
            reader.Fail(what);
            break;
        }
        GameDataChunk record_site = chunk;
        record_site.offset = offset;
        record_site.length = 8;
        ChunkReader record(image, record_site);
        const char* name = record.String("script name");
        if (record.Ok() && !name) record.Fail("script name missing");
        const uint32_t code_index = record.U32();
        if (!record.Ok()) {
            if (error) *error = record.Error();
            return false;
        }
        records[i] = ScriptRecord{name, code_index};
    }
    if (!reader.Ok()) {
        if (error) *error = reader.Error();
        return false;
    }
    Script_LoadRecords(records.data(), static_cast<int32_t>(records.size()));
    return true;
}
