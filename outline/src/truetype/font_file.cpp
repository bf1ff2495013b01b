// Building the working Zarn font and writing it to a file: for a new inkmark, or as a file the user chose.
#include "corvane/outline/font_file.h"

#include "corvane/base/files.h"
#include "corvane/base/random.h"
#include "corvane/base/text.h"
#include "corvane/outline/tt_font.h"
#include "corvane/outline/zarn_font_source.h"

#include <memory>

namespace corvane {
namespace {

// Lets the holder release a font through TTFontDestroy on every return path.
struct FontDeleter {
    void operator()(TT_font* font) const { TTFontDestroy(font); }
};
using FontHolder = std::unique_ptr<TT_font, FontDeleter>;

// Builds the font; null with the failure's text set when that fails.
FontHolder BuildFont(const FontSource& source, FontBuildFrame* frame, TT_glyph* lastGlyph,
                     std::string& failure) {
    FontHolder font(TTFontCreate());
    if (!font || TTFontBuild(font.get(), source, frame) != 0 || !TTFontLastGlyph(font.get())) {
        failure = kFontBuildFailure;
        return nullptr;
    }
    // Copied because the font dies with its holder. This comes before the error check, so the
    // caller's glyph is filled even when that check fails.
    if (lastGlyph)
        *lastGlyph = *TTFontLastGlyph(font.get());
    if (font->Error() != 0) {
        failure = kFontMissing;
        return nullptr;
    }
    return font;
}

// Writes a built font into `path`; empty text or the failure's.
std::string WriteBuiltFont(TT_font& font, const char* path) {
    // The file object is local, so it is destroyed before SaveTrueTypeFont renames what was
    // written.
    TT_file file(path);
    if (file.Error() != 0)
        return kFontMissing;
    try {
        // The file's own error is checked as well, since a write can return 0 and still leave one
        // set.
        if (font.Write(file) != 0 || file.Error() != 0)
            return kFontWriteFailure;
    } catch (const CException&) {
        return kFontWriteFailure;
    }
    return {};
}

// Accepts both separators and drops the last one; a bare file name gives the current folder.
std::string FolderOf(const char* path) {
    const std::string p(path);
    const size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

void RemoveQuietly(const std::string& path) {
    try {
        CFile::Remove(path.c_str());
    } catch (const CException&) {
        // The file is left behind; nothing the user can act on.
    }
}

// The inkmark's font under the name `source` already carries.
InkmarkFontFile WriteNamedInkmarkFont(const FontSource& source, FontBuildFrame* frame) {
    InkmarkFontFile result;
    result.fontName = source.name;
    FontHolder font = BuildFont(source, frame, nullptr, result.failure);
    if (!font)
        return result;
    // A new, empty "~~~" file in the temporary folder, however long its name.
    result.path = corvane::createTempFile(corvane::tempFolder(), "~~~");
    // Without a temporary file nothing is written. Empty failure text means success, and the path
    // is set whether or not the write succeeds.
    result.failure = result.path.empty() ? kFontMissing : WriteBuiltFont(*font, result.path.c_str());
    return result;
}

} // namespace

// Returns 128 random bits as a decimal number, or empty text when the system gives no random
// bytes, which callers must check.
std::string UniqueFontName() {
    BYTE random[16] = {};
    if (!systemRandom(random, sizeof random))
        return {};
    unsigned __int128 value = 0;
    for (BYTE b : random)
        value = value << 8 | b;
    // The largest 128-bit value has 39 digits, so every name has the same length, with leading
    // zeros where needed.
    std::string digits(39, '0');
    // Fills from the right: 255 puts 5, 5 and 2 in the last three places and leaves the rest zero.
    for (size_t i = digits.size(); i-- > 0; value /= 10)
        digits[i] = char('0' + int(value % 10));
    return digits;
}

std::string InkmarkTitle(std::string_view fontName) {
    std::string name(fontName);
    // An empty name has no first character to replace; otherwise only that one is raised, so "oak"
    // becomes "Ambrel of Oak".
    if (!name.empty())
        name[0] = upperAnsi(name.substr(0, 1))[0];
    return "Ambrel of " + name;
}

// Drops the last four characters without looking at them: "oak.ttf" gives "oak", and a name of
// four or fewer gives empty text.
std::string FontNameFromFileName(std::string_view fileName) {
    return std::string(fileName.substr(0, fileName.size() > 4 ? fileName.size() - 4 : 0));
}

// Keeps the name already in the source and writes straight to the path, which is not opened unless
// the build succeeds.
std::string WriteFontFile(const FontSource& source, const char* path, FontBuildFrame* frame,
                          TT_glyph* lastGlyph) {
    std::string failure;
    FontHolder font = BuildFont(source, frame, lastGlyph, failure);
    if (!font)
        return failure;
    return WriteBuiltFont(*font, path);
}

// The source is taken by value, so the new name does not reach the caller's copy.
InkmarkFontFile WriteInkmarkFont(FontSource source, FontBuildFrame* frame) {
    source.name = UniqueFontName();
    if (source.name.empty())
        return {{}, {}, kFontBuildFailure};
    return WriteNamedInkmarkFont(source, frame);
}

InkmarkFontFile WriteInkmarkFont(CZarnFontBuilder* font, FontBuildFrame* frame) {
    const std::string name = UniqueFontName();
    if (name.empty())
        return {{}, {}, kFontBuildFailure};
    // The name must be set before ReadZarnFont, because the source read from the builder supplies
    // the name used for the file.
    font->SetFontName(name.c_str());
    return WriteNamedInkmarkFont(ReadZarnFont(font), frame);
}

// The font's name comes from fileName, not from path. Building comes first, so a failed build
// creates no file.
std::string SaveTrueTypeFont(FontSource source, std::string_view fileName, const char* path,
                             FontBuildFrame* frame) {
    source.name = FontNameFromFileName(fileName);
    std::string failure;
    FontHolder font = BuildFont(source, frame, nullptr, failure);
    if (!font)
        return failure;
    // Writing beside the target leaves an existing file at the path untouched if the write fails,
    // and keeps the rename within one folder.
    const std::string beside = corvane::createTempFile(FolderOf(path), "~~~");
    if (beside.empty())
        return kFontMissing;
    failure = WriteBuiltFont(*font, beside.c_str());
    if (failure.empty()) {
        try {
            CFile::Rename(beside.c_str(), path);
            return {};
        } catch (const CException&) {
            failure = kFontWriteFailure;
        }
    }
    // Reached only after a failed write or rename; errors are swallowed here so the first
    // failure's text is the one returned.
    RemoveQuietly(beside);
    return failure;
}

// Names the builder too; the call below derives the same name again from the same fileName.
std::string SaveTrueTypeFont(CZarnFontBuilder* font, std::string_view fileName, const char* path,
                             FontBuildFrame* frame) {
    const std::string name = FontNameFromFileName(fileName);
    font->SetFontName(name.c_str());
    return SaveTrueTypeFont(ReadZarnFont(font), fileName, path, frame);
}

} // namespace corvane
