// The font's tables, byte for byte.
#include "truetype/tt_tables.h"

#include "corvane/base/text.h"
#include "corvane/outline/tt_font.h"
#include "truetype/big_endian_bytes.h"

#include <algorithm>
#include <array>

namespace corvane {
namespace {

constexpr uint32_t kVersion1 = 0x00010000;
constexpr uint16_t kUnitsPerEm = 2048;
// Glyphs before the first symbol glyph: .notdef and three empty ones.
constexpr uint16_t kFixedGlyphs = 4;

// Keeps the two's complement bits of a signed value: -16 becomes 0xFFF0.
uint16_t u16(int32_t v) {
    return uint16_t(int16_t(v));
}

// Texts of the name table that do not depend on the font.
constexpr const char* kRightsHolder = "Ambrel";
constexpr const char* kCopyrightNotice = "Copyright (c) 1995 Ambrel. All rights reserved.";
constexpr const char* kTrademarkNotice = "Ambrel is a trademark of Ambrel.";

} // namespace

std::vector<int16_t> CvtValues(const FontSource& source) {
    std::vector<int16_t> values;
    // A value's place here is its index in the cvt table, so the order must hold: a hint value 5
    // gives the pair 10, -10, a guide value 5 only 10. Doubling matches FontPoint, which doubles
    // the coordinates.
    for (const auto& list : source.hintSlots) {
        for (int16_t v : list) {
            values.push_back(int16_t(2 * v));
            values.push_back(int16_t(-2 * v));
        }
    }
    for (const auto& list : source.guideSlots) {
        for (int16_t v : list)
            values.push_back(int16_t(2 * v));
    }
    return values;
}

TableBytes CvtTable(const std::vector<int16_t>& values) {
    BigEndianBytes t;
    for (int16_t v : values)
        t.u16(uint16_t(v));
    return t.bytes;
}

// The loca table gets one offset per glyph and a final end offset, each in units of two bytes.
// Glyph .notdef encodes to 41 bytes, padded to 42, so loca begins 0, 21, 21, 21, 21: an empty
// glyph shows as two equal neighbours.
int GlyfAndLocaTables(const std::vector<TT_glyph>& glyphs, TableBytes& glyf, TableBytes& loca) {
    BigEndianBytes g, l;
    for (const TT_glyph& glyph : glyphs) {
        // A 16-bit offset in units of two bytes reaches byte 131070 at most; a glyph starting
        // beyond that cannot be addressed, so the build fails.
        if (g.bytes.size() / 2 > UINT16_MAX)
            return TT_ERROR_BAD_TABLE_DATA;
        l.u16(uint16_t(g.bytes.size() / 2));
        g.append(glyph.Encode());
        // Without an even length, halving the next offset would lose a byte.
        if (g.bytes.size() % 2)
            g.u8(0);
    }
    if (g.bytes.size() / 2 > UINT16_MAX)
        return TT_ERROR_BAD_TABLE_DATA;
    l.u16(uint16_t(g.bytes.size() / 2));
    glyf = std::move(g.bytes);
    loca = std::move(l.bytes);
    return 0;
}

TableBytes HeadTable(const TT_glyph& symbol, bool rightToLeft, int64_t time) {
    BigEndianBytes t;
    t.u32(kVersion1);
    t.u32(kVersion1); // fontRevision
    // TT_font::Write finds this field through kChecksumAdjustmentOffset, so the fields before it
    // must keep their total size of 8 bytes.
    t.u32(0);         // checkSumAdjustment, patched once the file is complete
    t.u32(0x5F0F3CF5);
    t.u16(11);
    t.u16(kUnitsPerEm);
    t.date(time); // created
    t.date(time); // modified
    // The bounds join the symbol's box with that of .notdef, which runs from (256, 0) to (1280,
    // 1280): an xMin of 300 is stored as 256, one of -16 stays.
    t.u16(u16(std::min(symbol.xMin, 256)));
    t.u16(u16(std::min(symbol.yMin, 0)));
    t.u16(u16(std::max(symbol.xMax, 1280)));
    t.u16(u16(std::max(symbol.yMax, 1280)));
    t.u16(0);  // macStyle
    t.u16(18); // lowestRecPPEM
    t.u16(u16(rightToLeft ? -1 : 1));
    t.u16(0); // short loca offsets
    t.u16(0);
    return t.bytes;
}

TableBytes CmapTable(const FontSource& source) {
    std::array<uint8_t, 256> glyphOf{};
    // These codes go to the empty glyphs. Symbols are entered afterwards, so one with the same
    // code replaces the entry, and of two symbols sharing a code the later wins.
    for (int code : {0, 8, 29})
        glyphOf[code] = 1;
    for (int code : {9, 13, 32})
        glyphOf[code] = 2;
    glyphOf[202] = 3;
    // The byte table holds codes below 256 and glyph numbers below 256.
    for (size_t i = 0; i < source.symbols.size() && i + kFixedGlyphs <= 255; ++i) {
        if (source.symbols[i].charCode < 256)
            glyphOf[source.symbols[i].charCode] = uint8_t(i + kFixedGlyphs);
    }

    BigEndianBytes t;
    t.u16(0); // version
    t.u16(2);
    // The header and two records take 4 + 2 * 8 = 20 bytes, and the first subtable is 6 + 256 =
    // 262 long, so the second begins at 282.
    for (auto [platform, encoding, offset] : {std::array<uint16_t, 3>{1, 0, 20}, {3, 1, 282}}) {
        t.u16(platform);
        t.u16(encoding);
        t.u32(offset);
    }
    t.u16(0); // format 0
    t.u16(262);
    t.u16(0);
    t.bytes.insert(t.bytes.end(), glyphOf.begin(), glyphOf.end());

    // Format 4: codes 32 and 88 both show the symbol glyph.
    for (uint16_t v : {4, 40, 0, 6, 4, 1, 2, 32, 88, 0xFFFF, 0, 32, 88, 0xFFFF})
        t.u16(v);
    // The glyph is code plus delta modulo 65536: 32 - 28 = 4, 88 - 84 = 4, and the required
    // closing segment gives 0xFFFF + 1 = 0, .notdef.
    for (int16_t delta : {-28, -84, 1})
        t.u16(uint16_t(delta));
    for (int i = 0; i < 3; ++i)
        t.u16(0); // idRangeOffset
    return t.bytes;
}

TableBytes HheaTable(const TT_glyph& symbol, int32_t largestXMax, uint16_t glyphCount) {
    BigEndianBytes t;
    t.u32(kVersion1);
    t.u16(u16(symbol.yMax)); // ascender
    t.u16(u16(symbol.yMin)); // descender
    t.u16(0);                // lineGap
    t.u16(std::max<uint16_t>(uint16_t(symbol.xMax - symbol.xMin), 1536));
    t.u16(u16(std::min(symbol.xMin, 256)));
    // A symbol's advance is its box width and its left bearing is xMin, so its right bearing is
    // (xMax - xMin) - xMax = -xMin. For .notdef it is 1536 - 1280 = 256.
    t.u16(u16(std::min(-symbol.xMin, 256)));
    t.u16(u16(largestXMax));
    t.u16(1); // caretSlopeRise
    t.u16(0);
    for (int i = 0; i < 5; ++i)
        t.u16(0); // caretOffset, reserved
    t.u16(0);     // metricDataFormat
    t.u16(glyphCount);
    return t.bytes;
}

TableBytes HmtxTable(const std::vector<TT_glyph>& glyphs) {
    BigEndianBytes t;
    for (auto [advance, bearing] : {std::array<uint16_t, 2>{1536, 256}, {0, 0}, {1024, 0}, {1024, 0}}) {
        t.u16(advance);
        t.u16(bearing);
    }
    for (size_t i = kFixedGlyphs; i < glyphs.size(); ++i) {
        // The box includes the margin: points from 0 to 100 give xMin -16, xMax 116 and advance
        // 132.
        t.u16(uint16_t(glyphs[i].xMax - glyphs[i].xMin));
        t.u16(u16(glyphs[i].xMin));
    }
    return t.bytes;
}

TableBytes MaxpTable(const std::vector<TT_glyph>& glyphs, uint16_t largestInstructions) {
    uint16_t points = 8, contours = 2;
    for (const TT_glyph& g : glyphs) {
        points = std::max(points, uint16_t(g.points.size()));
        contours = std::max(contours, uint16_t(g.contourCount));
    }
    BigEndianBytes t;
    t.u32(kVersion1);
    t.u16(uint16_t(glyphs.size()));
    t.u16(points);
    t.u16(contours);
    t.u16(0); // maxCompositePoints
    t.u16(0); // maxCompositeContours
    t.u16(1); // maxZones
    for (int i = 0; i < 4; ++i)
        t.u16(0); // twilight points, storage, function and instruction definitions
    t.u16(32);    // maxStackElements
    t.u16(largestInstructions);
    t.u16(0); // maxComponentElements
    t.u16(0); // maxComponentDepth
    return t.bytes;
}

TableBytes PostTable(uint16_t glyphCount) {
    BigEndianBytes t;
    t.u32(0x00025000);
    t.u32(0);   // italicAngle
    t.u16(0);   // underlinePosition
    t.u16(100); // underlineThickness
    for (int i = 0; i < 5; ++i)
        t.u32(0); // isFixedPitch, memory figures
    t.u16(glyphCount);
    // Format 2.5 stores the difference from the glyph number to a standard name number: the first
    // four stay at 0 to 3, and glyph 4 becomes 4 + 36 = 40.
    for (uint16_t i = 0; i < glyphCount; ++i)
        t.u8(i < kFixedGlyphs ? 0 : 36);
    return t.bytes;
}

TableBytes Os2Table(const TT_glyph& symbol) {
    BigEndianBytes t;
    for (uint16_t v : {1, 1451, 400, 5, 0, 650, 650, 0, 400, 650, 650, 0, 400, 102, 530, 12})
        t.u16(v);
    t.u8(5); // panose
    for (int i = 0; i < 9; ++i)
        t.u8(0);
    for (int i = 0; i < 4; ++i)
        t.u32(0); // ulUnicodeRange
    t.text("Ambr");
    t.u16(0);  // fsSelection
    // The first and last codes must match the format 4 segments in CmapTable.
    t.u16(32); // usFirstCharIndex
    t.u16(88); // usLastCharIndex
    t.u16(u16(symbol.yMax));
    t.u16(u16(symbol.yMin));
    t.u16(180);
    t.u16(u16(symbol.yMax));
    // usWinDescent is unsigned: a glyph wholly above the baseline descends by 0.
    t.u16(uint16_t(std::max(-symbol.yMin, 0)));
    t.u32(0x80000000);
    t.u32(0);
    return t.bytes;
}

TableBytes PrepTable() {
    return {0xB8, 0x01, 0xFF, 0x85}; // PUSHW[0] 511, SCANCTRL
}

std::string FamilyName(std::string_view zarnName) {
    std::string family = lowerAnsi(zarnName);
    // Only a space starts a new word: "ROUND HAND-CUT" becomes "Round Hand-cut".
    for (size_t i = 0; i < family.size(); ++i) {
        if (i == 0 || family[i - 1] == ' ')
            family[i] = upperAnsi(std::string_view(&family[i], 1))[0];
    }
    return family;
}

int NameTable(std::string_view zarnName, TableBytes& out) {
    const std::string family = FamilyName(zarnName);
    const std::string fullName = "Ambrel of " + family;
    // The index of a text is its name id, so the order is fixed.
    const std::array<std::string, 8> texts = {
        kCopyrightNotice,  family,
        "Regular",         std::string(kRightsHolder) + ": " + fullName + " Regular: 1995",
        fullName,          "Version 1.00",
        "Ambrel" + family, kTrademarkNotice};
    BigEndianBytes strings;
    BigEndianBytes records;
    // The records come out sorted by platform, then by id, as the format demands.
    for (int platform : {1, 3}) {
        for (uint16_t id = 0; id < texts.size(); ++id) {
            const size_t offset = strings.bytes.size();
            if (platform == 1) {
                strings.text(texts[id]);
            } else {
                for (char16_t unit : ansiToWide(texts[id]))
                    strings.u16(unit);
            }
            // Counted in bytes: "Regular" is 7 on platform 1 and 14 on platform 3, which takes two
            // bytes per unit.
            const size_t length = strings.bytes.size() - offset;
            if (strings.bytes.size() > UINT16_MAX)
                return TT_ERROR_BAD_TABLE_DATA;
            records.u16(uint16_t(platform));
            records.u16(platform == 1 ? 0 : 1);
            records.u16(platform == 1 ? 0 : 1033);
            records.u16(id);
            records.u16(uint16_t(length));
            records.u16(uint16_t(offset));
        }
    }
    BigEndianBytes t;
    t.u16(0);
    t.u16(16);
    // The strings start after the 6-byte header and 16 records of 12 bytes, at 198. Adding a text
    // changes the record count here and in the line above.
    t.u16(6 + 16 * 12);
    t.append(records.bytes);
    t.append(strings.bytes);
    out = std::move(t.bytes);
    return 0;
}

} // namespace corvane
