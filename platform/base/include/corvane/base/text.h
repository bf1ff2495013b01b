// Every text conversion of the suite: the ANSI code page (Windows-1252 exactly as Windows maps it),
// UTF-16 wide text and the UTF-8 spoken to Qt and the file system.
#pragma once

#include "corvane/base/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// ANSI (Windows-1252) bytes to UTF-16, one unit per byte. Every byte maps, as on Windows: 0x81, 0x8D, 0x8F,
// 0x90 and 0x9D map to the C1 controls of the same value, so any byte string survives a round trip.
std::u16string ansiToWide(std::string_view ansi);

// UTF-16 to ANSI, one byte per UTF-16 unit. A unit the code page lacks becomes Windows' default character
// '?' (a surrogate pair therefore gives "??"); `lossy` (when given) tells whether any unit was replaced.
// Windows' "best fit" substitutes (U+0100 as 'A', fullwidth forms as their ASCII twins, ...) are left out on
// purpose: they turn harmless characters into quotes, slashes and backslashes inside names and command
// lines. A caller that must not lose text checks `lossy`.
std::string wideToAnsi(std::u16string_view wide, bool* lossy = nullptr);

// Appends the character `c` (a Unicode scalar value) to `out`, as a surrogate pair beyond the BMP.
void appendUtf16(std::u16string& out, char32_t c);

// Malformed input (lone surrogates, invalid or overlong UTF-8) becomes U+FFFD, one per bad sequence.
std::string wideToUtf8(std::u16string_view wide);
std::u16string utf8ToWide(std::string_view utf8);

// ANSI <-> UTF-8 through the code page. utf8ToAnsi gives nothing when the text is not valid UTF-8 or a
// character cannot be written in the code page exactly (names that cross into the ANSI world must
// round-trip).
std::string ansiToUtf8(std::string_view ansi);
std::optional<std::string> utf8ToAnsi(std::string_view utf8);

// Names the system hands over (file names, arguments) carried through ANSI text without loss. A character
// the code page has travels as its byte, so such names keep the bytes they always had; a character it lacks
// travels as the byte 0x81 followed by the character's UTF-8 bytes, and a byte of a name that is not UTF-8
// at all as 0x8D followed by that byte. 0x81 and 0x8D stand for no printable character, so text typed by a
// user never holds them; the C1 controls U+0081 and U+008D are themselves written in the 0x81 form. The
// UTF-8 bytes of an escape never include an ASCII byte, so '\', '/' and '.' are found in such text as in any
// other ANSI text; the general conversions above carry the escapes through wide text unchanged.
std::string systemNameToAnsi(std::string_view systemName);
// The system's bytes again. Text that was never a system name converts through the code page; a lone 0x81
// or 0x8D (not followed by what it announces) is the C1 control of that value.
std::string ansiToSystemName(std::string_view ansi);

// ANSI text in upper case, letter by letter through the code page (a-z, the accented letters, \x9A \x9C
// \x9E \xFF): the form in which Windows compares names without regard to case.
std::string upperAnsi(std::string_view ansi);
// The same letters in lower case.
std::string lowerAnsi(std::string_view ansi);

} // namespace corvane
