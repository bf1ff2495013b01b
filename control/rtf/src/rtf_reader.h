// A plain RTF reader: writes the characters of the normal destination and skips every other one.
#pragma once

#include "corvane/base/types.h"
#include "rtf_keywords.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace corvane::rtf {

enum class ReadError {
    None,
    StackUnderflow, // a '}' without an open group
    StackOverflow,  // groups nested deeper than kMaxGroupDepth
    UnmatchedBrace, // the input ends with a group still open
    InvalidHex,     // a \' escape followed by something other than two hexadecimal digits
    EndOfFile,      // the input ends inside a control word, an escape or binary data
};

// Real documents nest a few dozen groups; deeper input is refused rather than followed.
inline constexpr size_t kMaxGroupDepth = 1024;

using Properties = std::array<int, static_cast<size_t>(Property::Count)>;

class RtfReader {
public:
    // Reads the whole input from an empty state; the text is what the normal destination received.
    ReadError read(std::span<const BYTE> input);

    // UTF-16: the code page's characters as they map, a \uN character as itself.
    const std::u16string& text() const { return text_; }
    std::u16string takeText() { return std::move(text_); }
    const Properties& properties() const { return state_.properties; }

private:
    // Instruction: a field's instruction, gathered for the field rather than written.
    enum class Destination { Normal, Skip, Instruction };
    enum class InputState { Normal, Binary, Hex };

    // What a group saves on '{' and gets back on '}'.
    struct State {
        Properties properties{};
        Destination destination = Destination::Normal;
        int fallbackLength = 1; // \ucN: the characters standing in for each \uN character after it
    };

    // A field whose group is open: the group's depth and its instruction so far.
    struct OpenField {
        size_t depth;
        std::u16string instruction;
    };

    ReadError pushGroup();
    ReadError popGroup();
    ReadError parseControl();
    ReadError hexDigit(BYTE c);
    // `spelled` is the word as written, parameter included.
    void translate(std::string_view word, std::string_view spelled, int parameter, bool hasParameter);
    void applySpecial(SpecialKeyword which, int parameter, bool hasParameter);
    void parseChar(BYTE c);
    // A character of the document: written in the normal destination unless it is a \uN fallback.
    void writeChar(char16_t c);
    // \uN and \ucN, which the sample reader's table does not know; true when `word` was one of them.
    bool unicodeWord(std::string_view word, int parameter, bool hasParameter);

    std::span<const BYTE> input_;
    size_t pos_ = 0;
    State state_;
    std::vector<State> saved_;
    // Not kept per group: inside binary data a brace is data, inside an escape it is an error.
    InputState inputState_ = InputState::Normal;
    bool skipIfUnknown_ = false;
    long long binaryLeft_ = 0;
    int hexValue_ = 0;
    int hexDigits_ = 0;
    int fallbackLeft_ = 0; // fallback characters of the last \uN still to be passed over
    std::vector<OpenField> fields_;
    std::u16string text_;
};

} // namespace corvane::rtf
