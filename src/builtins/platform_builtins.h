// The platform built-ins over the OS layer: the OS information map, the file search of
// file_find_first, and the handlers of the window, clipboard and device mouse built-ins.
#pragma once

#include "core/object_base.h"

struct FileFindList;

// A new ds_map holding "gl_vendor_string", "gl_renderer_string" and "gl_version_string"; its id.
int Platform_AddOSInfo();
// Globs the bundle pattern, then the save-area pattern (both mapped by the save-area rules, so a
// pattern never leaves the bundle or the save area), and adds the name part of every match,
// converted from the locale's character set to UTF-8, to the list.
void Platform_FindFiles(FileFindList* list, const char* bundle_pattern, const char* save_pattern);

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
