// Calendar arithmetic for the Modified form of dates, shared by the units above the store.
#pragma once

#include <cstdint>

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar (negative before it).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) noexcept;
