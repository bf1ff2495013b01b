/*
 * Splits a field's instruction into blank-separated or quoted arguments and interprets them by the
 * field name that comes first. Each public reader of arguments starts its own pass over the text,
 * so no state is shared between calls. The choice of what is shown relies on the symbol parser to
 * decide whether a SYMBOL field is usable. Malformed input ends in an empty string, an empty
 * optional or the stored result rather than an exception.
 */
#include "field_instruction.h"

#include <algorithm>
#include <array>

namespace corvane::rtf {

namespace {

constexpr std::u16string_view kHyperlink = u"HYPERLINK";
constexpr std::u16string_view kSymbol = u"SYMBOL";
// Fields whose result the reader computes where it shows them, whatever result was stored.
constexpr std::array<std::u16string_view, 6> kComputedFields = {u"DATE",     u"TIME",    u"PAGE",
                                                                u"NUMPAGES", u"SECTION", u"SECTIONPAGES"};
// The switches that take an argument: the place in the target (\l), a tip (\o) and a frame (\t).
constexpr std::u16string_view kSwitchesWithArgument = u"lot";

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

char16_t upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// Only `word` is folded to upper case, so `name` must already be upper case: "Page" matches
// "PAGE", but nothing would match a name written "Page".
bool sameWord(std::u16string_view word, std::u16string_view name) {
    return std::ranges::equal(word, name, [](char16_t a, char16_t b) { return upper(a) == b; });
}

// The instruction's arguments one by one: a quoted argument without its quotes, else up to the next blank.
class Arguments {
public:
    explicit Arguments(std::u16string_view text) : text_(text) {}
    // Returns views into the instruction, so its buffer must outlive them. An empty quoted
    // argument comes back as an empty view, distinct from the nullopt that marks the end.
    std::optional<std::u16string_view> next() {
        while (pos_ < text_.size() && isBlank(text_[pos_]))
            ++pos_;
        if (pos_ >= text_.size())
            return std::nullopt;
        if (text_[pos_] == u'"') {
            const size_t start = ++pos_;
            // Without a closing quote, find gives npos and the argument runs to the end of the
            // text. Clamping here also keeps `end + 1` below from wrapping to 0, which would
            // restart the walk.
            const size_t end = std::min(text_.find(u'"', start), text_.size());
            pos_ = std::min(end + 1, text_.size());
            return text_.substr(start, end - start);
        }
        const size_t start = pos_;
        while (pos_ < text_.size() && !isBlank(text_[pos_]))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

private:
    std::u16string_view text_;
    size_t pos_ = 0;
};

// A switch such as \f: its letter, or 0 for an argument that is none.
char16_t switchLetter(std::u16string_view argument) {
    return argument.size() == 2 && argument[0] == u'\\' ? argument[1] : char16_t(0);
}

// A decimal number, or a hexadecimal one after "0x".
std::optional<char32_t> number(std::u16string_view text) {
    unsigned base = 10;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Eight hexadecimal digits fill exactly 32 bits, and eight decimal digits stay below that, so
    // the sum below cannot overflow. "0x41" gives 4 * 16 + 1 = 65.
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    char32_t value = 0;
    for (const char16_t c : text) {
        const char16_t u = upper(c);
        // 99 is above both bases, so a character that is no digit fails the same test as a
        // hexadecimal letter in a decimal number.
        const unsigned digit = u >= u'0' && u <= u'9'   ? unsigned(u - u'0')
                               : u >= u'A' && u <= u'F' ? unsigned(u - u'A' + 10)
                                                        : 99;
        if (digit >= base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

// Sizes beyond this are no size a writer gives a character.
constexpr char32_t kMaxPoints = 10000;

} // namespace

std::u16string HyperlinkTarget(std::u16string_view instruction) {
    Arguments arguments(instruction);
    const std::optional<std::u16string_view> name = arguments.next();
    if (!name || !sameWord(*name, kHyperlink))
        return {};
    std::u16string target;
    std::u16string place;
    bool haveTarget = false;
    while (const std::optional<std::u16string_view> argument = arguments.next()) {
        if (const char16_t which = switchLetter(*argument)) {
            if (kSwitchesWithArgument.find(which) == std::u16string_view::npos)
                continue;
            // The value is consumed even for \o and \t, whose text is unused; otherwise a tip
            // standing before the target would be taken as the target.
            const std::optional<std::u16string_view> value = arguments.next();
            if (which == u'l' && value)
                place = *value;
        } else if (!haveTarget) {
            target = *argument;
            haveTarget = true;
        }
    }
    // A link with only a place gives "#terms" for \l "terms". When \l is repeated, the last one
    // counts, whereas the first plain argument stays the target.
    return place.empty() ? target : target + u"#" + place;
}

FieldShown FieldShownBy(std::u16string_view instruction, bool locked) {
    Arguments arguments(instruction);
    const std::u16string_view name = arguments.next().value_or(u"");
    // Tested before the lock, so a locked hyperlink is still shown as a link.
    if (sameWord(name, kHyperlink))
        return FieldShown::Link;
    if (locked)
        return FieldShown::Stored;
    // A SYMBOL instruction that names no valid character falls through and ends as Stored, since
    // SYMBOL is not among the computed fields.
    if (sameWord(name, kSymbol) && SymbolOf(instruction))
        return FieldShown::Symbol;
    const bool computed = std::ranges::any_of(
        kComputedFields, [&](std::u16string_view field) { return sameWord(name, field); });
    return computed ? FieldShown::Computed : FieldShown::Stored;
}

std::optional<SymbolCharacter> SymbolOf(std::u16string_view instruction) {
    Arguments arguments(instruction);
    if (!sameWord(arguments.next().value_or(u""), kSymbol))
        return std::nullopt;
    const std::optional<std::u16string_view> code = arguments.next();
    const std::optional<char32_t> value = code ? number(*code) : std::nullopt;
    if (!value)
        return std::nullopt;
    SymbolCharacter symbol;
    symbol.code = *value;
    bool unicode = false, shiftJis = false;
    while (const std::optional<std::u16string_view> argument = arguments.next()) {
        switch (switchLetter(*argument)) {
        case u'f':
            if (const std::optional<std::u16string_view> font = arguments.next())
                symbol.font = std::u16string(*font);
            break;
        case u's':
            if (const std::optional<std::u16string_view> size = arguments.next()) {
                // A size that is not a whole number, such as "12.5", or is above the limit leaves
                // `points` unset but does not reject the symbol.
                const std::optional<char32_t> whole = number(*size);
                if (whole && *whole <= kMaxPoints)
                    symbol.points = int(*whole);
            }
            break;
        case u'u':
            unicode = true;
            break;
        case u'j':
            shiftJis = true;
            break;
        default:
            break;
        }
    }
    symbol.kind = unicode || (!shiftJis && *value > 0xFF) ? SymbolCharacter::Kind::Unicode
                  : shiftJis                              ? SymbolCharacter::Kind::ShiftJis
                                                          : SymbolCharacter::Kind::Byte;
    // Surrogate halves and values above 0x10FFFF are not Unicode characters, so they name nothing.
    const bool surrogate = *value >= 0xD800 && *value <= 0xDFFF;
    if (symbol.kind == SymbolCharacter::Kind::Unicode && (surrogate || *value > 0x10FFFF || *value == 0))
        return std::nullopt;
    // The upper limit matters for Shift-JIS codes, which take at most two bytes; a Byte code is
    // already 0xFF or less.
    if (symbol.kind != SymbolCharacter::Kind::Unicode && (*value == 0 || *value > 0xFFFF))
        return std::nullopt;
    return symbol;
}

// The result is a view into the caller's text, empty when that text is all blanks.
std::u16string_view TrimmedInstruction(std::u16string_view instruction) {
    while (!instruction.empty() && isBlank(instruction.front()))
        instruction.remove_prefix(1);
    while (!instruction.empty() && isBlank(instruction.back()))
        instruction.remove_suffix(1);
    return instruction;
}

} // namespace corvane::rtf
