// The evdev slots over the device-file fixture: the joystick test with its failure lines, the GUID,
// enumeration and calibration, and draining events (hats, dropped events, codes outside the
// tables, partial records). The kernel's own calls are exercised on regular files under a
// temporary root, which every capability query rejects.
#include "input/evdev_joystick.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input/evdev_backend.h"
#include "input/evdev_fixture.h"
#include "input/gamepad.h"
#include "input/gamepad_mapping.h"
#include "input/gamepad_poll.h"

namespace {

using gamepad_test::AbsSpec;
using gamepad_test::DeviceSpec;
using gamepad_test::FileRig;
using gamepad_test::TestPad;

// Counts raw directory entries, so "." and ".." and the descriptor that opendir itself holds are
// in the number. The result means nothing alone: compare two calls, as the leak checks do. If
// /proc/self/fd cannot be opened the answer is 0.
int OpenDescriptorCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

// Slots and pads are reached through global functions, so what one test starts would still be
// there for the next. TearDown therefore shuts the driver down, also after tests that have called
// Gamepad_Quit themselves, which makes a repeated quit part of what is exercised.
class EvdevSlots : public testing::Test {
protected:
    void SetUp() override { rig_.Attach(); }
    void TearDown() override {
        // gtest allows one stdout capture at a time. A test must have ended its own capture before
        // it returns, and must not call Init or Read while one is open.
        testing::internal::CaptureStdout();
        Gamepad_Quit();
        testing::internal::GetCapturedStdout();
    }

    // Gamepad_Init over the rig's devices; its output.
    std::string Init() {
        testing::internal::CaptureStdout();
        Gamepad_Init();
        return testing::internal::GetCapturedStdout();
    }
    // Drains one slot directly, without Gamepad_Update. The tests using it look at the
    // JoystickDevice arrays, not at the pad built on top of them.
    std::string Read(int slot) {
        testing::internal::CaptureStdout();
        Joystick_Slot(slot)->ReadEvents();
        return testing::internal::GetCapturedStdout();
    }

    FileRig rig_;
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(EvdevSlots, InitConfiguresTheTestPadAndLogsItsEnumeration) {
    rig_.PlugAt(3, TestPad());
    const std::string out = Init();
    EXPECT_TRUE(Has(out, "GAMEPAD: Initialising Ubuntu support\n")) << out;
    EXPECT_TRUE(Has(out, "Attempting to set gamepadcount to 32\n"));
    EXPECT_EQ(Gamepad_GetCount(), 32);
    const JoystickDevice& slot = *Joystick_Slot(3);
    ASSERT_TRUE(slot.IsOpen());
    // The number in the enumeration line is the open descriptor, not the slot, so the expected
    // text has to be built from slot.fd.
    EXPECT_TRUE(Has(out, "GAMEPAD: Enumerating " + std::to_string(slot.fd) + "\n"));
    EXPECT_TRUE(
        Has(out, "Joystick: Test Pad, bustype = 3, vendor = 0x1234, product = 0x5678, version = 1\n"));
    // The GUID is four 16-bit values, low byte first, each followed by two zero bytes: bus 3 gives
    // 03000000, vendor 0x1234 gives 34120000, product 0x5678 gives 78560000 and version 1 gives
    // 01000000.
    EXPECT_TRUE(Has(out, "looks like a joystick with guid : 03000000341200007856000001000000\n"));
    // Joystick buttons from 0x120 come first; the hats are not axes.
    EXPECT_TRUE(
        Has(out, "Joystick has button: 0x130\nJoystick has button: 0x131\nJoystick has button: 0x133\n"));
    EXPECT_TRUE(Has(out,
                    "Joystick has absolute axis: 0x00\nValues = { 128, 0, 255, 0, 15 }\n"
                    "Joystick has absolute axis: 0x01\nValues = { 128, 0, 255, 0, 15 }\n"
                    "Joystick has hat 0\nValues = { 0, -1, 1, 0, 0 }\n"));
    EXPECT_FALSE(Has(out, "absolute axis: 0x10"));
    EXPECT_EQ(slot.buttonCount, 11);
    EXPECT_EQ(slot.axisCount, 2);
    EXPECT_EQ(slot.hatCount, 1);
    // Button indexes are dense while key codes have gaps: the log above goes from 0x131 straight
    // to 0x133. BTN_THUMBR is 14 codes after BTN_SOUTH, yet it gets index 10, the last of the 11
    // buttons.
    EXPECT_EQ(slot.keyMap[BTN_SOUTH], 0);
    EXPECT_EQ(slot.keyMap[BTN_THUMBR], 10);
    // These numbers follow from the range 0 to 255 with flat 15. The edges are in doubled units: 0
    // + 255 - 2 x 15 = 225 and 0 + 255 + 2 x 15 = 285. The scale is 2^28 / (255 - 4 x 15) = 2^28 /
    // 195 = 1376592, rounded down.
    EXPECT_EQ(slot.calibration[ABS_X].lowEdge, 225);
    EXPECT_EQ(slot.calibration[ABS_X].highEdge, 285);
    EXPECT_EQ(slot.calibration[ABS_X].scale, 1376592);
    // No mapping of the test pad is missing: the built-in text is not loaded in this test, so
    // whether it is found depends on the database; the pad gets the counts either way.
    CGamepad& pad = *Gamepad_Get(3);
    EXPECT_EQ(pad.buttonCount, 11);
    EXPECT_EQ(pad.axisCount, 2);
    // Init opens the device and gives the pad its counts, but does not mark it connected.
    EXPECT_FALSE(pad.connected);
    // Every other slot stayed free; their pads exist with 16 buttons and 4 axes.
    EXPECT_FALSE(Joystick_Slot(0)->IsOpen());
    EXPECT_EQ(Gamepad_Get(0)->buttonCount, 16);
    EXPECT_EQ(Gamepad_Get(0)->axisCount, 4);
}

TEST_F(EvdevSlots, RejectedDevicesLogTheirReasonAndFreeTheSlot) {
    DeviceSpec no_y = TestPad();
    // Relies on TestPad listing ABS_X first and ABS_Y second; a new order there would make this
    // case remove another axis.
    no_y.abs.erase(no_y.abs.begin() + 1);
    DeviceSpec no_keys = TestPad();
    no_keys.keys.clear();
    DeviceSpec excluded = TestPad();
    excluded.vendor = 0x045e;
    excluded.product = 0x009d;
    DeviceSpec wacom = TestPad();
    wacom.vendor = 0x056a;
    wacom.product = 0x0017;
    const struct {
        const char* why;
        DeviceSpec spec;
        const char* line;  // "" for the exclusion list
    } cases[] = {
        {"ev",
         [] {
             DeviceSpec s = TestPad();
             // The fail field names the query that the fixture refuses. Its size is then logged as
             // -1 while the other two keep their byte counts, so the line shows which query
             // failed. The 96 bytes for keys hold 768 bits, codes 0 to 767.
             s.fail = "ev";
             return s;
         }(),
         "Something not big enough 1 : nEVBIT=-1, nKEYBIT=96, nABSBIT=8\n"},
        {"key",
         [] {
             DeviceSpec s = TestPad();
             s.fail = "key";
             return s;
         }(),
         "Something not big enough 1 : nEVBIT=8, nKEYBIT=-1, nABSBIT=8\n"},
        {"abs",
         [] {
             DeviceSpec s = TestPad();
             s.fail = "abs";
             return s;
         }(),
         "Something not big enough 1 : nEVBIT=8, nKEYBIT=96, nABSBIT=-1\n"},
        {"no ABS_Y", no_y, "Something not big enough 2\n"},
        {"no keys", no_keys, "Something not big enough 2\n"},
        {"name",
         [] {
             DeviceSpec s = TestPad();
             s.fail = "name";
             return s;
         }(),
         "Nae name\n"},
        {"id",
         [] {
             DeviceSpec s = TestPad();
             s.fail = "id";
             return s;
         }(),
         "no EBIOCGID\n"},
        {"045e:009d", excluded, ""},
        {"056a:0017", wacom, ""},
    };
    for (const auto& c : cases) {
        rig_.PlugAt(5, c.spec);
        const std::string out = Init();
        // The reason and the verdict are joined into one string, so they must be adjacent in the
        // log. For the two excluded IDs the reason is empty and just the verdict is looked for.
        const std::string expected =
            std::string(c.line) + "!!!!!Hmmmm we don't think this is a joystick!!!!!\n";
        EXPECT_TRUE(Has(out, "GAMEPAD: Enumerating ")) << c.why;
        EXPECT_TRUE(Has(out, expected)) << c.why << "\n" << out;
        // The identity line belongs to accepted devices, so its absence shows that the rejection
        // came before that report.
        EXPECT_FALSE(Has(out, "Joystick: ")) << c.why;
        EXPECT_FALSE(Joystick_Slot(5)->IsOpen()) << c.why;
        EXPECT_EQ(rig_.Backend().OpenCount(), 0) << c.why << ": the descriptor is closed";
        EXPECT_EQ(Gamepad_Get(5)->buttonCount, 16) << c.why << ": the pad is untouched";
        testing::internal::CaptureStdout();
        // Slot 5 is used again by the next case, so the driver has to be stopped before the loop
        // calls Init once more.
        Gamepad_Quit();
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(EvdevSlots, GuidTakesTheNameWhenVendorOrProductIsZero) {
    const struct {
        const char* name;
        uint16_t vendor, product;
        const char* guid;
    } cases[] = {
        {"Short", 0, 0x5678, "0300000053686f727400000000000000"},
        {"A Very Long Device Name", 0x1234, 0, "03000000412056657279204c6f6e6720"},
        {"Test Pad", 0x1234, 0x5678, "03000000341200007856000001000000"},
    };
    for (const auto& c : cases) {
        DeviceSpec spec = TestPad();
        spec.name = c.name;
        spec.vendor = c.vendor;
        spec.product = c.product;
        rig_.PlugAt(0, spec);
        const std::string out = Init();
        EXPECT_TRUE(Has(out, std::string("looks like a joystick with guid : ") + c.guid + "\n"))
            << c.name << "\n"
            << out;
        testing::internal::CaptureStdout();
        Gamepad_Quit();
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(EvdevSlots, NamesAreCutInsideTheirBytesAndUnmappedDevicesSaySo) {
    DeviceSpec spec = TestPad();
    spec.name = std::string(300, 'N');
    // This vendor gives the device a GUID that no mapping has, which is what brings out the
    // "Unable to find mapping" line.
    spec.vendor = 0x7777;
    rig_.PlugAt(1, spec);
    const std::string out = Init();
    // 127 characters and a terminator make 128 bytes. The same cut must show in the log, in the
    // warning and in the pad's description.
    const std::string name(127, 'N');
    EXPECT_TRUE(Has(out, "Joystick: " + name + ", bustype")) << out;
    EXPECT_TRUE(Has(out, "Unable to find mapping for device \"" + name + "\"\n"));
    EXPECT_EQ(std::string(Gamepad_Get(1)->description), name);
}

TEST_F(EvdevSlots, AxisCorrectionInAndAroundTheFlatBand) {
    const AxisCorrection narrow = Joystick_Calibrate(0, 255, 15);
    EXPECT_EQ(narrow.used, 1);
    EXPECT_EQ(narrow.lowEdge, 225);
    EXPECT_EQ(narrow.highEdge, 285);
    EXPECT_EQ(narrow.scale, 1376592);
    // Raw values are doubled before they meet the edges. 113 becomes 226 and 142 becomes 284, both
    // strictly between 225 and 285, so they read 0. 112 becomes 224 and 143 becomes 286, the first
    // values outside the band.
    for (int raw = 113; raw <= 142; ++raw) EXPECT_EQ(Joystick_AxisCorrect(narrow, raw), 0) << raw;
    EXPECT_NE(Joystick_AxisCorrect(narrow, 112), 0);
    EXPECT_NE(Joystick_AxisCorrect(narrow, 143), 0);
    // With the flat band taken out, the ends overshoot: (510 - 285) x 1376592 / 2^13 is about
    // 37809, so the result has to be clamped to the 16-bit range. The low end mirrors this.
    EXPECT_EQ(Joystick_AxisCorrect(narrow, 255), 32767);
    EXPECT_EQ(Joystick_AxisCorrect(narrow, 0), -32768);

    const AxisCorrection full = Joystick_Calibrate(-32768, 32767, 0);
    EXPECT_EQ(full.scale, 4096);
    EXPECT_EQ(Joystick_AxisCorrect(full, 32767), 32767);
    EXPECT_EQ(Joystick_AxisCorrect(full, -32768), -32768);
    EXPECT_EQ(Joystick_AxisCorrect(full, 1000), 1000);

    // Equal minimum and maximum leave no width to divide by, so the correction is marked unused
    // and values pass through, still clamped to 16 bits.
    const AxisCorrection flat = Joystick_Calibrate(7, 7, 0);
    EXPECT_EQ(flat.used, 0);
    EXPECT_EQ(Joystick_AxisCorrect(flat, 1234), 1234);
    EXPECT_EQ(Joystick_AxisCorrect(flat, 100000), 32767);
    EXPECT_EQ(Joystick_AxisCorrect(flat, -100000), -32768);

    // Ranges near the 32-bit limits: the 32-bit form overflows in 2 x value and the edges; these
    // read as their ordinary counterparts do.
    for (const int32_t base : {int32_t{1} << 30, INT32_MIN, INT32_MAX - 1000}) {
        // Each range is 1000 wide with no flat band, so the scale is 2^28 / 1000 whatever the
        // base, and base + 500 is the exact centre.
        const AxisCorrection near = Joystick_Calibrate(base, base + 1000, 0);
        EXPECT_EQ(near.scale, (1 << 28) / 1000) << base;
        EXPECT_EQ(Joystick_AxisCorrect(near, base + 1000), 32767) << base;
        EXPECT_EQ(Joystick_AxisCorrect(near, base), -32768) << base;
        EXPECT_EQ(Joystick_AxisCorrect(near, base + 500), 0) << base;
        EXPECT_EQ(Joystick_AxisCorrect(near, base + 750),
                  Joystick_AxisCorrect(Joystick_Calibrate(0, 1000, 0), 750));
    }
    // A range wider than 2^28 has scale 0 and reads 0; a flat band wider than the range too.
    const AxisCorrection wide = Joystick_Calibrate(INT32_MIN, INT32_MAX, 0);
    EXPECT_EQ(Joystick_AxisCorrect(wide, INT32_MAX), 0);
    const AxisCorrection huge_flat = Joystick_Calibrate(0, INT32_MAX, INT32_MAX);
    EXPECT_EQ(Joystick_AxisCorrect(huge_flat, INT32_MAX), 0);
}

TEST_F(EvdevSlots, EventsReachButtonsAxesAndHats) {
    rig_.PlugAt(2, TestPad());
    Init();
    JoystickDevice& slot = *Joystick_Slot(2);
    // The first read re-reads the axes once.
    std::string out = Read(2);
    // The resting raw value 128 doubles to 256, inside the flat band, hence 0 for both axes. The
    // second read prints nothing, so the request to re-read is spent by the first.
    EXPECT_EQ(out, "Joystick : Re-read Axis 0 (0) val= 0\nJoystick : Re-read Axis 1 (1) val= 0\n");
    EXPECT_EQ(Read(2), "");
    rig_.Send(2, EV_KEY, BTN_EAST, 1);
    rig_.Send(2, EV_ABS, ABS_X, 255);
    rig_.Send(2, EV_ABS, ABS_Y, 0);
    rig_.Send(2, EV_ABS, ABS_HAT0X, -1);
    rig_.Send(2, EV_ABS, ABS_HAT0Y, 1);
    Read(2);
    EXPECT_EQ(slot.buttons[1], 1);
    EXPECT_EQ(slot.axes[0], 32767);
    EXPECT_EQ(slot.axes[1], -32768);
    // The hat value is a bit mask in which down is 4 and left is 8. Returning X to 0 below clears
    // just the left bit and leaves 4.
    EXPECT_EQ(slot.hats[0], 12);  // down-left
    rig_.Send(2, EV_ABS, ABS_HAT0X, 0);
    rig_.Send(2, EV_KEY, BTN_EAST, 0x1ff);  // the low byte is kept
    Read(2);
    EXPECT_EQ(slot.hats[0], 4);
    EXPECT_EQ(slot.buttons[1], 0xff);
    // More than one read's worth is drained in one call.
    for (int i = 0; i < 40; ++i) rig_.Send(2, EV_ABS, ABS_X, i % 2 ? 0 : 255);
    rig_.Send(2, EV_ABS, ABS_X, 128);
    Read(2);
    EXPECT_EQ(slot.axes[0], 0);
}

TEST_F(EvdevSlots, DroppedEventsReReadTheAxes) {
    DeviceSpec spec = TestPad();
    rig_.PlugAt(4, spec);
    Init();
    // Uses up the re-read that the first read makes, so the lines checked below can come just from
    // SYN_DROPPED.
    Read(4);
    spec.abs[0].value = 255;  // the device's state moved on while events were lost
    // Plugging at the same node changes what the device reports when queried, but sends no event.
    // The new value can thus reach the slot just through the re-read.
    rig_.PlugAt(4, spec);
    rig_.Send(4, EV_SYN, SYN_DROPPED, 0);
    const std::string out = Read(4);
    EXPECT_EQ(out,
              "Event SYN_DROPPED detected\nJoystick : Re-read Axis 0 (0) val= 32767\n"
              "Joystick : Re-read Axis 1 (1) val= 0\n");
    EXPECT_EQ(Joystick_Slot(4)->axes[0], 32767);
}

TEST_F(EvdevSlots, CodesOutsideTheTablesAndPartialRecordsAreIgnored) {
    rig_.PlugAt(6, TestPad());
    Init();
    Read(6);
    JoystickDevice& slot = *Joystick_Slot(6);
    const uint8_t buttons_before = slot.buttons[0];
    rig_.Send(6, EV_KEY, KEY_MAX, 1);  // 767: one past the key table
    // 0xffff is the largest code the 16-bit field can carry, the far end of the range that must
    // not be used as an array index.
    rig_.Send(6, EV_KEY, 0xffff, 1);
    rig_.Send(6, EV_ABS, ABS_MAX, 255);  // 63: one past the axis tables
    rig_.Send(6, EV_ABS, 0xffff, 255);
    rig_.Send(6, EV_ABS, ABS_HAT3Y, 1);  // a hat the device lacks
    rig_.Send(6, EV_REL, REL_X, 5);
    Read(6);
    EXPECT_EQ(slot.buttons[0], buttons_before);
    EXPECT_EQ(slot.axes[0], 0);
    EXPECT_EQ(slot.hats[0], 0);
    // A record cut short is not handled; whole ones before it are.
    input_event events[2] = {};
    events[0].type = EV_KEY;
    events[0].code = BTN_SOUTH;
    events[0].value = 1;
    events[1].type = EV_KEY;
    events[1].code = BTN_EAST;
    events[1].value = 1;
    // The last 4 bytes are the value field of the second record, so BTN_EAST arrives with its type
    // and code but no value. It must stay 0 while BTN_SOUTH, whole, is applied.
    rig_.SendBytes(6, events, sizeof events - 4);
    Read(6);
    EXPECT_EQ(slot.buttons[0], 1);
    EXPECT_EQ(slot.buttons[1], 0);
}

TEST_F(EvdevSlots, AHatWithoutHatZeroCountsButIsIgnored) {
    DeviceSpec spec = TestPad();
    spec.abs = {{ABS_X, 0, -100, 100, 0, 0},
                {ABS_Y, 0, -100, 100, 0, 0},
                {ABS_HAT1X, 0, -1, 1, 0, 0},
                {ABS_HAT1Y, 0, -1, 1, 0, 0}};
    rig_.PlugAt(7, spec);
    const std::string out = Init();
    EXPECT_TRUE(Has(out, "Joystick has hat 1\n")) << out;
    JoystickDevice& slot = *Joystick_Slot(7);
    // The count is the number of hats found, not the highest hat number plus one. Hat 1 is
    // therefore beyond the single counted hat, and its events must not land in hats[0].
    EXPECT_EQ(slot.hatCount, 1);
    Read(7);
    rig_.Send(7, EV_ABS, ABS_HAT1X, 1);
    Read(7);
    EXPECT_EQ(slot.hats[0], 0);
}

TEST_F(EvdevSlots, RealDeviceCallsRejectPlainFilesWithoutLeakingDescriptors) {
    // The kernel's open and ioctl over regular files named like device nodes.
    tessel_test::TempDir root;
    tessel_test::WriteFileText(root.File("event0"), "not a device");
    tessel_test::WriteFileText(root.File("event9"), "not a device");
    Evdev_SetDevices(root.Path().c_str(), nullptr);
    // Taken before Init, so that descriptors opened during enumeration and during the later
    // polling are both measured against the same figure.
    const int before = OpenDescriptorCount();
    const std::string out = Init();
    EXPECT_TRUE(Has(out,
                    "Something not big enough 1 : nEVBIT=-1, nKEYBIT=-1, nABSBIT=-1\n"
                    "!!!!!Hmmmm we don't think this is a joystick!!!!!\n"))
        << out;
    EXPECT_EQ(OpenDescriptorCount(), before);
    // The poll re-tests the rejected nodes every 32 steps, with their lines, and never leaks.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 500; ++i) Gamepad_Update();
    const std::string polled = testing::internal::GetCapturedStdout();
    EXPECT_EQ(OpenDescriptorCount(), before);
    size_t retests = 0;
    for (size_t at = polled.find("we don't think"); at != std::string::npos;
         at = polled.find("we don't think", at + 1))
        ++retests;
    // Two nodes are rejected on each round. 500 / 32 is 15 whole rounds, so 30 lines are expected
    // at least, and up to 32 when the step counter's starting point lets one more round fall
    // within the loop.
    EXPECT_GE(retests, 2u * (500 / 32));
    EXPECT_LE(retests, 2u * (500 / 32 + 1));
    EXPECT_FALSE(Gamepad_Get(0)->connected);
    EXPECT_FALSE(Gamepad_Get(9)->connected);
    // Ends the redirection while the temporary root still exists; root is removed when this body
    // returns, and TearDown's Gamepad_Quit runs after that.
    Evdev_SetDevices(nullptr, nullptr);
}

}  // namespace

namespace {

TEST_F(EvdevSlots, VanishedAndShutDownSlotsCloseTheirDescriptors) {
    rig_.PlugAt(0, TestPad());
    rig_.PlugAt(1, TestPad());
    Init();
    EXPECT_EQ(rig_.Backend().OpenCount(), 2);
    rig_.Unplug(0);
    testing::internal::CaptureStdout();
    // The update is what notices the unplugged node and closes its descriptor; slot 1 stays open
    // until Gamepad_Quit below.
    Gamepad_Update();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(Joystick_Slot(0)->IsOpen());
    EXPECT_EQ(rig_.Backend().OpenCount(), 1);
    testing::internal::CaptureStdout();
    Gamepad_Quit();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Attempting to set gamepadcount to 0\n");
    EXPECT_EQ(Gamepad_GetCount(), 0);
    // After the quit the pad table has no entries, so even an index that was valid before gives
    // null.
    EXPECT_EQ(Gamepad_Get(1), nullptr);
    EXPECT_EQ(rig_.Backend().OpenCount(), 0);
    EXPECT_FALSE(Joystick_Slot(1)->IsOpen());
}

}  // namespace
