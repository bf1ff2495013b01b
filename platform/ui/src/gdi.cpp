/*
 * Keeps pens, brushes, regions, fonts and bitmaps as plain values inside the objects. A creation
 * method that succeeds stores its values and sets m_created, which DeleteObject clears and which
 * PtInRegion and GetLogFont check before they answer. Every way to make a font fills or passes on
 * a LOGFONT and ends in CreateFontIndirect. A bitmap holds a 32-bit QImage, either filled black or
 * decoded from file bytes that must be registered under an id before LoadBitmap asks for them.
 */
#include "corvane/ui/gdi.h"

#include "font_conversion.h"
#include "qt_bridge.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <cmath>
#include <cstring>
#include <map>

// Only the flag is cleared here, so a second call in a row returns FALSE.
BOOL CGdiObject::DeleteObject() {
    const bool was = m_created;
    m_created = false;
    return was;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    m_style = style;
    m_width = width;
    m_color = color;
    m_created = true;
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    m_style = BS_SOLID;
    m_color = color;
    m_created = true;
    return TRUE;
}

BOOL CBrush::CreateStockObject(int index) {
    static const COLORREF greys[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                     RGB(64, 64, 64), RGB(0, 0, 0)};
    // The null brush has no entry in greys, so it is handled before the range check; m_color keeps
    // its old value.
    if (index == NULL_BRUSH) {
        m_style = BS_NULL;
        m_created = true;
        return TRUE;
    }
    // The index is used directly as a subscript, so greys must stay in the order of the stock
    // constants.
    if (index < WHITE_BRUSH || index > BLACK_BRUSH)
        return FALSE;
    return CreateSolidBrush(greys[index]);
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (!points || count < 3 || (fillMode != ALTERNATE && fillMode != WINDING))
        return FALSE;
    m_points.assign(points, points + count);
    m_fillMode = fillMode;
    m_created = true;
    return TRUE;
}

// Counts the polygon's edges that cross the horizontal ray from the point's pixel centre to the right,
// signed by their direction; an edge owns its upper end and not its lower one, so a vertex is met once.
BOOL CRgn::PtInRegion(int x, int y) const {
    if (!m_created)
        return FALSE;
    // Vertices have whole coordinates, so py never equals one. With the square (0,0) to (10,10),
    // pixel (9,5) tests 9.5 against the right edge at 10 and is inside; pixel (10,5) is outside.
    const double px = x + 0.5, py = y + 0.5;
    int crossings = 0, winding = 0;
    for (size_t i = 0; i < m_points.size(); ++i) {
        const POINT& a = m_points[i];
        const POINT& b = m_points[(i + 1) % m_points.size()];
        // This also skips horizontal edges, so the division below never has a zero divisor.
        if ((a.y <= py) == (b.y <= py))
            continue;
        const double crossX = a.x + (py - a.y) * double(b.x - a.x) / double(b.y - a.y);
        if (crossX > px) {
            ++crossings;
            winding += b.y > a.y ? 1 : -1;
        }
    }
    // Where the outline runs twice round a point in one direction, crossings is 2 and winding is 2
    // or -2: inside for WINDING, outside for ALTERNATE.
    return m_fillMode == WINDING ? winding != 0 : crossings % 2 == 1;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* font) {
    if (!font)
        return FALSE;
    m_lf = *font;
    m_memoryFont = nullptr;
    m_created = true;
    return TRUE;
}

BOOL CFont::CreateMemoryFont(HANDLE registration, const LOGFONT* font) {
    if (!registration || !CreateFontIndirect(font))
        return FALSE;
    // Stored last because CreateFontIndirect resets m_memoryFont to null.
    m_memoryFont = registration;
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, const char* faceName) {
    LOGFONT font{height,    width,   escapement,   orientation,   weight,  italic,         underline,
                 strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily, {}};
    // The face name starts zeroed and at most LF_FACESIZE - 1 characters are copied, so a longer
    // name is cut but stays terminated.
    if (faceName)
        std::strncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&font);
}

BOOL CFont::CreatePointFont(int pointTenths, const char* faceName, CDC*) {
    LOGFONT font{};
    // Tenths of a point become pixels at 96 per inch, whatever device is passed: 80 gives 10.67,
    // rounded to 11 and stored as -11. The minus sign asks for character height rather than cell
    // height.
    font.lfHeight = -LONG(std::lround(pointTenths * 96.0 / 720.0));
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    if (faceName)
        std::strncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&font);
}

BOOL CFont::CreateStockObject(int index) {
    if (index != SYSTEM_FONT && index != DEFAULT_GUI_FONT)
        return FALSE;
    LOGFONT font{};
    font.lfHeight = index == SYSTEM_FONT ? 16 : -11;
    font.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = ANSI_CHARSET;
    std::strncpy(font.lfFaceName, index == SYSTEM_FONT ? "System" : "MS Shell Dlg", LF_FACESIZE - 1);
    return CreateFontIndirect(&font);
}

int CFont::GetLogFont(LOGFONT* font) const {
    if (!m_created || !font)
        return 0;
    *font = m_lf;
    return int(sizeof(LOGFONT));
}

CBitmap::CBitmap() = default;
CBitmap::~CBitmap() = default;

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
    if (width <= 0 || height <= 0)
        return FALSE;
    m_image = std::make_unique<QImage>(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it must be filled.
    m_image->fill(Qt::black);
    m_created = true;
    return TRUE;
}

namespace corvane::ui {
namespace {
std::map<UINT, std::span<const BYTE>>& bitmapResources() {
    static std::map<UINT, std::span<const BYTE>> registered;
    return registered;
}
} // namespace

void RegisterBitmapResource(UINT id, std::span<const BYTE> bmpFile) {
    // Only the span is kept, so the bytes must outlive their registration; registering an id again
    // replaces its entry.
    bitmapResources()[id] = bmpFile;
}

std::span<const BYTE> FindBitmapResource(UINT id) {
    const auto found = bitmapResources().find(id);
    return found == bitmapResources().end() ? std::span<const BYTE>() : found->second;
}
} // namespace corvane::ui

BOOL CBitmap::LoadBitmap(UINT id) {
    const std::span<const BYTE> file = corvane::ui::FindBitmapResource(id);
    if (file.empty())
        return FALSE;
    // Decoding goes into a local image, so a failed load leaves the current bitmap as it was.
    QImage image;
    if (!image.loadFromData(file.data(), qsizetype(file.size()), "BMP"))
        return FALSE;
    m_image = std::make_unique<QImage>(image.convertToFormat(QImage::Format_RGB32));
    m_created = true;
    return TRUE;
}

CSize CBitmap::GetSize() const {
    return m_image ? CSize(m_image->width(), m_image->height()) : CSize();
}

COLORREF GetSysColor(int index) {
    corvane::ui::EnsureApplication();
    const QPalette::ColorRole role = index == COLOR_WINDOWTEXT ? QPalette::Text
                                     : index == COLOR_BTNFACE  ? QPalette::Window
                                                               : QPalette::Base;
    const QColor color = QApplication::palette().color(role);
    return RGB(BYTE(color.red()), BYTE(color.green()), BYTE(color.blue()));
}
