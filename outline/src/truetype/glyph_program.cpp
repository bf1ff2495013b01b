// Translate a symbol's hint commands into the TrueType instructions of its glyph program.
#include "corvane/outline/glyph_program.h"

#include <algorithm>

namespace corvane {
namespace {

// Glyph points listed for one hint edge, at most this many.
constexpr size_t kZoneCapacity = 32;

enum Opcode : uint8_t {
    SVTCA_Y = 0x00,
    SVTCA_X = 0x01,
    SRP0 = 0x10,
    SRP1 = 0x11,
    SRP2 = 0x12,
    RTG = 0x18,
    MDAP_ROUND = 0x2F,
    IUP_Y = 0x30,
    IUP_X = 0x31,
    IP = 0x39,
    ALIGNRP = 0x3C,
    MIAP_ROUND = 0x3F,
    PUSHW_1 = 0xB8,
    PUSHW_2 = 0xB9,
    // Links keep the distance drawn between the two edges, neither rounded nor held to a minimum: an edge
    // then moves exactly as the edge it is measured from, so rounding cannot add up along a chain of links,
    // and a hairline stem is not pushed out to a whole pixel.
    MDRP_RP0_GRAY = 0xD0,
    MDRP_RP0_BLACK = 0xD1,
    MIRP_RP0_MIN_ROUND_BLACK = 0xFD,
};

int16_t CvtIndex(const std::vector<int16_t>& cvt, int32_t value) {
    const auto found = std::find(cvt.begin(), cvt.end(), value);
    return found == cvt.end() ? int16_t(-1) : int16_t(found - cvt.begin());
}

class ProgramWriter {
public:
    ProgramWriter(const TT_glyph& glyph, const SourceSymbol& symbol, const std::vector<int16_t>& cvt)
        : m_glyph(glyph), m_symbol(symbol), m_cvt(cvt) {}

    bool overflow() const { return m_overflow; }
    std::vector<uint8_t>& bytes() { return m_bytes; }

    void Byte(uint8_t b) {
        if (m_overflow || m_bytes.size() + 1 >= kGlyphProgramBufferSize) {
            m_overflow = true;
            return;
        }
        m_bytes.push_back(b);
    }
    void Word(int32_t w) {
        Byte(uint8_t(uint16_t(w) >> 8));
        Byte(uint8_t(w));
    }
    void Push(int32_t p) {
        Byte(PUSHW_1);
        Word(p);
    }
    void Push2(int32_t p, int32_t n) {
        Byte(PUSHW_2);
        Word(p);
        Word(n);
    }
    void Axis(int d) { Byte(d == 0 ? SVTCA_X : SVTCA_Y); }
    void Grid() {
        Byte(RTG);
        m_roundToGrid = true;
    }
    void SetReference(int32_t& cached, uint8_t opcode, int32_t p) {
        if (cached != p) {
            Push(p);
            Byte(opcode);
        }
        cached = p;
    }
    void SetRp0(int32_t p) { SetReference(m_rp0, SRP0, p); }
    void SetRp1(int32_t p) { SetReference(m_rp1, SRP1, p); }
    void SetRp2(int32_t p) { SetReference(m_rp2, SRP2, p); }
    void Align(int32_t a, int32_t p) {
        SetRp0(a);
        Push(p);
        Byte(ALIGNRP);
    }
    void Anchor(int32_t p) {
        if (!m_roundToGrid)
            Grid();
        Push(p);
        Byte(MDAP_ROUND);
        m_rp0 = m_rp1 = p;
    }
    void Interpolate(int32_t p) {
        Push(p);
        Byte(IP);
        Anchor(p);
    }
    void AnchorToCvt(int32_t p, int32_t n) {
        Push2(p, n);
        Byte(MIAP_ROUND);
        m_rp0 = m_rp1 = p;
    }
    // MDRP and MIRP with the set-rp0 bit.
    void Link(int32_t p, uint8_t opcode) {
        Push(p);
        Byte(opcode);
        m_rp1 = m_rp0;
        m_rp2 = p;
        m_rp0 = p;
    }
    void LinkToCvt(int32_t p, int32_t n) {
        Push2(p, n);
        Byte(MIRP_RP0_MIN_ROUND_BLACK);
        m_rp1 = m_rp0;
        m_rp2 = p;
        m_rp0 = p;
    }
    void AlignZone() {
        for (size_t i = 1; i < m_zone.size() && !m_overflow; ++i)
            Align(m_zone[0], m_zone[i]);
    }

    // Lists the end points of the segments that lie on hint edge `edge` in direction `d`; no edge has
    // none. Only the edge's own segments count: other outline parts at the same height or width are
    // hinted by edges of their own, and aligning them here would hand them this edge's rounding.
    bool Zone(int d, int32_t edge) {
        m_zone.clear();
        if (edge < 0)
            return false;
        size_t end = 0;
        for (const SourceContour& contour : m_symbol.contours) {
            for (const SourceSegment& segment : contour) {
                const size_t index = end++;
                if (segment.edgeRef[d] == edge && index < m_glyph.segmentEnds.size() &&
                    m_zone.size() < kZoneCapacity)
                    m_zone.push_back(m_glyph.segmentEnds[index]);
            }
        }
        return !m_zone.empty();
    }
    int32_t First() const { return m_zone.front(); }
    int32_t Coordinate(int d, int32_t point) const {
        return d == 0 ? m_glyph.points[point].x : m_glyph.points[point].y;
    }
    int16_t Cvt(int32_t value) const { return CvtIndex(m_cvt, value); }

private:
    const TT_glyph& m_glyph;
    const SourceSymbol& m_symbol;
    const std::vector<int16_t>& m_cvt;
    std::vector<uint8_t> m_bytes;
    std::vector<int32_t> m_zone;
    bool m_overflow = false;
    bool m_roundToGrid = false;
    int32_t m_rp0 = -1, m_rp1 = -1, m_rp2 = -1;
};

// Instructions of one hint command in direction d. Every command that reads a zone does nothing when
// that edge has no glyph points.
void EmitCommand(ProgramWriter& w, int d, const HintCommand& c) {
    switch (c.type) {
    case 0:
        if (!w.Zone(d, c.e))
            return;
        w.Anchor(w.First());
        w.AlignZone();
        return;
    case 1:
    case 2: {
        if (!w.Zone(d, c.h))
            return;
        const int32_t from = w.First();
        if (!w.Zone(d, c.e))
            return;
        w.SetRp0(from);
        // A distance the cvt does not hold is kept as it is drawn: an MIRP on cvt entry -1 would read a
        // distance of 0 and collapse the stem.
        const int16_t entry = w.Cvt(w.Coordinate(d, w.First()) - w.Coordinate(d, from));
        if (entry >= 0)
            w.LinkToCvt(w.First(), entry);
        else
            w.Link(w.First(), MDRP_RP0_BLACK);
        w.AlignZone();
        return;
    }
    case 3:
    case 4:
        if (!w.Zone(d, c.h))
            return;
        w.SetRp0(w.First());
        if (!w.Zone(d, c.e))
            return;
        w.Link(w.First(), MDRP_RP0_BLACK);
        w.AlignZone();
        return;
    case 5:
    case 6:
        if (!w.Zone(d, c.c1))
            return;
        w.SetRp0(w.First());
        if (!w.Zone(d, c.e))
            return;
        w.Link(w.First(), MDRP_RP0_GRAY);
        w.AlignZone();
        return;
    case 8:
    case 9: {
        if (c.type == 9 && (c.c1 < 0 || c.c2 < 0))
            return;
        if (!w.Zone(d, c.c1))
            return;
        w.SetRp1(w.First());
        if (!w.Zone(d, c.c2))
            return;
        w.SetRp2(w.First());
        if (!w.Zone(d, c.e))
            return;
        const int32_t middle = w.First();
        w.Interpolate(middle);
        w.AlignZone();
        if (c.type == 9)
            return;
        w.SetRp0(middle);
        if (!w.Zone(d, c.h))
            return;
        w.Link(w.First(), MDRP_RP0_BLACK);
        w.AlignZone();
        return;
    }
    case 10:
        if (!w.Zone(d, c.e))
            return;
        // A position the cvt does not hold goes as entry -1, which an interpreter refuses, leaving the
        // edge where it is drawn.
        w.AnchorToCvt(w.First(), w.Cvt(w.Coordinate(d, w.First())));
        w.AlignZone();
        return;
    default:
        return;
    }
}

} // namespace

bool GenerateGlyphProgram(TT_glyph& glyph, const SourceSymbol& symbol, const std::vector<int16_t>& cvt,
                          FontBuildFrame* frame) {
    glyph.program.clear();
    ProgramWriter w(glyph, symbol, cvt);
    w.Grid();
    for (int d = 0; d < 2; ++d) {
        w.Axis(d);
        for (const HintCommand& command : symbol.hints[d]) {
            if (frame)
                frame->StepFontProgress();
            EmitCommand(w, d, command);
            if (w.overflow())
                break;
        }
    }
    w.Byte(IUP_Y);
    w.Byte(IUP_X);
    if (w.overflow())
        return false;
    glyph.program = std::move(w.bytes());
    return true;
}

} // namespace corvane
