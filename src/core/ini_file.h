// Ini files: sections of "key=value" lines. Interim: a minimal reader (whole file parsed at open,
// exact names, the last duplicate wins) until the file built-ins bring the full one.
#pragma once

#include <string>
#include <vector>

struct IniEntry {
    std::string key;
    std::string value;
};

class IniFile {
public:
    // Opens the named file: the bundle first, else the save area. Nothing read: no entries.
    explicit IniFile(const char* name);

    // The entry of `key` in `section` (exact, case-sensitive); the last duplicate wins. Null when
    // there is none.
    const IniEntry* FindKey(const char* section, const char* key) const;
    // The section names in file order (a section given twice is listed twice).
    const std::vector<std::string>& Sections() const { return sections_; }

    bool Loaded() const { return loaded_; }
    // True when the text came from the read-only bundle, not the writable save area.
    bool FromBundle() const { return from_bundle_; }

private:
    struct Line {
        size_t section;
        IniEntry entry;
    };
    std::vector<std::string> sections_;
    std::vector<Line> lines_;
    bool loaded_ = false;
    bool from_bundle_ = false;
};
