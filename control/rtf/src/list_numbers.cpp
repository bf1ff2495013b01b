/*
 * Collects list definitions and the overrides that refer to them, then produces the number text of
 * each paragraph in turn. The begin and set calls fill the most recently begun list, override or
 * level, so they must arrive in document order. A paragraph's number selects an override, which
 * leads to a list by id; the override's own level format and start value take precedence over the
 * list's. Counters are kept per override number and change with each successful request, so
 * paragraphs must be asked for once each, in reading order.
 */
#include "list_numbers.h"

#include <algorithm>
#include <array>

namespace corvane::rtf {

namespace {

// \levelnfc values this reader spells out.
enum NumberFormat {
    Decimal = 0,
    UpperRoman = 1,
    LowerRoman = 2,
    UpperLetter = 3,
    LowerLetter = 4,
    DecimalTwoDigits = 22,
    Bullet = 23,
    NoNumber = 255,
};

std::u16string decimal(int value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

// Works from the largest numeral down, taking each as often as it fits; the subtractive pairs in
// the table need no special case. 1994 becomes M, CM, XC, IV. A value below 1 would give empty
// text.
std::u16string roman(int value, bool upper) {
    struct Numeral {
        int value;
        std::u16string_view upper, lower;
    };
    static constexpr std::array<Numeral, 13> kNumerals{{{1000, u"M", u"m"},
                                                        {900, u"CM", u"cm"},
                                                        {500, u"D", u"d"},
                                                        {400, u"CD", u"cd"},
                                                        {100, u"C", u"c"},
                                                        {90, u"XC", u"xc"},
                                                        {50, u"L", u"l"},
                                                        {40, u"XL", u"xl"},
                                                        {10, u"X", u"x"},
                                                        {9, u"IX", u"ix"},
                                                        {5, u"V", u"v"},
                                                        {4, u"IV", u"iv"},
                                                        {1, u"I", u"i"}}};
    std::u16string text;
    for (const Numeral& numeral : kNumerals) {
        for (; value >= numeral.value; value -= numeral.value)
            text += upper ? numeral.upper : numeral.lower;
    }
    return text;
}

// 1 A, 26 Z, 27 AA, 28 BB, as word processors letter their lists.
std::u16string letters(int value, bool upper) {
    // Counting from 0 makes 26 stay Z: 25 % 26 is 25 and 25 / 26 + 1 is one letter. 53 gives 52 %
    // 26 = 0 and 52 / 26 + 1 = 3, so AAA. `value` must be at least 1.
    const char16_t letter = char16_t((upper ? u'A' : u'a') + (value - 1) % 26);
    return std::u16string(size_t((value - 1) / 26 + 1), letter);
}

constexpr int kMaxRoman = 3999;
// Longer letter numbers are no list a writer makes; they are given in decimal rather than spelled out.
constexpr int kMaxLetters = 26 * 100;

// `value` as `format` shows it; `known` is cleared for a format given in decimal instead.
std::u16string spell(int value, int format, bool& known) {
    // Stays true when a Roman or letter number is out of range and falls back to decimal; only a
    // format without a case here clears it.
    known = true;
    switch (format) {
    case Decimal:
        return decimal(value);
    case DecimalTwoDigits:
        return value >= 0 && value < 10 ? u"0" + decimal(value) : decimal(value);
    case UpperRoman:
    case LowerRoman:
        if (value >= 1 && value <= kMaxRoman)
            return roman(value, format == UpperRoman);
        return decimal(value);
    case UpperLetter:
    case LowerLetter:
        if (value >= 1 && value <= kMaxLetters)
            return letters(value, format == UpperLetter);
        return decimal(value);
    case Bullet:
    // Any visible bullet comes from the literal characters of the level's text, not from a number.
    case NoNumber:
        return {};
    default:
        known = false;
        return decimal(value);
    }
}

constexpr std::u16string_view kFollowers[] = {u"\t", u" ", u""};

} // namespace

void ListTables::beginList() {
    lists_.emplace_back();
    // The new list has no levels yet, so level() must not go on to take the last of them.
    reading_ = Reading::None;
}

void ListTables::setListId(int id) {
    if (lists_.empty())
        return;
    lists_.back().id = id;
    // The map holds an index because the vector may move its elements as it grows. The first list
    // with an id keeps it; a later duplicate is stored but not found by that id.
    listsById_.try_emplace(id, lists_.size() - 1);
}

void ListTables::beginOverride() {
    overrides_.emplace_back();
}

void ListTables::setOverrideListId(int id) {
    if (!overrides_.empty())
        overrides_.back().listId = id;
}

void ListTables::setOverrideNumber(int number) {
    if (overrides_.empty())
        return;
    overrides_.back().number = number;
    // As with list ids, the first override to claim a number keeps it.
    overridesByNumber_.try_emplace(number, overrides_.size() - 1);
}

void ListTables::beginOverrideLevel() {
    if (!overrides_.empty())
        overrides_.back().levels.emplace_back();
}

void ListTables::setOverrideStartAt(int startAt) {
    if (!overrides_.empty() && !overrides_.back().levels.empty())
        overrides_.back().levels.back().startAt = startAt;
}

void ListTables::beginLevel(bool inOverride) {
    // Cleared first, so that when there is nothing to attach the level to, level() returns null
    // instead of the level read before.
    reading_ = Reading::None;
    if (inOverride) {
        if (overrides_.empty() || overrides_.back().levels.empty())
            return;
        overrides_.back().levels.back().format.emplace();
        reading_ = Reading::OverrideFormat;
    } else if (!lists_.empty()) {
        lists_.back().levels.emplace_back();
        reading_ = Reading::ListLevel;
    }
}

// The level now being filled, or null. The pointer is looked up afresh on each call, since adding
// another level or list may move the one it points to.
ListLevel* ListTables::level() {
    switch (reading_) {
    case Reading::ListLevel:
        return &lists_.back().levels.back();
    case Reading::OverrideFormat:
        return &*overrides_.back().levels.back().format;
    case Reading::None:
        break;
    }
    return nullptr;
}

const ListTables::List* ListTables::listOf(const Override& override) const {
    const auto found = listsById_.find(override.listId);
    return found == listsById_.end() ? nullptr : &lists_[found->second];
}

// An override's format replaces the list's level as a whole, while its start value applies on its
// own, even over the list's format. `startAt` is left untouched when there is no such level.
const ListLevel* ListTables::levelOf(const Override& override, const List& list, size_t index,
                                     int* startAt) const {
    const OverrideLevel* changed = index < override.levels.size() ? &override.levels[index] : nullptr;
    const ListLevel* level = changed && changed->format   ? &*changed->format
                             : index < list.levels.size() ? &list.levels[index]
                                                          : nullptr;
    if (level && startAt)
        *startAt = changed && changed->startAt ? *changed->startAt : level->startAt;
    return level;
}

std::optional<ListNumber> ListTables::next(int number, int levelIndex) {
    const auto found = overridesByNumber_.find(number);
    if (found == overridesByNumber_.end() || levelIndex < 0 || size_t(levelIndex) >= kListLevels)
        return std::nullopt;
    // Lookups that fail return before any counter is touched, so a paragraph without a usable
    // level does not disturb the numbering.
    const Override* override = &overrides_[found->second];
    const List* list = listOf(*override);
    const size_t index = size_t(levelIndex);
    int startAt = 1;
    const ListLevel* level = list ? levelOf(*override, *list, index, &startAt) : nullptr;
    if (!level)
        return std::nullopt;

    auto& counts = counts_[number];
    // The first use takes the start value itself and later ones add 1: a start of 3 gives 3, 4, 5.
    counts[index] = counts[index] ? *counts[index] + 1 : startAt;
    // Moving on at this level makes deeper levels start over: after 1.1 and 1.2, a new 2 is
    // followed by 2.1. Levels marked noRestart keep counting.
    for (size_t deeper = index + 1; deeper < kListLevels; ++deeper) {
        const ListLevel* below = levelOf(*override, *list, deeper, nullptr);
        if (!below || !below->noRestart)
            counts[deeper].reset();
    }

    ListNumber shown;
    shown.font = level->font;
    // The first character of the text holds its length, and the rest is the template. The stated
    // length is capped to the characters present, so the loop cannot run past the end.
    const size_t length = level->text.empty() ? 0 : std::min<size_t>(level->text[0], level->text.size() - 1);
    for (size_t at = 1; at <= length; ++at) {
        const char16_t c = level->text[at];
        // Places count from 1, like `at`. A character at such a place is the index of the level
        // whose number goes there: with places 1 and 3, the characters 0, '.', 1 give "2.1" when
        // those levels stand at 2 and 1.
        const bool placeholder = level->numberPlaces.find(char16_t(at)) != std::u16string::npos;
        if (!placeholder || c >= kListLevels) {
            shown.text += c;
            continue;
        }
        int shownStart = 1;
        const ListLevel* of = levelOf(*override, *list, c, &shownStart);
        if (!of)
            continue;
        bool known = true;
        // A level not counted yet shows its start value, but that is not stored, so its first own
        // paragraph still begins there.
        shown.text += spell(counts[c].value_or(shownStart), of->format, known);
        if (!known)
            shown.otherFormats.push_back(of->format);
    }
    // 0 adds a tab, 1 a space and 2 nothing; a value outside the table also adds nothing.
    if (level->follow >= 0 && size_t(level->follow) < std::size(kFollowers))
        shown.text += kFollowers[level->follow];
    return shown;
}

} // namespace corvane::rtf
