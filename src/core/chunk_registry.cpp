/*
 * Keeps a table from four-character chunk tags to reader and reset callbacks. Registration accepts
 * only tags on the dispatched list, and lookups compare or copy exactly four bytes, so a tag read
 * straight from file data needs no terminator. Resets run in the order the tags were first
 * registered, not in the map's order.
 */
#include "core/chunk_registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr const char* kDispatchedTags[] = {"TGIN", "EMBI", "SHDR", "FEDS", "SPRT", "BGND", "FONT",
                                           "ROOM", "OBJT", "PATH", "TMLN", "SEQN", "ACRV", "SOND",
                                           "AUDO", "AGRP", "EXTN", "TAGS", "LANG"};
constexpr const char* kIgnoredTags[] = {"VARI", "STRG", "DAFL", "HELP", "RASP", "PSPS", "STAT"};

struct RegisteredReader {
    ChunkReaderFunction reader = nullptr;
    void (*reset)() = nullptr;
    int order = 0;
};

std::map<std::string, RegisteredReader>& Readers() {
    // Built on the first call, so static initialisers in other sources can register readers
    // whatever order they run in.
    static std::map<std::string, RegisteredReader> readers;
    return readers;
}

template <size_t N>
bool InList(const char* const (&list)[N], const char* tag) {
    for (const char* known : list)
        if (std::strncmp(known, tag, 4) == 0) return true;
    return false;
}

}  // namespace

bool Runner_RegisterChunkReader(const char* tag, ChunkReaderFunction reader, void (*reset)()) {
    if (!tag || std::strlen(tag) != 4 || !ChunkRegistry_IsDispatched(tag)) return false;
    RegisteredReader& entry = Readers()[tag];
    // The subscript above has already inserted a new tag, so the first one gets order 1 and 0
    // marks a fresh entry. Registering again keeps the old position.
    if (!entry.order) entry.order = static_cast<int>(Readers().size());
    entry.reader = reader;
    entry.reset = reset;
    return true;
}

bool ChunkRegistry_IsDispatched(const char* tag) {
    return InList(kDispatchedTags, tag);
}

bool ChunkRegistry_IsIgnored(const char* tag) {
    return InList(kIgnoredTags, tag);
}

ChunkReaderFunction ChunkRegistry_Reader(const char* tag) {
    const auto it = Readers().find(std::string(tag, 4));
    return it == Readers().end() ? nullptr : it->second.reader;
}

void ChunkRegistry_RunResets() {
    std::vector<std::pair<int, void (*)()>> resets;
    for (const auto& [tag, entry] : Readers())
        if (entry.reset) resets.emplace_back(entry.order, entry.reset);
    // The map yields tags alphabetically: with "SPRT" registered first and "BGND" second, BGND
    // comes out first and the sort puts SPRT back ahead.
    std::sort(resets.begin(), resets.end());
    for (const auto& reset : resets) reset.second();
}

void ChunkRegistry_RunReset(const char* tag) {
    const auto it = Readers().find(std::string(tag, 4));
    if (it != Readers().end() && it->second.reset) it->second.reset();
}
