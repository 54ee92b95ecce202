// The OS queries under the OS, URL and device built-ins. Linux has no clipboard, store, cloud,
// analytics or orientation support, so most services answer a fixed value; the real ones start
// xdg-open, run lsb_release and read the locale and the machine identifier.
#pragma once

#include <cstdint>

// The program url_open starts and the command os_version runs. Tests point them at scripts of
// their own.
extern const char* g_OpenURLProgram;    // "/usr/bin/xdg-open"
extern const char* g_OSVersionCommand;  // "lsb_release -r"

// Hands a web or mail address to the desktop's opener without waiting for it. Only texts that
// start with "http://", "https://" or "mailto:" (any case) are handed over; others are refused
// with a debug-console line, so a script cannot open local files, launchers or options. False when
// refused, when no process could be started or when the opener cannot be run (a missing program
// is reported on the debug console too).
bool Platform_OpenURL(const char* url);

// The number after the label of the last line "lsb_release -r" prints; -1 when the command cannot
// be started, 0 when it prints nothing.
double Platform_GetOSVersion();
// The first two characters of the user's locale name ("en" when there is none). The process
// locale is left as it was, so number text keeps its '.'.
const char* Platform_GetLanguage();
const char* Platform_GetRegion();

// A keyed SHA-1 of the machine identifier's bytes as 40 hex digits, never the identifier itself:
// the first 256 bytes (or fewer) of the first of the two files that opens. "NOT YET SUPPORTED"
// when neither opens. A new text (memory manager) that the caller frees.
extern const char* const kMachineIdPaths[2];  // "/etc/machine-id", "/var/lib/dbus/machine-id"
char* Platform_GetDeviceID(const char* const* paths = kMachineIdPaths, int path_count = 2);

// Fixed answers: Linux has none of these services.
int Platform_GetFileAttributes(const char* name);
double Platform_GetWindowWidth();
double Platform_GetWindowHeight();
int Platform_GetDeviceType();
int Platform_GetOrientation();
bool Platform_IsNetworkConnected();
int Platform_GetCPUDetails();
double Platform_ShopLeaveRating();
void Platform_PollPauseEvent();
// The window's messages are pumped by the main loop, so a clear has nothing to pump first.
void Platform_ProcessMessages();
void Platform_RegisterFunctions();
void Platform_AnalyticsEvent();
void Platform_AnalyticsEventExt();
void Platform_CloudSave();
void Platform_CloudSynchronise();
void Platform_SetOrientation();
void Platform_SetPowerSave(bool enable);
void Platform_ServicesShutdown();
void Platform_ServicesInit();
