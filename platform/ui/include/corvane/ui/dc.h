// CDC: drawing into an image the device context owns or is given (a window's own image, a bitmap), with
// the platform's pens, brushes, fonts, raster operations and mapping modes. Coordinates are logical units
// mapped to pixels by the mapping mode; shapes are drawn without antialiasing, so that drawing a mark twice
// with an inverting raster operation restores every pixel.
#pragma once

#include "corvane/ui/gdi.h"

#include <string>
#include <vector>

class CWnd;

struct TEXTMETRIC {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
};

class CDC {
public:
    CDC();
    explicit CDC(QImage* target);
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A memory context: it draws into the bitmap selected into it.
    BOOL CreateCompatibleDC(CDC* dc);
    QImage* GetImage() const { return m_image; }

    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectStockObject(int index);
    CFont* GetCurrentFont() const { return m_state.font; }

    int SetROP2(int mode);
    int GetROP2() const { return m_state.rop2; }
    int SetBkMode(int mode);
    COLORREF SetBkColor(COLORREF color);
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_state.textColor; }
    int SetPolyFillMode(int mode);
    UINT SetTextAlign(UINT flags);

    int SetMapMode(int mode);
    int GetMapMode() const { return m_state.mapMode; }
    CPoint SetWindowOrg(int x, int y);
    CSize SetWindowExt(int cx, int cy);
    CPoint SetViewportOrg(int x, int y);
    CSize SetViewportExt(int cx, int cy);
    CPoint GetViewportOrg() const { return m_state.viewportOrg; }
    void LPtoDP(LPPOINT points, int count = 1) const;
    void DPtoLP(LPPOINT points, int count = 1) const;
    void LPtoDP(LPRECT rect) const;
    void DPtoLP(LPRECT rect) const;
    // A size in device pixels as HIMETRIC units (hundredths of a millimetre) at the context's resolution,
    // and back.
    void DPtoHIMETRIC(LPSIZE size) const;
    void HIMETRICtoDP(LPSIZE size) const;

    // Saves the whole state; returns its level (1 for the first save).
    int SaveDC();
    // A positive level restores that save and drops it and later ones; -1 the latest save.
    BOOL RestoreDC(int level);

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    // From the current position to (x, y), the end point left out.
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    // Each point as a line of no length there (a dot of a wide pen, nothing for a one-pixel pen), every
    // pixel the dots cover painted once, so that overlapping dots invert together only once; the current
    // position is left at the last point.
    BOOL Dots(const POINT* points, int count);
    BOOL Polyline(const POINT* points, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Polygon(const POINT* points, int count);
    BOOL PolyPolygon(const POINT* points, const INT* counts, int polygons);
    BOOL PolyBezier(const POINT* points, int count);
    void FillRect(LPCRECT rect, CBrush* brush);
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void InvertRect(LPCRECT rect);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF GetPixel(int x, int y) const;
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, DWORD rop);
    // A 1- or 8-bit palette DIB or a 24- or 32-bit one, stretched onto the destination; the source
    // rectangle is measured from the bitmap's bottom-left corner when its rows are stored bottom-up.
    int StretchDIBits(int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                      int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

    BOOL TextOut(int x, int y, const char* text, int count);
    BOOL TextOut(int x, int y, const std::string& text) {
        return TextOut(x, y, text.data(), int(text.size()));
    }
    // Writes `text` into `rect` by the DT_ flags; returns the height of the text in logical units.
    // TextOut with options: ETO_CLIPPED keeps the text inside `rect`.
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const char* text, int count);
    int DrawText(const char* text, int count, LPRECT rect, UINT format);
    int DrawText(const std::string& text, LPRECT rect, UINT format) {
        return DrawText(text.data(), int(text.size()), rect, format);
    }
    CSize GetTextExtent(const char* text, int count) const;
    CSize GetTextExtent(const std::string& text) const {
        return GetTextExtent(text.data(), int(text.size()));
    }
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;
    // LOGPIXELSX and LOGPIXELSY: 96 dots per inch, the resolution text is laid out at; 0 for other indexes.
    int GetDeviceCaps(int index) const;

protected:
    void SetTarget(QImage* image) { m_image = image; }

private:
    struct State {
        CPen* pen;
        CBrush* brush;
        CFont* font;
        CBitmap* bitmap;
        int rop2 = R2_COPYPEN;
        int bkMode = OPAQUE;
        COLORREF bkColor = RGB(255, 255, 255);
        COLORREF textColor = RGB(0, 0, 0);
        int fillMode = ALTERNATE;
        UINT textAlign = TA_LEFT | TA_TOP;
        int mapMode = MM_TEXT;
        CPoint windowOrg, viewportOrg;
        CSize windowExt{1, 1}, viewportExt{1, 1};
        CPoint current;
    };
    friend struct DrawingAccess;

    QImage* m_image = nullptr;
    State m_state;
    std::vector<State> m_saved;
};

// Draws into a window's own image during its OnPaint.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
};

// Draws into a window's own image at any time, over what its painting left (a repaint it still owes is done
// first); the window shows the result when the context ends.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* window);
    ~CClientDC() override;

private:
    CWnd* m_window;
};

// Fonts from memory: kept for the process under their handle and drawn glyph by glyph from their own bytes,
// so a face's own glyph for the blank character draws. They are not installed: no face name reaches them and
// no font list offers them; CFont::CreateMemoryFont makes a font of one. The handle removes them again.
HANDLE AddFontMemResourceEx(const void* fontData, DWORD size, void* reserved, DWORD* fontsAdded);
BOOL RemoveFontMemResourceEx(HANDLE handle);

// Lengths in pixels at the screen's resolution and in HIMETRIC units, rounded half away from zero.
LONG HimetricFromPixels(LONG pixels);
LONG PixelsFromHimetric(LONG himetric);
