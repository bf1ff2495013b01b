/*
 * Makes the fonts that the tests write and takes written fonts apart again. The sources build on
 * one another: a polygon helper gives straight contours, the plain symbol adds edge numbers and a
 * curve, and the hinted symbol is the plain one plus commands, so a change to the plain outline
 * reaches both. For reading, a file is loaded whole, its directory is parsed with the big-endian
 * helpers, and a table is cut out by its tag.
 */
#include "font_fixtures.h"

#include "corvane/outline/font_file.h"
#include "corvane/outline/tt_font.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace corvane;

namespace fixtures {

SourceContour Polygon(std::vector<std::pair<float, float>> points) {
    SourceContour contour;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [x0, y0] = points[i];
        // The inner two points repeat the ends, which keeps the four-point segment straight. The
        // index wraps, so three points give three segments, the last from point 2 back to point 0.
        const auto [x1, y1] = points[(i + 1) % points.size()];
        SourceSegment s;
        s.points = {SourcePoint{x0, y0}, {x0, y0}, {x1, y1}, {x1, y1}};
        contour.push_back(s);
    }
    return contour;
}

namespace {

// Edge numbers of the square's sides, set on the segments that end on them.
void MarkEdges(SourceContour& contour, float low, float high, int16_t edgeLow, int16_t edgeHigh) {
    for (SourceSegment& s : contour) {
        const SourcePoint end = s.points[3];
        // The comparison is exact, so `low` and `high` must be the very values used for the
        // corners: in the outer square the segment ending at (100, 600) gets 0 for x and 3 for y.
        // A coordinate on neither side gets -1.
        s.edgeRef[0] = end.x == low ? edgeLow : end.x == high ? edgeHigh : int16_t(-1);
        s.edgeRef[1] = end.y == low ? edgeLow : end.y == high ? edgeHigh : int16_t(-1);
    }
}

} // namespace

FontSource PlainSymbolFont() {
    FontSource font;
    font.name = "test signature";
    SourceSymbol symbol;
    symbol.contours.push_back(Polygon({{100, 100}, {100, 600}, {600, 600}, {600, 100}}));
    // The inner square runs the opposite way round to the outer one, so a nonzero winding fill
    // leaves it as a hole.
    symbol.contours.push_back(Polygon({{200, 200}, {500, 200}, {500, 500}, {200, 500}}));
    MarkEdges(symbol.contours[0], 100, 600, 0, 3);
    MarkEdges(symbol.contours[1], 200, 500, 1, 2);
    // A bowl: a cubic down and back up, closed by a line.
    SourceContour bowl;
    SourceSegment curve;
    curve.type = SourceSegment::cubic;
    // Halfway along, the curve is at its lowest, (800, 200): y is (500 + 3 * 100 + 3 * 100 + 500)
    // / 8.
    curve.points = {SourcePoint{700, 500}, {700, 100}, {900, 100}, {900, 500}};
    SourceSegment lid;
    lid.points = {SourcePoint{900, 500}, {900, 500}, {700, 500}, {700, 500}};
    bowl.push_back(curve);
    bowl.push_back(lid);
    symbol.contours.push_back(bowl);
    font.symbols.push_back(symbol);
    return font;
}

FontSource HintedSymbolFont() {
    FontSource font = PlainSymbolFont();
    // The same commands suit each list because the square's edges have the same numbers in x and
    // in y.
    for (auto& hints : font.symbols[0].hints) {
        hints.push_back({0, -1, 0, -1, -1}); // anchor the outer edges
        hints.push_back({3, -1, 0, -1, -1});
        hints.push_back({1, 0, 3, -1, -1}); // inner low edge linked from the outer one
        hints.push_back({2, -1, 5, 3, -1}); // inner high edge from the outer high edge, gray
        hints.push_back({2, -1, 9, 0, 3});  // and interpolated between the outer edges
    }
    return font;
}

InkmarkFont EditorInkmarkFont() {
    const corvane::InkmarkFontFile written = corvane::WriteInkmarkFont(PlainSymbolFont(), nullptr);
    EXPECT_EQ(written.failure, "");
    InkmarkFont font{written.fontName, corvane::InkmarkTitle(written.fontName), ReadFile(written.path)};
    std::filesystem::remove(written.path);
    return font;
}

std::filesystem::path TempPath(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / name;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFont(const FontSource& source, const std::filesystem::path& path, int64_t time) {
    TT_font font;
    font.SetClock([time] { return time; });
    // The build comes before the file is opened, so a failed build creates nothing at `path`. A
    // failing ASSERT leaves only this function, and the calling test runs on.
    ASSERT_EQ(font.Build(source), 0);
    TT_file file(path.c_str());
    ASSERT_EQ(file.Error(), 0) << path;
    ASSERT_EQ(font.Write(file), 0);
}

uint16_t Be16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b.at(at) << 8 | b.at(at + 1));
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(Be16(b, at)) << 16 | Be16(b, at + 2);
}

std::vector<TableEntry> Directory(const std::vector<uint8_t>& file) {
    std::vector<TableEntry> entries;
    for (size_t i = 0; i < Be16(file, 4); ++i) {
        // The header is 12 bytes, with the table count at offset 4, and a record takes 16: the
        // third starts at 12 + 16 * 2 = 44.
        const size_t at = 12 + 16 * i;
        entries.push_back({std::string(file.begin() + at, file.begin() + at + 4), Be32(file, at + 4),
                           Be32(file, at + 8), Be32(file, at + 12)});
    }
    return entries;
}

std::vector<uint8_t> Table(const std::vector<uint8_t>& file, const std::string& tag) {
    for (const TableEntry& e : Directory(file)) {
        if (e.tag == tag)
            return {file.begin() + e.offset, file.begin() + e.offset + e.length};
    }
    ADD_FAILURE() << "no table " << tag;
    return {};
}

} // namespace fixtures
