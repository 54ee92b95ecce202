// The gesture settings functions through Builtin_Call: registration order, the seconds and
// microseconds of the time settings with their bad numbers, floats and the tap-count flag.
#include "input/gesture_builtins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "builtins/builtin_test_values.h"
#include "input/gesture.h"

namespace {

class GestureBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        Gesture_Settings() = GestureSettings{};
        Gesture_RegisterFunctions();
    }
    void TearDown() override {
        Builtin_ClearTable();
        Gesture_Settings() = GestureSettings{};
    }
};

const char* const kNames[] = {
    "drag_time",      "drag_distance",       "flick_speed",      "double_tap_time", "double_tap_distance",
    "pinch_distance", "pinch_angle_towards", "pinch_angle_away", "rotate_time",     "rotate_angle",
    "tap_count"};

TEST_F(GestureBuiltins, SettersThenGettersInSettingsOrder) {
    ASSERT_EQ(g_BuiltinTable.count, 22);
    for (int i = 0; i < 11; ++i) {
        const std::string setter = std::string("gesture_") + kNames[i];
        const std::string getter = std::string("gesture_get_") + kNames[i];
        EXPECT_STREQ(g_BuiltinTable.entries[i].name, setter.c_str());
        EXPECT_EQ(g_BuiltinTable.entries[i].argumentCount, 1) << setter;
        EXPECT_STREQ(g_BuiltinTable.entries[11 + i].name, getter.c_str());
        EXPECT_EQ(g_BuiltinTable.entries[11 + i].argumentCount, 0) << getter;
    }
}

TEST_F(GestureBuiltins, GettersStartAtTheDefaults) {
    const double defaults[] = {0.16, 0.1f, 2.0f, 0.1, 0.1f, 0.1f, 45, 45, 0.16, 5, 1};
    for (int i = 0; i < 11; ++i) {
        const std::string getter = std::string("gesture_get_") + kNames[i];
        EXPECT_DOUBLE_EQ(Call(getter.c_str()).Real(), defaults[i]) << getter;
    }
}

TEST_F(GestureBuiltins, SettersStoreWhatTheGettersGiveBackAndLeaveTheirResult) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    const struct {
        const char* name;
        double argument;
        double got;      // what the getter gives
        int64_t micros;  // what a time setting holds (times only)
    } cases[] = {
        {"double_tap_time", 0.25, 0.25, 250000},
        {"drag_time", 0.0000005, 0, 0},
        {"drag_time", 1.9999999, 1.999999, 1999999},
        {"drag_time", -0.0000015, -0.000001, -1},
        {"rotate_time", 3, 3, 3000000},
        // Numbers no int64 holds: NaN is 0, the rest clamp.
        {"rotate_time", nan, 0, 0},
        {"drag_time", inf, static_cast<double>(max) / 1e6, max},
        {"drag_time", -inf, static_cast<double>(min) / 1e6, min},
        {"double_tap_time", 1e13, static_cast<double>(max) / 1e6, max},
        {"double_tap_time", -1e13, static_cast<double>(min) / 1e6, min},
        {"drag_distance", 0.3, 0.3f, 0},
        {"flick_speed", 7.5, 7.5, 0},
        {"double_tap_distance", 1e40, std::numeric_limits<float>::infinity(), 0},
        {"pinch_distance", 0.2, 0.2f, 0},
        {"pinch_angle_towards", 10, 10, 0},
        {"pinch_angle_away", 80.5, 80.5, 0},
        {"rotate_angle", -2, -2, 0},
        {"tap_count", 0.5, 0, 0},
        {"tap_count", 0.51, 1, 0},
        {"tap_count", 0, 0, 0},
        {"tap_count", 7, 1, 0},
    };
    for (const auto& c : cases) {
        const std::string setter = std::string("gesture_") + c.name;
        const std::string getter = std::string("gesture_get_") + c.name;
        V result = CallArgs(setter.c_str(), {c.argument});
        EXPECT_EQ(result.Raw().Kind(), kValueUndefined) << setter << " " << c.argument;
        V got = Call(getter.c_str());
        ASSERT_TRUE(got.IsNumber()) << getter;
        EXPECT_DOUBLE_EQ(got.Real(), c.got) << setter << " " << c.argument;
        const std::string name = c.name;
        const GestureSettings& s = Gesture_Settings();
        const int64_t* held = name == "drag_time"         ? &s.dragTime
                              : name == "double_tap_time" ? &s.doubleTapTime
                              : name == "rotate_time"     ? &s.rotateTime
                                                          : nullptr;
        if (held) {
            EXPECT_EQ(*held, c.micros) << setter << " " << c.argument;
        }
    }
}

}  // namespace
