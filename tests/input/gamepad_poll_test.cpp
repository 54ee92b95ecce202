// The per-step poll over plugged and unplugged devices: connection and its events, the raw and the
// mapped translation into the pad. The same cases run over the device-file fixture and, where
// /dev/uinput can make devices, over real kernel devices on /dev/input.
#include "input/gamepad_poll.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/data_install.h"
#include "input/evdev_fixture.h"
#include "input/evdev_joystick.h"
#include "input/gamepad.h"
#include "input/gamepad_mapping.h"
#include "input/hooks.h"
#include "net/async_load.h"

namespace {

using gamepad_test::DeviceSpec;
using gamepad_test::TestPad;

// The connection events as "discovered <pad>" / "lost <pad>".
std::vector<std::string> g_Posted;
// Replaces the map-creating hook: it ignores the pairs and returns a fixed id, so no real map is
// needed.
int RecordMap(int, ...) {
    return 1;
}

// Layout buttons and axes of a mapped pad.
enum { kA = 0, kB = 1, kX = 2, kY = 3, kDpUp = 12, kDpDown = 13, kDpLeft = 14, kDpRight = 15, kBack = 16 };

// The parameter picks the rig, and the test bodies see only the Rig interface. Pad index, joystick
// slot and device node share one number, which is why nodes outside the slot range can't be used.
class GamepadPoll : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == "uinput") {
            std::string why;
            // Skipping here leaves SetUp before a rig exists or a hook is replaced. Google Test
            // then omits the test body but still calls TearDown.
            if (!gamepad_test::UinputUsable(&why))
                GTEST_SKIP() << why << "; the device-file cases cover the same table";
            rig_ = std::make_unique<gamepad_test::UinputRig>();
        } else {
            rig_ = std::make_unique<gamepad_test::FileRig>();
        }
        rig_->Attach();
        // The hooks are global function pointers, so the old values are kept for TearDown to put
        // back.
        old_create_ = Input_CreateMapWithPairs;
        old_post_ = Input_PostMapEvent;
        Input_CreateMapWithPairs = RecordMap;
        // The pad index is what the event carries; the map itself is the maps' business.
        Input_PostMapEvent = [](int, int kind) { g_Posted.push_back("kind " + std::to_string(kind)); };
        g_Posted.clear();
        // The mapping database outlives a single test, so the text is added once per process;
        // adding it for each test would pile up duplicates.
        Quiet([] {
            static bool loaded = false;
            if (!loaded) GamepadMapping_AddFromText(kGamepadBuiltinMappings, kGamepadBuiltinMappingsLength);
            loaded = true;
        });
    }
    void TearDown() override {
        // The driver shuts down first, while the rig's devices still exist and the recording hooks
        // are in place. Only then may the rig go and the hooks be restored.
        Quiet(Gamepad_Quit);
        rig_.reset();
        // Null after a skip in SetUp. Restoring then would overwrite the real hooks with null.
        if (old_create_) {
            Input_CreateMapWithPairs = old_create_;
            Input_PostMapEvent = old_post_;
        }
    }
    static std::string Quiet(const std::function<void()>& run) {
        testing::internal::CaptureStdout();
        run();
        return testing::internal::GetCapturedStdout();
    }
    // Runs the poll the given number of times under one capture and returns all that was printed.
    static std::string Step(int times = 1) {
        return Quiet([times] {
            for (int i = 0; i < times; ++i) Gamepad_Update();
        });
    }
    // Plugs a device before the driver starts and steps once: the pad is connected.
    int PlugAndStart(const DeviceSpec& spec) {
        // The rig decides the number, and on real devices it may lie past the last slot. Such a
        // device gives -1, and the caller skips.
        const int node = rig_->Plug(spec);
        if (node < 0 || node >= kJoystickSlotCount) return -1;
        Quiet(Gamepad_Init);
        Step();
        return node;
    }
    // Refers to the driver's own pad object, so a reference taken once shows the values of later
    // steps.
    static CGamepad& Pad(int node) { return *Gamepad_Get(node); }

    std::unique_ptr<gamepad_test::Rig> rig_;
    int (*old_create_)(int, ...) = nullptr;
    void (*old_post_)(int, int) = nullptr;
};

// A macro because it declares node in the test's scope and because GTEST_SKIP has to return from
// the test itself.
#define PLUG_OR_SKIP(node, spec)         \
    const int node = PlugAndStart(spec); \
    if (node < 0) GTEST_SKIP() << "no device slot 0..31 for the device on " << rig_->Name()

TEST_P(GamepadPoll, PluggedPadConnectsMappedAndReadsTheStandardLayout) {
    PLUG_OR_SKIP(node, TestPad());
    CGamepad& pad = Pad(node);
    ASSERT_TRUE(pad.connected);
    EXPECT_EQ(g_Posted, std::vector<std::string>{"kind 75"});
    EXPECT_STREQ(pad.guidText, "03000000341200007856000001000000");
    ASSERT_NE(pad.mapping, nullptr);
    EXPECT_STREQ(pad.description, "Test Pad");
    // 17 layout buttons, every raw button claimed; 4 layout axes.
    EXPECT_EQ(pad.buttonCount, 17);
    EXPECT_EQ(pad.axisCount, 4);
    EXPECT_EQ(pad.hatCount, 1);
    rig_->Send(node, EV_KEY, BTN_SOUTH, 1);
    rig_->Send(node, EV_KEY, BTN_NORTH, 1);
    rig_->Send(node, EV_KEY, BTN_SELECT, 1);
    rig_->Send(node, EV_ABS, ABS_X, 255);
    rig_->Send(node, EV_ABS, ABS_HAT0X, 1);
    rig_->Send(node, EV_ABS, ABS_HAT0Y, -1);
    // Events sent to the rig reach the pad only with the next step.
    Step();
    EXPECT_TRUE(pad.ButtonDown(kA));
    EXPECT_TRUE(pad.ButtonPressed(kA));
    EXPECT_TRUE(pad.ButtonDown(kY));  // the north button
    EXPECT_FALSE(pad.ButtonDown(kX));
    // 16 is the place of Back among the pad's buttons. It isn't a mapping slot number: slot 16 of
    // a mapping is leftx.
    EXPECT_TRUE(pad.ButtonDown(kBack));
    EXPECT_NEAR(pad.AxisValue(0), 1.0f, 1e-4);
    // A centred stick reads 0 on a mapped pad, where the unmapped pad below reads 0.5.
    EXPECT_FLOAT_EQ(pad.AxisValue(1), 0.0f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(kDpUp), 1.0f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(kDpRight), 1.0f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(kDpDown), 0.0f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(kDpLeft), 0.0f);
    // Hat directions are bits: up 1 and right 2 make 3.
    EXPECT_EQ(pad.HatValue(0), 3);
    // With no new event, the press ends after its one step while the button stays down.
    Step();
    EXPECT_FALSE(pad.ButtonPressed(kA));
    EXPECT_TRUE(pad.ButtonDown(kA));
}

TEST_P(GamepadPoll, UnplugReadsZeroFromTheSameStepAndIsLostOnce) {
    PLUG_OR_SKIP(node, TestPad());
    rig_->Send(node, EV_KEY, BTN_SOUTH, 1);
    Step();
    ASSERT_TRUE(Pad(node).ButtonDown(kA));
    // The recorder keeps the event kind alone, so finding and losing a pad both leave "kind 75".
    // Clearing the list makes the next entry the loss.
    g_Posted.clear();
    rig_->Unplug(node);
    Step();
    CGamepad& pad = Pad(node);
    EXPECT_FALSE(pad.connected);
    EXPECT_FALSE(pad.ButtonDown(kA));
    EXPECT_FLOAT_EQ(pad.currentButtons[kA], 0.0f);
    EXPECT_EQ(g_Posted, std::vector<std::string>{"kind 75"});
    EXPECT_FALSE(Joystick_Slot(node)->IsOpen());
    // More than the 32 steps within which a new device is found, so a repeated loss or a false
    // rediscovery would show up.
    Step(40);
    EXPECT_EQ(g_Posted.size(), 1u);
}

TEST_P(GamepadPoll, PadPluggedWhileRunningIsFoundWithin32Steps) {
    Quiet(Gamepad_Init);
    Step();
    const int node = rig_->Plug(TestPad());
    if (node < 0 || node >= kJoystickSlotCount) GTEST_SKIP() << "no device slot 0..31";
    int opened_at = -1, connected_at = -1;
    // Opening may take until step 32, and the pad connects one step after its slot opens, so step
    // 33 is the last that can count.
    for (int step = 1; step <= 33 && connected_at < 0; ++step) {
        Step();
        if (opened_at < 0 && Joystick_Slot(node)->IsOpen()) opened_at = step;
        if (Pad(node).connected) connected_at = step;
    }
    ASSERT_GT(opened_at, 0) << "never opened";
    EXPECT_LE(opened_at, 32);
    EXPECT_EQ(connected_at, opened_at + 1);
    EXPECT_EQ(g_Posted, std::vector<std::string>{"kind 75"});
}

TEST_P(GamepadPoll, RejectedDevicesNeverConnect) {
    DeviceSpec excluded = TestPad();
    excluded.vendor = 0x045e;
    excluded.product = 0x009d;
    DeviceSpec no_y = TestPad();
    no_y.abs.erase(no_y.abs.begin() + 1);
    // One device is refused for its vendor and product numbers, the other for lacking an entry of
    // its axis list.
    for (const DeviceSpec& spec : {excluded, no_y}) {
        const int node = rig_->Plug(spec);
        if (node < 0 || node >= kJoystickSlotCount) GTEST_SKIP() << "no device slot 0..31";
        Quiet(Gamepad_Init);
        // 70 steps exceed two rounds of 32, so a refused device is shown to stay refused when it
        // is met again.
        const std::string out = Step(70);
        EXPECT_FALSE(Pad(node).connected);
        EXPECT_NE(out.find("!!!!!Hmmmm we don't think this is a joystick!!!!!\n"), std::string::npos);
        EXPECT_TRUE(g_Posted.empty());
        // Shuts down and unplugs within the loop, so the second device starts with a fresh driver
        // and no neighbour.
        Quiet(Gamepad_Quit);
        rig_->Unplug(node);
    }
}

TEST_P(GamepadPoll, UnmappedPadReadsRawValues) {
    DeviceSpec spec = TestPad();
    spec.product = 0x0001;  // no mapping has this GUID
    PLUG_OR_SKIP(node, spec);
    CGamepad& pad = Pad(node);
    ASSERT_TRUE(pad.connected);
    EXPECT_EQ(pad.mapping, nullptr);
    // The raw counts of the device: 11 buttons and 2 axes, without the 17 and 4 of the layout.
    EXPECT_EQ(pad.buttonCount, 11);
    EXPECT_EQ(pad.axisCount, 2);
    EXPECT_NEAR(pad.AxisValue(0), 0.5f, 1e-6);  // centred: (0 / 32768 + 1) x 0.5
    rig_->Send(node, EV_KEY, BTN_WEST, 1);
    rig_->Send(node, EV_ABS, ABS_Y, 0);
    rig_->Send(node, EV_ABS, ABS_HAT0Y, 1);
    Step();
    EXPECT_FLOAT_EQ(pad.ButtonValue(3), 1.0f);
    EXPECT_FLOAT_EQ(pad.AxisValue(1), 0.0f);
    rig_->Send(node, EV_ABS, ABS_Y, 255);
    Step();
    EXPECT_NEAR(pad.AxisValue(1), 1.0f, 1e-4);
    // The top raw value 32767 gives (32767 / 32768 + 1) x 0.5, about 0.999985, so a full axis
    // comes close to 1 without reaching it.
    EXPECT_LT(pad.AxisValue(1), 1.0f);
    EXPECT_EQ(pad.HatValue(0), 4);
}

INSTANTIATE_TEST_SUITE_P(Rigs, GamepadPoll, testing::Values("files", "uinput"));

// The mapped translation over a device's raw arrays, driven directly.
class MappedTranslation : public testing::Test {
protected:
    void SetUp() override {
        // The device is filled in by hand and borrows the fixture's arrays, so a test sets raw
        // input by writing to them.
        device_.buttonCount = 12;
        device_.axisCount = 3;
        device_.hatCount = 1;
        device_.buttons = buttons_;
        device_.axes = axes_;
        device_.hats = hats_;
        pad_.connected = true;
    }
    void TearDown() override {
        // The arrays are members declared after device_ and so end before it does. Taking the
        // pointers back keeps device_ from referring to them when it is destroyed.
        device_.buttons = nullptr;
        device_.axes = nullptr;
        device_.hats = nullptr;
    }
    // Translates once right after setting the mapping, so raw values must be written before this
    // call, or Gamepad_ApplyMapping called again.
    void Map(const char* fields) {
        pad_.TestMapping((std::string("g,n,") + fields).c_str());
        ASSERT_NE(pad_.mapping, nullptr);
        Gamepad_ApplyMapping(&pad_, device_);
    }

    JoystickDevice device_;
    uint8_t buttons_[12] = {};
    int16_t axes_[3] = {};
    int32_t hats_[1] = {};
    CGamepad pad_{16, 4};
};

TEST_F(MappedTranslation, UnclaimedRawButtonsFollowTheLayout) {
    for (int i = 0; i < 12; ++i) buttons_[i] = static_cast<uint8_t>(i % 2);
    axes_[2] = 16384;
    Map("a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1");
    // Raw buttons 0 to 3 are claimed, and the other 8 come after the 17 layout buttons. Raw 4
    // lands at 17 and raw 11 at 24, hence 13 + raw below.
    EXPECT_EQ(pad_.buttonCount, 25);
    for (int raw = 4; raw < 12; ++raw) EXPECT_FLOAT_EQ(pad_.currentButtons[13 + raw], raw % 2) << raw;
    EXPECT_FLOAT_EQ(pad_.currentButtons[kB], 1.0f);
    EXPECT_EQ(pad_.axisCount, 5);  // the unclaimed raw axis 2 follows the layout axes
    // 16384 / 32768: an appended axis keeps the signed range and isn't squeezed into 0 to 1 like
    // an axis of an unmapped pad.
    EXPECT_FLOAT_EQ(pad_.currentAxes[4], 0.5f);
}

TEST_F(MappedTranslation, HatsTriggersAndIndexesOutOfRange) {
    hats_[0] = 3;  // up-right
    axes_[2] = -32768;
    Map("dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,lefttrigger:a2,righttrigger:b40,rightx:a9,a:b0,b:b0");
    // The hat value 3 contains the bits 1 and 2 but neither 4 nor 8, so two of the four directions
    // are on.
    EXPECT_FLOAT_EQ(pad_.currentButtons[kDpUp], 1.0f);
    EXPECT_FLOAT_EQ(pad_.currentButtons[kDpRight], 1.0f);
    EXPECT_FLOAT_EQ(pad_.currentButtons[kDpDown], 0.0f);
    EXPECT_FLOAT_EQ(pad_.currentButtons[kDpLeft], 0.0f);
    EXPECT_EQ(pad_.HatValue(0), 3);
    // An axis read as a button is shifted to 0 to 1: (-32768 / 32768 + 1) x 0.5 is 0.
    EXPECT_FLOAT_EQ(pad_.currentButtons[6], 0.0f);  // trigger at rest
    EXPECT_FLOAT_EQ(pad_.currentButtons[7], 0.0f);  // b40: past the raw count
    EXPECT_FLOAT_EQ(pad_.currentAxes[2], 0.0f);     // a9 likewise, claiming nothing
    // Raw button 0 claimed twice counts once; every raw axis stays unclaimed (a2 read as a button).
    EXPECT_EQ(pad_.buttonCount, 17 + 11);
    EXPECT_EQ(pad_.axisCount, 4 + 3);
    axes_[2] = 32767;
    Gamepad_ApplyMapping(&pad_, device_);
    EXPECT_GT(pad_.currentButtons[6], 0.999f);
    EXPECT_LT(pad_.currentButtons[6], 1.0f);
    // The second translation moved the former current value here, which is what lets a press be
    // told from a held button.
    EXPECT_FLOAT_EQ(pad_.previousButtons[6], 0.0f);
}

TEST_F(MappedTranslation, AxesFromButtonsAndHats) {
    buttons_[5] = 1;
    hats_[0] = 8;
    axes_[0] = -16384;
    Map("leftx:b5,lefty:h0.8,rightx:-a0~,righty:b99");
    EXPECT_FLOAT_EQ(pad_.currentAxes[0], 1.0f);
    EXPECT_FLOAT_EQ(pad_.currentAxes[1], 1.0f);
    // The mapping's flags hold the marks, but the value is simply -16384 / 32768.
    EXPECT_FLOAT_EQ(pad_.currentAxes[2], -0.5f);  // the marks are not applied
    EXPECT_FLOAT_EQ(pad_.currentAxes[3], 0.0f);
    EXPECT_EQ(pad_.buttonCount, 17 + 12);  // buttons read as axes are not claimed
    // Only raw axis 0 is claimed, by rightx, so raw axes 1 and 2 follow the four layout axes.
    EXPECT_EQ(pad_.axisCount, 4 + 2);
}

}  // namespace
