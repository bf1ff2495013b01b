// The text a container document is signed by: the plain text of its Rich Text Format data, plus the pieces
// the signer's sign policy asks for, with the control's own inkmark objects cut out and counted.
#pragma once

#include "corvane/base/types.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// The control's ProgID; the RTF of its own objects names it as their class.
inline constexpr std::string_view kControlProgId = "Ambrel.1";

// The control's class identifier as its 16 bytes in memory order (all zero when it is unknown).
using ControlClassId = std::array<BYTE, 16>;

// The whole reading: `text` becomes the document's text as a reader reads it (ConvertRtfToPlainText) without
// leading and trailing blanks, followed by the footnote, header, document and footer parts that
// `signPolicy` selects (the parts are appended even when the text cannot be made). The text holds the
// headers, footers, notes and text boxes a reader sees whatever the policy: a policy's parts only add to it.
// `objectCount` becomes the number of the control's own objects found, when the policy makes the body scan
// run, else 0. Returns whether the text was made.
bool ParseRtfDocumentParts(std::u16string& text, std::span<const BYTE> rtf, int& objectCount,
                           const ControlClassId& controlClassId, std::optional<std::string_view> signPolicy);

// The body as normalised RTF: the control's own object groups cut out (their number in `objectCount`), then
// line breaks, unescaped braces and the view keywords dropped. Reads `rtf` up to its first NUL. Fails only
// when memory runs out.
bool ScanRtfBody(std::span<const BYTE> rtf, const ControlClassId& controlClassId, std::string& body,
                 int& objectCount);

// The text a reader reads, in UTF-16: the body with the headers, footers, notes and text boxes where they
// stand; each byte in its font's code page, a character the RTF holds only as \uN as itself (its fallback
// passed over); fields as the reader shows them and list numbers as the list table counts them; marked where
// the reading differs from plain text (a mark is SO, a name, SI; the document's own SO, SI and DLE follow a
// DLE). NULs are left out.
// Nothing when the RTF is malformed (a group left open or closed twice, a bad hexadecimal escape, input
// ending inside a control word, groups nested deeper than a reader should follow).
std::optional<std::u16string> ConvertRtfToPlainText(std::span<const BYTE> rtf);

// Every group of `source` that starts with `keyword` (such as "{\header"), appended whole (raw) or turned
// into text by the group cleaner (cleaned). `part` is left empty when no group is found. Fails when a found
// group does not close.
bool ExtractGroupsRaw(std::string_view source, std::string_view keyword, std::optional<std::string>& part);
bool ExtractGroupsCleaned(std::string_view source, std::string_view keyword,
                          std::optional<std::string>& part);

} // namespace corvane
