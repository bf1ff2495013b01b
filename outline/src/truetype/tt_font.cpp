// The TrueType font builder: builds the twelve tables in their fixed order and writes them with their
// directory, checksums and the whole-file checksum adjustment.
#include "corvane/outline/tt_font.h"

#include "corvane/mfc/exception.h"
#include "corvane/outline/zarn_font_source.h"
#include "truetype/tt_tables.h"

#include <ctime>
#include <functional>
#include <map>
#include <new>
#include <string>

using namespace corvane;

// Build fills this and Write reads the table bytes. The cvt values and glyphs are kept between
// steps because later tables are computed from them; the two maxima are collected in the glyf step
// for hhea and maxp.
struct TT_font::Tables {
    std::vector<int16_t> cvtValues;
    std::vector<TT_glyph> glyphs;
    int32_t largestXMax = 0;
    uint16_t largestInstructions = 0;
    // Table bytes by tag; the map's order is the directory's (tag order).
    std::map<std::string, TableBytes> bytes;
};

namespace {

// Offset table: 12 tables.
constexpr uint16_t kSearchRange = 128;
// The format derives these from the table count: the largest power of two within 12 is 8, so the
// search range is 8 * 16 = 128, the selector log2 8 = 3 and the shift 12 * 16 - 128 = 64. Another
// table count needs new values.
constexpr uint16_t kEntrySelector = 3;
constexpr uint16_t kRangeShift = 64;
constexpr uint32_t kSfntVersion = 0x00010000;
constexpr int kTableCount = 12;
constexpr uint32_t kDirectoryStart = 12;
constexpr uint32_t kDirectoryEntrySize = 16;

// The glyphs: .notdef, three empty ones, one per symbol.
int BuildGlyphs(const FontSource& source, FontBuildFrame* frame, const std::vector<int16_t>& cvt,
                std::vector<TT_glyph>& glyphs) {
    glyphs.push_back(TT_glyph::NotDef());
    // Symbols start at glyph 4; CmapTable, HmtxTable and PostTable count on that through
    // kFixedGlyphs.
    glyphs.resize(4);
    for (const SourceSymbol& symbol : source.symbols) {
        TT_glyph glyph;
        if (const int code = glyph.BuildFromSymbol(symbol, cvt, frame))
            return code;
        glyphs.push_back(std::move(glyph));
    }
    return 0;
}

} // namespace

TT_font::TT_font() : m_tables(std::make_unique<Tables>()) {}

TT_font::~TT_font() = default;

const TT_glyph* TT_font::LastGlyph() const {
    return m_tables->glyphs.empty() ? nullptr : &m_tables->glyphs.back();
}

int TT_font::Build(const FontSource& source, FontBuildFrame* frame) {
    m_frame = frame;
    m_tableCount = 0;
    Tables& t = *m_tables;
    const int64_t now = m_clock ? m_clock() : int64_t(std::time(nullptr));
    // Evaluated when a step runs, not here: before the glyf step there is no symbol glyph to refer
    // to.
    auto symbolGlyph = [&t]() -> const TT_glyph& { return t.glyphs.back(); };
    auto glyphCount = [&t] { return uint16_t(t.glyphs.size()); };

    // Order matters: glyf needs the cvt values, and head, hhea, hmtx, maxp, post and OS/2 need the
    // finished glyphs. The entries must number kTableCount, since an unfilled place would hold an
    // empty function.
    const std::pair<const char*, std::function<int(TableBytes&)>> steps[kTableCount] = {
        {"cvt ",
         [&](TableBytes& out) {
             t.cvtValues = CvtValues(source);
             out = CvtTable(t.cvtValues);
             return 0;
         }},
        {"glyf",
         [&](TableBytes& out) {
             if (const int code = BuildGlyphs(source, frame, t.cvtValues, t.glyphs))
                 return code;
             t.largestXMax = 0;
             for (const TT_glyph& g : t.glyphs) {
                 t.largestXMax = std::max(t.largestXMax, g.xMax);
                 t.largestInstructions = std::max(t.largestInstructions, uint16_t(g.program.size()));
             }
             // The lookup of loca may insert into the map while out refers to its glyf entry;
             // std::map keeps references valid on insertion.
             return GlyfAndLocaTables(t.glyphs, out, t.bytes["loca"]);
         }},
        {"head",
         [&](TableBytes& out) {
             out = HeadTable(symbolGlyph(), source.rightToLeft, now);
             return 0;
         }},
        {"cmap",
         [&](TableBytes& out) {
             out = CmapTable(source);
             return 0;
         }},
        {"hhea",
         [&](TableBytes& out) {
             out = HheaTable(symbolGlyph(), t.largestXMax, glyphCount());
             return 0;
         }},
        {"hmtx",
         [&](TableBytes& out) {
             out = HmtxTable(t.glyphs);
             return 0;
         }},
        {"loca", [&](TableBytes&) { return 0; }}, // made with glyf
        {"maxp",
         [&](TableBytes& out) {
             out = MaxpTable(t.glyphs, t.largestInstructions);
             return 0;
         }},
        {"name", [&](TableBytes& out) { return NameTable(source.name, out); }},
        {"post",
         [&](TableBytes& out) {
             out = PostTable(glyphCount());
             return 0;
         }},
        {"OS/2",
         [&](TableBytes& out) {
             out = Os2Table(symbolGlyph());
             return 0;
         }},
        {"prep",
         [&](TableBytes& out) {
             out = PrepTable();
             return 0;
         }},
    };

    if (frame)
        frame->StepFontProgress();
    for (const auto& [tag, build] : steps) {
        // The lookup creates the entry that the step fills. A failure stops the build with its
        // code kept in m_error, and Write then returns that code.
        if (const int code = build(t.bytes[tag])) {
            m_error = code;
            return code;
        }
        // An exception in a step does not set m_error, but the count stays below 12, so Write
        // still refuses the font.
        ++m_tableCount;
        if (frame)
            frame->StepFontProgress();
    }
    return 0;
}

int TT_font::Write(TT_file& file) {
    // A font whose build failed or never ran is never written.
    if (m_error || m_tableCount != kTableCount)
        return m_error ? m_error : 1;
    if (m_frame)
        m_frame->StepFontProgress();
    file.Seek(0);
    file.Write32(kSfntVersion);
    file.Write16(uint16_t(kTableCount));
    file.Write16(kSearchRange);
    file.Write16(kEntrySelector);
    file.Write16(kRangeShift);
    // Reserves the 192 directory bytes, so the first table starts at 12 + 192 = 204, a multiple of
    // 4.
    const std::vector<uint8_t> placeholders(kTableCount * kDirectoryEntrySize);
    file.WriteBytes(placeholders.data(), placeholders.size());

    uint32_t adjustmentAt = 0;
    uint32_t entry = 0;
    for (const auto& [tag, bytes] : m_tables->bytes) {
        // The previous round left the position inside the directory, so go back to the end first.
        // Pad4 keeps each start on a multiple of 4.
        const uint32_t start = file.SeekToEnd();
        file.WriteBytes(bytes.data(), bytes.size());
        // The directory gets the length without padding: 5 bytes of data take up 8 in the file but
        // are listed as 5.
        const auto length = uint32_t(bytes.size());
        file.Pad4();
        const uint32_t checksum = file.Checksum(start, length);
        // The checksum of head was just taken with its adjustment field still zero, as the format
        // requires; the field's place is kept for the final patch.
        if (tag == "head")
            adjustmentAt = start + kChecksumAdjustmentOffset;
        file.Seek(kDirectoryStart + kDirectoryEntrySize * entry++);
        file.WriteBytes(tag.data(), 4);
        file.Write32(checksum);
        file.Write32(start);
        file.Write32(length);
        if (m_frame)
            m_frame->StepFontProgress();
    }
    const uint32_t end = file.SeekToEnd();
    // Must come after the tables and directory entries are written, with the adjustment still
    // zero; a later change to the file would make the patched value wrong. The subtraction below
    // wraps modulo 2^32.
    const uint32_t sum = file.Checksum(0, end);
    file.Seek(adjustmentAt);
    file.Write32(kChecksumMagic - sum);
    return 0;
}

std::string TTFontErrorText(int code) {
    static const char* const texts[] = {
        "Initialization Error",
        "Unknown Font Version",
        "Cannot Open Source TrueType File",
        "Cannot Open Target TrueType File",
        "Cannot Open Dump TrueType File for Output",
        "Cannot Open Dump TrueType Filefor Input",
        "Cannot Allocate Memory",
        "Unknown TrueType Table Name",
        "Missing Mandatory Table in TrueType File",
        "Unknown Glyph Index",
        "cmap Table Overflow",
        "cmap Table Version Not Implemented",
        "Unknown Glyph",
        "",
        "Bad Data in Table",
        "An Unhandled Exception in TrueType DLL",
    };
    // Codes are numbered from 1, so 4 picks texts[3]. A code outside the list, 0 included, gives
    // just a line break.
    if (code < 1 || code > 16)
        return "\n";
    return std::string(texts[code - 1]) + "\n";
}

TT_font* TTFontCreate() {
    return new (std::nothrow) TT_font;
}

namespace {

// Runs a build inside the guard: a build error is shown, an exception becomes code 16.
int GuardedBuild(const std::function<int()>& build, FontBuildFrame* frame) {
    try {
        const int code = build();
        if (code)
            TTFontShowError(code, frame);
        return code;
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    // Both handlers fall through to here. Other exception types are not caught and reach the
    // caller.
    if (frame)
        frame->ShowFontMessage(TTFontErrorText(TT_ERROR_UNHANDLED_EXCEPTION).c_str());
    return TT_ERROR_UNHANDLED_EXCEPTION;
}

} // namespace

int TTFontBuild(TT_font* font, const FontSource& source, FontBuildFrame* frame) {
    return GuardedBuild([&] { return font->Build(source, frame); }, frame);
}

int TTFontBuild(TT_font* font, const CZarnFontBuilder* zarnFont, FontBuildFrame* frame) {
    // Reading the source runs inside the lambda, so its exceptions are guarded too; the temporary
    // source lives until Build returns.
    return GuardedBuild([&] { return font->Build(ReadZarnFont(zarnFont), frame); }, frame);
}

void TTFontShowError(int code, FontBuildFrame* frame) {
    if (frame)
        frame->ShowFontMessage(TTFontErrorText(code).c_str());
}

const TT_glyph* TTFontLastGlyph(const TT_font* font) {
    return font ? font->LastGlyph() : nullptr;
}

void TTFontDestroy(TT_font* font) {
    delete font;
}

int TTFontWrite(TT_font* font, const char* path) {
    auto* file = new (std::nothrow) TT_file(path);
    if (!file)
        return TT_ERROR_NO_MEMORY;
    // From here on, each return closes and frees the file. Errors are returned, not shown; a
    // caller can pass the code to TTFontShowError.
    std::unique_ptr<TT_file> owner(file);
    if (file->Error())
        return file->Error();
    return font->Write(*file);
}
