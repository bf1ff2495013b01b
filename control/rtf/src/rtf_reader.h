// An RTF reader that reads a document as its reader does: the text of the body and of every part a reader
// sees (headers, footers, notes, text boxes), with the marks of marked_text.h where the reading differs
// from plain text, each byte read in its font's code page, fields as they are shown and list numbers as
// the list table counts them.
#pragma once

#include "corvane/base/types.h"
#include "document_tables.h"
#include "field_instruction.h"
#include "list_numbers.h"
#include "marked_text.h"
#include "rtf_keywords.h"

#include <array>
#include <cstddef>
#include <optional>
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
    // Reads the whole input from an empty state; the text is what the reader reads, marked.
    ReadError read(std::span<const BYTE> input);

    // UTF-16: each byte as its font's code page reads it, a \uN character as itself.
    const std::u16string& text() const { return text_; }
    std::u16string takeText() { return std::move(text_); }
    const Properties& properties() const { return state_.properties; }

private:
    enum class Destination {
        Normal,      // the text of the body or of a part
        Skip,        // nothing of the group counts
        Silent,      // its formatting counts, its text is no text a reader sees (a shape's properties)
        Instruction, // a field's instruction, gathered for the field rather than written
        StoredNumber,
        FontTable,
        ColourTable,
        ListTable,
        ListOverrideTable,
        ListLevel,
        LevelText,
        LevelNumbers,
        OverrideLevel,
        ShapeName,
        BackgroundColour,
    };
    enum class InputState { Normal, Binary, Hex };

    // Character formatting, as \plain leaves it.
    struct CharFormat {
        int font = -1; // -1: the document's default font
        int halfPoints = 24;
        int scale = 100;      // per cent of the normal width
        int spacingTwips = 0; // added between characters; negative squeezes them
        int colour = 0;       // colour table indices; 0 for highlight and shading is none
        int highlight = 0;
        int shading = 0;
        int up = 0, down = 0; // half points
        bool hidden = false, strike = false, doubleStrike = false, deleted = false;
        bool super = false, sub = false, caps = false, smallCaps = false, rightToLeft = false;
    };
    // Paragraph formatting, as \pard leaves it.
    struct ParaFormat {
        bool rightToLeft = false;
        bool inTable = false;
        int list = 0; // the list override it belongs to (\ls); 0: none
        int level = 0;
        int shading = 0;
    };
    // What a group saves on '{' and gets back on '}'.
    struct State {
        Properties properties{};
        Destination destination = Destination::Normal;
        int fallbackLength = 1; // \ucN: the characters standing in for each \uN character after it
        CharFormat character;
        ParaFormat paragraph;
        size_t instructionOf = 0; // Instruction: the field (index in fields_) the text belongs to
        bool inBackground = false;
    };

    // A field whose group is open.
    struct OpenField {
        size_t depth = 0;
        std::u16string instruction = {};
        bool locked = false;
        std::optional<FieldShown> shownAs = {}; // decided at its result, or at its end when it has none
    };
    // A table row's cell as its definition gives it.
    struct CellDefinition {
        bool mergeFirst = false, merged = false, mergeFirstVertical = false, mergedVertical = false;
        int shading = 0;
    };

    ReadError pushGroup();
    ReadError popGroup();
    ReadError parseControl();
    ReadError hexDigit(BYTE c);
    // `spelled` is the word as written, parameter included.
    void translate(std::string_view word, std::string_view spelled, int parameter, bool hasParameter);
    void applySpecial(SpecialKeyword which, int parameter, bool hasParameter);
    void applyFormat(FormatWord which, int parameter);
    void applyCharacterFormat(FormatWord which, int parameter);
    void applyTableWord(FormatWord which, int parameter);
    void beginReading(ReadingGroup group, std::string_view word);
    void parseChar(BYTE c);
    // A byte of the document's text: kept until the run ends, then read in its font's code page.
    void writeByte(BYTE c);
    void flushBytes();
    // A character of the document, sent where the group's destination wants it.
    void writeChar(char16_t c);
    // \uN and \ucN, which the sample reader's table does not know; true when `word` was one of them.
    bool unicodeWord(std::string_view word, int parameter, bool hasParameter);

    // The look of the characters the current formatting writes; kept until a control word or a brace comes.
    const Look& look();
    int currentFont() const;
    ParagraphEnd paragraphEnd() const;
    // The paragraph ends where the reader ends it; at the end of a part or of the document only when it holds
    // something.
    void endParagraph(bool onlyWithContent);
    std::optional<ShownNumber> shownNumber();
    // A mark where the reader shows something in place of text; inside an instruction, its name as text.
    void writeMark(std::u16string_view name);
    FieldShown showField(OpenField& field);
    void writeSymbol(const SymbolCharacter& symbol);
    void markMergedCells();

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
    std::string pendingBytes_;
    std::vector<OpenField> fields_;
    std::vector<size_t> parts_; // the depth of each open part's group
    unsigned documentCodePage_ = 1252;
    int defaultFont_ = 0;
    FontTable fonts_;
    ColourTable colours_;
    ListTables lists_;
    std::vector<CellDefinition> rowCells_;
    CellDefinition nextCell_;
    size_t cellIndex_ = 0;
    std::u16string markedCells_ = u"cells"; // the merges of the rows read last
    std::u16string shapeName_;
    Rgb backgroundValue_ = 0;
    std::optional<Look> look_;
    MarkedText marked_;
    std::u16string text_;
};

} // namespace corvane::rtf
