// Arbitrary bitmaps through the editor's whole vectoriser: trace, point symbol, Zarn font with its curve fit
// and hints, TrueType font written to a file. Input: the width and the height in cells, each minus one
// (modulo 128), the cell size in pixels minus one (modulo 8), then the cells row by row top-down, one bit a
// cell (1 is ink), padded with background; images reach 1024 x 1024 pixels. Every contour of the symbol
// must be finite and closed, and a font that builds must be a well-formed file.
#include "corvane/base/little_endian.h"
#include "corvane/bitmap/mono_dib_trace.h"
#include "corvane/outline/symbol_font_steps.h"
#include "corvane/outline/tt_font.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Silent : corvane::VectorizeProgress, corvane::MessageSink {
    void ProgressPreparing(int) override {}
    void ProgressSettingContour(int) override {}
    void ProgressStageAContour(int) override {}
    void CloseVectorizeProgress() override {}
    void ShowMessage(UINT, LPCSTR) override {}
};

void Check(bool condition) {
    if (!condition)
        std::abort();
}

CMonoDib ImageFrom(const uint8_t* data, size_t size) {
    const int columns = size > 0 ? data[0] % 128 + 1 : 1;
    const int rows = size > 1 ? data[1] % 128 + 1 : 1;
    const int cell = size > 2 ? data[2] % 8 + 1 : 1;
    const int width = columns * cell;
    const int height = rows * cell;
    const int rowBytes = CMonoDib::GetRowBytes(width);
    std::vector<BYTE> file;
    corvane::putWord(file, 0x4D42);
    corvane::putDword(file, DWORD(62 + rowBytes * height));
    corvane::putDword(file, 0);
    corvane::putDword(file, 62);
    for (const unsigned field : {40u, unsigned(width), unsigned(height)})
        corvane::putDword(file, field);
    corvane::putWord(file, 1);
    corvane::putWord(file, 1);
    for (const unsigned field : {0u, unsigned(rowBytes * height), 2835u, 2835u, 0u, 0u, 0x000000u, 0xFFFFFFu})
        corvane::putDword(file, field);
    const std::size_t cells = size > 3 ? size - 3 : 0;
    for (int y = height - 1; y >= 0; --y) {
        std::vector<BYTE> row(std::size_t(rowBytes), 0xFF);
        for (int x = 0; x < width; ++x) {
            const std::size_t bit = std::size_t(y / cell) * std::size_t(columns) + std::size_t(x / cell);
            if (bit / 8 < cells && (data[3 + bit / 8] >> (bit % 8)) & 1)
                row[std::size_t(x / 8)] &= BYTE(~(0x80 >> (x % 8)));
        }
        file.insert(file.end(), row.begin(), row.end());
    }
    CMonoDib image;
    Check(image.ReadBmp(file) == corvane::BmpStatus::Ok);
    return image;
}

bool Finite(const ZarnPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Every segment finite, each starting where the one before it ended, the last ending at the first's start.
void CheckContours(const CZarnSymbol& symbol) {
    for (INT_PTR c = 0; c < symbol.GetContourCount(); ++c) {
        const CZarnContour& contour = *symbol.GetContour(c);
        const SHORT count = contour.GetSegmentCount();
        for (SHORT s = 0; s < count; ++s) {
            const ZarnSegment& segment = *contour.GetSegment(s);
            const ZarnPoint& next = contour.GetSegment(SHORT((s + 1) % count))->P0;
            Check(Finite(segment.P0) && Finite(segment.P1) && Finite(segment.P2) && Finite(segment.P3));
            Check(segment.P3.x == next.x && segment.P3.y == next.y);
        }
    }
}

uint32_t Be32(const std::vector<uint8_t>& bytes, std::size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
}

uint32_t Be16(const std::vector<uint8_t>& bytes, std::size_t at) {
    return uint32_t(bytes[at]) << 8 | bytes[at + 1];
}

// The written font: twelve tables on 4-byte boundaries inside the file, the whole file summing to the
// format's constant, and the glyph offsets rising within the glyf table.
void CheckFontFile(const std::vector<uint8_t>& bytes) {
    Check(bytes.size() >= 12 + 12 * 16 && bytes.size() % 4 == 0);
    uint32_t sum = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 4)
        sum += Be32(bytes, at);
    Check(sum == 0xB1B0AFBA);
    Check(Be16(bytes, 4) == 12);
    std::size_t glyf = 0, glyfLength = 0, loca = 0, locaLength = 0;
    for (std::size_t entry = 12; entry < 12 + 12 * 16; entry += 16) {
        const std::size_t offset = Be32(bytes, entry + 8);
        const std::size_t length = Be32(bytes, entry + 12);
        Check(offset % 4 == 0 && offset <= bytes.size() && length <= bytes.size() - offset);
        const std::string tag(bytes.begin() + std::ptrdiff_t(entry),
                              bytes.begin() + std::ptrdiff_t(entry + 4));
        if (tag == "glyf")
            std::tie(glyf, glyfLength) = std::pair(offset, length);
        if (tag == "loca")
            std::tie(loca, locaLength) = std::pair(offset, length);
    }
    Check(glyf != 0 && loca != 0 && locaLength >= 4);
    std::size_t previous = 0;
    for (std::size_t at = loca; at < loca + locaLength; at += 2) {
        const std::size_t offset = 2 * std::size_t(Be16(bytes, at));
        Check(offset >= previous && offset <= glyfLength);
        previous = offset;
    }
}

// One file for the whole run, removed at exit.
const std::string& FontPath() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tracer-fuzz-XXXXXX";
        const int fd = mkstemp(pattern.data());
        Check(fd >= 0);
        close(fd);
        std::atexit([] { unlink(FontPath().c_str()); });
        return pattern;
    }();
    return path;
}

void WriteFont(const corvane::ZarnSession& session) {
    TT_font font;
    if (TTFontBuild(&font, session.font, nullptr) != 0)
        return; // a glyph beyond the format's limits, or a program beyond its buffer
    Check(TTFontWrite(&font, FontPath().c_str()) == 0);
    std::ifstream in(FontPath(), std::ios::binary);
    CheckFontFile(std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CMonoDib image = ImageFrom(data, size);
    Silent silent;
    corvane::WorldTransform transform;
    bool transformed = false;
    const auto outlines =
        corvane::TraceForSymbolStage(corvane::TraceBitmapOf(image), silent, silent, transform, transformed);
    if (!outlines || !transformed)
        return 0;
    CPntSymbolSet symbols;
    if (corvane::BuildSymbolFromOutline(*outlines, transform, symbols) != 0)
        return 0;
    corvane::ZarnSession session;
    if (!corvane::BuildSymbolDocumentFont(session, symbols, transform, "fuzz"))
        return 0;
    Check(session.currentSymbol != nullptr);
    CheckContours(*session.currentSymbol);
    WriteFont(session);
    ZarnFontDestroy(session.font);
    return 0;
}
