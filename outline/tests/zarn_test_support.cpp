/*
 * Builds contours and edge lists from plain values and turns hint data into text. With the text a
 * test can compare a whole result at once, and a failure prints both sides. DescribeHintData
 * reuses the command lines of DescribeHints, so a change to their format also reaches the expected
 * strings in the command table.
 */
#include "zarn_test_support.h"

#include <sstream>

namespace corvane::testing {

std::unique_ptr<CZarnContour> PolygonContour(const std::vector<ZarnPoint>& corners) {
    auto contour = std::make_unique<CZarnContour>();
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const ZarnPoint& from = corners[i];
        // The remainder closes the contour: with four corners the last line runs from corner 3 to
        // corner (3 + 1) % 4 = 0.
        const ZarnPoint& to = corners[(i + 1) % corners.size()];
        contour->AddSegment(MakeZarnSegment(kZarnLine, from, from, to, to));
    }
    // These describe the contour as a whole, so they wait until the last segment has been added.
    contour->ComputeTurns();
    contour->ComputeBounds();
    contour->ComputeOrientation();
    return contour;
}

ZarnEdge ListEdge(SHORT index, SHORT position, LONG kind, SHORT partner, SHORT start, SHORT end) {
    // Fields not set below stay zero; owner and linked are null until a test fills them in.
    ZarnEdge edge{};
    edge.index = index;
    edge.position = position;
    edge.kind = kind;
    edge.partner = partner;
    edge.rangeStart = start;
    edge.rangeEnd = end;
    return edge;
}

void FillEdgeList(CZarnEdgeArray& list, const std::vector<ZarnEdge>& edges) {
    for (const ZarnEdge& edge : edges)
        list.Add(edge);
}

std::vector<std::string> DescribeHints(const CZarnHintArray& hints) {
    std::vector<std::string> lines;
    for (SHORT i = 0; i < hints.GetSize(); ++i) {
        const ZarnHintCommand& h = hints[i];
        std::ostringstream line;
        line << h.kind << ' ' << h.edgeA << ' ' << h.edgeB << ' ' << h.reference1 << ' ' << h.reference2
             << ' ' << h.valueList << ' ' << h.valueIndex;
        lines.push_back(line.str());
    }
    return lines;
}

// The pointers owner and linked are left out, since their addresses differ between two fonts with
// equal hints. Ratios are written with the stream's default six significant digits, so smaller
// differences don't show.
std::string DescribeHintData(const CZarnSymbol& symbol) {
    std::ostringstream text;
    for (int direction = 0; direction < 2; ++direction) {
        const CZarnEdgeArray& edges = symbol.GetEdges(direction);
        text << "edges " << direction << ':';
        for (SHORT i = 0; i < edges.GetSize(); ++i) {
            const ZarnEdge& e = edges[i];
            text << ' ' << e.position << '/' << e.kind << '/' << e.partner << '/' << e.rangeStart << ','
                 << e.rangeEnd << '/' << e.reference;
        }
        text << "\nstems " << direction << ':';
        const CZarnStemArray& stems = symbol.GetStems(direction);
        for (SHORT i = 0; i < stems.GetSize(); ++i)
            text << ' ' << stems[i].rangeStart << ',' << stems[i].rangeEnd << '/' << stems[i].ratio;
        text << "\nhints " << direction << ':';
        for (const std::string& line : DescribeHints(symbol.GetHints(direction)))
            text << " [" << line << ']';
        text << '\n';
    }
    for (INT_PTR c = 0; c < symbol.GetContourCount(); ++c) {
        const CZarnEdgeRefArray& refs = symbol.GetContour(c)->GetEdgeRefs();
        text << "refs " << c << ':';
        for (SHORT i = 0; i < refs.GetSize(); ++i)
            for (const auto& point : refs[i].points)
                for (const ZarnEdgePair& pair : point)
                    text << ' ' << pair.lower << ',' << pair.upper << ',' << pair.ratio;
        text << '\n';
    }
    return text.str();
}

} // namespace corvane::testing
