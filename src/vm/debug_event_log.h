// The debugger's event list: engine modules add short texts under a category (4: surfaces and
// textures) for the debugger to show. Interim until the debugger lands: the list is never active
// and adding does nothing.
#pragma once

// The one condition every caller tests before adding an event.
bool Debug_EventLogActive();
void Debug_LogEvent(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
