// The TrueType font builder: turns the symbols of the working Zarn font into a TrueType font of twelve
// tables (glyph 0, three empty glyphs, one glyph per symbol) and writes it, checksummed, to a file. The
// TTFont... functions wrap it with an exception guard and the numbered errors below.
#pragma once

#include "corvane/outline/font_build_frame.h"
#include "corvane/outline/font_source.h"
#include "corvane/outline/tt_file.h"
#include "corvane/outline/tt_glyph.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CZarnFontBuilder;

// Error codes of the builder (their texts: TTFontErrorText).
inline constexpr int TT_ERROR_CANNOT_OPEN_TARGET = 4;
inline constexpr int TT_ERROR_NO_MEMORY = 7;
inline constexpr int TT_ERROR_BAD_TABLE_DATA = 15;
inline constexpr int TT_ERROR_UNHANDLED_EXCEPTION = 16;

class TT_font {
public:
    TT_font();
    ~TT_font();
    TT_font(const TT_font&) = delete;
    TT_font& operator=(const TT_font&) = delete;

    // Builds every table from `source`, one progress step before the first table and after each; 0 or
    // the code of the first table that failed. A font is built once.
    int Build(const corvane::FontSource& source, corvane::FontBuildFrame* frame = nullptr);
    // Writes the built font; 0. Write failures of the file throw CFileException.
    int Write(TT_file& file);

    int Error() const { return m_error; }
    int TableCount() const { return m_tableCount; }
    // The last glyph of the glyf table (the symbol's glyph), or null before a build.
    const TT_glyph* LastGlyph() const;
    // Where the build takes the time of its created and modified dates (seconds since 1970); the system
    // clock unless set.
    void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

private:
    struct Tables;
    std::unique_ptr<Tables> m_tables;
    std::function<int64_t()> m_clock;
    corvane::FontBuildFrame* m_frame = nullptr;
    int m_tableCount = 0;
    int m_error = 0;
};

// The text of an error code followed by "\n"; only "\n" for 14 and for codes outside 1 to 16.
std::string TTFontErrorText(int code);

// A new font object, or null when there is no memory.
TT_font* TTFontCreate();
// Builds the font inside an exception guard: a build error is shown (TTFontShowError) and returned; an
// exception shows "An Unhandled Exception in TrueType DLL\n" and gives 16.
int TTFontBuild(TT_font* font, const corvane::FontSource& source, corvane::FontBuildFrame* frame);
// The same from the working Zarn font, read inside the guard.
int TTFontBuild(TT_font* font, const CZarnFontBuilder* zarnFont, corvane::FontBuildFrame* frame);
void TTFontShowError(int code, corvane::FontBuildFrame* frame);
const TT_glyph* TTFontLastGlyph(const TT_font* font);
void TTFontDestroy(TT_font* font);
// Opens, writes and closes: 7 (no memory for the file object), 4 (the file cannot be opened) or the
// write's result.
int TTFontWrite(TT_font* font, const char* path);
