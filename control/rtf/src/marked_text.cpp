/*
 * Collects the text as a list of entries, one for each character or mark, and writes it out once
 * at the end. A character goes in with the look its run knows and stays pending; endParagraph then
 * puts in the reader's list number and settles background, hidden text and direction for the
 * paragraph. The index paragraphStart_ says where the open paragraph begins, and beginPart and
 * endPart stack it so that a part can stand inside a paragraph. finish walks the entries and
 * writes a mark wherever the reading changes.
 */
#include "marked_text.h"

#include <algorithm>
#include <array>

namespace corvane::rtf {

namespace {

// An entry's state, above its reading flags.
constexpr uint16_t kReadingFlags = 0x00FF;
// For a mark, `index` is a place in names_ and not a font. Marks are added without kPending, so
// the end of a paragraph leaves them as they are.
constexpr uint16_t kMarkEntry = 0x8000;
constexpr uint16_t kPending = 0x4000;      // its paragraph has not ended yet
constexpr uint16_t kStoredNumber = 0x2000; // a character of the number a writer stored
constexpr uint16_t kCellShaded = 0x1000;   // its background is its cell's shading

struct FlagWord {
    uint16_t flag;
    std::u16string_view word;
};
// The order here is the order of the words in a mark: flags 0x05 give "hidden super".
constexpr std::array<FlagWord, 8> kFlagWords{{
    {kHidden, u"hidden"},
    {kStruck, u"struck"},
    {kRaised, u"super"},
    {kLowered, u"sub"},
    {kCaps, u"caps"},
    {kSmallCaps, u"scaps"},
    {kRightToLeftRun, u"rtlch"},
    {kRightToLeftParagraph, u"rtlpar"},
}};

// A font's name is marked by its start: no two fonts a reader meets share this much of a name, and a run of
// fonts with long names cannot make the text many times longer than the document.
constexpr size_t kMarkedNameLength = 32;

constexpr std::u16string_view kPartEnd = u"end";

bool needsEscape(char16_t c) {
    return c == kMarkStart || c == kMarkEnd || c == kMarkEscape;
}

void appendEscaped(std::u16string& out, std::u16string_view text) {
    for (const char16_t c : text) {
        if (needsEscape(c))
            out += kMarkEscape;
        out += c;
    }
}

} // namespace

int MarkedText::symbolFont(std::u16string_view name) {
    const std::u16string key(name.substr(0, kMarkedNameLength));
    // The size is taken before the push, so a number is the name's index in fonts_: 0 for the
    // first font, 1 for the next new one.
    const auto [found, added] = fontNumbers_.try_emplace(key, int(fonts_.size()));
    if (added)
        fonts_.push_back(key);
    return found->second;
}

void MarkedText::add(char16_t c, const Look& look, uint16_t state) {
    Entry entry{c, uint16_t((look.flags & kReadingFlags) | kPending | state), look.font, look.colour,
                look.background};
    // The cell's shading stands in only where the run has no background. kCellShaded remembers
    // this, so that resolve can still let the paragraph's shading win.
    if (look.background == kNoColour && look.cellBackground != kNoColour) {
        entry.background = look.cellBackground;
        entry.flags |= kCellShaded;
    }
    entries_.push_back(entry);
}

void MarkedText::character(char16_t c, const Look& look) {
    add(c, look, 0);
}

void MarkedText::storedNumberCharacter(char16_t c, const Look& look) {
    add(c, look, kStoredNumber);
}

void MarkedText::mark(std::u16string_view name) {
    entries_.push_back({0, kMarkEntry, int32_t(names_.size()), kNoColour, kNoColour});
    names_.emplace_back(name);
}

// The background a reader sees behind the entry: its run's own, else its paragraph's shading, else its
// cell's, else the page.
void MarkedText::resolve(Entry& entry, const ParagraphEnd& end) const {
    Rgb background = entry.background;
    if ((entry.flags & kCellShaded) || background == kNoColour) {
        if (end.shading != kNoColour)
            background = end.shading;
        else if (background == kNoColour)
            background = pageBackground_;
    }
    if (Indistinct(entry.colour, background))
        entry.flags |= kHidden;
    if (end.rightToLeft)
        entry.flags |= kRightToLeftParagraph;
    // Clears kPending and kStoredNumber as well. A note's characters lie inside the outer
    // paragraph's range, and that paragraph's end must neither resolve them again nor erase them
    // as its own stored number.
    entry.flags &= kReadingFlags;
}

void MarkedText::endParagraph(const ParagraphEnd& end, const std::optional<ShownNumber>& number) {
    // Without a number from the reader, the stored one stays as ordinary text.
    if (number) {
        const auto begin = entries_.begin() + std::ptrdiff_t(paragraphStart_);
        entries_.erase(std::remove_if(begin, entries_.end(),
                                      [](const Entry& e) { return (e.flags & kStoredNumber) != 0; }),
                       entries_.end());
        std::vector<Entry> shown;
        // The mark comes before the number's characters: formats 5 and 7 give "numbering 5 7".
        if (!number->otherFormats.empty()) {
            std::u16string name = u"numbering";
            for (const int format : number->otherFormats) {
                const std::string digits = " " + std::to_string(format);
                name.append(digits.begin(), digits.end());
            }
            shown.push_back({0, kMarkEntry, int32_t(names_.size()), kNoColour, kNoColour});
            names_.push_back(std::move(name));
        }
        for (const char16_t c : number->text)
            shown.push_back({c, uint16_t((number->look.flags & kReadingFlags) | kPending), number->look.font,
                             number->look.colour, number->look.background});
        // paragraphStart_ is an index, so it still holds after the erase. The new characters are
        // pending, and the loop below gives them the paragraph's shading and direction.
        entries_.insert(entries_.begin() + std::ptrdiff_t(paragraphStart_), shown.begin(), shown.end());
    }
    for (size_t i = paragraphStart_; i < entries_.size(); ++i) {
        if (entries_[i].flags & kPending)
            resolve(entries_[i], end);
    }
    paragraphStart_ = entries_.size();
}

void MarkedText::beginPart(std::u16string_view name) {
    // The mark goes in before paragraphStart_ moves past it, so the part's first paragraph starts
    // empty and a list number lands after the part's name.
    mark(name);
    partParagraphStarts_.push_back(paragraphStart_);
    paragraphStart_ = entries_.size();
}

void MarkedText::endPart() {
    mark(kPartEnd);
    if (!partParagraphStarts_.empty()) {
        // The saved index is still right, since paragraphs inside the part insert and erase only
        // behind it.
        paragraphStart_ = partParagraphStarts_.back();
        partParagraphStarts_.pop_back();
    }
}

std::u16string MarkedText::readingMark(uint16_t flags, int32_t font) const {
    std::u16string name;
    for (const FlagWord& word : kFlagWords) {
        if (flags & word.flag) {
            if (!name.empty())
                name += u' ';
            name += word.word;
        }
    }
    // A negative font means none. With no flags either, the name stays empty, which is the mark
    // for plain reading.
    if (font >= 0) {
        if (!name.empty())
            name += u' ';
        name += u"font " + fonts_[size_t(font)];
    }
    std::u16string mark(1, kMarkStart);
    appendEscaped(mark, name);
    return mark + kMarkEnd;
}

std::u16string MarkedText::finish() const {
    std::u16string out;
    out.reserve(entries_.size() + entries_.size() / 8);
    uint16_t flags = 0;
    int32_t font = -1;
    for (const Entry& entry : entries_) {
        if (entry.flags & kMarkEntry) {
            out += kMarkStart;
            appendEscaped(out, names_[size_t(entry.index)]);
            out += kMarkEnd;
            // A mark leaves `flags` and `font` alone, so a struck run that goes on after it gets
            // no second "struck" mark.
            continue;
        }
        const uint16_t reading = entry.flags & kReadingFlags;
        if (reading != flags || entry.index != font) {
            flags = reading;
            font = entry.index;
            out += readingMark(flags, font);
        }
        if (needsEscape(entry.c))
            out += kMarkEscape;
        out += entry.c;
    }
    // Returns to plain reading at the end: a plain "a" and a struck "b" give a, the mark "struck",
    // b, the empty mark.
    if (flags != 0 || font >= 0)
        out += readingMark(0, -1);
    return out;
}

} // namespace corvane::rtf
