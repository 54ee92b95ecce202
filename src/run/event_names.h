// Human-readable event names for error messages. Texts are returned by value, so a caller never
// reads a text the next call has overwritten.
#pragma once

#include <cstdint>
#include <string>

// "Create Event", " Step Event1", "Keyboard Event for <Left> Key", ...
std::string Event_Name(int32_t type, int32_t subtype);
// "<no key>", "A-key", "Keypad-3", "F1", "<unknown>", ...
std::string Event_KeyName(int32_t key);
