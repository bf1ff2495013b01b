// The control's stored state in its page: the values of the <param> children of its object elements, as the
// HTML5 parser builds the page.
#include "corvane/page/page_text.h"
#include "html_document.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using Range = std::pair<size_t, size_t>; // [first, second) of the page

bool equalNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// A page a browser may decode so that '<' and the quotes are other bytes than here: UTF-16 by its byte-order
// mark, or ISO-2022-JP, which leaves ASCII only through an ESC sequence.
bool mayReadOtherwise(std::string_view page) {
    return page.starts_with("\xFF\xFE") || page.starts_with("\xFE\xFF") ||
           page.find('\x1B') != std::string_view::npos;
}

bool isHtml(const GumboNode& node, GumboTag tag) {
    return node.type == GUMBO_NODE_ELEMENT && node.v.element.tag == tag &&
           node.v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

// Whether a classid value names `classId` (the GUID without braces).
bool namesClass(std::string_view value, std::string_view classId) {
    std::string bare;
    for (const char c : value)
        if (c != '{' && c != '}' && !std::isspace(static_cast<unsigned char>(c)))
            bare += c;
    constexpr std::string_view kScheme = "clsid:";
    return bare.size() == kScheme.size() + classId.size() &&
           equalNoCase(bare.substr(0, kScheme.size()), kScheme) &&
           equalNoCase(std::string_view(bare).substr(kScheme.size()), classId);
}

// Where `piece` lies in `page`; nothing when it points elsewhere (an attribute the parser made up).
std::optional<Range> placeOf(std::string_view page, const GumboStringPiece& piece) {
    const auto start = reinterpret_cast<std::uintptr_t>(piece.data);
    const auto first = reinterpret_cast<std::uintptr_t>(page.data());
    if (!piece.data || start < first || start - first > page.size() ||
        piece.length > page.size() - (start - first))
        return std::nullopt;
    return Range{start - first, start - first + piece.length};
}

// The bytes of a <param> element's value, without their quotes; nothing when it has none. The range is
// checked to lie inside the element's own start tag, whose bytes a browser never shows.
std::optional<Range> paramValue(std::string_view page, const GumboElement& param) {
    const GumboAttribute* value = gumbo_get_attribute(&param.attributes, "value");
    if (!value)
        return std::nullopt;
    const std::optional<Range> tag = placeOf(page, param.original_tag);
    std::optional<Range> bytes = placeOf(page, value->original_value);
    // For a value-less attribute the parser hands out its name as the "value".
    if (!tag || !bytes || bytes->first != value->value_start.offset ||
        bytes->first <= value->name_end.offset || bytes->first < tag->first || bytes->second > tag->second)
        return std::nullopt;
    const char quote = page[bytes->first];
    if ((quote == '"' || quote == '\'') && bytes->second - bytes->first >= 2 &&
        page[bytes->second - 1] == quote)
        bytes = Range{bytes->first + 1, bytes->second - 1};
    return bytes;
}

// The values of the <param> children of each object element of the control, and where the first <noscript>
// element starts.
struct ControlState {
    std::vector<Range> values;
    size_t firstNoscript = std::string_view::npos;
};

ControlState findControlState(std::string_view page, const CLSID& controlClass) {
    const std::string braced = guidToString(controlClass);
    const std::string classId = braced.substr(1, braced.size() - 2);
    ControlState state;
    HtmlDocument(page).ForEachElement([&](const GumboNode& node) {
        const GumboElement& element = node.v.element;
        if (isHtml(node, GUMBO_TAG_NOSCRIPT))
            state.firstNoscript = std::min<size_t>(state.firstNoscript, element.start_pos.offset);
        if (!isHtml(node, GUMBO_TAG_OBJECT))
            return;
        // A tag's later classid attributes are dropped, as a browser drops them.
        const GumboAttribute* classid = gumbo_get_attribute(&element.attributes, "classid");
        if (!classid || !namesClass(classid->value, classId))
            return;
        for (unsigned i = 0; i < element.children.length; ++i) {
            const auto& child = *static_cast<const GumboNode*>(element.children.data[i]);
            if (isHtml(child, GUMBO_TAG_PARAM))
                if (const std::optional<Range> value = paramValue(page, child.v.element))
                    state.values.push_back(*value);
        }
    });
    return state;
}

} // namespace

std::string LeaveOutControlState(std::string_view page, const CLSID& controlClass) {
    if (mayReadOtherwise(page))
        return std::string(page);
    ControlState state = findControlState(page, controlClass);
    std::ranges::sort(state.values);
    std::string text;
    text.reserve(page.size());
    size_t kept = 0;
    for (const Range& value : state.values) {
        if (value.second > state.firstNoscript)
            break;
        if (value.first < kept)
            continue; // never met: each value lies in a start tag of its own
        text.append(page.substr(kept, value.first - kept));
        kept = value.second;
    }
    text.append(page.substr(kept));
    return text;
}

} // namespace corvane
