// Performing events on instances: the lookup through the object's merged event table, the
// recursion guard, the current-event globals and the rule that restricts events while a room
// change is pending.
#pragma once

#include <cstdint>

class CEvent;
class CInstance;

// At most this many performs nest; the next one reports an error and does not run.
constexpr int32_t kMaxEventRecursion = 32;
// Nested performs now running.
extern int32_t g_EventRecursionDepth;
// The script flag that compiled argument access reads; off while an event runs.
extern bool g_ArgumentRelative;

// Self's own object's event. A script exception goes to the unhandled-exception handler.
void Perform_Event(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
// The event as the given object defines it; script exceptions pass to the caller.
void Perform_Event_Object(CInstance* self, CInstance* other, int32_t object_index, int32_t type,
                          int32_t subtype);
// The lookup and the recursion guard alone: no room-change rule; script exceptions pass up.
void Perform_Event_Core(CInstance* self, CInstance* other, int32_t object_index, int32_t type,
                        int32_t subtype);
// Perform_Event with self as other for a handler the caller looked up in self's own object.
void Perform_KnownEvent(CInstance* self, CEvent* event, int32_t type, int32_t subtype);
// The event on every instance of the current room's active list.
void Perform_Event_All(int32_t type, int32_t subtype);
