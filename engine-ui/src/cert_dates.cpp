/*
 * Turns dates into text and back in one of three field orders, and converts between calendar dates
 * and seconds in local time. FormatDate and ParseDate walk the same row of kOrders, so text
 * written in one order reads back in it. ParseDate checks only the shape of the text, so a caller
 * must also pass its result through IsValidDate, and through MakeLocalTime and FitsCertificateTime
 * before storing it.
 */
#include "corvane/engine_ui/cert_dates.h"

#include <QLocale>
#include <array>
#include <cstdio>
#include <ctime>

namespace corvane::engine_ui {

namespace {

enum Field { kDay, kMonth, kYear };

// The fields of each order, as they stand in the text.
constexpr std::array<std::array<Field, 3>, 3> kOrders = {{
    {kMonth, kDay, kYear},
    {kDay, kMonth, kYear},
    {kYear, kMonth, kDay},
}};

// The order constants double as row numbers of kOrders, so the two must be changed together. A
// value outside the three gives the month-day-year row instead of reading past the table.
const std::array<Field, 3>& fieldsOf(int order) {
    return kOrders[order == kDayMonthYear || order == kYearMonthDay ? order : kMonthDayYear];
}

int& partOf(DateParts& date, Field field) {
    return field == kDay ? date.day : field == kMonth ? date.month : date.year;
}

} // namespace

int UserDateOrder() {
    // The order of the first day, month and year letters of the locale's short date format.
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(QLatin1Char('d'));
    const qsizetype month = format.indexOf(QLatin1Char('M'));
    const qsizetype year = format.indexOf(QLatin1Char('y'));
    if (day < 0 || month < 0 || year < 0)
        return kDayMonthYear;
    if (year < month && month < day)
        return kYearMonthDay;
    if (month < day && day < year)
        return kMonthDayYear;
    if (day < month && month < year)
        return kDayMonthYear;
    // Orders outside the three end here: yyyy-dd-MM has its year at 0, day at 5 and month at 8,
    // and passes none of the tests above.
    return kDayMonthYear;
}

std::string FormatDate(const DateParts& date, int order) {
    char text[64];
    const auto& fields = fieldsOf(order);
    const auto value = [&date](Field field) {
        return field == kDay ? date.day : field == kMonth ? date.month : date.year;
    };
    const auto width = [](Field field) { return field == kYear ? "%4d" : "%02d"; };
    std::string result;
    for (size_t i = 0; i < fields.size(); ++i) {
        std::snprintf(text, sizeof text, width(fields[i]), value(fields[i]));
        if (i)
            result += '/';
        result += text;
    }
    return result;
}

DateParts LocalDate(int64_t time) {
    const time_t seconds = time_t(time);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return {};
    return DateParts{local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

std::string FormatTimeAsDate(int64_t time, int order) {
    return FormatDate(LocalDate(time), order);
}

// Blanks are skipped between digits too, so "1 2/3/2024" starts with 12. A third digit in a day or
// month ends the loop and then fails the separator or end test. A year of two digits passes here,
// as 24 for example, and is turned down by IsValidDate.
std::optional<DateParts> ParseDate(std::string_view text, int order) {
    DateParts date;
    size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < text.size() && text[at] == ' ')
            ++at;
    };
    const auto& fields = fieldsOf(order);
    for (size_t index = 0; index < fields.size(); ++index) {
        if (index) {
            skipBlanks();
            if (at >= text.size() || (text[at] != '/' && text[at] != ':'))
                return std::nullopt;
            ++at;
        }
        const size_t most = fields[index] == kYear ? 4 : 2;
        size_t digits = 0;
        int value = 0;
        for (skipBlanks(); at < text.size() && digits < most; skipBlanks()) {
            if (text[at] < '0' || text[at] > '9')
                break;
            value = value * 10 + (text[at] - '0');
            ++digits;
            ++at;
        }
        if (digits == 0)
            return std::nullopt;
        partOf(date, fields[index]) = value;
    }
    skipBlanks();
    if (at != text.size())
        return std::nullopt;
    return date;
}

int DaysInMonth(int month, int year) {
    switch (month) {
    case 2:
        return year % 4 == 0 ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

// The month is tested before the day because DaysInMonth gives 31 for a month out of range. 1990
// is the first year accepted.
bool IsValidDate(const DateParts& date) {
    return date.month >= 1 && date.month <= 12 && date.year > 1989 && date.day >= 1 &&
           date.day <= DaysInMonth(date.month, date.year);
}

int64_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // With -1, mktime itself finds out whether daylight saving applies on that date. Its failure
    // value, also -1, is turned down by FitsCertificateTime.
    local.tm_isdst = -1;
    return int64_t(mktime(&local));
}

bool FitsCertificateTime(int64_t time) {
    return time >= 0 && time <= int64_t(UINT32_MAX);
}

} // namespace corvane::engine_ui
