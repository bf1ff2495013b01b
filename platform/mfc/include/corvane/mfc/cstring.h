// CString: a byte string in the ANSI code page, with the operations of the framework's single-byte build.
// Lengths and positions count bytes; case mapping and blank trimming know only ASCII, as the C run time's
// default locale does. Wide text converts through the ANSI code page (corvane/base/text.h).
#pragma once

#include "corvane/base/types.h"

#include <compare>
#include <string>
#include <string_view>
#include <type_traits>

class CString {
public:
    CString() = default;
    CString(LPCSTR text) : str_(text ? text : "") {}
    CString(LPCSTR text, int length) : str_(text, length > 0 ? size_t(length) : 0) {}
    CString(char ch, int repeat = 1) : str_(repeat > 0 ? size_t(repeat) : 0, ch) {}
    // Wide text in the ANSI code page; characters it lacks become '?'.
    CString(LPCWSTR wide);
    explicit CString(std::string_view text) : str_(text) {}

    int GetLength() const { return int(str_.size()); }
    BOOL IsEmpty() const { return str_.empty(); }
    void Empty() { str_.clear(); }

    char GetAt(int index) const { return str_.at(size_t(index)); }
    char operator[](int index) const { return GetAt(index); }
    operator LPCSTR() const { return str_.c_str(); }
    const std::string& str() const { return str_; }

    CString& operator=(LPCSTR text) {
        str_ = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other) {
        str_ += other.str_;
        return *this;
    }
    CString& operator+=(LPCSTR text) {
        if (text)
            str_ += text;
        return *this;
    }
    CString& operator+=(char ch) {
        str_ += ch;
        return *this;
    }

    // strcmp order (bytes compared unsigned).
    int Compare(LPCSTR other) const;

    // Substrings; a start or count outside the string is clamped to it.
    CString Mid(int first) const { return Mid(first, GetLength()); }
    CString Mid(int first, int count) const;
    CString Left(int count) const { return Mid(0, count); }
    CString Right(int count) const;

    void MakeUpper();
    void TrimLeft();
    void TrimRight();

    // A writable buffer of at least minLength bytes plus a NUL; ReleaseBuffer ends the string at newLength,
    // or at the first NUL when newLength is -1.
    LPSTR GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    // printf formatting; CString arguments may be passed for %s.
    template <typename... Args> void Format(LPCSTR format, const Args&... args) {
        FormatArgs(format, formatArg(args)...);
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.str_ + b.str_); }
    friend CString operator+(const CString& a, LPCSTR b) { return CString(a.str_ + (b ? b : "")); }
    friend CString operator+(LPCSTR a, const CString& b) { return CString((a ? a : "") + b.str_); }
    friend CString operator+(const CString& a, char b) { return CString(a.str_ + b); }
    friend CString operator+(char a, const CString& b) { return CString(a + b.str_); }

    friend bool operator==(const CString& a, const CString& b) { return a.str_ == b.str_; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
    friend auto operator<=>(const CString& a, const CString& b) { return a.Compare(b) <=> 0; }
    friend auto operator<=>(const CString& a, LPCSTR b) { return a.Compare(b) <=> 0; }

private:
    static LPCSTR formatArg(const CString& s) { return s.str_.c_str(); }
    template <typename T> static const T& formatArg(const T& value) {
        static_assert(std::is_trivially_copyable_v<std::decay_t<T>>, "only plain values can be formatted");
        return value;
    }
    void FormatArgs(LPCSTR format, ...);

    std::string str_;
};

namespace corvane {

// The text as UTF-16, through the ANSI code page.
std::u16string toWide(const CString& text);

} // namespace corvane
