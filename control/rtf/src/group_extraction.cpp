#include "corvane/rtf/rtf_scanner.h"
#include "group_cleaner.h"

#include <functional>

namespace corvane {

namespace {

constexpr std::string_view kFootnoteKeyword = "{\\footnote";

// The first place at or after `from` where `keyword` stands with at least one character after it.
std::optional<size_t> findGroupKeyword(std::string_view source, std::string_view keyword, size_t from) {
    const std::string_view rest = source.substr(from);
    if (keyword.empty() || keyword.size() >= rest.size())
        return std::nullopt;
    const size_t found = rest.substr(0, rest.size() - 1).find(keyword);
    if (found == std::string_view::npos)
        return std::nullopt;
    return from + found;
}

bool isEscaped(std::string_view text, size_t pos) {
    return pos > 0 && text[pos - 1] == '\\';
}

// The group that opens at `start`, up to the brace that brings the depth back to 0; escaped braces do not
// count. Nothing when it does not close.
std::optional<std::string_view> wholeGroup(std::string_view source, size_t start) {
    long depth = 0;
    for (size_t pos = start; pos < source.size(); ++pos) {
        if (isEscaped(source, pos))
            continue;
        if (source[pos] == '{')
            ++depth;
        else if (source[pos] == '}' && --depth == 0)
            return source.substr(start, pos - start + 1);
    }
    return std::nullopt;
}

// `add` appends what a find contributes, given the found group and the source from the find on.
using AddFound =
    std::function<void(std::string& collected, std::string_view group, std::string_view fromFind)>;

bool extractGroups(std::string_view source, std::string_view keyword, std::optional<std::string>& part,
                   const AddFound& add) {
    part.reset();
    std::string collected;
    bool found = false;
    size_t from = 0;
    while (const std::optional<size_t> at = findGroupKeyword(source, keyword, from)) {
        const std::optional<std::string_view> group = wholeGroup(source, *at);
        if (!group)
            return false;
        add(collected, *group, source.substr(*at));
        found = true;
        from = *at + 1;
    }
    if (found)
        part = std::move(collected);
    return true;
}

} // namespace

bool ExtractGroupsRaw(std::string_view source, std::string_view keyword, std::optional<std::string>& part) {
    return extractGroups(
        source, keyword, part,
        [](std::string& collected, std::string_view group, std::string_view) { collected += group; });
}

// A footnote is cleaned together with everything after it up to the end of the source; headers and footers
// are cleaned group by group. Signatures made with a footnote policy cover that text, so it stays as it is.
bool ExtractGroupsCleaned(std::string_view source, std::string_view keyword,
                          std::optional<std::string>& part) {
    const bool toSourceEnd = keyword == kFootnoteKeyword;
    return extractGroups(
        source, keyword, part,
        [toSourceEnd](std::string& collected, std::string_view group, std::string_view fromFind) {
            collected += rtf::cleanGroup(toSourceEnd ? fromFind : group);
        });
}

} // namespace corvane
