// Reading the working Zarn font into the plain data the TrueType font builder takes.
#include "corvane/outline/zarn_font_source.h"

namespace corvane {
namespace {

SourcePoint PointOf(const ZarnPoint& p) {
    return {p.x, p.y};
}

// Copies one symbol into plain values through the accessor functions, so the result keeps no
// pointer into the Zarn font. Contours and their segments keep the order and index they have in
// the symbol.
SourceSymbol ReadSymbol(const CZarnSymbol* symbol) {
    SourceSymbol out;
    out.charCode = uint16_t(ZarnSymbolGetCharCode(symbol));
    for (int c = 0; c < ZarnSymbolGetContourCount(symbol); ++c) {
        const CZarnContour* contour = ZarnSymbolGetContour(symbol, c);
        SourceContour segments;
        for (int s = 0; s < ZarnContourGetSegmentCount(contour); ++s) {
            const ZarnSegment* segment = ZarnContourGetSegment(contour, s);
            ZarnPoint p[4];
            ZarnSegmentGetPoints(segment, &p[0], &p[1], &p[2], &p[3]);
            SourceSegment one;
            // Any type other than kZarnCubic is read as a line. All four points are copied for
            // either type.
            one.type = ZarnSegmentGetType(segment) == kZarnCubic ? SourceSegment::cubic : SourceSegment::line;
            one.points = {PointOf(p[0]), PointOf(p[1]), PointOf(p[2]), PointOf(p[3])};
            one.edgeRef = {ZarnContourGetEdgeRef(contour, s, 0), ZarnContourGetEdgeRef(contour, s, 1)};
            segments.push_back(one);
        }
        out.contours.push_back(std::move(segments));
    }
    for (int d = 0; d < 2; ++d) {
        for (int i = 0; i < ZarnSymbolGetHintCount(symbol, d); ++i) {
            ZarnHintCommand command{};
            // A hint is kept only when the getter succeeds, so a list can end up shorter than the
            // symbol's hint count.
            if (ZarnSymbolGetHint(symbol, &command, d, i))
                out.hints[d].push_back({command.edgeA, command.edgeB, int(command.kind), command.reference1,
                                        command.reference2});
        }
    }
    return out;
}

} // namespace

FontSource ReadZarnFont(const CZarnFontBuilder* font) {
    FontSource source;
    source.name = ZarnFontGetName(font);
    source.rightToLeft = ZarnFontIsRightToLeft(font) != FALSE;
    // The first two counts belong to the hint slot lists and the other four to the guide slot
    // lists, which is why guide list 0 reads counts[2].
    SHORT counts[6] = {};
    ZarnFontGetSlotCounts(font, &counts[0], &counts[1], &counts[2], &counts[3], &counts[4], &counts[5]);
    for (int list = 0; list < 2; ++list) {
        for (int i = 0; i < counts[list]; ++i)
            source.hintSlots[list].push_back(ZarnFontGetHintSlot(font, list, i));
    }
    for (int list = 0; list < 4; ++list) {
        for (int i = 0; i < counts[2 + list]; ++i)
            source.guideSlots[list].push_back(ZarnFontGetGuideSlot(font, list, i));
    }
    const int count = ZarnFontGetSymbolCount(font);
    // Symbols are looked up by number from 1, and a number without a symbol is skipped. An index
    // in source.symbols therefore need not be the number less one: if 2 is absent, symbol 3 lands
    // at index 1.
    for (int number = 1; number <= count; ++number) {
        if (const CZarnSymbol* symbol = ZarnFontFindSymbol(font, SHORT(number)))
            source.symbols.push_back(ReadSymbol(symbol));
    }
    return source;
}

} // namespace corvane
