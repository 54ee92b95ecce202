/*
 * Carries evdev device state into the gamepad table once per step, pairing device slot k with pad
 * k. Gamepad_Update notices unplugged devices, connects pads and tries to open closed slots, then
 * passes each open device to Gamepad_ApplyMapping or, without a mapping, to Gamepad_ApplyRaw. Both
 * translate into the same static scratch arrays, so one pad must be finished before the next
 * begins.
 */
#include "input/gamepad_poll.h"

#include <cstdint>
#include <cstring>

#include "input/evdev_joystick.h"
#include "input/gamepad.h"
#include "input/gamepad_mapping.h"

namespace {

// Buttons 0 to 15 come from the slots of the same number, and button 16 is "back".
constexpr int kLayoutButtons = 17;
constexpr int kLayoutAxes = 4;

int64_t g_StepCounter = 0;

// Scratch arrays of the translation, sized for the most a device can report (8-bit counts).
constexpr int kMaxRaw = 256;
float g_Buttons[kLayoutButtons + kMaxRaw];
float g_Axes[kLayoutAxes + kMaxRaw];
// Marks raw inputs a layout role has taken, so that they are not appended again as extras.
uint8_t g_ButtonClaimed[kMaxRaw];
uint8_t g_AxisClaimed[kMaxRaw];

// Maps -32768 to 0, a centred 0 to 0.5, and 32767 to just under 1.
float AxisAsButton(int16_t raw) {
    return (raw / 32768.0f + 1.0f) * 0.5f;
}

// One shared bit is enough: a hat at 3 (up and right) matches mask 1 as well as mask 2.
float HatHas(const JoystickDevice& device, int index, int32_t mask) {
    return index < device.hatCount && (device.hats[index] & mask) ? 1.0f : 0.0f;
}

// The layout button of one slot.
float ButtonFromSlot(const JoystickDevice& device, const MappingSlot& slot) {
    const int i = slot.index;
    if (i < 0) return 0.0f;
    switch (slot.kind) {
        case kMappingAxis:
            // The axis is not claimed here, so a trigger read as a button also remains among the
            // extra axes.
            return i < device.axisCount ? AxisAsButton(device.axes[i]) : 0.0f;
        case kMappingButton:
            if (i >= device.buttonCount) return 0.0f;
            g_ButtonClaimed[i] = 1;
            return device.buttons[i] != 0 ? 1.0f : 0.0f;
        case kMappingHat:
            return HatHas(device, i, slot.hatMask);
        default:
            return 0.0f;
    }
}

// The layout axis of one slot.
float AxisFromSlot(const JoystickDevice& device, const MappingSlot& slot) {
    const int i = slot.index;
    if (i < 0) return 0.0f;
    switch (slot.kind) {
        case kMappingAxis:
            if (i >= device.axisCount) return 0.0f;
            g_AxisClaimed[i] = 1;
            return device.axes[i] / 32768.0f;
        case kMappingButton:
            return i < device.buttonCount ? static_cast<float>(device.buttons[i]) : 0.0f;
        case kMappingHat:
            return HatHas(device, i, slot.hatMask);
        default:
            return 0.0f;
    }
}

}  // namespace

void Gamepad_ApplyRaw(CGamepad* pad, const JoystickDevice& device) {
    for (int i = 0; i < device.buttonCount; ++i) g_Buttons[i] = device.buttons[i] != 0 ? 1.0f : 0.0f;
    for (int i = 0; i < device.axisCount; ++i) g_Axes[i] = AxisAsButton(device.axes[i]);
    // The counts must be set first so that the pad's arrays fit the values UpdateState copies in.
    pad->SetCounts(device.buttonCount, device.axisCount, device.hatCount);
    pad->UpdateState(g_Buttons, g_Axes, device.hats);
}

void Gamepad_ApplyMapping(CGamepad* pad, const JoystickDevice& device) {
    const GamepadMapping* mapping = pad->mapping;
    if (!mapping) return;
    // Clears the flags left by the previous pad or step, over just the entries this device uses.
    std::memset(g_ButtonClaimed, 0, device.buttonCount);
    std::memset(g_AxisClaimed, 0, device.axisCount);
    for (int b = 0; b < kLayoutButtons; ++b) {
        // Slots 16 to 19 are axes, so button 16 has to jump to slot 20.
        const int slot = b < 16 ? b : kMappingSlotBack;
        g_Buttons[b] = ButtonFromSlot(device, mapping->slots[slot]);
    }
    for (int a = 0; a < kLayoutAxes; ++a)
        g_Axes[a] = AxisFromSlot(device, mapping->slots[kMappingSlotFirstAxis + a]);
    // Extras follow the layout: with 12 raw buttons of which 11 are claimed, the remaining one
    // becomes button 17 and the count is 18.
    int buttons = kLayoutButtons, axes = kLayoutAxes;
    for (int i = 0; i < device.buttonCount; ++i) {
        if (!g_ButtonClaimed[i]) g_Buttons[buttons++] = device.buttons[i];
    }
    for (int i = 0; i < device.axisCount; ++i) {
        if (!g_AxisClaimed[i]) g_Axes[axes++] = device.axes[i] / 32768.0f;
    }
    pad->SetCounts(buttons, axes, device.hatCount);
    pad->UpdateState(g_Buttons, g_Axes, device.hats);
}

void Gamepad_Update() {
    ++g_StepCounter;
    for (int k = 0; k < kJoystickSlotCount; ++k) {
        JoystickDevice& device = *Joystick_Slot(k);
        CGamepad* pad = Gamepad_Get(k);
        if (!pad) continue;
        if (device.IsOpen()) {
            if (!device.PathExists()) {
                device.Close();
                pad->SetConnected(false);
                continue;
            }
            if (!pad->connected) {
                // GUID, mapping and description are in place before SetConnected posts the
                // discovery event.
                pad->SetGuid(device.guid);
                device.mapping = pad->mapping;
                if (pad->mapping) pad->SetDescription(pad->mapping->name);
                pad->SetConnected(true);
            }
            device.ReadEvents();
            if (pad->mapping) {
                Gamepad_ApplyMapping(pad, device);
            } else {
                Gamepad_ApplyRaw(pad, device);
            }
        } else if (k == g_StepCounter % kJoystickSlotCount) {
            // Just one slot gets its turn per step, so a closed slot is retried every
            // kJoystickSlotCount steps. Its events are first read on a later step.
            if (device.Open(k)) device.Configure(pad);
        }
    }
}
