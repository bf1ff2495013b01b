// The reader's keyword table: which control words it knows and what each one does.
#pragma once

#include <span>
#include <string_view>

namespace corvane::rtf {

enum class KeywordKind {
    Property,    // sets one of the recorded properties; no output
    Character,   // writes one UTF-16 character
    Destination, // starts a group whose text is skipped
    Special,     // binary data, "skip if unknown", hexadecimal escape, fields, row ends
    Format,      // character, paragraph, table and document formatting a reader reads by
    Reading,     // starts a group the reader reads in a way of its own (a table, a part outside the body)
    Computed,    // a character the reader computes where it shows it (a page or note number, the date)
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
    FieldResult,      // the field's stored result follows
    FieldLocked,      // the field keeps its stored result
    CellEnd,          // a table cell ends
    RowEnd,           // a table row ends
};

// Formatting words; which ones a group obeys depends on where it stands (the font table reads \f as the
// number of the font it defines, the body as the font of the text that follows).
enum class FormatWord {
    // Character formatting, reset by \plain.
    Plain,
    Font,
    FontSize,
    Scale,
    Expand,      // quarter points
    ExpandTwips, // twentieths of a point
    Colour,
    Highlight,
    CharShading,
    Hidden,
    Strike,
    DoubleStrike,
    Deleted,
    Super,
    Sub,
    NoSuperSub,
    Up,
    Down,
    Caps,
    SmallCaps,
    RightToLeftRun,
    LeftToRightRun,
    // Paragraph formatting, reset by \pard.
    ParagraphDefaults,
    RightToLeftParagraph,
    LeftToRightParagraph,
    ListOverride,   // \ls: a paragraph's list, or the number an override defines
    ParagraphLevel, // \ilvl
    ParagraphShading,
    InTable,
    // Tables: a row's cell definitions.
    RowDefaults,
    MergeFirst,
    Merged,
    MergeFirstVertical,
    MergedVertical,
    CellShading,
    CellBoundary, // \cellx: a cell's definition ends
    // The document.
    AnsiCodePage,
    DefaultFont,
    MacCharacterSet,
    PcCharacterSet,
    Pc850CharacterSet,
    // The font and colour tables.
    FontCharacterSet,
    FontCodePage,
    Red,
    Green,
    Blue,
    // The list and list override tables.
    List,
    ListId,
    LevelFormat,
    LevelStartAt,
    LevelFollow,
    LevelNoRestart,
    Override,
    OverrideStartAt,
};

// Groups read in a way of their own.
enum class ReadingGroup {
    FontTable,
    ColourTable,
    ListTable,
    ListOverrideTable,
    ListLevel,     // one level of a list, or the format an override gives one
    LevelText,     // a level's number text with its placeholders
    LevelNumbers,  // where the placeholders stand in the level text
    OverrideLevel, // what an override changes in one level
    ListText,      // the number a writer stored for readers without lists
    Part,          // text a reader sees outside the body: headers, footers, notes, text boxes
    ShapeInstance, // a shape's properties and text
    ShapeName,     // a shape property's name
    ShapeValue,    // a shape property's value
    ShapeResult,   // the picture standing in for a shape, for readers without shapes
    Background,    // the page's background shape
};

struct Keyword {
    std::string_view word;
    KeywordKind kind;
    // Property: the property set; Character: the character written; Special: a SpecialKeyword; Format: a
    // FormatWord; Reading: a ReadingGroup.
    int index;
    // Property only: the value used when the word has no parameter, or always when `alwaysDefault` is set.
    // Format: the value used when the word has no parameter.
    int defaultValue = 0;
    bool alwaysDefault = false;
    // Character only: the character also ends a paragraph (whose formatting then applies to all of it).
    bool endsParagraph = false;
};

std::span<const Keyword> keywordTable();
const Keyword* findKeyword(std::string_view word);

} // namespace corvane::rtf
