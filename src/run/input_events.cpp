/*
 * Turns the input state of one step into events, with keyboard and mouse as separate stages.
 * Events go out in dispatch passes numbered from g_StageCounter, and the number lets a pass leave
 * out instances created while it runs. HandleMouse first stores the mouse's room position in
 * g_MouseX and g_MouseY, which the hit tests of the whole stage then share.
 */
#include "run/input_events.h"

#include "core/hooks.h"
#include "core/path_text.h"
#include "input/gesture.h"
#include "input/io_state.h"
#include "room/window_mapping.h"
#include "run/event_dispatch.h"
#include "run/instance.h"
#include "run/object.h"

namespace {

// The global values are bases for a button from 1 to 3, so kMouseGlobalReleased itself, 55, is
// also the global press of button 3 (52 + 3).
enum MouseSubtype : int32_t {
    kMouseNoButton = 3,
    kMouseAnyPressed = 12,
    kMouseAnyReleased = 13,
    kMouseEnter = 10,
    kMouseLeave = 11,
    kMouseGlobalDown = 49,      // + button
    kMouseGlobalPressed = 52,   // + button
    kMouseGlobalReleased = 55,  // + button
    kMouseWheelUp = 60,
    kMouseWheelDown = 61,
};

int32_t g_MouseX = 0, g_MouseY = 0;

// One dispatch pass over the objects of (type, subtype); `visit` decides per instance.
template <typename Visit>
void ForEachListed(int32_t type, int32_t subtype, int64_t pass, Visit visit) {
    Object_ForEachListedInstance(type, subtype, [&](CInstance* instance) { visit(instance, pass); });
}

void FireMouseButtons(bool down[3], bool any) {
    for (int button = 1; button <= 3; ++button) {
        if (!down[button - 1]) continue;
        Event_FireAtMouse(button - 1);
        Event_FireAll(kEventMouse, kMouseGlobalDown + button);
    }
    if (!any) Event_FireAtMouse(kMouseNoButton);
}

void HeldButtons() {
    bool held[3];
    bool any = false;
    for (int button = 1; button <= 3; ++button) {
        // A button reported as pressed but not down still counts as held for this step.
        held[button - 1] = IO_ButtonDown(button, 0) || IO_ButtonPressed(button, 0);
        any = any || held[button - 1];
    }
    FireMouseButtons(held, any);
}

// Bits 0-1 of the hover word: 1 inside, 2 outside; bits 2-3 what changed since the last update.
void EnterAndLeave() {
    // One number serves both lists, so the stamp can show that an instance was already reached
    // through the first.
    const int64_t pass = g_StageCounter++;
    for (int32_t subtype : {kMouseEnter, kMouseLeave}) {
        ForEachListed(kEventMouse, subtype, pass, [](CInstance* instance, int64_t p) {
            if (instance->m_instanceFlags & (kInstanceDeleted | kInstanceFlagDeactivated)) return;
            // Also skips instances created since the previous pass began. A second update in this
            // pass would compare the new state with itself and wipe the change bits.
            if (instance->m_creationStamp >= p) return;
            instance->m_creationStamp = p;  // an object with both events updates once
            const int hit =
                instance->CollisionPoint(true, static_cast<float>(g_MouseX), static_cast<float>(g_MouseY))
                    ? 1
                    : 0;
            // Coming in from outside gives 1 + 4 * (2 ^ 1) = 13, going out gives 2 + 4 * (1 ^ 2) =
            // 14, and staying inside gives 1 + 0.
            const int state = 2 - hit;
            instance->m_mouseOverState =
                static_cast<uint16_t>(state + 4 * ((instance->m_mouseOverState & 3) ^ state));
        });
    }
    struct Change {
        int32_t subtype;
        uint16_t bits;
    };
    // 5 is inside with its change bit and 10 is outside with its own; both bits must be set, so 13
    // fires Enter and 14 fires Leave. The hover words are complete before the first handler runs.
    for (const Change& change : {Change{kMouseEnter, 5}, Change{kMouseLeave, 10}}) {
        ForEachListed(kEventMouse, change.subtype, g_StageCounter++, [&](CInstance* instance, int64_t p) {
            if (instance->IsLiveAt(p) && (instance->m_mouseOverState & change.bits) == change.bits)
                Perform_Event(instance, instance, kEventMouse, change.subtype);
        });
    }
}

}  // namespace

void Event_FireAll(int32_t type, int32_t subtype) {
    ForEachListed(type, subtype, g_StageCounter++, [&](CInstance* instance, int64_t pass) {
        if (instance->IsLiveAt(pass)) Perform_Event(instance, instance, type, subtype);
    });
}

void Event_FireAtMouse(int32_t subtype) {
    const float x = static_cast<float>(g_MouseX), y = static_cast<float>(g_MouseY);
    ForEachListed(kEventMouse, subtype, g_StageCounter++, [&](CInstance* instance, int64_t pass) {
        if (instance->IsLiveAt(pass) && instance->CollisionPoint(true, x, y))
            Perform_Event(instance, instance, kEventMouse, subtype);
    });
}

// Subtypes 0 and 1 mean no key and any key, so the loop over single keys starts above them. A
// pressed key gets its Keyboard event before its Key Press, and counts as held even when it is not
// down.
void HandleKeyboard() {
    const AnyKeyFlags& any = IO_AnyKeyFlags();
    bool held = any.held || any.pressed, pressed = any.pressed, released = any.released;
    for (int key = 8; key < kKeyCount; ++key) {
        if (IO_KeyDown(key) || IO_KeyPressed(key)) {
            Event_FireAll(kEventKeyboard, key);
            held = true;
            if (IO_KeyPressed(key)) {
                Event_FireAll(kEventKeyPress, key);
                pressed = true;
            }
        }
        if (IO_KeyReleased(key)) {
            Event_FireAll(kEventKeyRelease, key);
            released = true;
        }
    }
    // For each of the three types exactly one of the two subtypes fires per step, after the single
    // keys.
    Event_FireAll(kEventKeyboard, held ? 1 : 0);
    Event_FireAll(kEventKeyPress, pressed ? 1 : 0);
    Event_FireAll(kEventKeyRelease, released ? 1 : 0);
}

void HandleMouse() {
    const ProfilerSection section(kProfilerHandleMouse);
    Gesture_Update();
    g_MouseX = Window_GetMouseRoomX(0);
    g_MouseY = Window_GetMouseRoomY(0);
    const bool layerMode = GameDataV2;
    // The held-button events go out once per step: before the presses, or after them in layer
    // mode.
    if (!layerMode) HeldButtons();
    for (int button = 1; button <= 3; ++button) {
        if (!IO_ButtonPressed(button, 0)) continue;
        // Presses at the mouse are subtypes 4 to 6, releases 7 to 9.
        Event_FireAtMouse(3 + button);
        Event_FireAll(kEventMouse, kMouseAnyPressed);
        Event_FireAll(kEventMouse, kMouseGlobalPressed + button);
    }
    if (layerMode) HeldButtons();
    for (int button = 1; button <= 3; ++button) {
        if (!IO_ButtonReleased(button, 0)) continue;
        Event_FireAtMouse(6 + button);
        Event_FireAll(kEventMouse, kMouseAnyReleased);
        Event_FireAll(kEventMouse, kMouseGlobalReleased + button);
    }
    // Runs after the button handlers, so it tests the instances where those have left them,
    // against the mouse position read at the start.
    EnterAndLeave();
    if (IO_WheelUp(0)) Event_FireAll(kEventMouse, kMouseWheelUp);
    if (IO_WheelDown(0)) Event_FireAll(kEventMouse, kMouseWheelDown);
}
