// Day counts on the calendar: the current local time, whole months between two dates, and the
// age wording of the health labels.
#include "PasswordHealth.h"

#include <algorithm>
#include <cmath>

namespace {

// The day count of 1 January 1970, and the first day count after 31 December 9999.
constexpr std::int64_t UnixEpochDay = 25569;
// An exclusive bound: IsKnownDayCount tests with <, so a time of day during 31 December 9999 is
// still a date.
constexpr double EndOfKnownDays = 2958466;

struct TCivilDate {
    std::int64_t Year;
    std::int32_t Month;  // 1 to 12
    std::int32_t Day;    // 1 to 31
};

// Days since 1 January 1970 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
constexpr std::int64_t DaysFromCivil(std::int64_t year, std::int32_t month, std::int32_t day)
{
    // January and February count with the year before, so the counted year starts in March and a
    // leap day falls at its very end.
    year -= month <= 2 ? 1 : 0;
    // Integer division rounds toward zero, so negative years are shifted first: year -1 must land
    // in era -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Days since 1 March: for 1 April it is (153 * 1 + 2) / 5 + 1 - 1 = 31, the length of March.
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil.
constexpr TCivilDate CivilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. Day 1460, the 29 February closing the fourth
    // year, gives 1459 / 365 = 3 and so stays in that year.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
    const auto day = std::int32_t(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const auto month = std::int32_t(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

static_assert(DaysFromCivil(1970, 1, 1) == 0);
static_assert(DaysFromCivil(1899, 12, 30) == -UnixEpochDay);
static_assert(DaysFromCivil(10000, 1, 1) + UnixEpochDay == std::int64_t(EndOfKnownDays));

constexpr bool IsLeapYear(std::int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr std::int32_t DaysInMonth(std::int64_t year, std::int32_t month)
{
    constexpr std::int32_t Lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, since it indexes the table unchecked.
    return month == 2 && IsLeapYear(year) ? 29 : Lengths[month - 1];
}

// `days` (known) plus `months` calendar months, the day clamped to the new month's length and the
// time of day kept.
double AddMonths(double days, std::int64_t months)
{
    const double whole = std::floor(days);
    const TCivilDate date = CivilFromDays(std::int64_t(whole) - UnixEpochDay);
    // Months counted from year 0, so a carry into another year needs no special case. 31 January
    // 2024 plus 1 gives 24289, which is year 2024, month 2, and the day is clamped to 29.
    const std::int64_t monthIndex = date.Year * 12 + (date.Month - 1) + months;
    const std::int64_t year = monthIndex / 12;
    const auto month = std::int32_t(monthIndex % 12 + 1);
    const std::int32_t day = std::min(date.Day, DaysInMonth(year, month));
    return double(DaysFromCivil(year, month, day) + UnixEpochDay) + (days - whole);
}

std::string Plural(std::int32_t count, const char* unit)
{
    return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

}  // namespace

double DayCountOf(std::int32_t year, std::int32_t month, std::int32_t day) noexcept
{
    return double(DaysFromCivil(year, month, day) + UnixEpochDay);
}

bool IsKnownDayCount(double days) noexcept
{
    // Also false for NaN.
    return days >= 1 && days < EndOfKnownDays;
}

std::int32_t MonthsBetween(double since, double now) noexcept
{
    if (!IsKnownDayCount(since) || !IsKnownDayCount(now) || since >= now) {
        return 0;
    }
    const TCivilDate from = CivilFromDays(std::int64_t(since) - UnixEpochDay);
    const TCivilDate to = CivilFromDays(std::int64_t(now) - UnixEpochDay);
    auto months = std::int32_t((to.Year - from.Year) * 12 + (to.Month - from.Month));
    // The difference of month numbers is one too many when the last month is not complete. From 31
    // January to 1 March 2023 it is 2, but 31 March is after 1 March, so the result is 1.
    if (AddMonths(since, months) > now) {
        --months;
    }
    return std::max(months, 0);
}

bool MoreThanAYearBetween(double since, double now) noexcept
{
    // Both checks come before AddMonths, which converts to an integer and cannot take NaN. Exactly
    // twelve months is not yet more than a year.
    return IsKnownDayCount(since) && IsKnownDayCount(now) && AddMonths(since, 12) < now;
}

std::string ChangedAgoLabel(std::int32_t months)
{
    if (months < 1) {
        return "Changed less than a month ago";
    }
    if (months < 12) {
        return "Changed " + Plural(months, "month") + " ago";
    }
    // Rounded down: 23 months reads as 1 year, 24 as 2 years.
    return "Changed " + Plural(months / 12, "year") + " ago";
}
