/*
 * Converts controller mapping lines into records and back, and keeps the shared ones in a single
 * linked list. Loaded text is cut into lines by GamepadMapping_AddFromText, each line becomes a
 * record in GamepadMapping_Parse, and GamepadMapping_AddToDatabase pushes that record onto the
 * head of the list. GamepadMapping_Find stops at the first match from the head, so the order of
 * loading decides which of several records for one GUID wins. A parsed record belongs to the
 * caller until it is pushed.
 */
#include "input/gamepad_mapping.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/file_support.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/save_area.h"
#include "input/hooks.h"

namespace {

// The position in this table is the slot number, used by FindSlot when parsing, by ToString when
// writing and by the code that reads slots. Moving an entry would silently give its key another
// role.
const char* const kSlotKeys[kMappingSlotCount] = {
    "a",
    "b",
    "x",
    "y",
    "leftshoulder",
    "rightshoulder",
    "lefttrigger",
    "righttrigger",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
    "leftx",
    "lefty",
    "rightx",
    "righty",
    "back",
};

GamepadMapping* g_Database = nullptr;

// A piece of the text being parsed: never read past `length`.
struct Span {
    // Points into a larger text and is not zero-terminated, so it must not outlive that text or be
    // passed where a C string is expected.
    const char* text;
    size_t length;

    // Reads past the end give a zero character, which lets the value parser look ahead without
    // checking lengths.
    char At(size_t i) const { return i < length ? text[i] : '\0'; }
    std::string Copy() const { return std::string(text, length); }
    // The lengths must agree first, so "left" does not match "leftx", while "LeftX" does.
    bool EqualsIgnoringCase(const char* word) const {
        return std::strlen(word) == length && strncasecmp(text, word, length) == 0;
    }
};

// Leading decimal digits from `start` (none: 0), saturated at INT32_MAX.
int32_t ReadNumber(Span value, size_t start) {
    // 64 bits wide so that the multiplication cannot overflow before the check: the value entering
    // it is at most INT32_MAX. "12.4" read from position 0 gives 12, because the dot ends the
    // digits.
    int64_t number = 0;
    for (size_t i = start; i < value.length && value.text[i] >= '0' && value.text[i] <= '9'; ++i) {
        number = number * 10 + (value.text[i] - '0');
        if (number > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(number);
}

// Names are matched without regard to case, and an unknown one counts as Windows (0).
int32_t PlatformFromName(Span value) {
    if (value.EqualsIgnoringCase("windows")) return 0;
    if (value.EqualsIgnoringCase("mac os x")) return 1;
    if (value.EqualsIgnoringCase("linux")) return 6;
    if (value.EqualsIgnoringCase("android")) return 4;
    return 0;
}

const char* PlatformName(int32_t platform) {
    switch (platform) {
        case 1:
            return "Mac OS X";
        case 4:
            return "android";
        case 6:
            return "linux";
        default:
            return "Windows";
    }
}

// Returns -1 for an unknown key, which makes the parser skip that field and carry on with the
// next.
int FindSlot(Span key) {
    for (int slot = 0; slot < kMappingSlotCount; ++slot) {
        if (key.EqualsIgnoringCase(kSlotKeys[slot])) return slot;
    }
    return -1;
}

// An optional sign moves the kind letter from position 0 to 1, and `at` carries that shift. For
// "-a1~" the sign sets flag 2 and at = 1, the number at position 2 gives axis 1, and the mark at
// position 3 adds flag 4, so flags end as 6.
void ParseSlotValue(Span value, MappingSlot* slot) {
    size_t at = 0;
    // A key given twice in one line parses into the same slot, so marks from the earlier value
    // must not linger.
    slot->flags = 0;
    if (value.At(0) == '+') {
        slot->flags = kMappingPositiveHalf;
        at = 1;
    } else if (value.At(0) == '-') {
        slot->flags = kMappingNegativeHalf;
        at = 1;
    }
    switch (value.At(at)) {
        case 'a':
            slot->kind = kMappingAxis;
            slot->index = ReadNumber(value, at + 1);
            // The mark is looked for right after a one-digit axis number only.
            if (value.At(at + 2) == '~') slot->flags |= kMappingInverted;
            break;
        case 'b':
            slot->kind = kMappingButton;
            slot->index = ReadNumber(value, at + 1);
            break;
        case 'h':
            slot->kind = kMappingHat;
            slot->index = ReadNumber(value, at + 1);
            // The mask is read two places after the hat number starts, the layout of "h0.4": hat
            // 0, a dot, mask 4.
            slot->hatMask = ReadNumber(value, at + 3);
            break;
        default:
            // Kind and index are not touched here, so the slot stays unset unless an earlier field
            // filled it.
            DebugConsole().Output("Unable to parse gamepad mapping value - %s", value.Copy().c_str());
            break;
    }
}

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

const char* GamepadMapping_SlotKey(int slot) {
    return slot >= 0 && slot < kMappingSlotCount ? kSlotKeys[slot] : "";
}

GamepadMapping::GamepadMapping(const char* guid_text, const char* name_text)
    : guid(String_Duplicate(guid_text)),
      name(String_Duplicate(name_text)),
      platform(Input_GetPlatformType()) {
    // The -1 index matters to readers of the slots, which treat a negative index as "reads 0".
    for (MappingSlot& slot : slots) slot = {kMappingUnset, -1, -1, 0};
}

// Does not unlink the record, so one that is in the database must be taken off the list before it
// is deleted.
GamepadMapping::~GamepadMapping() {
    MemoryManager::Free(guid);
    MemoryManager::Free(name);
}

// Flags are not written: a slot parsed from "+a2" comes out as "a2". The text ends with a comma,
// which the parser accepts.
char* GamepadMapping::ToString() const {
    std::string text;
    text += guid ? guid : "";
    text += ',';
    text += name ? name : "";
    text += ",platform:";
    text += PlatformName(platform);
    text += ',';
    // The longest value, a hat with two 11-character negative numbers, takes 24 characters plus
    // the terminator.
    char value[48];
    for (int i = 0; i < kMappingSlotCount; ++i) {
        const MappingSlot& slot = slots[i];
        switch (slot.kind) {
            case kMappingAxis:
                std::snprintf(value, sizeof value, "a%d", slot.index);
                break;
            case kMappingButton:
                std::snprintf(value, sizeof value, "b%d", slot.index);
                break;
            case kMappingHat:
                std::snprintf(value, sizeof value, "h%d.%d", slot.index, slot.hatMask);
                break;
            default:
                // Continues the loop over slots, not the switch, so an unset slot adds no key.
                continue;
        }
        text += kSlotKeys[i];
        text += ':';
        text += value;
        text += ',';
    }
    char* out = static_cast<char*>(MemoryManager::Alloc(text.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

GamepadMapping* GamepadMapping_Parse(const char* text) {
    return text ? GamepadMapping_Parse(text, std::strlen(text)) : nullptr;
}

// For "03ab,Pad,platform:Linux,a:b0" the record gets GUID "03ab", name "Pad", platform 6, and slot
// 0 set to button 0. Searches are limited by `end`, so the text needs no terminator.
GamepadMapping* GamepadMapping_Parse(const char* text, size_t length) {
    if (!text) return nullptr;
    const char* end = text + length;
    const char* first = static_cast<const char*>(std::memchr(text, ',', length));
    if (!first) return nullptr;
    const char* second = static_cast<const char*>(std::memchr(first + 1, ',', end - first - 1));
    if (!second) return nullptr;
    const std::string guid(text, first), name(first + 1, second);
    // The constructor fills in the running platform, so a line with no platform field matches on
    // the machine that loaded it.
    GamepadMapping* mapping = new GamepadMapping(guid.c_str(), name.c_str());
    for (const char* field = second + 1; field < end;) {
        const char* comma = static_cast<const char*>(std::memchr(field, ',', end - field));
        const char* field_end = comma ? comma : end;
        const char* colon = static_cast<const char*>(std::memchr(field, ':', field_end - field));
        // An empty field counts too, so ",," ends the parse; the record is still returned with the
        // slots read so far.
        if (!colon) break;  // the rest of the string is ignored
        const Span key{field, static_cast<size_t>(colon - field)};
        const Span value{colon + 1, static_cast<size_t>(field_end - colon - 1)};
        if (key.EqualsIgnoringCase("platform")) {
            mapping->platform = PlatformFromName(value);
        } else if (value.length > 0) {
            const int slot = FindSlot(key);
            if (slot >= 0) ParseSlotValue(value, &mapping->slots[slot]);
        }
        if (!comma) break;
        field = comma + 1;
    }
    return mapping;
}

// Duplicates are not looked for: a newer record with the same GUID and platform simply hides the
// older one from GamepadMapping_Find.
void GamepadMapping_AddToDatabase(GamepadMapping* mapping) {
    mapping->inDatabase = 1;
    mapping->next = g_Database;
    g_Database = mapping;
}

GamepadMapping* GamepadMapping_Database() {
    return g_Database;
}

void GamepadMapping_ClearDatabaseForTest() {
    while (GamepadMapping* mapping = g_Database) {
        // The head moves on first, because `next` is gone once the record is deleted.
        g_Database = mapping->next;
        delete mapping;
    }
}

int GamepadMapping_AddFromText(const char* text, size_t length) {
    if (!text) return 0;
    int added = 0;
    size_t at = 0;
    do {
        size_t line_end = at;
        while (line_end < length && !IsLineBreak(text[line_end])) ++line_end;
        const std::string line(text + at, line_end - at);
        if (line.empty() || line[0] != '#') {
            if (GamepadMapping* mapping = GamepadMapping_Parse(line.data(), line.size())) {
                GamepadMapping_AddToDatabase(mapping);
                ++added;
            } else {
                DebugConsole().Output("Unable to parse mapping string - %s\n", line.c_str());
            }
        }
        // Skipping the whole run of breaks makes "\r\n" one line end and guarantees progress even
        // when the line was empty.
        at = line_end;
        while (at < length && IsLineBreak(text[at])) ++at;
    } while (at < length);
    return added;
}

int GamepadMapping_AddFromFile(const char* name) {
    size_t size = 0;
    char* data = LoadSave_ReadScriptFile(name, &size);
    if (!data) return 0;
    const int added = GamepadMapping_AddFromText(data, size);
    // The records hold their own copies of GUID and name, so the file buffer is no longer needed.
    MemoryManager::Free(data);
    return added;
}

void GamepadMapping_GuidText(const uint8_t guid[16], char out[33]) {
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // High four bits first, so byte 0x3a becomes "3a".
        out[2 * i] = kHex[guid[i] >> 4];
        out[2 * i + 1] = kHex[guid[i] & 15];
    }
    out[32] = '\0';
}

GamepadMapping* GamepadMapping_Find(const uint8_t guid[16]) {
    char text[33];
    GamepadMapping_GuidText(guid, text);
    const int platform = Input_GetPlatformType();
    for (GamepadMapping* mapping = g_Database; mapping; mapping = mapping->next) {
        // Case is ignored because GUIDs in mapping texts may use capitals, while the generated
        // text is lower case.
        if (mapping->platform == platform && mapping->guid && strcasecmp(mapping->guid, text) == 0)
            return mapping;
    }
    return nullptr;
}

void GamepadMapping_LoadDatabase() {
    GamepadMapping_AddFromText(kGamepadBuiltinMappings, kGamepadBuiltinMappingsLength);
    GamepadMapping_AddFromFile("gamecontrollerdb.txt");
    // The value is ours to free, whether or not it parsed.
    if (char* value = Platform_GetEnv("SDL_GAMECONTROLLERCONFIG")) {
        if (GamepadMapping* mapping = GamepadMapping_Parse(value)) GamepadMapping_AddToDatabase(mapping);
        MemoryManager::Free(value);
    }
}
