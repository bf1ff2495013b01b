// The contents of the font's tables, byte for byte, from the glyphs and the font source.
#pragma once

#include "corvane/outline/font_source.h"
#include "corvane/outline/tt_glyph.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

using TableBytes = std::vector<uint8_t>;

// cvt values: each hint slot value v of lists 0 and 1 as 2v and -2v, then each guide slot value as 2v.
std::vector<int16_t> CvtValues(const FontSource& source);
TableBytes CvtTable(const std::vector<int16_t>& values);

// glyf and its short loca offsets; 0, or 15 when the glyph data outgrows the short offsets.
int GlyfAndLocaTables(const std::vector<TT_glyph>& glyphs, TableBytes& glyf, TableBytes& loca);

// `symbol` is the last glyph (the symbol's); `time` the build time in seconds since 1970.
TableBytes HeadTable(const TT_glyph& symbol, bool rightToLeft, int64_t time);
// Where head's checkSumAdjustment lies within the table.
inline constexpr uint32_t kChecksumAdjustmentOffset = 8;
// The whole file sums to this once checkSumAdjustment is in place.
inline constexpr uint32_t kChecksumMagic = 0xB1B0AFBA;

TableBytes CmapTable(const FontSource& source);
TableBytes HheaTable(const TT_glyph& symbol, int32_t largestXMax, uint16_t glyphCount);
TableBytes HmtxTable(const std::vector<TT_glyph>& glyphs);
TableBytes MaxpTable(const std::vector<TT_glyph>& glyphs, uint16_t largestInstructions);
TableBytes PostTable(uint16_t glyphCount);
TableBytes Os2Table(const TT_glyph& symbol);
TableBytes PrepTable();

// The family name made from the Zarn font's name: lower case, each word's first letter upper case.
std::string FamilyName(std::string_view zarnName);
// 0, or 15 when the names do not fit the table's 16-bit lengths and offsets.
int NameTable(std::string_view zarnName, TableBytes& out);

} // namespace corvane
