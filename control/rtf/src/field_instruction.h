// What a field's instruction tells a reader: where a link leads, whether the reader shows the field's stored
// result or computes one when it shows it, and the character a SYMBOL field shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::rtf {

// For a HYPERLINK instruction (any case), its target followed by "#" and the place its \l switch names;
// nothing for any other field. `HYPERLINK "https://a.example/" \l "terms"` gives "https://a.example/#terms".
std::u16string HyperlinkTarget(std::u16string_view instruction);

enum class FieldShown {
    Link,     // its stored result, then its target
    Stored,   // its stored result
    Computed, // a result the reader computes when it shows the field (the date, a page number)
    Symbol,   // the character its instruction names
};

// How a reader shows the field of `instruction`; a locked field keeps its stored result.
FieldShown FieldShownBy(std::u16string_view instruction, bool locked);

// The character of a SYMBOL instruction: "SYMBOL 97 \f "Symbol" \s 12" names 97 in the font "Symbol" at 12
// points; \u makes the number a Unicode character, \j a Shift-JIS one, and any other number above 255 is
// one too.
struct SymbolCharacter {
    enum class Kind { Byte, Unicode, ShiftJis };
    Kind kind = Kind::Byte;
    char32_t code = 0;
    std::optional<std::u16string> font;
    std::optional<int> points;
};
// Nothing when the instruction names no character.
std::optional<SymbolCharacter> SymbolOf(std::u16string_view instruction);

// The instruction without its leading and trailing blanks.
std::u16string_view TrimmedInstruction(std::u16string_view instruction);

} // namespace corvane::rtf
