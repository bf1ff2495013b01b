/*
 * Builds a link's address from a field instruction in one pass: the first argument must be the
 * HYPERLINK keyword, then switches are separated from the plain argument that is the target. The
 * argument reader keeps only a position in the caller's text and hands out views, which are copied
 * into strings before the result is joined.
 */
#include "hyperlink_target.h"

#include <algorithm>
#include <optional>

namespace corvane::rtf {

namespace {

constexpr std::u16string_view kHyperlink = u"HYPERLINK";
// The switches that take an argument: the place in the target (\l), a tip (\o) and a frame (\t).
constexpr std::u16string_view kSwitchesWithArgument = u"lot";

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

char16_t upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// The instruction's arguments one by one: a quoted argument without its quotes, else up to the next blank.
class Arguments {
public:
    explicit Arguments(std::u16string_view text) : text_(text) {}
    // Each call resumes where the last one stopped. A quote opens a quoted argument only at the
    // argument's start, and an unclosed one runs to the end of the text.
    std::optional<std::u16string_view> next() {
        while (pos_ < text_.size() && isBlank(text_[pos_]))
            ++pos_;
        if (pos_ >= text_.size())
            return std::nullopt;
        if (text_[pos_] == u'"') {
            const size_t start = ++pos_;
            const size_t end = std::min(text_.find(u'"', start), text_.size());
            pos_ = std::min(end + 1, text_.size());
            return text_.substr(start, end - start);
        }
        const size_t start = pos_;
        while (pos_ < text_.size() && !isBlank(text_[pos_]))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

private:
    std::u16string_view text_;
    size_t pos_ = 0;
};

} // namespace

std::u16string HyperlinkTarget(std::u16string_view instruction) {
    Arguments arguments(instruction);
    const std::optional<std::u16string_view> name = arguments.next();
    if (!name || !std::ranges::equal(*name, kHyperlink, [](char16_t a, char16_t b) { return upper(a) == b; }))
        return {};
    std::u16string target;
    std::u16string place;
    bool haveTarget = false;
    while (const std::optional<std::u16string_view> argument = arguments.next()) {
        if (argument->size() == 2 && (*argument)[0] == u'\\') {
            const char16_t which = (*argument)[1];
            if (kSwitchesWithArgument.find(which) == std::u16string_view::npos)
                continue;
            // Takes the switch's value out of the stream whichever switch it is, so that in `\o
            // "tip" "page"` the target is "page" and not "tip".
            const std::optional<std::u16string_view> value = arguments.next();
            if (which == u'l' && value)
                place = *value;
        } else if (!haveTarget) {
            // Only the first plain argument is kept; an empty quoted one also counts as the
            // target.
            target = *argument;
            haveTarget = true;
        }
    }
    return place.empty() ? target : target + u"#" + place;
}

} // namespace corvane::rtf
