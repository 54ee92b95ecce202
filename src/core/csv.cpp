#include "core/csv.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/memory_manager.h"
#include "core/save_area.h"

namespace {

struct Line {
    const char* begin;
    const char* end;
};

inline bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Every run of CR and LF ends a line; empty lines do not count. A zero byte ends a line's text
// (what follows it up to the line end is not part of any field).
std::vector<Line> SplitLines(const char* data, size_t size) {
    std::vector<Line> lines;
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
        while (p < end && IsLineEnd(*p)) ++p;
        if (p == end) break;
        const char* begin = p;
        while (p < end && !IsLineEnd(*p)) ++p;
        const char* text_end = begin;
        while (text_end < p && *text_end != '\0') ++text_end;
        lines.push_back({begin, text_end});
    }
    return lines;
}

// Splits one line into fields and calls field(index, text) for each. A quote at the start of the
// line or after a field-ending comma opens a quoted field; inside it a quote followed by a comma
// or the line end closes it. Any other quote is held back, and the next such quote of the line is
// written as one literal quote. Returns the number of fields.
template <typename FieldFn>
int64_t SplitFields(const Line& line, std::string& field, FieldFn&& emit) {
    int64_t index = 0;
    bool quoted = false;
    bool at_start = true;
    bool held_quote = false;
    field.clear();
    for (const char* p = line.begin; p < line.end; ++p) {
        const char c = *p;
        if (at_start) {
            at_start = false;
            if (c == '"') {
                quoted = true;
                continue;
            }
        }
        if (c == ',' && !quoted) {
            if (!emit(index++, field)) return -1;
            field.clear();
            at_start = true;
            continue;
        }
        if (c == '"') {
            const bool closes = quoted && (p + 1 == line.end || p[1] == ',');
            if (closes) {
                quoted = false;
            } else if (held_quote) {
                field.push_back('"');
                held_quote = false;
            } else {
                held_quote = true;
            }
            continue;
        }
        field.push_back(c);
    }
    if (!emit(index++, field)) return -1;
    return index;
}

}  // namespace

int CSV_LoadBlock(const char* data, size_t size) {
    if (!data || size == 0) return -1;
    const std::vector<Line> lines = SplitLines(data, size);
    if (lines.empty()) return -1;

    std::string field;
    const int64_t width = SplitFields(lines[0], field, [](int64_t, const std::string&) { return true; });
    const int64_t height = static_cast<int64_t>(lines.size());
    // Both come from the file: the product must fit what a grid can hold.
    if (width < 1 || width > INT32_MAX || height > INT32_MAX || width * height > kDsGridMaxCells) return -1;

    const int id = DsGrid_Create(static_cast<int>(width), static_cast<int>(height));
    if (id < 0) return -1;
    for (int64_t y = 0; y < height; ++y) {
        auto store = [&](int64_t x, const std::string& text) {
            return x >= width ||
                   DsGrid_SetCellText(id, static_cast<int>(x), static_cast<int>(y), text.c_str());
        };
        if (SplitFields(lines[y], field, store) < 0) {
            DsGrid_Destroy(id);
            return -1;
        }
    }
    return id;
}

int CSV_Load(const char* file_name) {
    if (!file_name) return -1;
    // The player's copy in the save area wins over the one shipped in the bundle.
    size_t size = 0;
    char* block = LoadSave_ReadSaveFile(file_name, &size);
    if (!block) block = LoadSave_ReadBundleFile(file_name, &size);
    if (!block) return -1;
    const int id = CSV_LoadBlock(block, size);
    MemoryManager::Free(block);
    return id;
}
