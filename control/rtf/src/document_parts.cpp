#include "corvane/base/text.h"
#include "corvane/rtf/rtf_scanner.h"
#include "rtf_body.h"

#include <algorithm>
#include <array>

namespace corvane {

namespace {

// The pieces a sign policy can add, in the order they follow the plain text.
enum Piece { Footnote, Header, Document, Footer, PieceCount };

struct PolicyTag {
    Piece piece;
    std::string_view tag;
    std::string_view groupKeyword;
};

constexpr std::array<PolicyTag, PieceCount> kPolicyTags = {{
    {Footnote, "Foot:", "{\\footnote"},
    {Header, "Header:", "{\\header"},
    {Document, "Doc:", ""},
    {Footer, "Footer:", "{\\footer"},
}};

constexpr char kCleaned = '1';
constexpr char kRaw = '2';

// The mode character after each tag: '0' without a policy, '\0' for a tag the policy lacks or ends with.
std::array<char, PieceCount> policyModes(std::optional<std::string_view> policy) {
    std::array<char, PieceCount> modes;
    modes.fill('0');
    if (!policy)
        return modes;
    for (const PolicyTag& tag : kPolicyTags) {
        const size_t found = policy->find(tag.tag);
        const size_t mode = found + tag.tag.size();
        modes[tag.piece] = found == std::string_view::npos || mode >= policy->size() ? '\0' : (*policy)[mode];
    }
    return modes;
}

constexpr std::u16string_view kBlanks = u" \n\r\t";

std::u16string_view trimBlanks(std::u16string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::u16string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

} // namespace

bool ParseRtfDocumentParts(std::u16string& text, std::span<const BYTE> rtf, int& objectCount,
                           const ControlClassId& controlClassId, std::optional<std::string_view> signPolicy) {
    objectCount = 0;
    const std::array<char, PieceCount> modes = policyModes(signPolicy);
    std::array<std::optional<std::string>, PieceCount> pieces;

    if (signPolicy && std::ranges::any_of(modes, [](char mode) { return mode != '\0'; })) {
        std::optional<rtf::BodyScan> scan = rtf::scanBody(rtf, controlClassId);
        if (!scan)
            return false;
        objectCount = scan->objects.objectCount;
        if (modes[Document] == kCleaned) {
            pieces[Document] = std::move(scan->body);
        } else {
            // The groups are looked for in the RTF with the control's objects cut out but braces kept: the
            // normalised body has lost the braces the group keywords begin with.
            const std::string_view source = scan->objects.rtf;
            for (const PolicyTag& tag : kPolicyTags) {
                const char mode = modes[tag.piece];
                if (tag.piece == Document || (mode != kCleaned && mode != kRaw))
                    continue;
                const bool extracted = mode == kCleaned
                                           ? ExtractGroupsCleaned(source, tag.groupKeyword, pieces[tag.piece])
                                           : ExtractGroupsRaw(source, tag.groupKeyword, pieces[tag.piece]);
                if (!extracted)
                    return false;
            }
        }
    }

    bool made = false;
    if (const std::optional<std::u16string> plain = ConvertRtfToPlainText(rtf)) {
        text = trimBlanks(*plain);
        made = true;
    }
    size_t length = text.size();
    for (const std::optional<std::string>& piece : pieces)
        length += piece ? piece->size() : 0;
    text.reserve(length);
    for (const std::optional<std::string>& piece : pieces) {
        if (piece)
            text += ansiToWide(*piece);
    }
    return made;
}

} // namespace corvane
