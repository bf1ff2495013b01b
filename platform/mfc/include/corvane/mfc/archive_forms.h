// The archive's byte forms, written once for every writer and reader of archive records: counts, text
// length prefixes and class tags. Encoders give a form's bytes; decoders pull bytes through
// `take(void* into, UINT count) -> bool`, which answers false (or throws) when the bytes are not there,
// and give nothing then.
//
//   count        WORD n (n < 0xFFFF), else WORD 0xFFFF + DWORD n
//   text length  BYTE n (n < 255); BYTE 0xFF + WORD n (n < 0xFFFE); BYTE 0xFF + WORD 0xFFFF + DWORD n.
//                BYTE 0xFF + WORD 0xFFFE marks UTF-16LE text whose length follows in a second prefix,
//                in which 0xFFFE is a length like any other.
//   class tag    WORD 0xFFFF for a new class (WORD schema, WORD name length and the name follow);
//                WORD 0x8000 | number below 0x7FFF, else WORD 0x7FFF + DWORD 0x80000000 | number
#pragma once

#include "corvane/base/little_endian.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane::mfc {

inline constexpr WORD kLongCount = 0xFFFF;
inline constexpr BYTE kLongerText = 0xFF;
inline constexpr WORD kWideText = 0xFFFE;
inline constexpr WORD kLongestText = 0xFFFF;
inline constexpr WORD kNullTag = 0;
inline constexpr WORD kNewClassTag = 0xFFFF;
inline constexpr WORD kClassTag = 0x8000;
inline constexpr WORD kBigTag = 0x7FFF;
inline constexpr DWORD kBigClassTag = 0x80000000;

// The bytes of one form.
struct Form {
    BYTE bytes[7];
    UINT size;
};

Form CountForm(DWORD count);
Form TextLengthForm(DWORD length);
// The tag of a class already written, by the number it took.
Form ClassReferenceForm(DWORD number);
// Bytes of a text of `length` bytes with its prefix: length + 1, + 3 or + 7.
ULONGLONG PackedTextSize(DWORD length);
// The text of a wide-form record text (UTF-16LE bytes) in the ANSI code page, as readers hand it out.
std::string WideTextToAnsi(std::string_view bytes);

// One length prefix; `wide` when it is the wide mark (only where `markAllowed`), and then `length` is 0.
struct TextLength {
    DWORD length;
    bool wide;
};

// A class tag: a new class, or one already read whose number (without the class bit) it names. A tag
// without the class bit (the absent object, a reference to an object) is `isClass` false.
struct ClassTag {
    bool isNew;
    bool isClass;
    DWORD number;
};

namespace detail {
template <class Take, class T> bool TakeLE(Take& take, T& value) {
    BYTE bytes[sizeof(T)];
    if (!take(bytes, UINT(sizeof(T))))
        return false;
    value = loadLittleEndian<T>(bytes);
    return true;
}
} // namespace detail

template <class Take> std::optional<DWORD> ReadCountForm(Take&& take) {
    WORD count = 0;
    if (!detail::TakeLE(take, count))
        return std::nullopt;
    if (count != kLongCount)
        return count;
    DWORD longCount = 0;
    if (!detail::TakeLE(take, longCount))
        return std::nullopt;
    return longCount;
}

template <class Take> std::optional<TextLength> ReadTextLengthForm(Take&& take, bool markAllowed) {
    BYTE shortLength = 0;
    if (!detail::TakeLE(take, shortLength))
        return std::nullopt;
    if (shortLength < kLongerText)
        return TextLength{shortLength, false};
    WORD length = 0;
    if (!detail::TakeLE(take, length))
        return std::nullopt;
    if (length == kWideText && markAllowed)
        return TextLength{0, true};
    if (length != kLongestText)
        return TextLength{length, false};
    DWORD longLength = 0;
    if (!detail::TakeLE(take, longLength))
        return std::nullopt;
    return TextLength{longLength, false};
}

// The length of a text in bytes as it stands in the record (2 bytes a character for wide text), with
// whether it is wide.
template <class Take> std::optional<TextLength> ReadTextBytesForm(Take&& take) {
    const std::optional<TextLength> first = ReadTextLengthForm(take, true);
    if (!first || !first->wide)
        return first;
    const std::optional<TextLength> characters = ReadTextLengthForm(take, false);
    if (!characters || characters->length > DWORD(-1) / 2)
        return std::nullopt;
    return TextLength{characters->length * 2, true};
}

template <class Take> std::optional<ClassTag> ReadClassTagForm(Take&& take) {
    WORD tag = 0;
    if (!detail::TakeLE(take, tag))
        return std::nullopt;
    if (tag == kNewClassTag)
        return ClassTag{true, true, 0};
    DWORD number = 0;
    if (tag == kBigTag) {
        if (!detail::TakeLE(take, number))
            return std::nullopt;
    } else {
        number = DWORD(tag & kClassTag) << 16 | (tag & ~kClassTag);
    }
    return ClassTag{false, (number & kBigClassTag) != 0, number & ~kBigClassTag};
}

} // namespace corvane::mfc
