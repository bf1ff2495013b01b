// What a TrueType font is made from: the symbols of the editor's working Zarn font as plain data (contours
// of line and cubic segments in Zarn units, edge references, hint commands) with the font's name, its
// direction and the hint and guide slot values. The font builder reads nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

struct SourcePoint {
    float x = 0;
    float y = 0;
};

struct SourceSegment {
    enum Type : int { line = 0, cubic = 1 };
    int type = line;
    // Start, first handle, second handle, end.
    std::array<SourcePoint, 4> points{};
    // The hint edge on which the end point lies, per direction (0 x, 1 y), or -1.
    std::array<int16_t, 2> edgeRef{-1, -1};
};

using SourceContour = std::vector<SourceSegment>;

// A hint command: edges e and h, a type 0 to 10, and the two edges c1 and c2 (-1: no edge).
struct HintCommand {
    int16_t e = -1;
    int16_t h = -1;
    int type = 7;
    int16_t c1 = -1;
    int16_t c2 = -1;
};

struct SourceSymbol {
    uint16_t charCode = 65;
    std::vector<SourceContour> contours;
    // Per direction (0 x, 1 y), in list order.
    std::array<std::vector<HintCommand>, 2> hints;
};

struct FontSource {
    // ANSI text.
    std::string name;
    bool rightToLeft = false;
    // In symbol number order (1, 2, ...).
    std::vector<SourceSymbol> symbols;
    std::array<std::vector<int16_t>, 2> hintSlots;
    std::array<std::vector<int16_t>, 4> guideSlots;
};

} // namespace corvane
