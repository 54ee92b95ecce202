// The gamepad functions as compiled code calls them (through Builtin_Call) over pads of the
// device-file rig: registration and start-up, neutral answers for bad devices, the script codes,
// the threshold and dead-zone settings, mappings and options.
#include "input/gamepad_builtins.h"

#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "builtins/builtin_test_values.h"
#include "core/console.h"
#include "core/hooks.h"
#include "core/save_area.h"
#include "input/evdev_fixture.h"
#include "input/evdev_joystick.h"
#include "input/gamepad.h"
#include "input/gamepad_mapping.h"
#include "input/gamepad_poll.h"
#include "support/script_error_catch.h"

namespace {

using gamepad_test::DeviceSpec;
using gamepad_test::TestPad;

// Script codes start at 32769. Codes 32769 to 32784 stand for layout buttons 0 to 15, and 32785 to
// 32788 for axes 0 to 3, so kLeftX is axis 0 and kLeftY is axis 1.
constexpr int kA = 32769, kB = 32770, kLeftX = 32785, kLeftY = 32786;
// The binary form of the GUID text 03000000341200007856000001000000 that the tests use elsewhere;
// each ID has its low byte first.
const uint8_t kTestPadGuid[16] = {3, 0, 0, 0, 0x34, 0x12, 0, 0, 0x78, 0x56, 0, 0, 1, 0, 0, 0};

// Has to be a global: the console hook is a plain function pointer, so the lambda that fills this
// string cannot capture the fixture.
std::string g_console;

// Takes a plain function pointer and owns the stdout capture while it runs. gtest allows one
// capture at a time, so the function passed in must not start another.
std::string Quiet(void (*run)()) {
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

// One update of the driver. Events sent with Send show up in the pad's answers after this, and
// "pressed" and "released" compare this step with the one before.
void Step() {
    Quiet(Gamepad_Update);
}

// Puts the process into a known state: a save area from the base class, an empty bundle directory
// as the working directory, no mapping from the environment, and a rig that supplies the devices.
// The driver is not started here, so a test can still plug devices or set the environment before
// registration.
class GamepadBuiltins : public tessel_test::SaveAreaTest {
protected:
    void SetUp() override {
        SaveAreaTest::SetUp();
        ASSERT_EQ(::chdir(bundle_root_.Path().c_str()), 0);
        Game_SetDisplayName("GamepadBuiltins");
        ::unsetenv("SDL_GAMECONTROLLERCONFIG");
        // RigName is virtual, so the same SetUp serves the plain fixture and the parameterised
        // one.
        if (std::string(RigName()) == "uinput") {
            std::string why;
            if (!gamepad_test::UinputUsable(&why))
                GTEST_SKIP() << why << "; the device-file cases cover the same table";
            rig_ = std::make_unique<gamepad_test::UinputRig>();
        } else {
            rig_ = std::make_unique<gamepad_test::FileRig>();
        }
        rig_->Attach();
        g_console.clear();
        g_DebuggerConsoleOutput = [](const char* text) { g_console += text; };
    }
    void TearDown() override {
        // Stops the driver while the rig still exists, since rig_ is destroyed with the fixture,
        // after TearDown. The mapping database and the function table are process-wide and have to
        // be emptied too, or the next test would find entries from this one.
        Quiet(Gamepad_Quit);
        GamepadMapping_ClearDatabaseForTest();
        Builtin_ClearTable();
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        ::unsetenv("SDL_GAMECONTROLLERCONFIG");
        Game_SetDisplayName("");
        // bundle_root_ is removed when the fixture is destroyed, so the process has to have left
        // that directory by then.
        ASSERT_EQ(::chdir(old_dir_.c_str()), 0);
        SaveAreaTest::TearDown();
    }
    // Plugs the devices, registers (loading the database and starting the driver) and steps once.
    std::vector<int> Start(const std::vector<DeviceSpec>& specs) {
        std::vector<int> nodes;
        for (const DeviceSpec& spec : specs) {
            const int node = rig_->Plug(spec);
            // A node number can be too high for the slot table, and a failed plug gives a negative
            // one. Both become -1, which START_OR_SKIP turns into a skipped test.
            nodes.push_back(node >= 0 && node < kJoystickSlotCount ? node : -1);
        }
        // Registration comes after the plugging so that the driver's first enumeration finds the
        // devices. The step that follows is needed before the pads count as connected.
        Quiet(Gamepad_RegisterFunctions);
        Step();
        // Drops what start-up wrote, so a test that compares g_console sees lines from its own
        // calls.
        g_console.clear();
        return nodes;
    }
    int StartOne(const DeviceSpec& spec = TestPad()) { return Start({spec})[0]; }
    void Send(int node, int type, int code, int32_t value) { rig_->Send(node, type, code, value); }
    // A slot with no device behind it that was never connected.
    static int EmptySlot() {
        for (int i = 0; i < Gamepad_GetCount(); ++i) {
            // A disconnected pad that still has GUID text has held a device before, so both
            // conditions are needed. With kernel devices the machine's own controllers may fill
            // slots too, which is why the index is searched for and not fixed.
            if (!Gamepad_Get(i)->connected && !Gamepad_Get(i)->guidText) return i;
        }
        return -1;
    }
    virtual const char* RigName() const { return "files"; }
    std::string BundleFile(const std::string& name) const { return bundle_root_.File(name); }

    std::unique_ptr<gamepad_test::Rig> rig_;

private:
    tessel_test::TempDir bundle_root_;
    // The initialiser runs when the fixture is constructed, before SetUp changes the directory, so
    // this is the directory to go back to.
    std::string old_dir_ = std::filesystem::current_path().string();
};

// The cases with pads run over the device files and, where /dev/uinput can make devices, over real
// kernel devices.
class GamepadPads : public GamepadBuiltins, public testing::WithParamInterface<const char*> {
protected:
    const char* RigName() const override { return GetParam(); }
};

// Declares the variable in the test's own scope, so it cannot be wrapped in a block. GTEST_SKIP
// returns from the function it stands in, which is why this is a macro and has to be used directly
// in a test body. With no further arguments the device is TestPad().
#define START_OR_SKIP(pad, ...)            \
    const int pad = StartOne(__VA_ARGS__); \
    if (pad < 0) GTEST_SKIP() << "no device slot 0..31 on " << rig_->Name()

double Real(const char* name, std::initializer_list<V> args) {
    V result = Call(name, args);
    // A result of another kind is recorded as a failure, but the test goes on with whatever Real()
    // gives.
    EXPECT_TRUE(result.IsNumber()) << name;
    return result.Real();
}

TEST_F(GamepadBuiltins, RegistersTheFamilyInOrderThenLoadsTheDatabaseAndStartsTheDriver) {
    ::setenv("SDL_GAMECONTROLLERCONFIG", "03000000341200007856000001000000,From The Environment,a:b0", 1);
    Quiet(Gamepad_RegisterFunctions);
    const struct {
        const char* name;
        int32_t count;
    } expected[] = {
        {"gamepad_is_supported", 0},
        {"gamepad_get_device_count", 0},
        {"gamepad_is_connected", 1},
        {"gamepad_get_description", 1},
        {"gamepad_get_button_threshold", 1},
        {"gamepad_set_button_threshold", 2},
        {"gamepad_get_axis_deadzone", 1},
        {"gamepad_set_axis_deadzone", 2},
        {"gamepad_button_count", 1},
        {"gamepad_button_check", 2},
        {"gamepad_button_check_pressed", 2},
        {"gamepad_button_check_released", 2},
        {"gamepad_button_value", 2},
        {"gamepad_axis_count", 1},
        {"gamepad_axis_value", 2},
        {"gamepad_hat_value", 2},
        {"gamepad_hat_count", 1},
        {"gamepad_remove_mapping", 1},
        {"gamepad_test_mapping", 2},
        {"gamepad_get_mapping", 1},
        {"gamepad_get_guid", 1},
        {"gamepad_set_vibration", 3},
        {"gamepad_add_hardware_mapping_from_string", 1},
        {"gamepad_add_hardware_mapping_from_file", 1},
        {"gamepad_get_hardware_mappings", 0},
        {"gamepad_set_color", 2},
        {"gamepad_set_colour", 2},
        {"gamepad_set_option", 3},
        {"gamepad_get_option", 2},
    };
    // Stops the test here on a mismatch, because the loop below uses the id as an index into the
    // 29 expected rows.
    ASSERT_EQ(g_BuiltinTable.count, 29);
    std::vector<BuiltinHandler> handlers;
    for (int32_t id = 0; id < 29; ++id) {
        BuiltinFunction* entry = nullptr;
        // Ids are handed out in registration order from 0, so a function inserted in the middle
        // shifts the ids after it and shows up here as a wrong name.
        ASSERT_TRUE(Builtin_GetById(id, &entry, nullptr, nullptr));
        EXPECT_STREQ(entry->name, expected[id].name) << id;
        EXPECT_EQ(entry->argumentCount, expected[id].count) << entry->name;
        handlers.push_back(entry->handler);
    }
    for (size_t i = 0; i < handlers.size(); ++i) {
        for (size_t j = i + 1; j < handlers.size(); ++j) {
            // Only the two spellings of the colour setter share a handler.
            EXPECT_EQ(handlers[i] == handlers[j], i == 25 && j == 26)
                << expected[i].name << " " << expected[j].name;
        }
    }
    // The built-in text, then the environment on top of it; the driver's 32 pads.
    GamepadMapping* found = GamepadMapping_Find(kTestPadGuid);
    ASSERT_NE(found, nullptr);
    // The built-in text has an entry for this same GUID, named "Test Pad". Finding the
    // environment's name instead shows that the later entry wins.
    EXPECT_STREQ(found->name, "From The Environment");
    EXPECT_EQ(Real("gamepad_get_device_count", {}), 32);
    EXPECT_EQ(Real("gamepad_is_supported", {}), 1);
}

TEST_P(GamepadPads, DevicesOutsideTheTableGiveNeutralAnswersWithoutErrors) {
    START_OR_SKIP(pad);
    (void)pad;
    const struct {
        const char* name;
        std::vector<V> rest;  // the arguments after the device
        V expected;
    } cases[] = {
        {"gamepad_is_connected", {}, 0},
        {"gamepad_get_description", {}, ""},
        {"gamepad_get_button_threshold", {}, 0},
        {"gamepad_set_button_threshold", {7}, 0},
        {"gamepad_get_axis_deadzone", {}, 0},
        {"gamepad_set_axis_deadzone", {-3}, 0},
        {"gamepad_button_count", {}, 0},
        {"gamepad_button_check", {kA}, 0},
        {"gamepad_button_check_pressed", {kA}, 0},
        {"gamepad_button_check_released", {kA}, 0},
        {"gamepad_button_value", {kA}, 0},
        {"gamepad_axis_count", {}, 0},
        {"gamepad_axis_value", {kLeftX}, 0},
        {"gamepad_hat_count", {}, 0},
        {"gamepad_hat_value", {0}, 0},
        {"gamepad_get_mapping", {}, "device index out of range"},
        {"gamepad_get_guid", {}, "device index out of range"},
        {"gamepad_set_vibration", {1, 1}, 0},
        {"gamepad_set_colour", {255}, 0},
        {"gamepad_get_option", {"rumble"}, V::Undefined()},
    };
    // The first index on either side of the table 0 to 31, one further out, and the lowest int.
    for (int device : {-1, 32, 40, std::numeric_limits<int>::min()}) {
        for (const auto& c : cases) {
            std::vector<V> args{device};
            args.insert(args.end(), c.rest.begin(), c.rest.end());
            V result = V::Undefined();
            // The setters get 7 and -3 here, values that raise a script error on a real pad. An
            // empty error text shows that the device index is tested before the value.
            EXPECT_EQ(ScriptErrorOf([&] { result = CallArgs(c.name, args); }), "") << c.name << " " << device;
            EXPECT_TRUE(SameValue(result, c.expected))
                << c.name << " " << device << " gave " << testing::PrintToString(result);
        }
        // Kept out of the table because the kind of the result matters as well: a bool false, not
        // the number 0.
        V set = CallArgs("gamepad_set_option", {device, "rumble", 1});
        EXPECT_EQ(set.Raw().Kind(), kValueBool);
        EXPECT_EQ(set.Real(), 0);
        // Neither setter changed a pad; nothing touched the mapping-less state.
        CallArgs("gamepad_remove_mapping", {device});
        CallArgs("gamepad_test_mapping", {device, "x,y,a:b0"});
    }
    EXPECT_EQ(g_console, "");  // only in-range option calls write their lines
    for (int i = 0; i < Gamepad_GetCount(); ++i) {
        // 0.5 and 0 are the starting values, so neither the 7 nor the -3 from the table above was
        // stored in some other pad.
        EXPECT_FLOAT_EQ(Gamepad_Get(i)->buttonThreshold, 0.5f);
        EXPECT_FLOAT_EQ(Gamepad_Get(i)->axisDeadZone, 0.0f);
    }
}

TEST(GamepadScriptCodes, LayoutCodesBecomeIndexesAndOthersPass) {
    const struct {
        int code, button, axis;
    } cases[] = {
        {32768, 32768, 32768},
        {32769, 0, 32769},
        {32776, 7, 32776},
        {32784, 15, 32784},
        {32785, 32785, 0},
        {32788, 32788, 3},
        {32789, 32789, 32789},
        {17, 17, 17},
        {0, 0, 0},
        {-32769, -32769, -32769},
        {4096 + 8192 + 1, 12289, 12289},
    };
    // Each code goes through both functions, since a code that one translates must pass through
    // the other unchanged. 32784 is the last button code and 32785 the first axis code, so this is
    // where an off-by-one would show. 12289 has the extra bits of a half-axis code and must keep
    // them.
    for (const auto& c : cases) {
        EXPECT_EQ(Gamepad_ScriptButtonCode(c.code), c.button) << c.code;
        EXPECT_EQ(Gamepad_ScriptAxisCode(c.code), c.axis) << c.code;
    }
}

TEST_P(GamepadPads, MappedPadAnswersLayoutCodesRawIndexesAndHats) {
    DeviceSpec spec = TestPad();
    spec.keys.push_back(BTN_TRIGGER_HAPPY1);  // raw button 11: no slot of the mapping claims it
    START_OR_SKIP(pad, spec);
    ASSERT_EQ(Real("gamepad_is_connected", {pad}), 1);
    ASSERT_NE(Gamepad_Get(pad)->mapping, nullptr);
    EXPECT_EQ(Call("gamepad_get_description", {pad}).Text(), "Test Pad");
    // The layout takes 17 slots, 0 to 16, and the one raw button that no slot claims is added
    // behind them as index 17. That is the index read below for BTN_TRIGGER_HAPPY1.
    EXPECT_EQ(Real("gamepad_button_count", {pad}), 18);

    Send(pad, EV_KEY, BTN_SOUTH, 1);
    Send(pad, EV_KEY, BTN_TRIGGER_HAPPY1, 1);
    Send(pad, EV_ABS, ABS_X, 0);
    Send(pad, EV_ABS, ABS_HAT0X, 1);
    Send(pad, EV_ABS, ABS_HAT0Y, 1);
    Step();
    // On a mapped pad the script code and the plain layout index name the same button.
    for (int code : {kA, 0}) {
        EXPECT_EQ(Real("gamepad_button_check", {pad, code}), 1) << code;
        EXPECT_EQ(Real("gamepad_button_check_pressed", {pad, code}), 1) << code;
        EXPECT_EQ(Real("gamepad_button_value", {pad, code}), 1) << code;
    }
    EXPECT_EQ(Real("gamepad_button_check", {pad, kB}), 0);
    EXPECT_EQ(Real("gamepad_button_check", {pad, 17}), 1);
    // The driver gives -32768 for raw 0; the pad reports it as a fraction, so the comparison
    // leaves a small tolerance.
    EXPECT_NEAR(Real("gamepad_axis_value", {pad, kLeftX}), -1.0, 1e-3);
    EXPECT_NEAR(Real("gamepad_axis_value", {pad, 0}), -1.0, 1e-3);
    EXPECT_EQ(Real("gamepad_axis_value", {pad, kLeftY}), 0);
    // The hat's argument is an index: 32769 names no hat.
    EXPECT_EQ(Real("gamepad_hat_value", {pad, 0}), 2 + 4);
    EXPECT_EQ(Real("gamepad_hat_value", {pad, 32769}), 0);
    EXPECT_EQ(Real("gamepad_hat_count", {pad}), 1);

    Send(pad, EV_KEY, BTN_SOUTH, 0);
    // The release becomes visible as an edge between the previous step, where the button was down,
    // and this one.
    Step();
    EXPECT_EQ(Real("gamepad_button_check_released", {pad, kA}), 1);
    EXPECT_EQ(Real("gamepad_button_check_pressed", {pad, kA}), 0);
    EXPECT_EQ(Real("gamepad_button_check", {pad, kA}), 0);
}

TEST_P(GamepadPads, UnmappedPadReadsTheLeftStickCodeAsRawAxisZero) {
    DeviceSpec spec = TestPad();
    spec.product = 0x0001;  // no mapping has this GUID
    START_OR_SKIP(pad, spec);
    ASSERT_EQ(Gamepad_Get(pad)->mapping, nullptr);
    Send(pad, EV_ABS, ABS_X, 0);
    Step();
    // The same stick position reads -1.0 on a mapped pad. Code 32785 still becomes axis 0 here,
    // but an unmapped pad's axis gives 0.0 at this end.
    EXPECT_NEAR(Real("gamepad_axis_value", {pad, kLeftX}), 0.0, 1e-3);
    EXPECT_EQ(Call("gamepad_get_mapping", {pad}).Text(), "no mapping");
}

TEST_P(GamepadPads, AxisHalfCodeFollowsTheDeadZoneAndTheThreshold) {
    START_OR_SKIP(pad);
    // 12289 is the code for the negative half of axis 1, read as if it were a button.
    const int negative_y = 4096 + 8192 + 1;
    for (double dead_zone : {0.0, 0.5}) {
        for (double threshold : {0.2, 0.5, 0.9}) {
            Call("gamepad_set_axis_deadzone", {pad, dead_zone});
            Call("gamepad_set_button_threshold", {pad, threshold});
            for (int raw : {0, 30, 60, 100, 128, 200}) {
                Send(pad, EV_ABS, ABS_Y, raw);
                Step();
                const float v = Gamepad_Get(pad)->currentAxes[1];
                // The axis value is read back from the pad, so the rule itself is tested and not
                // the calibration. The value must be strictly beyond the dead zone on the negative
                // side and must reach the threshold. For example -0.85 with dead zone 0.5 and
                // threshold 0.9 is past the first but short of the second, so 0 is expected. A
                // centred stick with dead zone 0 gives 0 too, as 0 is not below 0.
                const bool expected = v < -dead_zone && std::fabs(v) >= threshold;
                EXPECT_EQ(Real("gamepad_button_check", {pad, negative_y}), expected ? 1 : 0)
                    << "raw " << raw << " axis " << v << " dead zone " << dead_zone << " threshold "
                    << threshold;
            }
        }
    }
}

TEST_P(GamepadPads, ThresholdAndDeadZoneOutsideZeroToOneAreErrorsAndChangeNothing) {
    START_OR_SKIP(pad);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* setter;
        const char* getter;
        const char* message;
        double start;
    } settings[] = {
        {"gamepad_set_button_threshold", "gamepad_get_button_threshold",
         "Button threshold is outside the accepted range", 0.5},
        {"gamepad_set_axis_deadzone", "gamepad_get_axis_deadzone",
         "Axis dead zone is outside the accepted range", 0.0},
    };
    for (const auto& s : settings) {
        // 1.0001 and -0.01 lie just outside the limits. NaN compares false with everything, so a
        // check for "below 0 or above 1" alone would accept it.
        for (double bad : {1.5, -0.01, 1.0001, nan, std::numeric_limits<double>::infinity()}) {
            EXPECT_EQ(ScriptErrorOf([&] {
                          Call(s.setter, {pad, bad});
                      }),
                      s.message)
                << s.setter << " " << bad;
            // An error must leave the old value in place, so the getter still gives the starting
            // value.
            EXPECT_FLOAT_EQ(Real(s.getter, {pad}), s.start) << s.setter << " " << bad;
        }
        // Both limits belong to the accepted range.
        for (double good : {0.0, 0.25, 1.0}) {
            V result = V::Undefined();
            EXPECT_EQ(ScriptErrorOf([&] { result = Call(s.setter, {pad, good}); }), "") << s.setter;
            EXPECT_TRUE(SameValue(result, 0)) << s.setter;
            EXPECT_FLOAT_EQ(Real(s.getter, {pad}), good) << s.setter;
        }
        // Puts the starting value back, so the next setter is tested on a pad with its usual
        // settings.
        Call(s.setter, {pad, s.start});
    }
    // A threshold of 0: every button at rest counts as down.
    Call("gamepad_set_button_threshold", {pad, 0});
    // At rest a button's value is 0, and 0 reaches a threshold of 0. Code 32784 becomes index 15
    // and 16 passes through as it is, so the last two layout slots are covered as well.
    for (int code : {kA, kB, 32784, 16}) EXPECT_EQ(Real("gamepad_button_check", {pad, code}), 1) << code;
}

TEST_P(GamepadPads, CountsVibrationAndColour) {
    START_OR_SKIP(pad);
    const int empty = EmptySlot();
    ASSERT_GE(empty, 0);
    // These are the counts of the mapped layout, 17 buttons and 4 axes; the device itself has 11
    // buttons and 2 axes.
    EXPECT_EQ(Real("gamepad_button_count", {pad}), 17);
    EXPECT_EQ(Real("gamepad_axis_count", {pad}), 4);
    EXPECT_EQ(Real("gamepad_hat_count", {pad}), 1);
    for (const char* name : {"gamepad_button_count", "gamepad_axis_count", "gamepad_hat_count"})
        EXPECT_EQ(Real(name, {empty}), 0) << name;
    Gamepad_Get(empty)->SetCounts(5, 5, 1);  // not connected: still 0
    EXPECT_EQ(Real("gamepad_button_count", {empty}), 0);

    // Unlike the threshold and the dead zone, vibration strengths outside 0 to 1 are clamped
    // without an error: 2.5 becomes 1 and -1 becomes 0.
    EXPECT_TRUE(SameValue(Call("gamepad_set_vibration", {pad, 2.5, -1}), 0));
    EXPECT_FLOAT_EQ(Gamepad_Get(pad)->vibrationLeft, 1.0f);
    EXPECT_FLOAT_EQ(Gamepad_Get(pad)->vibrationRight, 0.0f);
    Call("gamepad_set_vibration", {pad, 0.25, 0.75});
    EXPECT_FLOAT_EQ(Gamepad_Get(pad)->vibrationLeft, 0.25f);
    EXPECT_FLOAT_EQ(Gamepad_Get(pad)->vibrationRight, 0.75f);

    // Both spellings are accepted and return 0; the checks after them show that the vibration and
    // the counts stay as they were.
    EXPECT_TRUE(SameValue(Call("gamepad_set_color", {pad, 0xFF00FF}), 0));
    EXPECT_TRUE(SameValue(Call("gamepad_set_colour", {pad, 0x00FF00}), 0));
    EXPECT_FLOAT_EQ(Gamepad_Get(pad)->vibrationLeft, 0.25f);
    EXPECT_EQ(Real("gamepad_button_count", {pad}), 17);
}

TEST_P(GamepadPads, GuidMappingTextAndTestOrRemovedMappings) {
    START_OR_SKIP(pad);
    const int empty = EmptySlot();
    ASSERT_GE(empty, 0);
    // A valid index with no device gives "none" and "no mapping", which differ from the "device
    // index out of range" text for an index beyond the table.
    EXPECT_EQ(Call("gamepad_get_guid", {empty}).Text(), "none");
    EXPECT_EQ(Call("gamepad_get_mapping", {empty}).Text(), "no mapping");
    EXPECT_EQ(Call("gamepad_get_guid", {pad}).Text(), "03000000341200007856000001000000");
    const std::string mapping = Call("gamepad_get_mapping", {pad}).Text();
    // rfind with position 0 tests for a prefix. The rest of the text depends on the database entry
    // and is not fixed here.
    EXPECT_EQ(mapping.rfind("03000000341200007856000001000000,Test Pad,platform:linux,a:b0,", 0), 0u)
        << mapping;

    // A text without two commas leaves the pad unmapped: the next step reads raw values.
    Send(pad, EV_ABS, ABS_X, 0);
    Step();
    ASSERT_NEAR(Real("gamepad_axis_value", {pad, kLeftX}), -1.0, 1e-3);
    Call("gamepad_test_mapping", {pad, "03000000341200007856000001000000,no second comma"});
    // The mapping text changes at once, but the axis and button values are rebuilt in a step, so
    // the value checks wait for Step.
    EXPECT_EQ(Call("gamepad_get_mapping", {pad}).Text(), "no mapping");
    Step();
    EXPECT_NEAR(Real("gamepad_axis_value", {pad, kLeftX}), 0.0, 1e-3);
    // Without a mapping the count falls back from the 17 layout slots to the device's 11 raw
    // buttons.
    EXPECT_EQ(Real("gamepad_button_count", {pad}), 11);

    // A good text maps it again from the next step; removing it unmaps it again.
    Call("gamepad_test_mapping", {pad, "g,Tested,a:b1,leftx:a1"});
    EXPECT_EQ(Call("gamepad_get_mapping", {pad}).Text(), "g,Tested,platform:linux,a:b1,leftx:a1,");
    Send(pad, EV_KEY, BTN_EAST, 1);
    Step();
    // a:b1 ties the layout's first button to raw button 1, which is BTN_EAST.
    EXPECT_EQ(Real("gamepad_button_check", {pad, kA}), 1);
    Call("gamepad_remove_mapping", {pad});
    EXPECT_EQ(Call("gamepad_get_mapping", {pad}).Text(), "no mapping");
    Step();
    EXPECT_EQ(Real("gamepad_button_check", {pad, kA}), 0);  // raw button 0, the south button
    // BTN_EAST is still held. With the mapping gone it answers under its raw index 1 and no longer
    // under kA.
    EXPECT_EQ(Real("gamepad_button_check", {pad, 1}), 1);
}

TEST_F(GamepadBuiltins, HardwareMappingsFromStringsAndFiles) {
    Quiet(Gamepad_RegisterFunctions);
    // Registration loads the built-in text, so the database is emptied to make the exact listings
    // below depend on this test's entries alone.
    GamepadMapping_ClearDatabaseForTest();
    g_console.clear();
    EXPECT_EQ(Call("gamepad_get_hardware_mappings").Text(), "");

    Call("gamepad_add_hardware_mapping_from_string", {"aa,First,a:b0"});
    Call("gamepad_add_hardware_mapping_from_string", {"bb,Second,b:b3,leftx:a0"});
    EXPECT_EQ(Call("gamepad_get_hardware_mappings").Text(),
              "bb,Second,platform:linux,b:b3,leftx:a0,\naa,First,platform:linux,a:b0,\n");
    Call("gamepad_add_hardware_mapping_from_string", {"only one, comma"});
    // A mapping needs a GUID and a name, thus two commas. A text with one is reported on the
    // console and not added, so "bb" stays at the head of the list.
    EXPECT_EQ(g_console, "Unable to parse mapping string - only one, comma\n");
    EXPECT_EQ(Call("gamepad_get_hardware_mappings").Text().rfind("bb,Second", 0), 0u);

    // Files: the save area, then the bundle; two lines and a comment add two.
    const std::string text = "# pads\ncc,Third,a:b0\r\ndd,Fourth,a:b1\n";
    ASSERT_TRUE(LoadSave_WriteFile("pads.txt", text.data(), text.size()));
    EXPECT_EQ(Real("gamepad_add_hardware_mapping_from_file", {"pads.txt"}), 2);
    EXPECT_EQ(Call("gamepad_get_hardware_mappings").Text().rfind("dd,Fourth", 0), 0u);
    ::mkdir(BundleFile("assets").c_str(), 0755);
    // Bundle files are found in the assets directory below the working directory, though the
    // script gives just "bundled.txt".
    tessel_test::WriteFileText(BundleFile("assets/bundled.txt"), "ee,Fifth,a:b0\n");
    EXPECT_EQ(Real("gamepad_add_hardware_mapping_from_file", {"bundled.txt"}), 1);
    // A file that cannot be found gives 0 and no script error.
    EXPECT_EQ(Real("gamepad_add_hardware_mapping_from_file", {"missing.txt"}), 0);
}

TEST_F(GamepadBuiltins, MappingFilesOutsideTheSaveAreaAndTheBundleAreRefused) {
    Quiet(Gamepad_RegisterFunctions);
    tessel_test::TempDir outside;
    const std::string secret = outside.File("secret.txt");
    tessel_test::WriteFileText(secret, "ff,Outside,a:b0\n");
    ::mkdir(BundleFile("assets").c_str(), 0755);
    const std::string save_area = Platform_GetSavePrePend();
    // The path is joined to file names without a separator below, so it has to end in one.
    ASSERT_FALSE(save_area.empty());
    ASSERT_EQ(::symlink(secret.c_str(), (save_area + "escape.txt").c_str()), 0);
    ASSERT_EQ(::symlink(secret.c_str(), BundleFile("assets/escape.txt").c_str()), 0);
    // Here the directory is the link, so the file name asked for below is an ordinary file once
    // the path has been followed.
    ASSERT_EQ(::symlink(outside.Path().c_str(), BundleFile("assets/out").c_str()), 0);
    // A symlink that stays inside the save area is followed.
    const std::string inside = "gg,Inside,a:b0\n";
    ASSERT_TRUE(LoadSave_WriteFile("real.txt", inside.data(), inside.size()));
    ASSERT_EQ(::symlink((save_area + "real.txt").c_str(), (save_area + "link.txt").c_str()), 0);

    UnrestrictedFileAccess = true;  // scripts still stay inside the two roots
    // Leads from one temporary directory up and into the one beside it, where the outside file
    // lies.
    const std::string relative_up =
        "../" + std::filesystem::path(outside.Path()).filename().string() + "/secret.txt";
    // Five ways to reach the same outside file: its absolute path, a link to the file, a link to
    // its directory, and two paths that climb with "..". A check on the text of the name alone
    // would pass the two links.
    for (const std::string& name : {secret, std::string("escape.txt"), std::string("out/secret.txt"),
                                    relative_up, std::string("assets/../../secret.txt")}) {
        EXPECT_EQ(Real("gamepad_add_hardware_mapping_from_file", {name}), 0) << name;
    }
    // The loop uses EXPECT, which does not leave the test, so this global flag is put back even
    // after a failure.
    UnrestrictedFileAccess = false;
    EXPECT_EQ(Real("gamepad_add_hardware_mapping_from_file", {"link.txt"}), 1);
    // The counts above could be 0 although an entry was added, so the database itself is searched
    // for the name as well.
    for (GamepadMapping* m = GamepadMapping_Database(); m; m = m->next) EXPECT_STRNE(m->name, "Outside");
}

TEST_P(GamepadPads, PadsHaveNoOptionsSoSettingFailsAndGettingIsUndefined) {
    START_OR_SKIP(pad);
    V set = Call("gamepad_set_option", {pad, "rumble", 1});
    EXPECT_EQ(set.Raw().Kind(), kValueBool);
    EXPECT_EQ(set.Real(), 0);
    // A failed get gives undefined, not false or 0, so a script can tell it from a stored value.
    EXPECT_EQ(Call("gamepad_get_option", {pad, "rumble"}).Raw().Kind(), kValueUndefined);
    Call("gamepad_set_option", {pad, 12, 1});  // a number names no option
    const std::string id = std::to_string(pad);
    // For a pad in range each failing option call writes one line, gets included, in call order.
    // The number 12 is not converted to text, so its line has an empty name.
    EXPECT_EQ(g_console, "Failed to set option 'rumble' for gamepad " + id +
                             ".\nCould not get option 'rumble' for gamepad " + id +
                             ".\nFailed to set option '' for gamepad " + id + ".\n");
}

// The strings are what RigName returns, and SetUp compares against "uinput"; any other value would
// run over the device files.
INSTANTIATE_TEST_SUITE_P(Rigs, GamepadPads, testing::Values("files", "uinput"));

}  // namespace
