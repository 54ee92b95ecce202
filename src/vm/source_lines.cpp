/*
 * Maps a code offset to a source position, and a position to the text or the number of its line.
 * An entry from LineTable_Find is passed with the source text to SourceLine_GetText, which walks
 * the text on each call, or to SourceLine_GetNumber, which searches an index built once per source
 * pointer. Positions count decoded characters, not bytes. The index is cached by address alone, so
 * a text must keep its address and content once it has been indexed.
 */
#include "vm/source_lines.h"

#include <cstdint>
#include <cstring>

#include "core/hash_map.h"
#include "core/little_endian.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/utf8.h"
#include "core/vm_buffer.h"

namespace {

constexpr uint32_t kPairBytes = 8;
constexpr size_t kLineBytes = 256;
// Overwritten by the next SourceLine_GetText call that copies a line, so a caller that needs the
// text longer must copy it.
char g_lineText[kLineBytes];

struct LineEntry {
    uint32_t position;  // character position where the line's entry starts
    int32_t line;
    const char* name;  // the "#line" file name in force, or null
};

struct LineIndex {
    int32_t lineCount;
    uint32_t textLength;
    uint32_t entryCount;
    LineEntry* entries;
};

struct SourceKeyKind {
    using Key = const char*;
    // The low 8 bits are dropped, so texts that start within the same 256 bytes collide; Equals
    // still compares the full pointers.
    static uint32_t Hash(const char* key) {
        return static_cast<uint32_t>(((reinterpret_cast<uintptr_t>(key) >> 8) + 1) & 0x7FFFFFFF);
    }
    static bool Equals(const char* a, const char* b) { return a == b; }
};
using LineIndexCache = CHash<LineIndex*, SourceKeyKind>;

// Made on first use and kept, with every index in it, to the end of the process.
LineIndexCache& Cache() {
    static LineIndexCache* cache = new LineIndexCache(128);
    return *cache;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads "NAME NUMBER" after a "#line " up to the end of its line: a copy of the name (null when
// empty) and the number, clamped to 32 bits.
void ReadDirective(const char* p, char** name, int32_t* number) {
    const char* start = p;
    while (*p && *p != '\n' && !IsBlank(*p)) ++p;
    *name = nullptr;
    if (p > start) {
        const size_t length = static_cast<size_t>(p - start);
        *name = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
        // When the copy cannot be allocated the name stays null, just as for an empty one, and the
        // number is still read.
        if (*name) {
            std::memcpy(*name, start, length);
            (*name)[length] = '\0';
        }
    }
    while (IsBlank(*p)) ++p;
    // Clamping after each digit keeps the 64-bit value from overflowing however long the digits
    // run. Without digits the number is 0.
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    *number = static_cast<int32_t>(value);
}

LineIndex* BuildIndex(const char* source) {
    uint32_t capacity = 16, count = 0;
    auto* entries = static_cast<LineEntry*>(
        MemoryManager::Alloc(sizeof(LineEntry) * capacity, __FILE__, __LINE__, false));
    auto* index = static_cast<LineIndex*>(MemoryManager::Alloc(sizeof(LineIndex), __FILE__, __LINE__, true));
    if (!entries || !index) {
        MemoryManager::Free(entries);
        MemoryManager::Free(index);
        return nullptr;
    }
    auto add = [&](LineEntry e) {
        if (count == capacity) {
            auto* grown = static_cast<LineEntry*>(
                MemoryManager::ReAlloc(entries, sizeof(LineEntry) * capacity * 2, __FILE__, __LINE__));
            // A failed growth leaves `entries` at the old array, which the finished index then
            // keeps.
            if (!grown) return false;
            entries = grown;
            capacity *= 2;
        }
        entries[count++] = e;
        return true;
    };
    // This cannot fail, since the array starts with room for 16 entries.
    add({0, 1, nullptr});
    int32_t line = 1;
    const char* name = nullptr;
    uint32_t characters = 0;
    int32_t feeds = 0;
    const char* p = source;
    bool ok = true;
    while (*p && ok) {
        if (UTF8_Decode(&p) == '\n') {
            ++feeds;
            const char* q = p;
            bool directive = false;
            if (*q && *q != '\n') {
                UTF8_Decode(&q);
                directive = std::strncmp(q, "#line ", 6) == 0;
            }
            if (directive) {
                char* directive_name;
                ReadDirective(q + 6, &directive_name, &line);
                name = directive_name;
            } else if (line < INT32_MAX) {
                // Stopping at INT32_MAX avoids signed overflow after a directive with a huge
                // number.
                ++line;
            }
            // The feed itself is not counted yet, so an entry starts at the feed in front of its
            // line. For "ab", a feed and "cd" the entries start at 0 and 2, and the closing one is
            // at 5.
            ok = add({characters, line, name});
        }
        ++characters;
    }
    ok = ok && add({characters, line, nullptr});
    // Short of memory the index ends at the last entry it got.
    *index = {feeds + 1, static_cast<uint32_t>(p - source), count, entries};
    return index;
}

LineIndex* IndexOf(const char* source) {
    if (const LineIndexCache::Slot* slot = Cache().Find(source)) return slot->value;
    LineIndex* index = BuildIndex(source);
    // A failed build is not cached, so the next call for this text tries again.
    if (index) Cache().Insert(source, index);
    return index;
}

}  // namespace

LineTableEntry LineTable_Find(const VMBuffer* table, uint32_t offset) {
    if (!table || !table->m_pBuffer) return nullptr;
    const uint32_t pairs = table->m_size / kPairBytes;
    if (pairs == 0) return nullptr;
    const uint8_t* words = table->m_pBuffer;
    // This check sets up the search: the pair at low is never above the offset.
    if (LE_ReadU32(words) > offset) return nullptr;
    // The last pair not above the offset, in a table taken as sorted.
    uint32_t low = 0, high = pairs;
    // High is either past the table or a pair above the offset. With pairs at 0, 8 and 20 and
    // offset 12, low moves to 1, high drops to 2, and the pair at 8 is the result.
    while (high - low > 1) {
        const uint32_t mid = low + (high - low) / 2;
        if (LE_ReadU32(words + kPairBytes * mid) <= offset)
            low = mid;
        else
            high = mid;
    }
    return words + kPairBytes * low;
}

uint32_t LineTableEntry_Offset(LineTableEntry entry) {
    return LE_ReadU32(entry);
}

uint32_t LineTableEntry_Position(LineTableEntry entry) {
    return LE_ReadU32(entry + 4);
}

const char* SourceLine_GetText(LineTableEntry entry, const char* source) {
    if (!entry || !source) return "<unknown source line>";
    const uint32_t count = static_cast<uint32_t>(UTF8_Length(source));
    uint32_t position = LineTableEntry_Position(entry);
    if (position > count) position = count > 0 ? count - 1 : 0;
    const char* p = source;
    const char* line = source;
    for (uint32_t i = 0; i < position && *p; ++i)
        if (UTF8_Decode(&p) == '\n') line = p;
    size_t used = 0;
    for (const char* q = line; *q && *q != '\n';) {
        const char* after = q;
        UTF8_Decode(&after);
        const size_t length = static_cast<size_t>(after - q);
        // The test is on the whole character: with 254 bytes used, a 2-byte character would make
        // 256 and is left out, so the cut never splits one and the terminator always has room.
        if (used + length > kLineBytes - 1) break;
        std::memcpy(g_lineText + used, q, length);
        used += length;
        q = after;
    }
    g_lineText[used] = '\0';
    return g_lineText;
}

int32_t SourceLine_GetNumber(LineTableEntry entry, const char* source, RValue* file_name) {
    if (!entry || !source) return -1;
    const LineIndex* index = IndexOf(source);
    // A searchable index needs a starting entry and a closing one.
    if (!index || index->entryCount < 2) return -1;
    const LineEntry* entries = index->entries;
    const uint32_t last = index->entryCount - 1;  // the final entry ends the text
    uint32_t position = LineTableEntry_Position(entry);
    // The closing entry's position is the text's length in characters, so in a text of 5
    // characters position 9 becomes 4.
    if (entries[last].position > 0 && position >= entries[last].position)
        position = entries[last].position - 1;
    // The entry at or below the position whose successor lies above it.
    uint32_t low = 0, high = last;
    if (entries[0].position > position) return -1;
    while (high - low > 1) {
        const uint32_t mid = low + (high - low) / 2;
        if (entries[mid].position <= position)
            low = mid;
        else
            high = mid;
    }
    // An empty text has both its entries at 0, so position 0 lies in no line and ends here.
    if (entries[low + 1].position <= position) return -1;
    // Without a name in force, file_name is left untouched.
    if (file_name && entries[low].name) RValue_AssignString(file_name, entries[low].name);
    return entries[low].line;
}
