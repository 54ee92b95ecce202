#include "vm/debug_event_log.h"

bool Debug_EventLogActive() {
    return false;
}

void Debug_LogEvent(int, const char*, ...) {}
