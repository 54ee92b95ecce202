// The Linux platform layer under the OS, file-search, URL and device built-ins. Linux has no
// clipboard, store, cloud, analytics or orientation support, so most services answer a fixed value;
// the real ones start xdg-open, run lsb_release, read the locale and the machine identifier and
// list files with glob. Also the handlers of the window, clipboard and device mouse built-ins.
#pragma once

#include <cstdint>

#include "core/object_base.h"

struct FileFindList;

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

// A new ds_map holding "gl_vendor_string", "gl_renderer_string" and "gl_version_string"; its id.
int Platform_AddOSInfo();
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

// Globs the bundle pattern, then the save-area pattern (both mapped by the save-area rules, so a
// pattern never leaves the bundle or the save area), and adds the name part of every match,
// converted from the locale's character set to UTF-8, to the list.
void Platform_FindFiles(FileFindList* list, const char* bundle_pattern, const char* save_pattern);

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
void Platform_RegisterFunctions();
void Platform_AnalyticsEvent();
void Platform_AnalyticsEventExt();
void Platform_CloudSave();
void Platform_CloudSynchronise();
void Platform_SetOrientation();
void Platform_SetPowerSave(bool enable);
void Platform_ServicesShutdown();
void Platform_ServicesInit();

// Built-in handlers.
void F_WindowHandle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_WindowDevice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ClipboardHasText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ClipboardGetText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ClipboardSetText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (device, button) -> 1 or 0.
void F_DeviceMouseCheckButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int argc,
                                     RValue* args);
void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int argc,
                                      RValue* args);
// (device) -> the mouse in room coordinates.
void F_DeviceMouseX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
