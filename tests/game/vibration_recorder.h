// Records the game's gamepad_set_vibration calls on their way to the real built-in.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/builtin_table.h"

namespace game_test {

struct Vibration {
    double pad, left, right;
};

inline std::vector<Vibration> g_vibrations;
inline BuiltinHandler g_vibrate = nullptr;

inline void RecordVibration(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_vibrations.push_back({args[0].real, args[1].real, args[2].real});
    g_vibrate(result, self, other, argc, args);
}

// Puts the recorder in front of the built-in once per process (a second install would call itself).
inline void RecordVibrations() {
    g_vibrations.clear();
    if (g_vibrate) return;
    int32_t id = -1;
    ASSERT_TRUE(Builtin_FindId("gamepad_set_vibration", &id));
    g_vibrate = g_BuiltinTable.entries[id].handler;
    g_BuiltinTable.entries[id].handler = RecordVibration;
}

}  // namespace game_test
