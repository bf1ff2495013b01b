#include "group_cleaner.h"

namespace corvane::rtf {

// A character walk with a "skip" state (set while inside control words) and a line-break mark; each rule
// below looks at the current position, in this order, and may step over one character.
std::string cleanGroup(std::string_view group) {
    const auto at = [group](size_t i) { return i < group.size() ? group[i] : '\0'; };
    const auto startsWith = [group](size_t i, std::string_view text) {
        return i < group.size() && group.substr(i).starts_with(text);
    };
    std::string text;
    bool skip = true;
    bool lineBreak = false;
    size_t i = 0;
    while (i < group.size()) {
        if (at(i) == '{' && at(i + 1) != '\\') {
            ++i;
            skip = false;
        }
        if ((at(i) == '{' && at(i + 1) == '\\') || (at(i) == '}' && at(i + 1) == '{'))
            skip = true;
        if (skip && at(i) == ' ' && at(i + 1) != '\\' && at(i + 1) != '{') {
            ++i;
            skip = false;
        }
        // A blank before an escaped backslash or brace ends the control word before it. (A blank before
        // anything else leaves the state as it is: there is nothing to step over.)
        if (skip && at(i) == ' ' &&
            (startsWith(i + 1, "\\\\") || startsWith(i + 1, "\\}") || startsWith(i + 1, "\\{"))) {
            ++i;
            skip = false;
        }
        if (at(i) == '}' && (at(i + 1) == '{' || at(i + 1) == '}'))
            skip = true;
        if ((at(i) == '\\' && at(i + 1) == '\\') ||
            ((at(i) == '{' || at(i) == '}') && i > 0 && at(i - 1) == '\\'))
            skip = false;
        if (at(i) == '\r' || at(i) == '\n') {
            lineBreak = true;
            if (at(i + 1) == '\\')
                skip = true;
        }
        if (i + 7 <= group.size() && (startsWith(i, "\\par }") || startsWith(i, "\\par  }")))
            skip = true;
        if (at(i) == '*' && at(i + 1) == '*' && at(i + 2) == '\\')
            skip = true;
        if (!skip && !lineBreak && i < group.size())
            text += group[i];
        ++i;
        lineBreak = false;
    }
    return text;
}

} // namespace corvane::rtf
