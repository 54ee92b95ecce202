/*
 * Turns evdev devices into numbered raw controls. Gamepad_Init opens and configures the slots;
 * Configure tests a device, looks up its mapping and gives its buttons and axes compact indexes,
 * which it keeps in keyMap and axisMap. ReadEvents later sends each event's code through those
 * maps and writes the value into the slot's raw arrays, with axes passing through the calibration
 * first. The counts and arrays belong together: a closed slot has zero counts and null arrays, so
 * configuration must come before reading.
 */
#include "input/evdev_joystick.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "input/evdev_backend.h"
#include "input/gamepad.h"
#include "input/gamepad_mapping.h"

namespace {

JoystickDevice g_Slots[kJoystickSlotCount];

// Devices that report joystick capabilities but are not joysticks.
struct Exclusion {
    uint16_t vendor, product;
};
constexpr Exclusion kExcluded[] = {
    {0x045e, 0x009d}, {0x045e, 0x00b0}, {0x045e, 0x00b4}, {0x045e, 0x0730}, {0x045e, 0x0745},
    {0x045e, 0x0748}, {0x045e, 0x0750}, {0x045e, 0x0768}, {0x045e, 0x0773}, {0x045e, 0x07a5},
    {0x045e, 0x07b2}, {0x045e, 0x0800}, {0x056a, 0x0010}, {0x056a, 0x0011}, {0x056a, 0x0012},
    {0x056a, 0x0013}, {0x056a, 0x0014}, {0x056a, 0x0015}, {0x056a, 0x0016}, {0x056a, 0x0017},
    {0x056a, 0x0018}, {0x056a, 0x0019}, {0x056a, 0x00d1}, {0x09da, 0x054f}, {0x09da, 0x3043},
    {0x09da, 0x31b5}, {0x09da, 0x3997}, {0x09da, 0x3f8b}, {0x09da, 0x51f4}, {0x09da, 0x5589},
    {0x09da, 0x7b22}, {0x09da, 0x7f2d}, {0x09da, 0x8090}, {0x09da, 0x9066}, {0x09da, 0x9090},
    {0x09da, 0x90c0}, {0x09da, 0xf012}, {0x09da, 0xf32a}, {0x09da, 0xf613}, {0x09da, 0xf624},
    {0x1d57, 0xad03}, {0x1e7d, 0x2e4a}, {0x20a0, 0x422d}, {0x2516, 0x001f}, {0x2516, 0x0028},
};
static_assert(sizeof kExcluded / sizeof kExcluded[0] == 45);

// Hat bits by y state x 3 + x state.
constexpr int32_t kHatBits[9] = {9, 1, 3, 8, 0, 2, 12, 4, 6};

constexpr int kEventSize = static_cast<int>(sizeof(input_event));
// ReadEvents cuts the bytes it reads into records of this size, so the build stops where
// input_event has another layout, such as a 16-byte one.
static_assert(kEventSize == 24);
constexpr int kEventsPerRead = 32;

// Lowest bit first within a byte: code 0x120 (288) is bit 0 of byte 36. The code must lie inside
// the map, as no length is passed.
bool TestBit(const uint8_t* bits, int bit) {
    return (bits[bit >> 3] >> (bit & 7)) & 1;
}

bool IsExcluded(uint16_t vendor, uint16_t product) {
    for (const Exclusion& e : kExcluded) {
        if (e.vendor == vendor && e.product == product) return true;
    }
    return false;
}

bool IsHatCode(int code) {
    return code >= ABS_HAT0X && code <= ABS_HAT3Y;
}

int32_t HatComponentState(int32_t value) {
    return value < 0 ? 0 : value == 0 ? 1 : 2;
}

void PrintValues(const input_absinfo& info) {
    std::printf("Values = { %d, %d, %d, %d, %d }\n", info.value, info.minimum, info.maximum, info.fuzz,
                info.flat);
}

void PutLittleEndian16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value & 0xff);
    at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

JoystickDevice* Joystick_Slot(int slot) {
    return slot >= 0 && slot < kJoystickSlotCount ? &g_Slots[slot] : nullptr;
}

// Works in doubled units, so the centre of an odd range needs no rounding. For 0..255 with flat 15
// the sum is 255, the edges are 225 and 285, t is 195 and the scale 1376592; raw 113..142 then
// falls between the edges and reads 0.
AxisCorrection Joystick_Calibrate(int32_t minimum, int32_t maximum, int32_t flat) {
    AxisCorrection c{};
    // A range without width leaves used at 0: Joystick_AxisCorrect then only clamps the reading,
    // and ReReadAxes passes the axis over.
    if (maximum == minimum) return c;
    c.used = 1;
    const int64_t sum = static_cast<int64_t>(maximum) + minimum;
    c.lowEdge = sum - 2 * static_cast<int64_t>(flat);
    c.highEdge = sum + 2 * static_cast<int64_t>(flat);
    const int64_t t = (static_cast<int64_t>(maximum) - minimum) - 4 * static_cast<int64_t>(flat);
    // A distance of t from an edge scales to about 2^28, which the later shift by 13 turns into
    // 2^15. A t of 0 gives scale 0 instead of a division by zero.
    c.scale = t != 0 ? (int64_t{1} << 28) / t : 0;
    return c;
}

int32_t Joystick_AxisCorrect(const AxisCorrection& c, int32_t value) {
    int64_t v = value;
    if (c.used) {
        v = 2 * v;
        if (v > c.lowEdge && v < c.highEdge) return 0;
        v -= v > c.lowEdge ? c.highEdge : c.lowEdge;
        // |v| < 2^35 and |scale| <= 2^28, so the product fits in 64 bits.
        v = (v * c.scale) >> 13;
    }
    // The clamp is needed in ordinary use: with 0..255 and flat 15, raw 255 doubles to 510, lies
    // 225 past the high edge and scales to 37809, which is cut to 32767.
    return static_cast<int32_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

bool JoystickDevice::Open(int slot) {
    char text[64];
    std::snprintf(text, sizeof text, "/event%d", slot);
    path = std::string(Evdev_Root()) + text;
    fd = Evdev_Backend().Open(path.c_str());
    return fd >= 0;
}

// Counts drop to 0 together with the arrays, because the event code checks an index against its
// count, not the pointer, before writing.
void JoystickDevice::FreeRaw() {
    MemoryManager::Free(buttons);
    MemoryManager::Free(axes);
    MemoryManager::Free(hats);
    buttons = nullptr;
    axes = nullptr;
    hats = nullptr;
    buttonCount = axisCount = hatCount = 0;
}

void JoystickDevice::Close() {
    if (fd >= 0) Evdev_Backend().Close(fd);
    fd = -1;
    FreeRaw();
}

bool JoystickDevice::PathExists() const {
    return Evdev_Backend().Exists(path.c_str());
}

int32_t JoystickDevice::AxisCorrect(int code, int32_t value) const {
    if (code < 0 || code >= kJoystickAbsCodes) return 0;
    return Joystick_AxisCorrect(calibration[code], value);
}

// Works in three stages: capability and identity tests, GUID and mapping look-up, then numbering
// of the controls. Any failed test leaves joystick false and ends in the one exit that closes the
// slot. If the second round of bitmap queries fails, the counts stay 0 and the pad is still set
// up, without buttons or axes.
void JoystickDevice::Configure(CGamepad* pad) {
    EvdevBackend& dev = Evdev_Backend();
    tagIConsole& console = DebugConsole();
    console.Output("GAMEPAD: Enumerating %d\n", fd);

    uint8_t ev_bits[8] = {}, key_bits[96] = {}, abs_bits[8] = {}, rel_bits[8] = {};
    bool joystick = false;
    input_id id{};
    char device_name[kJoystickNameSize] = {};
    const int n_ev = dev.GetBits(fd, 0, ev_bits, sizeof ev_bits);
    const int n_key = dev.GetBits(fd, EV_KEY, key_bits, sizeof key_bits);
    const int n_abs = dev.GetBits(fd, EV_ABS, abs_bits, sizeof abs_bits);
    if (n_ev < 0 || n_key < 0 || n_abs < 0) {
        console.Output("Something not big enough 1 : nEVBIT=%d, nKEYBIT=%d, nABSBIT=%d\n", n_ev, n_key,
                       n_abs);
    } else if (!TestBit(ev_bits, EV_KEY) || !TestBit(ev_bits, EV_ABS) || !TestBit(abs_bits, ABS_X) ||
               !TestBit(abs_bits, ABS_Y)) {
        console.Output("Something not big enough 2\n");
    } else if (dev.GetName(fd, device_name, sizeof device_name) < 0) {
        console.Output("Nae name\n");
    } else if (dev.GetId(fd, &id) < 0) {
        console.Output("no EBIOCGID\n");
    } else {
        joystick = !IsExcluded(id.vendor, id.product);
    }
    if (!joystick) {
        console.Output("!!!!!Hmmmm we don't think this is a joystick!!!!!\n");
        Close();
        return;
    }
    device_name[kJoystickNameSize - 1] = '\0';

    std::printf("Joystick: %s, bustype = %d, vendor = 0x%.4x, product = 0x%.4x, version = %d\n", device_name,
                id.bustype, id.vendor, id.product, id.version);
    // Bus type goes to bytes 0-1, vendor to 4-5, product to 8-9 and version to 12-13, with zeros
    // between. Vendor 0x045e is stored as 5e 04.
    std::memset(guid, 0, sizeof guid);
    PutLittleEndian16(guid, id.bustype);
    if (id.vendor != 0 && id.product != 0) {
        PutLittleEndian16(guid + 4, id.vendor);
        PutLittleEndian16(guid + 8, id.product);
        PutLittleEndian16(guid + 12, id.version);
    } else {
        const size_t length = strnlen(device_name, 12);
        std::memcpy(guid + 4, device_name, length);  // zero-padded by the memset above
    }
    char guid_text[33];
    GamepadMapping_GuidText(guid, guid_text);
    console.Output("looks like a joystick with guid : %s\n", guid_text);

    std::memcpy(name, device_name, sizeof name);
    mapping = GamepadMapping_Find(guid);
    if (!mapping) console.Output("Unable to find mapping for device \"%s\"\n", name);
    // Must come before the first ReadEvents, whose loop ends only when a read returns nothing; a
    // blocking descriptor would make it wait for the next event.
    dev.SetNonBlocking(fd);

    FreeRaw();
    std::memset(key_bits, 0, sizeof key_bits);
    std::memset(abs_bits, 0, sizeof abs_bits);
    if (dev.GetBits(fd, EV_KEY, key_bits, sizeof key_bits) >= 0 &&
        dev.GetBits(fd, EV_ABS, abs_bits, sizeof abs_bits) >= 0 &&
        dev.GetBits(fd, EV_REL, rel_bits, sizeof rel_bits) >= 0) {
        // Joystick buttons (from BTN_JOYSTICK, 0x120) come first.
        auto add_button = [&](int code) {
            if (!TestBit(key_bits, code)) return;
            // The index is the count so far. A device with codes 0x1c, 0x130 and 0x131 gets 0x130
            // as 0, 0x131 as 1 and 0x1c as 2, since codes below BTN_JOYSTICK are scanned last.
            keyMap[code] = buttonCount++;
            std::printf("Joystick has button: 0x%x\n", code);
        };
        for (int code = BTN_JOYSTICK; code < kJoystickKeyCodes; ++code) add_button(code);
        for (int code = 0; code < BTN_JOYSTICK; ++code) add_button(code);

        input_absinfo info{};
        for (int code = 0; code < kJoystickAbsCodes; ++code) {
            // A skipped code takes no index, so the axes stay contiguous: with codes 0, 1 and 5
            // usable, code 5 becomes axis 2.
            if (IsHatCode(code) || !TestBit(abs_bits, code) || dev.GetAbs(fd, code, &info) < 0) continue;
            std::printf("Joystick has absolute axis: 0x%.2x\n", code);
            PrintValues(info);
            axisMap[code] = axisCount;
            calibration[code] = Joystick_Calibrate(info.minimum, info.maximum, info.flat);
            ++axisCount;
        }
        for (int h = 0; h < kJoystickHatCount; ++h) {
            const int x_code = ABS_HAT0X + 2 * h;
            if (!TestBit(abs_bits, x_code) && !TestBit(abs_bits, x_code + 1)) continue;
            if (dev.GetAbs(fd, x_code, &info) < 0) continue;
            std::printf("Joystick has hat %d\n", h);
            PrintValues(info);
            ++hatCount;
        }
        // Centre in both directions agrees with the zeroed hats: 1 x 3 + 1 picks kHatBits[4],
        // which is 0.
        for (auto& state : hatState) state[0] = state[1] = 1;
        buttons = static_cast<uint8_t*>(MemoryManager::Alloc(buttonCount, __FILE__, __LINE__, true));
        axes = static_cast<int16_t*>(
            MemoryManager::Alloc(sizeof(int16_t) * axisCount, __FILE__, __LINE__, true));
        hats =
            static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * hatCount, __FILE__, __LINE__, true));
    }
    if (!pad) return;
    pad->SetButtonAxisCounts(buttonCount, axisCount);
    pad->SetDescription(mapping ? mapping->name : name);
    pad->SetConnected(false);
}

// Asks the device for its present positions, since evdev sends an axis event only when the value
// changes. An axis whose query fails keeps its last value.
void JoystickDevice::ReReadAxes() {
    input_absinfo info{};
    for (int code = 0; code < kJoystickAbsCodes; ++code) {
        if (IsHatCode(code) || !calibration[code].used) continue;
        if (Evdev_Backend().GetAbs(fd, code, &info) < 0) continue;
        const int32_t v = AxisCorrect(code, info.value);
        std::printf("Joystick : Re-read Axis %d (%d) val= %d\n", axisMap[code], code, v);
        if (axisMap[code] < axisCount) axes[axisMap[code]] = static_cast<int16_t>(v);
    }
}

// Reads in blocks of up to 32 events until nothing is left, so when a control changed several
// times only its last value remains.
void JoystickDevice::ReadEvents() {
    if (fd < 0) return;
    if (!axesPolled) {
        ReReadAxes();
        axesPolled = true;
    }
    input_event events[kEventsPerRead];
    for (;;) {
        const long got = Evdev_Backend().Read(fd, events, sizeof events);
        if (got <= 0) break;
        const int count = static_cast<int>(got / kEventSize);  // whole events only
        for (int i = 0; i < count; ++i) {
            const input_event& e = events[i];
            if (e.type == EV_KEY) {
                if (e.code >= kJoystickKeyCodes) continue;
                const uint8_t index = keyMap[e.code];
                if (index < buttonCount) buttons[index] = static_cast<uint8_t>(e.value & 0xff);
            } else if (e.type == EV_ABS) {
                if (e.code >= kJoystickAbsCodes) continue;
                if (IsHatCode(e.code)) {
                    const int h = (e.code - ABS_HAT0X) / 2;
                    if (h >= hatCount) continue;
                    const int component = (e.code - ABS_HAT0X) & 1;  // 0 x, 1 y
                    const int32_t state = HatComponentState(e.value);
                    if (state == hatState[h][component]) continue;
                    hatState[h][component] = state;
                    // An event carries one direction, so the other comes from hatState. With right
                    // held (x state 2), an up event (y state 0) gives index 0 x 3 + 2 = 2 and bits
                    // 3, up and right.
                    hats[h] = kHatBits[hatState[h][1] * 3 + hatState[h][0]];
                } else {
                    const int32_t v = AxisCorrect(e.code, e.value);
                    const uint8_t index = axisMap[e.code];
                    if (index < axisCount) axes[index] = static_cast<int16_t>(v);
                }
            } else if (e.type == EV_SYN && e.code == SYN_DROPPED) {
                std::printf("Event SYN_DROPPED detected\n");
                // SYN_DROPPED means the kernel's event queue overflowed and changes were lost, so
                // the axis positions are fetched again.
                ReReadAxes();
            }
        }
    }
}

void Gamepad_Init() {
    DebugConsole().Output("GAMEPAD: Initialising Ubuntu support\n");
    Gamepad_SetCount(kJoystickSlotCount);
    for (int n = 0; n < kJoystickSlotCount; ++n) {
        delete Gamepad_Get(n);
        CGamepad* pad = new CGamepad(16, 4);
        Gamepad_Set(n, pad);
        JoystickDevice& slot = g_Slots[n];
        // Open overwrites fd, so on a repeated start the old descriptor has to be closed first.
        slot.Close();
        if (slot.Open(n)) slot.Configure(pad);
    }
}

void Gamepad_Quit() {
    // Pads are deleted while the table still reaches them, because Gamepad_SetCount drops entries
    // without deleting what they point to.
    for (int n = 0; n < Gamepad_GetCount(); ++n) {
        delete Gamepad_Get(n);
        Gamepad_Set(n, nullptr);
    }
    Gamepad_SetCount(0);
    // A new start of the driver begins from the program-start state of every slot.
    for (JoystickDevice& slot : g_Slots) {
        slot.Close();
        slot.axesPolled = false;
        slot.mapping = nullptr;
    }
}

void Gamepad_StartUp() {
    GamepadMapping_LoadDatabase();
    Gamepad_Init();
}
