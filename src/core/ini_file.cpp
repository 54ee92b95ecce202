/*
 * Turns ini text into linked lists of sections and keys, and those lists back into text. The
 * constructor or OpenFromText hands a text to Parse, which moves one Cursor through it with
 * ReadSectionHeader and ReadKey and pushes what they return at the front of the lists. Lookups
 * walk from the front, so the last duplicate in a parsed text wins. Edits change the lists and set
 * dirty_; storage is written in ToText alone, and the destructor frees the lists without writing,
 * so changes must be flushed before it runs.
 */
#include "core/ini_file.h"

#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/save_area.h"

namespace {

bool IsBlank(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// Reads one text; every position is checked against the length, so no byte past it is looked at.
struct Cursor {
    const char* text;
    size_t length;
    size_t pos;

    bool AtEnd() const { return pos >= length; }
    char Peek() const { return text[pos]; }
    void SkipToLineEnd() {
        while (pos < length && !IsLineEnd(text[pos])) ++pos;
    }
    // Blanks and comments; true when a line end was passed over.
    bool SkipBlanksAndComments() {
        // SkipToLineEnd stops on the line end, not past it, so the line end after a comment is
        // counted by the next pass of the loop.
        bool crossed = false;
        while (pos < length) {
            const char c = text[pos];
            if (IsBlank(c)) {
                crossed = crossed || IsLineEnd(c);
                ++pos;
            } else if (c == '#' || c == ';') {
                SkipToLineEnd();
            } else {
                break;
            }
        }
        return crossed;
    }
    // Position of the first byte of `set` at or after pos, or length.
    size_t Find(const char* set) const {
        size_t at = pos;
        while (at < length && !std::strchr(set, text[at])) ++at;
        return at;
    }
};

// The header's section, or null when no "[...]" follows (the parse then ends).
IniSection* ReadSectionHeader(Cursor& in) {
    // Leading comments go first, so a '[' inside them opens nothing; Find then passes over other
    // text up to the next '['. The name is kept as written: "[ A ]" gives " A ", and lookups
    // compare exactly.
    in.SkipBlanksAndComments();
    const size_t open = in.Find("[");
    if (open >= in.length) return nullptr;
    in.pos = open + 1;
    const size_t close = in.Find("]");
    if (close >= in.length) return nullptr;
    // Allocated once both brackets are found, so the null returns above have nothing to free.
    auto* section = new IniSection;
    section->name.assign(in.text + open + 1, close - open - 1);
    in.pos = close + 1;
    return section;
}

// kHeader leaves the cursor on the '[' for ReadSectionHeader; kDropped means a key with no value
// on its line. ReadKey sets its out pointer for kKey alone, and the caller then owns the key.
enum class KeyRead { kKey, kHeader, kDropped, kEnd };

KeyRead ReadKey(Cursor& in, IniKey** out) {
    in.SkipBlanksAndComments();
    if (in.AtEnd()) return KeyRead::kEnd;
    if (in.Peek() == '[') return KeyRead::kHeader;
    const size_t equals = in.Find("=");
    if (equals >= in.length) return KeyRead::kEnd;
    // Trims back from the '=' but not past the start: "a b =1" gives the name "a b", and "=1"
    // gives an empty one.
    size_t name_end = equals;
    while (name_end > in.pos && std::strchr("\t\n\r #;", in.text[name_end - 1])) --name_end;
    std::string name(in.text + in.pos, name_end - in.pos);
    in.pos = equals + 1;
    if (in.AtEnd()) {
        *out = new IniKey{nullptr, std::move(name), ""};
        return KeyRead::kKey;
    }
    // A line end before any value drops the key, with the cursor already at the next item: when
    // "k=" is followed by the line "j=2", k is lost and j is read next. An empty value survives as
    // k="", the form ToText writes.
    if (in.SkipBlanksAndComments()) return KeyRead::kDropped;
    std::string value;
    if (!in.AtEnd() && (in.Peek() == '"' || in.Peek() == '\'')) {
        // The line ends are in the set so that an unclosed quote takes the rest of its own line
        // and no more.
        const char quote[] = {in.Peek(), '\r', '\n', '\0'};
        ++in.pos;
        const size_t end = in.Find(quote);
        value.assign(in.text + in.pos, end - in.pos);
        in.pos = end;
        if (end < in.length && in.text[end] == quote[0]) {
            ++in.pos;
            in.SkipToLineEnd();
        }
    } else {
        // For "k = a b ; note" the value runs up to the ';', loses its trailing blank and becomes
        // "a b"; the comment is then passed over.
        const size_t end = in.Find(";#\r\n");
        size_t value_end = end;
        while (value_end > in.pos && (in.text[value_end - 1] == ' ' || in.text[value_end - 1] == '\t'))
            --value_end;
        value.assign(in.text + in.pos, value_end - in.pos);
        in.pos = end;
        if (end < in.length && (in.text[end] == ';' || in.text[end] == '#')) in.SkipToLineEnd();
    }
    *out = new IniKey{nullptr, std::move(name), std::move(value)};
    return KeyRead::kKey;
}

void FreeKeys(IniKey* key) {
    while (key) {
        // The link must be read before its key is deleted.
        IniKey* next = key->next;
        delete key;
        key = next;
    }
}

// The quote a value is written in. A value holding '"' goes in single quotes, which the reader
// also takes; one holding both quotes or a line end cannot be read back whole in any form.
char QuoteFor(const std::string& value, bool* lossy) {
    const bool has_double = value.find('"') != std::string::npos;
    const bool has_single = value.find('\'') != std::string::npos;
    const bool has_line_end = value.find_first_of("\r\n") != std::string::npos;
    *lossy = has_line_end || (has_double && has_single);
    // A value such as a "b" goes in single quotes; it's goes in double ones. A lossy value is put
    // in double quotes all the same.
    return has_double && !has_single && !has_line_end ? '\'' : '"';
}

}  // namespace

IniFile::IniFile(const char* name) {
    if (name) {
        name_ = name;
        named_ = true;
    }
    size_t size = 0;
    char* text = name ? LoadSave_ReadSaveFile(name, &size) : nullptr;
    if (!text && name) {
        text = LoadSave_ReadBundleFile(name, &size);
        from_bundle_ = text != nullptr;
    }
    // With no text found the file stays empty but usable, and a later WriteKey can fill it.
    if (!text) return;
    Parse(text, size);
    MemoryManager::Free(text);
}

IniFile::~IniFile() {
    Clear();
}

IniFile* IniFile::OpenFromText(const char* text) {
    auto* file = new IniFile;
    if (text) file->Parse(text, std::strlen(text));
    return file;
}

void IniFile::Clear() {
    while (sections_) {
        IniSection* next = sections_->next;
        FreeKeys(sections_->keys);
        delete sections_;
        sections_ = next;
    }
}

void IniFile::Parse(const char* text, size_t length) {
    Cursor in{text, length, 0};
    if (length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        in.pos = 3;
    // Text before the first header is ignored, and a text without a header adds no section.
    IniSection* current = ReadSectionHeader(in);
    if (!current) return;
    current->next = sections_;
    sections_ = current;
    while (!in.AtEnd()) {
        IniKey* key = nullptr;
        const KeyRead read = ReadKey(in, &key);
        if (read == KeyRead::kKey) {
            // Pushing at the front lets the last duplicate win: after k=1 and k=2 in one section,
            // FindKey meets 2 first.
            key->next = current->keys;
            current->keys = key;
        } else if (read == KeyRead::kHeader) {
            current = ReadSectionHeader(in);
            if (!current) break;
            current->next = sections_;
            sections_ = current;
        } else if (read == KeyRead::kEnd) {
            break;
        }
    }
    dirty_ = false;
}

IniSection* IniFile::FindSection(const char* section) const {
    if (!section) return nullptr;
    for (IniSection* s = sections_; s; s = s->next)
        if (s->name == section) return s;
    return nullptr;
}

IniKey* IniFile::FindKey(const char* section, const char* key) const {
    IniSection* s = FindSection(section);
    if (!s || !key) return nullptr;
    for (IniKey* k = s->keys; k; k = k->next)
        if (k->name == key) return k;
    return nullptr;
}

const char* IniFile::ReadString(const char* section, const char* key, const char* default_text) const {
    const IniKey* found = FindKey(section, key);
    // The pointer belongs to the key's own string, so it must not be used after that key is
    // rewritten or deleted, or after the file is destroyed.
    return found ? found->value.c_str() : default_text;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t default_value) const {
    const IniKey* found = FindKey(section, key);
    // Parsing stops at the first character that is no decimal digit: "12px" gives 12 and "0x10"
    // gives 0.
    return found ? static_cast<int32_t>(std::strtol(found->value.c_str(), nullptr, 10)) : default_value;
}

bool IniFile::WriteKey(const char* section, const char* key, const char* value) {
    if (!section || !key) return false;
    // Set before the command check because ToText writes only a dirty file; a flush therefore
    // writes even when nothing else has changed.
    dirty_ = true;
    if (std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (std::strcmp(key, "INI_FILE_FLUSH") == 0 && value && std::strcmp(value, "NOW") == 0)
            MemoryManager::Free(ToText());
        return true;
    }
    IniSection* s = FindSection(section);
    if (!s) {
        s = new IniSection;
        s->name = section;
        s->next = sections_;
        sections_ = s;
    }
    IniKey* k = nullptr;
    for (IniKey* at = s->keys; at && !k; at = at->next)
        if (at->name == key) k = at;
    if (!k) {
        // The new key takes the old head as its next, so the list stays newest first.
        k = new IniKey{s->keys, key, ""};
        s->keys = k;
    }
    k->value = value ? value : "";
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
    IniSection* s = FindSection(section);
    if (!s || !key) return false;
    // link is the pointer that leads to the current key, so the head is unlinked like any other.
    // One key goes per call, and an older duplicate then becomes the one that lookups find.
    for (IniKey** link = &s->keys; *link; link = &(*link)->next) {
        if ((*link)->name != key) continue;
        IniKey* gone = *link;
        *link = gone->next;
        delete gone;
        dirty_ = true;
        return true;
    }
    return false;
}

bool IniFile::DeleteSection(const char* section) {
    if (!section) return false;
    for (IniSection** link = &sections_; *link; link = &(*link)->next) {
        if ((*link)->name != section) continue;
        IniSection* gone = *link;
        *link = gone->next;
        FreeKeys(gone->keys);
        delete gone;
        // Set only when a section was removed; a name that is not found leaves the file as it was.
        dirty_ = true;
        return true;
    }
    return false;
}

char* IniFile::ToText(size_t* length) {
    std::string text;
    // The text follows list order, so sections parsed as [A], [B] come out as [B], [A].
    for (const IniSection* s = sections_; s; s = s->next) {
        text += '[';
        text += s->name;
        text += "]\r\n";
        for (const IniKey* k = s->keys; k; k = k->next) {
            bool lossy = false;
            const char quote = QuoteFor(k->value, &lossy);
            if (lossy)
                DebugConsole().Output("IniFile: the value of %s in [%s] will not read back whole\n",
                                      k->name.c_str(), s->name.c_str());
            text += k->name;
            text += '=';
            text += quote;
            text += k->value;
            text += quote;
            text += "\r\n";
        }
    }
    if (dirty_ && named_) {
        if (LoadSave_WriteFile(name_.c_str(), text.data(), text.size()))
            dirty_ = false;
        else
            DebugConsole().Output("IniFile: could not write %s; the changes are kept in memory\n",
                                  name_.c_str());
    }
    // One byte more than the text holds the terminator, so the block can be used as a C string;
    // the reported length leaves it out.
    char* block = static_cast<char*>(MemoryManager::Alloc(text.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(block, text.c_str(), text.size() + 1);
    if (length) *length = text.size();
    return block;
}
