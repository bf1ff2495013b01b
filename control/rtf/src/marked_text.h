// The text a reader reads, written as plain text with marks where the reading differs: a run that is hidden,
// struck, raised or lowered, in capitals, right to left or in a symbol font; a part outside the body (a
// header, a note, a text box); a field shown by its instruction; a row's merged cells. A document without
// any of these is its plain text, unmarked.
//
// A mark is SO (U+000E), its name, SI (U+000F). The reading of the characters that follow is named by its
// words in this order: "hidden struck super sub caps scaps rtlch rtlpar", then "font " and the symbol font's
// name; the plain reading is the empty name, written after the last character read otherwise. A document's
// own SO, SI and DLE (U+0010) are written after a DLE, inside a mark's name too, so no text can pass for a
// mark. The marks stay in the ANSI code page, which an X509 signer's text must keep to.
#pragma once

#include "document_tables.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane::rtf {

// How a run reads, as far as it differs from plain text.
enum ReadingFlag : uint16_t {
    kHidden = 1 << 0,
    kStruck = 1 << 1,
    kRaised = 1 << 2,
    kLowered = 1 << 3,
    kCaps = 1 << 4,
    kSmallCaps = 1 << 5,
    kRightToLeftRun = 1 << 6,
    kRightToLeftParagraph = 1 << 7,
};

// How a character looks, as far as its run knows: the paragraph it ends up in adds its direction and its
// shading.
struct Look {
    uint16_t flags = 0;
    int font = -1; // a symbol font, as MarkedText::symbolFont numbers it
    Rgb colour = kNoColour;
    Rgb background = kNoColour;     // the run's own highlight or shading
    Rgb cellBackground = kNoColour; // the shading of the table cell it stands in
};

struct ParagraphEnd {
    bool rightToLeft = false;
    Rgb shading = kNoColour;
};

// What a reader shows at a paragraph's start: its list number, in place of the number a writer stored.
struct ShownNumber {
    std::u16string text;
    Look look;
    std::vector<int> otherFormats; // number formats given in decimal
};

class MarkedText {
public:
    // The number by which a look names the symbol font `name`.
    int symbolFont(std::u16string_view name);
    void setPageBackground(Rgb colour) { pageBackground_ = colour; }
    // Room for about `characters` characters.
    void reserve(size_t characters) { entries_.reserve(characters); }

    void character(char16_t c, const Look& look);
    // A character of the number a writer stored for the paragraph.
    void storedNumberCharacter(char16_t c, const Look& look);
    void mark(std::u16string_view name);

    bool paragraphEmpty() const { return entries_.size() == paragraphStart_; }
    // The paragraph ends: its direction and shading apply to all of it, and `number`, when the reader shows
    // one, replaces the stored number.
    void endParagraph(const ParagraphEnd& end, const std::optional<ShownNumber>& number);

    // A part outside the body, named as the group that holds it; its last paragraph has ended before it
    // ends.
    void beginPart(std::u16string_view name);
    void endPart();

    // The marked text of everything read.
    std::u16string finish() const;

private:
    struct Entry {
        char16_t c;
        uint16_t flags; // reading flags and the entry's state (kMark, kPending, ...)
        int32_t index;  // a symbol font, or for a mark its name
        Rgb colour;
        Rgb background;
    };
    void add(char16_t c, const Look& look, uint16_t state);
    void resolve(Entry& entry, const ParagraphEnd& end) const;
    std::u16string readingMark(uint16_t flags, int32_t font) const;

    std::vector<Entry> entries_;
    std::vector<std::u16string> names_;
    std::vector<std::u16string> fonts_;
    std::unordered_map<std::u16string, int> fontNumbers_;
    size_t paragraphStart_ = 0;
    std::vector<size_t> partParagraphStarts_;
    Rgb pageBackground_ = kWhite;
};

inline constexpr char16_t kMarkStart = u'\x0E';
inline constexpr char16_t kMarkEnd = u'\x0F';
inline constexpr char16_t kMarkEscape = u'\x10';

} // namespace corvane::rtf
