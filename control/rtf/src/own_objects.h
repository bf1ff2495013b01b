// Finding the control's own objects in a document's RTF and cutting their groups out.
#pragma once

#include "corvane/base/types.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane::rtf {

// Where `bytes` first stand in `text` written as hexadecimal digit pairs (either case), with CR and LF
// allowed before any digit, as RTF writes object data. The position is that of the first digit.
std::optional<size_t> findHexBytes(std::string_view text, std::span<const BYTE> bytes);

struct CutCount {
    int removals = 0; // groups cut
    int objects = 0;  // cuts that held the match that led to them
};

// The group an object match lies in: from the third '{' before the match (the text start when fewer precede
// it) to one past the '}' that closes that group (the text end when none does). Braces are counted without
// regard to backslashes.
size_t enclosingGroupStart(std::string_view text, size_t match);
size_t groupEnd(std::string_view text, size_t start);

// Cuts the group around the match for as long as `find` finds something in `text`, searching again from the
// start after each cut.
template <typename Finder> CutCount cutGroupsAround(std::string& text, Finder find) {
    CutCount count;
    while (const std::optional<size_t> match = find(std::string_view(text))) {
        const size_t start = enclosingGroupStart(text, *match);
        const size_t end = groupEnd(text, start);
        text.erase(start, end - start);
        ++count.removals;
        if (*match < end)
            ++count.objects;
    }
    return count;
}

} // namespace corvane::rtf
