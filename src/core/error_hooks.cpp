/*
 * Defines the error path's hook pointers, each starting at a function that does nothing or gives a
 * fixed name, so errors raised before the owners start need no null checks.
 */
#include "core/error_hooks.h"

namespace {

void Nothing() {}

const char* NoName(int) {
    return "<undefined>";
}

const char* NoEventName(int, int) {
    return "<Unknown Event>";
}

void NoDebugger(const char*, int) {}

}  // namespace

void (*IO_Clear)() = Nothing;
const char* (*Room_Name)(int) = NoName;
const char* (*TimeLine_GetName)(int) = NoName;
const char* (*Event_GetName)(int, int) = NoEventName;
const char* (*Object_GetName)(int) = NoName;
void (*Graphics_PrepareForDialog)() = Nothing;
void (*Debug_SendError)(const char*, int) = NoDebugger;
