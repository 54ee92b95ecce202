#include "builtins/string_builtins.h"

#include <locale.h>
#include <wctype.h>
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/arg_access.h"
#include "core/memory_manager.h"
#include "core/runtime_error.h"
#include "core/utf8.h"
#include "core/value_operators.h"
#include "core/value_text.h"

namespace {

// Code points.

// Steps over one code point. False at the end of the text, and at a sequence cut short by the end,
// which ends the text: the cursor then stays on its lead byte.
inline bool Step(const char*& p, uint32_t& code_point) {
    const uint8_t lead = static_cast<uint8_t>(*p);
    if (lead < 0x80) {
        if (lead == 0) return false;
        code_point = lead;
        ++p;
        return true;
    }
    const char* start = p;
    code_point = UTF8_Decode(&p);
    if (p - start < UTF8_SequenceLength(lead)) {
        p = start;
        return false;
    }
    return true;
}

inline bool Step(const char*& p) {
    uint32_t ignored;
    return Step(p, ignored);
}

int64_t Length(const char* text) {
    int64_t count = 0;
    while (Step(text)) ++count;
    return count;
}

// Moves over up to n code points; how many it moved over.
int64_t Skip(const char*& p, int64_t n) {
    int64_t moved = 0;
    while (moved < n && Step(p)) ++moved;
    return moved;
}

// The end of the text's whole code points.
const char* TextEnd(const char* text) {
    while (Step(text)) {
    }
    return text;
}

// The first m code points at p equal the first m of sub.
bool CodePointsMatch(const char* p, const char* sub, int64_t m) {
    for (int64_t i = 0; i < m; ++i) {
        uint32_t a = 0;
        uint32_t b = 0;
        if (!Step(p, a) || !Step(sub, b) || a != b) return false;
    }
    return true;
}

bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Bytes of the sequence at p when it is in its one shortest well-formed form (so equal code
// points mean equal bytes), else 0. Reads nothing past the terminator.
inline int CanonicalLength(const uint8_t* p) {
    const uint8_t lead = p[0];
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return IsContinuation(p[1]) ? 2 : 0;
    if ((lead & 0xF0) == 0xE0) {
        if (!IsContinuation(p[1]) || !IsContinuation(p[2])) return 0;
        return lead == 0xE0 && p[1] < 0xA0 ? 0 : 3;
    }
    if (lead >= 0xF0 && lead <= 0xF7) {
        if (!IsContinuation(p[1]) || !IsContinuation(p[2]) || !IsContinuation(p[3])) return 0;
        return lead == 0xF0 && p[1] < 0x90 ? 0 : 4;
    }
    return 0;
}

// Walks whole well-formed code points from p until the first boundary at or past limit, counting
// them; false (p where it stopped) at a sequence that is not well-formed.
bool WalkCanonical(const char*& p, const char* limit, int64_t& count) {
    const auto* q = reinterpret_cast<const uint8_t*>(p);
    const auto* end = reinterpret_cast<const uint8_t*>(limit);
    int64_t n = count;
    bool canonical = true;
    while (q < end) {
        if (*q < 0x80) {
            ++q;
            ++n;
            continue;
        }
        const int length = CanonicalLength(q);
        if (length == 0) {
            canonical = false;
            break;
        }
        q += length;
        ++n;
    }
    p = reinterpret_cast<const char*>(q);
    count = n;
    return canonical;
}

// A needle of the position searches, measured once.
struct Needle {
    explicit Needle(const char* text) : text(text) {
        const char* end = text;
        uint32_t code_point = 0;
        canonical = true;
        while (Step(end, code_point)) {
            ++codePoints;
            if (code_point == 0) canonical = false;
        }
        bytes = static_cast<size_t>(end - text);
        int64_t ignored = 0;
        const char* walk = text;
        if (canonical) canonical = WalkCanonical(walk, end, ignored) && walk == end;
        // A needle cut short at its end is searched code point by code point: its bytes are not
        // a terminated text of their own.
        if (text[bytes] != '\0') canonical = false;
    }
    const char* text;
    size_t bytes = 0;
    int64_t codePoints = 0;
    bool canonical;  // byte and code-point comparison agree
};

// Visits every match of the needle in s from the boundary `from`, which is 1-based position
// `position`, in order, overlapping ones included: the search goes on at the code point after a
// match's first one. visit(pointer, position) returns false to stop.
template <typename Visit>
void ForEachMatch(const char* from, int64_t position, const Needle& needle, Visit visit) {
    if (needle.codePoints == 0) return;
    if (needle.canonical) {
        // Byte matches found with strstr, checked to start on a boundary by walking well-formed
        // code points up to them; any other sequence on the way sends the search to the slow path.
        // After the last match the rest is walked too, so no irregular spelling is missed.
        const char* walk = from;
        int64_t walked = position;
        for (;;) {
            const char* found = std::strstr(walk, needle.text);
            const char* limit = found ? found : walk + std::strlen(walk);
            if (!WalkCanonical(walk, limit, walked)) break;
            if (!found) return;
            if (walk == limit) {
                if (!visit(walk, walked)) return;
                walk += UTF8_SequenceLength(static_cast<uint8_t>(*walk));
                ++walked;
            }
        }
        // Matches visited so far lie in well-formed text, so the slow path finds them again: a
        // visit with no match tells the caller to start over.
        if (!visit(nullptr, -1)) return;
    }
    const char* p = from;
    int64_t at = position;
    uint32_t first = 0;
    const char* sub = needle.text;
    Step(sub, first);
    for (;;) {
        const char* here = p;
        uint32_t code_point = 0;
        if (!Step(p, code_point)) return;
        if (code_point == first && CodePointsMatch(here, needle.text, needle.codePoints)) {
            if (!visit(here, at)) return;
        }
        ++at;
    }
}

// The first match's 1-based position at or after the boundary `from` (position `position`); 0
// when none.
int64_t FindFirst(const char* from, int64_t position, const Needle& needle) {
    int64_t found = 0;
    ForEachMatch(from, position, needle, [&](const char* at, int64_t where) {
        if (!at) return true;  // restart: nothing was kept
        found = where;
        return false;
    });
    return found;
}

// The number of matches, overlapping ones included.
int64_t CountMatches(const char* text, const Needle& needle) {
    int64_t count = 0;
    ForEachMatch(text, 1, needle, [&](const char* at, int64_t) {
        count = at ? count + 1 : 0;  // a restart counts again from the start
        return true;
    });
    return count;
}

// The last match at a position of at most `last`; 0 when none.
int64_t FindLast(const char* text, const Needle& needle, int64_t last) {
    if (needle.codePoints == 0) return 0;
    int64_t found = 0;
    ForEachMatch(text, 1, needle, [&](const char* at, int64_t where) {
        if (!at) {
            found = 0;
            return true;
        }
        if (where > last) return false;
        found = where;
        return true;
    });
    return found;
}

// Results.

void SetReal(RValue& result, double value) {
    result = RValue_Real(value);
}

void SetText(RValue& result, const char* text) {
    RValue_AssignString(&result, text);
}

void SetText(RValue& result, const char* text, size_t length) {
    RValue_AssignString(&result, text, length);
}

// A block from the memory manager, freed also when an error unwinds.
struct HeapBlock {
    HeapBlock() = default;
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
    ~HeapBlock() { MemoryManager::Free(data); }
    // Room for `bytes` bytes; false when it cannot be had (the failure was reported).
    bool Reserve(int64_t bytes) {
        if (bytes > INT32_MAX) {
            MemoryManager_ReportFailure(static_cast<size_t>(bytes));
            return false;
        }
        data =
            static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(bytes), __FILE__, __LINE__, false));
        return data != nullptr;
    }
    char* data = nullptr;
};

// Rebuilds the text code point by code point: keep(code point) gives the code point to write, or
// a value above 0x1FFFFF for none.
template <typename Map>
void Rebuild(RValue& result, const char* text, Map map) {
    HeapBlock block;
    if (!block.Reserve(static_cast<int64_t>(std::strlen(text)) * 4 + 1)) return;
    char* out = block.data;
    uint32_t code_point = 0;
    while (Step(text, code_point)) {
        const uint32_t mapped = map(code_point);
        if (mapped <= 0x1FFFFF) UTF8_Encode(&out, mapped);
    }
    SetText(result, block.data, static_cast<size_t>(out - block.data));
}

constexpr uint32_t kDrop = 0xFFFFFFFFu;

bool IsAsciiLetter(uint32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiDigit(uint32_t c) {
    return c >= '0' && c <= '9';
}

// The environment's character classes, for one call: the process locale is never switched, so
// other threads formatting text see no change. Falls back to "C" when the environment names a
// locale the machine lacks.
class EnvironmentLocale {
public:
    EnvironmentLocale() {
        locale_ = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        if (!locale_) locale_ = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }
    EnvironmentLocale(const EnvironmentLocale&) = delete;
    EnvironmentLocale& operator=(const EnvironmentLocale&) = delete;
    ~EnvironmentLocale() {
        if (locale_) freelocale(locale_);
    }
    uint32_t Lower(uint32_t c) const {
        if (!locale_ || !iswupper_l(static_cast<wint_t>(c), locale_)) return c;
        return static_cast<uint32_t>(towlower_l(static_cast<wint_t>(c), locale_));
    }
    uint32_t Upper(uint32_t c) const {
        if (!locale_ || !iswlower_l(static_cast<wint_t>(c), locale_)) return c;
        return static_cast<uint32_t>(towupper_l(static_cast<wint_t>(c), locale_));
    }

private:
    locale_t locale_;
};

// The text form of any value in a block that starts at 256 bytes; the caller frees it.
char* FormatValue(const RValue* value, int32_t* length) {
    struct Block {
        ~Block() { MemoryManager::Free(buffer); }
        char* buffer = static_cast<char*>(MemoryManager::Alloc(256, __FILE__, __LINE__, false));
        int32_t capacity = 256;
    } block;
    if (!block.buffer) return nullptr;
    block.buffer[0] = '\0';
    char* cursor = block.buffer;
    RValue_FormatText(cursor, block.buffer, block.capacity, value);
    *length = static_cast<int32_t>(cursor - block.buffer);
    char* text = block.buffer;
    block.buffer = nullptr;
    return text;
}

// Byte-compared replacing at code-point boundaries; all or only the first occurrence.
void ReplaceText(RValue& result, const char* s, const char* sub, const char* replacement, bool all) {
    const size_t sub_bytes = std::strlen(sub);
    const char* end = TextEnd(s);
    if (sub_bytes == 0) {
        SetText(result, s, static_cast<size_t>(end - s));
        return;
    }
    const std::string_view text(s, static_cast<size_t>(end - s));
    const std::string_view needle(sub, sub_bytes);
    const size_t replacement_bytes = std::strlen(replacement);
    TextAccumulator out;
    const char* copied = s;  // text up to here is in the output
    const char* walk = s;    // a boundary
    size_t search = 0;
    for (;;) {
        const size_t found = text.find(needle, search);
        if (found == std::string_view::npos) break;
        const char* at = s + found;
        while (walk < at) walk += UTF8_SequenceLength(static_cast<uint8_t>(*walk));
        if (walk == at) {
            TextAccumulator_Append(out, copied, static_cast<size_t>(at - copied));
            TextAccumulator_Append(out, replacement, replacement_bytes);
            walk = at + sub_bytes;
            copied = walk;
            if (!all) break;
        }
        search = static_cast<size_t>(walk - s);
    }
    TextAccumulator_Append(out, copied, static_cast<size_t>(end - copied));
    SetText(result, out.Text(), static_cast<size_t>(out.used));
}

}  // namespace

// Text of values.

void F_String(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int32_t length = 0;
    char* text = FormatValue(&args[0], &length);
    if (!text) return;
    struct Owner {
        ~Owner() { MemoryManager::Free(text); }
        char* text;
    } owner{text};
    SetText(result, text, static_cast<size_t>(length));
}

void F_StringFormat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (args[0].kind == kValueString) {
        SetText(result, RValue_StringText(&args[0]));
        return;
    }
    const double x = Arg_GetReal(args, 0);
    const int32_t total = Arg_GetInt32(args, 1);
    const int32_t decimals = Arg_GetInt32(args, 2);
    const int64_t t = std::min<int64_t>(std::max(total, 0), kStringFormatMaxWidth);
    const int64_t d = std::min<int64_t>(std::max(decimals, 0), kStringFormatMaxWidth);
    const int64_t width = std::min<int64_t>(decimals > 0 ? t + d + 1 : t, kStringFormatMaxWidth);
    // Measured first, so any width or value fits.
    const int needed = std::snprintf(nullptr, 0, "%*.*f", static_cast<int>(width), static_cast<int>(d), x);
    if (needed < 0) return;
    HeapBlock block;
    if (!block.Reserve(static_cast<int64_t>(needed) + 1)) return;
    std::snprintf(block.data, static_cast<size_t>(needed) + 1, "%*.*f", static_cast<int>(width),
                  static_cast<int>(d), x);
    SetText(result, block.data, static_cast<size_t>(needed));
}

// Characters.

void F_Chr(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t n = Arg_GetInt32(args, 0);
    char text[5] = {};
    if (n < 128) {
        text[0] = static_cast<char>(n & 0x7F);
    } else {
        char* cursor = text;
        UTF8_Encode(&cursor, static_cast<uint32_t>(n) & 0x1FFFFF);
        *cursor = '\0';
    }
    SetText(result, text);
}

void F_AnsiChar(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char text[2] = {static_cast<char>(Arg_GetInt32(args, 0) & 0xFF), '\0'};
    SetText(result, text);
}

void F_Ord(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* s = Arg_GetString(args, 0);
    uint32_t code_point = 0;
    if (!Step(s, code_point)) code_point = 0;
    SetReal(result, code_point);
}

// Lengths.

void F_StringLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, static_cast<double>(Length(Arg_GetString(args, 0))));
}

void F_StringByteLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, static_cast<double>(std::strlen(Arg_GetString(args, 0))));
}

// Searching.

void F_StringPos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* sub = Arg_GetString(args, 0);
    const char* s = Arg_GetString(args, 1);
    SetReal(result, static_cast<double>(FindFirst(s, 1, Needle(sub))));
}

void F_StringPosExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* sub = Arg_GetString(args, 0);
    const char* s = Arg_GetString(args, 1);
    const int32_t start = Arg_GetInt32(args, 2);
    SetReal(result, 0.0);
    if (start < 0) return;
    const char* from = s;
    if (Skip(from, start) < start) return;
    const Needle needle(sub);
    if (needle.codePoints == 0) {
        const char* probe = from;
        if (Step(probe)) SetReal(result, static_cast<double>(start) + 1);
        return;
    }
    SetReal(result, static_cast<double>(FindFirst(from, static_cast<int64_t>(start) + 1, needle)));
}

void F_StringLastPos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* sub = Arg_GetString(args, 0);
    const char* s = Arg_GetString(args, 1);
    const Needle needle(sub);
    if (needle.codePoints == 0) {
        SetReal(result, static_cast<double>(Length(s)));
        return;
    }
    SetReal(result, static_cast<double>(FindLast(s, needle, INT64_MAX)));
}

void F_StringLastPosExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* sub = Arg_GetString(args, 0);
    const char* s = Arg_GetString(args, 1);
    const int32_t start = Arg_GetInt32(args, 2);
    SetReal(result, 0.0);
    // A start of 0 searches nothing, like any start before the text.
    if (start <= 0) return;
    const Needle needle(sub);
    const int64_t n = Length(s);
    const int64_t m = needle.codePoints;
    if (m > n) return;
    const int64_t last = start <= n - m ? start : n - m + 1;
    if (m == 0) {
        SetReal(result, static_cast<double>(std::min(last, n)));
        return;
    }
    SetReal(result, static_cast<double>(FindLast(s, needle, last)));
}

// Extracting and editing.

void F_StringCopy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* s = Arg_GetString(args, 0);
    const int32_t index = std::max(Arg_GetInt32(args, 1), 1);
    const int32_t count = std::max(Arg_GetInt32(args, 2), 0);
    const char* begin = s;
    Skip(begin, static_cast<int64_t>(index) - 1);
    const char* end = begin;
    uint32_t code_point = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char* here = end;
        // A sequence that decodes to 0 ends the text as a zero byte does.
        if (!Step(end, code_point)) break;
        if (code_point == 0) {
            end = here;
            break;
        }
    }
    SetText(result, begin, static_cast<size_t>(end - begin));
}

void F_StringCharAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* s = Arg_GetString(args, 0);
    const int32_t index = std::max(Arg_GetInt32(args, 1), 1);
    const char* begin = s;
    Skip(begin, static_cast<int64_t>(index) - 1);
    const char* end = begin;
    Step(end);
    SetText(result, begin, static_cast<size_t>(end - begin));
}

void F_StringOrdAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* s = Arg_GetString(args, 0);
    const int32_t index = std::max(Arg_GetInt32(args, 1), 1);
    Skip(s, static_cast<int64_t>(index) - 1);
    uint32_t code_point = 0;
    SetReal(result, Step(s, code_point) ? static_cast<double>(code_point) : -1.0);
}

void F_StringByteAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* s = Arg_GetString(args, 0);
    SetReal(result, String_ByteAt(s, Arg_GetInt32(args, 1)));
}

void F_StringSetByteAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* s = Arg_GetString(args, 0);
    const int32_t index = Arg_GetInt32(args, 1);
    const int32_t value = Arg_GetInt32(args, 2);
    const size_t length = std::strlen(s);
    if (index < 1 || static_cast<size_t>(index) > length) {
        Runtime_Error("string_set_byte_at : index beyond end of string");
        return;
    }
    HeapBlock block;
    if (!block.Reserve(static_cast<int64_t>(length) + 1)) return;
    std::memcpy(block.data, s, length + 1);
    block.data[index - 1] = static_cast<char>(value & 0xFF);
    SetText(result, block.data);
}

void F_StringDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* s = Arg_GetString(args, 0);
    const int32_t index = Arg_GetInt32(args, 1);
    const int32_t count = Arg_GetInt32(args, 2);
    const char* end = TextEnd(s);
    const char* cut = s;
    if (count < 1 || index < 1 || Skip(cut, static_cast<int64_t>(index) - 1) < index - 1 || cut == end) {
        SetText(result, s, static_cast<size_t>(end - s));
        return;
    }
    const char* rest = cut;
    Skip(rest, count);
    TextAccumulator out;
    TextAccumulator_Append(out, s, static_cast<size_t>(cut - s));
    TextAccumulator_Append(out, rest, static_cast<size_t>(end - rest));
    SetText(result, out.Text(), static_cast<size_t>(out.used));
}

void F_StringInsert(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* sub = Arg_GetString(args, 0);
    const char* s = Arg_GetString(args, 1);
    const int32_t index = Arg_GetInt32(args, 2);
    const char* at = s;
    if (index >= 1) Skip(at, static_cast<int64_t>(index) - 1);
    TextAccumulator out;
    TextAccumulator_Append(out, s, static_cast<size_t>(at - s));
    TextAccumulator_Append(out, sub, static_cast<size_t>(TextEnd(sub) - sub));
    TextAccumulator_Append(out, at, static_cast<size_t>(TextEnd(at) - at));
    SetText(result, out.Text(), static_cast<size_t>(out.used));
}

// Case and filters.

void F_StringLower(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* s = Arg_GetString(args, 0);
    const EnvironmentLocale locale;
    Rebuild(result, s, [&](uint32_t c) { return locale.Lower(c); });
}

void F_StringUpper(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* s = Arg_GetString(args, 0);
    const EnvironmentLocale locale;
    Rebuild(result, s, [&](uint32_t c) { return locale.Upper(c); });
}

void F_StringRepeat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* s = Arg_GetString(args, 0);
    const int32_t n = Arg_GetInt32(args, 1);
    const int64_t length = TextEnd(s) - s;
    if (n < 1 || length == 0) {
        SetText(result, "");
        return;
    }
    HeapBlock block;
    if (!block.Reserve(length * n + 1)) return;
    for (int32_t i = 0; i < n; ++i) std::memcpy(block.data + length * i, s, static_cast<size_t>(length));
    SetText(result, block.data, static_cast<size_t>(length * n));
}

void F_StringLetters(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Rebuild(result, Arg_GetString(args, 0), [](uint32_t c) { return IsAsciiLetter(c) ? c : kDrop; });
}

void F_StringDigits(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Rebuild(result, Arg_GetString(args, 0), [](uint32_t c) { return IsAsciiDigit(c) ? c : kDrop; });
}

void F_StringLettersDigits(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Rebuild(result, Arg_GetString(args, 0),
            [](uint32_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) ? c : kDrop; });
}

// Replacing and counting.

void F_StringReplace(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* s = Arg_GetString(args, 0);
    const char* sub = Arg_GetString(args, 1);
    ReplaceText(result, s, sub, Arg_GetString(args, 2), false);
}

void F_StringReplaceAll(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* s = Arg_GetString(args, 0);
    const char* sub = Arg_GetString(args, 1);
    ReplaceText(result, s, sub, Arg_GetString(args, 2), true);
}

void F_StringCount(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* sub = Arg_GetString(args, 0);
    const char* s = Arg_GetString(args, 1);
    const Needle needle(sub);
    SetReal(result, static_cast<double>(needle.codePoints == 0 ? Length(s) : CountMatches(s, needle)));
}

void F_StringHashToNewline(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    int32_t length = 0;
    char* owned = nullptr;
    const char* text;
    if (args[0].Kind() == kValueString) {
        text = RValue_StringText(&args[0]);
        length = static_cast<int32_t>(std::strlen(text));
    } else {
        owned = FormatValue(&args[0], &length);
        if (!owned) return;
        text = owned;
    }
    struct Owner {
        ~Owner() { MemoryManager::Free(text); }
        char* text;
    } owner{owned};
    TextAccumulator out;
    bool escaped = false;
    const char* run = text;  // bytes from here on are copied unchanged
    for (const char* p = text; p < text + length; ++p) {
        if (*p == '#' && !escaped) {
            TextAccumulator_Append(out, run, static_cast<size_t>(p - run));
            TextAccumulator_Append(out, "\r\n", 2);
            run = p + 1;
        }
        escaped = *p == '\\';
    }
    TextAccumulator_Append(out, run, static_cast<size_t>(text + length - run));
    SetText(result, out.Text(), static_cast<size_t>(out.used));
}

// Routines for compiled code.

char* String_ToAscii(const char* text) {
    if (!text || !*text) return nullptr;
    auto* out = static_cast<char*>(MemoryManager::Alloc(std::strlen(text) + 1, __FILE__, __LINE__, false));
    if (!out) return nullptr;
    char* cursor = out;
    uint32_t code_point = 0;
    while (Step(text, code_point))
        if (code_point < 128) *cursor++ = static_cast<char>(code_point);
    *cursor = '\0';
    return out;
}

char* RValue_ToNewText(const RValue* value) {
    int32_t length = 0;
    return FormatValue(value, &length);
}

int32_t String_FindPos(const char* needle, const char* text) {
    if (!needle || !text) return -1;
    const int64_t position = FindFirst(text, 1, Needle(needle));
    return position > 0 ? static_cast<int32_t>(position - 1) : -1;
}

int32_t String_ByteAt(const char* text, int32_t index) {
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0) return 0;
    const size_t at = index < 1 ? 0 : std::min(static_cast<size_t>(index), length) - 1;
    return static_cast<uint8_t>(text[at]);
}

void String_SubstringCopy(char** heap_text, const char* source, int32_t start, int32_t count) {
    MemoryManager::Free(*heap_text);
    *heap_text = nullptr;
    const char* begin = source ? source : "";
    Skip(begin, std::max(start, 0));
    const char* end = begin;
    Skip(end, std::max(count, 0));
    const size_t bytes = static_cast<size_t>(end - begin);
    auto* text = static_cast<char*>(MemoryManager::Alloc(bytes + 1, __FILE__, __LINE__, false));
    if (!text) return;
    std::memcpy(text, begin, bytes);
    text[bytes] = '\0';
    *heap_text = text;
}

void String_Append(char** heap_text, const char* text) {
    char* joined = String_Concat(*heap_text, text ? text : "");
    MemoryManager::Free(*heap_text);
    *heap_text = joined;
}
