// CString: a byte string in the ANSI code page, with the operations of the framework's single-byte build.
// Lengths and positions count bytes; case mapping and blank trimming know only ASCII, as the C run time's
// default locale does. Wide text converts through the ANSI code page (corvane/base/text.h).
// A CString may hold a password: its bytes are wiped before its buffer is released, whether it goes,
// is assigned, emptied or outgrows its buffer.
#pragma once

#include "corvane/base/types.h"

#include <compare>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

class CString {
public:
    CString() = default;
    CString(LPCSTR text) : str_(text ? text : "") {}
    CString(LPCSTR text, int length) : str_(text, length > 0 ? size_t(length) : 0) {}
    CString(char ch, int repeat = 1) : str_(repeat > 0 ? size_t(repeat) : 0, ch) {}
    // Wide text in the ANSI code page; characters it lacks become '?'.
    CString(LPCWSTR wide);
    explicit CString(std::string_view text) : str_(text) {}
    explicit CString(std::string&& text) : str_(std::move(text)) {}
    CString(const CString& other) = default;
    CString(CString&& other) noexcept = default;
    ~CString() { Wipe(); }
    CString& operator=(const CString& other) {
        if (this != &other)
            Replace(std::string(other.str_));
        return *this;
    }
    CString& operator=(CString&& other) noexcept {
        if (this != &other)
            Replace(std::exchange(other.str_, {}));
        return *this;
    }

    int GetLength() const { return int(str_.size()); }
    BOOL IsEmpty() const { return str_.empty(); }
    void Empty() { Wipe(); }

    char GetAt(int index) const { return str_.at(size_t(index)); }
    char operator[](int index) const { return GetAt(index); }
    operator LPCSTR() const { return str_.c_str(); }
    const std::string& str() const { return str_; }

    CString& operator=(LPCSTR text) {
        Replace(std::string(text ? text : ""));
        return *this;
    }
    CString& operator+=(const CString& other) {
        Append(other.str_);
        return *this;
    }
    CString& operator+=(LPCSTR text) {
        if (text)
            Append(text);
        return *this;
    }
    CString& operator+=(char ch) {
        Append(std::string_view(&ch, 1));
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

    friend CString operator+(const CString& a, const CString& b) { return Concat(a.str_, b.str_); }
    friend CString operator+(const CString& a, LPCSTR b) { return Concat(a.str_, b ? b : ""); }
    friend CString operator+(LPCSTR a, const CString& b) { return Concat(a ? a : "", b.str_); }
    friend CString operator+(const CString& a, char b) { return Concat(a.str_, std::string_view(&b, 1)); }
    friend CString operator+(char a, const CString& b) { return Concat(std::string_view(&a, 1), b.str_); }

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
    // The buffer's bytes wiped, then the string empty.
    void Wipe();
    // `next` in place of the text, whose buffer is wiped first.
    void Replace(std::string&& next);
    // Room for `length` bytes; a buffer that must grow is replaced, the old one wiped.
    void Reserve(size_t length);
    void Append(std::string_view piece);
    static CString Concat(std::string_view a, std::string_view b);

    std::string str_;
};

namespace corvane {

// The text as UTF-16, through the ANSI code page.
std::u16string toWide(const CString& text);

} // namespace corvane
