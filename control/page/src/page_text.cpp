/*
 * Decides from length and content whether a page is refused, and builds the signed text
 * separately: SignedPageText runs neither check itself.
 */
#include "corvane/page/page_text.h"

#include "corvane/base/text.h"

namespace corvane {

std::optional<std::string> PageLengthRefusal(unsigned long long length) {
    // Exactly 67,108,864 bytes still pass; one more is refused.
    if (length > kMaxPageLength)
        return "The page is larger than 64 MB.";
    return std::nullopt;
}

std::optional<std::string> PageRefusal(std::string_view page) {
    if (auto refusal = PageLengthRefusal(page.size()))
        return refusal;
    if (page.find('\0') != std::string_view::npos)
        return "The page holds a NUL character.";
    return std::nullopt;
}

std::u16string SignedPageText(std::string_view page, const CLSID& controlClass) {
    // The state is cut out before widening because the parser's offsets count bytes.
    return ansiToWide(LeaveOutControlState(page, controlClass));
}

} // namespace corvane
