// Where a hyperlink field leads, read from its instruction.
#pragma once

#include <string>
#include <string_view>

namespace corvane::rtf {

// For a HYPERLINK instruction (any case), its target followed by "#" and the place its \l switch names;
// nothing for any other field. `HYPERLINK "https://a.example/" \l "terms"` gives "https://a.example/#terms".
std::u16string HyperlinkTarget(std::u16string_view instruction);

} // namespace corvane::rtf
