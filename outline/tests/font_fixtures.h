// Font sources for the TrueType writer tests and reading a written font back.
#pragma once

#include "corvane/outline/font_source.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {

// A line contour through the points (Zarn units), closed back to its first point.
corvane::SourceContour Polygon(std::vector<std::pair<float, float>> points);
// A symbol of one square ring (outer square 100..600, inner 200..500, Zarn units) and a cubic bowl, with
// hint commands of several types on the square's edges.
corvane::FontSource HintedSymbolFont();
// The same outline without hint commands.
corvane::FontSource PlainSymbolFont();

// The plain symbol font as the editor writes a new inkmark's font (named by random digits), with the face
// name the editor hands to the inkmark ("Ambrel of " and the digits).
struct InkmarkFont {
    std::string family;
    std::string faceName;
    std::vector<uint8_t> bytes;
};
InkmarkFont EditorInkmarkFont();

std::filesystem::path TempPath(const std::string& name);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);
// Builds `source` with the clock at `time` and writes it to `path`; the build's and the write's results
// must be 0.
void WriteFont(const corvane::FontSource& source, const std::filesystem::path& path, int64_t time = 0);

uint16_t Be16(const std::vector<uint8_t>& b, size_t at);
uint32_t Be32(const std::vector<uint8_t>& b, size_t at);

struct TableEntry {
    std::string tag;
    uint32_t checksum, offset, length;
};
std::vector<TableEntry> Directory(const std::vector<uint8_t>& file);
// The table's bytes (unpadded); fails the test when it is missing.
std::vector<uint8_t> Table(const std::vector<uint8_t>& file, const std::string& tag);

} // namespace fixtures
