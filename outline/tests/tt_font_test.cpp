// The written font file, byte for byte where the layout is fixed: header, directory, alignment,
// checksums, dates, the fixed tables and the font's names; and the fonts that are refused.
#include "corvane/outline/tt_font.h"
#include "font_fixtures.h"

#include <gtest/gtest.h>
#include <numeric>

using namespace corvane;
using namespace fixtures;

namespace {

// Builds fonts from sample sources, writes them to a temporary file, reads the bytes back and
// compares them with values worked out by hand. Most tests go through WrittenFont and then pick
// out one table by its tag, reading big-endian fields at the offsets the TrueType format fixes.
// The tests on long names and on progress call the builder directly, because they need its return
// codes and what it reports while running. For that they pass a RecordingFrame, which counts the
// progress steps and keeps the messages in the order they arrive.
class RecordingFrame : public FontBuildFrame {
public:
    void StepFontProgress() override { ++steps; }
    // Storing into std::string copies the text, so the caller's buffer need not outlive the call.
    void ShowFontMessage(const char* text) override { messages.push_back(text); }
    int steps = 0;
    std::vector<std::string> messages;
};

// Adds the bytes up as big-endian 32-bit words, wrapping modulo 2^32 as TrueType checksums do. A
// short last word is filled with zeros on the right: 01 02 03 04 05 gives 0x01020304 + 0x05000000
// = 0x06020304.
uint32_t SumOfWords(const std::vector<uint8_t>& bytes) {
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint8_t word[4] = {};
        for (size_t k = 0; k < 4 && i + k < bytes.size(); ++k)
            word[k] = bytes[i + k];
        sum += uint32_t(word[0]) << 24 | uint32_t(word[1]) << 16 | uint32_t(word[2]) << 8 | word[3];
    }
    return sum;
}

// The time is in seconds since 1970; the date test adds the distance to 1904 itself.
std::vector<uint8_t> WrittenFont(const FontSource& source, int64_t time = 0) {
    const auto path = TempPath("written.ttf");
    WriteFont(source, path, time);
    return ReadFile(path);
}

TEST(TrueTypeFile, HeaderDirectoryAlignmentAndChecksums) {
    const std::vector<uint8_t> file = WrittenFont(HintedSymbolFont());
    const std::vector<uint8_t> header(file.begin(), file.begin() + 12);
    // After the version come the table count, 12, and three search values derived from it: 8 is
    // the largest power of two not above 12, so 8 * 16 = 0x80, log2(8) = 3, and 12 * 16 - 128 =
    // 0x40.
    EXPECT_EQ(header,
              (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x80, 0x00, 0x03, 0x00, 0x40}));

    const auto entries = Directory(file);
    std::vector<std::string> tags;
    for (const auto& e : entries)
        tags.push_back(e.tag);
    EXPECT_EQ(tags, (std::vector<std::string>{"OS/2", "cmap", "cvt ", "glyf", "head", "hhea", "hmtx", "loca",
                                              "maxp", "name", "post", "prep"}));
    // The first table starts right after the 12-byte header and twelve 16-byte directory entries,
    // at 204.
    uint32_t expectedOffset = 12 + 16 * 12;
    for (const auto& e : entries) {
        EXPECT_EQ(e.offset, expectedOffset) << e.tag << " follows the one before it, 4-byte aligned";
        // The directory holds the unpadded length, so the copy is rounded up to take in the
        // padding bytes. A length of 39 spans 40 bytes, and the next table must start 40 further
        // on.
        std::vector<uint8_t> padded(file.begin() + e.offset,
                                    file.begin() + e.offset + ((e.length + 3) & ~3u));
        if (e.tag == "head")
            std::fill(padded.begin() + 8, padded.begin() + 12, 0); // summed before the adjustment
        EXPECT_EQ(e.checksum, SumOfWords(padded)) << e.tag;
        expectedOffset += (e.length + 3) & ~3u;
    }
    EXPECT_EQ(file.size(), expectedOffset);
    // The adjustment in head is chosen as this constant minus the sum of the file with that field
    // at zero, so the finished file sums to the constant. Changing a byte after the adjustment is
    // set would normally break this.
    EXPECT_EQ(SumOfWords(file), 0xB1B0AFBAu);

    EXPECT_EQ(Table(file, "head").size(), 54u);
    EXPECT_EQ(Table(file, "hhea").size(), 36u);
    EXPECT_EQ(Table(file, "maxp").size(), 32u);
    EXPECT_EQ(Table(file, "OS/2").size(), 86u);
    EXPECT_EQ(Table(file, "cmap").size(), 322u);
    EXPECT_EQ(Table(file, "post").size(), 39u); // unpadded
    EXPECT_EQ(Table(file, "cvt ").size(), 0u);
    EXPECT_EQ(Table(file, "prep"), (std::vector<uint8_t>{0xB8, 0x01, 0xFF, 0x85}));
}

TEST(TrueTypeFile, DatesAreFullSixtyFourBitValues) {
    // 2045-01-01T00:00:00Z lies beyond what 32 bits of seconds since 1904 can hold.
    const int64_t time = 2366841600;
    const std::vector<uint8_t> head = Table(WrittenFont(PlainSymbolFont(), time), "head");
    // 2082844800 is the number of seconds from 1904 to 1970. The sum is 4449686400, so the high
    // word must be 1 and the low word 154719104; a writer that kept 32 bits would lose the 1.
    const uint64_t since1904 = uint64_t(time) + 2082844800;
    ASSERT_GT(since1904, 0xFFFFFFFFull);
    // In head, the creation date is at byte 20 and the modification date at byte 28; both get the
    // same time.
    for (size_t at : {20u, 28u}) {
        EXPECT_EQ(uint64_t(Be32(head, at)) << 32 | Be32(head, at + 4), since1904) << at;
    }
}

TEST(TrueTypeFile, GlyphZeroAndTheEmptyGlyphs) {
    const std::vector<uint8_t> file = WrittenFont(PlainSymbolFont());
    const std::vector<uint8_t> glyf = Table(file, "glyf");
    const std::vector<uint8_t> loca = Table(file, "loca");
    // Coordinates are stored as differences from the previous point, and an unchanged one takes no
    // bytes. The outer square therefore runs from 256 to 1280 in x and 0 to 1280 in y, and the
    // inner one from 288 to 1248 in x and 32 to 1248 in y, leaving a frame 32 units thick.
    const std::vector<uint8_t> notdef = {
        0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x05, 0x00, // contours, box
        0x00, 0x03, 0x00, 0x07, 0x00, 0x00,                         // ends, no program
        0x21, 0x11, 0x21, 0x11, 0x25, 0x21, 0x11, 0x21,             // flags
        0x01, 0x00, 0x04, 0x00, 0xFC, 0x20, 0x03, 0xC0, 0xFC, 0x40, // x: 256, 1024, -992, 960, -960
        0x05, 0x00, 0xFB, 0x00, 0x20, 0x04, 0xC0,                   // y: 1280, -1280, 32, 1216
    };
    ASSERT_GE(glyf.size(), notdef.size());
    EXPECT_EQ(std::vector<uint8_t>(glyf.begin(), glyf.begin() + notdef.size()), notdef);
    ASSERT_EQ(loca.size(), 2u * 6);
    // Short loca entries hold half the byte offset, so each glyph has to end on an even byte: 41
    // bytes are padded to 42 and stored as 21. A glyph is empty when its entry equals the next
    // one.
    const uint16_t notdefEnd = uint16_t((notdef.size() + 1) / 2);
    for (size_t i = 1; i <= 4; ++i)
        EXPECT_EQ(Be16(loca, 2 * i), notdefEnd) << "glyphs 1 to 3 are empty";
    EXPECT_EQ(Be16(loca, 10) * 2u, glyf.size());
}

TEST(TrueTypeFile, CharacterMapsAndMetrics) {
    FontSource source = PlainSymbolFont();
    // A symbol whose glyph's box starts at x 400 (font units) after the 16-unit margin.
    source.symbols[0].contours = {Polygon({{208, 0}, {208, 300}, {400, 300}})};
    const std::vector<uint8_t> file = WrittenFont(source);
    const std::vector<uint8_t> cmap = Table(file, "cmap");
    // Skips the 4-byte cmap header with its two 8-byte records, then the 6-byte header of the byte
    // map. Its 256 entries end at 282, where the format 4 map begins.
    const uint8_t* byteMap = cmap.data() + 20 + 6;
    EXPECT_EQ(byteMap[65], 4);
    EXPECT_EQ(byteMap[32], 2);
    EXPECT_EQ(byteMap[88], 0);
    EXPECT_EQ(byteMap[202], 3);
    const std::vector<uint8_t> format4(cmap.begin() + 282, cmap.end());
    // A glyph index is the character plus its segment's delta, modulo 65536: 32 - 28 and 88 - 84
    // both give glyph 4, and the closing segment gives 0xFFFF + 1 = 0.
    EXPECT_EQ(format4,
              (std::vector<uint8_t>{0,    4,    0,    40,   0,    0,    0, 6, 0, 4,  0, 1,  0,    2,
                                    0,    32,   0,    88,   0xFF, 0xFF, 0, 0, 0, 32, 0, 88, 0xFF, 0xFF,
                                    0xFF, 0xE4, 0xFF, 0xAC, 0,    1,    0, 0, 0, 0,  0, 0}));
    const std::vector<uint8_t> head = Table(file, "head");
    EXPECT_EQ(int16_t(Be16(head, 36)), 256) << "head xMin is at most 256";
    EXPECT_EQ(int16_t(Be16(head, 38)), -16) << "yMin";
    EXPECT_EQ(int16_t(Be16(head, 40)), 1280) << "xMax at least 1280";
    EXPECT_EQ(int16_t(Be16(Table(file, "hhea"), 12)), 256) << "minLeftSideBearing";
    const std::vector<uint8_t> hmtx = Table(file, "hmtx");
    // Each hmtx entry takes 4 bytes, so glyph 4 is at 16. Source units are doubled and the margin
    // added: the box runs from 208 * 2 - 16 = 400 to 400 * 2 + 16 = 816.
    EXPECT_EQ(Be16(hmtx, 16), 816 - 400) << "the symbol glyph's advance";
    EXPECT_EQ(Be16(hmtx, 18), 400);

    // The box now starts at -2 * 2 - 16 = -20. With the advance equal to the box width and the
    // left bearing equal to xMin, what remains on the right is -xMin, or 20.
    source.symbols[0].contours = {Polygon({{-2, 0}, {-2, 300}, {400, 300}})};
    EXPECT_EQ(int16_t(Be16(Table(WrittenFont(source), "hhea"), 14)), 20) << "minRightSideBearing is -xMin";
}

TEST(TrueTypeFile, MaxpCountsTheBoundingPoints) {
    const std::vector<uint8_t> maxp = Table(WrittenFont(HintedSymbolFont()), "maxp");
    EXPECT_EQ(Be16(maxp, 4), 5) << "numGlyphs";
    EXPECT_EQ(Be16(maxp, 6), 4 + 4 + 5 + 2)
        << "maxPoints: two squares, a split cubic and its lid, two bounds";
    // Three drawn contours, plus one for each of the two bounding points, which are contours of a
    // single point.
    EXPECT_EQ(Be16(maxp, 8), 5) << "maxContours";
    EXPECT_GT(Be16(maxp, 26), 5) << "maxSizeOfInstructions is the hinted program's length";
}

// The name strings in record order as (platform, name id, bytes).
std::vector<std::tuple<int, int, std::string>> Names(const std::vector<uint8_t>& name) {
    std::vector<std::tuple<int, int, std::string>> names;
    const uint16_t storage = Be16(name, 4);
    for (size_t i = 0; i < Be16(name, 2); ++i) {
        const size_t at = 6 + 12 * i;
        // String offsets count from the start of the storage area, not from the start of the
        // table.
        const size_t from = storage + Be16(name, at + 10);
        names.emplace_back(Be16(name, at), Be16(name, at + 6),
                           std::string(name.begin() + from, name.begin() + from + Be16(name, at + 8)));
    }
    return names;
}

TEST(TrueTypeFile, NamesFromTheZarnFontName) {
    FontSource source = PlainSymbolFont();
    // Letters beyond ASCII must change case too: 0xE9 becomes 0xC9 at the start of a word, and
    // 0xC9 becomes 0xE9 inside one.
    source.name = "aB cD \xE9t\xC9";
    const auto names = Names(Table(WrittenFont(source), "name"));
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(std::get<2>(names[1]), "Ab Cd \xC9t\xE9");
    EXPECT_EQ(std::get<2>(names[4]), "Ambrel of Ab Cd \xC9t\xE9");
    EXPECT_EQ(std::get<2>(names[6]), "AmbrelAb Cd \xC9t\xE9");
    EXPECT_EQ(std::get<2>(names[3]), "Ambrel: Ambrel of Ab Cd \xC9t\xE9 Regular: 1995");
    EXPECT_EQ(std::get<2>(names[2]), "Regular");
    EXPECT_EQ(std::get<2>(names[5]), "Version 1.00");
    // The eight names are stored twice, first for platform 1 with one byte per character, then for
    // platform 3 as big-endian UTF-16, so record i pairs with record i + 8.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(std::get<0>(names[i]), 1);
        EXPECT_EQ(std::get<0>(names[i + 8]), 3);
        EXPECT_EQ(std::get<1>(names[i + 8]), int(i));
        const std::string& ansi = std::get<2>(names[i]);
        const std::string& wide = std::get<2>(names[i + 8]);
        ASSERT_EQ(wide.size(), 2 * ansi.size());
        for (size_t k = 0; k < ansi.size(); ++k) {
            EXPECT_EQ(wide[2 * k], '\0');
            EXPECT_EQ(wide[2 * k + 1], ansi[k]) << "Latin-1 letters are their own UTF-16 units";
        }
    }
}

TEST(TrueTypeFile, LongNamesAreWrittenOrRefused) {
    RecordingFrame frame;
    FontSource source = PlainSymbolFont();
    source.name = std::string(600, 'x');
    TT_font fits;
    EXPECT_EQ(TTFontBuild(&fits, source, &frame), 0) << "names far longer than 255 characters";
    EXPECT_EQ(std::get<2>(Names(Table(WrittenFont(source), "name"))[1]).size(), 600u);

    // The name recurs in records 1, 3, 4 and 6, at one byte per character and again at two: 4 *
    // 6000 * 3 = 72000 bytes, beyond a 16-bit offset, though the longest single string would still
    // fit.
    source.name = std::string(6000, 'x');
    TT_font tooLong;
    EXPECT_EQ(TTFontBuild(&tooLong, source, &frame), TT_ERROR_BAD_TABLE_DATA);
    EXPECT_EQ(tooLong.Error(), TT_ERROR_BAD_TABLE_DATA);
    // The frame also served the successful build above, so a count of one shows that success
    // reports nothing and the failure is reported once.
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(frame.messages[0], "Bad Data in Table\n");
    TT_file file(TempPath("refused.ttf").c_str());
    EXPECT_NE(tooLong.Write(file), 0) << "a font whose build failed is never written";
}

TEST(TrueTypeFile, ProgressStepsAndErrorTexts) {
    RecordingFrame frame;
    TT_font font;
    ASSERT_EQ(font.Build(PlainSymbolFont(), &frame), 0);
    EXPECT_EQ(font.TableCount(), 12);
    EXPECT_EQ(frame.steps, 13 + 2 * 3) << "before and after each table, and twice per contour";
    // Codes without a text of their own still yield a line break.
    EXPECT_EQ(TTFontErrorText(14), "\n");
    EXPECT_EQ(TTFontErrorText(17), "\n");
    EXPECT_EQ(TTFontErrorText(0), "\n");
    EXPECT_EQ(TTFontErrorText(7), "Cannot Allocate Memory\n");
    EXPECT_EQ(TTFontErrorText(16), "An Unhandled Exception in TrueType DLL\n");
    // The font was built successfully above, so the error comes from opening the target.
    EXPECT_EQ(TTFontWrite(&font, "/nonexistent-folder/x.ttf"), TT_ERROR_CANNOT_OPEN_TARGET);
}

} // namespace
