// The date and time built-ins over one representation of a moment, the datetime: days since
// 30 December 1899 00:00 as a double, always counting UTC seconds (1 January 1970 00:00 UTC is
// 25569). A runner-wide time-zone setting (local, the default, or UTC) decides how a datetime is
// split into calendar fields and how fields are joined into one. InitMiscFunctions registers them.
#pragma once

#include <cstdint>
#include <ctime>

#include "core/object_base.h"

// The broken-down current time in the setting's zone, for the calendar variables (current_year and
// the rest): seconds, minutes, hours, day of month, month 0-11, years since 1900, weekday 0-6.
std::tm Date_GetCurrentTime();

// The setting: false local, true UTC.
void Date_SetUtc(bool utc);
bool Date_IsUtc();

// Seconds since the epoch to a datetime, half a second in so that truncating keeps the second.
double Date_FromSeconds(int64_t seconds);
// A datetime to seconds since the epoch: truncated, except within 0.0001 days of the epoch, where
// the floor keeps a datetime made from s seconds reading back as s on both sides of it.
int64_t Date_ToSeconds(double datetime);

// The 43 names in their order, with their argument counts.
void Date_RegisterFunctions();
