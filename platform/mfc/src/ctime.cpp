// CTime's clock and its strftime formatting in the C locale.
#include "corvane/mfc/ctime.h"

#include <clocale>
#include <locale.h>

namespace {

CString formatTime(const std::tm& parts, LPCSTR format) {
    // Formatting in the C locale keeps month and day names English whatever locale the program set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char buffer[256];
    const size_t length = strftime_l(buffer, sizeof buffer, format ? format : "", &parts, cLocale);
    return CString(buffer, int(length));
}

} // namespace

CTime CTime::GetCurrentTime() {
    return CTime(std::time(nullptr));
}

CString CTime::Format(LPCSTR format) const {
    std::tm parts{};
    if (!localtime_r(&time_, &parts))
        return CString();
    return formatTime(parts, format);
}
