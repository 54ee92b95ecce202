/*
 * Implements the date built-ins as handlers over datetimes held as doubles. Most handlers turn the
 * datetime into whole seconds, split those into calendar fields and compute from the fields;
 * creating or moving a date joins the fields back into seconds and then a datetime. The spans and
 * comparisons work on the doubles directly and never look at the zone. One shared flag, g_DateUtc,
 * picks local time or UTC for the splits and joins that follow the setting. A table at the end
 * ties each built-in name to its handler.
 */
#include "builtins/date_builtins.h"

#include <locale.h>

#include <cmath>
#include <cstring>

#include "core/arg_access.h"
#include "core/builtin_table.h"
#include "core/runtime_error.h"

namespace {

constexpr double kEpochDatetime = 25569.0;
constexpr double kSecondsPerDay = 86400.0;

// Shared by the script built-ins and by Date_SetUtc and Date_IsUtc. Changing it leaves existing
// datetimes as they are; what changes is the calendar fields they split into.
bool g_DateUtc = false;

void SetReal(RValue& result, double value) {
    RValue_Free(&result);
    result = RValue_Real(value);
}

// 2024 and 2000 are leap years; 1900 divides by 100 but not by 400, so it is not.
bool IsLeapYear(int32_t year) {
    return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}

// The month counts from 0, as tm_mon does, so February is 1. A month outside 0 to 11 has 0 days,
// which also keeps the array index in range.
int32_t DaysInMonth(int32_t month0, int32_t year) {
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month0 < 0 || month0 > 11) return 0;
    return month0 == 1 && IsLeapYear(year) ? 29 : kDays[month0];
}

// The re-entrant forms: the shared buffer of localtime/gmtime would be seen by other threads.
bool BreakDown(int64_t seconds, bool utc, std::tm* out) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    *out = std::tm{};
    // The conversion returns null when the year doesn't fit the field. Callers must test the
    // result before using the fields.
    return (utc ? gmtime_r(&t, out) : localtime_r(&t, out)) != nullptr;
}

bool BreakDownDatetime(double datetime, std::tm* out) {
    return BreakDown(Date_ToSeconds(datetime), g_DateUtc, out);
}

// -1 is a legitimate moment (23:59:59 on 31 Dec 1969), so a failed join is told by the weekday,
// which every successful join fills in.
bool Join(std::tm* fields, bool utc, int64_t* seconds) {
    // A weekday of -1 can't come out of a successful join, so finding it still there afterwards
    // means failure.
    fields->tm_wday = -1;
    std::time_t t;
    if (utc) {
        // Both join functions also normalise fields that are out of range, which F_DateInc relies
        // on to carry into larger units.
        t = timegm(fields);
    } else {
        // A negative value asks mktime to work out for itself whether daylight saving applies at
        // that local time.
        fields->tm_isdst = -1;
        t = mktime(fields);
    }
    if (fields->tm_wday == -1) return false;
    *seconds = static_cast<int64_t>(t);
    return true;
}

// Sums the full months before this one: for any day in March 2024 that is 31 + 29 = 60. Callers
// add tm_mday, so 1 March is day 61.
int32_t DaysBeforeMonth(const std::tm& fields) {
    const int32_t year = fields.tm_year + 1900;
    int32_t days = 0;
    for (int32_t m = 0; m < fields.tm_mon; ++m) days += DaysInMonth(m, year);
    return days;
}

// Seconds from the start of the year; -1 before year 0 (the counts then give 0).
int64_t SecondsOfYear(const std::tm& fields) {
    if (fields.tm_year + 1900 < 0) return -1;
    // Whole days elapsed, hence the - 1: 2 January 01:00:00 is 1 day and 1 hour, 86400 + 3600 =
    // 90000 seconds. A full leap year is 31622400, well within 32 bits.
    const int32_t days = DaysBeforeMonth(fields) + fields.tm_mday - 1;
    return static_cast<int64_t>(
        static_cast<int32_t>(days * 86400 + fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec));
}

void F_DateCurrentDatetime(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, Date_FromSeconds(static_cast<int64_t>(std::time(nullptr))));
}

void F_DateCreateDatetime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm fields{};
    const int32_t year = Arg_GetInt32(args, 0) - 1900;
    // tm_year counts from 1900, and earlier years are held at 1900: 1850 gives -50, which becomes
    // 0.
    fields.tm_year = year < 0 ? 0 : year;
    // Nothing is range-checked here, so the join rolls excess over: month 13 becomes tm_mon 12,
    // January of the next year. F_DateValidDatetime is the strict test.
    fields.tm_mon = Arg_GetInt32(args, 1) - 1;
    fields.tm_mday = Arg_GetInt32(args, 2);
    fields.tm_hour = Arg_GetInt32(args, 3);
    fields.tm_min = Arg_GetInt32(args, 4);
    fields.tm_sec = Arg_GetInt32(args, 5);
    int64_t seconds = 0;
    if (!Join(&fields, g_DateUtc, &seconds)) {
        Runtime_Error("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        return;
    }
    SetReal(result, Date_FromSeconds(seconds));
}

void F_DateValidDatetime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t year = Arg_GetInt32(args, 0);
    const int32_t month = Arg_GetInt32(args, 1);
    const int32_t day = Arg_GetInt32(args, 2);
    const int32_t hour = Arg_GetInt32(args, 3);
    const int32_t minute = Arg_GetInt32(args, 4);
    const int32_t second = Arg_GetInt32(args, 5);
    // A pure calendar check with no conversion, so the zone plays no part. 29 February 2023 fails
    // because that month has 28 days, and a leap second of 60 fails too.
    const bool valid = second >= 0 && second <= 59 && minute >= 0 && minute <= 59 && hour >= 0 &&
                       hour <= 23 && year >= 1970 && month >= 1 && month <= 12 && day >= 1 &&
                       day <= DaysInMonth(month - 1, year);
    SetReal(result, valid ? 1.0 : 0.0);
}

enum class DateField { kYear, kMonth, kWeek, kDay, kHour, kMinute, kSecond };

// Moves are made in UTC whatever the setting, so they give the same result in either.
template <DateField kField>
void F_DateInc(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double datetime = Arg_GetReal(args, 0);
    const int32_t amount = Arg_GetInt32(args, 1);
    std::tm fields;
    int64_t seconds = 0;
    // A datetime that can't be split or joined gives -1 rather than an error.
    if (!BreakDown(Date_ToSeconds(datetime), true, &fields)) {
        SetReal(result, -1.0);
        return;
    }
    switch (kField) {
        case DateField::kYear:
            fields.tm_year += amount;
            break;
        case DateField::kMonth:
            // The day of the month is kept and any excess carries over: 31 January 2023 plus one
            // month is 31 February, which the join turns into 3 March. In the same way 29 February
            // 2024 plus one year is 1 March 2025.
            fields.tm_mon += amount;
            break;
        case DateField::kWeek:
            fields.tm_mday += 7 * amount;
            break;
        case DateField::kDay:
            fields.tm_mday += amount;
            break;
        case DateField::kHour:
            fields.tm_hour += amount;
            break;
        case DateField::kMinute:
            fields.tm_min += amount;
            break;
        case DateField::kSecond:
            fields.tm_sec += amount;
            break;
    }
    if (!Join(&fields, true, &seconds)) {
        SetReal(result, -1.0);
        return;
    }
    // The move goes through whole seconds, so a fraction of a second in the argument is not
    // carried over.
    SetReal(result, Date_FromSeconds(seconds));
}

enum class DateGet { kYear, kMonth, kDay, kHour, kMinute, kSecond, kWeekday, kWeek };

template <DateGet kField>
void F_DateGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm f;
    if (!BreakDownDatetime(Arg_GetReal(args, 0), &f)) {
        SetReal(result, -1.0);
        return;
    }
    int32_t value = 0;
    switch (kField) {
        case DateGet::kYear:
            value = f.tm_year + 1900;
            break;
        case DateGet::kMonth:
            value = f.tm_mon + 1;
            break;
        case DateGet::kDay:
            value = f.tm_mday;
            break;
        case DateGet::kHour:
            value = f.tm_hour;
            break;
        case DateGet::kMinute:
            value = f.tm_min;
            break;
        case DateGet::kSecond:
            value = f.tm_sec;
            break;
        // Counts from 0 for Sunday to 6 for Saturday.
        case DateGet::kWeekday:
            value = f.tm_wday;
            break;
        case DateGet::kWeek:
            // Whole sevens of the day number, not a calendar week: 1 to 6 January give 0, 7
            // January gives 1 and 31 December gives 52.
            value = f.tm_year + 1900 < 0 ? 0 : (DaysBeforeMonth(f) + f.tm_mday) / 7;
            break;
    }
    SetReal(result, value);
}

// Day, hour, minute and second of the year.
template <int kDivisor>
void F_DateOfYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm f;
    double value = 0.0;
    if (BreakDownDatetime(Arg_GetReal(args, 0), &f) && f.tm_year + 1900 >= 0) {
        // Divisor 0 selects the day, which counts from 1; the others give whole units elapsed,
        // which count from 0. At 00:30 on 1 January the day is 1, the hour 0 and the minute 30.
        // The if constexpr keeps the division from being compiled for divisor 0.
        if constexpr (kDivisor == 0)
            value = DaysBeforeMonth(f) + f.tm_mday;
        else
            value = static_cast<double>(SecondsOfYear(f) / kDivisor);
    }
    SetReal(result, value);
}

template <int kNumerator, int kDenominatorTimes100>
void F_DateSpan(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const double distance = std::fabs(Arg_GetReal(args, 0) - Arg_GetReal(args, 1));
    // The divisor is given in hundredths so that 365.25 fits an integer template parameter. For
    // datetimes 730.5 days apart, the year span is 730.5 / 365.25 = 2 and the month span 24. The
    // distance is absolute, so argument order doesn't matter.
    SetReal(result, distance * kNumerator / (kDenominatorTimes100 / 100.0));
}

// Equality is exact, with no tolerance. A NaN on either side fails both tests and gives -1.
double CompareReals(double a, double b) {
    if (a == b) return 0.0;
    return a > b ? 1.0 : -1.0;
}

// The fraction is the time of day in UTC: 25569.75 gives 0.75, or 18:00. It takes the sign of x,
// so -1.25 gives -0.25.
double FractionOf(double x) {
    double whole;
    return std::modf(x, &whole);
}

void F_DateCompareDatetime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, CompareReals(Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}

void F_DateCompareDate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Two datetimes that reduce to the same integer compare equal; the zone setting isn't
    // consulted.
    SetReal(result, CompareReals(Real_ToInt32(Arg_GetReal(args, 0)), Real_ToInt32(Arg_GetReal(args, 1))));
}

void F_DateCompareTime(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, CompareReals(FractionOf(Arg_GetReal(args, 0)), FractionOf(Arg_GetReal(args, 1))));
}

void F_DateDateOf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, Real_ToInt32(Arg_GetReal(args, 0)));
}

void F_DateTimeOf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetReal(result, FractionOf(Arg_GetReal(args, 0)));
}

// The user's locale only for this thread and this call: the process locale stays "C".
template <char kConversion>
void F_DateText(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm f;
    // This text is what the script receives when the datetime can't be split.
    char text[1024] = "invalid time";
    if (BreakDownDatetime(Arg_GetReal(args, 0), &f)) {
        const char format[3] = {'%', kConversion, 0};
        // The empty name takes the locale from the environment. If that fails, user is null and
        // formatting goes on in the thread's current locale.
        locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
        locale_t previous = user ? uselocale(user) : static_cast<locale_t>(0);
        // A return of 0 leaves the buffer's contents unspecified, so it is made an empty string.
        if (std::strftime(text, sizeof text, format, &f) == 0) text[0] = 0;
        if (user) {
            // The previous locale must be put back before the other is freed, because a locale in
            // use by a thread may not be freed.
            uselocale(previous);
            freelocale(user);
        }
    }
    RValue_Free(&result);
    RValue_InitString(&result, text);
}

void F_DateDaysInMonth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm f;
    const bool ok = BreakDownDatetime(Arg_GetReal(args, 0), &f);
    SetReal(result, ok ? DaysInMonth(f.tm_mon, f.tm_year + 1900) : 0);
}

// A datetime that can't be split counts as an ordinary year, 365 here and 0 in F_DateLeapYear.
void F_DateDaysInYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm f;
    const bool ok = BreakDownDatetime(Arg_GetReal(args, 0), &f);
    SetReal(result, ok && IsLeapYear(f.tm_year + 1900) ? 366 : 365);
}

void F_DateLeapYear(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm f;
    const bool ok = BreakDownDatetime(Arg_GetReal(args, 0), &f);
    SetReal(result, ok && IsLeapYear(f.tm_year + 1900) ? 1 : 0);
}

void F_DateIsToday(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::tm f, now;
    // Both moments are split in the same zone, so the answer follows the setting: a moment near
    // midnight can be today in local time and not in UTC.
    const bool ok = BreakDownDatetime(Arg_GetReal(args, 0), &f) &&
                    BreakDown(static_cast<int64_t>(std::time(nullptr)), g_DateUtc, &now);
    SetReal(result,
            ok && f.tm_year == now.tm_year && f.tm_mon == now.tm_mon && f.tm_yday == now.tm_yday ? 1 : 0);
}

void F_DateSetTimezone(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Any non-zero integer selects UTC. This also affects Date_GetCurrentTime, and so the calendar
    // variables.
    g_DateUtc = Arg_GetInt32(args, 0) != 0;
    SetReal(result, 0);
}

void F_DateGetTimezone(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_DateUtc ? 1 : 0);
}

struct DateRow {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;
};

// The handlers here don't look at argc, so each count must cover the highest argument its handler
// reads: F_DateCreateDatetime reads up to args[5] and needs 6.
const DateRow kDateRows[] = {
    {"date_current_datetime", F_DateCurrentDatetime, 0},
    {"date_create_datetime", F_DateCreateDatetime, 6},
    {"date_valid_datetime", F_DateValidDatetime, 6},
    {"date_inc_year", F_DateInc<DateField::kYear>, 2},
    {"date_inc_month", F_DateInc<DateField::kMonth>, 2},
    {"date_inc_week", F_DateInc<DateField::kWeek>, 2},
    {"date_inc_day", F_DateInc<DateField::kDay>, 2},
    {"date_inc_hour", F_DateInc<DateField::kHour>, 2},
    {"date_inc_minute", F_DateInc<DateField::kMinute>, 2},
    {"date_inc_second", F_DateInc<DateField::kSecond>, 2},
    {"date_get_year", F_DateGet<DateGet::kYear>, 1},
    {"date_get_month", F_DateGet<DateGet::kMonth>, 1},
    {"date_get_week", F_DateGet<DateGet::kWeek>, 1},
    {"date_get_day", F_DateGet<DateGet::kDay>, 1},
    {"date_get_hour", F_DateGet<DateGet::kHour>, 1},
    {"date_get_minute", F_DateGet<DateGet::kMinute>, 1},
    {"date_get_second", F_DateGet<DateGet::kSecond>, 1},
    {"date_get_weekday", F_DateGet<DateGet::kWeekday>, 1},
    {"date_get_day_of_year", F_DateOfYear<0>, 1},
    {"date_get_hour_of_year", F_DateOfYear<3600>, 1},
    {"date_get_minute_of_year", F_DateOfYear<60>, 1},
    {"date_get_second_of_year", F_DateOfYear<1>, 1},
    {"date_year_span", F_DateSpan<1, 36525>, 2},
    {"date_month_span", F_DateSpan<12, 36525>, 2},
    {"date_week_span", F_DateSpan<1, 700>, 2},
    {"date_day_span", F_DateSpan<1, 100>, 2},
    {"date_hour_span", F_DateSpan<24, 100>, 2},
    {"date_minute_span", F_DateSpan<1440, 100>, 2},
    {"date_second_span", F_DateSpan<86400, 100>, 2},
    {"date_compare_datetime", F_DateCompareDatetime, 2},
    {"date_compare_date", F_DateCompareDate, 2},
    {"date_compare_time", F_DateCompareTime, 2},
    {"date_date_of", F_DateDateOf, 1},
    {"date_time_of", F_DateTimeOf, 1},
    {"date_datetime_string", F_DateText<'c'>, 1},
    {"date_date_string", F_DateText<'x'>, 1},
    {"date_time_string", F_DateText<'X'>, 1},
    {"date_days_in_month", F_DateDaysInMonth, 1},
    {"date_days_in_year", F_DateDaysInYear, 1},
    {"date_leap_year", F_DateLeapYear, 1},
    {"date_is_today", F_DateIsToday, 1},
    {"date_set_timezone", F_DateSetTimezone, 1},
    {"date_get_timezone", F_DateGetTimezone, 0},
};

}  // namespace

std::tm Date_GetCurrentTime() {
    std::tm broken;
    // If the split fails, the caller gets all fields zero.
    if (!BreakDown(static_cast<int64_t>(std::time(nullptr)), g_DateUtc, &broken)) broken = std::tm{};
    return broken;
}

void Date_SetUtc(bool utc) {
    g_DateUtc = utc;
}

bool Date_IsUtc() {
    return g_DateUtc;
}

double Date_FromSeconds(int64_t seconds) {
    // Second 0 becomes 25569 plus half a second, about 25569.0000058. The margin absorbs rounding
    // in the division, which could otherwise land just below the whole second.
    return (static_cast<double>(seconds) + 0.5) / kSecondsPerDay + kEpochDatetime;
}

int64_t Date_ToSeconds(double datetime) {
    const double days = datetime - kEpochDatetime;
    const double seconds = days * kSecondsPerDay;
    // The window is 8.64 seconds either side of the epoch. Second -1 is stored as -0.5 seconds,
    // which the floor reads back as -1, while truncation would give 0.
    if (std::fabs(days) <= 0.0001) return static_cast<int64_t>(std::floor(seconds));
    return static_cast<int64_t>(std::trunc(seconds));
}

void Date_RegisterFunctions() {
    for (const DateRow& row : kDateRows) Builtin_Register(row.name, row.handler, row.argumentCount);
}
