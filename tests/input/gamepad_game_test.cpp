// A game's gamepad code run by the real step: objects and a room from the chunk writers, a
// compiled Step event that reads every pad as the shipped game does (32 pads, dead zone 0.5, the
// stick axes summed to a sign, the layout buttons' presses, vibration), with one pad of the
// device-file rig connected.
#include <gtest/gtest.h>
#include <linux/input.h>

#include <string>
#include <vector>

#include "builtins/builtin_test_values.h"
#include "input/evdev_fixture.h"
#include "input/evdev_joystick.h"
#include "input/gamepad.h"
#include "input/gamepad_builtins.h"
#include "input/gamepad_mapping.h"
#include "run/run_loop_fixture.h"

namespace {

using run_loop_test::Log;
using run_loop_test::RunLoopTest;

// As compiled code calls a built-in: by id through Builtin_Call.
double CallByName(CInstance*, const char* name, std::vector<double> numbers) {
    const V result = CallArgs(name, std::vector<V>(numbers.begin(), numbers.end()));
    return result.IsNumber() ? result.Real() : -999;
}

int Sign(double v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// Per step: "<pad>: <horizontal sign> <vertical sign> [pressed layout buttons]" for each pad that
// gives anything, then the pad count.
void ReadPads(CInstance* self) {
    static bool first = true;
    const int count = static_cast<int>(CallByName(self, "gamepad_get_device_count", {}));
    if (first) {
        for (int i = 0; i < count; ++i) CallByName(self, "gamepad_set_axis_deadzone", {double(i), 0.5});
        first = false;
    }
    std::string line;
    for (int i = 0; i < count; ++i) {
        const double pad = i;
        const int h = Sign(CallByName(self, "gamepad_axis_value", {pad, 32785}) +
                           CallByName(self, "gamepad_axis_value", {pad, 32787}));
        const int v = Sign(CallByName(self, "gamepad_axis_value", {pad, 32786}) +
                           CallByName(self, "gamepad_axis_value", {pad, 32788}));
        std::string pressed;
        for (int code = 32769; code <= 32784; ++code)
            if (CallByName(self, "gamepad_button_check_pressed", {pad, double(code)}) != 0)
                pressed += " " + std::to_string(code - 32769);
        CallByName(self, "gamepad_set_vibration", {pad, h != 0 ? 1.0 : 0.0, v != 0 ? 1.0 : 0.0});
        if (h != 0 || v != 0 || !pressed.empty())
            line += std::to_string(i) + ": " + std::to_string(h) + " " + std::to_string(v) + pressed + "; ";
    }
    Log().push_back(line + std::to_string(count) + " pads");
}

class GamepadGame : public RunLoopTest {
protected:
    void SetUp() override {
        RunLoopTest::SetUp();
        rig_.Attach();
        node_ = rig_.Plug(gamepad_test::TestPad());
        Builtin_ClearTable();
        testing::internal::CaptureStdout();
        Gamepad_RegisterFunctions();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        RunLoopTest::TearDown();
        testing::internal::CaptureStdout();
        Gamepad_Quit();
        testing::internal::GetCapturedStdout();
        GamepadMapping_ClearDatabaseForTest();
        Builtin_ClearTable();
    }
    void Step() {
        testing::internal::CaptureStdout();
        Run_Step();
        testing::internal::GetCapturedStdout();
    }

    gamepad_test::FileRig rig_;
    int node_ = -1;
};

TEST_F(GamepadGame, TheStepReadsEveryPadWithTheDeadZoneAndTheLayoutCodes) {
    ASSERT_GE(node_, 0);
    ASSERT_LT(node_, kJoystickSlotCount);
    auto player = run_test::Object("oPlayer");
    run_test::Handle(player, kEventStep, 0, On(0, ReadPads));
    LoadObjectList({player});
    pack::RoomRecord room;
    room.name = "r";
    room.instances = {Entry(0, 100001)};
    LoadRooms({room});
    Start();
    const std::string pad = std::to_string(node_) + ": ";

    Step();  // connects the pad
    rig_.Send(node_, EV_ABS, ABS_X, 0);
    rig_.Send(node_, EV_KEY, BTN_SOUTH, 1);
    rig_.Send(node_, EV_KEY, BTN_START, 1);
    Step();
    // Inside the dead zone (about -0.3 and +0.3): no direction; B pressed, A held.
    rig_.Send(node_, EV_ABS, ABS_X, 90);
    rig_.Send(node_, EV_ABS, ABS_Y, 170);
    rig_.Send(node_, EV_KEY, BTN_EAST, 1);
    Step();
    rig_.Send(node_, EV_ABS, ABS_Y, 255);
    Step();
    rig_.Unplug(node_);
    Step();
    EXPECT_EQ(Log(), (std::vector<std::string>{"32 pads", pad + "-1 0 0 9; 32 pads", pad + "0 0 1; 32 pads",
                                               pad + "0 1; 32 pads", "32 pads"}));
    const CGamepad& p = *Gamepad_Get(node_);
    EXPECT_FLOAT_EQ(p.axisDeadZone, 0.5f);
    for (int i = 0; i < kJoystickSlotCount; ++i) EXPECT_FLOAT_EQ(Gamepad_Get(i)->axisDeadZone, 0.5f) << i;
}

}  // namespace
