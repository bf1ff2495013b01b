// The document's font and colour tables: which code page each font's bytes are written in, which fonts draw
// pictures rather than letters, and the colours text and backgrounds name by number.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane::rtf {

// An RGB colour as 0xRRGGBB; kNoColour for the automatic colour, an unknown entry or no colour at all.
using Rgb = uint32_t;
inline constexpr Rgb kNoColour = 0xFFFFFFFF;
inline constexpr Rgb kWhite = 0xFFFFFF;

class FontTable {
public:
    // The words of one entry: \f starts it, \fcharset and \cpg describe it, its text up to ';' names it.
    void define(int number);
    void setCharacterSet(int characterSet);
    void setCodePage(int codePage);
    void nameCharacter(char16_t c);

    // The code page `font`'s bytes are read in: its own (\cpg), its character set's, else the document's.
    unsigned codePageOf(int font, unsigned documentCodePage) const;
    // The name of `font` when it is a symbol font, whose characters the reader sees as its pictures; else
    // nothing.
    const std::u16string* symbolFontName(int font) const;

private:
    struct Font {
        std::u16string name;
        bool named = false; // the name ended with its ';'
        int characterSet = -1;
        unsigned codePage = 0;
    };
    const Font* find(int font) const;

    std::unordered_map<int, Font> fonts_;
    Font* defining_ = nullptr;
};

class ColourTable {
public:
    // \red, \green and \blue of the entry being read; ';' ends it (an entry without them is the automatic
    // colour).
    void setRed(int value) {
        red_ = value;
        any_ = true;
    }
    void setGreen(int value) {
        green_ = value;
        any_ = true;
    }
    void setBlue(int value) {
        blue_ = value;
        any_ = true;
    }
    void character(char16_t c);

    Rgb colour(int index) const;

private:
    std::vector<Rgb> colours_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool any_ = false;
};

// Whether a reader can tell text of colour `text` from a background of colour `background`.
bool Indistinct(Rgb text, Rgb background);

} // namespace corvane::rtf
