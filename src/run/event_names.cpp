/*
 * Turns event type and subtype numbers into text. Event_Name picks the wording by type and passes
 * the subtype on to the key, mouse, other or async helper. Numbers that no table or range covers
 * become a fixed placeholder in angle brackets. The name tables are indexed by the subtype minus
 * the first subtype of their range, so the order of their entries is part of the numbering and
 * must not change.
 */
#include "run/event_names.h"

#include <cstdio>

#include "run/object.h"

namespace {

std::string Format(const char* format, int value) {
    // The format must hold exactly one conversion that takes an int, such as %d or %c. snprintf
    // cuts the text at 63 characters; the longest use here, an alarm with a ten-digit negative
    // number, needs 33.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string MouseName(int32_t subtype) {
    static const char* const kButtons[] = {"Left Button",     "Right Button",  "Middle Button",
                                           "No Button",       "Left Pressed",  "Right Pressed",
                                           "Middle Pressed",  "Left Released", "Right Released",
                                           "Middle Released", "Mouse Enter",   "Mouse Leave"};
    static const char* const kDirections[] = {"Left", "Right", "Up", "Down"};
    static const char* const kGlob[] = {"Glob Left Button",   "Glob Right Button",   "Glob Middle Button",
                                        "Glob Left Pressed",  "Glob Right Pressed",  "Glob Middle Pressed",
                                        "Glob Left Released", "Glob Right Released", "Glob Middle Released"};
    // These twelve names start at subtype 0, so the subtype is the index itself.
    if (subtype >= 0 && subtype <= 11) return kButtons[subtype];
    for (int joystick = 1; joystick <= 2; ++joystick) {
        // Joystick 1 has its directions at 16 to 19 and its buttons at 21 to 28; joystick 2 has
        // them at 31 to 34 and 36 to 43. Subtype 33 gives "Joystick 2 Up" (33 - 31 = 2) and 23
        // gives "Joystick 1 Button 3" (23 - 21 + 1). Gaps such as 20 and 35 end as unknown.
        const int directions = joystick == 1 ? 16 : 31;
        const int buttons = joystick == 1 ? 21 : 36;
        if (subtype >= directions && subtype < directions + 4)
            return "Joystick " + std::to_string(joystick) + " " + kDirections[subtype - directions];
        if (subtype >= buttons && subtype < buttons + 8)
            return "Joystick " + std::to_string(joystick) + " Button " +
                   std::to_string(subtype - buttons + 1);
    }
    if (subtype >= 50 && subtype <= 58) return kGlob[subtype - 50];
    if (subtype == 60) return "Mouse Wheel Up";
    if (subtype == 61) return "Mouse Wheel Down";
    return "<unknown>";
}

std::string OtherName(int32_t subtype) {
    static const char* const kFirst[] = {
        "Outside Room", "Intersect Boundary", "Game Start",    "Game End",    "Room Start",
        "Room End",     "No More Lives",      "Animation End", "End Of Path", "No More Health"};
    if (subtype >= 0 && subtype <= 9) return kFirst[subtype];
    // The printed numbers count from 0: subtype 12 is User Defined 2, and in the view ranges below
    // 43 is Outside View 3.
    if (subtype >= 10 && subtype <= 25) return Format("User Defined %d", subtype - 10);
    if (subtype == 30) return "Close Button";
    if (subtype >= 40 && subtype <= 47) return Format("Outside View %d", subtype - 40);
    if (subtype >= 50 && subtype <= 57) return Format("Boundary View %d", subtype - 50);
    if (subtype == 58) return "Animation Update";
    return "<unknown>";
}

std::string AsyncName(int32_t subtype) {
    // The two unknown entries keep the later names in place: subtype 66 has index 6 and must land
    // on "IAP".
    static const char* const kNames[] = {
        "Image Loaded", "Sound Loaded",    "HTTP",           "Dialog",      "<unknown>", "<unknown>",
        "IAP",          "Cloud",           "Networking",     "Steam",       "Social",    "Push",
        "Save-Load",    "Audio Recording", "Audio Playback", "System Event"};
    return subtype >= 60 && subtype <= 75 ? kNames[subtype - 60] : "<unknown>";
}

}  // namespace

std::string Event_KeyName(int32_t key) {
    // From 8 up the cases are Windows virtual-key codes; 0 and 1 have meanings of their own here.
    switch (key) {
        case 0:
            return "<no key>";
        case 1:
            return "<any key>";
        case 8:
            return "<Backspace>";
        case 9:
            return "<Tab>";
        case 13:
            return "<Enter>";
        case 16:
            return "<Shift>";
        case 17:
            return "<Ctrl>";
        case 18:
            return "<Alt>";
        case 27:
            return "<Escape>";
        case 32:
            return "<Space>";
        case 33:
            return "<Page Up>";
        case 34:
            return "<Page Down>";
        case 35:
            return "<End>";
        case 36:
            return "<Home>";
        case 37:
            return "<Left>";
        case 38:
            return "<Up>";
        case 39:
            return "<Right>";
        case 40:
            return "<Down>";
        case 45:
            return "<Insert>";
        case 46:
            return "<Delete>";
        case 106:
            return "Keypad *";
        case 107:
            return "Keypad +";
        case 109:
            return "Keypad -";
        case 110:
            return "Keypad .";
        case 111:
            return "Keypad /";
        default:
            break;
    }
    // Digit and letter codes equal their ASCII characters, so %c prints the key itself: 65 becomes
    // "A-key".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) return Format("%c-key", key);
    // The keypad digits 0 to 9 are 96 to 105, so 99 gives "Keypad-3".
    if (key >= 96 && key <= 105) return Format("Keypad-%d", key - 96);
    // Subtracting 111 makes the count start at one: 112 is F1 and 123 is F12.
    if (key >= 112 && key <= 123) return Format("F%d", key - 111);
    return "<unknown>";
}

std::string Event_Name(int32_t type, int32_t subtype) {
    switch (type) {
        case kEventCreate:
            return "Create Event";
        case kEventDestroy:
            return "Destroy Event";
        case kEventAlarm:
            return Format("Alarm Event for alarm %d", subtype);
        case kEventStep:
            return Format(" Step Event%d", subtype);
        case kEventCollision:
            // For a collision the subtype is an object index, so the text ends in that object's
            // name.
            return std::string(" Step Event") + Object_Name(subtype);
        case kEventKeyboard:
            return "Keyboard Event for " + Event_KeyName(subtype) + " Key";
        case kEventMouse:
            return "Mouse Event for " + MouseName(subtype);
        case kEventOther:
            // One type covers both families: a subtype outside 0 to 59 is named as async, so 62
            // reads "Async Event: HTTP".
            if (subtype >= 0 && subtype <= 59) return "Other Event: " + OtherName(subtype);
            return "Async Event: " + AsyncName(subtype);
        case kEventDraw:
            return "Draw Event";
        case kEventKeyPress:
            return "Key Press Event for " + Event_KeyName(subtype) + " Key";
        case kEventKeyRelease:
            return "Key Release Event for " + Event_KeyName(subtype) + " Key";
        case kEventPreCreate:
            return "PreCreate Event";
        default:
            return "<Unknown Event>";
    }
}
