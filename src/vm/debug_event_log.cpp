/*
 * Reports the event list as inactive and discards every text added.
 */
#include "vm/debug_event_log.h"

bool VMEventLog_Active() {
    return false;
}

void VMEventLog_Add(int, const char*, ...) {}
