// The packaged physics library is built with assertions on, and a failed one ends the process.
// Every library precondition that scripts or game data can reach is therefore tested here first:
// a failed check is reported and the caller skips the library call.
#pragma once

constexpr int kPhysicsAssertContextSize = 512;
constexpr int kPhysicsAssertReportSize = 1024;

// The assertion handler, called with (0, the failed expression) for a failed check; null until
// start-up installs the engine's.
extern void (*Physics_AssertHandler)(int holds, const wchar_t* expression);
// Appended to every report after a space; empty unless a caller names what it was doing.
extern char Physics_AssertContext[kPhysicsAssertContextSize];

// Installs the engine's handler and empties the context. Start-up calls it when the options are
// parsed and again when the game data is loaded, before any world exists.
void Physics_SetAssertHandler();
// The engine's handler: nothing when `holds` is non-zero, else "<expression> <context>" (at most
// 1023 bytes) reported through Runtime_Error, which raises unless errors are suppressed.
void Physics_ReportAssert(int holds, const wchar_t* expression);

// Reports the failed expression (through the handler, else as a line on the debug console) and
// gives false.
bool Physics_CheckFailed(const wchar_t* expression);
// True when `holds`; otherwise the failure is reported. The handler may raise a script error, so
// callers check before their first library call. Inline: the checks on every bind and body
// operation then cost a test, not a call.
inline bool Physics_Check(bool holds, const wchar_t* expression) {
    return holds || Physics_CheckFailed(expression);
}

#define PHYSICS_CHECK(condition) Physics_Check(static_cast<bool>(condition), L"" #condition)
