// Interim: the broken-down current time the calendar variables read, until the date built-ins
// land with their time-zone setting (local time until then).
#pragma once

#include <ctime>

// Seconds, minutes, hours, day of month, month 0-11, years since 1900, weekday 0-6 (Sunday 0).
std::tm Date_GetCurrentTime();
