// Dates of certificates as the engine's dialogs show and read them: two-digit day, two-digit month and
// four-digit year joined by "/" in the user's order. Times are local and 64-bit; a certificate stores
// them as unsigned 32-bit seconds since 1970, which last into 2106.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::engine_ui {

// 0 month/day/year, 1 day/month/year, 2 year/month/day.
enum DateOrder : int { kMonthDayYear = 0, kDayMonthYear = 1, kYearMonthDay = 2 };

// The order of the short date format of the user's locale (LC_TIME); day/month/year when it cannot be told.
int UserDateOrder();

struct DateParts {
    int day = 0;
    int month = 0;
    int year = 0;
    friend bool operator==(const DateParts&, const DateParts&) = default;
};

std::string FormatDate(const DateParts& date, int order);
// The local date of a time.
DateParts LocalDate(int64_t time);
std::string FormatTimeAsDate(int64_t time, int order);

// Reads three fields in `order`: up to two digits each (four for the year), blanks anywhere, one "/" or
// ":" between fields. Any other character, an empty field or text after the year gives nothing. Values
// are not range-checked here.
std::optional<DateParts> ParseDate(std::string_view text, int order);

// February has 29 days in a year divisible by 4.
int DaysInMonth(int month, int year);
// Day 1..days of the month, month 1..12, year above 1989.
bool IsValidDate(const DateParts& date);

// Seconds since 1970 of a local date and time; values out of their ranges roll over as the calendar does.
int64_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second);
// Whether a certificate's unsigned 32-bit time field can hold `time`.
bool FitsCertificateTime(int64_t time);

} // namespace corvane::engine_ui
