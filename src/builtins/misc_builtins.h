// The built-ins that act on the run itself: running events by hand, native library calls, debug
// output, alarms, the game speed and extension options. InitMiscFunctions registers them with the
// collector, variable and date built-ins and a few handlers other subsystems own.
#pragma once

#include <cstdint>

#include "core/object_base.h"

// The "Misc.." step of the built-in start-up: 91 names, fewer without version-2 game data (the
// gif and gc names) or with "-steam" (the external names).
void InitMiscFunctions();

// Compiled code's forms of the event built-ins.
// The running event as the parent of the running event's object defines it, on self with other;
// nothing when that object or its parent does not exist.
void Perform_Event_Inherited(CInstance* self, CInstance* other);
void Event_PerformAsync(CInstance* self, CInstance* other, int32_t kind, int32_t map);
void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t number);
// User event n is Other event 10 + n.
void Event_User(CInstance* self, CInstance* other, int32_t n);
void Event_PerformObject(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t number);

// The commands of debug_event, each matched on its first characters; the result is a new struct
// ("DumpMemory" stores "totalUsed", "ResourceCounts" the counts and table sizes of its kinds).
void F_DebugEvent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The switches debug_event sets; the interpreter reads the bad-reference one.
struct DebugEventSwitches {
    bool vmTrace = false;
    bool vmBadRefsIgnore = false;
    bool outputDebug = false;
    bool breakOnError = false;
};
DebugEventSwitches& Debug_EventSwitches();

// show_debug_message: a string as it is, anything else in its text form. Up to 1024 bytes go out
// as one line; longer texts in pieces of 1023 bytes without line breaks, the rest with one.
void Debug_ShowMessage(const RValue& value);
