#include "object_elements.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Range = std::pair<size_t, size_t>; // [first, second) of the page

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Whether the tag `name` ("object", "/object", "param") starts at `pos`, which holds a '<'.
bool tagAt(std::string_view page, size_t pos, std::string_view name) {
    const size_t end = pos + 1 + name.size();
    if (end > page.size() || !equalNoCase(page.substr(pos + 1, name.size()), name))
        return false;
    return end == page.size() || isSpace(page[end]) || page[end] == '>' || page[end] == '/';
}

struct Attribute {
    std::string_view name;
    Range value; // empty when the attribute has no value
};

// The tag starting at `pos` (a '<'): its attributes and the position after its '>'; nothing when the page
// ends inside it.
struct Tag {
    std::vector<Attribute> attributes;
    size_t end = 0;
};
std::optional<Tag> readTag(std::string_view page, size_t pos) {
    Tag tag;
    ++pos;
    while (pos < page.size() && !isSpace(page[pos]) && page[pos] != '>')
        ++pos; // the tag's name
    while (pos < page.size()) {
        while (pos < page.size() && (isSpace(page[pos]) || page[pos] == '/'))
            ++pos;
        if (pos >= page.size())
            break;
        if (page[pos] == '>') {
            tag.end = pos + 1;
            return tag;
        }
        const size_t nameStart = pos;
        while (pos < page.size() && !isSpace(page[pos]) && page[pos] != '=' && page[pos] != '>' &&
               page[pos] != '/')
            ++pos;
        Attribute attribute{page.substr(nameStart, pos - nameStart), {pos, pos}};
        size_t look = pos;
        while (look < page.size() && isSpace(page[look]))
            ++look;
        if (look < page.size() && page[look] == '=') {
            pos = look + 1;
            while (pos < page.size() && isSpace(page[pos]))
                ++pos;
            if (pos < page.size() && (page[pos] == '"' || page[pos] == '\'')) {
                const size_t close = page.find(page[pos], pos + 1);
                if (close == std::string_view::npos)
                    return std::nullopt;
                attribute.value = {pos + 1, close};
                pos = close + 1;
            } else {
                const size_t start = pos;
                while (pos < page.size() && !isSpace(page[pos]) && page[pos] != '>')
                    ++pos;
                attribute.value = {start, pos};
            }
        }
        tag.attributes.push_back(attribute);
    }
    return std::nullopt;
}

std::string_view valueOf(std::string_view page, const Range& range) {
    return page.substr(range.first, range.second - range.first);
}

// Whether a classid value names `classId` (the GUID without braces).
bool namesClass(std::string_view value, std::string_view classId) {
    std::string bare;
    for (const char c : value)
        if (c != '{' && c != '}' && !isSpace(c))
            bare += c;
    constexpr std::string_view kScheme = "clsid:";
    return bare.size() == kScheme.size() + classId.size() &&
           equalNoCase(bare.substr(0, kScheme.size()), kScheme) &&
           equalNoCase(std::string_view(bare).substr(kScheme.size()), classId);
}

// The value ranges of the <param> elements directly inside the object element whose start tag ends at
// `from`, and the position after its end tag; nothing when it is never closed.
std::optional<std::pair<std::vector<Range>, size_t>> paramValues(std::string_view page, size_t from) {
    std::vector<Range> values;
    int depth = 1;
    for (size_t pos = page.find('<', from); pos != std::string_view::npos; pos = page.find('<', pos + 1)) {
        if (tagAt(page, pos, "/object")) {
            if (--depth == 0) {
                const size_t close = page.find('>', pos);
                return close == std::string_view::npos
                           ? std::nullopt
                           : std::optional(std::pair(std::move(values), close + 1));
            }
        } else if (tagAt(page, pos, "object")) {
            ++depth;
        } else if (depth == 1 && tagAt(page, pos, "param")) {
            const std::optional<Tag> param = readTag(page, pos);
            if (!param)
                return std::nullopt;
            for (const Attribute& attribute : param->attributes)
                if (equalNoCase(attribute.name, "value"))
                    values.push_back(attribute.value);
            pos = param->end - 1;
        }
    }
    return std::nullopt;
}

} // namespace

std::string LeaveOutControlState(std::string_view page, const CLSID& controlClass) {
    const std::string braced = corvane::guidToString(controlClass);
    const std::string classId = braced.substr(1, braced.size() - 2);
    std::vector<Range> leftOut;
    for (size_t pos = page.find('<'); pos != std::string_view::npos; pos = page.find('<', pos + 1)) {
        if (!tagAt(page, pos, "object"))
            continue;
        const std::optional<Tag> tag = readTag(page, pos);
        if (!tag)
            break;
        // A browser takes the first classid of a tag: a later one naming the control must not hide another
        // control's parameters.
        const auto classAttribute = std::ranges::find_if(tag->attributes, [](const Attribute& attribute) {
            return equalNoCase(attribute.name, "classid");
        });
        if (classAttribute == tag->attributes.end() ||
            !namesClass(valueOf(page, classAttribute->value), classId))
            continue;
        auto element = paramValues(page, tag->end);
        if (!element)
            continue;
        leftOut.insert(leftOut.end(), element->first.begin(), element->first.end());
        pos = element->second - 1;
    }
    std::string text;
    text.reserve(page.size());
    size_t kept = 0;
    for (const Range& range : leftOut) {
        text.append(page.substr(kept, range.first - kept));
        kept = range.second;
    }
    text.append(page.substr(kept));
    return text;
}
