#include "core/ini_file.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/save_area.h"

namespace {

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

IniFile::IniFile(const char* name) {
    size_t size = 0;
    char* text = LoadSave_ReadBundleFile(name, &size);
    from_bundle_ = text != nullptr;
    if (!text) text = LoadSave_ReadSaveFile(name, &size);
    if (!text) return;
    loaded_ = true;
    const std::string all(text, size);
    MemoryManager::Free(text);

    size_t section = SIZE_MAX;
    size_t at = 0;
    while (at <= all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        const std::string line = Trim(all.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            sections_.push_back(
                Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            section = sections_.size() - 1;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || section == SIZE_MAX) continue;
        std::string value = Trim(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        lines_.push_back({section, {Trim(line.substr(0, equals)), value}});
    }
}

const IniEntry* IniFile::FindKey(const char* section, const char* key) const {
    const IniEntry* found = nullptr;
    for (const Line& line : lines_) {
        if (sections_[line.section] == section && line.entry.key == key) found = &line.entry;
    }
    return found;
}
