// Helpers shared by the interchange tests.
#pragma once

#include "Interchange.h"
#include "StoreTestSupport.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// Sets the local time zone (a POSIX TZ rule, so no zone database is needed) for its lifetime.
class TTimeZone {
public:
    explicit TTimeZone(const char* rule)
    {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        ::setenv("TZ", rule, 1);
        ::tzset();
    }
    ~TTimeZone()
    {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    TTimeZone(const TTimeZone&) = delete;
    TTimeZone& operator=(const TTimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

// Central European time: UTC+1, summer time UTC+2 from the last Sunday of March to that of October.
inline constexpr const char* CentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// The Modified value of a local date and time (the dialogs' LocalDayCount, without Qt).
inline double LocalDays(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0)
{
    std::tm noon{};
    noon.tm_year = year - 1900;
    noon.tm_mon = static_cast<int>(month) - 1;
    noon.tm_mday = static_cast<int>(day);
    noon.tm_hour = 12;
    const std::int64_t daysSince1970 = static_cast<std::int64_t>(::timegm(&noon)) / 86400;
    return static_cast<double>(daysSince1970 + 25569) +
           static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000LL + millisecond) / 86400000.0;
}

// The fields of an entry that a test expects; the password is compared without being printed.
struct TExpectedEntry {
    std::string Title;
    std::string Username;
    std::string Password;
    std::string Url;
    std::string Category;
    std::string Notes;
    double Modified = 0;
    std::string Otp = {};
};

inline void ExpectEntry(const TVaultEntry& actual, const TExpectedEntry& expected)
{
    SCOPED_TRACE("entry " + expected.Title);
    EXPECT_EQ(Text(actual.Title), expected.Title);
    EXPECT_EQ(Text(actual.Username), expected.Username);
    EXPECT_EQ(Text(actual.Otp), expected.Otp);
    EXPECT_TRUE(Text(actual.Password) == expected.Password) << "the password differs";
    EXPECT_EQ(Text(actual.Url), expected.Url);
    EXPECT_EQ(Text(actual.Category), expected.Category);
    EXPECT_EQ(Text(actual.Notes), expected.Notes);
    EXPECT_EQ(actual.Modified, expected.Modified);
}

inline void ExpectEntries(const TImportedEntries& actual, const std::vector<TExpectedEntry>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ExpectEntry(*actual[i], expected[i]);
    }
}

inline std::string FixturePath(const std::string& name)
{
    return std::string(KEYHOLLOW_INTERCHANGE_FIXTURES) + "/" + name;
}
