// Gamepad mapping texts (the built-in text, "gamecontrollerdb.txt", SDL_GAMECONTROLLERCONFIG): the
// first byte picks the reader, the rest is the text. Pick 0 parses it as one mapping string, pick 1
// reads it as a database text into an emptied database and looks up the GUIDs it names.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "fuzz_support.h"
#include "input/evdev_joystick.h"
#include "input/gamepad_mapping.h"

namespace {

std::string Written(const GamepadMapping& mapping) {
    char* text = mapping.ToString();
    std::string copy = text;
    MemoryManager::Free(text);
    return copy;
}

// Parsing what ToString wrote must give a record that writes the same text again.
void CheckRewrite(const GamepadMapping& mapping) {
    const std::string first = Written(mapping);
    GamepadMapping* again = GamepadMapping_Parse(first.data(), first.size());
    if (!again) std::abort();
    const std::string second = Written(*again);
    delete again;
    GamepadMapping* third = GamepadMapping_Parse(second.data(), second.size());
    if (!third || Written(*third) != second) std::abort();
    delete third;
}

uint8_t HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    // Start-up opened the pads against the loaded database: close them, then empty it.
    Gamepad_Quit();
    GamepadMapping_ClearDatabaseForTest();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0] % 2;
    // An exact copy, so a read past the end is caught.
    const std::vector<char> text(data + 1, data + size);
    const char* bytes = text.empty() ? "" : text.data();
    if (pick == 0) {
        if (GamepadMapping* mapping = GamepadMapping_Parse(bytes, text.size())) {
            CheckRewrite(*mapping);
            delete mapping;
        }
        return 0;
    }
    const int added = GamepadMapping_AddFromText(bytes, text.size());
    int held = 0;
    std::vector<std::string> guids;
    for (GamepadMapping* mapping = GamepadMapping_Database(); mapping; mapping = mapping->next) {
        if (!mapping->inDatabase || !mapping->guid || !mapping->name) std::abort();
        CheckRewrite(*mapping);
        guids.emplace_back(mapping->guid);
        ++held;
    }
    if (held != added) std::abort();
    for (const std::string& guid : guids) {
        uint8_t raw[16] = {};
        for (size_t i = 0; i < 32 && i < guid.size(); ++i)
            raw[i / 2] = static_cast<uint8_t>(raw[i / 2] | HexValue(guid[i]) << (i % 2 ? 0 : 4));
        GamepadMapping_Find(raw);
    }
    GamepadMapping_ClearDatabaseForTest();
    return 0;
}
