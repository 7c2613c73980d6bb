// Dates in CSV files and the Modified form (days since 1899-12-30, local time).
#include "Interchange.h"

#include "InterchangeDetail.h"
#include "store/DayCount.h"
#include "store/TextRules.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double MillisecondsPerDay = 86400000.0;
// 1899-12-30, the day Modified counts from, is 25569 days before 1970-01-01.
constexpr std::int64_t DayCountEpochOffset = 25569;
// The Modified values of 0001-01-01 and 9999-12-31: the years a date is written with.
constexpr double FirstWritableDay = -693593;
// Midnight at the start of the last day. FormatModified compares with this plus one, so that times
// during the day are written too.
constexpr double LastWritableDay = 2958465;
// 9999-12-31 23:59:59.999 UTC in milliseconds since 1970.
constexpr std::int64_t MaxUnixMilliseconds = 253402300799999;

// Division rounded down, where the built-in one rounds toward zero: FloorDiv(-1, 146097) is -1,
// not 0. CivilFromDays needs this for dates before its origin.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) noexcept
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Counts from 1 March of year 0 in eras of 400 years (146097 days), with years starting in March
// so that the leap day comes last. Day 0 becomes 719468: era 4, day 135080 of it, year 369, day
// 306, month index 10, which is 1 January 1970.
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) noexcept
{
    days += 719468;
    const std::int64_t era = FloorDiv(days, 146097);
    // Rounding the era down keeps this between 0 and 146096, so the unsigned arithmetic below
    // cannot wrap.
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// The month must be 1 to 12; ParseIsoDate checks that before it calls.
unsigned DaysInMonth(std::int64_t year, unsigned month) noexcept
{
    static constexpr unsigned Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : Days[month - 1];
}

// Noon on 1 January 1970 is 25569 + 0.5 = 25569.5.
double DayCount(std::int64_t unixDays, std::int64_t millisecondOfDay) noexcept
{
    return static_cast<double>(unixDays + DayCountEpochOffset) +
           static_cast<double>(millisecondOfDay) / MillisecondsPerDay;
}

// A cursor over a date text.
class TDateReader {
public:
    explicit TDateReader(std::string_view text) noexcept : text_(text) {}

    bool AtEnd() const noexcept { return pos_ == text_.size(); }
    // Moves on only when the character matches, so the parser can try optional parts one after the
    // other.
    bool Take(char c) noexcept
    {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // The zero character at the end equals neither sign the parser looks for, so no separate end
    // check is needed.
    char Peek() const noexcept { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    // Exactly `count` digits.
    bool Number(int count, int& value) noexcept
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            // Digits read before a failure stay consumed. That does no harm because ParseIsoDate
            // gives up on the whole text when this returns false.
            if (pos_ >= text_.size() || text_[pos_] < '0' || text_[pos_] > '9') {
                return false;
            }
            value = value * 10 + (text_[pos_++] - '0');
        }
        return true;
    }
    // One or more digits of a fraction of a second, as milliseconds (further digits dropped).
    bool Milliseconds(int& value) noexcept
    {
        value = 0;
        int digits = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            // Only three digits enter the value, so a long fraction cannot overflow it: "1239"
            // gives 123.
            if (digits < 3) {
                value = value * 10 + (text_[pos_] - '0');
            }
            ++digits;
            ++pos_;
        }
        // Fills up short fractions: "5" is half a second, so it becomes 500.
        for (int i = digits; i < 3; ++i) {
            value *= 10;
        }
        return digits > 0;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Reads YYYY-MM-DD, then optionally a time of hours and minutes with optional seconds and
// fraction, then optionally Z or an offset. `modified` is written only when the whole text fits.
bool ParseIsoDate(std::string_view text, double& modified)
{
    TDateReader reader(text);
    int year = 0;
    int month = 0;
    int day = 0;
    if (!reader.Number(4, year) || !reader.Take('-') || !reader.Number(2, month) || !reader.Take('-') ||
        !reader.Number(2, day)) {
        return false;
    }
    // The month is tested first because DaysInMonth uses it as an index.
    if (month < 1 || month > 12 || day < 1 ||
        static_cast<unsigned>(day) > DaysInMonth(year, static_cast<unsigned>(month))) {
        return false;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    if (reader.Take('T') || reader.Take(' ')) {
        if (!reader.Number(2, hour) || !reader.Take(':') || !reader.Number(2, minute)) {
            return false;
        }
        if (reader.Take(':')) {
            if (!reader.Number(2, second)) {
                return false;
            }
            if ((reader.Take('.') || reader.Take(',')) && !reader.Milliseconds(millisecond)) {
                return false;
            }
        }
        // The hour 24 and the leap second 60 are refused.
        if (hour > 23 || minute > 59 || second > 59) {
            return false;
        }
    }
    bool inUtc = false;
    int offsetMinutes = 0;
    if (reader.Take('Z')) {
        inUtc = true;
    } else if (reader.Peek() == '+' || reader.Peek() == '-') {
        const int sign = reader.Peek() == '-' ? -1 : 1;
        reader.Take(reader.Peek());
        int offsetHours = 0;
        int offsetRest = 0;
        if (!reader.Number(2, offsetHours)) {
            return false;
        }
        // The colon is optional: "+05:30" and "+0530" both give 330 minutes.
        reader.Take(':');
        if (!reader.Number(2, offsetRest) || offsetHours > 23 || offsetRest > 59) {
            return false;
        }
        inUtc = true;
        offsetMinutes = sign * (offsetHours * 60 + offsetRest);
    }
    // Anything left over makes the text invalid rather than being ignored.
    if (!reader.AtEnd()) {
        return false;
    }
    const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const std::int64_t millisecondOfDay = ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond;
    if (!inUtc) {
        modified = DayCount(days, millisecondOfDay);  // a local date and time as it stands
        return true;
    }
    // A time is ahead of UTC by its offset, so the offset is subtracted: 1970-01-01T01:00+02:00 is
    // 3600000 - 7200000 = -3600000, an hour before 1970.
    const std::int64_t unixMilliseconds = days * 86400000LL + millisecondOfDay - offsetMinutes * 60000LL;
    modified = LocalDayCountFromUnixMilliseconds(unixMilliseconds);
    return true;
}

// A whole count of at most 15 digits (so that it cannot overflow).
bool ReadCount(std::string_view digits, std::int64_t& value) noexcept
{
    if (digits.empty() || digits.size() > 15) {
        return false;
    }
    value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

// Takes the digits as milliseconds whatever their size, where ParseCsvDate guesses the unit. No
// sign is accepted, and `modified` keeps its value on failure.
bool ModifiedFromUnixMilliseconds(std::string_view digits, double& modified)
{
    std::int64_t milliseconds = 0;
    if (!ReadCount(TrimControlAndSpace(digits), milliseconds) || milliseconds > MaxUnixMilliseconds) {
        return false;
    }
    modified = LocalDayCountFromUnixMilliseconds(milliseconds);
    return true;
}

// Plain digits are tried first as a Unix time, so "20240131" is a number of seconds, not a date.
// An ISO date holds hyphens, which ReadCount refuses, and so falls through to ParseIsoDate.
bool ParseCsvDate(std::string_view text, double& modified)
{
    text = TrimControlAndSpace(text);
    std::int64_t count = 0;
    if (ReadCount(text, count)) {
        // Seconds up to 10^11 (the year 5138); beyond, milliseconds.
        const std::int64_t milliseconds = count > 100000000000LL ? count : count * 1000;
        if (milliseconds > MaxUnixMilliseconds) {
            return false;
        }
        modified = LocalDayCountFromUnixMilliseconds(milliseconds);
        return true;
    }
    return ParseIsoDate(text, modified);
}

// Writes local time without a zone, which ParseCsvDate reads back as it stands. Gives an empty
// text for 0 (not set) and for values outside the writable years.
std::string FormatModified(double modified)
{
    // Must come before the conversion to an integer, which is undefined for NaN and infinity.
    if (!std::isfinite(modified) || modified == 0 || modified < FirstWritableDay || modified >= LastWritableDay + 1) {
        return {};
    }
    // Rounded down, not toward zero, so that the time of day is never negative: -1.25 is day -2
    // plus 0.75, which is 18:00 on 28 December 1899.
    auto wholeDays = static_cast<std::int64_t>(std::floor(modified));
    // Rounded to the millisecond, the precision the rest of the program gives Modified.
    std::int64_t millisecondOfDay = std::llround((modified - static_cast<double>(wholeDays)) * MillisecondsPerDay);
    // Rounding can reach a full day, as for 23:59:59.9996; without the carry the text would say
    // 24:00:00.
    if (millisecondOfDay >= 86400000) {
        ++wholeDays;
        millisecondOfDay -= 86400000;
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(wholeDays - DayCountEpochOffset, year, month, day);
    const auto secondOfDay = static_cast<int>(millisecondOfDay / 1000);
    const auto millisecond = static_cast<int>(millisecondOfDay % 1000);
    char text[40];
    int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(year), month, day,
                               secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
    // Left out when zero. The padding matters: 7 milliseconds must be ".007", since ".7" would
    // read back as 700.
    if (millisecond != 0) {
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%03d", millisecond);
    }
    return std::string(text, static_cast<std::size_t>(length));
}
