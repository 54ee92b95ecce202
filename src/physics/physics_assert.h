// The packaged physics library is built with assertions on, and a failed one ends the process.
// Every library precondition that scripts or game data can reach is therefore tested here first:
// a failed check is reported and the caller skips the library call.
#pragma once

// The engine's assertion handler, called with (0, the failed expression) for a failed check; null
// until one is installed.
extern void (*Physics_AssertHandler)(int holds, const wchar_t* expression);

// True when `holds`; otherwise reports the expression (through the handler, else as a line on the
// debug console) and gives false. The handler may raise a script error.
bool Physics_Check(bool holds, const wchar_t* expression);

#define PHYSICS_CHECK(condition) Physics_Check(static_cast<bool>(condition), L"" #condition)
