// Ini files: sections of key lines, parsed into lists held newest first, looked up by exact name,
// changed and written back as "[name]" lines and key="value" lines ended by CR LF. Files are read
// from the save area, else the bundle (so a bundled default never hides the player's saved file),
// and written to the save area with the atomic whole-file write.
#pragma once

#include <cstdint>
#include <string>

struct IniKey {
    IniKey* next = nullptr;
    std::string name;
    std::string value;
};

struct IniSection {
    IniSection* next = nullptr;
    IniKey* keys = nullptr;  // newest first
    std::string name;
};

class IniFile {
public:
    // Reads the named file (save area, else bundle) and parses it; a missing file gives an empty
    // file that keeps the name.
    explicit IniFile(const char* name);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // A file made from a text: it has no name and is never written.
    static IniFile* OpenFromText(const char* text);

    // The newest section of that name, or null.
    IniSection* FindSection(const char* section) const;
    // The newest key of that name in the newest section of that name (older sections are not
    // searched); null when either is missing or either name is null.
    IniKey* FindKey(const char* section, const char* key) const;
    // The stored value, or the default.
    const char* ReadString(const char* section, const char* key, const char* default_text) const;
    // The value through strtol (0 without digits), or the default when the key is missing.
    int32_t ReadInt(const char* section, const char* key, int32_t default_value) const;

    // Sets the value (null: empty), adding the section and key at the front when missing; the
    // section "SYSTEM_COMMAND" is never stored, and its key "INI_FILE_FLUSH" = "NOW" writes the
    // file at once. False for a null section or key.
    bool WriteKey(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);

    // Builds the text and, when dirty and named, writes it; the file stays dirty (and the console
    // names it) when the write fails. A memory-manager block the caller frees; `length` may be null.
    char* ToText(size_t* length = nullptr);

    // Sections newest first.
    IniSection* Sections() const { return sections_; }
    const char* Name() const { return named_ ? name_.c_str() : nullptr; }
    bool Dirty() const { return dirty_; }
    // True when a text was read and it came from the read-only bundle, not the save area.
    bool FromBundle() const { return from_bundle_; }

private:
    IniFile() = default;
    void Parse(const char* text, size_t length);
    void Clear();

    std::string name_;
    bool named_ = false;
    IniSection* sections_ = nullptr;
    bool dirty_ = false;
    bool from_bundle_ = false;
};
