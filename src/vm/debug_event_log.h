// The debugger's event list: engine modules add short texts under a category (4: surfaces and
// textures) for the debugger to show, through gfx/hooks.h, which VM_InstallHooks points here.
// Interim until the debugger lands: the list is never active and adding does nothing.
#pragma once

bool VMEventLog_Active();
void VMEventLog_Add(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
