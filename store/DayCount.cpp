// The Modified form of a moment: days since 1899-12-30 in local time, the time of day as the
// fraction. One home for the units above the store (CSV dates, the health analysis, the tool).
#include "store/DayCount.h"
#include "VaultStore.h"

#include <chrono>
#include <ctime>

namespace {

constexpr double MillisecondsPerDay = 86400000.0;
// 1899-12-30, the day Modified counts from, is 25569 days before 1970-01-01.
constexpr std::int64_t DayCountEpochOffset = 25569;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) noexcept
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

double DayCount(std::int64_t unixDays, std::int64_t millisecondOfDay) noexcept
{
    return static_cast<double>(unixDays + DayCountEpochOffset) +
           static_cast<double>(millisecondOfDay) / MillisecondsPerDay;
}

}  // namespace

// H. Hinnant's days_from_civil.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) noexcept
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(year, 400);
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

double LocalDayCountFromUnixMilliseconds(std::int64_t milliseconds)
{
    const std::int64_t seconds = FloorDiv(milliseconds, 1000);
    const std::int64_t millisecond = milliseconds - seconds * 1000;
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (::localtime_r(&moment, &local) == nullptr) {
        const std::int64_t utcDays = FloorDiv(milliseconds, 86400000);  // beyond the zone database: UTC
        return DayCount(utcDays, milliseconds - utcDays * 86400000);
    }
    const std::int64_t days = DaysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                                            static_cast<unsigned>(local.tm_mday));
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    return DayCount(days, ((local.tm_hour * 60 + local.tm_min) * 60 + second) * 1000LL + millisecond);
}

double LocalDayCountNow()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return LocalDayCountFromUnixMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
