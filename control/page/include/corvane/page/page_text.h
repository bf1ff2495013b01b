// The text the control signs for the HTML page it sits in: the page's bytes, with only the control's own
// stored state (the values of its <param> elements) left out. The control's element is found as a browser
// finds it: the page is parsed by an HTML5 parser, so markup inside comments, scripts, text areas and other
// raw text is no element, and only the <param> elements the browser makes children of the control's object
// element hold its state.
#pragma once

#include "corvane/base/guid.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Pages larger than this are refused rather than read into memory.
inline constexpr unsigned long long kMaxPageLength = 64ull * 1024 * 1024;

// Why a page of `length` bytes is refused before it is read; nothing when it may be read.
std::optional<std::string> PageLengthRefusal(unsigned long long length);
// Why a page's bytes are refused (too long, or holding a NUL, which no signed text may hold); nothing when
// they are signed.
std::optional<std::string> PageRefusal(std::string_view page);

// `page` without the values of the <param> elements that an HTML5 parser makes children of an object element
// whose first classid names `controlClass` ("clsid:XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", any case, braces
// and blanks allowed). Everything else stays, the quotes around a value included. Nothing is left out where a
// browser might read the bytes otherwise: at or after the first <noscript> element (whose content a browser
// running scripts reads as raw text), or anywhere in a page a browser may decode with '<' not itself (a
// UTF-16 byte-order mark, or an ESC byte, which switches ISO-2022-JP out of ASCII).
std::string LeaveOutControlState(std::string_view page, const CLSID& controlClass);

// The text signed for a page's bytes: the control's state left out, then each byte as its code page
// character.
std::u16string SignedPageText(std::string_view page, const CLSID& controlClass);

} // namespace corvane
