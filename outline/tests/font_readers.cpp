/*
 * Reads a written font through outside programs and through FreeType itself. The program wrappers
 * build a command line and share one runner, which returns the exit code and the mixed output for
 * the test to judge; FontForge's output is further reduced to a bit mask. In process, a face
 * object owns its own FreeType library, and the outline and drawing functions load into that
 * face's glyph slot, so their results are copies that outlive the next load.
 */
#include "font_readers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include FT_MODULE_H
#include FT_OUTLINE_H

extern char** environ;

namespace fixtures {

ReaderResult RunReader(const std::vector<std::string>& argv,
                       const std::vector<std::string>& extraEnvironment) {
    ReaderResult result;
    int ends[2];
    if (pipe(ends) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    // The arrays only point into the caller's strings and must end in a null pointer. posix_spawn
    // does not search PATH, so argv[0] has to be a path.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e)
        environment.push_back(*e);
    for (const std::string& e : extraEnvironment)
        environment.push_back(const_cast<char*>(e.c_str()));
    environment.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent keeps the write end open, read() would never report the end of the output.
    close(ends[1]);
    char buffer[4096];
    ssize_t got;
    // Output is drained before the wait: a program that fills the pipe would otherwise block on
    // writing while the parent waits for it to exit.
    while (spawned == 0 && (got = read(ends[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, size_t(got));
    close(ends[0]);
    if (spawned != 0) {
        result.output = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return result;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

ReaderResult Ftlint(const std::filesystem::path& font, int ppem, int version) {
    return RunReader({"/usr/bin/ftlint", std::to_string(ppem), font.string()},
                     {"FREETYPE_PROPERTIES=truetype:interpreter-version=" + std::to_string(version)});
}

namespace {

// sys.exit with a text writes it to stderr and exits with 1, so the reason reaches the result's
// output. A checksum covers the table padded to four bytes (length 5 gives 8), and head is summed
// with bytes 8 to 11 as zero, since that field is filled in afterwards to bring the whole file's
// sum to 0xB1B0AFBA.
constexpr const char* kFontToolsScript = R"(
import struct, sys
from fontTools.ttLib import TTFont
from fontTools.ttLib.sfnt import calcChecksum
path, count = sys.argv[1], int(sys.argv[2])
data = open(path, 'rb').read()
font = TTFont(path, lazy=True, checkChecksums=2)
# post format 2.5 is not read by fontTools: name the glyphs here.
font.setGlyphOrder(['.notdef', 'g1', 'g2', 'g3'] + ['symbol%d' % i for i in range(count - 4)])
for tag in sorted(font.reader.keys()):
    entry = font.reader.tables[tag]
    raw = data[entry.offset:entry.offset + entry.length]
    padded = data[entry.offset:entry.offset + ((entry.length + 3) & ~3)]
    if tag == 'head':
        padded = padded[:8] + b'\0\0\0\0' + padded[12:]
    if calcChecksum(padded) != entry.checkSum:
        sys.exit('checksum of %s' % tag)
    if tag == 'post':
        if raw[:4] != b'\x00\x02\x50\x00' or struct.unpack('>H', raw[32:34])[0] != count:
            sys.exit('post header')
        continue
    font[tag]
glyf = font['glyf']
for name in font.getGlyphOrder():
    glyph = glyf[name]
    glyph.expand(glyf)
    if glyph.numberOfContours > 0:
        glyph.getCoordinates(glyf)
if font['maxp'].numGlyphs != count or len(font['loca']) != count + 1:
    sys.exit('glyph count')
words = data + b'\0' * (-len(data) % 4)
total = sum(struct.unpack('>%dI' % (len(words) // 4), words)) & 0xFFFFFFFF
if total != 0xB1B0AFBA:
    sys.exit('file checksum %08X' % total)
print('OK')
)";

constexpr const char* kFontForgeScript = R"(
import fontforge, sys
font = fontforge.open(sys.argv[1])
print('font %d' % font.validate(True))
for glyph in font.glyphs():
    print('%s %d' % (glyph.glyphname, glyph.validate(True)))
)";

} // namespace

ReaderResult FontTools(const std::filesystem::path& font, int glyphCount) {
    return RunReader({"/usr/bin/python3", "-c", kFontToolsScript, font.string(), std::to_string(glyphCount)});
}

ReaderResult FontForgeValidation(const std::filesystem::path& font) {
    return RunReader({"/usr/bin/fontforge", "-quiet", "-lang=py", "-c", kFontForgeScript, font.string()});
}

unsigned ValidationFlags(const std::string& output) {
    unsigned flags = 0;
    bool sawFont = false;
    std::istringstream lines(output);
    std::string name;
    unsigned mask = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        // eof() holds only when the number ends the line, so other messages are passed over unless
        // they too are one word and a number. `font 8` and `symbol0 36` together give 44.
        if (fields >> name >> mask && fields.eof()) {
            flags |= mask;
            sawFont |= name == "font";
        }
    }
    // Without the font's own line the run counts as failed, since 0 would read as no findings.
    return sawFont ? flags : ~0u;
}

FreeTypeFace::FreeTypeFace(const std::filesystem::path& font, int interpreterVersion) {
    if (FT_Init_FreeType(&library_) != 0)
        return;
    FT_UInt version = FT_UInt(interpreterVersion);
    FT_Property_Set(library_, "truetype", "interpreter-version", &version);
    if (FT_New_Face(library_, font.c_str(), 0, &face_) != 0)
        face_ = nullptr;
}

FreeTypeFace::~FreeTypeFace() {
    // The face goes first: FT_Done_FreeType also destroys the library's remaining faces, so the
    // reverse order would release the face twice.
    if (face_)
        FT_Done_Face(face_);
    if (library_)
        FT_Done_FreeType(library_);
}

std::vector<FT_Vector> OutlinePoints(FT_Face face, FT_UInt index, int ppem, bool hinted) {
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)) != 0)
        return {};
    // NO_AUTOHINT keeps FreeType's own hinter out, so that a shift comes from the font's
    // instructions.
    if (FT_Load_Glyph(face, index, hinted ? FT_LOAD_NO_AUTOHINT : FT_LOAD_NO_HINTING) != 0)
        return {};
    const FT_Outline& outline = face->glyph->outline;
    return {outline.points, outline.points + outline.n_points};
}

double LargestPointDistance(const std::vector<FT_Vector>& a, const std::vector<FT_Vector>& b) {
    double largest = 0;
    // Only indices that both outlines have are compared, so an empty outline gives 0 and the sizes
    // need a check of their own. The larger axis counts: differences of 32 and 96 units give 1.5
    // pixels.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(
            {largest, std::fabs(double(a[i].x - b[i].x)) / 64, std::fabs(double(a[i].y - b[i].y)) / 64});
    return largest;
}

std::vector<uint8_t> RenderAtSourceScale(FT_Face face, FT_ULong code, double scaleX, double scaleY,
                                         int originX, int originY, int width, int height) {
    std::vector<uint8_t> ink(size_t(width) * height);
    if (FT_Load_Char(face, code, FT_LOAD_NO_SCALE) != 0)
        return ink;
    FT_Outline& outline = face->glyph->outline;
    // Font units are twice the Zarn units, which are (pixel - origin) * scale; 26.6 output, rows upwards.
    FT_Matrix matrix{FT_Fixed(65536.0 * 64 / (2 * scaleX)), 0, 0, FT_Fixed(-65536.0 * 64 / (2 * scaleY))};
    // With scaleX 4 and originX 10, pixel column 15 is font x 2 * 5 * 4 = 40; the matrix makes it
    // 40 * 8 = 320 and the shift adds 640, giving 960 = 64 * 15. In y the sign flips, so source
    // row 0 lands at the top, 64 * height.
    FT_Outline_Transform(&outline, &matrix);
    FT_Outline_Translate(&outline, FT_Pos(64 * originX), FT_Pos(64 * (height - originY)));
    std::vector<uint8_t> gray(size_t(width) * height);
    FT_Bitmap bitmap{};
    bitmap.rows = unsigned(height);
    bitmap.pitch = width;
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    // The rasteriser's pool holds a bounded number of cells per row: a long ragged stroke along a row
    // holds more, so the glyph is drawn in strips of columns. The ink stays empty where it fails.
    constexpr int kStrip = 256;
    for (int left = 0; left < width; left += kStrip) {
        bitmap.width = unsigned(std::min(kStrip, width - left));
        bitmap.buffer = gray.data() + left;
        if (FT_Outline_Get_Bitmap(face->glyph->library, &outline, &bitmap) != 0)
            return ink;
        // Moves the next strip's columns to x = 0, where its bitmap starts; a width of 600 is
        // drawn as 256, 256 and 88 columns.
        FT_Outline_Translate(&outline, -64 * kStrip, 0);
    }
    // The threshold waits until the last strip is drawn, so a failure in the loop returns `ink`
    // still all 0.
    for (size_t i = 0; i < gray.size(); ++i)
        ink[i] = gray[i] >= 128;
    return ink;
}

} // namespace fixtures
