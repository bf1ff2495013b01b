#include "rtf_reader.h"

#include "corvane/base/hex.h"
#include "corvane/base/text.h"
#include "hyperlink_target.h"

#include <array>
#include <limits>

namespace corvane::rtf {

namespace {

bool isLetter(BYTE c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(BYTE c) {
    return c >= '0' && c <= '9';
}

// Parameters beyond the 32-bit range are held at its ends rather than wrapping.
constexpr long long kParameterLimit = std::numeric_limits<int32_t>::max();

// Each byte of the code page as UTF-16.
const std::array<char16_t, 256>& codePage() {
    static const std::array<char16_t, 256> table = [] {
        std::string bytes(256, '\0');
        for (int i = 0; i < 256; ++i)
            bytes[size_t(i)] = char(i);
        const std::u16string wide = ansiToWide(bytes);
        std::array<char16_t, 256> units{};
        std::copy(wide.begin(), wide.end(), units.begin());
        return units;
    }();
    return table;
}

} // namespace

ReadError RtfReader::read(std::span<const BYTE> input) {
    input_ = input;
    pos_ = 0;
    state_ = {};
    saved_.clear();
    inputState_ = InputState::Normal;
    skipIfUnknown_ = false;
    binaryLeft_ = 0;
    fallbackLeft_ = 0;
    fields_.clear();
    text_.clear();
    text_.reserve(input.size()); // the text is never longer than the RTF

    while (pos_ < input_.size()) {
        const BYTE c = input_[pos_++];
        if (inputState_ == InputState::Binary) {
            parseChar(c);
            continue;
        }
        if (c == '\r' || c == '\n')
            continue;
        ReadError error = ReadError::None;
        if (inputState_ == InputState::Hex)
            error = hexDigit(c);
        else if (c == '{')
            error = pushGroup();
        else if (c == '}')
            error = popGroup();
        else if (c == '\\')
            error = parseControl();
        else
            parseChar(c);
        if (error != ReadError::None)
            return error;
    }
    if (inputState_ != InputState::Normal)
        return ReadError::EndOfFile;
    return saved_.empty() ? ReadError::None : ReadError::UnmatchedBrace;
}

ReadError RtfReader::pushGroup() {
    fallbackLeft_ = 0; // a fallback never runs past a brace
    if (saved_.size() >= kMaxGroupDepth)
        return ReadError::StackOverflow;
    saved_.push_back(state_);
    return ReadError::None;
}

ReadError RtfReader::popGroup() {
    fallbackLeft_ = 0;
    if (saved_.empty())
        return ReadError::StackUnderflow;
    const bool fieldEnds = !fields_.empty() && fields_.back().depth == saved_.size();
    state_ = saved_.back();
    saved_.pop_back();
    if (fieldEnds) {
        // A link's target is part of what its reader sees: it follows the shown text.
        const std::u16string target = HyperlinkTarget(fields_.back().instruction);
        fields_.pop_back();
        if (!target.empty()) {
            for (const char16_t c : u" <" + target + u">")
                writeChar(c);
        }
    }
    return ReadError::None;
}

// A control word (letters, an optional '-' and digits, then one optional delimiting space) or a control
// symbol (one non-letter).
ReadError RtfReader::parseControl() {
    if (pos_ >= input_.size())
        return ReadError::EndOfFile;
    const size_t start = pos_;
    if (!isLetter(input_[pos_])) {
        ++pos_;
        const std::string_view symbol(reinterpret_cast<const char*>(&input_[start]), 1);
        translate(symbol, symbol, 0, false);
        return ReadError::None;
    }
    while (pos_ < input_.size() && isLetter(input_[pos_]))
        ++pos_;
    const std::string_view word(reinterpret_cast<const char*>(&input_[start]), pos_ - start);

    bool negative = false;
    if (pos_ < input_.size() && input_[pos_] == '-') {
        negative = true;
        if (++pos_ >= input_.size())
            return ReadError::EndOfFile;
    }
    bool hasParameter = false;
    long long magnitude = 0;
    while (pos_ < input_.size() && isDigit(input_[pos_])) {
        hasParameter = true;
        magnitude = std::min(magnitude * 10 + (input_[pos_] - '0'), kParameterLimit);
        ++pos_;
    }
    const std::string_view spelled(reinterpret_cast<const char*>(&input_[start]), pos_ - start);
    if (pos_ < input_.size() && input_[pos_] == ' ')
        ++pos_;
    const int parameter = static_cast<int>(negative ? -magnitude : magnitude);
    translate(word, spelled, parameter, hasParameter);
    return ReadError::None;
}

void RtfReader::translate(std::string_view word, std::string_view spelled, int parameter, bool hasParameter) {
    // "private1" is a word of the table although its digits read as a parameter.
    const Keyword* keyword = findKeyword(word);
    // A control word counts as one fallback character and is passed over whole; an escape's character is
    // counted when it is written.
    const bool escape = keyword && keyword->kind == KeywordKind::Special &&
                        static_cast<SpecialKeyword>(keyword->index) == SpecialKeyword::Hex;
    if (fallbackLeft_ > 0 && !escape) {
        --fallbackLeft_;
        return;
    }
    if (unicodeWord(word, parameter, hasParameter))
        return;
    if (!keyword && hasParameter)
        keyword = findKeyword(spelled);
    const bool skipIfUnknown = skipIfUnknown_;
    skipIfUnknown_ = false;
    if (!keyword) {
        // An unknown word after "\*" starts a destination this reader does not know; others are ignored.
        if (skipIfUnknown)
            state_.destination = Destination::Skip;
        return;
    }
    switch (keyword->kind) {
    case KeywordKind::Property:
        if (state_.destination != Destination::Skip) {
            const bool useDefault = keyword->alwaysDefault || !hasParameter;
            state_.properties[keyword->index] = useDefault ? keyword->defaultValue : parameter;
        }
        break;
    case KeywordKind::Character:
        writeChar(static_cast<char16_t>(keyword->index));
        break;
    case KeywordKind::Destination:
        state_.destination = Destination::Skip;
        break;
    case KeywordKind::Special:
        applySpecial(static_cast<SpecialKeyword>(keyword->index), parameter, hasParameter);
        break;
    }
}

void RtfReader::applySpecial(SpecialKeyword which, int parameter, bool hasParameter) {
    // Binary data is passed over even in a skipped group, so its bytes are never read as RTF.
    if (state_.destination == Destination::Skip && which != SpecialKeyword::Binary)
        return;
    switch (which) {
    case SpecialKeyword::Binary:
        if (hasParameter && parameter > 0) {
            inputState_ = InputState::Binary;
            binaryLeft_ = parameter;
        }
        break;
    case SpecialKeyword::SkipUnknownDestination:
        skipIfUnknown_ = true;
        break;
    case SpecialKeyword::Hex:
        inputState_ = InputState::Hex;
        hexValue_ = 0;
        hexDigits_ = 0;
        break;
    case SpecialKeyword::Field:
        fields_.push_back({saved_.size(), {}});
        break;
    case SpecialKeyword::FieldInstruction:
        // An instruction outside any field has nothing to go with.
        state_.destination = fields_.empty() ? Destination::Skip : Destination::Instruction;
        break;
    }
}

ReadError RtfReader::hexDigit(BYTE c) {
    const int value = hexDigitValue(c);
    if (value < 0)
        return ReadError::InvalidHex;
    hexValue_ = hexValue_ * 16 + value;
    if (++hexDigits_ == 2) {
        inputState_ = InputState::Normal;
        writeChar(codePage()[static_cast<BYTE>(hexValue_)]);
    }
    return ReadError::None;
}

bool RtfReader::unicodeWord(std::string_view word, int parameter, bool hasParameter) {
    if (!hasParameter || (word != "u" && word != "uc"))
        return false;
    if (word == "uc") {
        if (state_.destination != Destination::Skip && parameter >= 0)
            state_.fallbackLength = parameter;
        return true;
    }
    // A character outside the code page, held only as \uN (signed 16-bit), and its fallback after it: the
    // character itself is what the document says, so two documents differing only there differ in text.
    writeChar(static_cast<char16_t>(static_cast<uint16_t>(parameter)));
    fallbackLeft_ = state_.fallbackLength;
    return true;
}

void RtfReader::writeChar(char16_t c) {
    if (fallbackLeft_ > 0) {
        --fallbackLeft_;
        return;
    }
    if (state_.destination == Destination::Normal)
        text_ += c;
    else if (state_.destination == Destination::Instruction)
        fields_.back().instruction += c;
}

void RtfReader::parseChar(BYTE c) {
    if (inputState_ == InputState::Binary && --binaryLeft_ == 0)
        inputState_ = InputState::Normal;
    writeChar(codePage()[c]);
}

} // namespace corvane::rtf
