// Bytes in the code pages that documents name (an RTF font's character set, a document's ANSI code page)
// read as UTF-16, the way a reader of the document reads them.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// `bytes` in the Windows code page `codePage` (1251, 1253, 932, 936, 10000 for Mac Roman, ...), double-byte
// pairs included. A byte the code page does not define, or a lead byte without a trail that makes a
// character, is the character of the byte's own value, as Windows reads Windows-1252's five undefined bytes:
// every byte string reads, and an undefined byte never reads as a character the code page has. Windows-1252
// and a code page this system cannot read both read exactly as `ansiToWide`.
std::u16string codePageToWide(std::string_view bytes, unsigned codePage);

} // namespace corvane
