/*
 * Keeps one table in memory and moves it to and from a small binary file. Adding a score shifts
 * the lower entries down and marks the table changed; saving encodes it only while that mark is
 * set, and loading decodes over whatever the table holds. The file is a 4-byte tag, the total size
 * and ten entries, each a name length, the name padded to a multiple of four and the score, with
 * numbers stored low byte first.
 */
#include "run/highscore.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/save_area.h"

namespace {

constexpr char kFileName[] = "hiscore.dat";
constexpr char kMagic[4] = {'H', 'I', 'S', 'C'};
// Longer names end the reading of a file.
constexpr uint32_t kMaxNameLength = 256;

struct HighScoreEntry {
    std::string name;  // empty: none
    int32_t score = 0;
};

struct HighScoreTable {
    HighScoreEntry entries[kHighScoreCount + 1];  // 0 holds the default name
    int32_t lastAdded = 0;
    bool changed = false;
};

HighScoreTable& Table() {
    static HighScoreTable table;
    return table;
}

// Rounds up to a multiple of 4: 5 gives 8 & ~3 = 8, while 0 and 8 stay as they are.
size_t Padded(size_t length) {
    return (length + 3) & ~static_cast<size_t>(3);
}

void PutU32(std::vector<unsigned char>* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<unsigned char>(value >> shift));
}

// A name the reader would refuse is cut to the longest whole UTF-8 text it takes, so one long
// name never costs the entries behind it.
size_t StoredLength(const std::string& name) {
    if (name.size() <= kMaxNameLength) return name.size();
    // name[length] is the first byte cut off. If it continues a character, the cut moves back: a
    // two-byte character at 255 and 256 is dropped whole, leaving 255 bytes.
    size_t length = kMaxNameLength;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    return length;
}

std::vector<unsigned char> Encode(const HighScoreTable& table) {
    std::vector<unsigned char> out(kMagic, kMagic + 4);
    PutU32(&out, 0);  // the size, known at the end
    for (int32_t p = 1; p <= kHighScoreCount; ++p) {
        const HighScoreEntry& entry = table.entries[p];
        const size_t length = StoredLength(entry.name);
        PutU32(&out, static_cast<uint32_t>(length));
        out.insert(out.end(), entry.name.begin(), entry.name.begin() + static_cast<std::ptrdiff_t>(length));
        // The length written above excludes this filler; Decode works it out again with Padded.
        out.resize(out.size() + Padded(length) - length, 0xF0);
        PutU32(&out, static_cast<uint32_t>(entry.score));
    }
    const uint32_t size = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<unsigned char>(size >> (8 * i));
    return out;
}

// Entries from position 1 on, as long as each lies whole inside the data.
void Decode(HighScoreTable* table, const unsigned char* data, size_t size) {
    // Starts behind the tag and size. The caller must pass at least 8 bytes, or size - at would
    // wrap.
    size_t at = 8;
    for (int32_t p = 1; p <= kHighScoreCount; ++p) {
        if (size - at < 4) return;
        const uint32_t length = LE_ReadU32(data + at);
        // Beyond its own length word, an entry needs its padded name and 4 bytes of score.
        if (length > kMaxNameLength || size - at - 4 < Padded(length) + 4) return;
        const unsigned char* name = data + at + 4;
        table->entries[p].name.assign(reinterpret_cast<const char*>(name), length);
        table->entries[p].score = LE_ReadI32(name + Padded(length));
        at += 4 + Padded(length) + 4;
    }
}

}  // namespace

void HighScore_Reset() {
    HighScoreTable& table = Table();
    for (int32_t p = 1; p <= kHighScoreCount; ++p) table.entries[p] = {table.entries[0].name, 0};
}

void HighScore_Add(const char* name, int32_t score) {
    HighScoreTable& table = Table();
    int32_t p = 1;
    while (p <= kHighScoreCount && table.entries[p].score >= score) ++p;
    if (p > kHighScoreCount) return;
    // Works from the bottom up so that an entry is moved on before it is overwritten: with p = 3,
    // 9 goes to 10 first and 3 to 4 last.
    for (int32_t q = kHighScoreCount; q > p; --q) table.entries[q] = std::move(table.entries[q - 1]);
    table.entries[p] = {name ? name : "", score};
    table.lastAdded = p - 1;
    table.changed = true;
}

int32_t HighScore_GetValue(int32_t position) {
    if (position < 0 || position > kHighScoreCount) return 0;
    return Table().entries[position].score;
}

// The pointer leads into the table's own string, so it holds only until that entry changes.
const char* HighScore_GetName(int32_t position) {
    if (position < 0 || position > kHighScoreCount) return "";
    return Table().entries[position].name.c_str();
}

int32_t HighScore_LastAdded() {
    return Table().lastAdded;
}

bool HighScore_Changed() {
    return Table().changed;
}

void HighScore_Load() {
    HighScoreTable& table = Table();
    size_t size = 0;
    char* data = LoadSave_ReadSaveFile(kFileName, &size);
    // The length test must come before the reads of the header. A file shorter than its stored
    // size is refused whole, leaving the table as it was.
    if (data && size >= 8 && std::memcmp(data, kMagic, 4) == 0 && size >= LE_ReadU32(data + 4))
        Decode(&table, reinterpret_cast<const unsigned char*>(data), size);
    MemoryManager::Free(data);
    table.changed = false;
}

void HighScore_Save() {
    HighScoreTable& table = Table();
    if (!table.changed) return;
    const std::vector<unsigned char> bytes = Encode(table);
    if (!LoadSave_WriteFile(kFileName, bytes.data(), bytes.size())) {
        DebugConsole().Output("HighScore_Save: could not write %s; the previous table is kept\n", kFileName);
        return;
    }
    table.changed = false;
}
