// Writing the working Zarn font as a TrueType file: the sequence behind creating an inkmark (a
// temporary font file under a name no other inkmark font has) and behind saving the font as a file the
// user chose.
#pragma once

#include "corvane/outline/font_build_frame.h"
#include "corvane/outline/font_source.h"
#include "corvane/outline/tt_glyph.h"
#include "corvane/outline/zarn_font.h"

#include <string>
#include <string_view>

namespace corvane {

// Failure texts of the sequence.
inline constexpr const char* kFontBuildFailure =
    "Failed to create True Type Font\n Please contact support service";
inline constexpr const char* kFontMissing = "Missing or bad TrueType Font";
inline constexpr const char* kFontWriteFailure = "Error writing TrueType file";

// A font name that no other font shares: 128 random bits of the system as 39 decimal digits (digits pass
// the family name's case rules unchanged and make a valid PostScript name). Empty when the system gives no
// random bytes.
std::string UniqueFontName();

// The inkmark's title: "Ambrel of " and the font name with its first character in upper case.
std::string InkmarkTitle(std::string_view fontName);

// The font name of a TrueType file name: the name without its last four characters (".ttf").
std::string FontNameFromFileName(std::string_view fileName);

// Creates a font object, builds it from `source` and writes it to `path`. Returns an empty text on success,
// else the failure's text; `lastGlyph`, when given, receives the symbol's glyph.
std::string WriteFontFile(const FontSource& source, const char* path, FontBuildFrame* frame,
                          TT_glyph* lastGlyph = nullptr);

struct InkmarkFontFile {
    std::string fontName;
    // The temporary file that holds the font; the caller removes it once the engine has read it.
    std::string path;
    // Empty on success.
    std::string failure;
};

// The font of a new inkmark: `source` under a unique name, written to a new "~~~" file in the temp folder
// (made only once the font has been built).
InkmarkFontFile WriteInkmarkFont(FontSource source, FontBuildFrame* frame);

// The same from the session's working Zarn font, whose name becomes the unique name first (the session
// shows it as the inkmark's title).
InkmarkFontFile WriteInkmarkFont(CZarnFontBuilder* font, FontBuildFrame* frame);

// Saves the font under the name the file name gives, to `path`: written to a new file beside it and then
// renamed over it, so a failed write never loses the file that was there. Empty text or the failure's.
std::string SaveTrueTypeFont(FontSource source, std::string_view fileName, const char* path,
                             FontBuildFrame* frame);
// The same from the session's working Zarn font, which takes the name the file name gives.
std::string SaveTrueTypeFont(CZarnFontBuilder* font, std::string_view fileName, const char* path,
                             FontBuildFrame* frame);

} // namespace corvane
