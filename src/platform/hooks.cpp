/*
 * Gives each hook a default that does nothing or returns null, so calling through one before
 * installation is harmless.
 */
#include "platform/hooks.h"

uint32_t* (*Window_DecodeIcon)(const void*, size_t, int*, int*) = [](const void*, size_t, int*,
                                                                     int*) -> uint32_t* { return nullptr; };
void (*Window_FreeIcon)(uint32_t*) = [](uint32_t*) {};

void (*Dialog_RunModalPump)() = [] {};
void (*Window_RequestDisplayReset)() = [] {};
