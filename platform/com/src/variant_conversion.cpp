// VariantChangeType: every conversion goes through one of three plain values (an integer, a real number or
// a text) and is then stored in the wanted type, checking its range. Texts follow US English.
#include "corvane/base/text.h"
#include "corvane/com/automation.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

// Days from 1970-01-01 to 1899-12-30, the day 0 of DATE.
constexpr LONGLONG dateEpochOffset = 25569;

// The value halfway through a conversion: toPlain and parseText fill it, store reads it. `kind`
// says which member counts; the others stay zero or empty.
struct Plain {
    enum Kind { Integer, Real, Text } kind;
    LONGLONG integer = 0;
    double real = 0;
    std::u16string text;
};

Plain integerPlain(LONGLONG value) {
    return Plain{Plain::Integer, value, 0, {}};
}
Plain realPlain(double value) {
    return Plain{Plain::Real, 0, value, {}};
}

// Date arithmetic on the proleptic Gregorian calendar (days counted from 1970-01-01).
LONGLONG daysFromCivil(LONGLONG y, unsigned m, unsigned d) {
    // The year is taken to begin in March, so January and February belong to the year before and a
    // leap day comes last, where it shifts no other month.
    y -= m <= 2;
    // An era is 400 years. Subtracting 399 first makes the division round down for negative years:
    // -1 falls in era -1, not 0.
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Days since 1 March. For 17 December the month index is 9, and (153 * 9 + 2) / 5 = 275, plus
    // 16, gives 291.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in an era, and 719468 moves day 0 from 1 March of year 0 to
    // 1970-01-01. 12/17/2026 gives 5 * 146097 + 9787 - 719468 = 20804, which is DATE 46373 once
    // dateEpochOffset is added.
    return era * 146097 + LONGLONG(doe) - 719468;
}

// The inverse of daysFromCivil, going through the same eras and years that begin in March.
void civilFromDays(LONGLONG z, LONGLONG& y, unsigned& m, unsigned& d) {
    z += 719468;
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days gathered so far, so that 365 divides evenly into years. The last
    // term keeps day 146096, the final day of an era, in year 399; without it the result would be
    // 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month index counted from March. Day 291 gives (5 * 291 + 2) / 153 = 9, which is December,
    // and 291 - 275 + 1 = 17 as its day.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = LONGLONG(yoe) + era * 400 + (m <= 2);
}

// The whole part of a DATE is the day, and the size of its fraction is the time, also for negative
// dates: -1.25 is 12/29/1899 at 6:00:00 AM, not 6 PM of the day before.
std::string formatDate(DATE date) {
    const double day = std::trunc(date);
    LONGLONG seconds = std::llround(std::fabs(date - day) * 86400.0);
    LONGLONG days = LONGLONG(day);
    if (seconds == 86400) {
        seconds = 0;
        days += date < 0 ? -1 : 1;
    }
    std::string text;
    char buffer[64];
    // Day 0 with a time is shown as a time alone, so 0.5 gives "12:00:00 PM". Without a time the
    // date is written even for day 0, so that 0.0 still has a text.
    if (days != 0 || seconds == 0) {
        LONGLONG y;
        unsigned m, d;
        civilFromDays(days - dateEpochOffset, y, m, d);
        std::snprintf(buffer, sizeof buffer, "%u/%u/%lld", m, d, static_cast<long long>(y));
        text = buffer;
    }
    // Midnight is left out: 46373.0 gives just "12/17/2026".
    if (seconds != 0) {
        const int hour = int(seconds / 3600);
        std::snprintf(buffer, sizeof buffer, "%s%d:%02d:%02d %s", text.empty() ? "" : " ",
                      hour % 12 == 0 ? 12 : hour % 12, int(seconds / 60 % 60), int(seconds % 60),
                      hour < 12 ? "AM" : "PM");
        text += buffer;
    }
    return text;
}

// "M/D/YYYY", "h:mm[:ss] [AM|PM]" or both, separated by a space.
std::optional<DATE> parseDate(const std::string& text) {
    unsigned m = 0, d = 0, h = 0, minute = 0, s = 0;
    long long y = 0;
    char ampm[3] = {};
    int used = 0;
    double date = 0;
    const char* rest = text.c_str();
    // %n is not counted in the result of sscanf, so 3 means that the whole date was read and
    // `used` tells where the time may begin.
    if (std::sscanf(rest, "%u/%u/%lld%n", &m, &d, &y, &used) == 3) {
        // A year below 100 is refused, not placed in some century.
        if (m < 1 || m > 12 || d < 1 || d > 31 || y < 100 || y > 9999)
            return std::nullopt;
        date = double(daysFromCivil(y, m, d) + dateEpochOffset);
        rest += used;
        while (*rest == ' ')
            ++rest;
        if (!*rest)
            return date;
    }
    // Without a date in front, `rest` is still at the start and `date` is 0, so the time falls on
    // day 0.
    used = 0;
    if (std::sscanf(rest, "%u:%u%n", &h, &minute, &used) != 2)
        return std::nullopt;
    rest += used;
    if (std::sscanf(rest, ":%u%n", &s, &used) == 1)
        rest += used;
    if (std::sscanf(rest, " %2[AaPp]%*1[Mm]%n", ampm, &used) == 1) {
        if (h < 1 || h > 12)
            return std::nullopt;
        // Reducing 12 to 0 first makes 12 AM hour 0 and 12 PM hour 12, while 6 PM becomes 18.
        h = h % 12 + ((ampm[0] == 'P' || ampm[0] == 'p') ? 12 : 0);
        rest += used;
    }
    while (*rest == ' ')
        ++rest;
    // The whole text must be used up. The hour is checked here because a time without AM or PM has
    // not been checked yet.
    if (*rest || h > 23 || minute > 59 || s > 59)
        return std::nullopt;
    const double time = (h * 3600.0 + minute * 60.0 + s) / 86400.0;
    // Before day 0 the time is subtracted, matching formatDate: 12/29/1899 6:00 AM is -1 - 0.25 =
    // -1.25.
    return date < 0 ? date - time : date + time;
}

// Strips spaces and tabs at both ends; a text of nothing else becomes empty.
std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Both texts must end at the same place, so a mere prefix does not match. The casts are needed
// because std::tolower is undefined for negative char values.
bool sameIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// A number written in US English: sign, digits with optional thousands commas, decimals, exponent.
std::optional<double> parseNumber(const std::string& text) {
    // Commas are dropped wherever they stand; their grouping is not checked, so "1,234.5" and
    // "12,34.5" both read as 1234.5.
    std::string plain;
    for (char c : text)
        if (c != ',')
            plain += c;
    if (plain.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(plain.c_str(), &end);
    // strtod stops at the first character it cannot use, so anything left over refuses the text,
    // as in "12abc". It would also take hexadecimal numbers, "inf" and "nan", but these contain an
    // x or an n.
    if (*end || std::isnan(value) || plain.find_first_of("xXnN") != std::string::npos)
        return std::nullopt;
    return value;
}

// Rounds half to even, as the conversions of automation do.
double roundEven(double value) {
    // std::nearbyint follows the thread's rounding mode, so the mode is set for this call and then
    // put back for the caller.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(mode);
    return rounded;
}

// The value of an object: its default member (DISPID_VALUE) read as a property.
HRESULT valueOfObject(IUnknown* object, USHORT flags, VARIANT& value) {
    // `value` must come in initialised, as the caller clears it even after a failure.
    if (!object || (flags & VARIANT_NOVALUEPROP))
        return DISP_E_TYPEMISMATCH;
    IDispatch* dispatch = nullptr;
    if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // The default member is read without arguments. An object that has none answers with its own
    // error, which is passed on.
    const HRESULT hr = dispatch->Invoke(DISPID_VALUE, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                        &none, &value, nullptr, nullptr);
    dispatch->Release();
    return hr;
}

// Brings a value that is neither an object nor a reference to its plain form. Types without one,
// such as VT_NULL and VT_ERROR, are a type mismatch.
HRESULT toPlain(const VARIANT& source, Plain& plain) {
    switch (source.vt) {
    case VT_EMPTY:
        plain = integerPlain(0);
        return S_OK;
    case VT_I1:
        plain = integerPlain(source.cVal);
        return S_OK;
    case VT_UI1:
        plain = integerPlain(source.bVal);
        return S_OK;
    case VT_I2:
        plain = integerPlain(source.iVal);
        return S_OK;
    case VT_UI2:
        plain = integerPlain(source.uiVal);
        return S_OK;
    case VT_I4:
    case VT_INT:
        plain = integerPlain(source.lVal);
        return S_OK;
    case VT_UI4:
    case VT_UINT:
        // Read through the unsigned member, so 4294967295 stays positive instead of becoming -1.
        plain = integerPlain(LONGLONG(source.ulVal));
        return S_OK;
    case VT_I8:
        plain = integerPlain(source.llVal);
        return S_OK;
    case VT_UI8:
        // The plain integer is signed, so larger values are refused here, whatever type is wanted.
        if (source.ullVal > ULONGLONG(std::numeric_limits<LONGLONG>::max()))
            return DISP_E_OVERFLOW;
        plain = integerPlain(LONGLONG(source.ullVal));
        return S_OK;
    case VT_BOOL:
        // True counts as -1, whichever nonzero value the source holds.
        plain = integerPlain(source.boolVal ? -1 : 0);
        return S_OK;
    case VT_R4:
        plain = realPlain(source.fltVal);
        return S_OK;
    case VT_R8:
    case VT_DATE:
        plain = realPlain(source.dblVal);
        return S_OK;
    case VT_CY:
        // Currency counts ten-thousandths. Whole amounts stay integers and so keep every digit:
        // 120000 becomes the integer 12, 125000 the real 12.5.
        if (source.cyVal.int64 % 10000 == 0)
            plain = integerPlain(source.cyVal.int64 / 10000);
        else
            plain = realPlain(double(source.cyVal.int64) / 10000.0);
        return S_OK;
    case VT_BSTR:
        plain = Plain{Plain::Text, 0, 0, {}};
        // A null BSTR stands for an empty text.
        if (source.bstrVal)
            plain.text.assign(source.bstrVal, SysStringLen(source.bstrVal));
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// Looks at the source's type before the plain value, because booleans, dates, floats and empty
// values are written differently from the number they turn into.
std::string textOf(const VARIANT& source, const Plain& plain, USHORT flags) {
    char buffer[64];
    switch (source.vt) {
    case VT_BOOL:
        if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL))
            return source.boolVal ? "True" : "False";
        return source.boolVal ? "-1" : "0";
    case VT_DATE:
        return formatDate(source.date);
    case VT_R4:
        // Seven digits suit a float: 0.1f is written as "0.1", where fifteen would show
        // 0.100000001490116.
        std::snprintf(buffer, sizeof buffer, "%.7G", double(source.fltVal));
        return buffer;
    case VT_EMPTY:
        return {};
    default:
        break;
    }
    // Fifteen digits hide the last binary inaccuracy of a double, so 0.1 + 0.2 is written as
    // "0.3".
    if (plain.kind == Plain::Integer)
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(plain.integer));
    else
        std::snprintf(buffer, sizeof buffer, "%.15G", plain.real == 0 ? 0.0 : plain.real); // no "-0"
    return buffer;
}

// A text read as a number (or, for dates and booleans, as what they write).
HRESULT parseText(const std::u16string& wide, VARTYPE type, Plain& plain) {
    // `wide` may be the text inside `plain` itself, as it is in VariantChangeTypeEx, so it is
    // converted before `plain` is assigned.
    const std::string text = trim(corvane::wideToAnsi(wide));
    if (type == VT_BOOL && (sameIgnoringCase(text, "True") || sameIgnoringCase(text, "False"))) {
        plain = integerPlain(sameIgnoringCase(text, "True") ? -1 : 0);
        return S_OK;
    }
    // Numbers are tried before dates, so "46373" wanted as VT_DATE is taken as a day count.
    if (const auto number = parseNumber(text)) {
        plain = realPlain(*number);
        return S_OK;
    }
    if (type == VT_DATE)
        if (const auto date = parseDate(text)) {
            plain = realPlain(*date);
            return S_OK;
        }
    return DISP_E_TYPEMISMATCH;
}

template <class T> HRESULT integerIn(const Plain& plain, T& out) {
    // Rounding comes before the range check: for VT_I2, 32767.4 becomes 32767 and fits, while
    // 32767.5 becomes 32768 and overflows.
    double value = plain.kind == Plain::Integer ? double(plain.integer) : roundEven(plain.real);
    if (plain.kind == Plain::Integer) {
        // The upper bound is compared unsigned because the largest ULONGLONG does not fit in a
        // LONGLONG. Negative values are kept out of that comparison, where they would look huge.
        if (plain.integer < LONGLONG(std::numeric_limits<T>::min()) ||
            (plain.integer > 0 && ULONGLONG(plain.integer) > ULONGLONG(std::numeric_limits<T>::max())))
            return DISP_E_OVERFLOW;
        out = T(plain.integer);
        return S_OK;
    }
    // Written as a negation so that NaN, for which both comparisons are false, is refused too.
    if (!(value >= double(std::numeric_limits<T>::min()) && value <= double(std::numeric_limits<T>::max())))
        return DISP_E_OVERFLOW;
    out = T(value);
    return S_OK;
}

// `source` is needed for its type alone, when the result is a text; the value itself comes from
// `plain`.
HRESULT store(const VARIANT& source, const Plain& plain, USHORT flags, VARTYPE type, VARIANT& out) {
    VariantInit(&out);
    // After VariantInit the value is zero, so the caller can clear `out` even if a step below
    // fails.
    out.vt = type;
    const double real = plain.kind == Plain::Integer ? double(plain.integer) : plain.real;
    switch (type) {
    case VT_I1:
        return integerIn(plain, out.cVal);
    case VT_UI1:
        return integerIn(plain, out.bVal);
    case VT_I2:
        return integerIn(plain, out.iVal);
    case VT_UI2:
        return integerIn(plain, out.uiVal);
    case VT_I4:
    case VT_INT:
        return integerIn(plain, out.lVal);
    case VT_UI4:
    case VT_UINT:
        return integerIn(plain, out.ulVal);
    case VT_I8:
        return integerIn(plain, out.llVal);
    case VT_UI8:
        return integerIn(plain, out.ullVal);
    case VT_BOOL:
        // The unrounded value decides, so 0.4 is true.
        out.boolVal = real != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    case VT_R4:
        if (std::fabs(real) > std::numeric_limits<float>::max())
            return DISP_E_OVERFLOW;
        out.fltVal = float(real);
        return S_OK;
    case VT_R8:
        out.dblVal = real;
        return S_OK;
    case VT_DATE:
        if (real < -657434.0 || real >= 2958466.0) // 1 January 100 to 31 December 9999
            return DISP_E_OVERFLOW;
        out.date = real;
        return S_OK;
    case VT_CY: {
        // 1.03125 scales to 10312.5, which rounds to the even 10312 and so is stored as 1.0312.
        const double scaled = roundEven(real * 10000.0);
        // The limit lies just below 2^63, so the cast to LONGLONG cannot overflow; the negation
        // refuses NaN as well.
        if (!(std::fabs(scaled) < 9.2233720368547e18))
            return DISP_E_OVERFLOW;
        out.cyVal.int64 = LONGLONG(scaled);
        return S_OK;
    }
    case VT_BSTR:
        out.bstrVal = SysAllocString(corvane::ansiToWide(textOf(source, plain, flags)).c_str());
        return out.bstrVal ? S_OK : E_OUTOFMEMORY;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

} // namespace

// Works on its own copies and replaces the target at the very end, so a failed conversion leaves
// the target alone and the target may be the source itself. The locale is ignored.
HRESULT VariantChangeTypeEx(VARIANTARG* target, const VARIANTARG* source, LCID, USHORT flags, VARTYPE type) {
    if (!target || !source)
        return E_INVALIDARG;
    VARIANT value;
    VariantInit(&value);
    // Follows a reference to its value, so the steps below work on a copy that owns its content.
    HRESULT hr = VariantCopyInd(&value, source);
    if (FAILED(hr))
        return hr;
    // An object converts to a plain type through its value.
    if ((value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) && type != VT_DISPATCH && type != VT_UNKNOWN &&
        type != VT_EMPTY) {
        VARIANT objectValue;
        VariantInit(&objectValue);
        // The object is released after its value has been read, since `value` may hold the last
        // reference to it.
        hr = valueOfObject(value.punkVal, flags, objectValue);
        VariantClear(&value);
        // Ownership passes over with the bits, so `objectValue` must not be cleared.
        value = objectValue;
        // An object whose value is another object is not followed any further.
        if (SUCCEEDED(hr) && (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN))
            hr = DISP_E_TYPEMISMATCH;
        if (FAILED(hr)) {
            VariantClear(&value);
            return hr;
        }
    }
    VARIANT result;
    VariantInit(&result);
    // Comes first so that VT_NULL and VT_ERROR can still be copied to their own type, although
    // they convert to nothing but VT_EMPTY otherwise.
    if (type == value.vt) {
        hr = VariantCopy(&result, &value);
    } else if (type == VT_EMPTY) {
        hr = S_OK;
    } else if (type == VT_UNKNOWN || type == VT_DISPATCH) {
        // A null object pointer stays null under the new type. Otherwise the tag is set once
        // QueryInterface has succeeded, so a failure leaves `result` empty.
        if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH)
            hr = DISP_E_TYPEMISMATCH;
        else if (!value.punkVal)
            result.vt = type, hr = S_OK;
        else if (SUCCEEDED(
                     hr = value.punkVal->QueryInterface(type == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                                        reinterpret_cast<void**>(&result.punkVal))))
            result.vt = type;
        else
            hr = DISP_E_TYPEMISMATCH;
    } else if (value.vt == VT_NULL || value.vt == VT_ERROR || type == VT_NULL || type == VT_ERROR) {
        hr = DISP_E_TYPEMISMATCH;
    } else {
        Plain plain = integerPlain(0);
        hr = toPlain(value, plain);
        if (SUCCEEDED(hr) && plain.kind == Plain::Text) {
            if (type == VT_BSTR) {
                result.vt = VT_BSTR;
                result.bstrVal = SysAllocStringLen(plain.text.data(), UINT(plain.text.size()));
                hr = result.bstrVal ? S_OK : E_OUTOFMEMORY;
            } else if (SUCCEEDED(hr = parseText(plain.text, type, plain))) {
                // `value` still has the type VT_BSTR here, while `plain` now holds the number that
                // was read from it.
                hr = store(value, plain, flags, type, result);
            }
        } else if (SUCCEEDED(hr)) {
            hr = store(value, plain, flags, type, result);
        }
    }
    VariantClear(&value);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    // The target's old content goes first; if its type is unknown, the new result is freed
    // instead. After that the result's string or reference belongs to the target, so `result` is
    // not cleared.
    if (HRESULT cleared = VariantClear(target); FAILED(cleared)) {
        VariantClear(&result);
        return cleared;
    }
    *target = result;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, USHORT flags, VARTYPE type) {
    return VariantChangeTypeEx(target, source, LOCALE_USER_DEFAULT, flags, type);
}
