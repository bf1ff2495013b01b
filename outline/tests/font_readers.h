// Independent readers of a written font: FreeType's ftlint under both interpreters, fontTools, FontForge's
// validation, and FreeType itself linked in for outlines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ft2build.h>
#include <string>
#include <vector>
#include FT_FREETYPE_H

namespace fixtures {

struct ReaderResult {
    int exitCode = -1;
    std::string output;
};
// Runs a program directly (no shell) with `extraEnvironment` ("NAME=value") added.
ReaderResult RunReader(const std::vector<std::string>& argv,
                       const std::vector<std::string>& extraEnvironment = {});

// ftlint at `ppem` with the TrueType interpreter `version` (35 or 40).
ReaderResult Ftlint(const std::filesystem::path& font, int ppem, int version);
// fontTools decompiles every table but post (checked by its bytes), compares every table checksum and the
// whole file's sum; prints "OK" last.
ReaderResult FontTools(const std::filesystem::path& font, int glyphCount);
// FontForge's validation mask of the font and of each glyph, as "font <mask>" and "<glyph> <mask>" lines.
ReaderResult FontForgeValidation(const std::filesystem::path& font);

// The union of the masks FontForgeValidation printed; all bits set when it printed none for the font.
unsigned ValidationFlags(const std::string& output);
// FontForge's flag for outlines that run counter-clockwise, which the glyphs' traced outlines do.
inline constexpr unsigned kWrongDirection = 0x8;

// A face of one font file; FreeType's library with the chosen interpreter.
class FreeTypeFace {
public:
    FreeTypeFace(const std::filesystem::path& font, int interpreterVersion = 40);
    ~FreeTypeFace();
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    FT_Face face() const { return face_; }
    bool ok() const { return face_ != nullptr; }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// Outline points (26.6) of glyph `index` at `ppem`, hinted or not; empty when loading fails.
std::vector<FT_Vector> OutlinePoints(FT_Face face, FT_UInt index, int ppem, bool hinted);
// Largest distance, in pixels (26.6 units / 64), between corresponding points of two outlines of one glyph.
double LargestPointDistance(const std::vector<FT_Vector>& a, const std::vector<FT_Vector>& b);

// The glyph of `code`, unscaled, drawn over the pixels of a `width` x `height` source image through the
// editor's world transform (font units per pixel, origin in pixels): one byte a pixel, rows top-down, 1
// where the glyph covers at least half the pixel; all 0 when FreeType cannot draw it.
std::vector<uint8_t> RenderAtSourceScale(FT_Face face, FT_ULong code, double scaleX, double scaleY,
                                         int originX, int originY, int width, int height);

} // namespace fixtures
