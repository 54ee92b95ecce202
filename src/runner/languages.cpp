/*
 * Fills one global table from the language chunk and answers selection requests from it. Loading
 * frees the previous table, checks the counts against the chunk size, then allocates and fills the
 * blocks; a failure part way clears the table again. Names and texts stay pointers into the
 * game-data image, so the image must outlive the table, while the pointer arrays belong to the
 * table and are freed with it.
 */
#include "runner/languages.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "runner/game_data.h"

namespace {

LanguageState g_Languages;

const char* TextOrEmpty(const char* text) {
    return text ? text : "";
}

template <typename T>
T* AllocArray(uint32_t count) {
    return static_cast<T*>(MemoryManager::Alloc(sizeof(T) * count, __FILE__, __LINE__, true));
}

}  // namespace

const LanguageState& Language_GetState() {
    return g_Languages;
}

void Language_Free() {
    // The entries arrays are reached through the records, so they go before the record block
    // itself.
    if (g_Languages.languages) {
        for (int32_t i = 0; i < g_Languages.languageCount; ++i)
            MemoryManager::Free(g_Languages.languages[i].entries);
        MemoryManager::Free(g_Languages.languages);
    }
    MemoryManager::Free(g_Languages.entryNames);
    g_Languages = LanguageState{};
}

bool Language_LoadChunk(const GameDataImage& image, const GameDataChunk& chunk, std::string* error) {
    Language_Free();
    ChunkReader reader(image, chunk);
    reader.Skip(4);
    const int32_t language_count = reader.I32();
    const int32_t entry_count = reader.I32();
    if (reader.Ok() && (language_count < 1 || entry_count < 1)) return true;
    // Counts 4-byte words: one per entry name, then a name, a region and one text per entry for
    // each language. With 10 entries and 2 languages that is 10 + 2 * 12 = 34 words, 136 bytes.
    // The 64-bit sum cannot overflow, and checking it first keeps a damaged count from causing a
    // huge allocation.
    const uint64_t words = static_cast<uint64_t>(entry_count) +
                           static_cast<uint64_t>(language_count) * (static_cast<uint64_t>(entry_count) + 2);
    if (reader.Ok() && !CountFits(words, 4, reader.Remaining()))
        reader.Fail("language table larger than the chunk");
    if (!reader.Ok()) {
        if (error) *error = reader.Error();
        return false;
    }
    const uint32_t n = static_cast<uint32_t>(entry_count);
    const uint32_t count = static_cast<uint32_t>(language_count);
    g_Languages.entryNames = AllocArray<const char*>(n);
    for (uint32_t i = 0; i < n; ++i) g_Languages.entryNames[i] = reader.String("entry name");
    g_Languages.languages = AllocArray<LanguageRecord>(count);
    // Counted as the blocks are filled, so a failure frees exactly what was allocated.
    for (uint32_t l = 0; reader.Ok() && l < count; ++l) {
        LanguageRecord& language = g_Languages.languages[l];
        language.name = reader.String("language name");
        language.region = reader.String("language region");
        language.entries = AllocArray<const char*>(n);
        g_Languages.languageCount = static_cast<int32_t>(l + 1);
        for (uint32_t i = 0; i < n; ++i) language.entries[i] = reader.String("language text");
    }
    if (!reader.Ok()) {
        if (error) *error = reader.Error();
        Language_Free();
        return false;
    }
    // Set only after every string was read; language 0 stays current until Language_Select picks
    // another.
    g_Languages.entryCount = entry_count;
    g_Languages.current = 0;
    return true;
}

void Language_RegisterChunkReaders() {
    Runner_RegisterChunkReader("LANG", Language_LoadChunk, Language_Free);
}

void Language_Select(const char* language, const char* region) {
    if (!language || !region || g_Languages.languageCount == 0) return;
    int32_t fallback = -1;
    for (int32_t i = 0; i < g_Languages.languageCount; ++i) {
        const LanguageRecord& record = g_Languages.languages[i];
        if (std::strcmp(TextOrEmpty(record.name), language) != 0) continue;
        const char* own_region = TextOrEmpty(record.region);
        if (std::strcmp(own_region, region) == 0) {
            g_Languages.current = i;
            return;
        }
        // For records en/US, en/GB and en with an empty region, a request for en/AU sets fallback
        // to 0, keeps it at en/GB and moves it to 2.
        if (fallback < 0 || own_region[0] == '\0') fallback = i;
    }
    g_Languages.current = fallback >= 0 ? fallback : 0;
}

void Language_GetCurrent(char** name, char** region) {
    if (!name || !region) return;
    const int32_t current = g_Languages.current;
    if (current < 0 || current >= g_Languages.languageCount) {
        *name = nullptr;
        *region = nullptr;
        return;
    }
    *name = String_Duplicate(g_Languages.languages[current].name);
    *region = String_Duplicate(g_Languages.languages[current].region);
}
