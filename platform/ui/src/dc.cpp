/*
 * Implements a device context that draws on a QImage through QPainter. The context keeps its
 * selected objects, colours, modes and coordinate mapping in m_state, and DrawingAccess turns that
 * state into device coordinates, Qt pens and brushes, and laid-out text. Lines and shapes start
 * their painter through DrawingAccess::begin, which applies the raster operation; rectangle fills,
 * blits and text set a composition mode of their own. Selected objects and the target image are
 * held as plain pointers, so they must outlive their use here. A context without an image can
 * still measure text and convert coordinates.
 */
#include "corvane/ui/dc.h"

#include "corvane/ui/wnd.h"
#include "font_conversion.h"
#include "memory_fonts.h"
#include "qt_bridge.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <vector>

using namespace corvane::ui;

namespace {

// A memory font's em when a LOGFONT leaves the height to the mapper, and the em at which its cell is
// measured.
constexpr double kMemoryDefaultPixels = 13;
constexpr double kMemoryProbePixels = 1000;

// A COLORREF keeps red in its lowest byte while a QRgb keeps blue there, so colours are carried
// over channel by channel and not as one number.
QColor qcolor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
COLORREF colorref(QRgb c) {
    return RGB(BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c)));
}

// The stock pens are static and shared by all contexts, so a context can hold their addresses for
// as long as it likes. An index that is neither WHITE_PEN nor NULL_PEN gives the black pen.
CPen& stockPen(int index) {
    static CPen white(PS_SOLID, 1, RGB(255, 255, 255)), black(PS_SOLID, 1, RGB(0, 0, 0)), none(PS_NULL, 1, 0);
    return index == WHITE_PEN ? white : index == NULL_PEN ? none : black;
}

CBrush& stockBrush(int index) {
    // One slot per stock index, filled on first use. The index is not checked here; it must lie
    // between 0 and NULL_BRUSH, which SelectStockObject makes sure of.
    static CBrush brushes[NULL_BRUSH + 1];
    CBrush& brush = brushes[index];
    if (!brush.IsCreated())
        brush.CreateStockObject(index);
    return brush;
}

CFont& stockFont(int index) {
    static CFont system, gui;
    // There are only two slots, and an index other than DEFAULT_GUI_FONT lands in the system one.
    // Whichever index comes first fills that slot for good.
    CFont& font = index == DEFAULT_GUI_FONT ? gui : system;
    if (!font.IsCreated())
        font.CreateStockObject(index);
    return font;
}

// How a binary raster operation combines the pen (or brush) colour with the image.
struct RasterMode {
    QPainter::CompositionMode mode;
    int colour; // 0 the object's colour, 1 black, 2 white
};

// Black and white ignore the object's colour, so they are a plain copy of a fixed one. R2_XORPEN
// drawn twice restores the image, since (d ^ p) ^ p is d again. R2_NOP does not need a case
// because DrawingAccess::begin stops before painting.
RasterMode rasterMode(int rop2) {
    switch (rop2) {
    case R2_BLACK:
        return {QPainter::CompositionMode_Source, 1};
    case R2_WHITE:
        return {QPainter::CompositionMode_Source, 2};
    case R2_NOTCOPYPEN:
        return {QPainter::RasterOp_NotSource, 0};
    case R2_NOT:
        return {QPainter::RasterOp_NotDestination, 0};
    case R2_XORPEN:
        return {QPainter::RasterOp_SourceXorDestination, 0};
    case R2_NOTXORPEN:
        return {QPainter::RasterOp_NotSourceXorDestination, 0};
    case R2_MASKPEN:
        return {QPainter::RasterOp_SourceAndDestination, 0};
    case R2_MERGEPEN:
        return {QPainter::RasterOp_SourceOrDestination, 0};
    case R2_NOTMASKPEN:
        // Not (pen and image) is the same as (not pen) or (not image), which is the form Qt
        // offers; the next case turns "or" into "and" in the same way.
        return {QPainter::RasterOp_NotSourceOrNotDestination, 0};
    case R2_NOTMERGEPEN:
        return {QPainter::RasterOp_NotSourceAndNotDestination, 0};
    case R2_MASKNOTPEN:
        // The place of NOT in the name tells which side is inverted: here the pen, in
        // R2_MASKPENNOT the image.
        return {QPainter::RasterOp_NotSourceAndDestination, 0};
    case R2_MASKPENNOT:
        return {QPainter::RasterOp_SourceAndNotDestination, 0};
    case R2_MERGENOTPEN:
        return {QPainter::RasterOp_NotSourceOrDestination, 0};
    case R2_MERGEPENNOT:
        return {QPainter::RasterOp_SourceOrNotDestination, 0};
    default:
        return {QPainter::CompositionMode_Source, 0};
    }
}

// The composition of a ternary raster operation of the blits, for the source or pattern it names.
bool blitMode(DWORD rop, QPainter::CompositionMode& mode) {
    switch (rop) {
    case SRCCOPY:
    case PATCOPY:
    case BLACKNESS:
    case WHITENESS:
        // Black and white fills are copies as well; PatBlt chooses the colour that is copied.
        mode = QPainter::CompositionMode_Source;
        return true;
    case SRCPAINT:
        mode = QPainter::RasterOp_SourceOrDestination;
        return true;
    case SRCAND:
        mode = QPainter::RasterOp_SourceAndDestination;
        return true;
    case SRCINVERT:
    case PATINVERT:
        mode = QPainter::RasterOp_SourceXorDestination;
        return true;
    case NOTSRCCOPY:
        mode = QPainter::RasterOp_NotSource;
        return true;
    case DSTINVERT:
        mode = QPainter::RasterOp_NotDestination;
        return true;
    // For an unlisted operation the mode stays unset, so callers must test the result before using
    // it.
    default:
        return false;
    }
}

// Raster operations work on whole pixels of an image without alpha; a window's image is kept so.
void keepOpaque(QImage& image) {
    // Replaces the image's pixels when the format differs, so it has to run before a painter is
    // opened on the image. On later calls the format already matches and nothing is converted.
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
}

// One row of the pixels a wide pen's dot covers, [left, right) about the dot's point; a round dot covers
// one run on each row.
struct DotRow {
    int dy, left, right;
};

std::vector<DotRow> DotRows(QPen pen) {
    // Leaves a margin around the dot so that none of it is cut off. A pen of width 3 gives a reach
    // of 4 and a 9 x 9 stamp with the point at (4, 4).
    const int reach = pen.width() + 1;
    QImage stamp(2 * reach + 1, 2 * reach + 1, QImage::Format_RGB32);
    stamp.fill(Qt::white);
    // Black on white makes each covered pixel differ from the background, whatever the real pen
    // colour is; the pen is a copy, so the caller's stays as it was.
    pen.setColor(Qt::black);
    {
        // The painter lives in its own block so that it has finished with the stamp before the
        // rows are read.
        QPainter painter(&stamp);
        painter.setPen(pen);
        painter.drawPoint(reach, reach);
    }
    std::vector<DotRow> rows;
    for (int y = 0; y < stamp.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(stamp.constScanLine(y));
        // These start values describe an empty run, so a row without a covered pixel fails the
        // test below and is dropped.
        int left = stamp.width(), right = 0;
        for (int x = 0; x < stamp.width(); ++x) {
            if (line[x] != qRgb(255, 255, 255)) {
                left = std::min(left, x);
                right = x + 1;
            }
        }
        if (left < right)
            rows.push_back({y - reach, left - reach, right - reach});
    }
    return rows;
}

// The runs of marked pixels on each row of a width x height grid.
std::vector<QRect> MarkedRuns(const std::vector<unsigned char>& marked, int width, int height) {
    std::vector<QRect> runs;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = &marked[size_t(y) * size_t(width)];
        // The loop has no step of its own: both branches move x on. A row 0 1 1 0 1 gives one run
        // at 1 with width 2 and another at 4 with width 1.
        for (int x = 0; x < width;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && row[x])
                ++x;
            runs.emplace_back(start, y, x - start, 1);
        }
    }
    return runs;
}

} // namespace

// The drawing itself, with the state of a CDC.
struct DrawingAccess {
    // Only a reference, so an access sees changes made to the context after it was built.
    const CDC& dc;

    // Device pixels per logical unit, negative where the axis is flipped. In MM_LOMETRIC this is
    // 96 / 254, about 0.378, and scaleY is its negative. The division needs a window extent other
    // than zero, and SetWindowExt refuses zero for that reason.
    double scaleX() const { return double(dc.m_state.viewportExt.cx) / dc.m_state.windowExt.cx; }
    double scaleY() const { return double(dc.m_state.viewportExt.cy) / dc.m_state.windowExt.cy; }

    // Moves the point by the window origin, scales it, then adds the viewport origin. In MM_TEXT
    // with window origin 10 and viewport origin 100, x = 15 becomes 105. The result is not
    // rounded, which curves and text positions make use of.
    QPointF device(double x, double y) const {
        const auto& s = dc.m_state;
        return QPointF((x - s.windowOrg.x) * scaleX() + s.viewportOrg.x,
                       (y - s.windowOrg.y) * scaleY() + s.viewportOrg.y);
    }
    QPoint devicePoint(double x, double y) const {
        const QPointF p = device(x, y);
        return QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
    }
    // The device rectangle of a logical one, ordered, as [left, right) x [top, bottom).
    QRect deviceRect(int left, int top, int right, int bottom) const {
        // The corners are sorted after the mapping because a negative scale swaps them. QRect
        // counts its right and bottom corner as inside, hence the -1: logical 10 to 20 in MM_TEXT
        // covers pixels 10 to 19, ten in all.
        const QPoint a = devicePoint(left, top), b = devicePoint(right, bottom);
        return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
    }
    QPolygon devicePolygon(const POINT* points, int count) const {
        QPolygon polygon;
        for (int i = 0; i < count; ++i)
            polygon << devicePoint(points[i].x, points[i].y);
        return polygon;
    }

    // Used for pens and brushes alike, so R2_BLACK and R2_WHITE override the colour of both.
    QColor modeColour(COLORREF colour) const {
        const RasterMode r = rasterMode(dc.m_state.rop2);
        return r.colour == 1 ? QColor(Qt::black) : r.colour == 2 ? QColor(Qt::white) : qcolor(colour);
    }

    QPen pen() const {
        const CPen* pen = dc.m_state.pen;
        if (!pen || pen->m_style == PS_NULL)
            return QPen(Qt::NoPen);
        // The width follows the horizontal scale and does not drop below one pixel, so a pen of
        // width 0 still draws. A width of 20 in MM_LOMETRIC is 7.56 pixels and becomes 8.
        const int width = std::max(1, int(std::lround(pen->m_width * std::abs(scaleX()))));
        QPen made(modeColour(pen->m_color));
        made.setWidth(width);
        if (width > 1) {
            // A wide pen is solid, with round ends and joins.
            made.setCapStyle(Qt::RoundCap);
            made.setJoinStyle(Qt::RoundJoin);
            return made;
        }
        // The cosmetic flag also marks the pen as one pixel wide: LineTo, Dots and Rectangle test
        // it to choose their way of drawing.
        made.setCosmetic(true);
        // With a flat cap Qt leaves out the end pixel of such a line, which LineTo relies on.
        made.setCapStyle(Qt::FlatCap);
        switch (pen->m_style) {
        case PS_DASH:
            made.setDashPattern({18, 6});
            break;
        case PS_DOT:
            made.setDashPattern({3, 3});
            break;
        case PS_DASHDOT:
            made.setDashPattern({9, 6, 3, 6});
            break;
        case PS_DASHDOTDOT:
            made.setDashPattern({9, 3, 3, 3, 3, 3});
            break;
        default:
            break;
        }
        return made;
    }

    QBrush brush() const {
        const CBrush* brush = dc.m_state.brush;
        if (!brush || brush->m_style == BS_NULL)
            return QBrush(Qt::NoBrush);
        return QBrush(modeColour(brush->m_color));
    }

    bool begin(QPainter& painter) const {
        // On false nothing may be drawn, and the painter is not active. The shape functions treat
        // this as success and still return TRUE.
        if (!dc.m_image || dc.m_state.rop2 == R2_NOP)
            return false;
        keepOpaque(*dc.m_image);
        // Starting a painter resets its settings, so the mode, pen, brush and background have to
        // be set after this call.
        painter.begin(dc.m_image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(rasterMode(dc.m_state.rop2).mode);
        painter.setPen(pen());
        painter.setBrush(brush());
        // In opaque mode the gaps of a dashed pen are filled with the background colour; otherwise
        // the image shows through them.
        if (dc.m_state.bkMode == OPAQUE) {
            painter.setBackgroundMode(Qt::OpaqueMode);
            painter.setBackground(qcolor(dc.m_state.bkColor));
        }
        return true;
    }

    LOGFONT font() const {
        LOGFONT lf = dc.m_state.font ? dc.m_state.font->m_lf : stockFont(SYSTEM_FONT).m_lf;
        return lf;
    }

    // The memory font the selected font is drawn from, if it is one.
    HANDLE memoryFontHandle() const { return dc.m_state.font ? dc.m_state.font->m_memoryFont : nullptr; }

    // The text as the selected font lays it out: glyphs from a memory font's own bytes, else Qt's text. Text
    // a memory font cannot draw is not drawable at all: it is never drawn in another font.
    struct Text {
        QString string;
        QFont font;
        // Set only when a memory font laid the text out. The drawing code tests it to choose
        // between placed glyphs and Qt's own text drawing.
        std::optional<QRawFont> raw;
        bool drawable = true;
        // In device pixels, not logical units; callers that report sizes divide by the scale.
        double width = 0, ascent = 0, descent = 0;
        QList<quint32> glyphs;
        // The start of each glyph along the baseline, counted from the beginning of the text.
        QList<QPointF> positions;
    };

    Text layout(const char* text, int count) const {
        Text out;
        // A negative count is taken as an empty text; DrawText replaces it by the string's length
        // before it gets here.
        out.string = toQt(std::string_view(text, size_t(std::max(count, 0))));
        const LOGFONT lf = font();
        if (const HANDLE memory = memoryFontHandle())
            return layoutMemory(std::move(out), memory, lf);
        // The font is made at the device size, so the metrics below come out in device pixels.
        out.font = toQFont(lf, std::abs(scaleY()));
        const QFontMetricsF metrics(out.font);
        out.width = metrics.horizontalAdvance(out.string);
        out.ascent = metrics.ascent();
        out.descent = metrics.descent();
        return out;
    }

    // The memory font's em in pixels for the LOGFONT's height: a negative height is the em, a positive one
    // the cell (ascent and descent) of this very face.
    double memoryPixels(HANDLE memory, const LOGFONT& lf) const {
        const double scale = std::abs(scaleY());
        if (lf.lfHeight < 0)
            return std::max(1.0, std::round(-lf.lfHeight * scale));
        if (lf.lfHeight == 0)
            return kMemoryDefaultPixels;
        // The face is loaded at a large em just to learn the ratio of cell to em. With a ratio of
        // 1.2, a cell height of 24 at scale 1 needs an em of 24 / 1.2 = 20 pixels. If the face
        // cannot be loaded, the ratio is taken as 1.
        const auto unit = memoryFont(memory, kMemoryProbePixels);
        const double cell = unit ? (unit->ascent() + unit->descent()) / kMemoryProbePixels : 1.0;
        return std::max(1.0, std::round(lf.lfHeight * scale / (cell > 0 ? cell : 1.0)));
    }

    Text layoutMemory(Text out, HANDLE memory, const LOGFONT& lf) const {
        const auto raw = memoryFont(memory, memoryPixels(memory, lf));
        if (raw)
            out.glyphs = raw->glyphIndexesForString(out.string);
        // Index 0 is the font's missing glyph, so a single character the font lacks makes the
        // whole text undrawable. Its width and heights then stay 0.
        out.drawable = raw && !out.glyphs.contains(0u);
        if (!out.drawable) {
            out.glyphs.clear();
            return out;
        }
        const QList<QPointF> advances = raw->advancesForGlyphIndexes(out.glyphs);
        // Adds up the advances: 7, 5 and 6 place the glyphs at 0, 7 and 12 and give a width of 18.
        double x = 0;
        for (const QPointF& advance : advances) {
            out.positions << QPointF(x, 0);
            x += advance.x();
        }
        out.width = x;
        out.ascent = raw->ascent();
        out.descent = raw->descent();
        out.raw = raw;
        return out;
    }

    // Draws laid-out text with its top-left corner at `at` (device), turned by the font's escapement.
    void drawText(QPainter& painter, const Text& text, QPointF at) const {
        // Text does not follow the raster operation: smoothed glyph edges have to be blended with
        // what lies below them.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(qcolor(dc.m_state.textColor));
        // Moving comes before turning, so the text turns about its own top-left corner and not
        // about the corner of the image. The painter keeps this transform afterwards, so a clip in
        // device coordinates must be set before the call.
        painter.translate(at);
        // The escapement counts tenths of a degree counterclockwise while Qt turns clockwise,
        // hence the division and the sign: 900 becomes -90.
        painter.rotate(-font().lfEscapement / 10.0);
        // Filled before the glyphs, which it would otherwise cover, and inside the turned
        // coordinates, so the background turns with the text.
        if (dc.m_state.bkMode == OPAQUE)
            painter.fillRect(QRectF(0, 0, text.width, text.ascent + text.descent),
                             qcolor(dc.m_state.bkColor));
        if (text.raw) {
            // Glyph runs and Qt's text are both placed by their baseline, so the ascent is added
            // to get there from the top edge.
            QGlyphRun run;
            run.setRawFont(*text.raw);
            run.setGlyphIndexes(text.glyphs);
            run.setPositions(text.positions);
            painter.drawGlyphRun(QPointF(0, text.ascent), run);
        } else {
            painter.setFont(text.font);
            painter.drawText(QPointF(0, text.ascent), text.string);
        }
    }
};

CDC::CDC() {
    EnsureApplication(); // fonts and text need the application
    // A new context starts with stock objects selected, so the first SelectObject for a pen, brush
    // or font already has an old object to return.
    m_state.pen = &stockPen(BLACK_PEN);
    m_state.brush = &stockBrush(WHITE_BRUSH);
    m_state.font = &stockFont(SYSTEM_FONT);
    m_state.bitmap = nullptr;
}

// The image is borrowed: the context draws on it but neither copies nor deletes it.
CDC::CDC(QImage* target) : CDC() {
    m_image = target;
}

CDC::~CDC() = default;

// The argument is not used. The context has no image after this call, so a bitmap must be selected
// before drawing shows any effect.
BOOL CDC::CreateCompatibleDC(CDC*) {
    EnsureApplication();
    m_image = nullptr;
    return TRUE;
}

// Returns the object selected before, so the caller can put it back. Null changes nothing and
// returns the current one. The pointer itself is stored, so the object must stay alive while it is
// selected or held in a saved state; brushes and fonts work the same way.
CPen* CDC::SelectObject(CPen* pen) {
    return std::exchange(m_state.pen, pen ? pen : m_state.pen);
}
CBrush* CDC::SelectObject(CBrush* brush) {
    return std::exchange(m_state.brush, brush ? brush : m_state.brush);
}
CFont* CDC::SelectObject(CFont* font) {
    return std::exchange(m_state.font, font ? font : m_state.font);
}

// From here on drawing goes to the image of the new bitmap. The result is null if no bitmap was
// selected before.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    CBitmap* old = std::exchange(m_state.bitmap, bitmap);
    if (bitmap)
        m_image = bitmap->Image();
    return old;
}

// The index ranges of brushes, pens and fonts do not overlap, so the index alone decides which
// kind is replaced. Other indexes select nothing and return null.
CGdiObject* CDC::SelectStockObject(int index) {
    if (index >= WHITE_PEN && index <= NULL_PEN)
        return SelectObject(&stockPen(index));
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH)
        return SelectObject(&stockBrush(index));
    if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT)
        return SelectObject(&stockFont(index));
    return nullptr;
}

int CDC::SetROP2(int mode) {
    return std::exchange(m_state.rop2, mode);
}
int CDC::SetBkMode(int mode) {
    return std::exchange(m_state.bkMode, mode);
}
COLORREF CDC::SetBkColor(COLORREF color) {
    return std::exchange(m_state.bkColor, color);
}
COLORREF CDC::SetTextColor(COLORREF color) {
    return std::exchange(m_state.textColor, color);
}
int CDC::SetPolyFillMode(int mode) {
    return std::exchange(m_state.fillMode, mode);
}
UINT CDC::SetTextAlign(UINT flags) {
    return std::exchange(m_state.textAlign, flags);
}

// Sets both extents for MM_TEXT and the fixed modes; the origins are kept. MM_ISOTROPIC and
// MM_ANISOTROPIC match no entry, so they start from the extents in force and can then change them.
// In MM_LOENGLISH, 100 units make 96 pixels.
int CDC::SetMapMode(int mode) {
    // Units per inch of the fixed modes, at 96 pixels per inch; their y axis points up.
    struct Fixed {
        int mode, units;
    };
    static constexpr Fixed fixed[] = {
        {MM_LOMETRIC, 254}, {MM_HIMETRIC, 2540}, {MM_LOENGLISH, 100}, {MM_HIENGLISH, 1000}, {MM_TWIPS, 1440}};
    const int old = std::exchange(m_state.mapMode, mode);
    if (mode == MM_TEXT) {
        m_state.windowExt = CSize(1, 1);
        m_state.viewportExt = CSize(1, 1);
    }
    for (const Fixed& f : fixed)
        if (f.mode == mode) {
            m_state.windowExt = CSize(f.units, f.units);
            m_state.viewportExt = CSize(96, -96);
        }
    return old;
}

CPoint CDC::SetWindowOrg(int x, int y) {
    return std::exchange(m_state.windowOrg, CPoint(x, y));
}
CPoint CDC::SetViewportOrg(int x, int y) {
    return std::exchange(m_state.viewportOrg, CPoint(x, y));
}

CSize CDC::SetWindowExt(int cx, int cy) {
    const CSize old = m_state.windowExt;
    // Other modes have fixed extents, and a zero would later be a divisor, so in both cases the
    // call changes nothing. The old extent is returned either way.
    if ((m_state.mapMode == MM_ANISOTROPIC || m_state.mapMode == MM_ISOTROPIC) && cx && cy)
        m_state.windowExt = CSize(cx, cy);
    return old;
}

CSize CDC::SetViewportExt(int cx, int cy) {
    const CSize old = m_state.viewportExt;
    if (!(m_state.mapMode == MM_ANISOTROPIC || m_state.mapMode == MM_ISOTROPIC) || !cx || !cy)
        return old;
    // The calculation uses the current window extent, so in this mode SetWindowExt has to be
    // called before this function.
    if (m_state.mapMode == MM_ISOTROPIC) {
        // Both axes take the smaller scale, keeping their signs.
        const double sx = double(cx) / m_state.windowExt.cx, sy = double(cy) / m_state.windowExt.cy;
        // With a window of 100 x 100 and a requested viewport of 200 x -50 the scales are 2 and
        // -0.5. The smaller size, 0.5, is used for both, which gives a viewport of 50 x -50.
        const double s = std::min(std::abs(sx), std::abs(sy));
        cx = int(std::lround(std::copysign(s, sx) * m_state.windowExt.cx));
        cy = int(std::lround(std::copysign(s, sy) * m_state.windowExt.cy));
    }
    m_state.viewportExt = CSize(cx, cy);
    return old;
}

void CDC::LPtoDP(LPPOINT points, int count) const {
    const DrawingAccess d{*this};
    for (int i = 0; i < count; ++i) {
        const QPoint p = d.devicePoint(points[i].x, points[i].y);
        points[i] = POINT{p.x(), p.y()};
    }
}

void CDC::DPtoLP(LPPOINT points, int count) const {
    const DrawingAccess d{*this};
    for (int i = 0; i < count; ++i) {
        // The steps of DrawingAccess::device in reverse. Rounding makes this inexact: where
        // several logical units share a pixel, a point converted there and back can end up on a
        // neighbouring unit.
        const double x = (points[i].x - m_state.viewportOrg.x) / d.scaleX() + m_state.windowOrg.x;
        const double y = (points[i].y - m_state.viewportOrg.y) / d.scaleY() + m_state.windowOrg.y;
        points[i] = POINT{LONG(std::lround(x)), LONG(std::lround(y))};
    }
}

void CDC::LPtoDP(LPRECT rect) const {
    // A RECT is four LONGs, read here as the two points left-top and right-bottom. Each corner is
    // converted by itself and they are not sorted, so with a flipped y axis top can end up larger
    // than bottom.
    LPtoDP(reinterpret_cast<LPPOINT>(rect), 2);
}
void CDC::DPtoLP(LPRECT rect) const {
    DPtoLP(reinterpret_cast<LPPOINT>(rect), 2);
}

namespace {

constexpr int kHimetricPerInch = 2540;
// Every context draws at the screen's resolution.
constexpr int kPixelsPerInch = 96;

// a * b / c rounded half away from zero.
LONG scaleRounded(LONG a, int b, int c) {
    // Multiplied in 64 bits, since a large LONG times 2540 would not fit in 32.
    const long long product = static_cast<long long>(a) * b;
    // Half the divisor is added before the division cuts off the fraction. Negative values are
    // negated first so that they round the same way: 1 pixel gives (2540 + 48) / 96 = 26, and -1
    // gives -26.
    return LONG(product >= 0 ? (product + c / 2) / c : -((-product + c / 2) / c));
}

} // namespace

LONG HimetricFromPixels(LONG pixels) {
    return scaleRounded(pixels, kHimetricPerInch, kPixelsPerInch);
}

// Undoes HimetricFromPixels in spite of the rounding, because a pixel is about 26 units wide: 1
// pixel becomes 26, and 26 becomes (2496 + 1270) / 2540 = 1.
LONG PixelsFromHimetric(LONG himetric) {
    return scaleRounded(himetric, kPixelsPerInch, kHimetricPerInch);
}

// Takes the size as device pixels and uses only the resolution, so the map mode, extents and
// origins play no part.
void CDC::DPtoHIMETRIC(LPSIZE size) const {
    size->cx = scaleRounded(size->cx, kHimetricPerInch, GetDeviceCaps(LOGPIXELSX));
    size->cy = scaleRounded(size->cy, kHimetricPerInch, GetDeviceCaps(LOGPIXELSY));
}

void CDC::HIMETRICtoDP(LPSIZE size) const {
    size->cx = scaleRounded(size->cx, GetDeviceCaps(LOGPIXELSX), kHimetricPerInch);
    size->cy = scaleRounded(size->cy, GetDeviceCaps(LOGPIXELSY), kHimetricPerInch);
}

// Returns the level of the saved state, counted from 1, which RestoreDC accepts.
int CDC::SaveDC() {
    m_saved.push_back(m_state);
    return int(m_saved.size());
}

BOOL CDC::RestoreDC(int level) {
    const int count = int(m_saved.size());
    // A negative level counts back from the newest state and a positive one counts from 1. With
    // three saved states, -1 gives index 2 and 2 gives index 1. Level 0 becomes -1 and is refused.
    const int index = level < 0 ? count + level : level - 1;
    if (index < 0 || index >= count)
        return FALSE;
    m_state = m_saved[size_t(index)];
    // Drops the restored state and those saved after it, so a level can be restored only once.
    m_saved.resize(size_t(index));
    return TRUE;
}

CPoint CDC::MoveTo(int x, int y) {
    return std::exchange(m_state.current, CPoint(x, y));
}

BOOL CDC::LineTo(int x, int y) {
    const DrawingAccess d{*this};
    const QPoint from = d.devicePoint(m_state.current.x, m_state.current.y), to = d.devicePoint(x, y);
    // The position moves even if nothing can be painted, so a chain of lines stays right. The
    // start point had to be converted before this.
    m_state.current = CPoint(x, y);
    QPainter painter;
    if (!d.begin(painter))
        return TRUE;
    if (painter.pen().isCosmetic()) {
        // The end point is left out: the next line starts there, and an inverting mode must not hit
        // the shared pixel twice.
        if (from == to)
            return TRUE;
        painter.drawLine(from, to);
        return TRUE;
    }
    // A wide pen's round ends make a line of no length a dot.
    if (from == to)
        painter.drawPoint(from);
    else
        painter.drawLine(from, to);
    return TRUE;
}

BOOL CDC::Dots(const POINT* points, int count) {
    if (count < 1)
        return FALSE;
    // Moves the current position to the last point, as a row of LineTo calls would.
    m_state.current = CPoint(points[count - 1].x, points[count - 1].y);
    const DrawingAccess d{*this};
    QPainter painter;
    // A one-pixel pen draws nothing here, just as LineTo draws nothing for a line of no length.
    if (!d.begin(painter) || painter.pen().isCosmetic())
        return TRUE;
    // Every dot covers the same pixels about its point: the pen draws one dot, its pixels are marked about
    // each point, and the marked pixels are filled in one pass. Stroking the pen's round end at every point
    // costs far more.
    const std::vector<DotRow> dot = DotRows(painter.pen());
    const QRect area = m_image->rect();
    const size_t width = size_t(area.width());
    std::vector<unsigned char> marked(width * size_t(area.height()));
    for (int i = 0; i < count; ++i) {
        const QPoint at = d.devicePoint(points[i].x, points[i].y);
        for (const DotRow& row : dot) {
            const int y = at.y() + row.dy;
            // The run is cut to the image on both sides. A dot partly outside keeps its visible
            // part, and the fill below cannot write past the end of its row.
            const int left = std::max(0, at.x() + row.left),
                      right = std::min(area.width(), at.x() + row.right);
            if (y >= 0 && y < area.height() && left < right)
                std::memset(&marked[size_t(y) * width + size_t(left)], 1, size_t(right - left));
        }
    }
    // Overlapping dots mark a pixel only once and the runs do not overlap, so an inverting raster
    // operation changes each covered pixel exactly once.
    const std::vector<QRect> runs = MarkedRuns(marked, area.width(), area.height());
    // The pen's colour moves to the brush before the pen is switched off. The raster operation set
    // by begin stays in force for the rectangles.
    painter.setBrush(painter.pen().color());
    painter.setPen(Qt::NoPen);
    painter.drawRects(runs.data(), int(runs.size()));
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count) {
    if (count < 2)
        return FALSE;
    // MoveTo and LineTo both change the current position, which a polyline has to leave alone, so
    // it is put back at the end.
    const CPoint saved = m_state.current;
    MoveTo(points[0].x, points[0].y);
    for (int i = 1; i < count; ++i)
        LineTo(points[i].x, points[i].y);
    m_state.current = saved;
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    const DrawingAccess d{*this};
    const QRect area = d.deviceRect(left, top, right, bottom);
    QPainter painter;
    if (!d.begin(painter))
        return TRUE;
    if (painter.pen().style() == Qt::NoPen) {
        // Without a pen the interior is one pixel smaller on the right and bottom.
        painter.fillRect(area.adjusted(0, 0, -1, -1), painter.brush());
        return TRUE;
    }
    if (painter.pen().isCosmetic()) {
        // The interior leaves out the border pixels, so an inverting mode does not hit them twice.
        // For an area of 10 x 10 the fill is 8 x 8.
        if (painter.brush().style() != Qt::NoBrush)
            painter.fillRect(area.adjusted(1, 1, -1, -1), painter.brush());
        painter.setBrush(Qt::NoBrush);
        // Qt draws a one-pixel outline one pixel beyond the rectangle's width and height, so the
        // size is reduced by one to stay inside the area.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        return TRUE;
    }
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    return TRUE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
    const DrawingAccess d{*this};
    const QRect area = d.deviceRect(left, top, right, bottom);
    QPainter painter;
    if (d.begin(painter))
        painter.drawEllipse(area.adjusted(0, 0, -1, -1));
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count) {
    if (count < 2)
        return FALSE;
    const DrawingAccess d{*this};
    QPainter painter;
    if (d.begin(painter))
        painter.drawPolygon(d.devicePolygon(points, count),
                            m_state.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return TRUE;
}

BOOL CDC::PolyPolygon(const POINT* points, const INT* counts, int polygons) {
    const DrawingAccess d{*this};
    QPainterPath path;
    // All polygons go into a single path, so the fill rule works across them: without WINDING, a
    // polygon inside another one becomes a hole.
    path.setFillRule(m_state.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    for (int i = 0; i < polygons; ++i) {
        // A bad count ends the call before a painter exists, so none of the polygons is drawn.
        if (counts[i] < 2)
            return FALSE;
        path.addPolygon(d.devicePolygon(points, counts[i]));
        path.closeSubpath();
        // The points of all polygons lie one after another; this steps to the first point of the
        // next one.
        points += counts[i];
    }
    QPainter painter;
    if (d.begin(painter))
        painter.drawPath(path);
    return TRUE;
}

BOOL CDC::PolyBezier(const POINT* points, int count) {
    // One start point and then three points per curve, so valid counts are 4, 7, 10 and so on.
    if (count < 4 || (count - 1) % 3 != 0)
        return FALSE;
    const DrawingAccess d{*this};
    QPainterPath path(d.device(points[0].x, points[0].y));
    // Takes two control points and an end point at a time, and each end is the start of the next
    // curve. With 7 points i is 1 and then 4.
    for (int i = 1; i + 2 < count; i += 3)
        path.cubicTo(d.device(points[i].x, points[i].y), d.device(points[i + 1].x, points[i + 1].y),
                     d.device(points[i + 2].x, points[i + 2].y));
    QPainter painter;
    if (!d.begin(painter))
        return TRUE;
    // Qt would fill an open path as if it were closed, so the brush is switched off and only the
    // curve is drawn.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    return TRUE;
}

// Uses the brush passed in, not the selected one, and copies its colour regardless of the raster
// operation. A null brush paints nothing.
void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    if (!m_image || !brush || brush->m_style == BS_NULL)
        return;
    const QRect area = DrawingAccess{*this}.deviceRect(rect->left, rect->top, rect->right, rect->bottom);
    keepOpaque(*m_image);
    QPainter painter(m_image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, qcolor(brush->m_color));
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    CBrush brush(color);
    FillRect(rect, &brush);
}

void CDC::InvertRect(LPCRECT rect) {
    // DSTINVERT looks only at the image, so the selected brush has no influence, and inverting the
    // same rectangle twice restores it.
    PatBlt(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
    QPainter::CompositionMode mode;
    if (!m_image || !blitMode(rop, mode))
        return FALSE;
    // Built from two corners, which deviceRect sorts, so a negative width or height also works.
    const QRect area = DrawingAccess{*this}.deviceRect(x, y, x + width, y + height);
    const CBrush* brush = m_state.brush;
    // Black also stands in when there is no usable brush. DSTINVERT does not look at the colour at
    // all.
    QColor colour = rop == BLACKNESS                     ? QColor(Qt::black)
                    : rop == WHITENESS                   ? QColor(Qt::white)
                    : brush && brush->m_style != BS_NULL ? qcolor(brush->m_color)
                                                         : QColor(Qt::black);
    keepOpaque(*m_image);
    QPainter painter(m_image);
    painter.setCompositionMode(mode);
    painter.fillRect(area, colour);
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
    const QPoint p = DrawingAccess{*this}.devicePoint(x, y);
    // A point outside the image, or a context without one, gives COLORREF(-1), which no RGB value
    // equals; GetPixel reports the same.
    if (!m_image || !m_image->rect().contains(p))
        return COLORREF(-1);
    keepOpaque(*m_image);
    m_image->setPixel(p, qcolor(color).rgb());
    return color;
}

COLORREF CDC::GetPixel(int x, int y) const {
    const QPoint p = DrawingAccess{*this}.devicePoint(x, y);
    if (!m_image || !m_image->rect().contains(p))
        return COLORREF(-1);
    return colorref(m_image->pixel(p));
}

namespace {
// Copies `source` onto the destination device rectangle spanned by two corners (mirrored when the
// corners are reversed), scaled pixel by pixel.
void blit(QImage& target, const QImage& source, QPoint corner, QPoint opposite,
          QPainter::CompositionMode mode) {
    // Reversed corners come from a negative size or from a flipped axis in the destination's
    // mapping.
    const bool mirrorX = opposite.x() < corner.x(), mirrorY = opposite.y() < corner.y();
    const QRect area(QPoint(std::min(corner.x(), opposite.x()), std::min(corner.y(), opposite.y())),
                     QSize(std::abs(opposite.x() - corner.x()), std::abs(opposite.y() - corner.y())));
    if (area.isEmpty() || source.isNull())
        return;
    // Converted first, since the raster operations need full RGB pixels. The fast transformation
    // repeats or skips pixels and does not blend them, so no new colours appear.
    QImage scaled = source.convertToFormat(QImage::Format_RGB32)
                        .mirrored(mirrorX, mirrorY)
                        .scaled(area.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    keepOpaque(target);
    QPainter painter(&target);
    painter.setCompositionMode(mode);
    painter.drawImage(area.topLeft(), scaled);
}
} // namespace

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, DWORD rop) {
    // Equal logical sizes do not rule out scaling: each context applies its own mapping, so the
    // pixel sizes can still differ.
    return StretchBlt(x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                     int sourceWidth, int sourceHeight, DWORD rop) {
    QPainter::CompositionMode mode;
    if (!m_image || !blitMode(rop, mode))
        return FALSE;
    // These operations need no source, so they are handled before the source is checked and may
    // come with a null one.
    if (rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS)
        return PatBlt(x, y, width, height, rop);
    if (!source || !source->m_image)
        return FALSE;
    // The source rectangle goes through the source context's mapping and the destination through
    // this one's.
    const DrawingAccess from{*source};
    const QRect sourceArea = from.deviceRect(sourceX, sourceY, sourceX + sourceWidth, sourceY + sourceHeight)
                                 .intersected(source->m_image->rect());
    const DrawingAccess to{*this};
    // The source pixels are copied out before painting begins, so a context can copy between
    // overlapping areas of its own image.
    blit(*m_image, source->m_image->copy(sourceArea), to.devicePoint(x, y),
         to.devicePoint(x + width, y + height), mode);
    return TRUE;
}

int CDC::StretchDIBits(int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                       int sourceHeight, const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
    QPainter::CompositionMode mode;
    if (!m_image || !bits || !info || !blitMode(rop, mode))
        return 0;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // A negative height is allowed and means that the rows are stored from the top down.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biCompression != BI_RGB)
        return 0;
    QImage::Format format;
    switch (header.biBitCount) {
    case 1:
        format = QImage::Format_Mono;
        break;
    case 8:
        format = QImage::Format_Indexed8;
        break;
    case 24:
        // The bytes of a 24-bit pixel are stored as blue, green, red.
        format = QImage::Format_BGR888;
        break;
    case 32:
        format = QImage::Format_RGB32;
        break;
    default:
        return 0;
    }
    const int w = header.biWidth, h = std::abs(header.biHeight);
    // Bitmaps beyond 2^28 pixels are refused before anything is allocated for them.
    if (qint64(w) * h > (qint64(1) << 28))
        return 0;
    const bool bottomUp = header.biHeight > 0;
    // Stored rows are padded to whole groups of four bytes. Five pixels of 24 bits are 120 bits,
    // and (120 + 31) / 32 * 4 gives 16 bytes.
    const qsizetype stride = ((qsizetype(w) * header.biBitCount + 31) / 32) * 4;
    QImage image(w, h, format);
    if (image.isNull())
        return 0;
    if (header.biBitCount <= 8) {
        // A count of zero means a full table, and a larger count than the bit depth allows is cut
        // to 2 or 256 entries.
        const int entries = header.biClrUsed ? int(std::min<DWORD>(header.biClrUsed, 1u << header.biBitCount))
                                             : 1 << header.biBitCount;
        QList<QRgb> table;
        for (int i = 0; i < entries; ++i)
            table << qRgb(info->bmiColors[i].rgbRed, info->bmiColors[i].rgbGreen, info->bmiColors[i].rgbBlue);
        // A short table is filled up with black so that each possible pixel value has an entry.
        while (table.size() < (1 << header.biBitCount))
            table << qRgb(0, 0, 0);
        image.setColorTable(table);
    }
    const auto* rows = static_cast<const uchar*>(bits);
    // The caller's buffer must hold a full padded row for each line of the bitmap. A bottom-up
    // bitmap is turned over here: with three rows, image row 0 comes from stored row 2.
    for (int row = 0; row < h; ++row)
        std::memcpy(image.scanLine(row), rows + (bottomUp ? h - 1 - row : row) * stride,
                    size_t(std::min(stride, image.bytesPerLine())));
    // Source rows are counted from the bottom of a bottom-up bitmap.
    const int top = bottomUp ? h - (sourceY + sourceHeight) : sourceY;
    // For a bottom-up bitmap of height 100, sourceY 10 and sourceHeight 30 give a top of 60. Parts
    // outside the bitmap are cut off.
    const QRect sourceArea = QRect(sourceX, top, sourceWidth, sourceHeight).intersected(image.rect());
    const DrawingAccess to{*this};
    blit(*m_image, image.copy(sourceArea), to.devicePoint(x, y), to.devicePoint(x + width, y + height), mode);
    // Reports the number of source rows used after the cut, while 0 also stands for a refused
    // call.
    return sourceArea.height();
}

BOOL CDC::TextOut(int x, int y, const char* text, int count) {
    return ExtTextOut(x, y, 0, nullptr, text, count);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const char* text, int count) {
    const DrawingAccess d{*this};
    if (!m_image || !text)
        return FALSE;
    const DrawingAccess::Text laid = d.layout(text, count);
    // Nothing has been painted at this point, so a text the memory font cannot show leaves the
    // image unchanged.
    if (!laid.drawable)
        return FALSE;
    QPointF at = d.device(x, y);
    const UINT align = m_state.textAlign;
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the wider
    // value has to be compared in full and tested first. A centred text 40 pixels wide at x = 100
    // starts at 80.
    if ((align & TA_CENTER) == TA_CENTER)
        at.rx() -= laid.width / 2;
    else if (align & TA_RIGHT)
        at.rx() -= laid.width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        at.ry() -= laid.ascent;
    else if (align & TA_BOTTOM)
        at.ry() -= laid.ascent + laid.descent;
    keepOpaque(*m_image);
    QPainter painter(m_image);
    // Set before drawText moves and turns the painter, so that the rectangle counts in device
    // coordinates.
    if ((options & ETO_CLIPPED) && rect)
        painter.setClipRect(d.deviceRect(rect->left, rect->top, rect->right, rect->bottom));
    d.drawText(painter, laid, at);
    return TRUE;
}

// Answers only for the resolution and gives 0 for other indexes.
int CDC::GetDeviceCaps(int index) const {
    return index == LOGPIXELSX || index == LOGPIXELSY ? kPixelsPerInch : 0;
}

// Needs no image, only the selected font and the mapping. The layout is in pixels and is divided
// by the scale to get logical units; an undrawable text measures 0 x 0.
CSize CDC::GetTextExtent(const char* text, int count) const {
    const DrawingAccess d{*this};
    const DrawingAccess::Text laid = d.layout(text, count);
    return CSize(int(std::lround(laid.width / std::abs(d.scaleX()))),
                 int(std::lround((laid.ascent + laid.descent) / std::abs(d.scaleY()))));
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const {
    const DrawingAccess d{*this};
    const double s = std::abs(d.scaleY());
    // Shared by both kinds of font so that they round alike. The height is rounded from the sum
    // and can differ from the rounded parts: 9.4 and 3.4 give 13, but 9 and 3.
    const auto measured = [&](double ascent, double descent, double leading, double average, double widest) {
        *metrics = TEXTMETRIC{LONG(std::lround((ascent + descent) / s)),
                              LONG(std::lround(ascent / s)),
                              LONG(std::lround(descent / s)),
                              0,
                              LONG(std::lround(leading / s)),
                              LONG(std::lround(average / s)),
                              LONG(std::lround(widest / s))};
    };
    if (const HANDLE memory = d.memoryFontHandle()) {
        const auto raw = memoryFont(memory, d.memoryPixels(memory, d.font()));
        // A face that cannot be loaded leaves the caller's structure untouched.
        if (!raw)
            return FALSE;
        measured(raw->ascent(), raw->descent(), raw->leading(), raw->averageCharWidth(), raw->maxCharWidth());
        return TRUE;
    }
    const QFontMetricsF m(toQFont(d.font(), s));
    measured(m.ascent(), m.descent(), m.leading(), m.averageCharWidth(), m.maxWidth());
    return TRUE;
}

int CDC::DrawText(const char* text, int count, LPRECT rect, UINT format) {
    const DrawingAccess d{*this};
    if (!text || !rect)
        return 0;
    if (count < 0)
        count = int(std::strlen(text));
    const QRect area = d.deviceRect(rect->left, rect->top, rect->right, rect->bottom);
    const DrawingAccess::Text laid = d.layout(text, count);
    if (!laid.drawable)
        return 0;
    int flags = (format & DT_RIGHT)    ? Qt::AlignRight
                : (format & DT_CENTER) ? Qt::AlignHCenter
                                       : Qt::AlignLeft;
    // Bottom and centre alignment count only for a single line; other text starts at the top. In
    // the same way DT_SINGLELINE takes precedence over DT_WORDBREAK below.
    if (format & DT_SINGLELINE)
        flags |= (format & DT_BOTTOM)    ? Qt::AlignBottom
                 : (format & DT_VCENTER) ? Qt::AlignVCenter
                                         : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK && !(format & DT_SINGLELINE))
        flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    // Unless switched off, an ampersand marks the next letter as a shortcut and is not shown
    // itself when Qt draws the text.
    flags |= (format & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    QRectF bounds;
    if (laid.raw) {
        // A memory font is laid out on one line; its glyphs are placed by hand.
        const double height = laid.ascent + laid.descent;
        // In an area 100 wide starting at 0, a text of width 40 begins at 60 when aligned right
        // and at 30 when centred.
        double left = area.left(), top = area.top();
        if (flags & Qt::AlignRight)
            left = area.left() + area.width() - laid.width;
        else if (flags & Qt::AlignHCenter)
            left = area.left() + (area.width() - laid.width) / 2;
        if (flags & Qt::AlignBottom)
            top = area.top() + area.height() - height;
        else if (flags & Qt::AlignVCenter)
            top = area.top() + (area.height() - height) / 2;
        bounds = QRectF(left, top, laid.width, height);
    } else {
        const QFontMetricsF metrics(laid.font);
        // Measured with the same flags as the drawing below, so that the reported height and the
        // background fit the text.
        bounds = metrics.boundingRect(QRectF(area), flags, laid.string);
    }
    const double scale = std::abs(d.scaleY());
    // Comes before the image check because measuring needs no image. Only right and bottom of the
    // rectangle change, and nothing is painted.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + LONG(std::lround(bounds.width() / std::abs(d.scaleX())));
        rect->bottom = rect->top + LONG(std::lround(bounds.height() / scale));
        return int(std::lround(bounds.height() / scale));
    }
    if (!m_image)
        return 0;
    keepOpaque(*m_image);
    QPainter painter(m_image);
    if (!(format & DT_NOCLIP))
        painter.setClipRect(area);
    if (laid.raw)
        d.drawText(painter, laid, bounds.topLeft());
    else {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Covers just the measured text and not the whole rectangle.
        if (m_state.bkMode == OPAQUE)
            painter.fillRect(bounds, qcolor(m_state.bkColor));
        painter.setFont(laid.font);
        painter.setPen(qcolor(m_state.textColor));
        painter.drawText(QRectF(area), flags, laid.string);
    }
    return int(std::lround(bounds.height() / scale));
}

// Draws into the window's back buffer; without a window the context has no image and paints
// nothing.
CPaintDC::CPaintDC(CWnd* window) : CDC(window ? &window->BackBuffer() : nullptr) {}

CClientDC::CClientDC(CWnd* window) : CDC(window ? &window->BackBuffer() : nullptr), m_window(window) {
    // A repaint the window still owes would paint over what is drawn now: it is done first.
    if (window)
        window->PaintIntoBuffer();
}

CClientDC::~CClientDC() {
    // The drawing went into the back buffer, so the widget is asked to repaint in order to show
    // it. This reads the window pointer again, so the window must outlive the context.
    if (QWidget* area = m_window ? m_window->GetPaintWidget() : nullptr)
        area->update();
}
