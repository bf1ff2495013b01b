/*
 * Builds a small TrueType font in memory for tests, with an empty glyph 0 and a filled rectangle
 * as glyph 1 for one chosen character. Each table is written as big-endian bytes and kept by tag;
 * the tables are then laid out behind a directory with their checksums and offsets. The checksum
 * of the whole file is patched in last, as it depends on everything before it.
 */
#include "corvane/testing/test_fonts.h"

#include <algorithm>
#include <map>

namespace corvane::testing {

namespace {

class Bytes {
public:
    // Keeps the low 16 bits, high byte first, so negative values come out in two's complement:
    // -200 is stored as 0xFF38.
    Bytes& u16(uint32_t v) {
        data.push_back(uint8_t(v >> 8));
        data.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    Bytes& zeros(size_t n) {
        data.insert(data.end(), n, 0);
        return *this;
    }
    std::vector<uint8_t> data;
};

// Sums big-endian 32-bit words modulo 2^32, filling up the last one with zeros: the bytes 01 02 03
// count as 0x01020300.
uint32_t checksum(const std::vector<uint8_t>& bytes) {
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < bytes.size() ? bytes[i + k] : 0);
        sum += word;
    }
    return sum;
}

std::vector<uint8_t> nameTable(const std::string& family, const std::string& fullName) {
    const std::pair<uint16_t, std::string> names[] = {
        {1, family}, {2, "Regular"}, {4, fullName}, {6, family}};
    Bytes strings;
    Bytes table;
    // The strings start after the 6-byte header and four 12-byte records, at 54; the offsets in
    // the records count from there.
    table.u16(0).u16(std::size(names)).u16(6 + 12 * std::size(names));
    for (const auto& [id, text] : names) {
        table.u16(3)
            .u16(1)
            .u16(0x409)
            .u16(id)
            .u16(uint32_t(text.size() * 2))
            .u16(uint32_t(strings.data.size()));
        // Widening each byte to two gives valid UTF-16 for ASCII and Latin-1 names.
        for (char c : text)
            strings.u16(uint8_t(c));
    }
    table.data.insert(table.data.end(), strings.data.begin(), strings.data.end());
    return table.data;
}

} // namespace

std::vector<uint8_t> MakeBlankGlyphFont(const std::string& family, const std::string& fullName,
                                        TestGlyph glyph) {
    const uint16_t mapped = glyph.character;
    const uint16_t right = uint16_t(glyph.right);
    std::map<std::string, std::vector<uint8_t>> tables;
    Bytes head;
    head.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0x000B).u16(1000).zeros(16);
    head.u16(100).u16(0).u16(right).u16(800).u16(0).u16(8).u16(2).u16(0).u16(0);
    tables["head"] = head.data;
    Bytes hhea;
    hhea.u32(0x00010000).u16(800).u16(uint16_t(-200)).u16(0).u16(1000).u16(0).u16(100).u16(900);
    hhea.u16(1).u16(0).u16(0).zeros(8).u16(0).u16(2);
    tables["hhea"] = hhea.data;
    Bytes maxp;
    maxp.u32(0x00010000).u16(2).u16(4).u16(1).u16(0).u16(0).u16(2).zeros(18);
    tables["maxp"] = maxp.data;
    Bytes hmtx;
    hmtx.u16(1000).u16(0).u16(1000).u16(100);
    tables["hmtx"] = hmtx.data;
    Bytes glyf; // glyph 0 is empty; glyph 1 the square, clockwise from its bottom-left corner
    glyf.u16(1).u16(100).u16(0).u16(right).u16(800).u16(3).u16(0);
    glyf.data.insert(glyf.data.end(), {1, 1, 1, 1});
    // Coordinates are steps from the point before: with right at 900 the x steps are 100, 0, 800,
    // 0 and the y steps below 0, 800, 0, -800.
    glyf.u16(100).u16(0).u16(uint16_t(right - 100)).u16(0);
    glyf.u16(0).u16(800).u16(0).u16(uint16_t(-800));
    tables["glyf"] = glyf.data;
    Bytes loca;
    // The short format stores offsets halved, so the glyph data must have an even length: its 34
    // bytes give 17.
    loca.u16(0).u16(0).u16(uint32_t(glyf.data.size() / 2));
    tables["loca"] = loca.data;
    Bytes cmap; // format 4: the mapped character -> glyph 1
    cmap.u16(0).u16(1).u16(3).u16(1).u32(12);
    cmap.u16(4).u16(32).u16(0).u16(4).u16(4).u16(1).u16(0);
    // The delta is added modulo 65536: for 'A' (65) it is -64, giving glyph 1. The closing segment
    // maps 0xFFFF to glyph 0 with a delta of 1.
    cmap.u16(mapped)
        .u16(0xFFFF)
        .u16(0)
        .u16(mapped)
        .u16(0xFFFF)
        .u16(uint16_t(1 - mapped))
        .u16(1)
        .u16(0)
        .u16(0);
    tables["cmap"] = cmap.data;
    Bytes post;
    post.u32(0x00030000).u32(0).u16(uint16_t(-100)).u16(50).u32(0).zeros(16);
    tables["post"] = post.data;
    tables["name"] = nameTable(family, fullName.empty() ? family : fullName);

    const uint16_t count = uint16_t(tables.size());
    uint16_t power = 1, selector = 0;
    // Finds the largest power of two within the table count: nine tables give 8 and selector 3,
    // hence a search range of 128 and a shift of 16.
    while (power * 2 <= count)
        power *= 2, ++selector;
    Bytes font;
    font.u32(0x00010000).u16(count).u16(power * 16).u16(selector).u16(count * 16 - power * 16);
    uint32_t offset = 12 + 16u * count;
    std::vector<uint8_t> body;
    size_t headOffset = 0;
    for (auto& [tag, bytes] : tables) { // std::map keeps the tags in the sorted order the directory needs
        for (char c : tag)
            font.data.push_back(uint8_t(c));
        font.u32(checksum(bytes)).u32(offset).u32(uint32_t(bytes.size()));
        if (tag == "head")
            headOffset = offset;
        body.insert(body.end(), bytes.begin(), bytes.end());
        // Tables start on 4-byte boundaries, while the directory keeps the unpadded length: 34
        // bytes of glyph data take up 36.
        body.resize((body.size() + 3) & ~size_t(3), 0);
        offset = uint32_t(12 + 16u * count + body.size());
    }
    font.data.insert(font.data.end(), body.begin(), body.end());
    // The field 8 bytes into head was zero while the sums were taken; filling it with this
    // difference makes the whole file sum to 0xB1B0AFBA, as the format asks.
    const uint32_t adjustment = 0xB1B0AFBA - checksum(font.data);
    for (int k = 0; k < 4; ++k)
        font.data[headOffset + 8 + size_t(k)] = uint8_t(adjustment >> (24 - 8 * k));
    return font.data;
}

} // namespace corvane::testing
