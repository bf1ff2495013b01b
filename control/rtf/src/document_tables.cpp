#include "document_tables.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace corvane::rtf {

namespace {

constexpr int kSymbolCharacterSet = 2;
constexpr unsigned kWindows1252 = 1252;

struct CharacterSetPage {
    int characterSet;
    unsigned codePage;
};
// Windows' code page of each font character set.
constexpr std::array<CharacterSetPage, 17> kCodePages{{
    {77, 10000}, // Mac Roman
    {128, 932},  // Shift JIS
    {129, 949},  // Hangul
    {130, 1361}, // Johab
    {134, 936},  // GB 2312
    {136, 950},  // Big5
    {161, 1253}, // Greek
    {162, 1254}, // Turkish
    {163, 1258}, // Vietnamese
    {177, 1255}, // Hebrew
    {178, 1256}, // Arabic
    {186, 1257}, // Baltic
    {204, 1251}, // Cyrillic
    {222, 874},  // Thai
    {238, 1250}, // Central European
    {254, 437},  // PC 437
    {255, 850},  // OEM
}};

constexpr std::u16string_view kBlanks = u" \t\r\n";

// Colours this close in every channel look the same to a reader.
constexpr int kIndistinctChannel = 16;

} // namespace

void FontTable::define(int number) {
    defining_ = &fonts_[number];
    *defining_ = {};
}

void FontTable::setCharacterSet(int characterSet) {
    if (defining_)
        defining_->characterSet = characterSet;
}

void FontTable::setCodePage(int codePage) {
    if (defining_ && codePage > 0)
        defining_->codePage = unsigned(codePage);
}

void FontTable::nameCharacter(char16_t c) {
    if (!defining_ || defining_->named)
        return;
    if (c == u';') {
        defining_->named = true;
        std::u16string& name = defining_->name;
        name.erase(0, std::min(name.size(), name.find_first_not_of(kBlanks)));
        name.erase(name.find_last_not_of(kBlanks) + 1);
        return;
    }
    defining_->name += c;
}

const FontTable::Font* FontTable::find(int font) const {
    const auto found = fonts_.find(font);
    return found == fonts_.end() ? nullptr : &found->second;
}

unsigned FontTable::codePageOf(int font, unsigned documentCodePage) const {
    const Font* entry = find(font);
    if (!entry)
        return documentCodePage;
    if (entry->codePage)
        return entry->codePage;
    const auto page = std::ranges::find(kCodePages, entry->characterSet, &CharacterSetPage::characterSet);
    if (page != kCodePages.end())
        return page->codePage;
    // The symbol set's bytes are picture numbers, read as Windows-1252 writes them; the ANSI and default
    // sets, and sets no code page belongs to, are the document's.
    return entry->characterSet == kSymbolCharacterSet ? kWindows1252 : documentCodePage;
}

const std::u16string* FontTable::symbolFontName(int font) const {
    const Font* entry = find(font);
    return entry && entry->characterSet == kSymbolCharacterSet ? &entry->name : nullptr;
}

void ColourTable::character(char16_t c) {
    if (c != u';')
        return;
    auto channel = [](int value) { return Rgb(std::clamp(value, 0, 255)); };
    colours_.push_back(any_ ? channel(red_) << 16 | channel(green_) << 8 | channel(blue_) : kNoColour);
    red_ = green_ = blue_ = 0;
    any_ = false;
}

Rgb ColourTable::colour(int index) const {
    return index >= 0 && size_t(index) < colours_.size() ? colours_[size_t(index)] : kNoColour;
}

bool Indistinct(Rgb text, Rgb background) {
    if (text == kNoColour || background == kNoColour)
        return false;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = int(text >> shift & 0xFF), b = int(background >> shift & 0xFF);
        if (std::abs(a - b) > kIndistinctChannel)
            return false;
    }
    return true;
}

} // namespace corvane::rtf
