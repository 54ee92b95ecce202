/*
 * Turns a script into raw records in two passes. Parse first checks the whole text and yields
 * events in frame order, so a bad line throws before any record is built. RecordingFromScript then
 * walks the steps once, carrying the held keys, the last key and the current key from one record
 * to the next.
 */
#include "recording_script.h"

#include <array>
#include <cstring>
#include <sstream>

namespace e2e {

namespace {

// Offsets of the raw record's fields.
constexpr size_t kLastKey = 4104, kCurrentKey = 4108, kKeyDown = 4112, kKeyReleased = 4368,
                 kKeyPressed = 4624;

// The key is a code from KeyCode, below 256, and so can index the key tables directly.
struct Event {
    int frame;
    int key;
    bool down;
};

void PutInt(std::vector<uint8_t>& out, size_t at, int32_t value) {
    std::memcpy(out.data() + at, &value, sizeof value);
}

std::vector<Event> Parse(const std::string& script) {
    std::vector<Event> events;
    std::istringstream lines(script);
    int number = 0;
    int last_frame = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        // Without a "#" find gives npos, and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string frame_word, key, edge, extra;
        // Blank and comment lines are skipped after being counted, so error messages match the
        // script's own line numbers.
        if (!(words >> frame_word)) continue;
        if (!(words >> key >> edge) || (words >> extra))
            throw ScriptError(where + "expected \"frame key down\" or \"frame key up\"");
        size_t used = 0;
        long frame = -1;
        try {
            frame = std::stol(frame_word, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stol stops at the first odd character: "12x" uses 2 of 3 characters and is refused here.
        if (used != frame_word.size() || frame < 0 || frame > 1000000)
            throw ScriptError(where + "\"" + frame_word + "\" is not a frame number");
        // Equal frames are allowed, so several keys can change in one step.
        if (frame < last_frame)
            throw ScriptError(where + "frame " + frame_word + " comes after frame " +
                              std::to_string(last_frame));
        const int code = KeyCode(key);
        if (code < 0) throw ScriptError(where + "unknown key \"" + key + "\"");
        if (edge != "down" && edge != "up")
            throw ScriptError(where + "\"" + edge + "\" is neither down nor up");
        last_frame = static_cast<int>(frame);
        events.push_back({last_frame, code, edge == "down"});
    }
    return events;
}

}  // namespace

int KeyCode(const std::string& name) {
    static const std::pair<const char*, int> kNamed[] = {
        {"Left", 37}, {"Up", 38}, {"Right", 39}, {"Down", 40}, {"Escape", 27}, {"Space", 32}, {"Enter", 13}};
    for (const auto& [named, code] : kNamed)
        if (name == named) return code;
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return name[0];
    return -1;
}

std::vector<uint8_t> RecordingFromScript(const std::string& script) {
    const std::vector<Event> events = Parse(script);
    // Frames count from 0: a last event in frame 9 makes 10 records.
    const int steps = events.empty() ? 0 : events.back().frame + 1;
    std::vector<uint8_t> file(static_cast<size_t>(steps) * kRecordSize);
    std::array<bool, 256> held{};
    int32_t last_key = 0, current_key = 0;
    size_t next = 0;
    for (int step = 0; step < steps; ++step) {
        // A fresh zeroed record keeps the pressed and released flags to one step.
        std::vector<uint8_t> record(kRecordSize);
        for (; next < events.size() && events[next].frame == step; ++next) {
            const Event& e = events[next];
            record[(e.down ? kKeyPressed : kKeyReleased) + e.key] = 1;
            held[e.key] = e.down;
            if (e.down) last_key = current_key = e.key;
        }
        // Letting go of the current key clears it even if another is held: Left down, Up down, Up
        // up leaves 0 with Left still down. The last key stays.
        if (current_key && !held[current_key]) current_key = 0;
        for (int key = 0; key < 256; ++key) record[kKeyDown + key] = held[key];
        PutInt(record, kLastKey, last_key);
        PutInt(record, kCurrentKey, current_key);
        std::memcpy(file.data() + static_cast<size_t>(step) * kRecordSize, record.data(), kRecordSize);
    }
    return file;
}

}  // namespace e2e
