// The date built-ins under both time-zone settings, with TZ naming a real zone for the local cases.
#include "builtins/date_builtins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "builtins/builtins_install.h"
#include "run/hooks.h"
#include "run_call_support.h"

namespace {

// Checks the date built-ins by calling them by name and comparing their numbers with hand-worked
// ones. A datetime is a double counting days, with the time of day as its fraction. The UTC/local
// setting and the TZ variable outlive a single call, so the fixture starts each test in Berlin
// local time and puts TZ back afterwards. Tests build datetimes with Date and read fields with
// Get, and both follow the setting in force at that moment, so a switch between them changes the
// fields read.
class DateBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Kept apart from the text because an unset TZ and an empty one are different states to
        // restore.
        had_tz_ = tz != nullptr;
        // Copied, since the pointer from getenv may stop being valid once setenv changes the
        // variable.
        if (tz) old_tz_ = tz;
        UseZone("Europe/Berlin");
        Date_SetUtc(false);
    }
    void TearDown() override {
        Date_SetUtc(false);
        if (had_tz_)
            setenv("TZ", old_tz_.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library caches zone data, so it must reread TZ or Berlin would stay in force after
        // the variable is restored.
        tzset();
    }
    // Can be called again in mid-test to change zone; TearDown still restores the value saved by
    // SetUp.
    static void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    static double Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return CallOn(nullptr, "date_create_datetime", {y, mo, d, h, mi, s}).Real();
    }
    static double Get(const char* name, double datetime) { return CallOn(nullptr, name, {datetime}).Real(); }

    MiscTableScope table_;
    bool had_tz_ = false;
    std::string old_tz_;
};

TEST_F(DateBuiltinsTest, TheEpochInUtcAndItsFields) {
    // 1 selects UTC and 0 selects local time.
    CallOn(nullptr, "date_set_timezone", {1});
    EXPECT_EQ(CallOn(nullptr, "date_get_timezone").Real(), 1.0);
    const double epoch = Date(1970, 1, 1, 0, 0, 0);
    // 25569 whole days plus half a second, as 0.5 / 86400 is about 0.00000578704.
    EXPECT_DOUBLE_EQ(epoch, 25569.00000578704);
    const struct {
        const char* name;
        double expected;
    } fields[] = {{"date_get_year", 1970}, {"date_get_month", 1},  {"date_get_day", 1},
                  {"date_get_hour", 0},    {"date_get_minute", 0}, {"date_get_second", 0},
                  {"date_get_weekday", 4}};
    for (const auto& f : fields) EXPECT_EQ(Get(f.name, epoch), f.expected) << f.name;
    // A datetime made from s seconds reads back as s on both sides of the epoch.
    for (int s : {-5, -1, 1, 5}) {
        const double d = Date_FromSeconds(s);
        EXPECT_EQ(Date_ToSeconds(d), s) << s;
        // Adding 60 keeps the remainder from going negative: -5 gives 55 and -1 gives 59, while 5
        // still gives 5.
        EXPECT_EQ(Get("date_get_second", d), (s + 60) % 60) << s;
    }
}

// This second is -1 in Unix time, the same number the C time functions return for failure, so a
// join has to tell the two apart. An empty error text means the call raised nothing.
TEST_F(DateBuiltinsTest, TheLastSecondBeforeTheEpochIsNoFailedJoin) {
    CallOn(nullptr, "date_set_timezone", {1});
    double d = 0;
    EXPECT_EQ(ScriptErrorOf([&] { d = Date(1969, 12, 31, 23, 59, 59); }), "");
    EXPECT_EQ(Date_ToSeconds(d), -1);
    EXPECT_EQ(Get("date_get_year", d), 1969);
    EXPECT_EQ(Get("date_get_second", d), 59);
}

TEST_F(DateBuiltinsTest, LocalJoinsAndSplitsInTheZone) {
    const double local = Date(2021, 6, 1, 12, 0, 0);  // 10:00 UTC in summer time
    EXPECT_EQ(Get("date_get_hour", local), 12);
    // Only the reading changes here: the same number shows hour 12 in Berlin and hour 10 in UTC,
    // so a datetime does not carry its zone.
    CallOn(nullptr, "date_set_timezone", {1});
    EXPECT_EQ(Get("date_get_hour", local), 10);
    EXPECT_EQ(CallOn(nullptr, "date_get_timezone").Real(), 1.0);
    CallOn(nullptr, "date_set_timezone", {0});
    EXPECT_EQ(CallOn(nullptr, "date_get_timezone").Real(), 0.0);
    // Years before 1900 are built as 1900.
    EXPECT_EQ(Date(1850, 1, 1), Date(1900, 1, 1));
    EXPECT_EQ(Get("date_get_year", Date(1850, 1, 1)), 1900);
}

TEST_F(DateBuiltinsTest, MonthsCarryTheSameInEitherSetting) {
    CallOn(nullptr, "date_set_timezone", {1});
    const double start = Date(2021, 1, 31, 12, 0, 0);
    // A day past the end of the target month runs on into the next. January 31 plus 1 month is
    // February 31, which is March 3 in 2021; minus 2 months is November 31, which is December 1.
    const struct {
        int amount, year, month, day;
    } cases[] = {{1, 2021, 3, 3}, {13, 2022, 3, 3}, {0, 2021, 1, 31}, {-2, 2020, 12, 1}};
    for (int zone : {0, 1}) {
        for (const auto& c : cases) {
            CallOn(nullptr, "date_set_timezone", {zone});
            const double moved = CallOn(nullptr, "date_inc_month", {start, c.amount}).Real();
            // Fields are read in UTC whichever setting did the adding, so both passes share one
            // table. The setting under test must therefore be chosen again for each case.
            CallOn(nullptr, "date_set_timezone", {1});
            EXPECT_EQ(Get("date_get_year", moved), c.year) << zone << " " << c.amount;
            EXPECT_EQ(Get("date_get_month", moved), c.month) << zone << " " << c.amount;
            EXPECT_EQ(Get("date_get_day", moved), c.day) << zone << " " << c.amount;
        }
        // The inner loop leaves UTC selected, so the zone of this pass is set once more before
        // weeks and hours are added.
        CallOn(nullptr, "date_set_timezone", {zone});
        EXPECT_NEAR(CallOn(nullptr, "date_inc_week", {start, 1}).Real() - start, 7.0, 1e-9);
        EXPECT_NEAR(CallOn(nullptr, "date_inc_hour", {start, -36}).Real() - start, -1.5, 1e-9);
    }
}

TEST_F(DateBuiltinsTest, WeeksAndCountsOfTheYear) {
    CallOn(nullptr, "date_set_timezone", {1});
    // The Date calls in the table run as it is built, so UTC has to be selected first. Weeks turn
    // over on January 7, which fits the one-based day divided by 7. Hours, minutes and seconds
    // count from zero: 01:02:03 on January 1 is 3600 + 120 + 3 = 3723 seconds. The years 1900 and
    // 2100 are not leap years, but 2000 is.
    const struct {
        const char* name;
        double datetime;
        double expected;
    } cases[] = {
        {"date_get_week", Date(2021, 1, 6), 0},
        {"date_get_week", Date(2021, 1, 7), 1},
        {"date_get_day_of_year", Date(2024, 12, 31), 366},
        {"date_get_day_of_year", Date(2023, 12, 31), 365},
        {"date_get_day_of_year", Date(2021, 1, 1), 1},
        {"date_get_hour_of_year", Date(2021, 1, 1, 0, 59, 0), 0},
        {"date_get_hour_of_year", Date(2021, 1, 2, 1, 0, 0), 25},
        {"date_get_minute_of_year", Date(2021, 1, 1, 1, 2, 3), 62},
        {"date_get_second_of_year", Date(2021, 1, 1, 1, 2, 3), 3723},
        {"date_days_in_month", Date(2024, 2, 10), 29},
        {"date_days_in_month", Date(2023, 2, 10), 28},
        {"date_days_in_year", Date(2000, 5, 1), 366},
        {"date_days_in_year", Date(2100, 5, 1), 365},
        {"date_leap_year", Date(2024, 5, 1), 1},
        {"date_leap_year", Date(1900, 5, 1), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(c.name, c.datetime), c.expected) << c.name << " " << c.datetime;
}

TEST_F(DateBuiltinsTest, SpansComparisonsAndParts) {
    // A whole number, so an added fraction is purely time of day. Spans ignore the order of their
    // arguments and use average lengths: 365.25 days make 12 months and 730.5 days make 2 years.
    // Comparisons give -1, 0 or 1, and a NaN on the right gives -1.
    const double d = 44000.0;
    const struct {
        const char* name;
        double a, b, expected;
    } cases[] = {
        {"date_month_span", d, d + 365.25, 12},
        {"date_month_span", d + 365.25, d, 12},
        {"date_year_span", d, d + 730.5, 2},
        {"date_week_span", d + 14, d, 2},
        {"date_hour_span", d, d + 0.5, 12},
        {"date_second_span", d, d + 1, 86400},
        {"date_compare_date", d + 0.9, d + 0.1, 0},
        {"date_compare_time", d + 0.9, d + 0.1, 1},
        {"date_compare_datetime", d + 0.9, d + 0.1, 1},
        {"date_compare_datetime", d, d, 0},
        {"date_compare_datetime", d, std::nan(""), -1},
        {"date_compare_date", d, d + 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CallOn(nullptr, c.name, {c.a, c.b}).Real(), c.expected, 1e-9) << c.name << " " << c.a;
    EXPECT_EQ(CallOn(nullptr, "date_date_of", {d + 0.75}).Real(), d);
    EXPECT_DOUBLE_EQ(CallOn(nullptr, "date_time_of", {d + 0.75}).Real(), 0.75);
}

TEST_F(DateBuiltinsTest, Validation) {
    // Each rejected row has one thing wrong with it. June 1969 is a real date but still gives 0,
    // because the accepted range opens with 1970.
    const struct {
        int y, mo, d, h, mi, s;
        double expected;
    } cases[] = {
        {2021, 2, 29, 0, 0, 0, 0}, {2024, 2, 29, 23, 59, 59, 1}, {1969, 6, 1, 0, 0, 0, 0},
        {1970, 1, 1, 0, 0, 0, 1},  {2021, 4, 31, 0, 0, 0, 0},    {2021, 13, 1, 0, 0, 0, 0},
        {2021, 1, 1, 24, 0, 0, 0}, {2021, 1, 1, -1, 0, 0, 0},    {2021, 1, 1, 0, 60, 0, 0},
        {2021, 1, 0, 0, 0, 0, 0},  {-5, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallOn(nullptr, "date_valid_datetime", {c.y, c.mo, c.d, c.h, c.mi, c.s}).Real(), c.expected)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
}

TEST_F(DateBuiltinsTest, TheCurrentTimeFollowsTheSetting) {
    Builtins_InstallHooks();
    CallOn(nullptr, "date_set_timezone", {1});
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    EXPECT_EQ(BuiltinVar_CurrentTime().tm_hour, utc.tm_hour);
    EXPECT_EQ(Get("date_get_hour", CallOn(nullptr, "date_current_datetime").Real()), utc.tm_hour);
    EXPECT_EQ(Get("date_is_today", CallOn(nullptr, "date_current_datetime").Real()), 1);
    EXPECT_EQ(Get("date_is_today", CallOn(nullptr, "date_current_datetime").Real() - 2), 0);
    UseZone("Asia/Tokyo");  // no summer time: always 9 hours ahead
    CallOn(nullptr, "date_set_timezone", {0});
    // The remainder wraps past midnight: 20 in UTC becomes 29, which is 5 in Tokyo.
    EXPECT_EQ(BuiltinVar_CurrentTime().tm_hour, (utc.tm_hour + 9) % 24);
}

TEST_F(DateBuiltinsTest, TextsUseTheUserLocaleOnlyForTheCall) {
    CallOn(nullptr, "date_set_timezone", {1});
    const double d = Date(2021, 3, 4, 5, 6, 7);
    const std::string time = CallOn(nullptr, "date_time_string", {d}).Text();
    // The user's locale may put other text around the time, so only the digits are looked for.
    EXPECT_NE(time.find("05:06:07"), std::string::npos) << time;
    EXPECT_FALSE(CallOn(nullptr, "date_date_string", {d}).Text().empty());
    EXPECT_FALSE(CallOn(nullptr, "date_datetime_string", {d}).Text().empty());
    // The process locale stays as it was, for this thread and for others.
    std::string other_thread;
    // A null locale argument only queries. The join finishes the thread before its answer is read.
    std::thread([&] { other_thread = setlocale(LC_ALL, nullptr); }).join();
    EXPECT_EQ(other_thread, "C");
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
}

}  // namespace
