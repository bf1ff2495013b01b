// CString's substrings, case mapping, trimming, formatting and wide conversions.
#include "corvane/mfc/cstring.h"

#include "corvane/base/text.h"
#include "corvane/base/wiped_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

char asciiUpper(char c) {
    // Changes ASCII letters alone; bytes from 0x80 up stay as they are, whatever the locale.
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
// The blanks of the C locale's isspace.
bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

} // namespace

CString::CString(LPCWSTR wide) {
    if (wide)
        str_ = corvane::wideToAnsi(std::u16string_view(wide));
}

int CString::Compare(LPCSTR other) const {
    // A null argument compares as an empty text. strcmp may return a value of any size, so sign
    // reduces it to -1, 0 or 1.
    return sign(std::strcmp(str_.c_str(), other ? other : ""));
}

CString CString::Mid(int first, int count) const {
    const int length = GetLength();
    // The start is clamped before the count, so that length - first cannot be negative. For
    // "hello", Mid(3, 10) gives "lo" and Mid(9, 2) gives an empty text.
    first = std::clamp(first, 0, length);
    count = std::clamp(count, 0, length - first);
    return CString(std::string_view(str_).substr(size_t(first), size_t(count)));
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

void CString::MakeUpper() {
    std::transform(str_.begin(), str_.end(), str_.begin(), asciiUpper);
}

void CString::TrimLeft() {
    str_.erase(str_.begin(), std::find_if_not(str_.begin(), str_.end(), isBlank));
}

void CString::TrimRight() {
    // The reverse search stops at the last character that is not blank, and base() points just
    // behind it, where the erasing starts.
    str_.erase(std::find_if_not(str_.rbegin(), str_.rend(), isBlank).base(), str_.end());
}

LPSTR CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) {
        // Making room first keeps resize from reallocating by itself, so a growing text changes
        // its storage through Replace.
        Reserve(size_t(minLength));
        str_.resize(size_t(minLength));
    }
    return str_.data();
}

void CString::ReleaseBuffer(int newLength) {
    // A negative length means up to the first zero: after GetBuffer(10) and "abc" written with its
    // terminator, the text becomes 3 long. The length can shrink here but not grow.
    if (newLength < 0)
        newLength = int(std::strlen(str_.c_str()));
    str_.resize(std::min(size_t(newLength), str_.size()));
}

void CString::FormatArgs(LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    // The first vsnprintf measures and uses up its argument list, so the second pass needs a copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        Wipe();
        return;
    }
    // The result is built apart from str_, because an argument may point into this very text. The
    // old text is replaced once both passes are done.
    std::string result(size_t(length), '\0');
    std::vsnprintf(result.data(), result.size() + 1, format, again);
    va_end(again);
    Replace(std::move(result));
}

void CString::Wipe() {
    corvane::WipeText(str_);
}

void CString::Replace(std::string&& next) {
    corvane::ReplaceWiped(str_, std::move(next));
}

void CString::Reserve(size_t length) {
    if (length <= str_.capacity())
        return;
    std::string larger;
    larger.reserve(length);
    larger = str_;
    Replace(std::move(larger));
}

void CString::Append(std::string_view piece) {
    if (str_.size() + piece.size() <= str_.capacity())
        return void(str_.append(piece));
    // The old text stays in place until the new one is complete, so the piece may be a part of
    // this same text.
    std::string larger;
    larger.reserve(str_.size() + piece.size());
    larger.append(str_).append(piece);
    Replace(std::move(larger));
}

CString CString::Concat(std::string_view a, std::string_view b) {
    std::string joined;
    joined.reserve(a.size() + b.size());
    joined.append(a).append(b);
    return CString(std::move(joined));
}

namespace corvane {

std::u16string toWide(const CString& text) {
    return ansiToWide(text.str());
}

} // namespace corvane
