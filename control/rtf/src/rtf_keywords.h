// The reader's keyword table: which control words it knows and what each one does.
#pragma once

#include <span>
#include <string_view>

namespace corvane::rtf {

enum class KeywordKind {
    Property,    // sets one of the recorded properties; no output
    Character,   // writes one UTF-16 character
    Destination, // starts a group whose text is skipped
    Special,     // binary data, "skip if unknown", hexadecimal escape, fields
};

// The recorded character, paragraph, section and document properties.
enum class Property {
    Bold,
    Underline,
    Italic,
    LeftIndent,
    RightIndent,
    FirstIndent,
    Columns,
    SectionBreak,
    PageNumberX,
    PageNumberY,
    PageNumberFormat,
    Justification,
    PaperWidth,
    PaperHeight,
    MarginLeft,
    MarginRight,
    MarginTop,
    MarginBottom,
    PageNumberStart,
    FacingPages,
    Landscape,
    Count,
};

enum class SpecialKeyword {
    Binary,
    SkipUnknownDestination,
    Hex,
    Field,            // a field's group starts
    FieldInstruction, // the field's instruction follows, read aside rather than written
};

struct Keyword {
    std::string_view word;
    KeywordKind kind;
    // Property: the property set; Character: the character written; Special: a SpecialKeyword.
    int index;
    // Property only: the value used when the word has no parameter, or always when `alwaysDefault` is set.
    int defaultValue = 0;
    bool alwaysDefault = false;
};

std::span<const Keyword> keywordTable();
const Keyword* findKeyword(std::string_view word);

} // namespace corvane::rtf
