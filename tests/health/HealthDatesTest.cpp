// Day counts on the calendar: months between dates, "more than a year", the age wording.
#include "HealthTestSupport.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace {

// Pins down the calendar rules behind the age of a password: how dates become day counts, how
// whole months are counted, when more than a year has passed and how an age is worded. Months and
// the year limit are checked on the same spans because they can differ: a year and a year and a
// minute are both 12 months, but only the second is more than a year. The whole part of a day
// count is the date and the fraction the time of day.
constexpr double Noon = 0.5;
constexpr double OneMinute = 1.0 / 1440;

// Day 0 is 30 December 1899, which makes 1 January 1900 day 2. From the leap day at 45351 it is
// five days to 5 March, at 45356.
TEST(DayCounts, MatchTheDatesOfTheVaultFormat)
{
    EXPECT_EQ(DayCountOf(1899, 12, 30), 0.0);
    EXPECT_EQ(DayCountOf(1900, 1, 1), 2.0);
    EXPECT_EQ(DayCountOf(2024, 2, 29), 45351.0);
    EXPECT_EQ(DayCountOf(2024, 3, 5), 45356.0);
}

struct TSpanCase {
    const char* Label;
    double Since;
    double Now;
    std::int32_t Months;
    bool MoreThanAYear;
};

TEST(DayCounts, WholeCalendarMonthsAndTheYearLimit)
{
    const double march5 = DayCountOf(2023, 3, 5) + Noon;
    // A month is complete at the same day and time of the next one, or on its last day if that day
    // does not exist: 31 January 2024 plus a month is 29 February. Likewise 29 February 2024 plus
    // a year is 28 February 2025. A span that runs backwards counts as 0 months.
    const std::vector<TSpanCase> table = {
        {"same moment", march5, march5, 0, false},
        {"a day short of a month", march5, DayCountOf(2023, 4, 4) + Noon, 0, false},
        {"a month to the minute", march5, DayCountOf(2023, 4, 5) + Noon, 1, false},
        {"a minute short of a month", march5, DayCountOf(2023, 4, 5) + Noon - OneMinute, 0, false},
        {"a year to the minute is not more than a year", march5, DayCountOf(2024, 3, 5) + Noon, 12, false},
        {"a year and a minute", march5, DayCountOf(2024, 3, 5) + Noon + OneMinute, 12, true},
        {"a minute short of a year", march5, DayCountOf(2024, 3, 5) + Noon - OneMinute, 11, false},
        {"23 months", march5, DayCountOf(2025, 2, 28), 23, true},
        {"two years", march5, DayCountOf(2025, 3, 5) + Noon, 24, true},
        {"31 January to the end of February (clamped)", DayCountOf(2024, 1, 31), DayCountOf(2024, 2, 29), 1, false},
        {"31 January to 28 February of a leap year", DayCountOf(2024, 1, 31), DayCountOf(2024, 2, 28), 0, false},
        {"29 February to 28 February a year on", DayCountOf(2024, 2, 29), DayCountOf(2025, 2, 28), 12, false},
        {"29 February to 1 March a year on", DayCountOf(2024, 2, 29), DayCountOf(2025, 3, 1), 12, true},
        {"across the turn of a year", DayCountOf(2023, 12, 15), DayCountOf(2024, 1, 20), 1, false},
        {"decades", DayCountOf(1990, 6, 1), DayCountOf(2025, 6, 1) + Noon, 420, true},
        {"changed after now", DayCountOf(2025, 1, 1), DayCountOf(2024, 1, 1), 0, false},
    };
    for (const TSpanCase& c : table) {
        EXPECT_EQ(MonthsBetween(c.Since, c.Now), c.Months) << c.Label;
        EXPECT_EQ(MoreThanAYearBetween(c.Since, c.Now), c.MoreThanAYear) << c.Label;
    }
}

TEST(DayCounts, UnknownDatesAreNeverOld)
{
    const double now = DayCountOf(2025, 6, 15);
    // Known counts start at 1 and end before the year 10000, so 0.5 is already outside. Ordered
    // comparisons with NaN are false, so a check that only looks for values too small or too large
    // would let it through.
    const double unknown[] = {0,
                              -1,
                              -1e300,
                              0.5,
                              DayCountOf(10000, 1, 1),
                              1e300,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (const double since : unknown) {
        EXPECT_FALSE(IsKnownDayCount(since)) << since;
        EXPECT_EQ(MonthsBetween(since, now), 0) << since;
        EXPECT_FALSE(MoreThanAYearBetween(since, now)) << since;
        // Nor does an unknown "now" make anything old.
        EXPECT_FALSE(MoreThanAYearBetween(DayCountOf(2000, 1, 1), since)) << since;
    }
    EXPECT_TRUE(IsKnownDayCount(1));
    EXPECT_TRUE(IsKnownDayCount(DayCountOf(9999, 12, 31) + 0.99));
}

TEST(DayCounts, AgeWordingInMonthsThenYears)
{
    // Years are rounded down, so 23 months read 1 year and 24 read 2. A negative count is worded
    // like zero.
    const std::vector<std::pair<std::int32_t, std::string>> table = {
        {0, "Changed less than a month ago"}, {1, "Changed 1 month ago"},  {2, "Changed 2 months ago"},
        {11, "Changed 11 months ago"},        {12, "Changed 1 year ago"},  {23, "Changed 1 year ago"},
        {24, "Changed 2 years ago"},          {36, "Changed 3 years ago"}, {-3, "Changed less than a month ago"},
    };
    for (const auto& [months, label] : table) {
        EXPECT_EQ(ChangedAgoLabel(months), label) << months << " months";
    }
}

TEST(DayCounts, NowIsTheLocalDateOfTheSystemClock)
{
    // Within a day of the UTC day count, whatever the time zone.
    const double utc = 25569.0 + double(std::time(nullptr)) / 86400.0;
    // Local time is at most 14 hours from UTC, about 0.58 of a day, which stays within the limit
    // of one day.
    const double now = LocalDayCountNow();
    EXPECT_TRUE(IsKnownDayCount(now));
    EXPECT_LT(std::fabs(now - utc), 1.0);
}

}  // namespace
