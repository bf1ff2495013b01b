// Certificate dates as the dialogs read and write them, in each order of the user's locale, and X.500
// names broken into lines.
#include "corvane/engine_ui/cert_dates.h"
#include "corvane/engine_ui/x500_text.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace corvane::engine_ui;

namespace {

// Checks the functions that turn the text of a date edit into day, month and year and back, those
// that turn such dates into certificate times, and the line breaking of X.500 names. ParseDate and
// FormatDate take the order as an argument, which UserDateOrder reads from the default locale.
// Parsing only splits the text; IsValidDate judges the calendar day and FitsCertificateTime the
// stored range, so a date can parse and still be refused later.
TEST(CertDates, ParsedInEachOrder) {
    struct Case {
        const char* text;
        int order;
        std::optional<DateParts> parsed;
    };
    // Blanks are dropped even between digits, and a colon separates as a slash does, but a hyphen
    // does not. A day of three digits, a year of five, an empty part or anything after the year
    // fails. A short year is taken as it stands: "26" gives year 26, with no century added.
    const Case cases[] = {
        {"3/7/2026", kDayMonthYear, DateParts{3, 7, 2026}},
        {"03 /07/2026", kDayMonthYear, DateParts{3, 7, 2026}},
        {" 0 3 / 0 7 / 2 0 2 6 ", kDayMonthYear, DateParts{3, 7, 2026}},
        {"03:07:2026", kDayMonthYear, DateParts{3, 7, 2026}},
        {"03-07-2026", kDayMonthYear, std::nullopt},
        {"10/03/26", kDayMonthYear, DateParts{10, 3, 26}},
        {"07/03/2026", kMonthDayYear, DateParts{3, 7, 2026}},
        {"2026/07/03", kYearMonthDay, DateParts{3, 7, 2026}},
        {"26/07/03", kYearMonthDay, DateParts{3, 7, 26}},
        {"", kDayMonthYear, std::nullopt},
        {"/07/2026", kDayMonthYear, std::nullopt},
        {"03//2026", kDayMonthYear, std::nullopt},
        {"03/07/", kDayMonthYear, std::nullopt},
        {"03/07", kDayMonthYear, std::nullopt},
        {"003/07/2026", kDayMonthYear, std::nullopt},
        {"03/07/20261", kDayMonthYear, std::nullopt},
        {"03/07/2026x", kDayMonthYear, std::nullopt},
        {"03/07/2026/", kDayMonthYear, std::nullopt},
        {"03//07/2026", kDayMonthYear, std::nullopt},
        {"0a/07/2026", kDayMonthYear, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDate(c.text, c.order), c.parsed);
    }
}

TEST(CertDates, WrittenInEachOrderAndReadBack) {
    const DateParts date{31, 12, 2026};
    EXPECT_EQ(FormatDate(date, kDayMonthYear), "31/12/2026");
    EXPECT_EQ(FormatDate(date, kMonthDayYear), "12/31/2026");
    EXPECT_EQ(FormatDate(date, kYearMonthDay), "2026/12/31");
    // Day and month are padded with a zero, but the year is padded to four places with a blank, so
    // 990 becomes " 990".
    EXPECT_EQ(FormatDate(DateParts{1, 2, 990}, kDayMonthYear), "01/02/ 990");
    for (int order : {kMonthDayYear, kDayMonthYear, kYearMonthDay})
        EXPECT_EQ(ParseDate(FormatDate(date, order), order), date);
}

TEST(CertDates, RangesOfTheValidityChecks) {
    // The parts stand in the order day, month, year, whatever the order of the text.
    EXPECT_TRUE(IsValidDate({29, 2, 2028}));
    EXPECT_FALSE(IsValidDate({29, 2, 2027}));
    EXPECT_TRUE(IsValidDate({29, 2, 2100})) << "every fourth year has 29 February";
    EXPECT_FALSE(IsValidDate({31, 4, 2026}));
    EXPECT_TRUE(IsValidDate({30, 4, 2026}));
    EXPECT_FALSE(IsValidDate({1, 13, 2026}));
    EXPECT_FALSE(IsValidDate({0, 1, 2026}));
    // 1990 is the first year accepted, so the last year refused and the first one allowed are both
    // tried.
    EXPECT_FALSE(IsValidDate({1, 1, 1989}));
    EXPECT_TRUE(IsValidDate({1, 1, 1990}));
}

TEST(CertDates, TimesPast2038FitTheStoredFieldUntil2106) {
    // An unsigned 32-bit count of seconds from 1970 ends in February 2106, so the start of 2106
    // fits and the start of 2107 does not.
    EXPECT_TRUE(FitsCertificateTime(MakeLocalTime(2100, 12, 31, 23, 59, 59)));
    EXPECT_TRUE(FitsCertificateTime(MakeLocalTime(2106, 1, 1, 0, 0, 0)));
    EXPECT_FALSE(FitsCertificateTime(MakeLocalTime(2107, 1, 1, 0, 0, 0)));
    // Cast to 32 unsigned bits, -1 would become the latest time of all, so negative values must be
    // refused before any cast.
    EXPECT_FALSE(FitsCertificateTime(-1));
    // The brackets around DateParts keep the commas inside its braces from splitting the macro's
    // arguments.
    EXPECT_EQ(LocalDate(MakeLocalTime(2100, 7, 3, 12, 0, 0)), (DateParts{3, 7, 2100}));
    // A day that the year lacks rolls over as the calendar does.
    EXPECT_EQ(LocalDate(MakeLocalTime(2029, 2, 29, 23, 59, 59)), (DateParts{1, 3, 2029}));
}

TEST(CertDates, TheUserOrderFollowsTheLocaleShortFormat) {
    // A QLocale made without arguments is the current default. It is kept so that line-by-line
    // changes below do not reach later tests.
    const QLocale before;
    for (auto [name, order] : {std::pair{"en_US", kMonthDayYear}, std::pair{"en_GB", kDayMonthYear},
                               std::pair{"de_DE", kDayMonthYear}, std::pair{"ja_JP", kYearMonthDay}}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        EXPECT_EQ(UserDateOrder(), order) << name;
    }
    QLocale::setDefault(before);
}

TEST(X500Text, CommasOutsideQuotesBreakTheLine) {
    struct Case {
        const char* name;
        const char* shown;
    };
    // The break takes the place of the one character after the comma, usually a blank, so
    // "CN=A,BC" becomes "CN=A," and "C". A comma with fewer than two characters after it stays as
    // it is. A doubled quote inside a quoted value leaves the quoting as it was, so the commas on
    // both sides of ""B"" are kept.
    const Case cases[] = {
        {"CN=A, O=B", "CN=A,\nO=B"},
        {"CN=\"A, B\", O=C", "CN=\"A, B\",\nO=C"},
        {"CN=\"A, \"\"B\"\", C\", O=D, C=E", "CN=\"A, \"\"B\"\", C\",\nO=D,\nC=E"},
        {"CN=A,", "CN=A,"},
        {"CN=A,B", "CN=A,B"},
        // The quote after a comma gives way to the break, yet still opens the quoted comma after it.
        {"O=A,\"B, C\", D=E", "O=A,\nB, C\",\nD=E"},
        {"CN=A,BC", "CN=A,\nC"},
        {",", ","},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BreakX500Lines(c.name), c.shown) << c.name;
}

} // namespace
