#include "own_objects.h"

#include "corvane/base/hex.h"

namespace corvane::rtf {

namespace {

bool isLineBreak(char c) {
    return c == '\r' || c == '\n';
}

enum class PairResult { Match, Mismatch, EndOfText };

// Reads one digit pair at `pos` (line breaks skipped before each digit) and compares it with `byte`.
PairResult matchPair(std::string_view text, size_t& pos, BYTE byte) {
    int value = 0;
    for (int digit = 0; digit < 2; ++digit) {
        while (pos < text.size() && isLineBreak(text[pos]))
            ++pos;
        if (pos >= text.size())
            return PairResult::EndOfText;
        const int nibble = hexDigitValue(text[pos++]);
        if (nibble < 0)
            return PairResult::Mismatch;
        value = value * 16 + nibble;
    }
    return value == byte ? PairResult::Match : PairResult::Mismatch;
}

} // namespace

std::optional<size_t> findHexBytes(std::string_view text, std::span<const BYTE> bytes) {
    if (bytes.empty())
        return std::nullopt;
    // A match may begin with line breaks, but an attempt from a line break reads the same digits as one
    // from the first digit after it, and no brace lies between them; starting only at non-breaks finds the
    // same groups without rereading long runs of line breaks.
    for (size_t start = 0; start < text.size(); ++start) {
        if (isLineBreak(text[start]))
            continue;
        size_t pos = start;
        PairResult result = PairResult::Match;
        for (size_t i = 0; i < bytes.size() && result == PairResult::Match; ++i)
            result = matchPair(text, pos, bytes[i]);
        if (result == PairResult::Match)
            return start;
        if (result == PairResult::EndOfText)
            return std::nullopt;
    }
    return std::nullopt;
}

size_t enclosingGroupStart(std::string_view text, size_t match) {
    int braces = 0;
    for (size_t pos = match; pos > 0; --pos) {
        if (text[pos - 1] == '{' && ++braces == 3)
            return pos - 1;
    }
    return 0;
}

// One past the '}' that closes the group opened at `start`.
size_t groupEnd(std::string_view text, size_t start) {
    long depth = 0;
    for (size_t pos = start; pos < text.size(); ++pos) {
        if (text[pos] == '{')
            ++depth;
        else if (text[pos] == '}' && --depth <= 0)
            return pos + 1;
    }
    return text.size();
}

} // namespace corvane::rtf
